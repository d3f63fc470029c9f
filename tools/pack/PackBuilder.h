#pragma once
// Builds pack archives for the sample installation, the tests and the fake servers: every
// storage type, plain or packed indexes, keyed packs, and, through the layout, any field of
// the header and the index set to a wrong value on purpose.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/VaskPack.h"

namespace packtool {

using TPackKey = std::array<uint8_t, CVaskPack::kKeySize>;
using TBlockKey = std::array<uint8_t, CPackKeyStore::kKeySize>;

// One 192-byte index record, each field as it will be written.
struct SIndexRecord {
    uint32_t unused = 0;
    std::array<char, packformat::kNameSize> name{};
    uint32_t nameCRC = 0;  // 0 marks a free slot
    uint32_t realSize = 0;
    int32_t storedSize = 0;
    uint32_t dataCRC = 0;
    int32_t dataPosition = 0;
    uint8_t storageType = 0;
};

// A pack as it is about to be written. The builder fills it consistently; tests change fields
// before serialising it to make broken packs.
struct SPackLayout {
    uint16_t twoCC = packformat::kTwoCC;
    bool packedIndex = false;
    // The index length written (before masking); by default the real one.
    std::optional<uint32_t> indexLength;
    std::array<char, 4> fourCC = {'V', 'Q', 'X', 'N'};  // of a plain index
    uint32_t version = packformat::kIndexVersion;
    // The entry count written; by default the number of records.
    std::optional<int32_t> entryCount;
    std::vector<SIndexRecord> records;
    std::vector<uint8_t> data;  // the data area
};

// The index proper (fourcc, version, count, records) and the whole file.
std::vector<uint8_t> SerializeIndex(const SPackLayout& layout);
std::vector<uint8_t> SerializePack(const SPackLayout& layout);

// A "TCOZ" block: LZO1X-999 of the bytes, enciphered with the program's XTEA when a 16-byte key
// is given. Empty when the bytes cannot be compressed.
std::vector<uint8_t> WriteLZObject(std::span<const uint8_t> bytes, const uint8_t* key = nullptr);

// The masked form of an unmasked pack key for a seed, as the server sends it (masking and
// unmasking are the same XOR).
TPackKey MaskPackKey(const TPackKey& key, uint32_t seed);
// The server's supplementary record for one entry: PackNameHash of the lower-case name, the
// length byte and the bytes (at most 255).
std::vector<uint8_t> MakeSupplementaryRecord(std::string_view entryName, std::span<const uint8_t> bytes);

// One record of a server payload: the registered pack name it is meant for ("pack/abc" is
// sent as the PackNameHash of "abc") and the bytes that follow that hash.
struct SServerPackRecord {
    std::string packName;
    std::vector<uint8_t> bytes;
};
// The pack-key payload: the record count, then per record its length (4 + the key block's),
// the pack's hash and its key block (CPackBuilder::MakeExtensionKeyBlock).
std::vector<uint8_t> MakeServerPackKeys(const std::vector<SServerPackRecord>& records);
// The supplementary payload: the record count, then per record the pack's hash and one
// supplementary record (MakeSupplementaryRecord).
std::vector<uint8_t> MakeServerSupplementaryData(const std::vector<SServerPackRecord>& records);

class CPackBuilder {
public:
    // The unmasked pack key: the Panama IV of storage type 3.
    void SetPackKey(const TPackKey& key) { m_packKey = key; }
    const std::optional<TPackKey>& GetPackKey() const { return m_packKey; }
    // The key and IV of an extension (without its ".") for storage types 4 and 5, as the
    // server sends them.
    void SetExtensionKey(std::string_view extension, const TBlockKey& key, const TBlockKey& iv);
    // The server's key block for the pack: the count and the extension records.
    std::vector<uint8_t> MakeExtensionKeyBlock() const;
    void SetPackedIndex(bool packed) { m_packedIndex = packed; }

    // Encodes the bytes by the storage type under the name in normal form. False, with a
    // reason in error, when the name does not fit, the type is unknown or its key is not set.
    bool Add(std::string_view name, std::span<const uint8_t> bytes, uint8_t storageType, std::string* error = nullptr);
    // A free slot (name CRC 0) at this place of the index.
    void AddFreeSlot();

    SPackLayout MakeLayout() const;
    std::vector<uint8_t> Build() const { return SerializePack(MakeLayout()); }
    bool Write(const std::string& path) const;

private:
    // Leaves room below 2 GiB for the index in front of the data.
    static constexpr uint64_t kMaxDataSize = 0x70000000;

    struct SEntry {
        std::string name;
        uint8_t storageType;
        uint32_t realSize;
        std::vector<uint8_t> stored;
        bool free;
    };
    std::vector<uint8_t> Encode(const std::string& name, std::span<const uint8_t> bytes, uint8_t storageType,
                                std::string& error) const;

    std::optional<TPackKey> m_packKey;
    std::vector<std::pair<uint32_t, std::pair<TBlockKey, TBlockKey>>> m_extensionKeys;
    bool m_packedIndex = false;
    std::vector<SEntry> m_entries;
    uint64_t m_dataSize = 0;
};

// Writes bytes to a file, replacing it.
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace packtool
