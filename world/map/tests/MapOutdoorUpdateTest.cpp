/*
 * Drives an outdoor map through player moves and clock steps, and checks what it keeps in memory.
 * The checks cover which sectors and areas stay loaded or wait in the delete queues, and how
 * queued parts are freed one at a time on a millisecond clock the test replaces. They also cover
 * when and how patch proxies are assigned terrain slots and patch numbers, and how monster areas
 * are kept. At turns a sector and cell into a map position, MoveTo hands it to the manager's
 * update with y negated, and Holds looks up sectors by their coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Random.h"
#include "platform/os/Clock.h"
#include "world/map/Area.h"
#include "world/map/Terrain.h"
#include "world/map/tests/MapFixture.h"

namespace {

using maptest::MapFixture;
using maptest::SMapText;

// 25600 / 200 gives 128 cells to a sector's side. At 16 cells (3200 units) to a patch, a sector is
// 8 patches wide.
constexpr float kSector = 25600.0f;
constexpr float kCell = 200.0f;

// The map position of cell (cx, cy) of sector (sx, sy), a little inside the cell.
std::pair<float, float> At(int sx, int sy, int cx, int cy) {
    // The 10-unit offset keeps the position off cell and sector borders, so the sector and cell it
    // falls in are unambiguous.
    return {sx * kSector + cx * kCell + 10.0f, sy * kSector + cy * kCell + 10.0f};
}

template <typename T>
bool Holds(const std::vector<T*>& list, int sx, int sy) {
    return std::any_of(list.begin(), list.end(), [&](T* item) {
        uint16_t x = 0, y = 0;
        // The branch is chosen at compile time, so each instantiation only calls its own type's
        // getter: terrains by sector coordinate, areas by coordinate.
        if constexpr (std::is_same_v<T, CTerrain>)
            item->GetSectorCoordinate(&x, &y);
        else
            item->GetCoordinate(&x, &y);
        return x == sx && y == sy;
    });
}

class MapOutdoorUpdateTest : public MapFixture {
protected:
    void TearDown() override {
        // The clock source captures this fixture, so it is cleared before the fixture goes.
        os::SetMillisecondSource(nullptr);
        MapFixture::TearDown();
    }
    // The player at cell (cx, cy) of sector (sx, sy), as the background passes it (world y).
    void MoveTo(int sx, int sy, int cx, int cy) {
        const auto [x, y] = At(sx, sy, cx, cy);
        m_manager->UpdateMap(x, -y, 0.0f);
    }
    CMapOutdoor& Map() { return *m_manager->GetMapOutdoor(); }

    // The fake clock in milliseconds, read only once a test installs it as the source.
    uint32_t m_now = 1000;
};

TEST_F(MapOutdoorUpdateTest, TenHeldSectorsQueueTheFarSideOfTheWindowAndReloadWhenWalkedInto) {
    CMapManager& manager = Manager(MapFiles("map_test", 5, 2, SMapText().Size("5 2")));
    const auto [x, y] = At(0, 0, 10, 10);
    ASSERT_TRUE(manager.LoadMap("map_test", x, y, 0.0f));
    EXPECT_EQ(TerrainCount(), 4);

    // Back and forth across one border loads nothing new.
    MoveTo(1, 0, 10, 10);
    // A copy of the pointers, compared below to show that the crossings freed and reloaded
    // nothing.
    const std::vector<CTerrain*> held = Map().GetTerrainList();
    ASSERT_EQ(held.size(), 6u);
    // Cell 120 of sector 0 and cell 2 of sector 1 lie on either side of their shared border.
    for (int i = 0; i < 3; ++i) {
        MoveTo(0, 0, 120, 10);
        MoveTo(1, 0, 2, 10);
    }
    EXPECT_EQ(Map().GetTerrainList(), held);

    // Ten held, and the player in patch column 6 (cell 96) of sector 2: the sectors at
    // sx = 0 are queued, those at sx = 4 are kept.
    MoveTo(4, 0, 10, 10);
    // With the player in sector 4, all ten sectors of the 5 x 2 map are held.
    EXPECT_EQ(TerrainCount(), 10);
    EXPECT_TRUE(Map().GetTerrainDeleteQueue().empty()) << "nothing lies beyond the near side";
    MoveTo(2, 0, 96, 10);
    const CMapOutdoor& map = Map();
    // From sector 2, the two sectors at sx = 0 leave the list: 10 - 2 = 8.
    EXPECT_EQ(TerrainCount(), 8);
    EXPECT_EQ(map.GetTerrainDeleteQueue().size(), 2u);
    EXPECT_TRUE(Holds(map.GetTerrainDeleteQueue(), 0, 0));
    EXPECT_TRUE(Holds(map.GetTerrainDeleteQueue(), 0, 1));
    EXPECT_TRUE(Holds(map.GetTerrainList(), 4, 0));
    EXPECT_TRUE(Holds(map.GetTerrainList(), 4, 1));
    EXPECT_FALSE(Holds(map.GetTerrainList(), 0, 0));
    // Their areas go to a queue of their own.
    EXPECT_EQ(map.GetAreaDeleteQueue().size(), 2u);
    EXPECT_TRUE(Holds(map.GetAreaDeleteQueue(), 0, 1));

    // Walking back into a queued sector loads it again from its files.
    const CTerrain* queued = map.GetTerrainDeleteQueue().front();
    MoveTo(1, 0, 10, 10);
    EXPECT_TRUE(Holds(map.GetTerrainList(), 0, 0));
    for (const CTerrain* terrain : map.GetTerrainList()) EXPECT_NE(terrain, queued);
    CTerrain* slot = nullptr;
    // Slots form a 3 x 3 grid round the player's sector, numbered row by row. Slot 3 is the one to
    // its left: here sector (0, 0), with the player in (1, 0).
    ASSERT_TRUE(map.GetTerrainPointer(3, &slot));
    uint16_t sx = 9, sy = 9;
    slot->GetSectorCoordinate(&sx, &sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
}

TEST_F(MapOutdoorUpdateTest, TheDeleteQueuesGiveBackOnePartPer60001Milliseconds) {
    // Every call of the clock reads m_now, so the test steps time by hand.
    os::SetMillisecondSource([this] { return m_now; });
    CMapManager& manager = Manager(MapFiles("map_test", 5, 2, SMapText().Size("5 2")));
    const auto [x, y] = At(0, 0, 10, 10);
    ASSERT_TRUE(manager.LoadMap("map_test", x, y, 0.0f));
    MoveTo(4, 0, 10, 10);
    MoveTo(2, 0, 96, 10);
    CMapOutdoor& map = Map();
    const auto queued = [&map] { return map.GetTerrainDeleteQueue().size() + map.GetAreaDeleteQueue().size(); };
    // Two terrains and two areas are queued.
    ASSERT_EQ(queued(), 4u);

    // The clock is shared by every map of the process: wait for one deletion to learn it.
    while (queued() == 4u) {
        m_now += CMapOutdoor::kDeleteQueueDelay;
        map.UpdateDeleteQueues();
    }
    EXPECT_EQ(queued(), 3u);
    // One millisecond short of the delay since the last deletion, so nothing goes.
    m_now += CMapOutdoor::kDeleteQueueDelay - 1;
    map.UpdateDeleteQueues();
    EXPECT_EQ(queued(), 3u) << "60000 ms later";
    m_now += 1;
    map.UpdateDeleteQueues();
    // The delay is reached exactly, so the next part goes; both parts freed so far were terrains.
    EXPECT_EQ(queued(), 2u);
    EXPECT_TRUE(map.GetTerrainDeleteQueue().empty()) << "terrains go first";
    m_now += CMapOutdoor::kDeleteQueueDelay;
    // A move within the same sector, after a full delay, frees the next part through the update
    // alone.
    MoveTo(2, 0, 100, 10);
    EXPECT_EQ(queued(), 1u) << "the update runs the queues";
}

TEST_F(MapOutdoorUpdateTest, PatchesAreReassignedOnlyWhenThePlayerLeavesA3200UnitSquare) {
    // A radius of 32 cells is 2 patches, so the window is 4 x 4 = 16 patches.
    CMapManager& manager = Manager(MapFiles("map_test", 3, 3, SMapText().Size("3 3").Radius("32")));
    const auto [x, y] = At(1, 1, 20, 20);
    ASSERT_TRUE(manager.LoadMap("map_test", x, y, 0.0f));
    CMapOutdoor& map = Map();
    auto& proxies = map.GetPatchProxies();
    const auto used = [&proxies] {
        return std::count_if(proxies.begin(), proxies.end(), [](auto& p) { return p.isUsed(); });
    };
    EXPECT_EQ(used(), 16);
    int32_t px = 0, py = 0;
    map.GetCurrentPatch(&px, &py);
    // Cell 20 lies in patch 1, which covers cells 16 to 31.
    EXPECT_EQ(px, 1);
    EXPECT_EQ(py, 1);

    // Clearing every flag lets the test see whether the next update assigns any proxy again.
    for (auto& proxy : proxies) proxy.SetUsed(false);
    // Cell 31 is still in patch 1.
    MoveTo(1, 1, 31, 17);
    EXPECT_EQ(used(), 0) << "same square: nothing reassigned";
    // Cell 32 starts patch 2.
    MoveTo(1, 1, 32, 17);
    EXPECT_EQ(used(), 16);
    map.GetCurrentPatch(&px, &py);
    EXPECT_EQ(px, 2);
}

TEST_F(MapOutdoorUpdateTest, AssignPatchesWalksWholePatchesOfTheWindow) {
    // A proxy given by window column and row, with the terrain slot (a 3 x 3 grid, 4 being the
    // sector it is called for) and the patch number row * 8 + column in that sector that it has to
    // carry.
    struct Probe {
        int column, row;
        uint8_t slot;
        int16_t patch;
    };
    struct Case {
        const char* radius;
        int cellX, cellY;
        int used;
        std::vector<Probe> probes;
    } cases[] = {
        // 128 cells round the centre of the middle sector: 16 x 16 whole patches.
        {"128", 64, 64, 256, {{0, 0, 0, 4 * 8 + 4}, {15, 15, 8, 3 * 8 + 3}, {4, 4, 4, 0}}},
        // 40 is no multiple of 16: the first piece [-40, -32) stays in patch 5 of the sector
        // before, the next [-32, -16) is patch 6; 6 x 6 pieces in all.
        {"40", 0, 0, 36, {{0, 0, 0, 5 * 8 + 5}, {1, 1, 0, 6 * 8 + 6}, {3, 3, 4, 0}, {5, 5, 4, 2 * 8 + 2}}},
    };
    // Traced for 128: the window spans cells -64 to 191 round cell 64. Column 0 is cells -64 to
    // -49, which is cell 64 of the sector before on both axes, so patch 4 * 8 + 4 in slot 0.
    // Column 15 is cells 48 to 63 of the sector after, so patch 3 * 8 + 3 in slot 8.
    for (const Case& c : cases) {
        m_manager.reset();
        CMapManager& manager = Manager(MapFiles("map_test", 3, 3, SMapText().Size("3 3").Radius(c.radius)));
        const auto [x, y] = At(1, 1, 0, 0);
        ASSERT_TRUE(manager.LoadMap("map_test", x, y, 0.0f));
        CMapOutdoor& map = Map();
        // Called directly with cells counted in sector (1, 1), independent of the update's own
        // call.
        map.AssignPatches(c.cellX, c.cellY);
        const auto& proxies = map.GetPatchProxies();
        const int side = map.GetPatchCountPerSide();
        EXPECT_EQ(std::count_if(proxies.begin(), proxies.end(), [](auto& p) { return p.isUsed(); }), c.used)
            << c.radius;
        for (const Probe& probe : c.probes) {
            // Proxies are stored row by row, with side proxies to a row.
            const CTerrainPatchProxy& proxy = proxies[probe.column + probe.row * side];
            EXPECT_TRUE(proxy.isUsed()) << c.radius;
            EXPECT_EQ(proxy.GetTerrainNum(), probe.slot) << c.radius << " " << probe.column << "," << probe.row;
            EXPECT_EQ(proxy.GetPatchNum(), probe.patch) << c.radius << " " << probe.column << "," << probe.row;
        }
        EXPECT_GT(map.GetQuadTreeRoot()->radius, 0.0f) << "the spheres follow the patches";
        // Far off the window no proxy is used, and no patch index outside 0..7 is asked for.
        for (const auto& [cx, cy] : {std::pair{-400, 10}, {10, 900}, {-300, -300}}) {
            map.AssignPatches(cx, cy);
            EXPECT_EQ(std::count_if(proxies.begin(), proxies.end(), [](auto& p) { return p.isUsed(); }), 0);
        }
    }
}

TEST_F(MapOutdoorUpdateTest, MonsterAreasResetAndGoWithTheMap) {
    CMapManager& manager = Manager(MapFiles("map_test", 1, 1, SMapText().Size("1 1")));
    ASSERT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f));
    CMapOutdoor& map = Map();
    CMonsterAreaInfo* area = map.AddMonsterAreaInfo();
    EXPECT_EQ(area->GetLeft(), 0) << "origin -1 and half size -1";
    EXPECT_EQ(area->GetRight(), -2);
    EXPECT_EQ(area->GetName(1), "\xC0\xCC\xB8\xA7\xBE\xF8\xC0\xBD");
    EXPECT_EQ(area->GetDirectionVector(), D3DXVECTOR2(0.0f, 1.0f));
    area->SetOrigin(1000, 2000);
    area->SetSize(50, 20);
    area->SetSpawnCount(20);
    // Twenty points, each within the origin plus or minus the size on each axis: 1000 ± 50 and
    // 2000 ± 20.
    ASSERT_EQ(area->GetSpawnPoints().size(), 20u);
    for (const auto& point : area->GetSpawnPoints()) {
        EXPECT_TRUE(point.x >= 950 && point.x <= 1050 && point.y >= 1980 && point.y <= 2020);
    }
    struct Direction {
        uint8_t kind;
        float x, y;
    } directions[] = {{1, 0.0f, 1.0f}, {9, 0.0f, 1.0f}, {3, 1.0f, 0.0f}, {5, 0.0f, -1.0f}, {7, -1.0f, 0.0f}};
    for (const Direction& d : directions) {
        area->SetDirection(d.kind);
        EXPECT_NEAR(area->GetDirectionVector().x, d.x, 1e-6f) << int(d.kind);
        EXPECT_NEAR(area->GetDirectionVector().y, d.y, 1e-6f) << int(d.kind);
    }
    // Reset empties the spawn points, but the area stays with the map until Destroy.
    area->Reset();
    EXPECT_TRUE(area->GetSpawnPoints().empty());
    EXPECT_EQ(map.GetMonsterAreaInfoCount(), 1u);
    map.Destroy();
    EXPECT_EQ(map.GetMonsterAreaInfoCount(), 0u);
}

}  // namespace
