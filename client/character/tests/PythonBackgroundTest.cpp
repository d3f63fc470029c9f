/*
 * Tests CPythonBackground on the BackgroundFixture. The areas covered are view-distance sets and
 * the far clip, shadow levels, atlas lookup and warps, dungeon flags, target markers that wait for
 * their ground, guild areas, the seasonal tree, portal ids, snow, lights, the shadow pass and
 * visible parts. Most tests warp to a global position through the fixture's WarpTo before anything
 * else; the first test checks the defaults before any map exists. Logged errors are compared
 * incrementally: NewErrors returns only the text added since its previous call, so a test drains
 * the log before the call whose message it checks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/base/PythonSystem.h"
#include "client/character/tests/BackgroundFixture.h"
#include "platform/window/FakeBackend.h"
#include "platform/window/Window.h"
#include "tests/support/TempFolder.h"
#include "world/actor/ActorWorld.h"
#include "world/map/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/tests/PlacedObject.h"
#include "world/map/tests/TreeFiles.h"

namespace {

using backgroundtest::BackgroundFixture;
using backgroundtest::kDungeonBaseX;
using backgroundtest::kDungeonMap;
using backgroundtest::kIndoorBaseX;
using backgroundtest::kSnowMap;

using Background = CPythonBackground;

// True when part occurs anywhere in text; the tests use it to find one message inside a longer
// log.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds two helpers to BackgroundFixture: a compact reading of the selected view-distance set, and
// an incremental view of the error log.
class PythonBackgroundTest : public BackgroundFixture {
protected:
    // (index, far clip) of the selected view-distance set.
    std::pair<int32_t, float> DistanceSet() const {
        int32_t index = -1;
        float fogStart = 0.0f, fogEnd = 0.0f, farClip = 0.0f;
        // Only the index and the far clip are returned; the two fog values are read and then
        // dropped.
        m_background->GetDistanceSetInfo(&index, &fogStart, &fogEnd, &farClip);
        return {index, farClip};
    }

    // The errors logged since the last call.
    std::string NewErrors() {
        const std::string all = Errors();
        // std::min keeps the start inside the text, so substr never throws out_of_range. For
        // example, if 40 bytes were seen but the log holds 10, substr(10) gives an empty string.
        std::string fresh = all.substr(std::min(m_errorsSeen, all.size()));
        // Moving the mark to the end means a second call with nothing new logged returns empty,
        // which the far-clip test relies on.
        m_errorsSeen = all.size();
        return fresh;
    }

    // Byte offset into Errors() up to which text has already been handed out.
    size_t m_errorsSeen = 0;
};

// Before any warp, the defaults are index 4, fog 10000 to 15000 and far clip 50000. Set 0 still
// reads 25600 after being asked for 1000, and every map-dependent setter and query returns false.
TEST_F(PythonBackgroundTest, WithoutAMapTheDefaultsAnswerAndNothingChanges) {
    EXPECT_EQ(m_background->GetFarClip(), 50000.0f);
    int32_t index = 0;
    float fogStart = 0.0f, fogEnd = 0.0f, farClip = 0.0f;
    m_background->GetDistanceSetInfo(&index, &fogStart, &fogEnd, &farClip);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(fogStart, 10000.0f);
    EXPECT_EQ(fogEnd, 15000.0f);
    EXPECT_EQ(farClip, 50000.0f);

    m_background->SetViewDistanceSet(0, 1000.0f);
    EXPECT_EQ(m_background->GetViewDistanceSet(0).farClip, 25600.0f);
    EXPECT_FALSE(m_background->SetShadowLevel(2));
    EXPECT_FALSE(m_background->SetVisiblePart(Background::PART_TREE, false));
    EXPECT_FALSE(m_background->IsVisiblePart(Background::PART_TERRAIN));
    EXPECT_FALSE(m_background->SetSplatLimit(10));
}

TEST_F(PythonBackgroundTest, AViewDistanceSetAppliesToAnEnvironmentThatReservesIt) {
    // Two environments are tried. The snow map's environment is reserved 1, so it takes the set's
    // fog and a sky box scale. The dungeon's environment is reserved 0, so it keeps its own fog of
    // 3000 to 6000 and its own sky box.
    struct Case {
        uint32_t x;
        float fogStart, fogEnd, skyBox;  // the environment after the change
    } cases[] = {
        {100, 15000.0f, 21000.0f, 18000.0f},             // "reserved" 1
        {kDungeonBaseX + 100, 3000.0f, 6000.0f, -1.0f},  // "reserved" 0 keeps its own
    };
    for (const Case& c : cases) {
        WarpTo(c.x, 100);
        ASSERT_TRUE(m_background->IsMapReady()) << c.x;
        SEnvironmentData* environment = m_background->GetCurrentEnvironmentData();
        ASSERT_NE(environment, nullptr);
        // Captured before the change so the reserved-0 case (skyBox -1 in the table) can expect
        // the sky box unchanged.
        const D3DXVECTOR3 skyBoxBefore = environment->skyBoxScale;
        // Selecting set 2 before setting it makes the new far clip the active one, so GetFarClip
        // reads 30000. The set's fog follows from that far clip: 30000 gives 15000 and 21000.
        m_background->SelectViewDistanceNum(2);
        m_background->SetViewDistanceSet(2, 30000.0f);

        const Background::SViewDistanceSet& set = m_background->GetViewDistanceSet(2);
        EXPECT_EQ(set.farClip, 30000.0f);
        EXPECT_EQ(set.fogStart, 15000.0f);
        EXPECT_EQ(set.fogEnd, 21000.0f);
        EXPECT_EQ(m_background->GetFarClip(), 30000.0f);
        EXPECT_EQ(environment->fogNearDistance, c.fogStart) << c.x;
        EXPECT_EQ(environment->fogFarDistance, c.fogEnd) << c.x;
        // A negative skyBox in the table means "expect the value captured before the change".
        const D3DXVECTOR3 skyBox = c.skyBox < 0.0f ? skyBoxBefore : D3DXVECTOR3(c.skyBox, c.skyBox, c.skyBox);
        EXPECT_EQ(environment->skyBoxScale, skyBox) << c.x;
        EXPECT_EQ(DistanceSet(), std::make_pair(2, 30000.0f));
    }
}

// For each index -1, 5 and 1000000, the log must hold "no view distance set N" after the setter
// and selector run. The selection stays at set 0 with far clip 25600.
TEST_F(PythonBackgroundTest, ViewDistanceIndexesOutsideTheFiveSetsAreRefused) {
    WarpTo(100, 100);
    // Drains what the warp logged so only the refusals are checked.
    NewErrors();
    for (int32_t index : {-1, 5, 1000000}) {
        m_background->SetViewDistanceSet(index, 1000.0f);
        m_background->SelectViewDistanceNum(index);
        EXPECT_TRUE(Contains(NewErrors(), "no view distance set " + std::to_string(index))) << index;
    }
    EXPECT_EQ(DistanceSet(), std::make_pair(0, 25600.0f));
}

// A selected set with far clip 0 is replaced with 25600 on the next GetFarClip, which logs the
// selected index. The repaired value is stored in set 3, so a second read logs nothing and returns
// the same 25600.
TEST_F(PythonBackgroundTest, AFarClipOfZeroIsRepairedWithALogLine) {
    WarpTo(100, 100);
    m_background->SelectViewDistanceNum(3);
    m_background->SetViewDistanceSet(3, 0.0f);
    // Drained first so the checked text is exactly what GetFarClip writes.
    NewErrors();
    EXPECT_EQ(m_background->GetFarClip(), 25600.0f);
    EXPECT_TRUE(Contains(NewErrors(), "CPythonBackground::GetFarClip m_eViewDistanceNum=3"));
    EXPECT_EQ(m_background->GetViewDistanceSet(3).farClip, 25600.0f);
    EXPECT_EQ(NewErrors(), "") << "repaired once";
    EXPECT_EQ(m_background->GetFarClip(), 25600.0f);
}

TEST_F(PythonBackgroundTest, ShadowLevelsConfigureTheMap) {
    // Each case applies `before` first so the level under test starts from a known map state.
    // Levels 1 to 3 keep a 512 texture, 4 gives 1024 and 5 gives 2048. Level 0 turns the terrain
    // shadow off but leaves the character shadow as level 2 set it. Level 9 is stored yet leaves
    // level 4's map settings.
    struct Case {
        int32_t before;  // applied first
        int32_t level;
        bool terrain, character;
        uint16_t size;
    } cases[] = {
        {2, 0, false, true, 512},  // the character shadow is left as it was
        {0, 1, true, false, 512}, {0, 2, true, true, 512},  {0, 3, true, true, 512},
        {0, 4, true, true, 1024}, {0, 5, true, true, 2048}, {4, 9, true, true, 1024},  // stored, nothing configured
    };
    WarpTo(100, 100);
    CMapOutdoor& map = Map();
    for (const Case& c : cases) {
        ASSERT_TRUE(m_background->SetShadowLevel(c.before));
        EXPECT_TRUE(m_background->SetShadowLevel(c.level));
        EXPECT_EQ(m_background->GetShadowLevel(), c.level);
        EXPECT_EQ(map.IsDrawShadow(), c.terrain) << c.level;
        EXPECT_EQ(map.IsDrawCharacterShadow(), c.character) << c.level;
        EXPECT_EQ(map.GetShadowTextureSize(), c.size) << c.level;
    }
    // The same level again changes nothing.
    ASSERT_TRUE(m_background->SetShadowLevel(4));
    // Changing the size directly on the map shows that repeating level 4 does not reapply it: 512
    // survives.
    map.SetShadowTextureSize(512);
    EXPECT_TRUE(m_background->SetShadowLevel(4));
    EXPECT_EQ(map.GetShadowTextureSize(), 512);
}

// The first atlas entry holding the point wins, so the snow map answers even where a later entry
// also holds it. The upper bounds are exclusive: x 4*25600 and y 25600 fall outside, while
// 4*25600-1 and 25599 are inside. A point cast from -100 matches nothing.
TEST_F(PythonBackgroundTest, TheAtlasEntryIsTheFirstHoldingThePointComparedUnsigned) {
    struct Case {
        uint32_t x, y;
        const char* map;  // null: none
    } cases[] = {
        {100, 100, kSnowMap},  // also inside the later "map_shadowed"
        {4 * 25600 - 1, 25599, kSnowMap},
        {4 * 25600, 100, nullptr},
        {100, 25600, nullptr},
        {static_cast<uint32_t>(-100), 100, nullptr},  // the negative base never holds it
        {kDungeonBaseX, 0, kDungeonMap},
    };
    for (const Case& c : cases) {
        const SAtlasRecord* entry = m_background->GetMapInfoByGlobalPosition(c.x, c.y);
        // A null on either side becomes "none", so a missing entry compares as text and prints
        // readably.
        EXPECT_EQ(entry ? entry->mapName : std::string("none"), c.map ? c.map : "none") << c.x << " " << c.y;
    }
}

// A warp to a position no atlas entry holds logs NOT_FOUND_GLOBAL_POSITION with the coordinates
// printed signed (-100, not the unsigned value). The previous map stays loaded and named.
TEST_F(PythonBackgroundTest, AWarpOutsideEveryEntryIsLoggedAndChangesNothing) {
    WarpTo(100, 100);
    NewErrors();
    m_background->Warp(static_cast<uint32_t>(-100), 100);
    EXPECT_TRUE(Contains(NewErrors(), "NOT_FOUND_GLOBAL_POSITION(-100, 100)"));
    EXPECT_EQ(m_background->GetWarpMapName(), kSnowMap);
    EXPECT_TRUE(m_background->IsMapReady());
}

TEST_F(PythonBackgroundTest, AWarpLoadsTheMapTakesItsBaseNameAndTheSettingsShadow) {
    // CPythonSystem works in a fresh empty current folder for the length of the test.
    testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder current(folder.Path());
    CPythonSystem system;
    system.SetShadowLevel(4);

    // The warp reads the settings' shadow level 4, which gives a 1024 shadow texture on the new
    // map.
    WarpTo(kDungeonBaseX + 300, 700);
    EXPECT_TRUE(m_background->IsMapReady());
    EXPECT_EQ(m_background->GetWarpMapName(), kDungeonMap);
    EXPECT_EQ(ActorWorld::GetWarpMapName(), kDungeonMap) << "the actors read it too";
    EXPECT_EQ(m_background->GetShadowLevel(), 4);
    EXPECT_EQ(Map().GetShadowTextureSize(), 1024);
    // GlobalPositionToLocalPosition subtracts the entry's base: x kDungeonBaseX+300 becomes 300,
    // and y 700 stays 700 because this entry starts at y 0.
    int32_t x = static_cast<int32_t>(kDungeonBaseX) + 300, y = 700;
    m_background->GlobalPositionToLocalPosition(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 700);
    // The reverse conversion adds the base back, returning x to its global value.
    m_background->LocalPositionToGlobalPosition(x, y);
    EXPECT_EQ(x, static_cast<int32_t>(kDungeonBaseX) + 300);

    // The settings' hook is the application's; applied by hand here.
    system.SetShadowLevel(1);
    // RefreshShadowLevel rereads the settings, now level 1.
    m_background->RefreshShadowLevel();
    EXPECT_EQ(m_background->GetShadowLevel(), 1);
}

// A fresh login destroys the map and makes it again; a warp in the game clears it. Either way the
// next map draws the shadows of the settings' level.
TEST_F(PythonBackgroundTest, EachMapMadeAgainGetsTheShadowLevel) {
    testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder current(folder.Path());
    CPythonSystem system;
    system.SetShadowLevel(Background::SHADOW_ALL);
    // The sequence is destroyed then warped, only warped, then destroyed again. Both paths must
    // apply SHADOW_ALL's terrain and character shadows to the new map.
    for (bool destroyed : {true, false, true}) {
        if (destroyed) m_background->Destroy();
        WarpTo(100, 100);
        ASSERT_TRUE(m_background->IsMapReady());
        EXPECT_TRUE(Map().IsDrawShadow()) << destroyed;
        EXPECT_TRUE(Map().IsDrawCharacterShadow()) << destroyed;
        EXPECT_EQ(m_background->GetShadowLevel(), Background::SHADOW_ALL);
    }
}

// Registering the dungeon name before the warp is what marks the loaded map as a dungeon with
// portals. Warping on to the snow map clears both flags.
TEST_F(PythonBackgroundTest, ADungeonMapTurnsTheDungeonAndPortalFlagsOn) {
    m_background->RegisterDungeonMapName(kDungeonMap);
    WarpTo(kDungeonBaseX + 100, 100);
    EXPECT_TRUE(Map().IsDungeon());
    EXPECT_TRUE(Map().IsPortalEnabled());
    m_background->Warp(100, 100);
    EXPECT_FALSE(Map().IsDungeon()) << "the next map's loading clears them";
    EXPECT_FALSE(Map().IsPortalEnabled());
}

// With the fake window backend, a warp to the dungeon drops the VID and pending markers and posts
// no quit. A warp to the indoor entry, whose load fails, posts WM_QUIT but still records
// map_indoor as the warp map name.
TEST_F(PythonBackgroundTest, AWarpClearsMarkersAndPortalsAndAFailedLoadPostsTheQuitMessage) {
    window::UseFakeBackend();
    WarpTo(100, 100);
    m_background->CreateTargetEffect(1, 77);
    m_background->CreateTargetEffectAtPosition(2, 3 * 25600 + 100, 100);  // no ground loaded there
    ASSERT_EQ(m_background->GetVIDMarkers().size(), 1u);
    ASSERT_EQ(m_background->GetPendingMarkers().size(), 1u);
    m_background->Warp(kDungeonBaseX + 100, 100);
    EXPECT_TRUE(m_background->GetVIDMarkers().empty());
    EXPECT_TRUE(m_background->GetPendingMarkers().empty());
    window::MSG message{};
    // Only the first waiting message is examined here; it must not be a quit after a good load.
    EXPECT_FALSE(window::PeekMessage(&message, true) && message.message == WM_QUIT);

    m_background->Warp(kIndoorBaseX + 100, 100);
    bool quit = false;
    while (window::PeekMessage(&message, true)) quit |= message.message == WM_QUIT;
    EXPECT_TRUE(quit);
    EXPECT_EQ(m_background->GetWarpMapName(), "map_indoor");
    // Ends the window backend that UseFakeBackend set up.
    window::Shutdown();
}

// Marker 5 at x 3*25600+100 has no loaded ground, so it is stored as pending and no effect is
// placed. An update at the player's old spot leaves it pending.
TEST_F(PythonBackgroundTest, APendingMarkerWaitsForItsGroundAndIsMadeOnce) {
    WarpTo(100, 100);
    const int32_t x = 3 * 25600 + 100;
    m_background->CreateTargetEffectAtPosition(5, x, 100);
    ASSERT_EQ(m_background->GetPendingMarkers().count(5), 1u);
    // A pending entry keeps x as given and negates y: 100 becomes -100.
    EXPECT_EQ(m_background->GetPendingMarkers().at(5), std::make_pair(x, -100));
    m_background->Update(100.0f, 100.0f, 0.0f);
    EXPECT_EQ(m_background->GetPendingMarkers().count(5), 1u) << "still no ground there";
    EXPECT_FALSE(Map().GetSpecialEffect(5, nullptr));

    // The player walks into the marker's sector: its ground loads and the marker is made.
    for (int i = 0; i < 3; ++i) m_background->Update(static_cast<float>(x), 100.0f, 0.0f);
    EXPECT_TRUE(m_background->GetPendingMarkers().empty());
    uint32_t made = 0;
    ASSERT_TRUE(Map().GetSpecialEffect(5, &made));
    ASSERT_NE(m_effects->GetEffectInstance(made), nullptr);
    // Counting instances before one more update shows the marker is not made a second time.
    const uint32_t instances = m_effects->GetInstanceCount();
    m_background->Update(static_cast<float>(x), 100.0f, 0.0f);
    EXPECT_EQ(m_effects->GetInstanceCount(), instances) << "made once";

    // Deleting the marker destroys its effect instance.
    m_background->DeleteTargetEffect(5);
    EXPECT_EQ(m_effects->GetEffectInstance(made), nullptr);
}

// Key 1 becomes a VID marker for VID 70; a second CreateTargetEffect with 71 does not replace it.
// Because of that, CreateTargetEffectAtPosition skips key 1, while the reserved variant places it
// anyway. Key 2 on loaded ground is placed at once and never pends. Deleting key 1 clears the VID
// map and the placed effect.
TEST_F(PythonBackgroundTest, MarkersOnGroundAreMadeAtOnceAndVIDMarkersKeepTheirKey) {
    WarpTo(100, 100);
    m_background->CreateTargetEffect(1, 70);
    m_background->CreateTargetEffect(1, 71);
    EXPECT_EQ(m_background->GetVIDMarkers().at(1), 70u) << "an existing key keeps its VID";
    m_background->CreateTargetEffectAtPosition(1, 200, 200);
    EXPECT_FALSE(Map().GetSpecialEffect(1, nullptr)) << "a VID marker's key is not placed";
    m_background->CreateReservedTargetEffectAtPosition(1, 200, 200);
    EXPECT_TRUE(Map().GetSpecialEffect(1, nullptr)) << "the reserved marker does not ask";

    m_background->CreateTargetEffectAtPosition(2, 300, 300);
    EXPECT_TRUE(Map().GetSpecialEffect(2, nullptr));
    EXPECT_TRUE(m_background->GetPendingMarkers().empty());

    uint32_t placed = 0;
    ASSERT_TRUE(Map().GetSpecialEffect(1, &placed));
    m_background->DeleteTargetEffect(1);
    EXPECT_TRUE(m_background->GetVIDMarkers().empty());
    EXPECT_EQ(m_effects->GetEffectInstance(placed), nullptr);
}

// Guild areas are registered in global positions and reach the map as one area. Once made visible,
// the terrain in window slot (0,0) carries a marked-area texture.
TEST_F(PythonBackgroundTest, GuildAreasArriveInGlobalPositionsAndAreMarkedInMapPositions) {
    WarpTo(kDungeonBaseX + 100, 100);
    // The whole of the dungeon map's one sector, in global positions.
    m_background->RegisterGuildArea(kDungeonBaseX, 0, kDungeonBaseX + 25500, 25500);
    EXPECT_EQ(Map().GetGuildAreaCount(), 1u);
    m_background->VisibleGuildArea();
    EXPECT_TRUE(m_background->IsGuildAreaVisible());
    uint8_t slot = 0;
    CTerrain* terrain = nullptr;
    // Looks up the slot for terrain (0,0), then its terrain, where the marked texture is checked.
    ASSERT_TRUE(Map().GetWindowSlot(0, 0, &slot));
    ASSERT_TRUE(Map().GetTerrainPointer(slot, &terrain));
    EXPECT_NE(terrain->GetMarkedAreaTexture(), nullptr) << "the rectangle lies on the map";
    m_background->DisableGuildArea();
    EXPECT_FALSE(m_background->IsGuildAreaVisible());
    // DisableGuildArea only hides the areas; ClearGuildArea removes them from the map.
    m_background->ClearGuildArea();
    EXPECT_EQ(Map().GetGuildAreaCount(), 0u);
}

TEST_F(PythonBackgroundTest, TheSeasonalTreeStandsOnlyOnItsMapInOneOfThreeSizes) {
    // Only the largest tree's file exists: a tree stands exactly when index 2 is chosen.
    maptool::CMapFiles files = backgroundtest::BackgroundFiles();
    files.Add("d:/dorn work/tree/christmastree3.spt", maptest::TreeBytes());
    Serve(files);
    // On the snow map, levels 7 and 3 make the tree stand and levels 0, 1 and 2 do not. The
    // dungeon map never gets one, even at level 7.
    struct Case {
        uint32_t x;
        int32_t level;
        bool stands;
    } cases[] = {
        {100, 7, true}, {100, 3, true}, {100, 1, false}, {100, 2, false}, {100, 0, false}, {kDungeonBaseX, 7, false},
    };
    // Initialize without WarpTo, so each case warps itself before setting the level.
    m_background->Initialize();
    for (const Case& c : cases) {
        m_background->Warp(c.x, 100);
        m_background->SetXMasTree(c.level);
        EXPECT_EQ(Map().GetXMasTree() != nullptr, c.stands) << c.x << " level " << c.level;
    }
    // The level, stored on any map, follows the warp back.
    m_background->Warp(100, 100);
    EXPECT_NE(Map().GetXMasTree(), nullptr);
    // Level 1, stored while on the snow map, is carried through the dungeon and back, so no tree
    // stands on return.
    m_background->SetXMasTree(1);
    m_background->Warp(kDungeonBaseX, 100);
    m_background->Warp(100, 100);
    EXPECT_EQ(Map().GetXMasTree(), nullptr);
}

TEST_F(PythonBackgroundTest, PortalsAreTheIdsOfObjectsAboveThePlayerRefreshedOnlyWhenChanged) {
    m_background->RegisterDungeonMapName(kDungeonMap);
    // Portal rays are cast only on a map registered as a dungeon.
    WarpTo(kDungeonBaseX + 1000, 1000);
    // World positions: y negated. One object with nine portal ids (the ninth is not read), one
    // ending its list early, one beside the ray.
    maptest::CPlacedObject above(maptest::kModelInstanceType, D3DXVECTOR3(1000.0f, -1000.0f, 5000.0f), 500.0f);
    for (uint32_t i = 0; i < 8; ++i) above.SetPortal(i, static_cast<int32_t>(10 + i));
    maptest::CPlacedObject early(maptest::kModelInstanceType, D3DXVECTOR3(1000.0f, -1000.0f, 9000.0f), 500.0f);
    // Slot 1 is left empty, which ends early's list, so 31 in slot 2 is never read and only 30
    // joins the set.
    early.SetPortal(0, 30);
    early.SetPortal(2, 31);
    // At x 8000 this object lies off the ray above the player, so its id 40 stays out of the set.
    maptest::CPlacedObject beside(maptest::kModelInstanceType, D3DXVECTOR3(8000.0f, -1000.0f, 5000.0f), 500.0f);
    beside.SetPortal(0, 40);
    m_culling->Update();  // the sphere tree takes in new objects

    m_background->Update(1000.0f, 1000.0f, 0.0f);
    // The union of above's eight ids and early's first id.
    const std::set<int32_t> expected = {10, 11, 12, 13, 14, 15, 16, 17, 30};
    EXPECT_EQ(m_background->GetPortalIDs(), expected);
    uint8_t slot = 0;
    CArea* area = nullptr;
    ASSERT_TRUE(Map().GetWindowSlot(0, 0, &slot));
    ASSERT_TRUE(Map().GetAreaPointer(slot, &area));
    EXPECT_EQ(area->GetShowingPortalIDs(), expected);

    // The same set: the areas are not touched.
    area->AddShowingPortalID(99);
    m_background->Update(1000.0f, 1000.0f, 0.0f);
    EXPECT_EQ(area->GetShowingPortalIDs().count(99), 1u);
    // Another set: cleared and shown anew.
    early.SetPortal(0, 32);
    m_background->Update(1000.0f, 1000.0f, 0.0f);
    EXPECT_EQ(area->GetShowingPortalIDs().count(99), 0u);
    EXPECT_EQ(area->GetShowingPortalIDs().count(32), 1u);
    EXPECT_EQ(area->GetShowingPortalIDs().count(30), 0u);

    // A warp forgets them; outside a dungeon no ray is cast.
    m_background->Warp(1000, 1000);
    EXPECT_TRUE(m_background->GetPortalIDs().empty());
    m_background->Update(1000.0f, 1000.0f, 0.0f);
    EXPECT_TRUE(m_background->GetPortalIDs().empty());
}

// The camera is placed before the warp. Snow draws nothing until EnableSnow. Its centre follows
// the position given to Update with y negated (400 becomes -400). After 100 ms and a Render there
// are particles and one indexed draw. Destroy removes the snow along with the map.
TEST_F(PythonBackgroundTest, SnowIsMadeOnFirstEnableCentredOnThePlayerAndDrawnWhileEnabled) {
    CCameraManager::Instance().GetCurrentCamera()->SetViewParams(
        D3DXVECTOR3(300.0f, -2000.0f, 1500.0f), D3DXVECTOR3(300.0f, -400.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    WarpTo(100, 100);
    // Counts the DrawIndexedPrimitive calls of RenderSnow alone, between CScreen::Begin and End.
    const auto draws = [this] {
        Device().ClearCalls();
        EXPECT_TRUE(CScreen::Begin());
        m_background->RenderSnow();
        CScreen::End();
        return Device().CallsOf(D3DCall::DrawIndexedPrimitive).size();
    };
    m_background->Update(300.0f, 400.0f, 0.0f);
    m_background->Render();
    EXPECT_EQ(draws(), 0u) << "no snow before it is enabled";

    m_background->EnableSnow(true);
    EXPECT_TRUE(m_background->GetSnowEnvironment().IsEnabled());
    m_background->Update(300.0f, 400.0f, 0.0f);
    EXPECT_EQ(m_background->GetSnowEnvironment().GetCenterPosition(), D3DXVECTOR3(300.0f, -400.0f, 0.0f));
    // Advances the fixture timer before Render so the particles have time to appear.
    m_timer.AddTime(100);
    m_background->Render();
    EXPECT_GT(m_background->GetSnowEnvironment().GetParticleCount(), 0u);
    EXPECT_EQ(draws(), 1u);

    m_background->EnableSnow(false);
    EXPECT_FALSE(m_background->GetSnowEnvironment().IsEnabled());
    m_background->Destroy();
    EXPECT_EQ(draws(), 0u) << "destroyed with the map";
}

TEST_F(PythonBackgroundTest, TheLightsAreTheEnvironmentsCharacterAndBackgroundLights) {
    WarpTo(100, 100);
    m_background->SetCharacterDirLight();
    ASSERT_EQ(Device().State().lights.count(0), 1u);
    EXPECT_EQ(Device().State().lights.at(0).light.Diffuse.g, 0.5f);
    m_background->SetBackgroundDirLight();
    EXPECT_EQ(Device().State().lights.at(0).light.Diffuse.g, 0.25f);
}

TEST_F(PythonBackgroundTest, TheShadowPassDrawsNothingWithoutRenderToTexture) {
    WarpTo(100, 100);
    // With SHADOW_ALL the pass switches the render target twice, but only while shadow textures
    // are allowed. The static flag is saved and restored because it is global state seen by other
    // tests.
    ASSERT_TRUE(m_background->SetShadowLevel(Background::SHADOW_ALL));
    const bool saved = CGraphicBase::IsShadowTextureDisabled;
    CGraphicBase::IsShadowTextureDisabled = true;
    Device().ClearCalls();
    m_background->RenderCharacterShadowToTexture();
    EXPECT_TRUE(Device().CallsOf(D3DCall::SetRenderTarget).empty());
    CGraphicBase::IsShadowTextureDisabled = false;
    m_background->RenderCharacterShadowToTexture();
    EXPECT_EQ(Device().CallsOf(D3DCall::SetRenderTarget).size(), 2u) << "to the shadow texture and back";
    CGraphicBase::IsShadowTextureDisabled = saved;

    // Levels 0 and 1 measure nothing and draw nothing.
    ASSERT_TRUE(m_background->SetShadowLevel(Background::SHADOW_GROUND));
    Device().ClearCalls();
    m_background->RenderCharacterShadowToTexture();
    EXPECT_TRUE(Device().CallsOf(D3DCall::SetRenderTarget).empty());
    // No time is recorded when the level skips the pass.
    EXPECT_EQ(m_background->GetRenderShadowTime(), 0);
}

// Hiding the tree part clears PART_TREE in the map's mask and leaves water visible, and the splat
// limit reaches the map. Destroy drops the map, hides guild areas and returns the far clip to
// 50000. Initialize then creates a map that is not ready until a warp.
TEST_F(PythonBackgroundTest, PartsSplatsAndDestroy) {
    WarpTo(100, 100);
    EXPECT_TRUE(m_background->SetVisiblePart(Background::PART_TREE, false));
    EXPECT_FALSE(m_background->IsVisiblePart(Background::PART_TREE));
    EXPECT_TRUE(m_background->IsVisiblePart(Background::PART_WATER));
    EXPECT_EQ(Map().GetVisiblePartMask() & CMapOutdoor::PART_TREE, 0u);
    EXPECT_TRUE(m_background->SetSplatLimit(7));
    EXPECT_EQ(Map().GetSplatLimit(), 7u);

    m_background->VisibleGuildArea();
    m_background->Destroy();
    EXPECT_FALSE(m_background->IsMapCreated());
    EXPECT_FALSE(m_background->IsGuildAreaVisible());
    EXPECT_EQ(m_background->GetFarClip(), 50000.0f);
    // Dungeon names and the view-distance sets survive.
    m_background->Initialize();
    EXPECT_TRUE(m_background->IsMapCreated());
    EXPECT_FALSE(m_background->IsMapReady());
}

}  // namespace
