/*
 * Tests the key blob and manifest signature checks with the fixed test key pair.
 * ParseManifestKeyBlob accepts only a blob of the exact layout: exponent 65537 and a 384-byte
 * modulus with its top bit set. EncodeManifestKeyBlob must give back the same bytes, so the tool
 * and the verifier agree. VerifyManifestSignature must accept what SignManifest produced over the
 * exact manifest bytes. It must refuse any change to the manifest, to the signature's bits, byte
 * order or length, or to the key.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/Installation.h"
#include "tools/manifest/ManifestTool.h"
#include "verifier/ManifestSignature.h"

namespace {

using testsupport::GetTestManifestKey;

// Signs with the test private key and records any failure as a test error without stopping the
// test.
std::vector<uint8_t> Sign(const std::vector<uint8_t>& manifest) {
    std::vector<uint8_t> signature;
    std::string error;
    EXPECT_TRUE(SignManifest(GetTestManifestKey().privateKey, manifest, signature, error)) << error;
    return signature;
}

TEST(ManifestSignatureTest, KeyBlobLayout) {
    const std::vector<uint8_t>& blob = GetTestManifestKey().publicKeyBlob;
    ManifestKey key;
    ASSERT_TRUE(ParseManifestKeyBlob(blob, key));
    EXPECT_EQ(key.exponent, 65537u);
    ASSERT_EQ(key.modulus.size(), 384u);
    // A set top bit in the first modulus byte means the modulus uses all 384 * 8 = 3072 bits.
    EXPECT_EQ(key.modulus.front() & 0x80, 0x80);
    EXPECT_EQ(EncodeManifestKeyBlob(key), blob);  // the tool writes what the verifier reads

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    const Case cases[] = {
        {"type", [](auto& b) { b[0] = 7; }},
        {"version", [](auto& b) { b[1] = 1; }},
        {"reserved", [](auto& b) { b[2] = 1; }},
        {"key-exchange algorithm", [](auto& b) { b[5] = 0xA4; }},
        {"private-key magic RSA2", [](auto& b) { b[11] = '2'; }},
        {"bit length 2048", [](auto& b) { b[13] = 0x08; }},
        {"even exponent", [](auto& b) { b[16] = 0x00; }},
        {"exponent 1", [](auto& b) { b[16] = 1, b[17] = 0, b[18] = 0; }},
        {"modulus shorter than 3072 bits", [](auto& b) { b[403] = 0x7F; }},
        {"even modulus", [](auto& b) { b[20] &= 0xFE; }},
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"one byte more", [](auto& b) { b.push_back(0); }},
    };
    // Each case starts from the good blob and changes one thing, so a refusal can only come from
    // that change.
    for (const Case& c : cases) {
        std::vector<uint8_t> changed = blob;
        c.change(changed);
        EXPECT_FALSE(ParseManifestKeyBlob(changed, key)) << c.name;
    }
}

TEST(ManifestSignatureTest, SignatureOverTheWholeManifestBytesReversed) {
    const std::vector<uint8_t>& blob = GetTestManifestKey().publicKeyBlob;
    const std::vector<uint8_t> manifest = {'L', 'U', 'M', 'F', 1, 0, 0, 0, 9, 8, 7};
    const std::vector<uint8_t> signature = Sign(manifest);
    ASSERT_EQ(signature.size(), 384u);
    EXPECT_TRUE(VerifyManifestSignature(blob, manifest, signature));

    // One bit is flipped in the first, the fifth and the last byte.
    for (size_t at : {size_t{0}, size_t{4}, manifest.size() - 1}) {
        std::vector<uint8_t> changed = manifest;
        changed[at] ^= 1;
        EXPECT_FALSE(VerifyManifestSignature(blob, changed, signature)) << at;
    }
    std::vector<uint8_t> longer = manifest;
    // Appending even one zero byte breaks the signature, so the signature covers the whole length
    // of the manifest.
    longer.push_back(0);
    EXPECT_FALSE(VerifyManifestSignature(blob, longer, signature));

    std::vector<uint8_t> flipped = signature;
    flipped[100] ^= 0x10;
    EXPECT_FALSE(VerifyManifestSignature(blob, manifest, flipped));
    const std::vector<uint8_t> bigEndian(signature.rbegin(), signature.rend());
    // Reversing the signature's bytes must fail, which fixes the byte order the verifier reads.
    EXPECT_FALSE(VerifyManifestSignature(blob, manifest, bigEndian));
    // Only exactly 384 bytes, the modulus length, can verify.
    for (size_t size : {383, 385, 512}) {
        std::vector<uint8_t> resized = signature;
        resized.resize(size);
        EXPECT_FALSE(VerifyManifestSignature(blob, manifest, resized)) << size;
    }
    // A value numerically above the modulus is refused outright.
    EXPECT_FALSE(VerifyManifestSignature(blob, manifest, std::vector<uint8_t>(384, 0xFF)));  // above the modulus
}

TEST(ManifestSignatureTest, AnotherKeyDoesNotVerify) {
    std::vector<uint8_t> otherPrivate, otherBlob;
    ASSERT_TRUE(MakeManifestKeyPair(otherPrivate, otherBlob));
    const std::vector<uint8_t> manifest = {1, 2, 3};
    EXPECT_FALSE(VerifyManifestSignature(otherBlob, manifest, Sign(manifest)));
    std::vector<uint8_t> broken = GetTestManifestKey().publicKeyBlob;
    // A blob that fails to parse refuses even a correct signature.
    broken[0] = 7;
    EXPECT_FALSE(VerifyManifestSignature(broken, manifest, Sign(manifest)));
}

}  // namespace
