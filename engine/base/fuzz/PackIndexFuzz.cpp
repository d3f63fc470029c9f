// Feeds arbitrary bytes to the pack reader as a whole pack file: the header, the plain or
// packed index and the entry checks; then lists the names and maps every raw entry. (Entry
// decoding has a target of its own.)
#include <cstdint>
#include <vector>

#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/FuzzSupport.h"
#include "tests/support/MemoryInstallationFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    std::vector<uint8_t> file(data, data + size);
    // A packed index's real size is folded so runs stay fast.
    if (file.size() > packformat::kHeaderSize) {
        testsupport::FoldLZObjectRealSize(file.data() + packformat::kHeaderSize, file.size() - packformat::kHeaderSize);
    }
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
