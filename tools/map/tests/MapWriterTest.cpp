// The map writer: a sector's files with their sizes and fields where the client looks for
// them, the same files in a folder and in a pack, and the texture-set text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "platform/d3d8/ImageFile.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/map/MapWriter.h"
#include "tools/pack/PackBuilder.h"

namespace {

using maptool::SSectorData;

// The sizes follow from the grids the writer keeps: heights of uint16 cover -1 to 129 (131 x 131 x
// 2 = 34322 bytes), tiles cover -1 to 256 (258 x 258 = 66564), attributes are a six-byte header
// and 256 x 256 cells (65542), and water is a seven-byte header, 128 x 128 ids (16391) and then
// the heights.
TEST(MapWriterTest, ASectorHasItsSevenFilesWithTheFieldsWhereTheReadersLook) {
    SSectorData sector;
    sector.Height(-1, -1) = 0x1234;
    sector.Height(129, 129) = 0xABCD;
    sector.Tile(256, 256) = 9;
    sector.Attribute(255, 255) = 0x13;
    sector.WaterId(127, 127) = 0;
    sector.waterHeights = {-5, 300};
    sector.Shadow(255, 255) = 0x0102;
    sector.shadowTexture = maptool::MakeCheckerImage(2, 1, 0xFF000000, 0xFFFFFFFF);
    sector.miniMap = maptool::MakeCheckerImage(4, 1, 0xFF112233, 0xFF445566);

    maptool::CMapFiles files;
    // Sector (12, 34) goes into the folder "012034" (three digits each), under the map's name in
    // lower case.
    maptool::AddSectorFiles(files, "Map_A", 12, 34, sector);
    ASSERT_EQ(files.GetFiles().size(), 7u);
    const std::string folder = "map_a/012034/";
    const auto* height = files.Find(folder + "height.raw");
    const auto* tile = files.Find(folder + "tile.raw");
    const auto* attr = files.Find(folder + "attr.atr");
    const auto* water = files.Find(folder + "water.wtr");
    const auto* shadow = files.Find(folder + "shadowmap.raw");
    const auto* miniMap = files.Find(folder + "MiniMap.dds");
    ASSERT_TRUE(height && tile && attr && water && shadow && miniMap && files.Find(folder + "shadowmap.dds"));
    EXPECT_EQ(height->size(), 34322u);
    // Byte 0 is the low byte of Height(-1, -1) = 0x1234, and the last byte is the high byte of
    // Height(129, 129) = 0xABCD, so heights are written little-endian, corner first.
    EXPECT_EQ((*height)[0], 0x34);
    EXPECT_EQ((*height)[34321], 0xAB);
    EXPECT_EQ(tile->size(), 66564u);
    EXPECT_EQ(tile->back(), 9);
    EXPECT_EQ(attr->size(), 65542u);
    EXPECT_EQ(std::vector<uint8_t>(attr->begin(), attr->begin() + 6), (std::vector<uint8_t>{0x4A, 0x0A, 0, 1, 0, 1}));
    EXPECT_EQ(attr->back(), 0x13);
    EXPECT_EQ(water->size(), 16391u + 8u);
    // The ids end at byte 7 + 16383 = 16390, which holds WaterId(127, 127) = 0.
    EXPECT_EQ(std::vector<uint8_t>(water->begin(), water->begin() + 7),
              (std::vector<uint8_t>{0x32, 0x15, 128, 0, 128, 0, 2}));
    EXPECT_EQ((*water)[16390], 0);
    // The two water heights, -5 and 300, follow as 32-bit little-endian values, eight bytes in
    // all.
    EXPECT_EQ(std::vector<uint8_t>(water->end() - 8, water->end()),
              (std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0}));
    EXPECT_EQ(shadow->size(), 131072u);
    // The shadow map is 256 x 256 uint16 cells; byte 131070 is the low byte of Shadow(255, 255) =
    // 0x0102.
    EXPECT_EQ((*shadow)[131070], 0x02);
    EXPECT_EQ(miniMap->size(), 128u + 8u);  // one DXT1 block
    EXPECT_EQ(std::string(miniMap->begin(), miniMap->begin() + 4), "DDS ");

