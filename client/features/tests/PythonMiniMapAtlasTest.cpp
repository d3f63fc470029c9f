// The atlas: its point file, the picture from the map's folder or the fallback, what lies under
// a screen point (hit boxes, guild lands), protocol marks and the event scripts' signal points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/features/AtlasPointFile.h"
#include "client/features/PythonGuild.h"
#include "client/features/PythonMiniMap.h"
#include "client/features/tests/MiniMapFakes.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

using minimaptest::FakeCharacters;
using minimaptest::FakeClock;
using minimaptest::FakeWorld;

// Encodes an opaque grey TGA of the given size and returns its bytes as a string for the in-memory
// pack.
std::string Picture(uint32_t width, uint32_t height) {
    const testsupport::ImageBytes bytes =
        testsupport::EncodeTga32(width, height, std::vector<uint32_t>(width * height, 0xFF808080u));
    return std::string(bytes.begin(), bytes.end());
}

// Builds a token-vector map from key and token pairs. If a key repeats, emplace keeps the first
// record.
CTokenVectorMap Records(std::initializer_list<std::pair<const char*, CTokenVector>> records) {
    CTokenVectorMap data;
    for (const auto& [key, values] : records) data.emplace(key, values);
    return data;
}

std::vector<std::string> Describe(const std::vector<SAtlasPoint>& points) {
    std::vector<std::string> lines;
    for (const SAtlasPoint& p : points)
        lines.push_back(std::to_string(p.type) + " " + std::to_string(static_cast<int>(p.x)) + " " +
                        std::to_string(static_cast<int>(p.y)) + " " + p.name);
    return lines;
}

// NPC records come back as type 3 and WARP records as type 5.
TEST(AtlasPointFileTest, OnlyNPCAndWarpRecordsOfTheFirstKeysAreRead) {
    // Keys 0, 1 and 5: three records, so keys 0 to 2 are looked up.
    EXPECT_EQ(Describe(ReadAtlasPoints(Records({{"0", {"NPC", "1000", "2000.9", "Smith"}},
                                                {"1", {"WARP", "5000", "6000", "Gate"}},
                                                {"5", {"NPC", "1", "1", "Never"}}}))),
              (std::vector<std::string>{"3 1000 2000 Smith", "5 5000 6000 Gate"}));
    // With eight records, keys "0" to "7" are looked up, and "07" is never found as "7". Only
    // upper-case NPC and WARP records count, and a record with three tokens is skipped. A fifth
    // token does no harm, and the x "x" reads as 0.
    EXPECT_EQ(Describe(ReadAtlasPoints(Records({{"0", {"MONSTER", "1", "1", "Wolf"}},
                                                {"1", {"WAYPOINT", "1", "1", "W"}},
                                                {"2", {"OPC", "1", "1", "O"}},
                                                {"3", {"DRAGON", "1", "1", "D"}},
                                                {"4", {"NPC", "100", "200"}},
                                                {"5", {"npc", "1", "1", "lower"}},
                                                {"6", {"NPC", "x", "-7.5", "Old Man", "extra"}},
                                                {"07", {"NPC", "1", "1", "padded key"}}}))),
              (std::vector<std::string>{"3 0 -7 Old Man"}));
    // The file name is the locale folder, then "map", then the map name followed by "_point.txt".
    EXPECT_EQ(MakeAtlasPointFileName("locale/dorn", "map_a"), "locale/dorn/map/map_a_point.txt");
    // A long map name leaves the result at 64 characters.
    EXPECT_EQ(MakeAtlasPointFileName("locale/dorn", std::string(80, 'm')).size(), 64u);
}

// A map of 4 x 4 sectors (102400 units) under an atlas picture of 256 x 256: 400 units a pixel.
// The mark image is 4 x 4.
class PythonMiniMapAtlasTest : public graphicstest::GraphicDeviceFixture {
protected:
    // The pack holds map_a's picture under its map folder and map_b's under the ui atlas folder,
    // plus the mark images and a point file for map_a only.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        for (const char* extension : {"sub", "dds"})
            m_resources.RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        m_packs = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
            {"map_a/atlas.sub", Picture(256, 256)},
            {"d:/dorn work/ui/atlas/map_b/atlas.sub", Picture(128, 64)},
            {"d:/dorn work/ui/minimap/whitemark.sub", Picture(4, 4)},
            {"d:/dorn work/ui/minimap/playermark.sub", Picture(8, 8)},
            {"locale/dorn/map/map_a_point.txt",
             "0\tNPC\t40000\t40000\tSmith\n1\tWARP\t60000\t20000\tGate\n5\tNPC\t1\t1\tNever\n"},
        });
        ASSERT_TRUE(m_packs->IsReady());
        // Only a millisecond clock is given, the second one is null, and it is set before Create.
        m_miniMap.SetClock([this] { return m_clock.milliseconds; }, nullptr);
        ASSERT_TRUE(m_miniMap.Create());
    }
    // The mini map is destroyed before the resources and the pack it loaded from, which is the
    // reverse of SetUp.
    void TearDown() override {
        m_miniMap.Destroy();
        m_resources.__DestroyResourceMap();
        m_packs.reset();
        GraphicDeviceFixture::TearDown();
    }
    // "name" or "" when nothing is under the screen point.
    std::string NameAt(float x, float y) {
        CPythonMiniMap::SInfo info;
        return m_miniMap.GetAtlasInfo(x, y, &info) ? info.name : "";
    }

    CResourceManager m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    FakeCharacters m_characters;
    FakeWorld m_world;
    FakeClock m_clock;
    // Declared after the fakes, so they already exist when the mini map is built with references
    // to them.
    CPythonMiniMap m_miniMap{m_characters, m_world};
};

