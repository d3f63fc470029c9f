// The atlas of map origins: the input is the text of "AtlasInfo.txt".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/fuzz/QuietLog.h"
#include "world/map/MapManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    for (const SAtlasRecord& record : ParseAtlasInfo(std::string_view(reinterpret_cast<const char*>(data), size))) {
        // Every record read is a whole line's worth: a name and an end that fits.
        if (record.mapName.empty() || static_cast<int64_t>(record.baseX) + record.width * 25600LL != record.endX)
            __builtin_trap();
    }
    return 0;
}
