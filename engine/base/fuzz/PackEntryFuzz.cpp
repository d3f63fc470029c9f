// Feeds arbitrary stored bytes to the pack entry decoders, inside a well-formed pack of one
// entry. The input is read as:
//   byte 0: storage type (low 3 bits, modulo 6), then flags: 0x08 the pack is keyed, 0x10 the
//           key is unmasked, 0x20 the entry's extension has a key, 0x40 the entry has
//           supplementary bytes;
//   byte 1: n, then n bytes handed to the key store as a server key block;
//   byte: m, then m bytes handed to the key store as a supplementary record;
//   byte: length of the entry name (at most 64), then the name;
//   the rest: the entry's stored bytes.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "engine/base/fuzz/QuietLog.h"
#include "platform/os/ByteReader.h"
#include "tests/support/FuzzSupport.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tools/pack/PackBuilder.h"

namespace {

bool TakeCounted(CByteReader& reader, std::vector<uint8_t>& bytes, size_t limit) {
    uint8_t count = 0;
    if (!reader.ReadU8(count) || count > limit) return false;
    bytes.resize(count);
    return reader.ReadBytes(bytes.data(), count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CByteReader reader(data, size);
    uint8_t choice = 0;
    std::vector<uint8_t> keyBlock, supplementaryRecord, nameBytes;
    if (!reader.ReadU8(choice) || !TakeCounted(reader, keyBlock, 255) ||
        !TakeCounted(reader, supplementaryRecord, 255) || !TakeCounted(reader, nameBytes, 64)) {
        return 0;
    }
    std::string name(nameBytes.begin(), nameBytes.end());
    name = name.substr(0, name.find('\0'));
    NormalizePath(name);
    if (name.empty()) name = "x.bin";
    std::vector<uint8_t> stored(reader.Current(), reader.Current() + reader.Remaining());
    testsupport::FoldLZObjectRealSize(stored.data(), stored.size());

    packtool::SIndexRecord record;
    std::memcpy(record.name.data(), name.data(), name.size());
    record.nameCRC = GetCRC32(name.data(), name.size());
    if (record.nameCRC == 0) return 0;
    record.storedSize = static_cast<int32_t>(stored.size());
    record.dataCRC = GetCRC32(stored.data(), stored.size());
    record.storageType = (choice & 7) % PACK_STORAGE_TYPE_COUNT;
    packtool::SPackLayout layout;
    layout.records.push_back(record);
    layout.data = stored;

    testsupport::MemoryInstallationFiles files;
    files.Add("pack/fuzz.velmarix", packtool::SerializePack(layout));
    testsupport::ScopedInstallationFiles registered(files);
    const std::array<uint8_t, CVaskPack::kKeySize> key = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TPackEntryMap entryMap;
    CVaskPack pack;
    if (!pack.Create(entryMap, "pack/fuzz", "", true, (choice & 0x08) ? key.data() : nullptr)) return 0;
    if (choice & 0x10) pack.DecryptKey(0x12345678);

    CPackKeyStore& store = pack.GetKeyStore();
    if (choice & 0x20) {
        packtool::CPackBuilder keys;
        const std::string::size_type dot = name.rfind('.');
        keys.SetExtensionKey(dot == std::string::npos ? "" : name.substr(dot + 1), {7}, {9});
        const std::vector<uint8_t> block = keys.MakeExtensionKeyBlock();
        store.SetExtensionKeys(block.data(), static_cast<uint32_t>(block.size()));
    } else {
        store.SetExtensionKeys(keyBlock.data(), static_cast<uint32_t>(keyBlock.size()));
    }
    store.SetSupplementaryData(supplementaryRecord.data(), static_cast<uint32_t>(supplementaryRecord.size()));
    if (choice & 0x40) {
        const std::vector<uint8_t> own = packtool::MakeSupplementaryRecord(name, supplementaryRecord);
        store.SetSupplementaryData(own.data(), static_cast<uint32_t>(own.size()));
    }

    CMappedFile file;
    const void* bytes = nullptr;
    if (pack.Get(file, name, &bytes)) {
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < file.Size(); ++i) sum = sum + static_cast<const uint8_t*>(bytes)[i];
    }
    return 0;
}
