/*
 * Opens a read-only pack from the installation, checks and reads its index (plain, or LZ-packed
 * with a key) and serves entries by the CRC of their normalized name. Create stores the names and
 * optional key. LoadIndex then maps the whole file once, and Register publishes each used entry in
 * the pack's own map and in the map shared across packs. Get and GetByEntry hand out views of the
 * shared mapping and decode them by storage type: raw, LZ plain or keyed, Panama-ciphered with a
 * per-name key, or through the key store. Panama entries need DecryptKey to unmask the pack key
 * first.
 */
#include "engine/base/VaskPack.h"

#include <cryptopp/panama.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/whrlpool.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/base/Constants.h"
#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/LZObject.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "platform/os/ByteReader.h"

namespace {

using namespace packformat;

// The first 16 bytes of the digest of the name.
template <typename Digest>
void DigestPrefix(std::string_view name, uint8_t* out) {
    // Every digest used here is at least 16 bytes long, which the copy below relies on.
    uint8_t digest[Digest::DIGESTSIZE];
    Digest().CalculateDigest(digest, reinterpret_cast<const CryptoPP::byte*>(name.data()), name.size());
    std::memcpy(out, digest, 16);
}

// The entry at a record, or false when a used entry breaks a rule: its name must end within
// its field, its position and size must be positive and lie inside the data area, and its
// storage type must be known. Free slots (name CRC 0) are answered as used = false.
bool ReadEntry(const uint8_t* record, uint64_t dataAreaSize, SPackIndexEntry& entry, bool& used) {
    entry.fileNameCRC = LoadLE32(record + kNameCRCOffset);
    used = entry.fileNameCRC != 0;
    if (!used) return true;
    // A name field without a NUL would not end, and later code reads fileName as a C string.
    if (!std::memchr(record + kNameOffset, 0, kNameSize)) return false;
    std::memcpy(entry.fileName, record + kNameOffset, kNameSize);
    entry.realSize = LoadLE32(record + kRealSizeOffset);
    entry.storedSize = static_cast<int32_t>(LoadLE32(record + kStoredSizeOffset));
    entry.dataCRC = LoadLE32(record + kDataCRCOffset);
    entry.dataPosition = static_cast<int32_t>(LoadLE32(record + kPositionOffset));
    entry.storageType = record[kStorageTypeOffset];
    // The fields are read as signed, so file values above INT32_MAX turn negative here and are
    // refused.
    if (entry.dataPosition < 0 || entry.storedSize < 0 || entry.storageType >= PACK_STORAGE_TYPE_COUNT) return false;
    // Summed in 64 bits so a large position plus a large size cannot wrap past the data area's
    // end.
    return uint64_t(entry.dataPosition) + uint64_t(entry.storedSize) <= dataAreaSize;
}

}  // namespace

bool CVaskPack::Create(TPackEntryMap& entryMap, const char* packName, const char* mountPath, bool readOnly,
                       const uint8_t* key) {
    // strnlen stops one past the limit, so an over-long name is refused without scanning all of
    // it.
    if (!packName || strnlen(packName, kMaxPackNameLength + 1) > kMaxPackNameLength) return false;
    if (m_file.IsOpen()) {
        TraceError("CVaskPack::Create: %s is already open [%s]", m_packName.c_str(), packName);
        return false;
    }
    // A supplied key counts as masked until DecryptKey runs.
    if (key) {
        std::memcpy(m_key.data(), key, kKeySize);
        m_hasKey = true;
        m_keyUnmasked = false;
    }
    m_mountPath = mountPath ? mountPath : "";
    m_packName = packName;
    m_fileName = m_packName + kExtension;
    // Only read-only opening succeeds; a writable request leaves the names set and returns false.
    if (!readOnly) return false;

    // The installation is in normal form on disk, whatever spelling the pack list uses.
    std::string diskName;
    NormalizePathCopy(m_fileName, diskName);
    if (!IsLooseFileAllowed(diskName.c_str())) return false;
    m_file = OpenInstallationFile(diskName.c_str());
    if (!m_file.IsOpen()) return false;
    // Closing on a bad index keeps IsOpen false, so Create can be called again.
    if (!LoadIndex(entryMap)) {
        m_file.Close();
        return false;
    }
    return true;
}