    sector.narrowWaterHeights = true;
    // With narrowWaterHeights set, the two water heights take two bytes each, four bytes in place
    // of eight.
    EXPECT_EQ(maptool::EncodeWaterMap(sector).size(), 16391u + 4u);
}

TEST(MapWriterTest, OpaqueImagesOfWholeBlocksAreWrittenAsDxt1OthersUncompressed) {
    const maptool::SImage checker = maptool::MakeCheckerImage(8, 4, 0xFFFF0000, 0xFF0000FF);
    const struct {
        maptool::SImage image;
        size_t size;
    } cases[] = {{checker, 128 + 4 * 8},
                 {maptool::MakeCheckerImage(8, 2, 0xFF00FF00, 0xFFFFFFFF), 128 + 4 * 8},
                 {maptool::MakeCheckerImage(6, 2, 0xFF00FF00, 0xFFFFFFFF), 128 + 6 * 6 * 4},
                 {maptool::MakeCheckerImage(4, 1, 0x80FF0000, 0xFFFFFFFF), 128 + 4 * 4 * 4}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = maptool::EncodeDds(c.image);
        EXPECT_EQ(file.size(), c.size);
        DecodedImage decoded;
        std::string why;
        ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &decoded, &why)) << why;
        ASSERT_EQ(decoded.width, c.image.width);
        // Two colours a 565 texel holds exactly, or an uncompressed file, come back as they were.
        EXPECT_EQ(std::vector<uint32_t>(decoded.pixels.begin(), decoded.pixels.end()), c.image.pixels);
    }
}

TEST(MapWriterTest, TheFilesGoIntoAFolderOrAPackAlike) {
    maptool::CMapFiles files;
    maptool::AddTextureSet(
        files, "textureset/Test.txt",
        {{"textureset/a.dds", 2, 3, 0.5f, 0.25f, false, 10, 200, maptool::MakeCheckerImage(2, 1, 0, 0xFFFFFFFF)}});
    // The count stays at two, so names are matched without regard to case, and the later Add
    // replaces the text the texture set wrote.
    files.Add("textureset/test.txt", {'x'});  // the same name replaces the file
    ASSERT_EQ(files.GetFiles().size(), 2u);

    testsupport::TempFolder folder;
    ASSERT_TRUE(files.WriteToFolder(folder.Path()));
    std::ifstream text(std::filesystem::path(folder.Path()) / "textureset/test.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), "x");
    // The 2 x 2 checker is not whole 4 x 4 blocks, so it is written uncompressed: 128 + 2 x 2 x 4
    // = 144 bytes.
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder.Path()) / "textureset/a.dds"), 128u + 16u);

    packtool::CPackBuilder pack;
    ASSERT_TRUE(files.AddToPack(pack));
    testsupport::MemoryInstallationFiles installation;
    installation.Add("pack/map.velmarix", pack.Build());
    testsupport::ScopedInstallationFiles registered(installation);
    CVaskPackManager packs;
    ASSERT_TRUE(packs.RegisterPack("pack/map", "*", nullptr));
    CMappedFile file;
    const void* data = nullptr;
    // The pack finds the file under a backslash path in another letter case than the one it was
    // added with.
    ASSERT_TRUE(packs.Get(file, "TextureSet\\A.dds", &data));
    EXPECT_EQ(file.Size(), 128u + 16u);
}

TEST(MapWriterTest, TheTextureSetTextNamesEachTextureWithItsEightValues) {
    std::vector<maptool::STextureSetEntry> entries(3);
    // Entry 1 keeps an empty file name and is not written, but numbering follows the position, so
    // "c.dds" is Texture003.
    entries[0] = {"a.dds", 2, 3, 0.5f, 0.25f, false, 10, 200, {}};
    entries[2].fileName = "c.dds";
    EXPECT_EQ(maptool::MakeTextureSetText(entries),
              "TextureSet\r\nTextureCount 3\r\n"
              "Texture001 \"a.dds\" 2 3 0.5 0.25 0 10 200\r\n"
              "Texture003 \"c.dds\" 4 4 0 0 1 0 0\r\n");
    const std::string count = "-2";
    // The given count text is written as it stands in place of the number of entries.
    EXPECT_EQ(maptool::MakeTextureSetText({}, &count), "TextureSet\r\nTextureCount -2\r\n");
}

}  // namespace
