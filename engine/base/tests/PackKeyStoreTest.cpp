/*
 * Tests CPackKeyStore with key blocks and records built by the pack tool. It checks how a file
 * name picks its extension key, how the per-file key and cipher type derive from the name's CRC32,
 * how the XTEA cipher decrypts, and how far key blocks and supplementary records are read. SetKeys
 * loads a whole block and asserts that every byte of it was consumed. Each test sets a store up
 * first and then queries it by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/base/LZObject.h"
#include "engine/base/PackKeyStore.h"
#include "engine/base/XTEA.h"
#include "platform/os/ByteReader.h"
#include "tools/pack/PackBuilder.h"

namespace {

using packtool::TBlockKey;

TBlockKey Filled(uint8_t first) {
    TBlockKey key;
    // Key bytes count up from first, so Filled(1) is 1, 2, 3, and so on, and distinct seeds give
    // distinct keys.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(first + i);
    return key;
}

void SetKeys(CPackKeyStore& store, const packtool::CPackBuilder& builder) {
    const std::vector<uint8_t> block = builder.MakeExtensionKeyBlock();
    ASSERT_EQ(store.SetExtensionKeys(block.data(), static_cast<uint32_t>(block.size())), block.size());
}

TEST(PackKeyStoreTest, ExtensionIsTheTextAfterTheLastDotOfTheLastPart) {
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension is lower-cased and taken after the last dot of the last path part. No dot, a
    // final dot or a bare top-level leading dot leave it empty, while a/.txt still yields txt. An
    // empty extension matches a key set for the empty string.
    const Case cases[] = {
        {"data/a.txt", "txt"}, {"DATA/A.TXT", "txt"}, {"a.b.dds", "dds"}, {"dir.v2/readme", ""},
        {"readme", ""},        {".hidden", ""},       {"x.", ""},         {"a/.txt", "txt"},
    };
    for (const Case& c : cases) {
        packtool::CPackBuilder builder;
        builder.SetExtensionKey(c.extension, Filled(1), Filled(2));
        CPackKeyStore store;
        SetKeys(store, builder);
        CPackKeyStore::SFileKey key;
        EXPECT_TRUE(store.GetFileKey(c.name, key)) << c.name;
        // Any other extension has no key for this name.
        packtool::CPackBuilder other;
        other.SetExtensionKey(std::string(c.extension) + "x", Filled(1), Filled(2));
        // Each SetExtensionKeys call replaces the whole key set, so the first extension's key is
        // gone here.
        SetKeys(store, other);
        EXPECT_FALSE(store.GetFileKey(c.name, key)) << c.name;
    }
}

TEST(PackKeyStoreTest, FileKeyIsTheExtensionKeyXoredWithTheNameCRC) {
    packtool::CPackBuilder builder;
    builder.SetExtensionKey("dds", Filled(0x10), Filled(0x80));
    CPackKeyStore store;
    SetKeys(store, builder);
    const std::string name = "d:/ymir work/a.dds";
    // The CRC is taken over the lower-cased name, so the mixed-case lookup below must give the
    // same value.
    const uint32_t crc = GetCRC32(name.data(), name.size());
    CPackKeyStore::SFileKey key;
    ASSERT_TRUE(store.GetFileKey("D:/Ymir Work/A.dds", key));
    // The cipher type is the name's CRC modulo 3, so it always lies between 0 and 2.
    EXPECT_EQ(key.cipher, crc % 3);
    const TBlockKey baseKey = Filled(0x10), baseIV = Filled(0x80);
    // Key and IV are each four little-endian 32-bit words, and every word is XORed with the same
    // CRC.
    for (size_t i = 0; i < 16; i += 4) {
        EXPECT_EQ(LoadLE32(key.key.data() + i), LoadLE32(baseKey.data() + i) ^ crc);
        EXPECT_EQ(LoadLE32(key.iv.data() + i), LoadLE32(baseIV.data() + i) ^ crc);
    }
}

TEST(PackKeyStoreTest, XteaCipherIsCtrOverBigEndianXtea) {
    // The block cipher of type 4 and 5 entries is the library's XTEA, whose words are
    // big-endian, unlike the program's own XTEA: check one file against a keystream made with
    // the program's routine on byte-swapped words.
    std::string name;
    // Tries file0.bin, file1.bin and so on until a name's CRC modulo 3 selects the XTEA cipher.
    for (int i = 0; name.empty() || GetCRC32(name.data(), name.size()) % 3 != CPackKeyStore::CIPHER_XTEA; ++i) {
        name = "file" + std::to_string(i) + ".bin";
    }
    packtool::CPackBuilder builder;
    builder.SetExtensionKey("bin", Filled(0x31), Filled(0x57));
    CPackKeyStore store;
    SetKeys(store, builder);
    CPackKeyStore::SFileKey key;
    ASSERT_TRUE(store.GetFileKey(name, key));

    const auto loadBE = [](const uint8_t* b) {
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    const uint32_t words[4] = {loadBE(key.key.data()), loadBE(key.key.data() + 4), loadBE(key.key.data() + 8),
                               loadBE(key.key.data() + 12)};
    // The counter starts as the first eight IV bytes read big-endian and grows by one per 8-byte
    // block. 20 bytes take three blocks, and only 4 bytes of the last block are used.
    uint64_t counter = uint64_t{loadBE(key.iv.data())} << 32 | loadBE(key.iv.data() + 4);
    std::vector<uint8_t> cipherText(20);
    for (size_t i = 0; i < cipherText.size(); i += 8, ++counter) {
        uint32_t stream[2];
        XTEAEncipherBlock(static_cast<uint32_t>(counter >> 32), static_cast<uint32_t>(counter), words, stream);
        for (size_t j = 0; j < 8 && i + j < cipherText.size(); ++j) {
            // Key bytes come from each word most significant byte first. For j = 0 to 3 the shifts
            // are 24, 16, 8 and 0 in stream[0], and for j = 4 to 7 the same shifts apply in
            // stream[1].
            const uint8_t keyByte = static_cast<uint8_t>(stream[j / 4] >> (24 - 8 * (j % 4)));
            // The plain text is 'a' plus the byte index, so decryption must give the 20 letters a
            // to t.
            cipherText[i + j] = static_cast<uint8_t>(('a' + i + j) ^ keyByte);
        }
    }
    LZObject object;
    ASSERT_TRUE(store.DecryptFile(name, cipherText.data(), static_cast<uint32_t>(cipherText.size()), object));
    ASSERT_EQ(object.GetBufferSize(), 20u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(object.GetBuffer()), 20), "abcdefghijklmnopqrst");
}

TEST(PackKeyStoreTest, KeyBlocksAreReadOnlyAsFarAsTheirLengthAndCount) {
    packtool::CPackBuilder builder;
    builder.SetExtensionKey("txt", Filled(1), Filled(2));
    builder.SetExtensionKey("dds", Filled(3), Filled(4));
    const std::vector<uint8_t> block = builder.MakeExtensionKeyBlock();
    // The block is a 4-byte count followed by 36 bytes per record, 76 bytes for two records.
    ASSERT_EQ(block.size(), 4u + 2 * 36);
    CPackKeyStore::SFileKey key;

    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        uint32_t read;
        bool txt, dds;
    };
    std::vector<uint8_t> countTooLarge = block;
    StoreLE32(countTooLarge.data(), 0xFFFFFFFF);
    std::vector<uint8_t> countOne = block;
    StoreLE32(countOne.data(), 1);
    // Reading stops at whichever ends first, the count or the bytes. A block cut inside the second
    // record, or a count of 1, reads 4 + 36 = 40 bytes and keeps only txt. A count beyond the
    // block reads the whole 76 bytes. Fewer than 4 bytes read nothing and leave no keys, because
    // the call still drops the keys loaded by SetKeys.
    const Case cases[] = {
        {"whole", block, 72 + 4, true, true},
        {"cut inside the second record", std::vector<uint8_t>(block.begin(), block.end() - 1), 40, true, false},
        {"count larger than the block", countTooLarge, 76, true, true},
        {"count smaller than the block", countOne, 40, true, false},
        {"no room for the count", std::vector<uint8_t>(block.begin(), block.begin() + 3), 0, false, false},
    };
    for (const Case& c : cases) {
        CPackKeyStore store;
        SetKeys(store, builder);
        EXPECT_EQ(store.SetExtensionKeys(c.block.data(), static_cast<uint32_t>(c.block.size())), c.read) << c.what;
        EXPECT_EQ(store.GetFileKey("a.txt", key), c.txt) << c.what;
        EXPECT_EQ(store.GetFileKey("a.dds", key), c.dds) << c.what;
    }
}

TEST(PackKeyStoreTest, SupplementaryRecordsMustFitAndLaterOnesReplace) {
    CPackKeyStore store;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    const std::vector<uint8_t> first = packtool::MakeSupplementaryRecord("Data/A.bin", std::vector<uint8_t>(16, 7));
    // A record one byte short is read as 0 bytes and stores nothing.
    EXPECT_EQ(store.SetSupplementaryData(first.data(), static_cast<uint32_t>(first.size() - 1)), 0u);
    EXPECT_FALSE(store.GetSupplementaryData("data/a.bin", data, length));
    // Each record takes 5 bytes beyond its data: 21 for 16 bytes here, then 6 for 1 byte and 5 for
    // 0 bytes below. Lookups ignore case.
    EXPECT_EQ(store.SetSupplementaryData(first.data(), static_cast<uint32_t>(first.size())), 21u);
    ASSERT_TRUE(store.GetSupplementaryData("DATA/A.BIN", data, length));
    EXPECT_EQ(length, 16u);

    const std::vector<uint8_t> second = packtool::MakeSupplementaryRecord("data/a.bin", std::vector<uint8_t>{9});
    EXPECT_EQ(store.SetSupplementaryData(second.data(), static_cast<uint32_t>(second.size())), 6u);
    ASSERT_TRUE(store.GetSupplementaryData("data/a.bin", data, length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(data[0], 9);
    // A record of no bytes counts as none.
    const std::vector<uint8_t> empty = packtool::MakeSupplementaryRecord("data/a.bin", {});
    // Even this empty record is consumed as 5 bytes, and it removes the earlier data stored under
    // that name.
    EXPECT_EQ(store.SetSupplementaryData(empty.data(), static_cast<uint32_t>(empty.size())), 5u);
    EXPECT_FALSE(store.GetSupplementaryData("data/a.bin", data, length));
}

}  // namespace
