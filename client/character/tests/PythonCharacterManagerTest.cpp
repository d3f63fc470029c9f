// The character manager over the code-made scene: creation and deletion, pruning by distance,
// the fade-out, picking, the Tab cycle, point effects, the render order and what invisible and
// far characters draw, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/character/PythonCharacterManager.h"
#include "client/character/tests/CharacterWorld.h"
#include "engine/graphics/Screen.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using namespace charactertest;

// kEnemy is the default type of Create; kPlayer is the type Main uses.
constexpr uint8_t kEnemy = CActorInstance::INSTANCE_TYPE_ENEMY;
constexpr uint8_t kPlayer = CActorInstance::INSTANCE_TYPE_PLAYER;

// m_errors is declared before m_world, so it captures whatever the world logs while it is being
// built.
class CharacterManagerTest : public ::testing::Test {
protected:
    // Every test needs the character world, so a failed build stops here.
    void SetUp() override { ASSERT_TRUE(m_world.IsReady()); }

    // An instance of the fixture race at the pixel position.
    CInstanceBase* Create(uint32_t vid, int32_t x = 0, int32_t y = 0, uint32_t race = kMonsterRace,
                          uint8_t type = kEnemy, bool isMain = false) {
        SInstanceCreateInfo info = CCharacterWorld::Info(vid, race, type, x, y);
        // isMain makes the manager take the instance as main and select it, as the first test
        // checks.
        info.isMain = isMain;
        CInstanceBase* instance = m_manager.CreateInstance(info);
        EXPECT_NE(instance, nullptr) << vid;
        return instance;
    }
    // Main is race 0, player type, at the origin, flagged as the main instance.
    CInstanceBase* Main(uint32_t vid = 1) { return Create(vid, 0, 0, 0, kPlayer, true); }
    // One frame advances world time, then runs Update before Deform, the order every test here
    // follows.
    void Frame(uint32_t milliseconds = 16) {
        m_world.Tick(milliseconds);
        m_manager.Update();
        m_manager.Deform();
    }
    // New characters fade in over half a second; this lets them finish.
    void Settle() {
        // 40 frames of 16 ms is 640 ms, past the half-second fade-in.
        for (int frame = 0; frame < 40; ++frame) Frame();
    }
    // The draws of one pass on the recording device.
    template <typename TPass>
    std::vector<const RecordedCall*> Draws(TPass pass) {
        // Clearing first leaves only the calls made by pass.
        m_world.Device()->ClearCalls();
        pass();
        return m_world.Device()->CallsOf(D3DCall::DrawIndexedPrimitive);
    }
    std::string Info() {
        std::string text;
        // GetInfo writes the manager's counter text, which tests search for Live, Dead, Update,
        // Render and Deform figures.
        m_manager.GetInfo(&text);
        return text;
    }

    testsupport::ErrorStreamCapture m_errors;
    CCharacterWorld m_world;
    CPythonCharacterManager& m_manager = m_world.Manager();
};

// Re-creating VID 5 fails and leaves the first instance's race and x of 100 untouched. An unknown
// race, 9999, fails too. Both failures log their reason.
TEST_F(CharacterManagerTest, ADuplicateOrFailedCreationYieldsNoneAndLogsWhy) {
    CInstanceBase* first = Create(5, 100, 200);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_manager.CreateInstance(CCharacterWorld::Info(5, 1, kPlayer, 900, 900)), nullptr);
    EXPECT_EQ(m_manager.GetInstancePtr(5), first);
    EXPECT_EQ(first->GetRace(), kMonsterRace);
    EXPECT_FLOAT_EQ(first->GetPixelPosition().x, 100.0f);

    EXPECT_EQ(m_manager.CreateInstance(CCharacterWorld::Info(6, 9999)), nullptr);
    EXPECT_FALSE(m_manager.IsAliveVID(6));
    const std::string log = m_errors.Text();
    EXPECT_NE(log.find("CPythonCharacterManager::CreateInstance: VID[5] - ALREADY EXIST"), std::string::npos) << log;
    EXPECT_NE(log.find("CPythonCharacterManager::CreateInstance VID[6] Race[9999]"), std::string::npos) << log;

    // The main character's record selects it and makes it the main instance.
    CInstanceBase* main = Main(7);
    EXPECT_EQ(m_manager.GetMainInstancePtr(), main);
    EXPECT_EQ(m_manager.GetSelectedInstancePtr(), main);
    // Deleting the main instance clears both the main and the selected pointer.
    m_manager.DeleteCharacterInstance(7);
    EXPECT_EQ(m_manager.GetMainInstancePtr(), nullptr);
    EXPECT_EQ(m_manager.GetSelectedInstancePtr(), nullptr);
}