// map_c has a picture in neither place. LoadAtlas still succeeds, but IsAtlas is false and the
// size is 0 by 0.
TEST_F(PythonMiniMapAtlasTest, ThePictureComesFromTheMapFolderOrTheFallback) {
    struct Case {
        const char* map;
        bool atlas;
        float width, height;
    };
    const Case cases[] = {{"map_a", true, 256, 256}, {"map_b", true, 128, 64}, {"map_c", false, 0, 0}};
    for (const Case& c : cases) {
        m_world.name = c.map;
        ASSERT_TRUE(m_miniMap.LoadAtlas()) << c.map;
        EXPECT_EQ(m_miniMap.IsAtlas(), c.atlas) << c.map;
        float width = -1.0f, height = -1.0f;
        ASSERT_TRUE(m_miniMap.GetAtlasSize(&width, &height));
        EXPECT_EQ(width, c.width) << c.map;
        EXPECT_EQ(height, c.height) << c.map;
    }
    // Without an atlas picture nothing is found, and nothing is divided by its size of 0.
    m_characters.AddMain(1, 0.0f, 0.0f);
    EXPECT_EQ(NameAt(0.0f, 0.0f), "");
    // Without a map nothing loads and nothing changes.
    m_world.name = "map_a";
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    // With the world not created the load and the size query both fail, while map_a's picture and
    // its one NPC mark stay.
    m_world.created = false;
    EXPECT_FALSE(m_miniMap.LoadAtlas());
    float width = 0.0f, height = 0.0f;
    EXPECT_FALSE(m_miniMap.GetAtlasSize(&width, &height));
    EXPECT_TRUE(m_miniMap.IsAtlas());
    EXPECT_EQ(m_miniMap.GetAtlasNPCMarks().size(), 1u);
}

TEST_F(PythonMiniMapAtlasTest, ThePointFileGivesCentredNPCAndWarpMarks) {
    // A guild land registered before the load shows that the load removes it.
    m_miniMap.RegisterGuildArea(1, 0, 0, 10, 10);
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    ASSERT_EQ(m_miniMap.GetAtlasNPCMarks().size(), 1u);
    ASSERT_EQ(m_miniMap.GetAtlasWarpMarks().size(), 1u);
    const CPythonMiniMap::SMapMarkInfo& npc = m_miniMap.GetAtlasNPCMarks()[0];
    EXPECT_EQ(npc.name, "Smith");
    EXPECT_EQ(npc.atlasX, 98.0f);  // 40000 / 400, less half the mark
    // 20000 / 400 = 50, less half of the 4-pixel mark, gives 48.
    EXPECT_EQ(m_miniMap.GetAtlasWarpMarks()[0].atlasY, 48.0f);
    EXPECT_TRUE(m_miniMap.GetGuildAreas().empty());  // a load empties the guild lands

    // The protocol's list: NPC names keep their blanks, warps answer their first word.
    m_miniMap.ClearAtlasMarkInfo();
    // Type 1 goes to the NPC list and type 3 to the warp list, and type 2 goes to neither.
    m_miniMap.AddAtlasMarkInfo(1, "Old Man", 400, 400);
    m_miniMap.AddAtlasMarkInfo(3, "Gate of the North", 800, 800);
    m_miniMap.AddAtlasMarkInfo(2, "Nobody", 800, 800);
    ASSERT_EQ(m_miniMap.GetAtlasNPCMarks().size(), 1u);
    ASSERT_EQ(m_miniMap.GetAtlasWarpMarks().size(), 1u);
    EXPECT_EQ(m_miniMap.GetAtlasNPCMarks()[0].name, "Old Man");
    EXPECT_EQ(m_miniMap.GetAtlasWarpMarks()[0].name, "Gate");
    EXPECT_EQ(m_miniMap.GetAtlasWarpMarks()[0].type, CPythonMiniMap::TYPE_WARP);

    // A missing point file leaves the lists empty.
    m_world.name = "map_b";
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    EXPECT_TRUE(m_miniMap.GetAtlasNPCMarks().empty());
}

