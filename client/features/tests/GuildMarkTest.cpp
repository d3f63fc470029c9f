// The guild-mark images and their store over a temporary program folder: mark ids and file
// names, blank images made for missing files, files of another size left alone, the rows no
// block covers kept through load and save, received blocks checked before they are taken, and
// links never written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/features/GuildMarkManager.h"
#include "engine/base/Hash.h"
#include "engine/base/LZObject.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/os/HeldFolder.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Side of the mark image in pixels. The tests treat images as square, kSide by kSide.
constexpr uint32_t kSide = CGuildMarkImage::WIDTH;
// Bytes of one decompressed block. A block is 64 by 48 pixels of 4 bytes each (block 5 covers x
// 320-383 and rows 0-47), so 12,288 bytes; the short case logs 12,287.
constexpr uint32_t kBlockBytes = SGuildMarkBlock::SIZE;

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The compressed form of raw bytes.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& raw) {
    // The buffer is sized for the worst case, then cut to the length Compress reports. EXPECT is
    // used, not ASSERT, because the helper returns a value.
    std::vector<uint8_t> out(static_cast<size_t>(CLZO::GetMaxCompressedSize(static_cast<uint32_t>(raw.size()))));
    uint32_t size = static_cast<uint32_t>(out.size());
    EXPECT_TRUE(CLZO::Instance().Compress(raw.data(), static_cast<uint32_t>(raw.size()), out.data(), size));
    out.resize(size);
    return out;
}

// A block of one colour (BGRA bytes).
std::vector<uint8_t> BlockOf(uint32_t argb) {
    std::vector<uint8_t> block;
    // Each pixel is written as B, G, R, A from an ARGB word. For example, 0xFF102030 becomes 30 20
    // 10 FF.
    for (uint32_t i = 0; i < kBlockBytes / 4; ++i)
        block.insert(block.end(), {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                   static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)});
    return block;
}

// The pixels of an image file as ARGB words, empty when it is no image.
std::vector<DWORD> FilePixels(const std::string& bytes, UINT* width = nullptr) {
    DecodedImage image;
    std::string why;
    // A file that does not decode gives an empty vector, so the callers' size checks fail instead
    // of reading out of range.
    if (!DecodeImageFile(bytes.data(), bytes.size(), &image, &why)) return {};
    if (width) *width = image.width;
    return image.pixels;
}

class GuildMarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_held.Open(m_folder.Path()));
        m_marks.SetProgramFolder(&m_held);
        // With prefix "p", image N is mark/p_N.tga under the held folder.
        m_marks.SetMarkPathPrefix("p");
    }

    std::vector<uint32_t> CRCs(uint32_t imageIndex) {
        std::vector<uint32_t> crcs(CGuildMarkImage::BLOCK_TOTAL_COUNT);
        EXPECT_TRUE(m_marks.GetBlockCRCList(imageIndex, crcs.data()));
        return crcs;
    }
    // Every block of an all-zero image has the CRC of kBlockBytes zero bytes.
    static std::vector<uint32_t> BlankCRCs() {
        const std::vector<uint8_t> zeros(kBlockBytes, 0);
        return std::vector<uint32_t>(CGuildMarkImage::BLOCK_TOTAL_COUNT, GetCRC32(zeros.data(), zeros.size()));
    }

    // Declared first, so it is constructed before and destroyed after the manager that compresses
    // and decompresses blocks.
    CLZO m_lzo;
    testsupport::ErrorStreamCapture m_errors;
    testsupport::TempFolder m_folder;
    os::HeldFolder m_held;
    CGuildMarkManager m_marks;
};