bool CVaskPack::LoadIndex(TPackEntryMap& entryMap) {
    const char* name = m_packName.c_str();
    uint64_t fileSize = 0;
    if (!m_file.GetSize(fileSize) || fileSize == 0) {
        TraceError("Cannot open pack index file! %s", name);
        return false;
    }
    uint8_t header[kHeaderSize];
    if (fileSize < kMinFileSize || !m_file.ReadAt(header, sizeof(header), 0)) {
        TraceError("Pack index file header error! %s", name);
        return false;
    }
    if (LoadLE16(header) != kTwoCC) {
        TraceError("Pack file header error! (TWOCC MISMATCH) %s", name);
        return false;
    }
    const uint32_t indexLength = LoadLE32(header + 2) ^ constants::kPackIndexLengthMask;
    const uint64_t dataStart = uint64_t{kHeaderSize} + indexLength;
    // dataStart must fit the 32-bit m_dataStart and lie within the file, so the index area is
    // inside the mapping.
    if (dataStart > UINT32_MAX || dataStart < kMinFileSize || dataStart > fileSize) {
        TraceError("CVaskPack::LoadIndex: index length %u does not fit %s", indexLength, name);
        return false;
    }

    // The whole file is mapped once, and every entry handed out later links to this same shared
    // view.
    auto view = std::make_shared<os::FileView>();
    if (!view->Map(m_file, 0, fileSize)) {
        TraceError("Cannot open pack index file! %s", name);
        return false;
    }
    const uint8_t* index = view->Data() + kHeaderSize;
    uint32_t indexSize = indexLength;
    LZObject packedIndex;
    // For a packed index, index then points into packedIndex, which lives until this function
    // returns; entries are copied out before that.
    if (std::memcmp(index, kPackedIndexFourCC, 4) == 0) {
        if (!DecodeLZObjectBlock(packedIndex, index, indexLength, constants::kPackIndexKey) ||
            packedIndex.GetSize() < kIndexHeaderSize) {
            TraceError("CVaskPack::LoadIndex: packed index does not decode %s", name);
            return false;
        }
        index = packedIndex.GetBuffer();
        indexSize = packedIndex.GetSize();
    } else if (std::memcmp(index, kPlainIndexFourCC, 4) != 0) {
        TraceError("Pack index file fourcc error! %s", name);
        return false;
    }

    if (LoadLE32(index + 4) != kIndexVersion) {
        TraceError("Pack index file version error! %s", name);
        return false;
    }
    // A count of 0 loads an empty pack. The size test is done in 64 bits, so a large count cannot
    // overflow the product and let records run past the index.
    const auto count = static_cast<int32_t>(LoadLE32(index + 8));
    if (count < 0 || count > kMaxEntryCount ||
        uint64_t{kIndexHeaderSize} + uint64_t{kEntrySize} * uint32_t(count) > indexSize) {
        TraceError("Pack index file size error! %s, indexCount %d", name, count);
        return false;
    }

    std::vector<SPackIndexEntry> entries;
    const uint64_t dataAreaSize = fileSize - dataStart;
    for (int32_t i = 0; i < count; ++i) {
        SPackIndexEntry entry;
        bool used = false;
        if (!ReadEntry(index + kIndexHeaderSize + uint64_t{kEntrySize} * i, dataAreaSize, entry, used)) {
            TraceError("CVaskPack::LoadIndex: entry %d breaks the index of %s", i, name);
            return false;
        }
        if (used) entries.push_back(entry);
    }
    // The members are set only after every entry passes, so a failed load leaves m_view, m_entries
    // and m_dataStart as they were.
    m_dataStart = static_cast<uint32_t>(dataStart);
    m_view = std::move(view);
    // Register stores pointers into m_entries, so the vector must not be resized while the maps
    // hold them.
    m_entries = std::move(entries);
    Register(entryMap);
    return true;
}

void CVaskPack::Register(TPackEntryMap& entryMap) {
    for (const SPackIndexEntry& entry : m_entries) {
        m_entryMap.emplace(entry.fileNameCRC, &entry);
        std::vector<SPackEntryRef>& slot = entryMap[entry.fileNameCRC];
        // In a keyed pack, a CRC already in the shared map has its first reference replaced when
        // the full names match, so the later pack wins. Otherwise the old reference is kept and
        // the clash is logged. A keyless pack, or a new CRC, appends a reference.
        if (!m_hasKey || slot.empty()) {
            slot.push_back({this, &entry});
            continue;
        }
        SPackEntryRef& first = slot.front();
        if (std::strcmp(first.entry->fileName, entry.fileName) == 0) {
            first = {this, &entry};
        } else {
            TraceError("NAME_COLLISION: OLD: %s NEW: %s", first.entry->fileName, entry.fileName);
        }
    }
}