// A screen point is the window corner (10, 20) plus the atlas position, so Smith sits at (110,
// 120). His box runs in x from 108 to 114 (107 and 115 miss), and in y it misses at 117 and hits
// at 124.
TEST_F(PythonMiniMapAtlasTest, HitBoxesReachFurtherRightThanLeft) {
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    m_miniMap.ShowAtlas();
    // Rendering records the corner that GetAtlasInfo then uses to turn screen points into atlas
    // points.
    m_miniMap.RenderAtlas(10.0f, 20.0f);  // the atlas window's corner
    // The camp lies at atlas (20000 / 400, 80000 / 400) = (50, 200), which is screen (60, 220).
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 300, 20000.0f, 80000.0f, "Camp", 0);
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 301, 0.0f, 80000.0f, "Edge", 0);  // atlas x 0: never
    // Smith at atlas (100, 100), the gate at (150, 50), the camp at (50, 200); 5 pixels reach 2000 units.
    struct Case {
        float x, y;
        const char* name;
    };
    const Case cases[] = {
        {110, 120, "Smith"}, {107, 120, ""},      {108, 120, "Smith"}, {114, 120, "Smith"}, {115, 120, ""},
        {110, 117, ""},      {110, 124, "Smith"}, {160, 70, "Gate"},   {60, 220, "Camp"},   {10, 220, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NameAt(c.x, c.y), c.name) << c.x << "," << c.y;
    CPythonMiniMap::SInfo info;
    ASSERT_TRUE(m_miniMap.GetAtlasInfo(160.0f, 70.0f, &info));
    // The answer gives the warp's world position, 150 * 400 = 60000.
    EXPECT_EQ(info.x, 60000.0f);
    // Warps answer with name colour 25 and way points with 26.
    EXPECT_EQ(info.color, CPythonMiniMap::GetIndexedNameColorARGB(25));
    ASSERT_TRUE(m_miniMap.GetAtlasInfo(60.0f, 220.0f, &info));
    EXPECT_EQ(info.color, CPythonMiniMap::GetIndexedNameColorARGB(26));
    // The player answers first.
    m_characters.AddMain(1, 40000.0f, 40000.0f, "Me");
    // The player at (40000, 40000) sits on Smith's atlas point and is answered instead of him.
    EXPECT_EQ(NameAt(110, 120), "Me");
}

// RenderAtlas is not called here, and the hits below show that screen points equal atlas points.
TEST_F(PythonMiniMapAtlasTest, GuildLandsAnswerTheirGuildOrEmpty) {
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    m_miniMap.RegisterGuildArea(9, 80000, 80000, 4001, 4000);
    m_miniMap.RegisterGuildArea(10, 8000, 8000, 400, 400);
    m_miniMap.UpdateAtlas();
    // UpdateAtlas turns each land into an atlas rectangle, with (80000 + 4001) / 400 = 210.0025 on
    // the right and (80000 + 4000) / 400 = 210 at the bottom.
    ASSERT_EQ(m_miniMap.GetGuildAreas()[0].right, 210.0025f);
    CPythonMiniMap::SInfo info;
    ASSERT_TRUE(m_miniMap.GetAtlasInfo(205.0f, 210.0f, &info));  // the bottom edge holds
    // Guild 9 has no registered name, so its land answers as empty with guild id 0.
    EXPECT_EQ(info.name, "empty_guild_area");
    EXPECT_EQ(info.guildID, 0u);
    EXPECT_EQ(info.x, 82000.0f);  // 4001 / 2 in integers
    EXPECT_EQ(info.color, CPythonMiniMap::GetIndexedNameColorARGB(24));
    // The name of guild 10 comes from the CPythonGuild made here. Its land covers atlas 20 to 21
    // (8000 / 400 and 8400 / 400).
    CPythonGuild guilds;
    guilds.RegisterGuildName(10, "Wolves");
    ASSERT_TRUE(m_miniMap.GetAtlasInfo(20.5f, 20.5f, &info));
    EXPECT_EQ(info.name, "Wolves");
    EXPECT_EQ(info.guildID, 10u);
    // x 211 lies past the right edge at 210.0025.
    EXPECT_FALSE(m_miniMap.GetAtlasInfo(211.0f, 205.0f, &info));
}

// Signal points take ids from 255 in order and are stored among the way points as TYPE_WAYPOINT,
// with atlas x 4000 / 400 = 10. Clearing them leaves the script's way point 7 and target 8.
TEST_F(PythonMiniMapAtlasTest, SignalPointsTakeIdsFrom255AndLeaveOtherWayPoints) {
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 400.0f, 400.0f, "script", 0);
    m_miniMap.AddTargetWayPoint(8, "target");
    m_miniMap.AddSignalPoint(4000.0f, 8000.0f);
    m_miniMap.AddSignalPoint(400.0f, 800.0f);
    std::vector<uint32_t> ids;
    for (const auto& point : m_miniMap.GetWayPoints()) ids.push_back(point.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 8, 255, 256}));
    EXPECT_EQ(m_miniMap.GetWayPoints()[2].type, CPythonMiniMap::TYPE_WAYPOINT);
    EXPECT_EQ(m_miniMap.GetWayPoints()[2].atlasX, 10.0f);
    m_miniMap.ClearAllSignalPoint();
    ids.clear();
    for (const auto& point : m_miniMap.GetWayPoints()) ids.push_back(point.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{7, 8}));
    EXPECT_TRUE(m_miniMap.GetSignalPoints().empty());
}

}  // namespace
