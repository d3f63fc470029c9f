/*
 * Checks the LZObject block format end to end: a support writer builds blocks from sample bytes,
 * plain or enciphered with a 16-byte key, and the tests feed them to DecodeLZObjectBlock (the pack
 * decode) and to CLZO::Decompress (the direct path). Single header fields are then patched to
 * reach each refusal. The fixture owns a CLZO for the compress test and captures the error stream,
 * so each test can assert which line a failure prints, or that it prints none. Malformed blocks
 * are refused by the pack decode silently and before any buffer exists, while problems found in
 * the stream itself print a line on either path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/LZObject.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/LZObjectWriter.h"

namespace {

using testsupport::GetLZObjectField;
using testsupport::SetLZObjectField;
using testsupport::WriteLZObject;

// Byte offsets of the 32-bit header fields inside a written block, read and patched through
// GetLZObjectField and SetLZObjectField; the fourcc case patches byte 3, ahead of all three.
constexpr size_t kEncipheredSizeField = 4;
constexpr size_t kCompressedSizeField = 8;
constexpr size_t kRealSizeField = 12;

const uint8_t kKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
// Differs from kKey in its first byte only, so a decode with it must fail on the key check alone.
const uint8_t kOtherKey[16] = {0x11, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Text-like bytes that compress, with some variation so the stream is not trivial.
std::vector<uint8_t> SampleBytes(size_t size) {
    // Each byte is one of 11 pattern characters plus 0, 1 or 2, the added value stepping every 97
    // bytes; for i = 200 that is pattern character 200 % 11 = 2 plus (200 / 97) % 3 = 2.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("item_proto "[i % 11] + (i / 97) % 3);
    return bytes;
}

// Used to prove that a failed decode leaves the part of the buffer it never wrote as zeros.
bool AllZero(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// m_errors captures what each test prints to the error stream; m_lzo supplies the work memory that
// Compress needs.
class LZObjectTest : public ::testing::Test {
protected:
    CLZO m_lzo;
    testsupport::ErrorStreamCapture m_errors;
};

TEST_F(LZObjectTest, PlainAndEncipheredBlocksDecodeToTheirBytes) {
    const std::vector<uint8_t> bytes = SampleBytes(3000);
    for (const uint8_t* key : {static_cast<const uint8_t*>(nullptr), kKey}) {
        const std::vector<uint8_t> block = WriteLZObject(bytes, key);
        ASSERT_FALSE(block.empty());
        // Holds for both forms, and matters because the pack decode refuses an enciphered size
        // that is not a multiple of 8.
        EXPECT_EQ(GetLZObjectField(block, kEncipheredSizeField) % 8, 0u);

        LZObject decoded;
        ASSERT_TRUE(DecodeLZObjectBlock(decoded, block.data(), static_cast<uint32_t>(block.size()), key));
        ASSERT_EQ(decoded.GetSize(), bytes.size());
        // The buffer is sized to the real size exactly, with no slack from the stream or the
        // cipher.
        EXPECT_EQ(decoded.GetBufferSize(), bytes.size());
        EXPECT_EQ(std::memcmp(decoded.GetBuffer(), bytes.data(), bytes.size()), 0);

        LZObject direct;
        // The direct path must give the same bytes from the same block and key.
        ASSERT_TRUE(CLZO::Decompress(direct, block.data(), static_cast<uint32_t>(block.size()), key));
        EXPECT_EQ(std::memcmp(direct.GetBuffer(), bytes.data(), bytes.size()), 0);
    }
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(LZObjectTest, WrongKeyIsDetectedBeforeAnythingIsDecompressed) {
    const std::vector<uint8_t> bytes = SampleBytes(500);
    const std::vector<uint8_t> block = WriteLZObject(bytes, kKey);
    LZObject decoded;
    EXPECT_FALSE(DecodeLZObjectBlock(decoded, block.data(), static_cast<uint32_t>(block.size()), kOtherKey));
    EXPECT_NE(m_errors.Text().find("LZObject: key incorrect\n"), std::string::npos);
    // The buffer already has the real size but is all zero, so the key check ran before any
    // decompressed byte was written.
    ASSERT_EQ(decoded.GetBufferSize(), bytes.size());
    EXPECT_TRUE(AllZero(decoded.GetBuffer(), bytes.size()));
}

// Blocks that do not fit their length are refused by the pack decode before any work, silently.
// The buffer is not cleared before a decompress that writes all of it; one that stops short
// must not leave bytes of the buffer's previous owner (a pool block) behind.
TEST_F(LZObjectTest, FailedDecompressLeavesNoEarlierBytesInTheBuffer) {
    // The 4000-byte decode fills a pool buffer with sample bytes and frees it, so the next object
    // of that size receives a buffer full of earlier data; shortBlock claims 4000 real bytes, but
    // its stream yields only 3000.
    const std::vector<uint8_t> earlier = SampleBytes(4000);
    const std::vector<uint8_t> earlierBlock = WriteLZObject(earlier);
    std::vector<uint8_t> shortBlock = WriteLZObject(SampleBytes(3000));
    SetLZObjectField(shortBlock, kRealSizeField, 4000);
    for (bool throughDecode : {false, true}) {
        {
            // Leaving this scope returns the buffer to the pool before object allocates, and each
            // pass refills it, so both paths start from dirty memory.
            LZObject first;
            ASSERT_TRUE(
                CLZO::Decompress(first, earlierBlock.data(), static_cast<uint32_t>(earlierBlock.size()), nullptr));
        }
        LZObject object;
        const auto length = static_cast<uint32_t>(shortBlock.size());
        EXPECT_FALSE(throughDecode ? DecodeLZObjectBlock(object, shortBlock.data(), length, nullptr)
                                   : CLZO::Decompress(object, shortBlock.data(), length, nullptr));
        ASSERT_EQ(object.GetBufferSize(), 4000u);
        // Bytes 3000 to 3999 are the ones the short stream never wrote.
        EXPECT_TRUE(AllZero(object.GetBuffer() + 3000, 1000)) << throughDecode;
    }
    EXPECT_NE(m_errors.Text().find("LZObject: Size differs\n"), std::string::npos);
}

TEST_F(LZObjectTest, DecodeRefusesBlocksThatDoNotFitTheirLength) {
    const std::vector<uint8_t> plain = WriteLZObject(SampleBytes(400));
    const std::vector<uint8_t> enciphered = WriteLZObject(SampleBytes(400), kKey);
    const uint32_t encipheredSize = GetLZObjectField(enciphered, kEncipheredSizeField);
    struct Case {
        const char* name;
        bool useEnciphered;
        std::function<void(std::vector<uint8_t>&, uint32_t&, const uint8_t*&)> change;
    };
    const Case cases[] = {
        {"shorter than a header", false, [](auto&, uint32_t& length, auto&) { length = 19; }},
        {"wrong fourcc", false, [](auto& block, auto&, auto&) { block[3] = 'X'; }},
        {"compressed size 0", false,
         [](auto& block, auto&, auto&) { SetLZObjectField(block, kCompressedSizeField, 0); }},
        {"stream past the end", false, [](auto&, uint32_t& length, auto&) { length -= 1; }},
        {"real size over the limit", false,
         [](auto& block, auto&, auto&) { SetLZObjectField(block, kRealSizeField, LZObject::kMaxSize + 1); }},
        {"enciphered without a key", true, [](auto&, auto&, const uint8_t*& key) { key = nullptr; }},
        {"enciphered size not a multiple of 8", true,
         [&](auto& block, auto&, auto&) { SetLZObjectField(block, kEncipheredSizeField, encipheredSize - 4); }},
        {"enciphered size past the end", true, [](auto&, uint32_t& length, auto&) { length -= 8; }},
        {"stream past the enciphered region", true,
         [&](auto& block, auto&, auto&) { SetLZObjectField(block, kCompressedSizeField, encipheredSize - 3); }},
    };
    for (const Case& c : cases) {
        // Each case works on a fresh copy, so no patch leaks into the next case.
        std::vector<uint8_t> block = c.useEnciphered ? enciphered : plain;
        uint32_t length = static_cast<uint32_t>(block.size());
        const uint8_t* key = c.useEnciphered ? kKey : nullptr;
        c.change(block, length, key);
        LZObject object;
        EXPECT_FALSE(DecodeLZObjectBlock(object, block.data(), length, key)) << c.name;
        // Every refusal comes before allocation, so the buffer stays null.
        EXPECT_EQ(object.GetBuffer(), nullptr) << c.name;
    }
    LZObject object;
    // A null pointer with a non-zero length is refused, not read.
    EXPECT_FALSE(DecodeLZObjectBlock(object, nullptr, 100, nullptr));
    EXPECT_EQ(m_errors.Text(), "");
}

// The table loaders call the decompression directly: it now gets the same checks, with a line.
TEST_F(LZObjectTest, DirectDecompressNeverReadsPastTheBlock) {
    const std::vector<uint8_t> enciphered = WriteLZObject(SampleBytes(400), kKey);
    const auto length = static_cast<uint32_t>(enciphered.size());
    LZObject object;
    // The message checked below names this length, length - 8, rather than the block's true size.
    EXPECT_FALSE(CLZO::Decompress(object, enciphered.data(), length - 8, kKey));
    // The block is enciphered but no key is given; the line reports the key as none.
    EXPECT_FALSE(CLZO::Decompress(object, enciphered.data(), length, nullptr));
    EXPECT_FALSE(CLZO::Decompress(object, enciphered.data(), 12, kKey));
    // An object with no block begun has nothing to decompress.
    EXPECT_FALSE(object.Decompress(kKey));  // nothing begun
    const std::string errors = m_errors.Text();
    EXPECT_NE(errors.find("LZObject: the stream does not fit the block [length " + std::to_string(length - 8)),
              std::string::npos);
    EXPECT_NE(errors.find("key none"), std::string::npos);
    EXPECT_NE(errors.find("LZObject: not a valid data\n"), std::string::npos);
}

TEST_F(LZObjectTest, RealSizeThatDiffersFromTheStreamFails) {
    struct Case {
        const uint8_t* key;
        int32_t change;
        const char* error;
    };
    // A real size one byte too large lets the stream decode fully and then fall short; one byte
    // too small makes the decompressor itself fail with code -5, and the enciphered path words
    // that line differently.
    const Case cases[] = {
        {nullptr, +1, "LZObject: Size differs\n"},
        {kKey, +1, "LZObject: Size differs\n"},
        {nullptr, -1, "LZObject: Decompress failed : ret -5, CompressedSize "},
        {kKey, -1, "LZObject: Decompress failed(decrypt) ret -5\n"},
    };
    for (const Case& c : cases) {
        // A capture per case, so each case's text is checked apart from the others.
        testsupport::ErrorStreamCapture errors;
        std::vector<uint8_t> block = WriteLZObject(SampleBytes(300), c.key);
        SetLZObjectField(block, kRealSizeField, 300 + c.change);
        LZObject object;
        EXPECT_FALSE(DecodeLZObjectBlock(object, block.data(), static_cast<uint32_t>(block.size()), c.key));
        EXPECT_NE(errors.Text().find(c.error), std::string::npos) << errors.Text();
    }
}

TEST_F(LZObjectTest, RealSizeLimitIsInclusive) {
    std::vector<uint8_t> block = WriteLZObject(SampleBytes(100));
    SetLZObjectField(block, kRealSizeField, LZObject::kMaxSize);
    LZObject object;
    // Passes the size tests: the stream is decoded, and falls short of the real size.
    EXPECT_FALSE(DecodeLZObjectBlock(object, block.data(), static_cast<uint32_t>(block.size()), nullptr));
    // kMaxSize itself passes the size check and is allocated in full before the short stream is
    // found.
    EXPECT_EQ(object.GetBufferSize(), LZObject::kMaxSize);
    EXPECT_NE(m_errors.Text().find("LZObject: Size differs"), std::string::npos);
    // Releases the large buffer before the object is reused.
    object.Clear();

    SetLZObjectField(block, kRealSizeField, LZObject::kMaxSize + 1);
    testsupport::ErrorStreamCapture errors;
    EXPECT_FALSE(CLZO::Decompress(object, block.data(), static_cast<uint32_t>(block.size()), nullptr));
    // One over the limit is refused before allocation, and, unlike stream errors, without a line
    // even on the direct path.
    EXPECT_EQ(object.GetBuffer(), nullptr);
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(LZObjectTest, SmallBuffersAreRecycledAndLargeOnesAreNot) {
    const std::vector<uint8_t> small = WriteLZObject(SampleBytes(100));
    const std::vector<uint8_t> other = WriteLZObject(SampleBytes(200), kKey);
    const uint8_t* first = nullptr;
    {
        LZObject object;
        ASSERT_TRUE(DecodeLZObjectBlock(object, small.data(), static_cast<uint32_t>(small.size()), nullptr));
        // Recorded here; the buffer goes back to the pool when the scope ends.
        first = object.GetBuffer();
    }
    LZObject large;
    ASSERT_TRUE(large.AllocBuffer(70000));
    // A 70000-byte request does not take the small block that was just freed.
    EXPECT_NE(large.GetBuffer(), first);

    LZObject next;
    ASSERT_TRUE(DecodeLZObjectBlock(next, other.data(), static_cast<uint32_t>(other.size()), kKey));
    // The 200-byte decode gets the same block back, while GetBufferSize reports the 200 bytes
    // asked for.
    EXPECT_EQ(next.GetBuffer(), first);
    EXPECT_EQ(next.GetBufferSize(), 200u);
    EXPECT_EQ(std::memcmp(next.GetBuffer(), SampleBytes(200).data(), 200), 0);
}

TEST_F(LZObjectTest, CompressNeedsRoomForTheWorstCase) {
    // The bound for 12288 input bytes is 835 bytes above the input; the next calls show Compress
    // refuses room one byte smaller than this.
    EXPECT_EQ(CLZO::GetMaxCompressedSize(12288), 13123u);
    ASSERT_NE(m_lzo.GetWorkMemory(), nullptr);
    const std::vector<uint8_t> bytes = SampleBytes(12288);
    std::vector<uint8_t> out(13123);
    uint32_t size = 13122;
    EXPECT_FALSE(m_lzo.Compress(bytes.data(), 12288, out.data(), size));
    EXPECT_NE(m_errors.Text().find("CLZO::Compress: output room too small"), std::string::npos);
    size = 13123;
    ASSERT_TRUE(m_lzo.Compress(bytes.data(), 12288, out.data(), size));
    EXPECT_GT(size, 0u);
    // The sample bytes are repetitive enough to compress below their own size.
    EXPECT_LT(size, 12288u);
}

}  // namespace
