// Feeds arbitrary bytes to the pack reader as a whole pack file: the header, the plain or
// packed index and the entry checks; then lists the names and maps every raw entry. (Entry
// decoding has a target of its own.)
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/LZObject.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "tests/support/MemoryInstallationFiles.h"

namespace {

// A packed index may name any real size up to 256 MiB, which is legal but makes each run
// slow; large ones are folded below 1 MiB, keeping the rest of the block as it came.
void FoldPackedIndexSize(std::vector<uint8_t>& file) {
    constexpr size_t kRealSizeAt = packformat::kHeaderSize + 12;
    if (file.size() < kRealSizeAt + 4 || std::memcmp(file.data() + packformat::kHeaderSize, "TCOZ", 4) != 0) return;
    uint32_t realSize = LoadLE32(file.data() + kRealSizeAt);
    if (realSize <= (1u << 20) || realSize > LZObject::kMaxSize) return;
    StoreLE32(file.data() + kRealSizeAt, realSize & ((1u << 20) - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* quiet = [] {
        FILE* sink = std::fopen("/dev/null", "w");
        SetErrorStream(sink);
        return sink;
    }();
    (void)quiet;
    std::vector<uint8_t> file(data, data + size);
    FoldPackedIndexSize(file);
    testsupport::MemoryInstallationFiles files;
    files.Add("pack/fuzz.velmarix", file);
    testsupport::ScopedInstallationFiles registered(files);

    TPackEntryMap entryMap;
    CVaskPack pack;
    if (!pack.Create(entryMap, "pack/Fuzz", "", true, nullptr)) return 0;
    std::vector<std::string> names;
    pack.GetNames(names);
    for (const SPackIndexEntry& entry : pack.GetIndexEntries()) {
        if (entry.storageType != PACK_STORAGE_RAW) continue;
        CMappedFile mapped;
        const void* bytes = nullptr;
        if (!pack.GetByEntry(mapped, entry.fileName, &entry, &bytes)) continue;
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < mapped.Size(); ++i) sum = sum + static_cast<const uint8_t*>(bytes)[i];
    }
    return 0;
}