TEST_F(GuildMarkTest, MarkIdsChooseImageSlotAndPixel) {
    EXPECT_TRUE(fs::is_directory(m_folder / "mark")) << "made with the folder";
    EXPECT_TRUE(m_marks.AddMarkIDByGuildID(10, 6399));
    EXPECT_TRUE(m_marks.AddMarkIDByGuildID(11, 1280));
    // 6,399 is taken and 6,400 is refused. 6,399 / 1,280 = 4, so five images of 1,280 marks each.
    EXPECT_FALSE(m_marks.AddMarkIDByGuildID(12, 6400));
    EXPECT_TRUE(m_marks.AddMarkIDByGuildID(13, 3));
    EXPECT_TRUE(m_marks.AddMarkIDByGuildID(13, 5));
    EXPECT_EQ(m_marks.GetMarkID(10), 6399u);
    EXPECT_EQ(m_marks.GetMarkID(11), 1280u);
    EXPECT_EQ(m_marks.GetMarkID(12), CGuildMarkManager::INVALID_MARK_ID);
    EXPECT_EQ(m_marks.GetMarkID(13), 3u) << "the first mark id stays";
    EXPECT_EQ(m_marks.GetMarkID(99), 0xFFFFFFFFu);

    // Only the images holding mapped marks (0, 1 and 4) are loaded.
    m_marks.LoadMarkImages();
    // Marks 3, 1,280 and 6,399 fall in images 0, 1 and 4, so three images.
    EXPECT_EQ(m_marks.GetMarkImageCount(), 3u);
    uint32_t crcs[CGuildMarkImage::BLOCK_TOTAL_COUNT];
    // Image 2 was never loaded, so the request fails and logs the index.
    EXPECT_FALSE(m_marks.GetBlockCRCList(2, crcs));
    EXPECT_NE(m_errors.Text().find("invalid idx 2"), std::string::npos);
    for (const char* name : {"mark/p_0.tga", "mark/p_1.tga", "mark/p_4.tga"}) EXPECT_TRUE(fs::exists(m_folder / name));

    // Mark 6,399: image 4, slot 1,279, whose top-left pixel (496, 468) is pixel (48, 36) of block 79.
    const uint32_t mark = m_marks.GetMarkID(10);
    const uint32_t slot = mark % CGuildMarkImage::MARK_TOTAL_COUNT;
    EXPECT_EQ(mark / CGuildMarkImage::MARK_TOTAL_COUNT, 4u);
    EXPECT_EQ(slot, 1279u);
    const uint32_t x = slot % CGuildMarkImage::MARK_COLUMN_COUNT * CGuildMarkImage::MARK_WIDTH;
    const uint32_t y = slot / CGuildMarkImage::MARK_COLUMN_COUNT * CGuildMarkImage::MARK_HEIGHT;
    EXPECT_EQ(x, 496u);
    EXPECT_EQ(y, 468u);
    std::vector<uint8_t> block(kBlockBytes, 0);
    // Pixel (48, 36) is inside block 79: 496 / 64 = 7 is the block column, 468 / 48 = 9 is the
    // block row, 9 × 8 + 7 = 79, and 468 − 432 = 36. The +2 that follows is the red byte of BGRA.
    const size_t inBlock = (36 * SGuildMarkBlock::WIDTH + 48) * 4;
    block[inBlock + 2] = 0xEE;  // red
    m_marks.SaveBlockFromCompressedData(4, 79, Compressed(block).data(),
                                        static_cast<uint32_t>(Compressed(block).size()));
    const std::vector<uint8_t>& pixels = m_marks.__GetImage(4)->GetPixels();
    EXPECT_EQ(pixels[(y * kSide + x) * 4 + 2], 0xEE);
    // +6 is the red byte of the pixel to the right, still 0, so only one pixel changed.
    EXPECT_EQ(pixels[(y * kSide + x) * 4 + 6], 0x00);
}

TEST_F(GuildMarkTest, FileNamesFollowThePrefix) {
    struct Case {
        std::string prefix;
        uint32_t index;
        const char* name;  // null: no name
    };
    const Case cases[] = {
        {"abc", 2, "mark/abc_2.tga"},  {"", 2, "mark/_2.tga"},
        {"abc", 5, nullptr},           {"a/b", 0, nullptr},
        {"a\\b", 0, nullptr},          {"..", 1, "mark/.._1.tga"},
        {std::string(52, 'x'), 0, ""}, {std::string(53, 'x'), 0, nullptr},
    };
    for (const Case& c : cases) {
        m_marks.SetMarkPathPrefix(c.prefix.c_str());
        std::string name = "stale";
        const bool built = m_marks.GetMarkImageFilename(c.index, name);
        EXPECT_EQ(built, c.name != nullptr) << c.prefix;
        if (!c.name) {
            // A refused name also gives no image.
            EXPECT_EQ(m_marks.__GetImage(c.index), nullptr) << c.prefix;
        } else if (*c.name) {
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_EQ(name.size(), 63u);
        }
    }
    // On disk the name is in normal form.
    m_marks.SetMarkPathPrefix("ABC");
    ASSERT_NE(m_marks.__GetImage(1), nullptr);
    EXPECT_TRUE(fs::exists(m_folder / "mark/abc_1.tga"));
}

TEST_F(GuildMarkTest, AMissingFileBecomesABlankImage) {
    // The first access makes a blank image and writes it to disk.
    ASSERT_NE(m_marks.__GetImage(0), nullptr);
    EXPECT_EQ(CRCs(0), BlankCRCs());
    UINT width = 0;
    const std::vector<DWORD> pixels = FilePixels(m_folder.Read("mark/p_0.tga"), &width);
    ASSERT_EQ(width, kSide);
    ASSERT_EQ(pixels.size(), size_t{kSide} * kSide);
    for (DWORD pixel : pixels) ASSERT_EQ(pixel, 0u);
}

