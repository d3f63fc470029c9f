#pragma once
// The manifest's signature: RSA PKCS #1 v1.5 over SHA-256 of the whole manifest, stored with
// its bytes reversed (least significant byte first), checked with a 3072-bit public key given
// as a 404-byte public-key blob:
//   u8 type 6, u8 version 2, u16 reserved 0, u32 algorithm 0x2400 (RSA signing),
//   u32 magic "RSA1", u32 bit length 3072, u32 public exponent, 384-byte modulus little-endian.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr size_t kManifestKeyBlobSize = 404;
inline constexpr uint8_t kManifestKeyBlobType = 6;
inline constexpr uint8_t kManifestKeyBlobVersion = 2;
inline constexpr uint32_t kManifestKeyAlgorithm = 0x2400;
inline constexpr uint32_t kManifestKeyMagic = 0x31415352;  // "RSA1" read as a little-endian word
inline constexpr uint32_t kManifestKeyBits = 3072;
inline constexpr size_t kManifestKeyModulusSize = kManifestKeyBits / 8;

struct ManifestKey {
    std::vector<uint8_t> modulus;  // big-endian, kManifestKeyModulusSize bytes, top bit set
    uint32_t exponent = 0;         // odd, at least 3
};

// Reads a blob of exactly the layout above; any other layout is refused.
bool ParseManifestKeyBlob(std::span<const uint8_t> blob, ManifestKey& key);

// True when signature (as stored in the signature file) signs manifest under the key blob.
// A signature of any length but the modulus's is refused.
bool VerifyManifestSignature(std::span<const uint8_t> keyBlob, std::span<const uint8_t> manifest,
                             std::span<const uint8_t> signature);