// The boundary is 20010: at 20010 an instance stays, and at 20011 the next frame moves it to dead.
// Buildings, objects, doors and AFFECT_ALWAYS_VISIBLE instances are exempt.
TEST_F(CharacterManagerTest, CharactersBeyond20010FadeOutUnlessImmobile) {
    Main();
    struct Case {
        uint32_t vid;
        int32_t distance;
        uint8_t type;
        bool alwaysVisible;
        bool stays;
    };
    const Case cases[] = {
        {10, 20010, kEnemy, false, true},
        {11, 20011, kEnemy, false, false},
        {12, 20011, CActorInstance::INSTANCE_TYPE_BUILDING, false, true},
        {13, 20011, CActorInstance::INSTANCE_TYPE_OBJECT, false, true},
        {14, 20011, CActorInstance::INSTANCE_TYPE_DOOR, false, true},
        {15, 20011, kEnemy, true, true},
    };
    for (const Case& c : cases) {
        // x is the distance from Main at the origin.
        SInstanceCreateInfo info = CCharacterWorld::Info(c.vid, kMonsterRace, c.type, c.distance, 0);
        info.affectFlags.Set(CInstanceBase::AFFECT_ALWAYS_VISIBLE, c.alwaysVisible);
        ASSERT_NE(m_manager.CreateInstance(info), nullptr);
    }
    Frame();
    for (const Case& c : cases) {
        EXPECT_EQ(m_manager.IsAliveVID(c.vid), c.stays) << c.vid;
        EXPECT_EQ(m_manager.IsDeadVID(c.vid), !c.stays) << c.vid;
    }
}

// DeleteInstanceByFade removes the VID from the live map at once and marks it dead. The fading
// copy still counts until its fade ends.
TEST_F(CharacterManagerTest, AFadeOutTakesTwoThirdsOfASecondThenTheInstanceGoesBackToThePool) {
    Create(3);
    Settle();
    m_manager.DeleteInstanceByFade(3);
    EXPECT_EQ(m_manager.GetInstancePtr(3), nullptr);
    EXPECT_TRUE(m_manager.IsDeadVID(3));
    // A new character may take the VID while the old one fades.
    CInstanceBase* successor = Create(3);
    for (int frame = 0; frame < 33; ++frame) Frame(20);  // 660 ms: alpha 0.01
    EXPECT_EQ(m_manager.GetFadingCount(), 1u);
    // The 34th frame reaches 680 ms, past two thirds of a second. This ends the fade, while the
    // successor keeps VID 3.
    Frame(20);
    EXPECT_EQ(m_manager.GetFadingCount(), 0u);
    EXPECT_EQ(m_manager.GetInstancePtr(3), successor);
    // Only the successor is counted; the faded instance is neither live nor dead any more.
    EXPECT_NE(Info().find("Container - Live 1, Dead 0"), std::string::npos) << Info();
}

// Fading out clears the selected, picked and main pointers at once. An instance reused from the
// pool under another VID is then not reachable through them, which is why kSelfVID's affect lands
// on neither 40 nor 41.
TEST_F(CharacterManagerTest, AFadingCharacterIsNoLongerSelectedPickedOrMain) {
    Main(1);
    Create(2, 0, -300);
    m_manager.SelectCharacterInstance(2);
    m_world.LookAt(D3DXVECTOR3(0.0f, -2000.0f, 40.0f), D3DXVECTOR3(0.0f, 1000.0f, 40.0f));
    m_world.PointAt(D3DXVECTOR3(0.0f, 300.0f, 40.0f));
    Settle();
    ASSERT_EQ(m_manager.GetPickedInstancePtr(), m_manager.GetInstancePtr(2));

    m_manager.DeleteInstanceByFade(2);
    EXPECT_EQ(m_manager.GetSelectedInstancePtr(), nullptr);
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), nullptr);
    m_manager.DeleteInstanceByFade(1);
    EXPECT_EQ(m_manager.GetMainInstancePtr(), nullptr);

    // Faded, both go back to the pool and come back under other VIDs: nothing points at them.
    for (int frame = 0; frame < 50; ++frame) Frame(20);
    Create(40);
    Create(41);
    EXPECT_EQ(m_manager.GetSelectedInstancePtr(), nullptr);
    EXPECT_EQ(m_manager.GetMainInstancePtr(), nullptr);
    m_manager.SetAffect(CPythonCharacterManager::kSelfVID, CInstanceBase::AFFECT_SLOW, true);
    EXPECT_FALSE(m_manager.GetInstancePtr(40)->IsAffect(CInstanceBase::AFFECT_SLOW));
    EXPECT_FALSE(m_manager.GetInstancePtr(41)->IsAffect(CInstanceBase::AFFECT_SLOW));

    // The pruning leaves the live map the same way.
    Main(50);
    // 30000 is past 20010, so the next frame prunes 51, and its selection must be cleared too.
    Create(51, 30000, 0);
    m_manager.SelectCharacterInstance(51);
    Frame();
    EXPECT_TRUE(m_manager.IsDeadVID(51));
    EXPECT_EQ(m_manager.GetSelectedInstancePtr(), nullptr);
}

