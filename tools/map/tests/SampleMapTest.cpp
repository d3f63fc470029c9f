// The sample map: sectors that meet without seams, its pond, blocked square and objects where the
// header says, the text files as the client's readers expect them, and the command's output.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "tools/map/SampleMap.h"

namespace {

using namespace maptool;

// An empty string stands for a missing file as well as an empty one.
std::string Text(const CMapFiles& files, const std::string& name) {
    const std::vector<uint8_t>* bytes = files.Find(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(SampleMapTest, NeighbouringSectorsShareTheirBorderHeights) {
    const SSampleMapOptions options;
    SSectorData sectors[2][2];
    for (uint32_t sy = 0; sy < 2; ++sy)
        for (uint32_t sx = 0; sx < 2; ++sx) sectors[sy][sx] = MakeSampleSector(options, sx, sy);
    // Vertex 128 of one sector is vertex 0 of the next, and the borders overlap by one more.
    for (int i = -1; i <= 129; ++i) {
        ASSERT_EQ(sectors[0][0].Height(128, i), sectors[0][1].Height(0, i)) << i;
        ASSERT_EQ(sectors[0][0].Height(127, i), sectors[0][1].Height(-1, i)) << i;
        // Along y the offset is the same 128 vertices: row 129 of sector (0, 0) is row 1 of sector
        // (0, 1).
        ASSERT_EQ(sectors[0][0].Height(i, 129), sectors[1][0].Height(i, 1)) << i;
    }
}

TEST(SampleMapTest, PondBlockedSquareAndTexturesAreWhereTheHeaderSays) {
    const SSampleMapOptions options;
    SSectorData first = MakeSampleSector(options, 0, 0);
    SSectorData last = MakeSampleSector(options, 1, 1);
    ASSERT_EQ(first.waterHeights, std::vector<int32_t>{kWaterRawHeight});
    EXPECT_EQ(first.WaterId(64, 64), 0);
    // Two cells past the pond's radius the cell holds 255, so 255 marks a cell with no water.
    EXPECT_EQ(first.WaterId(64 + kPondRadius + 2, 64), 255);
    // The pond's bed lies under the water, the ground round it above.
    EXPECT_LT(first.Height(64, 64), kWaterRawHeight);
    // Eight cells past the radius the ground is above the water, so the shore rises above it
    // within those cells.
    EXPECT_GT(first.Height(64 + kPondRadius + 8, 64), kWaterRawHeight);
    EXPECT_TRUE(last.waterHeights.empty());

    // Cell (120, 135) is a corner of the blocked square in the last sector, (width - 1, height -
    // 1) = (1, 1).
    EXPECT_EQ(last.Attribute(120, 135), kBlockedFlag);
    // Cell (119, 128) is one column left of the square, and sector (0, 0) has no square at all.
    EXPECT_EQ(last.Attribute(119, 128), 0);
    EXPECT_EQ(first.Attribute(128, 128), 0);

    bool used[4] = {};
    for (uint32_t sy = 0; sy < 2; ++sy)
        for (uint32_t sx = 0; sx < 2; ++sx) {
            SSectorData sector = MakeSampleSector(options, sx, sy);
            for (int j = 0; j < 256; ++j)
                for (int i = 0; i < 256; ++i) used[sector.Tile(i, j) & 3] = true;
        }
    EXPECT_TRUE(used[1] && used[2] && used[3]);
}

TEST(SampleMapTest, EverySectorHasItsFilesAndTheMapItsTextFiles) {
    SSampleMapOptions options;
    options.name = "Map_Test";
    options.width = 3;
    options.height = 1;
    CMapFiles files;
    AddSampleMap(files, options);
    // With width 3 and height 1 the sectors are (0, 0), (1, 0) and (2, 0), named by x digits then
    // y digits.
    for (const char* sector : {"000000", "001000", "002000"})
        for (const char* name : {"height.raw", "tile.raw", "attr.atr", "water.wtr", "shadowmap.raw", "shadowmap.dds",
                                 "minimap.dds", "areaproperty.txt", "areadata.txt", "areaambiencedata.txt"})
            EXPECT_NE(files.Find(std::string("map_test/") + sector + "/" + name), nullptr) << sector << name;
    // Height 1 means there is no sector with y = 1.
    EXPECT_EQ(files.Find("map_test/000001/height.raw"), nullptr);

    EXPECT_EQ(Text(files, "map_test/mapproperty.txt"), "ScriptType MapProperty\r\nMapType Outdoor\r\n");
    const std::string setting = Text(files, "map_test/setting.txt");
    EXPECT_NE(setting.find("MapSize 3 1\r\n"), std::string::npos);
    // The setting names the texture set by its file name alone, without its "textureset/" folder.
    EXPECT_NE(setting.find("TextureSet sample.txt\r\n"), std::string::npos);
    EXPECT_NE(setting.find("Environment sample.msenv\r\n"), std::string::npos);
    EXPECT_NE(files.Find("map_test/sample.msenv"), nullptr);
    EXPECT_NE(files.Find(kSampleTextureSet), nullptr);
    // The atlas keeps the map name's letter case, "Map_Test", while the folders use lower case.
    EXPECT_EQ(Text(files, "atlasinfo.txt"), "Map_Test 0 0 3 1\r\n");
    EXPECT_NE(files.Find(kSampleTreeFile), nullptr);
    EXPECT_NE(files.Find(kSampleBuildingFile), nullptr);

    // Six trees in every sector; the building in the last sector of the first row, turned.
    const std::string area = Text(files, "map_test/002000/areadata.txt");
    // Sector (2, 0) holds its six trees plus the building, which goes into sector (width - 1, 0).
    EXPECT_EQ(area.rfind("AreaDataFile\r\nObjectCount 7\r\n", 0), 0u);
    // The building's line ends with its CRC, its turn "0#0#30" and a 0.
    EXPECT_NE(area.find(" " + std::to_string(kSampleBuildingCRC) + " 0#0#30 0\r\n"), std::string::npos);
    EXPECT_NE(Text(files, "map_test/000000/areadata.txt").find("ObjectCount 6\r\n"), std::string::npos);
}

TEST(SampleMapTest, PropertyFilesAndTheAreaTextsAreWrittenAsGiven) {
    CMapFiles properties;
    AddSampleProperties(properties);
    EXPECT_EQ(Text(properties, "property/tree/sample_pine.prt"),
              "KPRT\r\n1001\r\nPropertyType Tree\r\nPropertyName \"sample_pine\"\r\nTreeFile \"" +
                  std::string(kSampleTreeFile) + "\"\r\n");
    // The reserve lists the tree and building CRCs, 1001 and 2001, one to a line.
    EXPECT_EQ(Text(properties, "property/reserve"), "1001\r\n2001\r\n");

    SAreaObject object{1.5f, -2.0f, 3.0f, 77, "10#20#30", 4.0f, {1, 2}};
    const std::string count = "5";
    // Count text "5" is written as given though only two objects follow; an object with an empty
    // turn string is written with its first four values only.
    EXPECT_EQ(MakeAreaDataText({object, {0, 0, 0, 8, "", 0, {}}}, &count),
              "AreaDataFile\r\nObjectCount 5\r\nObject000 1.5 -2 3 77 10#20#30 4 1 2\r\nObject001 0 0 0 8\r\n");
    EXPECT_EQ(MakeAreaAmbienceDataText({{1, 2, 3, 9, 1000, 0.5f}}),
              "AreaAmbienceDataFile\r\nObjectCount 1\r\nObject000 1 2 3 9 1000 0.5\r\n");
    EXPECT_EQ(MakeAtlasInfoText({{"a", 0, 25600, 2, 3}, {"b", -1, 0, 1, 1}}), "a 0 25600 2 3\r\nb -1 0 1 1\r\n");

    TKeyValues lines = MakeSettingLines(SMapSetting());
    // The key is matched without regard to case: "mapsize" replaces the value of "MapSize" and
    // keeps that spelling.
    SetKeyValue(lines, "mapsize", "0 10");
    // Removal is matched without regard to case too, so "TEXTURESET" removes the "TextureSet"
    // line.
    RemoveKey(lines, "TEXTURESET");
    const std::string setting = MakeKeyValueText(lines);
    EXPECT_NE(setting.find("MapSize 0 10\r\n"), std::string::npos);
    EXPECT_EQ(setting.find("TextureSet"), std::string::npos);
}

TEST(SampleMapTest, TheCommandWritesTheMapAndThePropertyPack) {
    testsupport::TempFolder folder;
    std::string error;
    // Size 1 x 1 gives a single sector, (0, 0).
    ASSERT_EQ(RunSampleMapCommand({folder.Path(), "--name", "map_one", "--size", "1", "1"}, error), 0) << error;
    EXPECT_TRUE(folder.Exists("map_one/000000/height.raw"));
    EXPECT_FALSE(folder.Exists("map_one/001000/height.raw"));
    EXPECT_TRUE(folder.Exists("pack/property.velmarix"));
    EXPECT_EQ(folder.Read("atlasinfo.txt"), "map_one 0 0 1 1\r\n");

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{}, {folder.Path(), "--size", "0", "2"}, {folder.Path(), "--bad"}}) {
        error.clear();
        EXPECT_EQ(RunSampleMapCommand(bad, error), 2);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