TEST_F(GuildMarkTest, RowsNoBlockCoversSurviveLoadAndSave) {
    // Every pixel differs; the file is written with its origin at the lower left.
    std::vector<uint32_t> argb(size_t{kSide} * kSide);
    // The top byte is always set, so no pixel has zero alpha.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<uint32_t>(i * 2654435761u) | 0x01000000u;
    ASSERT_TRUE(m_folder.Write("mark/p_3.tga", Bytes(testsupport::EncodeTga32(kSide, kSide, argb))));

    CGuildMarkImage* image = m_marks.__GetImage(3);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(CRCs(3), BlankCRCs());
    m_marks.SaveBlockFromCompressedData(3, 5, Compressed(BlockOf(0xFF102030)).data(),
                                        static_cast<uint32_t>(Compressed(BlockOf(0xFF102030)).size()));
    // The CRC is over the decompressed BGRA bytes of the block.
    EXPECT_EQ(CRCs(3)[5], GetCRC32(BlockOf(0xFF102030).data(), kBlockBytes));
    m_marks.SaveMarkImage(3);

    const std::vector<DWORD> saved = FilePixels(m_folder.Read("mark/p_3.tga"));
    ASSERT_EQ(saved.size(), argb.size());
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            // The decoder returns rows top-down, so block 5 is in rows 0-47, even though the file
            // stores rows bottom-up.
            const bool inBlock5 = x >= 320 && x < 384 && y < 48;
            ASSERT_EQ(saved[y * kSide + x], inBlock5 ? 0xFF102030u : argb[y * kSide + x]) << x << "," << y;
        }
    }
}

TEST_F(GuildMarkTest, AFileOfAnotherSizeStaysUntilTheNextGoodSave) {
    const std::string small = Bytes(testsupport::EncodeTga32(256, 256, std::vector<uint32_t>(256 * 256, 0xFF00FF00)));
    ASSERT_TRUE(m_folder.Write("mark/p_0.tga", small));
    ASSERT_NE(m_marks.__GetImage(0), nullptr);
    // A 256-wide file is refused with a log line. The file on disk is left as it is, and the image
    // in memory stays blank.
    EXPECT_NE(m_errors.Text().find("CGuildMarkImage: mark/p_0.tga width must be 512"), std::string::npos);
    EXPECT_EQ(m_folder.Read("mark/p_0.tga"), small);
    EXPECT_EQ(CRCs(0), BlankCRCs()) << "blank in memory";

    const std::vector<uint8_t> block = BlockOf(0xFF0000FF);
    m_marks.SaveBlockFromCompressedData(0, 0, Compressed(block).data(),
                                        static_cast<uint32_t>(Compressed(block).size()));
    // Taking a block does not write the file; only SaveMarkImage does.
    EXPECT_EQ(m_folder.Read("mark/p_0.tga"), small);
    m_marks.SaveMarkImage(0);
    UINT width = 0;
    const std::vector<DWORD> saved = FilePixels(m_folder.Read("mark/p_0.tga"), &width);
    EXPECT_EQ(width, kSide);
    ASSERT_EQ(saved.size(), size_t{kSide} * kSide);
    EXPECT_EQ(saved[0], 0xFF0000FFu);
    // Row 100 is outside block 0's rows 0-47 and is zero. None of the small file's green is
    // carried into the saved image.
    EXPECT_EQ(saved[kSide * 100], 0u);
}