// The pick ray runs along +y at the height of the spheres' centres; a character 30 units off the
// ray has it through its sphere (radius 40) but not through its body (20 either side).
class CharacterPickingTest : public CharacterManagerTest {
protected:
    // The camera looks along +y at height 40, and the cursor points at world y 500 on that ray.
    void SetUp() override {
        CharacterManagerTest::SetUp();
        m_world.LookAt(D3DXVECTOR3(0.0f, -2000.0f, 40.0f), D3DXVECTOR3(0.0f, 1000.0f, 40.0f));
        m_world.PointAt(D3DXVECTOR3(0.0f, 500.0f, 40.0f));
    }
    // At world y, on the ray or beside it.
    CInstanceBase* At(uint32_t vid, float worldY, bool bodyOnRay) {
        // World y is the negated pixel y, hence -worldY. An x of 30 leaves the body off the ray
        // but the sphere on it.
        return Create(vid, bodyOnRay ? 0 : 30, static_cast<int32_t>(-worldY));
    }
};

// Candidates sit at y -500, 0 and 500, and only vid 3's body is hit, so it wins though it is
// farthest from the camera at y -2000. PickAll returns 1 here.
TEST_F(CharacterPickingTest, TheNearestCandidateWhoseBodyIsHitWins) {
    At(1, -500.0f, false);
    At(2, 0.0f, false);
    CInstanceBase* far = At(3, 500.0f, true);
    Settle();
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), far);
    uint32_t vid = 0;
    ASSERT_TRUE(m_manager.GetPickedVID(&vid));
    EXPECT_EQ(vid, 3u);
    EXPECT_EQ(m_manager.PickAll(), 1);

    // Without a body hit, the nearest candidate.
    m_manager.DeleteCharacterInstance(3);
    // Deleting the picked instance clears the pick at once. The next frame falls back to the
    // nearest candidate, vid 1 at y -500.
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), nullptr);
    Frame();
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), m_manager.GetInstancePtr(1));
}

TEST_F(CharacterPickingTest, TheMainInstanceIsPickedOnlyWhenNothingElseIsThere) {
    // Pixel y 500 puts the main instance at world y -500, on the ray.
    CInstanceBase* main = Create(1, 0, 500, 0, kPlayer, true);
    Settle();
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), main);
    CInstanceBase* other = At(2, 800.0f, false);
    Settle();
    // Another candidate, even one only beside the ray, replaces the main instance.
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), other);
    m_manager.DeleteCharacterInstance(2);
    m_manager.DeleteCharacterInstance(1);
    Frame();
    EXPECT_EQ(m_manager.GetPickedInstancePtr(), nullptr);
    // With no instance left, PickAll gives -1.
    EXPECT_EQ(m_manager.PickAll(), -1);
}

// With no main, GetNextTabTarget returns null. From the main at the origin, 9 at 1499 and 12 at
// 800 are in range and 7 at 1500 is not. The cycle runs main, 9, 12 in VID order and wraps back to
// main.
TEST_F(CharacterManagerTest, TabCyclesThroughTheCharactersInRangeInVIDOrder) {
    EXPECT_EQ(m_manager.GetNextTabTarget(nullptr), nullptr);
    CInstanceBase* main = Create(5, 0, 0, 0, kPlayer, true);
    CInstanceBase* nine = Create(9, 1499, 0);
    CInstanceBase* twelve = Create(12, 0, 800);
    Create(7, 1500, 0);
    const std::vector<CInstanceBase*> expected = {main, nine, twelve, main, nine};
    for (CInstanceBase* instance : expected) EXPECT_EQ(m_manager.GetNextTabTarget(main), instance);
}

// Every index from 0 to 254 loads the same file, so 254 and 0 share one effect id. 255 and -1 are
// refused, and Clear empties the table back to id 0.
TEST_F(CharacterManagerTest, PointEffectsTakeIndexes0To254) {
    const std::string file = std::string(kFolder) + "point.mse";
    for (int32_t index = 0; index < 255; ++index) EXPECT_TRUE(m_manager.RegisterPointEffect(index, file.c_str()));
    EXPECT_NE(m_manager.GetPointEffectID(0), 0u);
    EXPECT_EQ(m_manager.GetPointEffectID(254), m_manager.GetPointEffectID(0));
    EXPECT_FALSE(m_manager.RegisterPointEffect(255, file.c_str()));
    EXPECT_FALSE(m_manager.RegisterPointEffect(-1, file.c_str()));
    m_manager.Clear();
    EXPECT_EQ(m_manager.GetPointEffectID(0), 0u);
}

