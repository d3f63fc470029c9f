// The monster table reader. The first byte picks the input's form: even, the rest is a
// "mob_proto" file as it stands; odd, the rest is a record count (u32) and the decoded records,
// which the target packs into a file with the table key first, so the fuzzer reaches the record
// handling behind the cipher. The file is served from a pack, and what loads is asked for as the
// game asks, by vnums of the records and around them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "engine/base/LZObject.h"
#include "engine/base/fuzz/QuietLog.h"
#include "platform/os/ByteReader.h"
#include "tests/support/FuzzSupport.h"
#include "tests/support/PackedFiles.h"
#include "tools/tables/MobProtoWriter.h"
#include "world/actor/BossRace.h"

namespace {

constexpr size_t kHeaderSize = 12;

uint32_t Ask(const CPythonNonPlayer& table, uint32_t vnum) {
    uint32_t sum = 0;
    const char* name = nullptr;
    if (table.GetName(vnum, &name)) sum += static_cast<uint32_t>(std::string(name).size());
    uint8_t type = 0;
    table.GetInstanceType(vnum, &type);
    sum += table.GetMonsterColor(vnum) + table.GetEventType(vnum) + table.GetMonsterMaxHP(vnum) +
           table.GetMonsterLevel(vnum) + table.GetMonsterExp(vnum) + table.GetMonsterDamage1(vnum) +
           table.GetMonsterDamage2(vnum) + table.IsMonsterStone(vnum) + IsBossRace(vnum) + type;
    sum += static_cast<uint32_t>(table.GetMonsterDamageMultiply(vnum) != 0.0f);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static CLZO* lzo = new CLZO;
    (void)lzo;
    if (size < 1) return 0;
    std::string file;
    if (data[0] % 2 == 0) {
        file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
        // Huge real sizes named by the block only slow the run.
        if (file.size() > kHeaderSize)
            testsupport::FoldLZObjectRealSize(reinterpret_cast<uint8_t*>(file.data() + kHeaderSize),
                                              file.size() - kHeaderSize);
    } else {
        if (size < 5) return 0;
        const std::vector<uint8_t> packed =
            tablestool::WriteMobProtoFile(std::span<const uint8_t>(data + 5, size - 5), LoadLE32(data + 1));
        file.assign(packed.begin(), packed.end());
    }
    testsupport::PackedFiles packs({{"locale/fuzz/mob_proto", file}});
    if (!packs.IsReady()) return 0;
    CPythonNonPlayer table;
    if (!table.LoadNonPlayerData("locale/fuzz/mob_proto")) return 0;
    uint32_t sum = 0;
    for (uint32_t vnum : {0u, 1u, 101u, 2493u, 0xFFFFFFFFu}) sum += Ask(table, vnum);
    // Every record's own vnum, from the first bytes of each record of a packed input.
    if (data[0] % 2 == 1) {
        for (size_t at = 5; at + 4 <= size; at += TMobTable::kRecordSize) sum += Ask(table, LoadLE32(data + at));
    }
    (void)sum;
    return 0;
}
