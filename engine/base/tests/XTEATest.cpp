/*
 * Tests the XTEA functions in two layers: single 64-bit blocks against fixed word vectors, then
 * the byte-buffer wrappers. The wrappers read key and data as little-endian words and round the
 * length up to whole 8-byte blocks, padding with zeros. That padding is written into a source that
 * has room and made in a copy when it does not. A destination shorter than the padded length, a
 * length past the source, or a null key makes them return 0 and leave the destination unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/XTEA.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

// Each word becomes four bytes, lowest first, so 0x41424344 gives 0x44 0x43 0x42 0x41.
std::vector<uint8_t> LittleEndianBytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    return bytes;
}

// One vector: four key words, one plain block of two words and the cipher block it must give.
struct Vector {
    uint32_t key[4];
    uint32_t plain[2];
    uint32_t cipher[2];
};

// Published XTEA test vectors (32 cycles), as words.
const Vector kVectors[] = {
    {{0, 0, 0, 0}, {0, 0}, {0xdee9d4d8, 0xf7131ed9}},
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f}, {0x41424344, 0x45464748}, {0x497df3d0, 0x72612cb5}},
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f}, {0x41414141, 0x41414141}, {0xe78f2d13, 0x744341d8}},
    {{0, 0, 0, 0}, {0x41424344, 0x45464748}, {0xa0390589, 0xf8b8efa5}},
    {{0, 0, 0, 0}, {0x41414141, 0x41414141}, {0xed23375a, 0x821a8c2d}},
};

// Both directions are checked for every vector, with out reused for the deciphered block.
TEST(XTEATest, BlocksMatchThePublishedVectors) {
    for (const Vector& v : kVectors) {
        uint32_t out[2];
        XTEAEncipherBlock(v.plain[0], v.plain[1], v.key, out);
        EXPECT_EQ(out[0], v.cipher[0]);
        EXPECT_EQ(out[1], v.cipher[1]);
        XTEADecipherBlock(v.cipher[0], v.cipher[1], v.key, out);
        EXPECT_EQ(out[0], v.plain[0]);
        EXPECT_EQ(out[1], v.plain[1]);
    }
}

// Each block is repeated so the 16 bytes cover two blocks; both must match the word vector, which
// holds only if key and data bytes are read little-endian.
TEST(XTEATest, BuffersReadWordsAndKeyLittleEndian) {
    for (const Vector& v : kVectors) {
        const std::vector<uint8_t> key = LittleEndianBytes({v.key[0], v.key[1], v.key[2], v.key[3]});
        std::vector<uint8_t> plain = LittleEndianBytes({v.plain[0], v.plain[1], v.plain[0], v.plain[1]});
        std::vector<uint8_t> out(16);
        ASSERT_EQ(XTEAEncipher(out, plain, key.data(), 16), 16u);
        EXPECT_EQ(out, LittleEndianBytes({v.cipher[0], v.cipher[1], v.cipher[0], v.cipher[1]}));
        ASSERT_EQ(XTEADecipher(out, out, key.data(), 16), 16u);  // in place
        EXPECT_EQ(out, plain);
    }
}

// A fixed non-zero key for the padding and refusal tests.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// A length of 13 is rounded up to 16 and the return counts the padded bytes; the source's three
// spare 0xAA bytes are overwritten with zeros, so deciphering all 16 gives back the padded source.
TEST(XTEATest, ThirteenBytesArePaddedInTheSourceAndComeBack) {
    std::vector<uint8_t> source = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 0xAA, 0xAA, 0xAA};
    std::vector<uint8_t> cipher(16), plain(16);
    EXPECT_EQ(XTEAEncipher(cipher, source, kKey, 13), 16u);
    EXPECT_EQ(source[13], 0);
    EXPECT_EQ(source[14], 0);
    EXPECT_EQ(source[15], 0);
    EXPECT_EQ(XTEADecipher(plain, cipher, kKey, 16), 16u);
    EXPECT_EQ(plain, source);
}

// exact has no bytes past its 13, so its padding must happen elsewhere, yet it must encrypt
// exactly as roomy's zero tail does.
TEST(XTEATest, SourceWithoutRoomIsPaddedInACopyAndNeverWritten) {
    std::vector<uint8_t> roomy = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 0, 0, 0};
    std::vector<uint8_t> exact(roomy.begin(), roomy.begin() + 13);
    const std::vector<uint8_t> before = exact;
    std::vector<uint8_t> fromRoomy(16), fromExact(16);
    ASSERT_EQ(XTEAEncipher(fromRoomy, roomy, kKey, 13), 16u);
    ASSERT_EQ(XTEAEncipher(fromExact, exact, kKey, 13), 16u);
    EXPECT_EQ(fromExact, fromRoomy);
    EXPECT_EQ(exact, before);

    // Deciphering a source that ends early reads the missing bytes as zeros.
    std::vector<uint8_t> cut(fromExact.begin(), fromExact.begin() + 16), plain(16);
    EXPECT_EQ(XTEADecipher(plain, cut, kKey, 16), 16u);
    EXPECT_EQ(plain, roomy);
}

// Three refusals follow: an 8-byte destination for 16 padded bytes, a length of 14 over a 13-byte
// source, and a null key. Each returns 0 and leaves the 0x55 fill in place, and the first one's
// message is looked for in the captured error stream.
TEST(XTEATest, BuffersTooSmallAreRefusedUntouched) {
    testsupport::ErrorStreamCapture errors;
    std::vector<uint8_t> source(13, 'x'), small(8, 0x55), big(16, 0x55);
    EXPECT_EQ(XTEAEncipher(small, source, kKey, 13), 0u);
    EXPECT_EQ(small, std::vector<uint8_t>(8, 0x55));
    EXPECT_EQ(XTEAEncipher(big, source, kKey, 14), 0u);  // the source holds only 13
    EXPECT_EQ(XTEADecipher(big, source, nullptr, 8), 0u);
    EXPECT_EQ(big, std::vector<uint8_t>(16, 0x55));
    EXPECT_NE(errors.Text().find("XTEAEncipher: buffers too small or no key [length 13, destination 8, source 13]"),
              std::string::npos);
    EXPECT_EQ(XTEAEncipher(big, source, kKey, 0), 0u);  // nothing to do
}

}  // namespace
