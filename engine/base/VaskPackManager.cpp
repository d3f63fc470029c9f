/*
 * Resolves a data file name to its bytes, first through packs and then through a loose file that
 * the installation check allows. Each registered pack adds its entries to the shared entry map,
 * keyed by name CRC, while m_packs owns the packs and two maps index them by name and by mount
 * path. A name with no separator is served only by the root pack. GetFromPack reuses one
 * normal-name buffer, so it takes the lock. The two Retrieve methods parse blocks sent by the
 * server and pass each record to the key store of the pack whose name part hashes to the record's
 * pack hash.
 */
#include "engine/base/VaskPackManager.h"

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "platform/os/ByteReader.h"

namespace {

// A server pack record: its length field, then the pack hash.
constexpr uint32_t kPackHashSize = 4;
// A supplementary record before its bytes: pack hash, file hash, length byte.
constexpr uint32_t kSupplementaryHeadSize = 9;

}  // namespace

// Both name maps hash the whole string with PackNameHash.
size_t CVaskPackManager::SPackNameHasher::operator()(const std::string& name) const { return PackNameHash(name); }

CVaskPackManager::CVaskPackManager() = default;

// Members go in reverse order: the packs, then the root pack, then the entry map that points
// into both.
CVaskPackManager::~CVaskPackManager() = default;

// A backslash is turned into "/" before the count, so both kinds of separator are counted:
// "Data\\Map/A.TXT" becomes "data/map/a.txt" and the call returns 2.
uint32_t CVaskPackManager::ConvertFileName(std::string_view name, std::string& normalName) {
    normalName.assign(name);
    uint32_t separators = 0;
    for (char& c : normalName) {
        if (c == '\\') c = '/';
        if (c == '/') ++separators;
        c = ToLowerASCII(c);
    }
    return separators;
}

bool CVaskPackManager::RegisterPack(std::string_view packName, const char* mountPath, const uint8_t* key) {
    // If the view holds no NUL, find returns npos and the whole view is kept; "pack\0\0\0" becomes
    // "pack".
    const std::string name(packName.substr(0, packName.find('\0')));
    CVaskPack* pack = nullptr;
    if (const auto found = m_packsByName.find(name); found != m_packsByName.end()) {
        pack = found->second;
    } else {
        auto created = std::make_unique<CVaskPack>();
        // When Create fails, nothing has been recorded yet, and the unique_ptr frees the pack.
        if (!created->Create(m_entryMap, name.c_str(), mountPath, true, key)) return false;
        pack = created.get();
        m_packs.push_back(std::move(created));
        m_packsByName.emplace(name, pack);
    }
    // A pack with a null mount path or one beginning with "*" stays registered and serves entries,
    // but is not mounted.
    if (!mountPath || mountPath[0] == '*') return true;
    // Only the first pack under a mount path is recorded, and the vector grows only when emplace
    // inserts, so it holds no duplicates.
    if (m_packsByMountPath.emplace(mountPath, pack).second) m_mountedPacks.push_back(pack);
    return true;
}

bool CVaskPackManager::RegisterRootPack(const char* packName) {
    // The root pack has an empty mount path and no key.
    if (!m_rootPack.Create(m_entryMap, packName, "", true, nullptr)) {
        TraceError("%s: Pack file does not exist", packName ? packName : "(null)");
        return false;
    }
    return true;
}

bool CVaskPackManager::Get(CMappedFile& file, std::string_view name, const void** data) {
    // A name whose pack entry exists but fails to decode also falls through to the loose file.
    return GetFromPack(file, name, data) || GetFromFile(file, name, data);
}

const SPackEntryRef* CVaskPackManager::FindEntryRef(const std::string& normalName) const {
    // The CRC picks the bucket, and the exact name comparison separates names that share a CRC;
    // the earliest registered match wins.
    const auto found = m_entryMap.find(GetCRC32(normalName.data(), normalName.size()));
    if (found == m_entryMap.end()) return nullptr;
    for (const SPackEntryRef& ref : found->second) {
        if (std::string_view(ref.entry->fileName) == normalName) return &ref;
    }
    return nullptr;
}

bool CVaskPackManager::GetFromPack(CMappedFile& file, std::string_view name, const void** data) {
    std::lock_guard<std::mutex> lock(m_lock);
    // With no separator, only the root pack is asked and the entry map is skipped.
    if (ConvertFileName(name, m_normalName) == 0) return m_rootPack.Get(file, m_normalName, data);
    const SPackEntryRef* ref = FindEntryRef(m_normalName);
    return ref && ref->pack->GetByEntry(file, m_normalName, ref->entry, data);
}

bool CVaskPackManager::GetFromFile(CMappedFile& file, std::string_view name, const void** data) {
    const std::string path(name);
    if (!IsLooseFileAllowed(path.c_str())) return false;
    const os::File opened = OpenInstallationFile(path.c_str());
    // The mapping is made from the open handle that passed the check, not from a second open by
    // path.
    return opened.IsOpen() && file.CreateAndMap(opened, path.c_str(), data, 0, 0);
}

bool CVaskPackManager::IsExistInPack(std::string_view name) const {
    std::string normalName;
    // Uses a local buffer, so no lock is needed.
    if (ConvertFileName(name, normalName) == 0) return m_rootPack.IsExist(normalName);
    const SPackEntryRef* ref = FindEntryRef(normalName);
    // The owning pack also looks the name up in its own map before the entry is confirmed.
    return ref && ref->pack->IsExist(normalName);
}

