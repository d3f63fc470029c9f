// The atlas point file reader: the input is the file, served from a pack and read as multiple
// text data the way the mini map reads it. Every record kept must be an NPC or a warp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/features/AtlasPointFile.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/PackedFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    const std::string fileName = MakeAtlasPointFileName("locale/fuzz", "map_a");
    testsupport::PackedFiles packs({{fileName, std::string(reinterpret_cast<const char*>(data), size)}});
    if (!packs.IsReady()) return 0;
    CTokenVectorMap records;
    if (!LoadMultipleTextData(fileName, records)) return 0;
    for (const SAtlasPoint& point : ReadAtlasPoints(records))
        if (point.type != 3 && point.type != 5) std::abort();
    return 0;
}