// Vids 1, 2 and 3 have races 101, 20 and 1. The opaque ones draw in ascending race, so 2 before 1.
// Vid 3, at alpha 0.5, draws last despite having the lowest race.
TEST_F(CharacterManagerTest, OpaqueCharactersDrawFirstByRaceThenTranslucentOnes) {
    // Each character's material colour tells its draws apart: blue 1, 2 or 3.
    const uint32_t races[] = {101, 20, 1};
    for (uint32_t vid = 1; vid <= 3; ++vid)
        Create(vid, static_cast<int32_t>(vid) * 100, 0, races[vid - 1])
            ->GetGraphicThingInstanceRef()
            .SetMaterialColor(0xFF000000 | vid);
    Settle();
    m_manager.GetInstancePtr(3)->SetBlendRenderModeAlpha(0.5f);
    std::vector<uint32_t> drawn;
    m_world.Device()->ClearCalls();
    m_manager.Render();
    uint32_t current = 0;
    // Tracks the blue byte of the last material set. A vid is recorded only when the drawer
    // changes, so one character's run of draws counts once.
    for (const RecordedCall& call : m_world.Device()->Calls()) {
        if (call.call == D3DCall::SetMaterial)
            current = static_cast<uint32_t>(std::lround(call.material.Diffuse.b * 255.0f));
        if (call.call == D3DCall::DrawIndexedPrimitive && (drawn.empty() || drawn.back() != current))
            drawn.push_back(current);
    }
    EXPECT_EQ(drawn, (std::vector<uint32_t>{2, 1, 3}));
}

// An instance with the invisibility affect is updated every frame but neither deformed nor drawn.
// With SetAlwaysRender it gives Update 1, Render 1, Deform 1.
TEST_F(CharacterManagerTest, AnInvisibleCharacterUpdatesButIsNeitherDeformedNorDrawnUnlessAlwaysRendered) {
    CInstanceBase* instance = Create(1);
    Settle();
    for (bool alwaysRender : {false, true}) {
        instance->SetAlwaysRender(alwaysRender);
        // A fresh container holding only invisibility replaces the instance's flags.
        CAffectFlagContainer flags;
        flags.Set(CInstanceBase::AFFECT_INVISIBILITY, true);
        instance->SetAffectFlagContainer(flags);
        m_world.Tick(16);
        m_manager.Update();
        m_manager.Deform();
        const size_t draws = Draws([&] { m_manager.Render(); }).size();
        EXPECT_EQ(draws != 0, alwaysRender);
        const std::string expected = alwaysRender ? "Update 1, Render 1, Deform 1" : "Update 1, Render 0, Deform 0";
        EXPECT_NE(Info().find(expected), std::string::npos) << Info();
    }
}

TEST_F(CharacterManagerTest, ACharacterCastsAShadowBelow2500UnitsFromTheMainInstance) {
    Main();
    // At 2499 the other instance draws to the shadow map, and the all-instances pass draws twice
    // what the main-only pass does. At 2500 it draws nothing and the two passes match.
    for (int32_t distance : {2499, 2500}) {
        CInstanceBase* other = Create(2, distance, 0);
        Settle();
        m_manager.Deform();
        EXPECT_EQ(Draws([&] { other->RenderToShadowMap(); }).empty(), distance == 2500) << distance;
        const size_t all = Draws([&] { m_manager.RenderShadowAllInstances(); }).size();
        const size_t main = Draws([&] { m_manager.RenderShadowMainInstance(); }).size();
        EXPECT_EQ(all, distance == 2500 ? main : 2 * main) << distance;
        m_manager.DeleteCharacterInstance(2);
    }
}

// RegisterInstance makes a bare instance with no creation record, and a second call for 8 returns
// null. It runs through the update, deform, render, shadow, collision and Tab passes. After its
// fade it is not counted dead, while main stays alive.
TEST_F(CharacterManagerTest, AnInstanceOnlyRegisteredGoesThroughEveryPass) {
    Main();
    CInstanceBase* bare = m_manager.RegisterInstance(8);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(m_manager.RegisterInstance(8), nullptr);
    EXPECT_EQ(m_manager.GetInstancePtr(8), bare);
    m_world.PointAt(D3DXVECTOR3(0.0f, 0.0f, 40.0f));
    for (int frame = 0; frame < 3; ++frame) {
        Frame();
        m_manager.Deform();
        m_manager.Render();
        m_manager.RenderShadowAllInstances();
        m_manager.RenderCollision();
        m_manager.GetNextTabTarget(m_manager.GetMainInstancePtr());
    }
    m_manager.DeleteInstanceByFade(8);
    for (int frame = 0; frame < 50; ++frame) Frame(20);
    EXPECT_FALSE(m_manager.IsDeadVID(8));
    EXPECT_TRUE(m_manager.IsAliveVID(1));
}

}  // namespace