// Names are cut before normalizing, so two names that differ only past kMaxEntryNameLength find
// the same entry.
std::string CVaskPack::MakeEntryName(std::string_view name) {
    std::string normalName;
    NormalizePathCopy(name.substr(0, kMaxEntryNameLength), normalName);
    return normalName;
}

const SPackIndexEntry* CVaskPack::FindEntry(const std::string& normalName) const {
    // Lookup is by CRC alone; the stored name is not compared.
    const auto found = m_entryMap.find(GetCRC32(normalName.data(), normalName.size()));
    return found == m_entryMap.end() ? nullptr : found->second;
}

const SPackIndexEntry* CVaskPack::GetEntry(std::string_view name) const { return FindEntry(MakeEntryName(name)); }

bool CVaskPack::Get(CMappedFile& file, std::string_view name, const void** data) {
    const std::string normalName = MakeEntryName(name);
    const SPackIndexEntry* entry = FindEntry(normalName);
    return entry && GetByEntry(file, normalName, entry, data);
}

bool CVaskPack::GetByEntry(CMappedFile& file, std::string_view name, const SPackIndexEntry* entry, const void** data) {
    // A stored size of zero is refused here, though the index check admits it.
    if (!entry || entry->dataPosition < 0 || entry->storedSize <= 0) return false;
    const uint64_t offset = uint64_t{m_dataStart} + uint32_t(entry->dataPosition);
    // Offsets above INT32_MAX are refused before narrowing to the 32-bit offset LinkSharedView
    // takes.
    if (offset > INT32_MAX) return false;
    const auto storedSize = static_cast<uint32_t>(entry->storedSize);
    const void* mapped = nullptr;
    if (!file.LinkSharedView(m_view, m_fileName.c_str(), &mapped, static_cast<uint32_t>(offset), storedSize)) {
        return false;
    }
    const auto* stored = static_cast<const uint8_t*>(mapped);
    const uint8_t type = entry->storageType;
    // Only the keyed LZ and Panama types check a CRC of the stored bytes, and a mismatch fails
    // before any decoding.
    if ((type == PACK_STORAGE_LZO_KEYED || type == PACK_STORAGE_PANAMA) &&
        GetCRC32(stored, storedSize) != entry->dataCRC) {
        return false;
    }

    const void* decoded = mapped;
    switch (type) {
        case PACK_STORAGE_RAW:
            break;
        case PACK_STORAGE_LZO:
        case PACK_STORAGE_LZO_KEYED: {
            // The decoded bytes live in an LZObject handed to the mapped file, so the returned
            // pointer stays valid as long as the file holds it.
            auto object = std::make_unique<LZObject>();
            const uint8_t* key = type == PACK_STORAGE_LZO_KEYED ? constants::kPackEntryKey : nullptr;
            if (!DecodeLZObjectBlock(*object, stored, storedSize, key)) {
                TraceError(type == PACK_STORAGE_LZO ? "Failed to decompress : %.*s" : "Failed to encrypt : %.*s",
                           static_cast<int>(name.size()), name.data());
                return false;
            }
            decoded = object->GetBuffer();
            file.BindLZObject(std::move(object));
            break;
        }
        case PACK_STORAGE_PANAMA: {
            auto object = std::make_unique<LZObject>();
            if (!DecryptPanama(name, stored, storedSize, *object)) return false;
            decoded = object->GetBuffer();
            file.BindLZObjectWithBufferedSize(std::move(object));
            break;
        }
        case PACK_STORAGE_HYBRID:
        case PACK_STORAGE_HYBRID_SUPPLEMENTARY: {
            auto object = std::make_unique<LZObject>();
            if (!m_keyStore.DecryptFile(name, stored, storedSize, *object)) return false;
            decoded = object->GetBuffer();
            file.BindLZObjectWithBufferedSize(std::move(object));
            // For the supplementary type, the key store's extra block for the name is appended,
            // and the result becomes what AppendDataBlock returns.
            if (type == PACK_STORAGE_HYBRID) break;
            const uint8_t* extra = nullptr;
            uint32_t extraSize = 0;
            if (!m_keyStore.GetSupplementaryData(name, extra, extraSize)) return false;
            decoded = file.AppendDataBlock(extra, extraSize);
            if (!decoded) return false;
            break;
        }
        default:
            return false;  // the index check admits no other type
    }
    // data may be null when the caller only wants the file bound.
    if (data) *data = decoded;
    return true;
}

