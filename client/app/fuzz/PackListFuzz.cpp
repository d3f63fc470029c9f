// The pack list: split into lines and read into pairs of a mount path and a pack name.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/app/PackList.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    std::vector<SPackListEntry> packs;
    if (!ReadPackList(data, size, packs)) {
        if (!packs.empty()) __builtin_trap();
        return 0;
    }
    for (const SPackListEntry& pack : packs) {
        // Every name is taken in the pack folder.
        if (pack.packName.compare(0, 5, "pack/") != 0) __builtin_trap();
    }
    return 0;
}
