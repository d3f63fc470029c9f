/*
 * Checks the outdoor map's height and picking queries. GetHeight takes the higher of the terrain
 * and any object under a point, except on a dungeon map, where only the terrain counts. The height
 * cache is keyed by 16-unit squares and keeps its first answer. A terrain ray march finds the
 * ground for picking. Positions are mapped to slots of the loaded terrain window. The fixture
 * loads the map around a point, and PlaceDeck plus Integrate add flat objects. Decks are placed at
 * world y, which is the negated map y, while heights are queried in map coordinates.
 */
#include <gtest/gtest.h>

#include "engine/graphics/GraphicBase.h"
#include "world/map/tests/MapQueryFixture.h"

namespace {

using maptest::MapQueryFixture;

class MapOutdoorHeightTest : public MapQueryFixture {};

TEST_F(MapOutdoorHeightTest, TheGroundIsTheHigherOfTheTerrainAndTheObjects) {
    // The map is loaded around map position (100, 100).
    CMapOutdoor& map = LoadMap(100.0f, 100.0f);
    // A deck above the ground at (5000, 5000) and one sunk below it at (10000, 5000) (map
    // positions; world y negated).
    PlaceDeck(5000.0f, -5000.0f, 1000.0f);
    // This deck's top at -100 lies below the terrain, so it never wins the maximum.
    PlaceDeck(10000.0f, -5000.0f, -100.0f);
    // The map only sees the decks after they are integrated.
    Integrate();

    const float terrainAtDeck = map.GetTerrainHeight(5000.0f, 5000.0f);
    ASSERT_LT(terrainAtDeck, 1000.0f);
    EXPECT_FLOAT_EQ(map.GetHeight(5000.0f, 5000.0f), 1000.0f);
    // The point (5150, 4850) is 150 units off the deck's centre and still on its top.
    EXPECT_FLOAT_EQ(m_manager->GetHeight(5150.0f, 4850.0f), 1000.0f) << "the manager asks the map";
    // At 300 units east of the centre the point is off the deck, so the terrain height is
    // returned.
    EXPECT_FLOAT_EQ(map.GetHeight(5300.0f, 5000.0f), map.GetTerrainHeight(5300.0f, 5000.0f)) << "beside the deck";
    EXPECT_FLOAT_EQ(map.GetHeight(10000.0f, 5000.0f), map.GetTerrainHeight(10000.0f, 5000.0f))
        << "a deck below the ground";

    // On a dungeon map the height ignores objects; the cached height still sees them.
    map.SetDungeon(true);
    EXPECT_FLOAT_EQ(map.GetHeight(5000.0f, 5000.0f), terrainAtDeck);
    // The cached path keeps counting objects even in dungeon mode.
    EXPECT_FLOAT_EQ(map.GetCacheHeight(5000.0f, 5000.0f), 1000.0f);
}

TEST_F(MapOutdoorHeightTest, TheCacheKeysSquaresOf16UnitsAndKeepsWhatItAnswered) {
    CMapOutdoor& map = LoadMap(100.0f, 100.0f);
    EXPECT_EQ(map.GetHeightCacheSize(), 0u) << "a load empties the cache";
    // The cache is switched on by the first UpdateMap after a load, not by the load itself.
    EXPECT_FALSE(map.IsHeightCacheEnabled()) << "and the next update enables it";
    // The player position is passed in world coordinates, with y negated.
    m_manager->UpdateMap(100.0f, -100.0f, 0.0f);
    EXPECT_TRUE(map.IsHeightCacheEnabled());

    // This first query fills the cache entry for its square.
    const float terrain = map.GetCacheHeight(100.0f, 100.0f);
    EXPECT_EQ(map.GetHeightCacheSize(), 1u);
    // An object placed later is not seen where the square was cached: (111, 103) shares the
    // square of (100, 100); (117, 100) does not.
    PlaceDeck(110.0f, -100.0f, 1000.0f);
    Integrate();
    // Squares are found by dividing by 16: 111/16 and 103/16 give (6, 6), the same square as (100,
    // 100), so the stale terrain answer is returned and no entry is added; 117/16 gives 7, a new
    // square that sees the deck.
    EXPECT_FLOAT_EQ(map.GetCacheHeight(111.0f, 103.0f), terrain);
    EXPECT_EQ(map.GetHeightCacheSize(), 1u);
    EXPECT_FLOAT_EQ(map.GetCacheHeight(117.0f, 100.0f), 1000.0f);
    EXPECT_EQ(map.GetHeightCacheSize(), 2u);
    // The uncached query does see the deck at the stale square.
    EXPECT_FLOAT_EQ(map.GetHeight(111.0f, 103.0f), 1000.0f);

    // Positions outside 0..479999 are never cached.
    for (const auto& [x, y] : {std::pair{-1.0f, 5.0f}, {5.0f, 480000.0f}, {480000.0f, 5.0f}}) map.GetCacheHeight(x, y);
    EXPECT_EQ(map.GetHeightCacheSize(), 2u);

    // A bucket of 200 entries is emptied before the next one goes in (keys 100 apart share one).
    map.ClearHeightCache();
    // Steps of 1600 units are 100 squares apart, so all 200 keys fall in one bucket and fill it.
    for (int i = 0; i < 200; ++i) map.GetCacheHeight(static_cast<float>(i * 1600), 0.0f);
    EXPECT_EQ(map.GetHeightCacheSize(), 200u);
    // The 201st key, at 320000 (still inside the range), empties the full bucket before it is
    // inserted, which leaves a size of 1.
    map.GetCacheHeight(200.0f * 1600.0f, 0.0f);
    EXPECT_EQ(map.GetHeightCacheSize(), 1u);
}

TEST_F(MapOutdoorHeightTest, TheTerrainMarchFindsTheGroundAndMissesShortAndHighRays) {
    CMapOutdoor& map = LoadMap(100.0f, 100.0f);
    const float ground = map.GetTerrainHeight(3000.0f, 3000.0f);
    D3DXVECTOR3 point(1.0f, 2.0f, 3.0f);

    SRay down;
    // The ray starts 2000 above the ground and points straight down; its length of 5000 passes the
    // ground.
    down.Set(D3DXVECTOR3(3000.0f, -3000.0f, ground + 2000.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 5000.0f);
    ASSERT_TRUE(map.GetPickingPointWithRay(down, &point));
    EXPECT_FLOAT_EQ(point.x, 3000.0f);
    EXPECT_FLOAT_EQ(point.y, -3000.0f);
    EXPECT_LE(point.z, ground);
    // The hit lands at most 5 units below the surface, because the march takes steps of 5 near the
    // ground.
    EXPECT_GT(point.z, ground - 5.0f) << "the march slows to steps of 5 near the ground";

    struct Case {
        const char* name;
        D3DXVECTOR3 start, direction;
        float length;
    } misses[] = {
        {"length 0 under the ground", {3000.0f, -3000.0f, ground - 100.0f}, {0, 0, -1}, 0.0f},
        {"100000 units up", {3000.0f, -3000.0f, ground + 10.0f}, {0, 0, 1}, 100000.0f},
        {"outside the window", {-90000.0f, 90000.0f, 0.0f}, {0, 0, -1}, 1000.0f},
    };
    for (const Case& c : misses) {
        SRay ray;
        ray.Set(c.start, c.direction, c.length);
        // The point is reset before each case, so an untouched point can be recognised.
        point = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
        EXPECT_FALSE(map.GetPickingPointWithRay(ray, &point)) << c.name;
        EXPECT_EQ(point, D3DXVECTOR3(1.0f, 2.0f, 3.0f)) << c.name << ": the point is left alone";
    }
}

TEST_F(MapOutdoorHeightTest, PickingTakesTheNearerOfTheObjectAndTheTerrain) {
    CMapOutdoor& map = LoadMap(100.0f, 100.0f);
    PlaceDeck(5000.0f, -5000.0f, 1000.0f);
    PlaceDeck(10000.0f, -5000.0f, -100.0f);
    Integrate();
    // PickRay is static state shared across tests, so it is saved here and restored at the end.
    const SRay saved = CGraphicBase::PickRay;

    struct Case {
        const char* name;
        float x;
        bool dungeon;
        bool onDeck;
    } cases[] = {
        {"a deck above the ground is nearer", 5000.0f, false, true},
        {"a deck below the ground is farther", 10000.0f, false, false},
        {"a dungeon map picks the terrain only", 5000.0f, true, false},
    };
    for (const Case& c : cases) {
        map.SetDungeon(c.dungeon);
        // Each ray starts at z 3000 and points down with a length of 8000, enough to reach both
        // decks and the ground.
        CGraphicBase::PickRay.Set(D3DXVECTOR3(c.x, -5000.0f, 3000.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f), 8000.0f);
        D3DXVECTOR3 point;
        ASSERT_TRUE(map.GetPickingPoint(&point)) << c.name;
        // The terrain height is looked up at map y 5000, which is the negation of the ray's world
        // y.
        const float ground = map.GetTerrainHeight(c.x, 5000.0f);
        if (c.onDeck) {
            EXPECT_FLOAT_EQ(point.z, 1000.0f) << c.name;
        } else {
            EXPECT_LE(point.z, ground) << c.name;
            EXPECT_GT(point.z, ground - 5.0f) << c.name;
        }
    }
    // The saved ray is restored so later tests see the original.
    CGraphicBase::PickRay = saved;
}

TEST_F(MapOutdoorHeightTest, TheTerrainNumberIsTheWindowSlotUnderAPosition) {
    CMapOutdoor& map = LoadMap(100.0f, 100.0f);
    uint8_t slot = 99;
    // With the window loaded round (100, 100), this position falls in slot 8 and the player's own
    // position in slot 4.
    EXPECT_TRUE(map.GetTerrainNum(30000.0f, -30000.0f, &slot));
    EXPECT_EQ(slot, 8);
    EXPECT_TRUE(map.GetTerrainNum(100.0f, 100.0f, &slot));
    EXPECT_EQ(slot, 4);
    EXPECT_FALSE(map.GetTerrainNum(60000.0f, 100.0f, &slot)) << "two sectors away";
    CTerrain* terrain = nullptr;
    // Slot 9 is beyond the window's slots 0 to 8; slot 0 is inside the window but holds no
    // terrain, and both calls fail and leave the pointer null.
    EXPECT_FALSE(map.GetTerrainPointer(9, &terrain));
    EXPECT_FALSE(map.GetTerrainPointer(0, &terrain)) << "an empty slot";
    EXPECT_EQ(terrain, nullptr);
}

}  // namespace