TEST_F(GuildMarkTest, ReceivedBlocksAreCheckedBeforeTheyAreTaken) {
    CGuildMarkImage* image = m_marks.__GetImage(0);
    ASSERT_NE(image, nullptr);
    const std::vector<uint8_t> good = Compressed(BlockOf(0xFFABCDEF));
    const std::vector<uint8_t> shortBlock = Compressed(std::vector<uint8_t>(kBlockBytes - 1, 7));
    const std::vector<uint8_t> longBlock = Compressed(std::vector<uint8_t>(kBlockBytes + 1, 7));
    // Valid data padded with zeros to 13,124 bytes. It is refused on size alone, since the limit
    // is 13,123.
    std::vector<uint8_t> oversized(SGuildMarkBlock::MAX_COMP_SIZE + 1, 0);
    std::copy(good.begin(), good.end(), oversized.begin());
    const std::vector<uint8_t> garbage(100, 0xFF);

    struct Case {
        const char* name;
        uint32_t block;
        const std::vector<uint8_t>* data;
        uint32_t size;
        bool taken;
        const char* line;
    };
    const Case cases[] = {
        {"short", 1, &shortBlock, static_cast<uint32_t>(shortBlock.size()), false,
         "image corrupted, decompressed size = 12287"},
        {"long", 1, &longBlock, static_cast<uint32_t>(longBlock.size()), false, "cannot decompress, compressed size"},
        {"garbage", 1, &garbage, static_cast<uint32_t>(garbage.size()), false,
         "cannot decompress, compressed size = 100"},
        {"oversized", 1, &oversized, SGuildMarkBlock::MAX_COMP_SIZE + 1, false, "compressed size 13124 over 13123"},
        {"index 80", 80, &good, static_cast<uint32_t>(good.size()), false, nullptr},
        {"good", 79, &good, static_cast<uint32_t>(good.size()), true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string before = m_errors.Text();
        const std::vector<uint32_t> crcs = CRCs(0);
        const std::vector<uint8_t> pixels = image->GetPixels();
        EXPECT_EQ(image->CopyBlockFromCompressedData(c.block, c.data->data(), c.size), c.taken) << c.name;
        // Only the lines logged during this call are compared.
        const std::string logged = m_errors.Text().substr(before.size());
        if (c.line)
            EXPECT_NE(logged.find(c.line), std::string::npos) << c.name << ": " << logged;
        else
            EXPECT_EQ(logged, "") << c.name;
        // A refused block must leave both the CRCs and the pixels as they were.
        if (!c.taken) {
            EXPECT_EQ(CRCs(0), crcs) << c.name;
            EXPECT_EQ(image->GetPixels(), pixels) << c.name;
        }
    }
    EXPECT_EQ(CRCs(0)[79], GetCRC32(BlockOf(0xFFABCDEF).data(), kBlockBytes));
    // The compressed size given is stored with the block.
    EXPECT_EQ(image->GetBlock(79).compSize, good.size());
    // Eighty blocks in rows of 8 cover 10 × 48 = 480 rows, so row 511 stays zero. Row 479 is the
    // last row of block 79, and byte 0 of its pixel at x 511 is the blue 0xEF.
    EXPECT_EQ(image->GetPixels()[(511 * kSide + 511) * 4], 0) << "row 511 is no block's";
    EXPECT_EQ(image->GetPixels()[(479 * kSide + 511) * 4], 0xEF);
}

TEST_F(GuildMarkTest, LinksAreNeverWrittenThrough) {
    testsupport::TempFolder outside;
    ASSERT_TRUE(outside.Write("victim.tga", "keep"));
    // The image's file name is a link to a file in another folder.
    fs::create_symlink(outside / "victim.tga", m_folder / "mark/p_0.tga");
    ASSERT_NE(m_marks.__GetImage(0), nullptr);
    EXPECT_EQ(outside.Read("victim.tga"), "keep");
    // Loading replaces the link with a file of its own, so the linked file keeps its bytes.
    EXPECT_FALSE(fs::is_symlink(m_folder / "mark/p_0.tga")) << "replaced by a file of its own";
    m_marks.SaveMarkImage(0);
    EXPECT_EQ(outside.Read("victim.tga"), "keep");

    // A "mark" that is a link: nothing is read or written there.
    testsupport::TempFolder other;
    // Here the mark folder itself is a link. The image is blank in memory, saving fails, and the
    // failure is logged.
    fs::create_directory_symlink(outside.Path(), other / "mark");
    os::HeldFolder held;
    ASSERT_TRUE(held.Open(other.Path()));
    m_marks.SetProgramFolder(&held);
    ASSERT_NE(m_marks.__GetImage(1), nullptr);
    EXPECT_EQ(CRCs(1), BlankCRCs());
    m_marks.SaveMarkImage(1);
    EXPECT_FALSE(fs::exists(outside / "p_1.tga"));
    EXPECT_NE(m_errors.Text().find("mark/p_1.tga Save failed"), std::string::npos);
}

TEST(GuildMarkManagerTest, WithoutAProgramFolderNothingTouchesTheDisk) {
    testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder current(folder.Path());
    testsupport::ErrorStreamCapture errors;
    CLZO lzo;
    CGuildMarkManager marks;
    // No program folder is set and the prefix is empty, so the name is mark/_2.tga. The image is
    // still made blank in memory.
    ASSERT_NE(marks.__GetImage(2), nullptr);
    uint32_t crcs[CGuildMarkImage::BLOCK_TOTAL_COUNT];
    ASSERT_TRUE(marks.GetBlockCRCList(2, crcs));
    const std::vector<uint8_t> zeros(kBlockBytes, 0);
    EXPECT_EQ(crcs[0], GetCRC32(zeros.data(), zeros.size()));
    marks.SaveMarkImage(2);
    // Saving logs a failure and creates nothing in the current folder.
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    EXPECT_NE(errors.Text().find("CGuildMarkImage: cannot open file for writing mark/_2.tga"), std::string::npos);
}

}  // namespace
