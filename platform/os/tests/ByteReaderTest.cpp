/*
 * Checks CByteReader over fixed byte arrays: little- and big-endian fields read in sequence, seeks
 * inside the range and to its end, and short reads that fail without moving the position or
 * touching the output.
 */
#include <gtest/gtest.h>

#include "platform/os/ByteReader.h"

TEST(ByteReaderTest, ReadsLittleEndianFieldsInOrder) {
    // FE FF is -2 as a little-endian int16, and 00 00 80 3F is the IEEE 754 pattern 0x3F800000,
    // which is 1.0f.
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F,
                             0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x7F};
    CByteReader reader(bytes, sizeof bytes);
    uint32_t u32 = 0;
    int16_t i16 = 0;
    float f32 = 0;
    uint64_t u64 = 0;
    uint8_t u8 = 0;
    ASSERT_TRUE(reader.ReadU32(u32));
    ASSERT_TRUE(reader.ReadI16(i16));
    ASSERT_TRUE(reader.ReadF32(f32));
    ASSERT_TRUE(reader.ReadU64(u64));
    ASSERT_TRUE(reader.ReadU8(u8));
    EXPECT_EQ(u32, 0x04030201u);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(f32, 1.0f);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(u8, 0x7F);
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(ByteReaderTest, ReadsBigEndianFieldsAndSeeksInsideTheRange) {
    const uint8_t bytes[] = {0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x55};
    CByteReader reader(bytes, sizeof bytes);
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    ASSERT_TRUE(reader.ReadU16BE(u16));
    ASSERT_TRUE(reader.ReadU32BE(u32));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0x89ABCDEFu);
    EXPECT_FALSE(reader.ReadU16BE(u16));
    EXPECT_EQ(reader.Position(), 6u);
    // Seeking to 8 in 7 bytes fails, while the end itself (7) is a valid position, as the last
    // seek shows.
    EXPECT_FALSE(reader.Seek(8));
    EXPECT_EQ(reader.Position(), 6u);
    ASSERT_TRUE(reader.Seek(1));
    ASSERT_TRUE(reader.ReadU32BE(u32));
    EXPECT_EQ(u32, 0x3489ABCDu);
    ASSERT_TRUE(reader.Seek(4));
    // At position 4 only three bytes remain for a four-byte read.
    EXPECT_FALSE(reader.ReadU32BE(u32));
    EXPECT_EQ(reader.Position(), 4u);
    ASSERT_TRUE(reader.Seek(sizeof bytes));
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(ByteReaderTest, AShortReadFailsAndLeavesThePositionAlone) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    CByteReader reader(bytes, sizeof bytes);
    uint64_t u64 = 42;
    float f32 = 0;
    uint8_t skipped[4];
    ASSERT_TRUE(reader.Skip(1));
    // At position 1 six bytes remain, too few for eight, so u64 keeps its 42.
    EXPECT_FALSE(reader.ReadU64(u64));
    EXPECT_EQ(u64, 42u);
    EXPECT_EQ(reader.Position(), 1u);
    EXPECT_FALSE(reader.Skip(7));
    EXPECT_TRUE(reader.ReadBytes(skipped, 4));
    EXPECT_FALSE(reader.ReadF32(f32));
    EXPECT_EQ(reader.Remaining(), 2u);
    uint16_t u16 = 0;
    ASSERT_TRUE(reader.ReadU16(u16));
    EXPECT_EQ(u16, 0x0706);
    EXPECT_FALSE(reader.ReadU16(u16));
    EXPECT_EQ(reader.Remaining(), 0u);
    // A null buffer counts as empty whatever size is given.
    CByteReader empty(nullptr, 10);
    EXPECT_EQ(empty.Remaining(), 0u);
}
