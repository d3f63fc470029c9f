// The mini map's logic on a laid-out scene: scales and reach, the mark lists by kind, moving
// marks on the test's clock, target way points, guild lands and what lies under a point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/features/PythonMiniMap.h"
#include "client/features/tests/MiniMapFakes.h"

namespace {

using minimaptest::FakeCharacters;
using minimaptest::FakeClock;
using minimaptest::FakeWorld;
using EKind = SMiniMapCharacter::EKind;

// The test centre. The map bounds checked later run from 0 to 102400, so this is their middle.
constexpr float kCentreX = 51200.0f, kCentreY = 51200.0f;

// Each test gets a mini map over fake characters and a fake world, with its clock replaced by the
// fake clock's fields.
class PythonMiniMapTest : public ::testing::Test {
protected:
    PythonMiniMapTest() {
        // Both lambdas read m_clock on every call, so setting milliseconds or seconds in a test
        // moves the mini map's time at once.
        m_miniMap.SetClock([this] { return m_clock.milliseconds; }, [this] { return m_clock.seconds; });
    }
    // The mark positions of a list, as "x,y" pairs.
    std::vector<std::string> Marks(CPythonMiniMap::EMarkList list) const {
        // Rounds each mark to the nearest whole pixel, so 127.8 reads as "128".
        std::vector<std::string> marks;
        for (const auto& mark : m_miniMap.GetMarks(list))
            marks.push_back(std::to_string(static_cast<int>(std::lround(mark.x))) + "," +
                            std::to_string(static_cast<int>(std::lround(mark.y))));
        return marks;
    }

