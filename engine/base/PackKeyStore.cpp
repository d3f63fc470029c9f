/*
 * Turns the server's blocks into per-extension key and IV records and per-name byte records, both
 * keyed by PackNameHash, and derives each file's key from its lower-cased name to decipher it in
 * CTR mode. SetExtensionKeys has to run before GetFileKey or DecryptFile can find a key. Both
 * lookups lower-case the name before hashing, so they match records stored under hashes of
 * lower-case text.
 */
#include "engine/base/PackKeyStore.h"

#include <cryptopp/camellia.h>
#include <cryptopp/modes.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>

#include <string>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/LZObject.h"
#include "platform/os/ByteReader.h"

namespace {

// The text after the last "." that follows the last "/", looking from the end down to the
// second character; empty when there is none.
std::string_view GetKeyExtension(std::string_view lowerName) {
    // The test i-- > 1 runs before the decrement, so indexes go from size-1 down to 1. For
    // "data/item.txt" the '.' at 9 gives "txt"; for "dir.x/file" the '/' is met first and the
    // answer is empty.
    for (size_t i = lowerName.size(); i-- > 1;) {
        if (lowerName[i] == '/') break;
        if (lowerName[i] == '.') return lowerName.substr(i + 1);
    }
    return {};
}

template <typename Cipher>
void ApplyCTR(const CPackKeyStore::SFileKey& fileKey, const uint8_t* in, uint8_t* out, size_t size) {
    typename CryptoPP::CTR_Mode<Cipher>::Encryption cipher;
    // The IV length is the cipher's block size, so Camellia and Twofish take all 16 IV bytes and
    // XTEA only the first 8.
    cipher.SetKeyWithIV(fileKey.key.data(), fileKey.key.size(), fileKey.iv.data(), Cipher::BLOCKSIZE);
    // With size 0, ProcessData is not called, so a null in or out of zero length never reaches it.
    if (size > 0) cipher.ProcessData(out, in, size);
}

}  // namespace

uint32_t CPackKeyStore::SetExtensionKeys(const uint8_t* block, uint32_t length) {
    // The map is emptied even when the count cannot be read, so a short block leaves no keys at
    // all.
    m_extensionKeys.clear();
    CByteReader reader(block, length);
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return 0;
    uint32_t read = 0;
    // The Remaining() test is what keeps the unchecked reads below in range. With count 3 in an
    // 80-byte block, two records fit (4 + 72 = 76 bytes) and 76 is answered.
    for (; read < count && reader.Remaining() >= kExtensionRecordSize; ++read) {
        uint32_t extensionHash = 0;
        SKeyIV keyIV;
        reader.ReadU32(extensionHash);
        reader.ReadBytes(keyIV.key.data(), kKeySize);
        reader.ReadBytes(keyIV.iv.data(), kKeySize);
        m_extensionKeys[extensionHash] = keyIV;
    }
    return 4 + read * kExtensionRecordSize;
}

uint32_t CPackKeyStore::SetSupplementaryData(const uint8_t* record, uint32_t length) {
    CByteReader reader(record, length);
    uint32_t fileHash = 0;
    uint8_t size = 0;
    if (!reader.ReadU32(fileHash) || !reader.ReadU8(size) || reader.Remaining() < size) return 0;
    // The bytes copied start just past the length byte. An n of 0 stores an empty vector, which
    // GetSupplementaryData reports as no data.
    m_supplementaryData[fileHash].assign(reader.Current(), reader.Current() + size);
    return 5 + size;
}

bool CPackKeyStore::GetFileKey(std::string_view name, SFileKey& fileKey) const {
    std::string lowerName(name);
    ToLowerString(lowerName);
    const auto found = m_extensionKeys.find(PackNameHash(GetKeyExtension(lowerName)));
    if (found == m_extensionKeys.end()) return false;
    const uint32_t crc = GetCRC32(lowerName.data(), lowerName.size());
    // The remainder is 0, 1 or 2, one of the ECipher values; a CRC of 10, for example, picks 1,
    // Twofish.
    fileKey.cipher = crc % 3;
    // Each 16-byte array is four 32-bit words, and the same crc is XOR-ed into every word of both
    // key and IV.
    for (uint32_t i = 0; i < kKeySize; i += 4) {
        StoreLE32(fileKey.key.data() + i, LoadLE32(found->second.key.data() + i) ^ crc);
        StoreLE32(fileKey.iv.data() + i, LoadLE32(found->second.iv.data() + i) ^ crc);
    }
    return true;
}

bool CPackKeyStore::DecryptFile(std::string_view name, const uint8_t* bytes, uint32_t size, LZObject& object) const {
    SFileKey fileKey;
    // A null buffer passes only with size 0. A missing key or a failed allocation answers false
    // with nothing deciphered.
    if ((!bytes && size > 0) || !GetFileKey(name, fileKey) || !object.AllocBuffer(size)) return false;
    ApplyFileCipher(fileKey, bytes, object.GetBuffer(), size);
    return true;
}

void CPackKeyStore::ApplyFileCipher(const SFileKey& fileKey, const uint8_t* in, uint8_t* out, size_t size) {
    // Every value other than 0 and 1, not only CIPHER_XTEA, takes the default branch.
    switch (fileKey.cipher) {
        case CIPHER_CAMELLIA:
            ApplyCTR<CryptoPP::Camellia>(fileKey, in, out, size);
            break;
        case CIPHER_TWOFISH:
            ApplyCTR<CryptoPP::Twofish>(fileKey, in, out, size);
            break;
        // Crypto++'s XTEA (big-endian words), not the program's own; its IV is 8 bytes.
        default:
            ApplyCTR<CryptoPP::XTEA>(fileKey, in, out, size);
            break;
    }
}

bool CPackKeyStore::GetSupplementaryData(std::string_view name, const uint8_t*& data, uint32_t& length) const {
    std::string lowerName(name);
    ToLowerString(lowerName);
    const auto found = m_supplementaryData.find(PackNameHash(lowerName));
    // An entry stored with zero bytes counts as absent.
    if (found == m_supplementaryData.end() || found->second.empty()) return false;
    data = found->second.data();
    length = static_cast<uint32_t>(found->second.size());
    return true;
}
