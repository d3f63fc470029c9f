/*
 * Parses the public-key blob and checks the manifest's signature with Crypto++.
 * ParseManifestKeyBlob checks the fixed header words and simple properties of the exponent and
 * modulus, then reverses the little-endian modulus into big-endian. VerifyManifestSignature parses
 * the key, reverses the stored signature the same way, refuses a value not below the modulus and
 * runs PKCS #1 v1.5 verification over SHA-256. Library exceptions become false.
 */
#include "verifier/ManifestSignature.h"

#include <cryptopp/integer.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>

namespace {

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t value = 0;
    // The loop runs i from 3 down to 0, so the byte at offset + 3 ends up most significant: bytes
    // 01 00 00 00 read as 1.
    for (size_t i = 4; i-- > 0;) value = (value << 8) | bytes[offset + i];
    return value;
}

}  // namespace

bool ParseManifestKeyBlob(std::span<const uint8_t> blob, ManifestKey& key) {
    // 404 bytes are five 4-byte header words (20 bytes) plus the 384-byte modulus.
    if (blob.size() != kManifestKeyBlobSize) return false;
    if (blob[0] != kManifestKeyBlobType || blob[1] != kManifestKeyBlobVersion || blob[2] != 0 || blob[3] != 0 ||
        ReadU32(blob, 4) != kManifestKeyAlgorithm || ReadU32(blob, 8) != kManifestKeyMagic ||
        ReadU32(blob, 12) != kManifestKeyBits)
        return false;
    const uint32_t exponent = ReadU32(blob, 16);
    const std::span<const uint8_t> modulus = blob.subspan(20);
    // Little-endian on disk: the last byte is the most significant, the first the least.
    if (exponent < 3 || (exponent & 1) == 0 || (modulus.back() & 0x80) == 0 || (modulus.front() & 1) == 0) return false;
    key.exponent = exponent;
    // The reversed copy is big-endian, the order the Integer constructor reads.
    key.modulus.assign(modulus.rbegin(), modulus.rend());
    return true;
}

bool VerifyManifestSignature(std::span<const uint8_t> keyBlob, std::span<const uint8_t> manifest,
                             std::span<const uint8_t> signature) {
    ManifestKey key;
    // The stored signature must be exactly 384 bytes, the modulus's length.
    if (!ParseManifestKeyBlob(keyBlob, key) || signature.size() != kManifestKeyModulusSize) return false;
    try {
        const CryptoPP::Integer modulus(key.modulus.data(), key.modulus.size());
        const std::vector<uint8_t> bigEndian(signature.rbegin(), signature.rend());
        // A signature is a number below the modulus; the library would reduce a larger one.
        if (CryptoPP::Integer(bigEndian.data(), bigEndian.size()) >= modulus) return false;
        CryptoPP::RSA::PublicKey publicKey;
        publicKey.Initialize(modulus, CryptoPP::Integer(static_cast<CryptoPP::word>(key.exponent)));
        const CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Verifier verifier(publicKey);
        return verifier.VerifyMessage(manifest.data(), manifest.size(), bigEndian.data(), bigEndian.size());
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}
