/*
 * Turns named entries into the bytes of a pack archive and builds the matching server payloads.
 * CPackBuilder::Add encodes each entry by its storage type right away, using whatever pack key and
 * extension keys are set at that moment, and keeps the encoded bytes. MakeLayout then places them
 * one after another in the data area and fills an index record per entry with its CRCs, sizes and
 * offset. SerializePack writes the header, the index (optionally packed into a keyed "TCOZ" block)
 * and the data. The free functions build the supplementary records and the pack-key and
 * supplementary payloads a server sends.
 */
#include "tools/pack/PackBuilder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/base/Constants.h"
#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/LZObject.h"
#include "engine/base/XTEA.h"
#include "platform/os/ByteReader.h"

namespace packtool {

namespace {

using namespace packformat;

// Appends the value as four little-endian bytes.
void AppendLE32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

// The fourCC, version and entry count come first, then one kEntrySize record per layout record. An
// entryCount override lets a test write a count that disagrees with the records.
std::vector<uint8_t> SerializeIndex(const SPackLayout& layout) {
    std::vector<uint8_t> index(layout.fourCC.begin(), layout.fourCC.end());
    AppendLE32(index, layout.version);
    AppendLE32(index, static_cast<uint32_t>(layout.entryCount.value_or(static_cast<int32_t>(layout.records.size()))));
    for (const SIndexRecord& record : layout.records) {
        const size_t at = index.size();
        // Each record starts zero-filled, so every byte not set below, and every byte of a default
        // record for a free slot, stays 0.
        index.resize(at + kEntrySize, 0);
        uint8_t* out = index.data() + at;
        StoreLE32(out, record.unused);
        // Copies the whole name array; bytes past the name stay zero because the array is
        // value-initialised.
        std::memcpy(out + kNameOffset, record.name.data(), kNameSize);
        StoreLE32(out + kNameCRCOffset, record.nameCRC);
        StoreLE32(out + kRealSizeOffset, record.realSize);
        StoreLE32(out + kStoredSizeOffset, static_cast<uint32_t>(record.storedSize));
        StoreLE32(out + kDataCRCOffset, record.dataCRC);
        StoreLE32(out + kPositionOffset, static_cast<uint32_t>(record.dataPosition));
        out[kStorageTypeOffset] = record.storageType;
    }
    return index;
}

// The header holds twoCC in its first 2 bytes and the masked index length in the next 4; the index
// follows it and the data area follows the index, since data positions are offsets from the end of
// the index. When packedIndex is set, the packed block replaces the plain index before any size is
// taken.
std::vector<uint8_t> SerializePack(const SPackLayout& layout) {
    std::vector<uint8_t> index = SerializeIndex(layout);
    if (layout.packedIndex) index = WriteLZObject(index, constants::kPackIndexKey);
    std::vector<uint8_t> file(kHeaderSize + index.size() + layout.data.size());
    StoreLE16(file.data(), layout.twoCC);
    // The length written is that of the index as stored (the packed block's size when packed)
    // unless the layout overrides it, and is XORed with the mask.
    const uint32_t length = layout.indexLength.value_or(static_cast<uint32_t>(index.size()));
    StoreLE32(file.data() + 2, length ^ constants::kPackIndexLengthMask);
    std::copy(index.begin(), index.end(), file.begin() + kHeaderSize);
    std::copy(layout.data.begin(), layout.data.end(), file.begin() + kHeaderSize + index.size());
    return file;
}

// The block is a 16-byte header (fourCC, enciphered size or 0 when plain, compressed size,
// original size) followed by either the plain "TCOZ" plus stream or the enciphered form of both.
// The payload buffer has 8 spare bytes so the enciphered form can be padded up to whole 8-byte
// blocks.
std::vector<uint8_t> WriteLZObject(std::span<const uint8_t> bytes, const uint8_t* key) {
    std::unique_ptr<CLZO> local;
    // Creates a CLZO only when no instance exists; the local pointer ends it when this function
    // returns.
    if (!CLZO::InstancePtr()) local = std::make_unique<CLZO>();
    const auto size = static_cast<uint32_t>(bytes.size());

    // "TCOZ" and the stream, padded to whole cipher blocks when enciphered.
    std::vector<uint8_t> payload(4 + CLZO::GetMaxCompressedSize(size) + 8);
    std::memcpy(payload.data(), kPackedIndexFourCC, 4);
    // On entry the capacity after the fourCC minus the spare, on return the bytes Compress
    // actually wrote.
    uint32_t compressedSize = static_cast<uint32_t>(payload.size() - 4 - 8);
    if (!CLZO::Instance().Compress(bytes.data(), size, payload.data() + 4, compressedSize)) return {};
    // Rounds fourCC plus stream up to a multiple of 8: a 21-byte stream gives (4 + 21 + 7) / 8 * 8
    // = 32.
    const uint32_t encipheredSize = key ? (4 + compressedSize + 7) / 8 * 8 : 0;
    // Keyed, the padding up to encipheredSize comes out of the 8 spare bytes, which always suffice
    // since at most 7 are added.
    payload.resize(key ? encipheredSize : 4 + compressedSize);

    std::vector<uint8_t> block(16 + payload.size());
    std::memcpy(block.data(), kPackedIndexFourCC, 4);
    StoreLE32(block.data() + 4, encipheredSize);
    StoreLE32(block.data() + 8, compressedSize);
    StoreLE32(block.data() + 12, size);
    if (key) {
        // Enciphers the padded payload straight into the block after its 16-byte header.
        XTEAEncipher({block.data() + 16, encipheredSize}, payload, key, encipheredSize);
    } else {
        std::memcpy(block.data() + 16, payload.data(), payload.size());
    }
    return block;
}

// Masks a copy, leaving the caller's key as it is.
TPackKey MaskPackKey(const TPackKey& key, uint32_t seed) {
    TPackKey masked = key;
    CVaskPack::MaskKey(masked, seed);
    return masked;
}

// The name is lower-cased before hashing, and at most 255 bytes are kept because the length is
// stored in a single byte.
std::vector<uint8_t> MakeSupplementaryRecord(std::string_view entryName, std::span<const uint8_t> bytes) {
    std::string lowerName(entryName);
    ToLowerString(lowerName);
    std::vector<uint8_t> record;
    AppendLE32(record, PackNameHash(lowerName));
    const size_t size = std::min<size_t>(bytes.size(), 255);
    record.push_back(static_cast<uint8_t>(size));
    record.insert(record.end(), bytes.begin(), bytes.begin() + size);
    return record;
}

namespace {
// Only the last component of the pack name is hashed.
uint32_t ServerPackHash(const std::string& packName) { return PackNameHash(GetFileNameFromPath(packName)); }
}  // namespace

// Each record's length counts the 4-byte pack hash as well as the key block.
std::vector<uint8_t> MakeServerPackKeys(const std::vector<SServerPackRecord>& records) {
    std::vector<uint8_t> payload;
    AppendLE32(payload, static_cast<uint32_t>(records.size()));
    for (const SServerPackRecord& record : records) {
        AppendLE32(payload, static_cast<uint32_t>(4 + record.bytes.size()));
        AppendLE32(payload, ServerPackHash(record.packName));
        payload.insert(payload.end(), record.bytes.begin(), record.bytes.end());
    }
    return payload;
}

// Unlike the key payload, records carry no length here; each supplementary record holds its own
// length byte.
std::vector<uint8_t> MakeServerSupplementaryData(const std::vector<SServerPackRecord>& records) {
    std::vector<uint8_t> payload;
    AppendLE32(payload, static_cast<uint32_t>(records.size()));
    for (const SServerPackRecord& record : records) {
        AppendLE32(payload, ServerPackHash(record.packName));
        payload.insert(payload.end(), record.bytes.begin(), record.bytes.end());
    }
    return payload;
}

// The extension is lower-cased before hashing. An earlier key for the same hash is dropped and the
// new one appended, so there is at most one record per extension, placed last.
void CPackBuilder::SetExtensionKey(std::string_view extension, const TBlockKey& key, const TBlockKey& iv) {
    std::string lowerExtension(extension);
    ToLowerString(lowerExtension);
    const uint32_t hash = PackNameHash(lowerExtension);
    std::erase_if(m_extensionKeys, [hash](const auto& record) { return record.first == hash; });
    m_extensionKeys.push_back({hash, {key, iv}});
}

// The count, then per extension its hash, key and IV in the order they were set.
std::vector<uint8_t> CPackBuilder::MakeExtensionKeyBlock() const {
    std::vector<uint8_t> block;
    AppendLE32(block, static_cast<uint32_t>(m_extensionKeys.size()));
    for (const auto& [hash, keyIV] : m_extensionKeys) {
        AppendLE32(block, hash);
        block.insert(block.end(), keyIV.first.begin(), keyIV.first.end());
        block.insert(block.end(), keyIV.second.begin(), keyIV.second.end());
    }
    return block;
}

// Raw entries are copied; LZO entries become "TCOZ" blocks, keyed with the entry key for the keyed
// type; Panama entries are ciphered in place under the pack key and the name; both hybrid types
// are ciphered with the extension key found for the name. A failure returns empty bytes with the
// reason in error.
std::vector<uint8_t> CPackBuilder::Encode(const std::string& name, std::span<const uint8_t> bytes, uint8_t storageType,
                                          std::string& error) const {
    std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    switch (storageType) {
        case PACK_STORAGE_RAW:
            return stored;
        case PACK_STORAGE_LZO:
        case PACK_STORAGE_LZO_KEYED:
            stored = WriteLZObject(bytes, storageType == PACK_STORAGE_LZO_KEYED ? constants::kPackEntryKey : nullptr);
            if (stored.empty()) error = "cannot compress";
            return stored;
        case PACK_STORAGE_PANAMA: {
            if (!m_packKey) {
                error = "storage type 3 needs a pack key";
                return {};
            }
            CVaskPack::ApplyPanama(name, *m_packKey, stored.data(), stored.data(),
                                   static_cast<uint32_t>(stored.size()));
            return stored;
        }
        case PACK_STORAGE_HYBRID:
        case PACK_STORAGE_HYBRID_SUPPLEMENTARY: {
            // A fresh store loaded from the same key block a server would send, so the key chosen
            // for the name matches the one a reader would choose.
            CPackKeyStore store;
            const std::vector<uint8_t> block = MakeExtensionKeyBlock();
            store.SetExtensionKeys(block.data(), static_cast<uint32_t>(block.size()));
            CPackKeyStore::SFileKey fileKey;
            if (!store.GetFileKey(name, fileKey)) {
                error = "no key for the extension of " + name;
                return {};
            }
            CPackKeyStore::ApplyFileCipher(fileKey, stored.data(), stored.data(), stored.size());
            return stored;
        }
        default:
            error = "unknown storage type " + std::to_string(storageType);
            return {};
    }
}

// The name is normalised first and must be shorter than kNameSize, which leaves at least one zero
// byte after it in the record. realSize records the size before encoding, and the running total
// counts encoded bytes. On any failure nothing is added and the total does not change.
bool CPackBuilder::Add(std::string_view name, std::span<const uint8_t> bytes, uint8_t storageType, std::string* error) {
    std::string reason;
    std::string normalName;
    NormalizePathCopy(name, normalName);
    if (normalName.empty() || normalName.size() >= kNameSize) {
        reason = "the name must have 1 to 160 characters: " + normalName;
    } else if (bytes.size() > kMaxDataSize) {
        reason = "too large: " + normalName;
    }
    std::vector<uint8_t> stored;
    if (reason.empty()) stored = Encode(normalName, bytes, storageType, reason);
    // Entry positions are signed 32-bit offsets from the data area, which follows the index.
    if (reason.empty() && m_dataSize + stored.size() > kMaxDataSize) reason = "the pack would be too large";
    if (!reason.empty()) {
        if (error) *error = reason;
        return false;
    }
    m_dataSize += stored.size();
    m_entries.push_back({normalName, storageType, static_cast<uint32_t>(bytes.size()), std::move(stored), false});
    return true;
}

// Written as an all-zero record that takes no space in the data area.
void CPackBuilder::AddFreeSlot() { m_entries.push_back({std::string(), 0, 0, {}, true}); }

// Data positions follow the order of m_entries and count only live entries. The name CRC covers
// the normalised name and the data CRC the encoded bytes, not the original ones.
SPackLayout CPackBuilder::MakeLayout() const {
    SPackLayout layout;
    layout.packedIndex = m_packedIndex;
    for (const SEntry& entry : m_entries) {
        SIndexRecord record;
        if (!entry.free) {
            std::memcpy(record.name.data(), entry.name.data(), entry.name.size());
            record.nameCRC = GetCRC32(entry.name.data(), entry.name.size());
            record.realSize = entry.realSize;
            record.storedSize = static_cast<int32_t>(entry.stored.size());
            record.dataCRC = GetCRC32(entry.stored.data(), entry.stored.size());
            record.dataPosition = static_cast<int32_t>(layout.data.size());
            record.storageType = entry.storageType;
            layout.data.insert(layout.data.end(), entry.stored.begin(), entry.stored.end());
        }
        layout.records.push_back(record);
    }
    return layout;
}

bool CPackBuilder::Write(const std::string& path) const { return WriteFileBytes(path, Build()); }

// Truncates any existing file; false when the file cannot be opened or the write fails.
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace packtool