bool CVaskPack::GetNames(std::vector<std::string>& names) const {
    if (!m_file.IsOpen()) return false;
    for (const SPackIndexEntry& entry : m_entries) {
        const auto found = m_entryMap.find(entry.fileNameCRC);
        // An entry is listed only when the lookup by its CRC returns that very entry, so entries
        // sharing a CRC within the pack appear once.
        if (found != m_entryMap.end() && found->second == &entry) names.emplace_back(entry.fileName);
    }
    return true;
}

bool CVaskPack::DecryptKey(uint32_t seed) {
    if (!m_hasKey) return false;
    // Unmasking is done once; since XOR applied twice would restore the masked key, later calls
    // with any seed change nothing.
    if (m_keyUnmasked) return true;
    MaskKey(m_key, seed);
    m_keyUnmasked = true;
    return true;
}

void CVaskPack::MaskKey(std::array<uint8_t, kKeySize>& key, uint32_t seed) {
    for (uint32_t i = 0; i < kKeySize / 4; ++i) {
        uint8_t* word = key.data() + 4 * i;
        // Each little-endian 32-bit word i is XORed with seed + i * multiplier, which wraps modulo
        // 2^32, so the same seed both masks and unmasks.
        StoreLE32(word, LoadLE32(word) ^ (seed + i * constants::kPackKeyMultiplier));
    }
}

std::array<uint8_t, CVaskPack::kKeySize> CVaskPack::MakePanamaKey(std::string_view name) {
    std::array<uint8_t, kKeySize> key{};
    // The low two bits of the name's CRC choose the digest for the first 16 bytes. The low two
    // bits of that half's first word choose the digest for the next 16. The key therefore depends
    // on the name alone.
    switch (GetCRC32(name.data(), name.size()) & 3) {
        case 0:
            DigestPrefix<CryptoPP::Whirlpool>(name, key.data());
            break;
        case 1:
            DigestPrefix<CryptoPP::Tiger>(name, key.data());
            break;
        case 2:
            DigestPrefix<CryptoPP::SHA1>(name, key.data());
            break;
        default:
            DigestPrefix<CryptoPP::RIPEMD128>(name, key.data());
            break;
    }
    switch (LoadLE32(key.data()) & 3) {
        case 0:
            DigestPrefix<CryptoPP::SHA1>(name, key.data() + 16);
            break;
        case 1:
            DigestPrefix<CryptoPP::RIPEMD128>(name, key.data() + 16);
            break;
        case 2:
            DigestPrefix<CryptoPP::Whirlpool>(name, key.data() + 16);
            break;
        default:
            DigestPrefix<CryptoPP::Tiger>(name, key.data() + 16);
            break;
    }
    return key;
}

bool CVaskPack::DecryptPanama(std::string_view name, const uint8_t* bytes, uint32_t size, LZObject& object) const {
    if (!m_hasKey || (!bytes && size > 0)) return false;
    // Until the login unmasks it, the key would decipher into garbage that looks like data.
    if (!m_keyUnmasked) {
        TraceError("CVaskPack::DecryptPanama: the key of %s is still masked [%.*s]", m_packName.c_str(),
                   static_cast<int>(name.size()), name.data());
        return false;
    }
    // The output buffer has the stored size, and ApplyPanama fills it.
    if (!object.AllocBuffer(size)) return false;
    ApplyPanama(name, m_key, bytes, object.GetBuffer(), size);
    return true;
}

void CVaskPack::ApplyPanama(std::string_view name, const std::array<uint8_t, kKeySize>& packKey, const uint8_t* in,
                            uint8_t* out, uint32_t size) {
    const std::array<uint8_t, kKeySize> key = MakePanamaKey(name);
    // Only the first kPanamaPrefixSize bytes go through the cipher and the rest is copied as
    // stored; an entry shorter than that limit is ciphered whole.
    const uint32_t prefix = std::min(size, kPanamaPrefixSize);
    CryptoPP::PanamaCipher<CryptoPP::LittleEndian>::Encryption cipher;
    // The per-name key is the cipher key and the pack key is its IV. Panama is a stream cipher, so
    // the encryption object also deciphers.
    cipher.SetKeyWithIV(key.data(), key.size(), packKey.data(), packKey.size());
    if (prefix > 0) cipher.ProcessData(out, in, prefix);
    // When out and in are the same buffer, the tail is already in place and the copy is skipped.
    if (size > prefix && out != in) std::memcpy(out + prefix, in + prefix, size - prefix);
}
