/*
 * Tests CMapManager and CMapOutdoor against maps that MapFixture writes in memory. Each case
 * builds the files, serves them through Manager, runs LoadMap or UpdateMap, and checks the result,
 * the log read through NewErrors, the loaded window and the ground queries. Table-driven tests
 * reset m_manager before each entry, because Manager only builds a manager when none exists;
 * without the reset, state from one entry would carry into the next. NewErrors is called just
 * before the step under test, so only that step's log lines are matched. The last tests cover
 * ParseAtlasInfo and the manager's atlas file with its fallback.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "world/actor/ActorWorld.h"
#include "world/map/Terrain.h"
#include "world/map/tests/MapFixture.h"

namespace {

using maptest::MapFixture;
using maptest::SMapText;

// One sector's side in world units. A position such as 2 * kSector + 400 lands in the third sector
// column.
constexpr float kSector = 25600.0f;

// The error log holds other lines too, so the expected messages are matched as substrings.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds no state of its own; every test uses the fixture's manager and error tracking.
class MapManagerTest : public MapFixture {};

TEST_F(MapManagerTest, OutdoorAndInvalidTypesLoadOthersAreRefused) {
    // Each case gives the map type written to MapProperty.txt, whether LoadMap succeeds, and a log
    // substring expected on failure. "Invalid" loads just like "Outdoor".
    struct Case {
        const char* mapType;  // null: no property file
        bool loads;
        const char* error;
    } cases[] = {
        {"Outdoor", true, nullptr},
        {"Invalid", true, nullptr},
        {"Indoor", false, "CMapManager::LoadMap() Indoor Map Load Failed"},
        {"Cave", false, "CMapManager::LoadMap() Invalid Map Type"},
        {nullptr, false, "CMapManager::LoadMap() Invalid Map Type"},
    };
    for (const Case& c : cases) {
        SMapText text;
        if (c.mapType) text.mapType = c.mapType;
        maptool::CMapFiles files = MapFiles("map_test", 2, 2, text);
        // For the case without a type, the whole file set is replaced by one written for another
        // map name, so "map_test" has no property file and no settings at all.
        if (!c.mapType) files = MapFiles("elsewhere", 2, 2);
        m_manager.reset();
        CMapManager& manager = Manager(files);
        // Drops what serving and creating the map logged, so only LoadMap's errors are compared.
        NewErrors();
        EXPECT_EQ(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f), c.loads) << (c.mapType ? c.mapType : "none");
        EXPECT_EQ(manager.IsMapReady(), c.loads);
        if (c.error) {
            EXPECT_TRUE(Contains(NewErrors(), c.error)) << c.error;
        }
        // A loaded 2 x 2 map holds all four sectors in its window; a refused map holds none.
        EXPECT_EQ(TerrainCount(), c.loads ? 4 : 0);
    }
}

// The manager is built directly, not through Manager(), so CreateMap never ran and LoadMap has no
// map object to fill.
TEST_F(MapManagerTest, LoadMapWithoutAMapObjectIsRefused) {
    Serve(MapFiles("map_test", 2, 2));
    CMapManager manager;
    EXPECT_FALSE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Contains(NewErrors(), "CMapManager::LoadMap(map_test) - no map object"));
    EXPECT_FALSE(manager.IsMapCreated());
}

// Each case breaks Setting.txt in one way. LoadMap still returns true and the map is ready, but
// three log lines are expected: the LoadSetting prefix naming the file, the specific cause, and
// the Load failure line. A MapSize with one value ("2") is reported the same way as a missing
// mapsize key, and key names appear lowercased.
TEST_F(MapManagerTest, ABadSettingFileIsLoggedAndTheMapLoadsEmpty) {
    struct Case {
        SMapText text;
        const char* error;
    } cases[] = {
        {SMapText().Without("ScriptType"), "FIND 'scripttype' - FAILED"},
        {SMapText().Without("ViewRadius"), "FIND 'viewradius' - FAILED"},
        {SMapText().Without("CellScale"), "FIND 'cellscale' - FAILED"},
        {SMapText().Without("HeightScale"), "FIND 'heightscale' - FAILED"},
        {SMapText().Without("MapSize"), "FIND 'mapsize' - FAILED"},
        {SMapText().Without("TextureSet"), "FIND 'textureset' - FAILED"},
        {SMapText().Size("2"), "FIND 'mapsize' - FAILED"},
        {SMapText().Radius("0"), "VIEWRADIUS IS NOT GREATER THAN 0"},
        {SMapText().Radius("-16"), "VIEWRADIUS IS NOT GREATER THAN 0"},
        {SMapText().Textures("absent.txt"), "LOAD TEXTURE SET(textureset/absent.txt) ERROR"},
    };
    for (const Case& c : cases) {
        m_manager.reset();
        CMapManager& manager = Manager(MapFiles("map_test", 2, 2, c.text));
        NewErrors();
        EXPECT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f)) << c.error;
        EXPECT_TRUE(manager.IsMapReady());
        const std::string errors = NewErrors();
        // The prefix names the file as read from the map folder, "map_test/Setting.txt".
        EXPECT_TRUE(Contains(errors, "MapOutdoor::LoadSetting(c_szFileName=map_test/Setting.txt) - ")) << errors;
        EXPECT_TRUE(Contains(errors, c.error)) << c.error << "\n" << errors;
        EXPECT_TRUE(Contains(errors, "CMapOutdoor::Load : LoadSetting(map_test/Setting.txt) Failed"));
    }
    // The wrong script type is refused after the view radius and map size were checked for.
    m_manager.reset();
    // A second Setting.txt under the same path is the one read: every key is present, but
    // ScriptType is AreaSetting.
    maptool::CMapFiles files = MapFiles("map_test", 2, 2);
    files.Add("map_test/Setting.txt", maptest::Bytes("ScriptType AreaSetting\r\nViewRadius 128\r\nCellScale 200\r\n"
                                                     "HeightScale 1\r\nMapSize 2 2\r\nTextureSet test.txt\r\n"));
    CMapManager& manager = Manager(files);
    EXPECT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Contains(NewErrors(), "- Resourse Type ERROR"));
    // The refused file leaves the view radius at 0, even though it had ViewRadius 128.
    EXPECT_EQ(manager.GetMapOutdoor()->GetViewRadius(), 0);
}

// The sizes cover a zero width, a width of 300 (above 256) and a negative width. Each one leaves a
// 0 x 0 map with no terrains, while LoadMap still reports success.
TEST_F(MapManagerTest, AMapSizeOutsideOneTo256LeavesTheMapWithoutSectors) {
    for (const char* size : {"0 10", "300 4", "-1 2"}) {
        m_manager.reset();
        CMapManager& manager = Manager(MapFiles("map_test", 2, 2, SMapText().Size(size)));
        EXPECT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f));
        // Starting at -1 shows that GetMapSize really wrote 0 rather than leaving the values
        // untouched.
        int16_t width = -1, height = -1;
        manager.GetMapOutdoor()->GetMapSize(&width, &height);
        EXPECT_EQ(width, 0) << size;
        EXPECT_EQ(height, 0) << size;
        EXPECT_EQ(TerrainCount(), 0);
        // Every ground query answers as outside the map.
        int32_t water = 0;
        EXPECT_EQ(manager.GetTerrainHeight(100.0f, 100.0f), 0.0f);
        EXPECT_FALSE(manager.isAttrOn(100, 100, 0xFF));
        EXPECT_FALSE(manager.GetWaterHeight(100, 100, &water));
        D3DXVECTOR3 normal;
        EXPECT_FALSE(manager.GetNormal(100, 100, &normal));
        // 0xFFFFFFFF is the shadow colour answered wherever no loaded sector covers the point.
        EXPECT_EQ(manager.GetShadowMapColor(100.0f, 100.0f), 0xFFFFFFFFu);
    }
}

// A bare name gets the "textureset/" prefix. Names already starting with it, with either slash and
// in either case, are used as given, so all four spellings reach textureset/test.txt.
TEST_F(MapManagerTest, ATextureSetNameGetsTheFolderPrefixUnlessItHasIt) {
    for (const char* name : {"test.txt", "textureset/test.txt", "textureset\\test.txt", "TextureSet/test.txt"}) {
        m_manager.reset();
        CMapManager& manager = Manager(MapFiles("map_test", 1, 1, SMapText().Textures(name)));
        NewErrors();
        EXPECT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
        EXPECT_FALSE(Contains(NewErrors(), "LOAD TEXTURE SET")) << name;
        // The same count for every spelling shows the same set was loaded each time.
        EXPECT_EQ(manager.GetMapOutdoor()->GetTextureSet().GetTextureCount(), 3u) << name;
    }
}

TEST_F(MapManagerTest, TheEnvironmentFileComesFromTheMapFolderOrTheEnvironmentFolder) {
    // Without an Environment key, the default file is the map name's last two characters plus
    // ".msenv" in the environment folder: "forest_01" gives "01", "dungeon_07" gives "07", and
    // "a", being shorter, is used whole. A key names a file that is taken from the settings'
    // folder when it exists there, and otherwise from the environment folder.
    struct Case {
        const char* map;
        const char* parent;
        const char* environmentKey;   // null: no key
        const char* fileInMapFolder;  // null: none
        const char* path;
    } cases[] = {
        {"forest_01", nullptr, nullptr, nullptr, "d:/dorn work/environment/01.msenv"},
        {"a", nullptr, nullptr, nullptr, "d:/dorn work/environment/a.msenv"},
        {"map_test", nullptr, "day.msenv", nullptr, "d:/dorn work/environment/day.msenv"},
        {"map_test", nullptr, "day.msenv", "map_test/day.msenv", "map_test/day.msenv"},
        // With a parent, "Setting.txt" and the environment file come from the parent's folder,
        // the default name from the map's own name.
        {"dungeon_07", "parent_map", "cave.msenv", "parent_map/cave.msenv", "parent_map/cave.msenv"},
        {"dungeon_07", "parent_map", nullptr, nullptr, "d:/dorn work/environment/07.msenv"},
    };
    for (const Case& c : cases) {
        SMapText text;
        if (c.parent) text.parentMapName = c.parent;
        if (c.environmentKey) text.extraSettingLines = std::string("Environment ") + c.environmentKey + "\r\n";
        maptool::CMapFiles files = MapFiles(c.map, 1, 1, text);
        // Any content will do; these cases only need the file to exist in that folder.
        if (c.fileInMapFolder) files.Add(c.fileInMapFolder, maptest::Bytes("Reserved 0\r\n"));
        m_manager.reset();
        CMapManager& manager = Manager(files);
        ASSERT_TRUE(manager.LoadMap(c.map, 0.0f, 0.0f, 0.0f)) << c.map;
        EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentFilePath(), c.path) << c.map;
        // The sectors were read from the settings' folder.
        EXPECT_EQ(TerrainCount(), 1) << c.map;
    }
}

// A bare "Environment" key is logged, and the default name is derived as if there were no key:
// "map_test" gives "st".
TEST_F(MapManagerTest, AnEnvironmentKeyWithoutAValueIsLoggedAndLoadingGoesOn) {
    CMapManager& manager = Manager(MapFiles("map_test", 1, 1, SMapText().Lines("Environment\r\n")));
    EXPECT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Contains(NewErrors(),
                         "CMapOutdoor::LoadSetting(c_szFileName=map_test/Setting.txt) - Failed to load "
                         "environment data"));
    EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentFilePath(), "d:/dorn work/environment/st.msenv");
    EXPECT_EQ(TerrainCount(), 1);
}

// Slots number the 3 x 3 window row by row, with the player's sector in slot 4, east +1 and south
// +3. At sector (0, 0) of a 4 x 4 map, only slots 4, 5, 7 and 8 fall inside the map. At (3, 3)
// only 0, 1, 3 and 4 do, and the point past the map gives the same set.
TEST_F(MapManagerTest, TheWindowHoldsTheSectorsRoundThePlayerInTheirSlots) {
    struct Case {
        int width, height;
        float x, y;
        std::vector<int> slots;
    } cases[] = {
        {4, 4, 100.0f, 100.0f, {4, 5, 7, 8}},                    // corner
        {4, 4, 4 * kSector - 1, 4 * kSector - 1, {0, 1, 3, 4}},  // far corner
        {1, 1, 100.0f, 100.0f, {4}},                             // 1 x 1
        {3, 3, 1.5f * kSector, 1.5f * kSector, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {4, 4, 9 * kSector, -9 * kSector, {0, 1, 3, 4}},  // past the map: clamped to the last sector
    };
    for (const Case& c : cases) {
        m_manager.reset();
        CMapManager& manager = Manager(MapFiles(
            "map_test", c.width, c.height, SMapText().Size(std::to_string(c.width) + " " + std::to_string(c.height))));
        ASSERT_TRUE(manager.LoadMap("map_test", c.x, c.y, 0.0f));
        std::vector<int> slots;
        // Going up to slot 9, one past the nine window slots, checks that a slot out of range
        // reports no terrain.
        for (uint8_t slot = 0; slot < 10; ++slot) {
            CTerrain* terrain = nullptr;
            CArea* area = nullptr;
            if (manager.GetMapOutdoor()->GetTerrainPointer(slot, &terrain)) slots.push_back(slot);
            // A slot has an area exactly when it has a terrain.
            EXPECT_EQ(terrain != nullptr, manager.GetMapOutdoor()->GetAreaPointer(slot, &area));
        }
        EXPECT_EQ(slots, c.slots) << c.width << "x" << c.height << " at " << c.x;
        EXPECT_EQ(TerrainCount(), static_cast<int>(c.slots.size()));
    }
}

// Moving from sector (0, 0) to (1, 0) widens the window to sector columns 0..2 over rows 0..1,
// which is 6 sectors. Coming back unloads nothing, so the count stays at 6.
TEST_F(MapManagerTest, MovingLoadsOnlyTheNewSectorsAndAReloadAtTheSameSectorLoadsThemAgain) {
    CMapManager& manager = Manager(MapFiles("map_test", 4, 4, SMapText().Size("4 4")));
    ASSERT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f));
    CMapOutdoor& map = *manager.GetMapOutdoor();
    EXPECT_EQ(TerrainCount(), 4);

    // One sector east: the third column joins; back: nothing new, the east column stays held.
    EXPECT_TRUE(manager.UpdateMap(kSector + 100.0f, -100.0f, 0.0f));
    EXPECT_EQ(TerrainCount(), 6);
    int16_t x = 0, y = 0;
    map.GetCurrentSector(&x, &y);
    EXPECT_EQ(x, 1);
    map.GetPreviousSector(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(manager.UpdateMap(100.0f, -100.0f, 0.0f));
    EXPECT_EQ(TerrainCount(), 6);
    // Back at (0, 0), slot 6 would be sector (-1, 1), outside the map, so it is empty; a null
    // out-pointer is accepted here.
    EXPECT_FALSE(map.GetTerrainPointer(6, nullptr));
    CTerrain* terrain = nullptr;
    // Slot 5 is the east neighbour, sector (1, 0).
    ASSERT_TRUE(map.GetTerrainPointer(5, &terrain));
    uint16_t sx = 0, sy = 0;
    terrain->GetSectorCoordinate(&sx, &sy);
    EXPECT_EQ(sx, 1);
    EXPECT_EQ(sy, 0);

    // Loading again where the player stands loads the window again.
    ASSERT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f));
    // A full LoadMap drops the column-2 sectors that were still held after the move.
    EXPECT_EQ(TerrainCount(), 4);
    // PlaneSector's height at x = 400 is cell 400 / 200 = 2, so 100 + 10 * 2 = 120.
    EXPECT_EQ(manager.GetTerrainHeight(400.0f, 100.0f), 120.0f);
}

TEST_F(MapManagerTest, GroundQueriesFollowTheWindowAndTheMapEdges) {
    maptool::CMapFiles files = MapFiles("map_test", 4, 4, SMapText().Size("4 4"));
    maptool::SSectorData sector = maptest::PlaneSector();
    // Attribute cells are 100 units wide, so (5, 6) is hit by the point (550, 650). Water cells
    // are 200 units wide, so (2, 3) is hit by (410, 610), and raw height 600 reads back as 300.
    sector.Attribute(5, 6) = 0x01;
    sector.Attribute(255, 255) = 0x01;
    sector.waterHeights = {600};
    sector.WaterId(2, 3) = 0;
    sector.Shadow(0, 0) = 0x0000;
    // These calls rewrite the plane files of sectors (0, 0) and (3, 3) with the edited sector.
    maptest::AddSector(files, "map_test", 0, 0, sector);
    maptest::AddSector(files, "map_test", 3, 3, sector);
    CMapManager& manager = Manager(files);

    // Before the first load the map object exists but is not ready.
    EXPECT_TRUE(manager.IsMapCreated());
    EXPECT_FALSE(manager.IsMapReady());
    NewErrors();
    // Before the first load, the queries answer 0 or false and, unlike a manager with no map
    // object, log nothing.
    EXPECT_EQ(manager.GetTerrainHeight(400.0f, 100.0f), 0.0f);
    int32_t notReady = 0;
    EXPECT_FALSE(manager.GetWaterHeight(2 * 200 + 10, 3 * 200 + 10, &notReady));
    EXPECT_FALSE(manager.isAttrOn(550, 650, 1));
    EXPECT_EQ(NewErrors(), "");

    ASSERT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f));
    D3DXVECTOR3 normal;
    int32_t water = 0;
    const float edge = 4 * kSector;
    // Each query runs as the table is built, right after the load at sector (0, 0), while the
    // window holds sectors 0..1 in both axes. A negative y misses the blocked cell, yet the height
    // answers the same for y and -y. Sector (3, 3)'s edited cells lie outside this window.
    struct Query {
        const char* what;
        bool result;
        bool expected;
    } queries[] = {
        {"blocked cell", manager.isAttrOn(550, 650, 1), true},
        {"blocked cell, float", manager.isAttrOn(550.9f, 650.9f, 1), true},
        {"free cell", manager.isAttrOn(450, 650, 1), false},
        {"negative y", manager.isAttrOn(550, -650, 1), false},
        {"water cell", manager.GetWaterHeight(2 * 200 + 10, 3 * 200 + 10, &water) && water == 300, true},
        {"dry cell", manager.GetWaterHeight(10, 10, &water), false},
        {"two sectors away: no attribute", manager.isAttrOn(2 * 25600 + 550, 650, 1), false},
        {"two sectors away: no height", manager.GetTerrainHeight(2 * kSector + 400.0f, 100.0f) == 0.0f, true},
        {"far edge: in range, never loaded", manager.isAttrOn(static_cast<int32_t>(edge), 100, 1), false},
        {"far edge water", manager.GetWaterHeight(static_cast<int32_t>(edge), 100, &water), false},
        {"height at (x, y)", manager.GetTerrainHeight(400.0f, 100.0f) == 120.0f, true},
        {"height at (x, -y)", manager.GetTerrainHeight(400.0f, -100.0f) == 120.0f, true},
        {"normal inside", manager.GetNormal(400, 100, &normal), true},
        {"normal two sectors away", manager.GetNormal(3 * 25600 + 10, 10, &normal), false},
        {"shadow", manager.GetShadowMapColor(10.0f, 10.0f) != 0xFFFFFFFFu, true},
        {"shadow two sectors away", manager.GetShadowMapColor(2 * kSector + 10.0f, 10.0f) == 0xFFFFFFFFu, true},
        {"shadow behind the map", manager.GetShadowMapColor(-10.0f, 10.0f) == 0xFFFFFFFFu, true},
        {"height of no number", manager.GetTerrainHeight(std::nanf(""), 1e30f) == 0.0f, true},
        {"attribute far past the map", manager.isAttrOn(1e30f, -1e30f, 1), false},
        {"shadow of no number", manager.GetShadowMapColor(std::nanf(""), 0.0f) == 0xFFFFFFFFu, true},
    };
    for (const Query& query : queries) EXPECT_EQ(query.result, query.expected) << query.what;

    // At the far corner the normal comes from sector W - 1 at local 0 (not the last column).
    ASSERT_TRUE(manager.LoadMap("map_test", edge - 1.0f, edge - 1.0f, 0.0f));
    CTerrain* corner = nullptr;
    ASSERT_TRUE(manager.GetMapOutdoor()->GetTerrainPointer(4, &corner));
    D3DXVECTOR3 atLocalZero, atEdge;
    ASSERT_TRUE(corner->GetNormal(0, 0, &atLocalZero));
    ASSERT_TRUE(manager.GetNormal(static_cast<int32_t>(edge), static_cast<int32_t>(edge), &atEdge));
    EXPECT_EQ(atEdge, atLocalZero);
    EXPECT_TRUE(manager.isAttrOn(static_cast<int32_t>(edge) - 50, static_cast<int32_t>(edge) - 50, 1));
}

// Creating the manager registers it as the process-wide physics world, and destroying it clears
// that registration. Collision checks take world positions whose y is negated into map y.
TEST_F(MapManagerTest, TheManagerIsThePhysicsWorldAndTheProjectilesTerrain) {
    maptool::CMapFiles files = MapFiles("map_test", 1, 1, SMapText().Size("1 1"));
    maptool::SSectorData sector = maptest::PlaneSector();
    sector.Attribute(5, 6) = 0x01;
    maptest::AddSector(files, "map_test", 0, 0, sector);
    CMapManager& manager = Manager(files);
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), &manager);
    // Not ready yet: nothing collides.
    EXPECT_FALSE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(550.0f, -650.0f, 0.0f)));
    ASSERT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
    // World y is negated into the map.
    EXPECT_TRUE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(550.0f, -650.0f, 0.0f)));
    EXPECT_FALSE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(550.0f, 650.0f, 0.0f)));
    IFlyTerrain& terrain = manager;
    // x = 1000 is height cell 5, so the height is 100 + 10 * 5 = 150; the negative y is accepted.
    EXPECT_EQ(terrain.GetTerrainHeight(1000.0f, -300.0f), 150.0f);
    m_manager.reset();
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), nullptr);
}

// A manager that never ran CreateMap answers every query with 0, false or 0xFFFFFFFF. Only the
// height and water queries log, naming the call and its arguments; the final empty log shows the
// other calls stay silent.
TEST_F(MapManagerTest, WithoutAMapObjectTheQueriesAnswerNothingAndTheHeightsLog) {
    CMapManager manager;
    int32_t water = 0;
    D3DXVECTOR3 normal;
    EXPECT_EQ(manager.GetTerrainHeight(1.0f, 2.0f), 0.0f);
    EXPECT_TRUE(Contains(NewErrors(), "CMapManager::GetTerrainHeight(1.000000, 2.000000) - "));
    EXPECT_FALSE(manager.GetWaterHeight(1, 2, &water));
    EXPECT_TRUE(Contains(NewErrors(), "CMapManager::GetWaterHeight(1, 2)"));
    EXPECT_FALSE(manager.GetNormal(1, 2, &normal));
    EXPECT_FALSE(manager.isAttrOn(1.0f, 2.0f, 1));
    EXPECT_EQ(manager.GetShadowMapColor(1.0f, 2.0f), 0xFFFFFFFFu);
    EXPECT_FALSE(manager.UpdateMap(1.0f, 2.0f, 0.0f));
    manager.SetEnvironmentFog(true);
    manager.AddShowingPortalID(1);
    EXPECT_EQ(NewErrors(), "");
}

// ViewRadius is cut to 128, with a warning naming the requested value. The patches per side follow
// the kept radius, and both pairs fit radius / 8 + 2 (128 gives 18, 64 gives 10). The proxies form
// a perSide x perSide grid, the quad tree's root ends at column perSide - 1, and level 0 of the
// index buffers holds 574 indices at every radius.
TEST_F(MapManagerTest, AViewRadiusAbove128IsCutAndSizesThePatchMachinery) {
    struct Case {
        const char* radius;
        int32_t kept;
        uint16_t perSide;
    } cases[] = {{"128", 128, 18}, {"64", 64, 10}, {"100000", 128, 18}};
    for (const Case& c : cases) {
        m_manager.reset();
        CMapManager& manager = Manager(MapFiles("map_test", 1, 1, SMapText().Radius(c.radius)));
        NewErrors();
        ASSERT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
        CMapOutdoor& map = *manager.GetMapOutdoor();
        EXPECT_EQ(map.GetViewRadius(), c.kept) << c.radius;
        // The warning is expected only where the kept radius differs from the requested one, which
        // here is only for "100000".
        EXPECT_EQ(Contains(NewErrors(), "VIEWRADIUS " + std::string(c.radius) + " IS ABOVE 128, 128 USED"),
                  c.kept != std::atoi(c.radius));
        EXPECT_EQ(map.GetPatchCountPerSide(), c.perSide);
        EXPECT_EQ(map.GetPatchProxies().size(), static_cast<size_t>(c.perSide) * c.perSide);
        ASSERT_NE(map.GetQuadTreeRoot(), nullptr);
        EXPECT_EQ(map.GetQuadTreeRoot()->x1, c.perSide - 1);
        EXPECT_EQ(map.GetIndexBuffers().GetIndexCount(0), 574u);
    }
    // Destroy takes the machinery down.
    m_manager->GetMapOutdoor()->Destroy();
    // Called on the last case's map, which was fully built.
    EXPECT_EQ(m_manager->GetMapOutdoor()->GetQuadTreeRoot(), nullptr);
    EXPECT_TRUE(m_manager->GetMapOutdoor()->GetPatchProxies().empty());
}

// The name is 97 characters long. Its last two characters, "12", give the default environment
// file.
TEST_F(MapManagerTest, ALongMapNameReadsItsOwnSectorFiles) {
    // Long enough that a fixed-size file name would cut it.
    const std::string name = "map_" + std::string(90, 'x') + "_12";
    CMapManager& manager = Manager(MapFiles(name, 1, 1));
    NewErrors();
    ASSERT_TRUE(manager.LoadMap(name, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(TerrainCount(), 1);
    EXPECT_EQ(manager.GetTerrainHeight(400.0f, 100.0f), 120.0f);
    const std::string errors = NewErrors();
    // No LoadTerrain error means each sector file was found under the full name.
    EXPECT_EQ(errors.find("CMapOutdoor::LoadTerrain("), std::string::npos) << errors;
    EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentFilePath(), "d:/dorn work/environment/12.msenv");
}

// After a child map loads from its parent's folder, a map without a parent must read from its own
// folder again.
TEST_F(MapManagerTest, AChildMapDoesNotKeepAnEarlierMapsParent) {
    maptool::CMapFiles files = MapFiles("child_01", 1, 1, SMapText().Parent("parent_map"));
    maptool::CMapFiles own = MapFiles("own_02", 1, 1);
    // Merges the second map's files into the first set.
    for (const auto& [name, bytes] : own.GetFiles()) files.Add(name, bytes);
    CMapManager& manager = Manager(files);
    ASSERT_TRUE(manager.LoadMap("child_01", 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(manager.GetMapOutdoor()->GetMapFolder(), "parent_map");
    ASSERT_TRUE(manager.LoadMap("own_02", 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(manager.GetMapOutdoor()->GetMapFolder(), "own_02");
    EXPECT_EQ(manager.GetMapOutdoor()->GetName(), "own_02");
}

// Each line holds a name, then baseX, baseY, width and height; the end values are base + size *
// 25600. Lines are skipped if they are blank, whitespace only, short of five tokens, non-numeric,
// partly numeric ("12abc"), out of range, or if their end would overflow 32 bits. Extra tokens
// after the fifth are ignored.
TEST(AtlasInfoTest, LinesAreTokensAndBadLinesAreSkipped) {
    const std::string longName(1000, 'n');
    const std::string text =
        "map_a 0 0 2 3\r\n"
        "\r\n"
        "   \t \n"
        "map_b -25600 51200 1 1 trailing tokens\n"
        "short 1 2 3\n"
        "words x 0 1 1\n"
        "half 12abc 0 1 1\n"
        "huge 2147483647 0 1 1\n"
        "big 99999999999 0 1 1\n" +
        longName + " 5 6 1 2";
    const std::vector<SAtlasRecord> records = ParseAtlasInfo(text);
    // Only map_a, map_b and the long name survive; "huge" drops because 2147483647 + 25600
    // overflows.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].mapName, "map_a");
    EXPECT_EQ(records[0].endX, 2 * 25600);
    EXPECT_EQ(records[0].endY, 3 * 25600);
    EXPECT_EQ(records[1].mapName, "map_b");
    EXPECT_EQ(records[1].baseX, -25600);
    // map_b: endX = -25600 + 1 * 25600 = 0, and endY = 51200 + 25600.
    EXPECT_EQ(records[1].endX, 0);
    EXPECT_EQ(records[1].endY, 51200 + 25600);
    EXPECT_EQ(records[2].mapName, longName);
    EXPECT_EQ(records[2].baseY, 6);
    EXPECT_EQ(records[2].height, 2);
}

// LoadAtlasInfo reads the configured file. When that file is absent, it reads "atlasinfo.txt"
// instead. Either way the records are added after those already held, not in place of them.
TEST_F(MapManagerTest, TheAtlasFallsBackToAtlasInfoAndAppends) {
    maptool::CMapFiles files;
    files.Add("locale/atlas.txt", maptest::Bytes("map_b 100 200 1 1\nmap_c 0 0 4 4\n"));
    CMapManager& manager = Manager(files);
    // The fallback is read by its bare name (a loose file of the installation here).
    m_packs->SetLooseFile("atlasinfo.txt", "map_a 0 0 2 2\n");
    manager.SetAtlasInfoFileName("locale/atlas.txt");
    ASSERT_TRUE(manager.LoadAtlasInfo());
    manager.SetAtlasInfoFileName("locale/absent.txt");
    ASSERT_TRUE(manager.LoadAtlasInfo());
    const std::vector<SAtlasRecord>& atlas = manager.GetAtlasInfo();
    ASSERT_EQ(atlas.size(), 3u);
    EXPECT_EQ(atlas[0].mapName, "map_b");
    // endX = baseX 100 + one sector of 25600.
    EXPECT_EQ(atlas[0].endX, 100 + 25600);
    EXPECT_EQ(atlas[1].mapName, "map_c");
    EXPECT_EQ(atlas[2].mapName, "map_a");

    // With nothing served, loading fails and the records from before remain.
    Serve(maptool::CMapFiles());
    EXPECT_FALSE(manager.LoadAtlasInfo());
    EXPECT_EQ(manager.GetAtlasInfo().size(), 3u);
}

}  // namespace
