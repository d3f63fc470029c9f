/*
 * Tests the hash helpers. GetCRC32 is checked against known values and against BytewiseCrc, a
 * plain table-driven CRC-32 kept here as a reference. The tests also cover GetCaseCRC32's
 * ASCII-only folding, fixed PackNameHash values, and the file-based CRC and size helpers,
 * including their zero results on failure.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "platform/os/File.h"
#include "tests/support/TempFolder.h"

namespace {

// These hash the string's bytes by size, so embedded zero bytes count too.
uint32_t Crc(const std::string& text) { return GetCRC32(text.data(), text.size()); }
uint32_t CaseCrc(const std::string& text) { return GetCaseCRC32(text.data(), text.size()); }

TEST(Hash, Crc32KnownValues) {
    EXPECT_EQ(Crc(""), 0u);
    EXPECT_EQ(Crc("abc"), 0x352441C2u);
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc("ABC"), 0xA3830348u);
    EXPECT_EQ(GetStringCRC32("123456789"), 0xCBF43926u);
    // Longer than one table pass, so every byte position counts.
    EXPECT_NE(Crc(std::string(40, 'x') + "a"), Crc(std::string(40, 'x') + "b"));
}

// The byte-at-a-time CRC the engine computed before it folded long runs.
uint32_t BytewiseCrc(const uint8_t* bytes, size_t length) {
    // The table is built once, on first use: each entry applies eight shift-and-xor steps with the
    // reflected polynomial 0xEDB88320.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            values[i] = value;
        }
        return values;
    }();
    // The CRC starts at all ones and is inverted at the end, so empty input gives 0, matching
    // Crc("").
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
    return ~crc;
}

TEST(Hash, Crc32MatchesTheBytewiseRoutineAtEveryLengthAndAlignment) {
    // Lengths around the 8-byte step, the 16-byte lanes and the 64-byte folds, and long runs;
    // each from several misaligned starts, over bytes that are all zero, all one and mixed.
    const size_t lengths[] = {1,
                              7,
                              8,
                              9,
                              15,
                              16,
                              17,
                              31,
                              63,
                              64,
                              65,
                              79,
                              80,
                              127,
                              128,
                              129,
                              191,
                              255,
                              256,
                              1000,
                              4103,
                              65549,
                              (1u << 20) + 3};
    // Offsets 1, 3 and 13 start off any 8-byte boundary of the buffer.
    const size_t offsets[] = {0, 1, 3, 8, 13};
    // The 32 spare bytes keep the longest run in bounds from the largest offset: (1<<20)+3+13 is
    // below (1<<20)+32.
    std::vector<uint8_t> mixed((1u << 20) + 32);
    uint32_t state = 0x12345678;
    for (uint8_t& byte : mixed) {
        // A fixed-seed linear congruential step makes the data the same on every run. The top byte
        // is used because the low bits of such a generator repeat with short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    const std::vector<uint8_t> sources[] = {std::vector<uint8_t>(mixed.size(), 0x00),
                                            std::vector<uint8_t>(mixed.size(), 0xFF), mixed};
    for (const std::vector<uint8_t>& source : sources) {
        for (size_t length : lengths) {
            for (size_t offset : offsets) {
                const uint8_t* bytes = source.data() + offset;
                // The message prints the first byte so the all-zero, all-one and mixed sources can
                // be told apart.
                EXPECT_EQ(GetCRC32(bytes, length), BytewiseCrc(bytes, length))
                    << "length " << length << ", offset " << offset << ", first byte " << int(bytes[0]);
            }
        }
    }
}

TEST(Hash, CaseCrcFoldsOnlyAsciiLowerCase) {
    // This equals Crc("ABC"): ASCII lower-case letters are raised to upper case before hashing.
    EXPECT_EQ(CaseCrc("abc"), 0xA3830348u);
    EXPECT_EQ(CaseCrc(""), 0u);
    EXPECT_EQ(CaseCrc("d:/ymir work/effect.mse"), Crc("D:/YMIR WORK/EFFECT.MSE"));
    // Bytes at or above 0x80 enter unchanged: a Latin-1 e-acute is not taken as E-acute.
    EXPECT_EQ(CaseCrc("caf\xe9"), Crc("CAF\xe9"));
    EXPECT_NE(CaseCrc("caf\xe9"), Crc("CAF\xc9"));
    // "{" and "`" border the letters and stay as they are.
    EXPECT_EQ(CaseCrc("`{"), Crc("`{"));
}

TEST(Hash, PackNameHashStartsFromZero) {
    // An empty name gives 0 and "a" gives its own byte value 0x61. The hash is case-sensitive.
    EXPECT_EQ(PackNameHash(""), 0u);
    EXPECT_EQ(PackNameHash("a"), 0x61u);
    EXPECT_EQ(PackNameHash("ab"), 0x610098D1u);
    EXPECT_EQ(PackNameHash("pack/index"), 0xBB3F255Au);
    EXPECT_NE(PackNameHash("Pack"), PackNameHash("pack"));
}

TEST(Hash, FileCrcAndSize) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("sub/digits.txt", "123456789"));
    ASSERT_TRUE(folder.Write("empty.bin", ""));
    std::string big(40000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(folder.Write("big.bin", big));

    // Both separators work. A missing file, an empty file and a folder all give 0, so 0 alone
    // cannot tell a failure from an empty file.
    EXPECT_EQ(GetFileCRC32((folder / "sub/digits.txt").c_str()), 0xCBF43926u);
    EXPECT_EQ(GetFileCRC32((folder / "sub\\digits.txt").c_str()), 0xCBF43926u);
    EXPECT_EQ(GetFileCRC32((folder / "big.bin").c_str()), Crc(big));
    EXPECT_EQ(GetFileCRC32((folder / "empty.bin").c_str()), 0u);
    EXPECT_EQ(GetFileCRC32((folder / "missing").c_str()), 0u);
    EXPECT_EQ(GetFileCRC32(folder.Path().c_str()), 0u);

    EXPECT_EQ(GetFileSizeByName((folder / "big.bin").c_str()), 40000u);
    EXPECT_EQ(GetFileSizeByName((folder / "sub\\digits.txt").c_str()), 9u);
    EXPECT_EQ(GetFileSizeByName((folder / "missing").c_str()), 0u);

    os::File file;
    ASSERT_TRUE(file.Open(folder / "sub/digits.txt", os::FileAccess::ReadWrite, os::FileCreation::OpenExisting));
    // Writing "1" over the first byte leaves the content unchanged but moves the position to 1,
    // yet the CRC still covers the file from its start.
    ASSERT_TRUE(file.Write("1", 1));  // the whole file counts, wherever the position is
    EXPECT_EQ(GetFileHandleCRC32(file), 0xCBF43926u);
    // A File that was never opened gives 0.
    EXPECT_EQ(GetFileHandleCRC32(os::File()), 0u);
}

}  // namespace