    FakeCharacters m_characters;
    FakeWorld m_world;
    FakeClock m_clock;
    CPythonMiniMap m_miniMap{m_characters, m_world};
};

TEST_F(PythonMiniMapTest, ScalesStayWithinHalfAndFour) {
    struct Case {
        float start;
        void (*change)(CPythonMiniMap&);
        float scale, radius;
    };
    // Scales are held within 0.5 and 4. ScaleUp doubles and ScaleDown halves before that limit
    // applies: 3 doubles to 6 and is kept at 4, and 0.75 halves to 0.375 and is raised to 0.5. NaN
    // lands on 0.5. The expected radii fit 32 × scale pixels capped at 64: 16 at 0.5, and 64 from
    // 2 upward.
    const Case cases[] = {
        {2.0f, [](CPythonMiniMap& m) { m.SetScale(10.0f); }, 4.0f, 64.0f},
        {2.0f, [](CPythonMiniMap& m) { m.SetScale(0.2f); }, 0.5f, 16.0f},
        {2.0f, [](CPythonMiniMap& m) { m.SetScale(3.0f); }, 3.0f, 64.0f},
        {2.0f, [](CPythonMiniMap& m) { m.SetScale(std::numeric_limits<float>::quiet_NaN()); }, 0.5f, 16.0f},
        {3.0f, [](CPythonMiniMap& m) { m.ScaleUp(); }, 4.0f, 64.0f},
        {4.0f, [](CPythonMiniMap& m) { m.ScaleUp(); }, 4.0f, 64.0f},
        {0.75f, [](CPythonMiniMap& m) { m.ScaleDown(); }, 0.5f, 16.0f},
        {1.0f, [](CPythonMiniMap& m) { m.ScaleDown(); }, 0.5f, 16.0f},
        {1.0f, [](CPythonMiniMap& m) { m.ScaleUp(); }, 2.0f, 64.0f},
    };
    for (const Case& c : cases) {
        // Each case first sets its own start scale, so no case depends on the one before.
        m_miniMap.SetScale(c.start);
        c.change(m_miniMap);
        EXPECT_EQ(m_miniMap.GetScale(), c.scale) << c.start;
        EXPECT_EQ(m_miniMap.GetRadius(), c.radius) << c.start;
    }
}

TEST_F(PythonMiniMapTest, ReachIsSixteenCellsAtScaleFourAndThirtyTwoBelow) {
    // A cell is 200 world units, and a mark sits units × 0.005 × scale pixels from pixel 64. At
    // scale 4, only id 2 is within 16 cells. Id 3, at exactly 16 cells, is out. Id 4, 2400 units
    // off on each axis, is about 16.97 cells away.
    m_characters.AddMain(1, kCentreX, kCentreY);
    m_characters.Add(2, EKind::KIND_ENEMY, kCentreX + 3190.0f, kCentreY);            // 15.95 cells
    m_characters.Add(3, EKind::KIND_ENEMY, kCentreX, kCentreY - 3200.0f);            // 16 cells
    m_characters.Add(4, EKind::KIND_ENEMY, kCentreX + 2400.0f, kCentreY + 2400.0f);  // 17 cells across
    m_characters.Add(5, EKind::KIND_ENEMY, kCentreX - 6300.0f, kCentreY);            // 31.5 cells
    struct Case {
        float scale;
        std::vector<std::string> marks;
    };
    // At scale 2, id 5's 6300 units give 63 pixels left of 64, so x is 1. At scale 1 they give
    // 31.5 pixels, so x is 32.5, rounded to 33.
    const Case cases[] = {
        {4.0f, {"128,64"}},                           // 3190 x 0.005 x 4 = 63.8 pixels right of 64
        {2.0f, {"96,64", "64,32", "88,88", "1,64"}},  // everyone within 32 cells
        {1.0f, {"80,64", "64,48", "76,76", "33,64"}},
    };
    for (const Case& c : cases) {
        m_miniMap.SetScale(c.scale);
        // Nudging the centre first means every case ends with an Update that changes the centre at
        // the case's scale.
        m_miniMap.Update(kCentreX + 0.5f, kCentreY);  // moved: a new centre each case
        m_miniMap.Update(kCentreX, kCentreY);
        EXPECT_EQ(Marks(CPythonMiniMap::LIST_MONSTER), c.marks) << c.scale;
    }
}

TEST_F(PythonMiniMapTest, CharactersGoToTheListOfTheirKind) {
    struct Case {
        EKind kind;
        int32_t colorIndex;
        uint32_t race;
        bool invisible;
        CPythonMiniMap::EMarkList list;  // LIST_COUNT: none
        uint32_t markColor;
    };
    // An invisible PC gets no mark. An NPC of race 30000 to 30007 is a shop with colour 27; other
    // races stay NPCs even when invisible. Stones take colour 28, warps 25 and monsters 0.
    // KIND_OTHER gets no mark.
    const Case cases[] = {
        {EKind::KIND_PC, 2, 0, false, CPythonMiniMap::LIST_OTHER_PC, 2},
        {EKind::KIND_PC, 24, 0, false, CPythonMiniMap::LIST_PARTY, 24},
        {EKind::KIND_PC, 2, 0, true, CPythonMiniMap::LIST_COUNT, 0},
        {EKind::KIND_NPC, 1, 29999, false, CPythonMiniMap::LIST_NPC, 1},
        {EKind::KIND_NPC, 1, 30000, false, CPythonMiniMap::LIST_SHOP, 27},
        {EKind::KIND_NPC, 1, 30007, false, CPythonMiniMap::LIST_SHOP, 27},
        {EKind::KIND_NPC, 1, 30008, true, CPythonMiniMap::LIST_NPC, 1},
        {EKind::KIND_STONE, 0, 0, false, CPythonMiniMap::LIST_STONE, 28},
        {EKind::KIND_ENEMY, 0, 0, false, CPythonMiniMap::LIST_MONSTER, 0},
        {EKind::KIND_WARP, 0, 0, false, CPythonMiniMap::LIST_WARP, 25},
        {EKind::KIND_OTHER, 0, 0, false, CPythonMiniMap::LIST_COUNT, 0},
    };
    for (const Case& c : cases) {
        m_characters.records.clear();
        m_characters.AddMain(1, kCentreX, kCentreY).nameColorIndex = 24;  // never its own mark
        // The other character stands 200 units right of the centre: one cell, 2 pixels at the
        // scale the test never changes.
        SMiniMapCharacter& character = m_characters.Add(2, c.kind, kCentreX + 200.0f, kCentreY);
        character.nameColorIndex = c.colorIndex;
        character.race = c.race;
        character.invisible = c.invisible;
        m_miniMap.Update(kCentreX, kCentreY);
        // Every list but the expected one must stay empty, so a character lands in at most one
        // list.
        for (int list = 0; list < CPythonMiniMap::LIST_COUNT; ++list) {
            const auto& marks = m_miniMap.GetMarks(static_cast<CPythonMiniMap::EMarkList>(list));
            if (list != c.list) {
                EXPECT_TRUE(marks.empty()) << c.kind << " " << c.race << " list " << list;
                continue;
            }
            ASSERT_EQ(marks.size(), 1u) << c.kind << " " << c.race;
            EXPECT_EQ(marks[0].colorIndex, c.markColor);
            EXPECT_EQ(marks[0].x, 66.0f);  // one cell at scale 2
        }
    }
    // Without a map nothing happens; without a main character the lists are emptied.
    m_characters.Add(3, EKind::KIND_ENEMY, kCentreX, kCentreY);
    m_miniMap.Update(kCentreX, kCentreY);
    ASSERT_EQ(m_miniMap.GetMarks(CPythonMiniMap::LIST_MONSTER).size(), 1u);
    // With the world not created, Update leaves the last lists in place. With no main character,
    // it empties them.
    m_world.created = false;
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_EQ(m_miniMap.GetMarks(CPythonMiniMap::LIST_MONSTER).size(), 1u);
    m_world.created = true;
    m_characters.records[0].character.isMain = false;
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_TRUE(m_miniMap.GetMarks(CPythonMiniMap::LIST_MONSTER).empty());
}

TEST_F(PythonMiniMapTest, AMovingMarkGlidesForOneSecond) {
    m_characters.AddMain(1, kCentreX, kCentreY);
    // The clock reads 1000 when the move starts, so the glide runs from 1000 to 2000 ms.
    m_clock.milliseconds = 1000;
    m_miniMap.AddMovingMark(9, kCentreX, kCentreY);
    m_miniMap.MoveMovingMark(9, kCentreX + 2000.0f, kCentreY);
    m_miniMap.MoveMovingMark(10, kCentreX, kCentreY);  // unknown: ignored
    struct Step {
        uint32_t now;
        float x;  // the mark's current world x, relative to the centre
    };
    // The mark moves linearly: after 250 ms it has covered a quarter of the 2000 units, and from
    // 2000 ms on it stays at the target. At every step it shows in the party list with colour 24.
    const Step steps[] = {{1000, 0.0f}, {1250, 500.0f}, {1500, 1000.0f}, {2000, 2000.0f}, {5000, 2000.0f}};
    for (const Step& step : steps) {
        m_clock.milliseconds = step.now;
        m_miniMap.Update(kCentreX, kCentreY);
        EXPECT_EQ(m_miniMap.GetMovingMarks().at(9).currentX - kCentreX, step.x) << step.now;
        ASSERT_EQ(m_miniMap.GetMarks(CPythonMiniMap::LIST_PARTY).size(), 1u);
        EXPECT_EQ(m_miniMap.GetMarks(CPythonMiniMap::LIST_PARTY)[0].colorIndex, 24u);
    }
    // A second move starts from wherever the mark is.
    m_miniMap.MoveMovingMark(9, kCentreX, kCentreY);
    m_clock.milliseconds = 5500;
    m_miniMap.MoveMovingMark(9, kCentreX + 4000.0f, kCentreY);
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_EQ(m_miniMap.GetMovingMarks().at(9).startX - kCentreX, 2000.0f);
    m_clock.milliseconds = 6000;
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_EQ(m_miniMap.GetMovingMarks().at(9).currentX - kCentreX, 3000.0f);
    // Once removed, the mark is gone from the party list at the next Update.
    m_miniMap.RemoveMovingMark(9);
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_TRUE(m_miniMap.GetMarks(CPythonMiniMap::LIST_PARTY).empty());
}

TEST_F(PythonMiniMapTest, TargetWayPointsArePinnedToTheRimAndFollowTheirCharacter) {
    m_characters.AddMain(1, kCentreX, kCentreY);
    // At scale 4, one cell of 200 units is 4 pixels.
    m_miniMap.SetScale(4.0f);
    m_miniMap.Update(kCentreX, kCentreY);
    ASSERT_TRUE(m_miniMap.LoadAtlas());  // the map's size bounds the position packets
    m_miniMap.AddTargetWayPoint(1, "near");
    m_miniMap.AddTargetWayPoint(2, "far");
    m_miniMap.AddTargetWayPointAt(3, "follow", 7);
    m_miniMap.UpdateTargetWayPoint(1, static_cast<uint32_t>(kCentreX + 2000.0f), static_cast<uint32_t>(kCentreY));
    m_miniMap.UpdateTargetWayPoint(2, static_cast<uint32_t>(kCentreX), static_cast<uint32_t>(kCentreY + 4000.0f));
    // Way point 1 is 2000 units right: 10 cells, or 40 pixels. Way point 2 is 4000 units down: 80
    // pixels, past the rim. It is pinned 55 pixels below the centre, and its expected position
    // carries 2 more pixels on each axis.
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_EQ(m_miniMap.GetWayPoint(1)->miniMapX, 64.0f + 40.0f);  // 10 cells at 4 pixels
    EXPECT_EQ(m_miniMap.GetWayPoint(1)->miniMapY, 64.0f);
    EXPECT_EQ(m_miniMap.GetWayPoint(2)->miniMapX, 64.0f + 2.0f);  // 20 cells: 80 pixels, pinned at 55
    EXPECT_EQ(m_miniMap.GetWayPoint(2)->miniMapY, 64.0f + 55.0f + 2.0f);

    // With its character loaded, a way point follows it and position packets are ignored.
    m_characters.Add(7, EKind::KIND_PC, kCentreX - 399.7f, kCentreY);
    // With character 7 loaded, this packet is ignored, and Update copies the character's x,
    // truncated from 50800.3 to 50800.
    m_miniMap.UpdateTargetWayPoint(3, 100, 100);
    m_miniMap.Update(kCentreX, kCentreY);
    EXPECT_EQ(m_miniMap.GetWayPoint(3)->x, kCentreX - 400.0f);  // 50800.3 truncated
    m_characters.records.pop_back();
    // Once character 7 is gone, the packet is applied directly, with no Update needed.
    m_miniMap.UpdateTargetWayPoint(3, 100, 200);
    EXPECT_EQ(m_miniMap.GetWayPoint(3)->x, 100.0f);
    EXPECT_EQ(m_miniMap.GetWayPoint(3)->y, 200.0f);
    // Outside the map (based at 0, 102400 wide) a packet changes nothing; the far edge is inside.
    m_miniMap.UpdateTargetWayPoint(3, 102401, 5);
    m_miniMap.UpdateTargetWayPoint(3, 0xFFFFFFFFu, 5);
    EXPECT_EQ(m_miniMap.GetWayPoint(3)->x, 100.0f);
    m_miniMap.UpdateTargetWayPoint(3, 102400, 102400);
    EXPECT_EQ(m_miniMap.GetWayPoint(3)->x, 102400.0f);
}

TEST_F(PythonMiniMapTest, WayPointsKeepTheFirstOfAnIdAndRemoveInOrder) {
    // Only the first way point with id 5 is kept; the second is dropped even though its type
    // differs. Coordinates are truncated toward zero, so 10.7 becomes 10 and -3.9 becomes -3. The
    // 1e30 x is still accepted.
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 5, 10.7f, -3.9f, "first", 0);
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_TARGET, 5, 99.0f, 99.0f, "second", 0);
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 6, 1e30f, 0.0f, "huge", 0);
    m_miniMap.AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, 7, 0.0f, 0.0f, "last", 0);
    ASSERT_EQ(m_miniMap.GetWayPoints().size(), 3u);
    const CPythonMiniMap::SMapMarkInfo& first = m_miniMap.GetWayPoints()[0];
    EXPECT_EQ(first.name, "first");
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.y, -3.0f);
    // No atlas: the atlas position stays 0, 0 rather than a division by a zero map size.
    EXPECT_EQ(first.atlasX, 0.0f);
    EXPECT_EQ(m_miniMap.GetWayPoints()[1].atlasX, 0.0f);
    // Removing the middle way point keeps the other two in their order.
    m_miniMap.RemoveWayPoint(6);
    ASSERT_EQ(m_miniMap.GetWayPoints().size(), 2u);
    EXPECT_EQ(m_miniMap.GetWayPoints()[1].name, "last");
    EXPECT_EQ(m_miniMap.GetWayPoint(6), nullptr);
}