bool CVaskPackManager::IsExist(std::string_view name) const {
    // For a loose file, only the allowance is checked; the file is not opened.
    return IsExistInPack(name) || IsLooseFileAllowed(std::string(name).c_str());
}

bool CVaskPackManager::DecryptPackKeys(uint32_t seed) {
    for (const std::unique_ptr<CVaskPack>& pack : m_packs) {
        // Always answers true; a pack unmasked earlier is not unmasked again.
        if (pack->IsKeyed()) pack->DecryptKey(seed);
    }
    return true;
}

CVaskPack* CVaskPackManager::FindPackByNameHash(uint32_t packHash) const {
    for (const std::unique_ptr<CVaskPack>& pack : m_packs) {
        // Only the file name part of the pack name is hashed, so the directory it was registered
        // under does not change the match.
        if (PackNameHash(GetFileNameFromPath(pack->GetPackName())) == packHash) return pack.get();
    }
    return nullptr;
}

// For example, a count of 1, then a length of 40, a pack hash and a 36-byte key block, is read in
// full and the call answers 48; a count of 0 or less answers 4.
uint32_t CVaskPackManager::RetrieveHybridCryptPackKeys(const uint8_t* block, uint32_t length) {
    CByteReader reader(block, length);
    int32_t count = 0;
    if (!reader.ReadI32(count)) {
        TraceError("CVaskPackManager::RetrieveHybridCryptPackKeys: the block of %u bytes holds no record count",
                   length);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        const size_t recordStart = reader.Position();
        uint32_t recordLength = 0;
        uint32_t packHash = 0;
        // Because a length under 4 is rejected before the subtraction, keyBlockLength cannot wrap.
        if (!reader.ReadU32(recordLength) || recordLength < kPackHashSize || !reader.ReadU32(packHash) ||
            reader.Remaining() < recordLength - kPackHashSize) {
            TraceError(
                "CVaskPackManager::RetrieveHybridCryptPackKeys: record %d of %d does not fit the block "
                "[length %u, %u bytes left]",
                i, count, recordLength, static_cast<uint32_t>(length - recordStart));
            // Answers the bytes taken by the complete records before this one.
            return static_cast<uint32_t>(recordStart);
        }
        const uint32_t keyBlockLength = recordLength - kPackHashSize;
        if (CVaskPack* pack = FindPackByNameHash(packHash)) {
            // The store reads only the records that fit; a count that claims more than the
            // block holds still disagrees with it.
            const uint8_t* keyBlock = reader.Current();
            uint64_t read = pack->GetKeyStore().SetExtensionKeys(keyBlock, keyBlockLength);
            // The expected length is derived from the block's own count, in 64 bits so a huge
            // count cannot wrap into a match: a count of 2 expects 4 + 2 × kExtensionRecordSize
            // bytes.
            if (keyBlockLength >= 4) read = 4 + uint64_t{CPackKeyStore::kExtensionRecordSize} * LoadLE32(keyBlock);
            // A mismatch is only logged; the keys the store took are kept, and reading goes on.
            if (read != keyBlockLength) {
                TraceError(
                    "CVaskPackManager::RetrieveHybridCryptPackKeys\tcryptokey length of file(%s) is not matched. "
                    "received(%d) != haved(%d)",
                    GetFileNameFromPath(pack->GetPackName()).c_str(), static_cast<int>(keyBlockLength),
                    static_cast<int>(static_cast<uint32_t>(read)));
            }
        }
        // The key block is skipped whether or not a pack matched; the Remaining check above
        // guarantees it fits.
        reader.Skip(keyBlockLength);
    }
    return static_cast<uint32_t>(reader.Position());
}

void CVaskPackManager::RetrieveHybridCryptPackSupplementaryData(const uint8_t* block, uint32_t length) {
    CByteReader reader(block, length);
    int32_t count = 0;
    if (!reader.ReadI32(count)) {
        TraceError(
            "CVaskPackManager::RetrieveHybridCryptPackSupplementaryData: the block of %u bytes holds no record "
            "count",
            length);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const size_t recordStart = reader.Position();
        uint32_t packHash = 0;
        uint32_t recordLength = 0;
        if (reader.ReadU32(packHash)) {
            if (CVaskPack* pack = FindPackByNameHash(packHash)) {
                // A registered pack's store parses the record after the pack hash and answers its
                // length, or 0 when it rejects it.
                recordLength = pack->GetKeyStore().SetSupplementaryData(reader.Current(),
                                                                        static_cast<uint32_t>(reader.Remaining()));
            } else if (reader.Remaining() >= kSupplementaryHeadSize - kPackHashSize) {
                // The length byte is the fifth byte after the pack hash. With a count byte of 16,
                // the record after the hash is 5 + 16 = 21 bytes.
                const uint8_t byteCount = reader.Current()[kSupplementaryHeadSize - kPackHashSize - 1];
                recordLength = kSupplementaryHeadSize - kPackHashSize + byteCount;
            }
        }
        // A zero length covers a rejected record, or fewer than 5 bytes left for an unknown pack.
        // Records read before this one stay applied.
        if (recordLength == 0 || !reader.Skip(recordLength)) {
            TraceError(
                "CVaskPackManager::RetrieveHybridCryptPackSupplementaryData: record %d of %d does not fit the "
                "block [%u bytes left]",
                i, count, static_cast<uint32_t>(length - recordStart));
            return;
        }
    }
}

// The argument is ignored.
void CVaskPackManager::SetSearchMode(int /*mode*/) { m_searchMode = 1; }
