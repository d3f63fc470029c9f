/*
 * Checks the affect flag layout. Flag n maps to bit n % 32 of word n / 32. Positions from 64 up
 * are refused and logged. CopyData unpacks little-endian bytes starting at a flag position and
 * drops bits past flag 63.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "client/character/AffectFlagContainer.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

TEST(AffectFlagContainerTest, FlagsMapToBitsOfBytesAndWords) {
    CAffectFlagContainer flags;
    for (uint32_t n : {0u, 7u, 8u, 31u, 32u, 63u}) flags.Set(n, true);
    uint32_t low = 0, high = 0;
    flags.GetWords(&low, &high);
    // Flags 0, 7, 8 and 31 give 0x1 | 0x80 | 0x100 | 0x80000000 = 0x80000181.
    EXPECT_EQ(low, 0x80000181u);
    // Flags 32 and 63 are bits 0 and 31 of the high word.
    EXPECT_EQ(high, 0x80000001u);
    flags.Set(7, false);
    EXPECT_FALSE(flags.IsSet(7));
    EXPECT_TRUE(flags.IsSet(8));
    flags.Clear();
    EXPECT_EQ(flags, CAffectFlagContainer());
}

TEST(AffectFlagContainerTest, PositionsPastTheLastFlagAreRefusedWithALine) {
    testsupport::ErrorStreamCapture errors;
    CAffectFlagContainer flags;
    flags.Set(64, true);
    EXPECT_FALSE(flags.IsSet(64));
    EXPECT_EQ(flags, CAffectFlagContainer());
    EXPECT_NE(errors.Text().find("CAffectFlagContainer::Set(uPos=64>64, isSet=1"), std::string::npos);
    EXPECT_NE(errors.Text().find("CAffectFlagContainer::IsSet(uPos=64>64"), std::string::npos);
}

TEST(AffectFlagContainerTest, CopyDataFillsThirtyTwoFlagsFromPackedBytes) {
    const uint8_t bytes[4] = {0x05, 0x00, 0x00, 0x80};  // flags 0, 2 and 31 of the word
    CAffectFlagContainer flags;
    // Offset 32 puts the bytes in the high word, low byte first, giving 0x80000005 and leaving the
    // low word cleared.
    flags.CopyData(32, 4, bytes);
    uint32_t low = 1, high = 0;
    flags.GetWords(&low, &high);
    EXPECT_EQ(low, 0u);
    EXPECT_EQ(high, 0x80000005u);
}

// A copy placed near the end fills the flags up to 63 and writes nothing past them.
TEST(AffectFlagContainerTest, CopyDataNearTheEndStopsAtTheLastFlag) {
    const uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    CAffectFlagContainer flags;
    flags.CopyData(60, 4, bytes);
    uint32_t low = 0, high = 0;
    flags.GetWords(&low, &high);
    EXPECT_EQ(low, 0u);
    // Only the first four bits of the first byte land on flags 60 to 63; everything else is
    // dropped.
    EXPECT_EQ(high, 0xF0000000u);
}

}  // namespace
