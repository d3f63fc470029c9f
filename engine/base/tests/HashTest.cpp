#include <gtest/gtest.h>

#include <string>

#include "engine/base/Hash.h"
#include "platform/os/File.h"
#include "tests/support/TempFolder.h"

namespace {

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

TEST(Hash, CaseCrcFoldsOnlyAsciiLowerCase) {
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
    ASSERT_TRUE(file.Write("1", 1));  // the whole file counts, wherever the position is
    EXPECT_EQ(GetFileHandleCRC32(file), 0xCBF43926u);
    EXPECT_EQ(GetFileHandleCRC32(os::File()), 0u);
}

}  // namespace
