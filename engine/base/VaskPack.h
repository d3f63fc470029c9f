#pragma once
// A pack archive: one "<pack name>.Velmarix" file with an index of named entries, each stored
// raw, as an LZO object (plain or under the entry key), with its head under Panama, or whole
// under a per-file block cipher in CTR mode (with or without supplementary bytes from the
// server). The pack opens its file once, through the installation check, and maps it whole
// once, read-only; every entry is read from that mapping, so the file that was checked is the
// one that is read, and a read costs no system call.
// Everything in the header, the index and an entry is checked against the file before use.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/PackKeyStore.h"
#include "platform/os/File.h"

class CMappedFile;
class CVaskPack;
class LZObject;

// The layout of a pack file (integers little-endian): the two-byte code, the masked index
// length L, the index block of L bytes, then the data area, where entry positions count from.
namespace packformat {
constexpr uint16_t kTwoCC = 0x5B0C;
constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kMinFileSize = 18;
constexpr char kPlainIndexFourCC[4] = {'V', 'Q', 'X', 'N'};
constexpr char kPackedIndexFourCC[4] = {'T', 'C', 'O', 'Z'};
constexpr uint32_t kIndexVersion = 2;
// Fourcc, version and entry count come before the entries.
constexpr uint32_t kIndexHeaderSize = 12;
constexpr uint32_t kEntrySize = 192;
constexpr int32_t kMaxEntryCount = 1000000;
constexpr uint32_t kNameSize = 161;
// Offsets inside a 192-byte entry record.
constexpr uint32_t kNameOffset = 4;
constexpr uint32_t kNameCRCOffset = 168;
constexpr uint32_t kRealSizeOffset = 172;
constexpr uint32_t kStoredSizeOffset = 176;
constexpr uint32_t kDataCRCOffset = 180;
constexpr uint32_t kPositionOffset = 184;
constexpr uint32_t kStorageTypeOffset = 188;
// Storage type 3 enciphers at most this many leading bytes.
constexpr uint32_t kPanamaPrefixSize = 2048;
constexpr const char* kExtension = ".Velmarix";
}  // namespace packformat

enum EPackStorageType : uint8_t {
    PACK_STORAGE_RAW = 0,
    PACK_STORAGE_LZO = 1,
    PACK_STORAGE_LZO_KEYED = 2,
    PACK_STORAGE_PANAMA = 3,
    PACK_STORAGE_HYBRID = 4,
    PACK_STORAGE_HYBRID_SUPPLEMENTARY = 5,
    PACK_STORAGE_TYPE_COUNT = 6,
};

// One used entry of a pack index.
struct SPackIndexEntry {
    char fileName[packformat::kNameSize];  // zero-terminated, in normal form
    uint32_t fileNameCRC;                  // GetCRC32 of the name; never 0
    uint32_t realSize;
    int32_t storedSize;
    uint32_t dataCRC;  // GetCRC32 of the stored bytes
    int32_t dataPosition;
    uint8_t storageType;
};

struct SPackEntryRef {
    CVaskPack* pack;
    const SPackIndexEntry* entry;
};
// Name CRC to every (pack, entry) registered under it, in registration order. The references
// are valid while their packs live.
using TPackEntryMap = std::unordered_map<uint32_t, std::vector<SPackEntryRef>>;

class CVaskPack {
public:
    static constexpr uint32_t kKeySize = 32;
    static constexpr uint32_t kMaxPackNameLength = 250;
    static constexpr uint32_t kMaxEntryNameLength = 259;

    CVaskPack() = default;
    virtual ~CVaskPack() = default;
    CVaskPack(const CVaskPack&) = delete;
    CVaskPack& operator=(const CVaskPack&) = delete;

