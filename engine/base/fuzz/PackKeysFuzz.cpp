// Feeds arbitrary server payloads to the pack manager: the pack-key block and the
// supplementary block, then reads every entry of the two registered packs (alpha and beta,
// whose entries need extension keys and supplementary bytes). The input is read as:
//   4 bytes: n (little-endian), the length of the key block (cut to what follows);
//   n bytes: the key block;
//   the rest: the supplementary block.
// Each block is handed over in a buffer of exactly its size.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "platform/os/ByteReader.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tools/pack/PackBuilder.h"

namespace {

const char* const kEntryNames[] = {"alpha/a.bin", "alpha/a.txt", "alpha/extra.bin", "beta/b.bin", "beta/extra.txt"};

// The two packs, built once.
const testsupport::MemoryInstallationFiles& Packs() {
    static const testsupport::MemoryInstallationFiles files = [] {
        testsupport::MemoryInstallationFiles made;
        const std::vector<uint8_t> bytes(300, 0x5A);
        for (const std::string name : {"alpha", "beta"}) {
            packtool::CPackBuilder builder;
            builder.SetExtensionKey("bin", {1, 2, 3}, {4, 5, 6});
            builder.SetExtensionKey("txt", {7, 8, 9}, {10, 11, 12});
            for (const std::string entry : kEntryNames) {
                if (entry.compare(0, name.size(), name) != 0) continue;
                const bool extra = entry.find("extra") != std::string::npos;
                builder.Add(entry, bytes, extra ? PACK_STORAGE_HYBRID_SUPPLEMENTARY : PACK_STORAGE_HYBRID);
            }
            made.Add("pack/" + name + ".velmarix", builder.Build());
        }
        return made;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CByteReader reader(data, size);
    uint32_t keyLength = 0;
    if (!reader.ReadU32(keyLength)) return 0;
    if (keyLength > reader.Remaining()) keyLength = static_cast<uint32_t>(reader.Remaining());
    const std::vector<uint8_t> keys(reader.Current(), reader.Current() + keyLength);
    reader.Skip(keyLength);
    const std::vector<uint8_t> supplementary(reader.Current(), reader.Current() + reader.Remaining());

    testsupport::ScopedInstallationFiles registered(Packs());
    CVaskPackManager manager;
    manager.RegisterPack("pack/alpha", "*", nullptr);
    manager.RegisterPack("pack/beta", "*", nullptr);
    manager.RetrieveHybridCryptPackKeys(keys.data(), static_cast<uint32_t>(keys.size()));
    manager.RetrieveHybridCryptPackSupplementaryData(supplementary.data(), static_cast<uint32_t>(supplementary.size()));

    for (const char* name : kEntryNames) {
        CMappedFile file;
        const void* bytes = nullptr;
        if (!manager.Get(file, name, &bytes)) continue;
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < file.Size(); ++i) sum = sum + static_cast<const uint8_t*>(bytes)[i];
    }
    return 0;
}
