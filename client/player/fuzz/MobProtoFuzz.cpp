// The monster table reader: the input is a "mob_proto" file, served from a pack. What loads is
// then asked for as the game asks, by the vnums of the records and around them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/player/PythonNonPlayer.h"
#include "engine/base/LZObject.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/FuzzSupport.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/BossRace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static CLZO* lzo = new CLZO;
    (void)lzo;
    std::string file(reinterpret_cast<const char*>(data), size);
    // The block follows the 12-byte header; huge real sizes only slow the run.
    if (file.size() > 12)
        testsupport::FoldLZObjectRealSize(reinterpret_cast<uint8_t*>(file.data() + 12), file.size() - 12);
    testsupport::PackedFiles packs({{"locale/fuzz/mob_proto", file}});
    if (!packs.IsReady()) return 0;
    CPythonNonPlayer table;
    if (!table.LoadNonPlayerData("locale/fuzz/mob_proto")) return 0;
    uint32_t checksum = 0;
    for (uint32_t vnum : {0u, 1u, 101u, 2493u, 0xFFFFFFFFu}) {
        const char* name = nullptr;
        if (table.GetName(vnum, &name)) checksum += static_cast<uint32_t>(std::string(name).size());
        uint8_t type = 0;
        table.GetInstanceType(vnum, &type);
        checksum += table.GetMonsterColor(vnum) + table.GetEventType(vnum) + table.GetMonsterMaxHP(vnum) +
                    table.GetMonsterLevel(vnum) + table.GetMonsterExp(vnum) + table.IsMonsterStone(vnum) +
                    IsBossRace(vnum) + type;
        checksum += static_cast<uint32_t>(table.GetMonsterDamageMultiply(vnum) != 0.0f);
    }
    (void)checksum;
    return 0;
}
