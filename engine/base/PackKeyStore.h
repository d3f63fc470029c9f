#pragma once
// The per-pack keys that the server sends at login: a 16-byte key and IV per file extension
// (storage types 4 and 5) and supplementary bytes per entry (type 5). The pack manager fills
// it from the server's blocks; the pack asks it when an entry of those types is read.
#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class LZObject;

class CPackKeyStore {
public:
    enum ECipher : uint32_t {
        CIPHER_CAMELLIA = 0,
        CIPHER_TWOFISH = 1,
        CIPHER_XTEA = 2,
    };
    static constexpr uint32_t kKeySize = 16;
    // Extension hash, key and IV.
    static constexpr uint32_t kExtensionRecordSize = 4 + 2 * kKeySize;

    struct SFileKey {
        uint32_t cipher = 0;
        std::array<uint8_t, kKeySize> key{};
        std::array<uint8_t, kKeySize> iv{};
    };

    // The key block of one pack: a 32-bit record count, then per record the PackNameHash of
    // a lower-case extension (without its "."), the key and the IV. Empties the extension keys
    // first; a later record of the same hash replaces an earlier one. Reads only whole records
    // that lie inside the block, and answers the bytes read: 4 + 36 per record (0 when the
    // block cannot even hold the count), which differs from the block's length when the count
    // does not match it.
    uint32_t SetExtensionKeys(const uint8_t* block, uint32_t length);
    // One supplementary record: the PackNameHash of an entry's full lower-case name, a length
    // byte n and n bytes, which replace earlier bytes of that hash. Answers the record's size
    // (5 + n), or 0 with nothing stored when the record does not fit the length given.
    uint32_t SetSupplementaryData(const uint8_t* record, uint32_t length);

    // The extension's key with every 32-bit little-endian word of key and IV XOR-ed with the
    // CRC-32 c of the lower-cased name, and the cipher c mod 3; false without a key.
    bool GetFileKey(std::string_view name, SFileKey& fileKey) const;
    // Deciphers the whole stored range into a new buffer of the object (CTR mode).
    bool DecryptFile(std::string_view name, const uint8_t* bytes, uint32_t size, LZObject& object) const;
    // The file key's cipher in CTR mode over size bytes of in, into out (which may be in). CTR
    // is a key stream, so this both enciphers and deciphers.
    static void ApplyFileCipher(const SFileKey& fileKey, const uint8_t* in, uint8_t* out, size_t size);
    // The supplementary bytes of the name (at least one); false when there are none.
    bool GetSupplementaryData(std::string_view name, const uint8_t*& data, uint32_t& length) const;

private:
    struct SKeyIV {
        std::array<uint8_t, kKeySize> key;
        std::array<uint8_t, kKeySize> iv;
    };
    std::unordered_map<uint32_t, SKeyIV> m_extensionKeys;
    std::unordered_map<uint32_t, std::vector<uint8_t>> m_supplementaryData;
};