TEST_F(PythonMiniMapTest, GuildLandsHoldTheirEdges) {
    // Both edges are inclusive: area 3 covers x 1000 to 1500 and y 2000 to 2400, so 1500,2400 is
    // its corner. 1501 falls only in area 4.
    m_miniMap.RegisterGuildArea(3, 1000, 2000, 500, 400);
    m_miniMap.RegisterGuildArea(4, 1400, 2000, 500, 400);  // overlaps: the first one answers
    // As unsigned, -100 is 0xFFFFFF9C, and the area reaches 0xFFFFFFCE with its far edge included.
    // x 50 is not matched, so the span does not wrap past zero.
    m_miniMap.RegisterGuildArea(5, -100, 0, 50, 50);       // unsigned: starts far past 2^31
    // 2147483647 + 2147483647 = 4294967294. That far edge still fits in 32 bits and is matched.
    m_miniMap.RegisterGuildArea(6, 2147483647, 0, 2147483647, 10);
    struct Case {
        uint32_t x, y, id;
    };
    const Case cases[] = {
        {1000, 2000, 3},          {1500, 2400, 3},           {1501, 2400, 4},
        {999, 2000, 0xFFFFFFFFu}, {1500, 2401, 0xFFFFFFFFu}, {0xFFFFFF9Cu, 0, 5},
        {0xFFFFFFCEu, 50, 5},     {50, 0, 0xFFFFFFFFu},      {4294967294u, 10, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(m_miniMap.GetGuildAreaID(c.x, c.y), c.id) << c.x << "," << c.y;
    m_miniMap.ClearGuildArea();
    // After clearing, no area answers.
    EXPECT_EQ(m_miniMap.GetGuildAreaID(1000, 2000), 0xFFFFFFFFu);
}

TEST_F(PythonMiniMapTest, InfoNamesTheCharacterUnderAPoint) {
    m_characters.AddMain(1, kCentreX, kCentreY, "Me").nameColorIndex = 2;
    m_characters.Add(2, EKind::KIND_ENEMY, kCentreX + 2000.0f, kCentreY, "Wolf");
    m_characters.Add(3, EKind::KIND_NPC, kCentreX, kCentreY + 2000.0f, "Smith").nameColorIndex = 1;
    m_characters.Add(4, EKind::KIND_NPC, kCentreX - 2000.0f, kCentreY, "Ghost").invisible = true;
    m_miniMap.Update(kCentreX, kCentreY);
    // The main character answers within 1200 / scale units, others within 600 / scale; a pixel
    // is 200 / scale units.
    struct Case {
        float scale, x, y;
        const char* name;  // null: nothing
    };
    // At scale 2 a pixel is 100 units, so 84,64 is 2000 units right, on Wolf. At 0.5 a pixel is
    // 400 units, so 64,69 is 2000 units from Me, inside its 2400. 64,76 is 4800 units from Me and
    // 2800 from Smith, beyond both reaches. 44,64 lies on the invisible Ghost, which is not found.
    const Case cases[] = {
        {2.0f, 64.0f, 64.0f, "Me"},    {2.0f, 84.0f, 64.0f, "Wolf"},   {2.0f, 44.0f, 64.0f, nullptr},
        {1.0f, 74.0f, 64.0f, nullptr}, {1.0f, 64.0f, 74.0f, "Smith"},  {0.5f, 64.0f, 69.0f, "Me"},
        {0.5f, 64.0f, 76.0f, nullptr}, {2.0f, 64.0f, 200.0f, nullptr},
    };
    for (const Case& c : cases) {
        m_miniMap.SetScale(c.scale);
        CPythonMiniMap::SInfo info;
        const bool found = m_miniMap.GetMiniMapInfo(c.x, c.y, &info);
        EXPECT_EQ(found, c.name != nullptr) << c.scale << " " << c.x << "," << c.y;
        if (found && c.name) {
            EXPECT_EQ(info.name, c.name);
        }
    }
    CPythonMiniMap::SInfo info;
    m_miniMap.SetScale(2.0f);
    ASSERT_TRUE(m_miniMap.GetMiniMapInfo(64.0f, 84.0f, &info));
    // info.y is Smith's world y, and the colour comes from Smith's name colour index 1.
    EXPECT_EQ(info.y, kCentreY + 2000.0f);
    EXPECT_EQ(info.color, CPythonMiniMap::GetIndexedNameColorARGB(1));
}

TEST_F(PythonMiniMapTest, SetCenterPositionWithoutAMapEmptiesTheSectors) {
    auto* texture = reinterpret_cast<IDirect3DTexture8*>(0x1000);  // only compared, never used
    m_world.textures[4] = texture;
    m_world.sectorX = 2;
    m_miniMap.SetCenterPosition(51200.0f, 200.0f);
    EXPECT_EQ(m_miniMap.GetSectorTexture(4), texture);
    // Centre cell offset (51200 - 2 x 25600) / 200 = 0 and 1: the grid moves one cell up.
    EXPECT_EQ(m_miniMap.GetSectorGridMatrix()._41, 192.0f);
    EXPECT_EQ(m_miniMap.GetSectorGridMatrix()._42, 190.0f);
    // With no world, SetCenterPosition empties the sector textures but still stores the centre.
    // The main character placed there is therefore found at the centre pixel.
    m_world.created = false;
    m_miniMap.SetCenterPosition(100.0f, 100.0f);
    EXPECT_EQ(m_miniMap.GetSectorTexture(4), nullptr);
    CPythonMiniMap::SInfo info;
    m_characters.AddMain(1, 100.0f, 100.0f);
    EXPECT_TRUE(m_miniMap.GetMiniMapInfo(64.0f, 64.0f, &info));  // the centre was stored
}

}  // namespace