    // Opens "<pack name>.Velmarix" (the name at most 250 characters, read no further than
    // that) by its normal-form name through the installation check, loads and checks the
    // index and registers the entries: in the pack's own map (the first entry of a name CRC
    // wins) and in the given map, where an unkeyed pack appends and a keyed pack (one given a
    // 32-byte key) takes over the element of the same name or, when another name holds the
    // CRC, logs "NAME_COLLISION" and leaves its entry out. A pack whose index fails any check
    // registers nothing. Only read-only packs exist; a pack is created once.
    bool Create(TPackEntryMap& entryMap, const char* packName, const char* mountPath, bool readOnly,
                const uint8_t* key);

    // The name is cut to 259 characters and put in normal form, then looked up by CRC.
    const SPackIndexEntry* GetEntry(std::string_view name) const;
    bool IsExist(std::string_view name) const { return GetEntry(name) != nullptr; }
    // GetEntry, then GetByEntry with the normal-form name.
    bool Get(CMappedFile& file, std::string_view name, const void** data);
    // Links the entry's stored bytes of the pack's mapping into the file and decodes them by
    // its storage type; the name (in normal form) chooses the per-file keys. On success data
    // points at the decoded bytes, which the file owns or, for raw entries, keeps alive.
    bool GetByEntry(CMappedFile& file, std::string_view name, const SPackIndexEntry* entry, const void** data);

    // Appends the names of the pack's own map, in index order; false when the pack is not open.
    bool GetNames(std::vector<std::string>& names) const;
    const std::unordered_map<uint32_t, const SPackIndexEntry*>& GetEntryMap() const { return m_entryMap; }
    // Every used entry in index order (free slots are not kept).
    const std::vector<SPackIndexEntry>& GetIndexEntries() const { return m_entries; }

    // Unmasks the pack key with the seed, once; false when the pack has no key.
    bool DecryptKey(uint32_t seed);
    // XORs every 32-bit little-endian word i of the key with seed + i * the key multiplier:
    // masking and unmasking are the same step.
    static void MaskKey(std::array<uint8_t, kKeySize>& key, uint32_t seed);
    static std::array<uint8_t, kKeySize> MakePanamaKey(std::string_view name);
    // Storage type 3's cipher of the entry name under the unmasked pack key: the first
    // min(size, 2048) bytes of in go through Panama into out, the rest is copied (in and out may
    // be the same). Panama is a key stream, so this both enciphers and deciphers.
    static void ApplyPanama(std::string_view name, const std::array<uint8_t, kKeySize>& packKey, const uint8_t* in,
                            uint8_t* out, uint32_t size);
    // Storage type 3: the first min(size, 2048) bytes deciphered, the rest copied, into a new
    // buffer of the object. Refused without a key, and while a given key is still masked.
    bool DecryptPanama(std::string_view name, const uint8_t* bytes, uint32_t size, LZObject& object) const;

    CPackKeyStore& GetKeyStore() { return m_keyStore; }
    const std::string& GetPackName() const { return m_packName; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetMountPath() const { return m_mountPath; }
    bool IsKeyed() const { return m_hasKey; }
    bool IsKeyUnmasked() const { return m_keyUnmasked; }

private:
    // The name cut to 259 characters, in normal form.
    static std::string MakeEntryName(std::string_view name);
    const SPackIndexEntry* FindEntry(const std::string& normalName) const;
    bool LoadIndex(TPackEntryMap& entryMap);
    void Register(TPackEntryMap& entryMap);

    std::string m_packName;
    std::string m_fileName;
    std::string m_mountPath;
    os::File m_file;
    std::shared_ptr<const os::FileView> m_view;  // the whole file, from the index's load on
    uint32_t m_dataStart = 0;
    std::vector<SPackIndexEntry> m_entries;
    std::unordered_map<uint32_t, const SPackIndexEntry*> m_entryMap;
    bool m_hasKey = false;
    bool m_keyUnmasked = false;
    std::array<uint8_t, kKeySize> m_key{};
    CPackKeyStore m_keyStore;
};
