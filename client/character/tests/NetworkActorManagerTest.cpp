// The network actor manager over a real character manager: which records get an instance, the
// main actor's re-append, replacement in place, moves that continue on a re-created instance,
// unknown VIDs and failed creations.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "client/character/NetworkActorManager.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/tests/CharacterWorld.h"
#include "engine/base/Timer.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using namespace charactertest;

constexpr uint32_t kMainVID = 1;
// The world has no race under this number, so any attempt to create an instance for it fails and
// writes "VID[n] Race[9999]" to the error stream.
constexpr uint32_t kUnknownRace = 9999;

// m_errors is declared first, so it is already capturing when the world is built. m_manager is
// bound from m_world, so m_world must stay declared above it.
class NetworkActorManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_world.IsReady()); }

    // By default the record is an enemy of the monster race, with both speeds at 100 and the name
    // "n" followed by the VID.
    static SNetworkActorRecord Record(uint32_t vid, int32_t x, int32_t y, uint32_t race = kMonsterRace,
                                      uint8_t type = CActorInstance::INSTANCE_TYPE_ENEMY) {
        SNetworkActorRecord record;
        record.vid = vid;
        record.race = race;
        record.type = type;
        record.moveSpeed = 100;
        record.attackSpeed = 100;
        record.name = "n" + std::to_string(vid);
        record.SetPosition(x, y);
        return record;
    }
    // The main actor at the origin, on foot unless a mount is given.
    CInstanceBase* AppendMain(uint32_t mountVnum = 0) {
        // The main actor is a race 0 player at (0, 0). The result is nullptr if the manager
        // created no instance for it.
        SNetworkActorRecord main = Record(kMainVID, 0, 0, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
        main.mountVnum = mountVnum;
        m_actors.AppendActor(main);
        return m_manager.GetInstancePtr(kMainVID);
    }
    CInstanceBase* Instance(uint32_t vid) { return m_manager.GetInstancePtr(vid); }

    testsupport::ErrorStreamCapture m_errors;
    CCharacterWorld m_world;
    CPythonCharacterManager& m_manager = m_world.Manager();
    CNetworkActorManager m_actors;
};

// The cases put the creation range edge between 19999.7 and 20000: (19999, 0) and (14142, -14142)
// get an instance, while (20000, 0) and (14143, 14143) at 20001.8 do not. INT_MIN and INT_MAX stay
// outside the range. The always-visible flag and races 14201 and 14204 get an instance 500000
// units away. Every record is kept, whether or not it got an instance.
TEST_F(NetworkActorManagerTest, RecordsNearTheMainActorOrAlwaysVisibleGetAnInstance) {
    m_actors.SetMainActorVID(kMainVID);
    ASSERT_NE(AppendMain(), nullptr);
    EXPECT_EQ(m_manager.GetMainInstancePtr(), Instance(kMainVID));
    struct Case {
        uint32_t vid;
        int32_t x, y;
        uint32_t race;
        bool alwaysVisible;
        bool instance;
    };
    const Case cases[] = {
        {10, 19999, 0, kMonsterRace, false, true},
        {11, 20000, 0, kMonsterRace, false, false},
        {12, 14142, -14142, kMonsterRace, false, true},  // 19999.7 units
        {13, 14143, 14143, kMonsterRace, false, false},  // 20001.8
        {14, INT_MIN, INT_MAX, kMonsterRace, false, false},
        {15, 500000, 0, kMonsterRace, true, true},
        {16, 0, -500000, 14201, false, true},
        {17, 0, 500000, 14204, false, true},
    };
    for (const Case& c : cases) {
        SNetworkActorRecord record = Record(c.vid, c.x, c.y, c.race);
        record.affectFlags.Set(CInstanceBase::AFFECT_ALWAYS_VISIBLE, c.alwaysVisible);
        m_actors.AppendActor(record);
        EXPECT_EQ(Instance(c.vid) != nullptr, c.instance) << c.vid;
        EXPECT_NE(m_actors.FindActor(c.vid), nullptr) << c.vid;
    }

    // The main character walks towards the one at 20000: the pass creates it.
    Instance(kMainVID)->SetPixelPosition(D3DXVECTOR3(100.0f, -100.0f, 0.0f));
    // After the move, record 11 is about 19900.3 from (100, -100) and gets created, while record
    // 13 is about 20001.7 away and stays without one. This shows the pass compares the main
    // instance's pixel x, y with the record's x, y as given.
    m_actors.Update();
    EXPECT_NE(Instance(11), nullptr);
    EXPECT_EQ(Instance(13), nullptr);
}

TEST_F(NetworkActorManagerTest, AMoveIntoRangeCreatesTheInstanceFromAfar) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    m_actors.AppendActor(Record(2, 50000, 0));
    ASSERT_EQ(Instance(2), nullptr);
    // The record at 50000 had no instance until a move towards (100, 0) brought it within range.
    // The move then creates it with that move as its one queued state. The record keeps 50000 as
    // the move's source.
    m_actors.MoveActor({2, GetServerMilliseconds(), 100, 0, 90.0f, CInstanceBase::FUNC_MOVE, 0, 1000});
    ASSERT_NE(Instance(2), nullptr);
    EXPECT_EQ(Instance(2)->GetStateQueueLength(), 1u);
    const SNetworkActorRecord* record = m_actors.FindActor(2);
    EXPECT_EQ(record->destinationX, 100);
    EXPECT_EQ(record->sourceX, 50000);
    EXPECT_FLOAT_EQ(record->rotation, 90.0f);
}

TEST_F(NetworkActorManagerTest, ReappendingTheMainActorClearsTheSceneUnlessItOnlyMountedOrDismounted) {
    using A = CActorInstance;
    // The flag in each pair marks the fixed objects (stone, door, building), which the tests
    // expect to survive a re-append of the main actor. The enemy, NPC and player records are
    // expected to go.
    const std::vector<std::pair<uint8_t, bool>> kinds = {
        {A::INSTANCE_TYPE_ENEMY, false}, {A::INSTANCE_TYPE_NPC, false}, {A::INSTANCE_TYPE_PLAYER, false},
        {A::INSTANCE_TYPE_STONE, true},  {A::INSTANCE_TYPE_DOOR, true}, {A::INSTANCE_TYPE_BUILDING, true},
    };
    const auto populate = [&] {
        for (size_t i = 0; i < kinds.size(); ++i)
            m_actors.AppendActor(Record(static_cast<uint32_t>(10 + i), 100, 0, kMonsterRace, kinds[i].first));
    };
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    populate();

    // Here the main actor's mount state changes from on foot to mounted, and this alone clears
    // nothing.
    AppendMain(kMountRace);  // mounted: nothing cleared
    EXPECT_TRUE(Instance(kMainVID)->IsMountingHorse());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_NE(Instance(static_cast<uint32_t>(10 + i)), nullptr) << i;

    // With the mount state unchanged, both the instances and the records of characters are
    // removed. A fading count of 0 means they are dropped outright, without a fade-out.
    AppendMain(kMountRace);  // the same state: characters go, fixed objects stay
    for (size_t i = 0; i < kinds.size(); ++i) {
        const uint32_t vid = static_cast<uint32_t>(10 + i);
        EXPECT_EQ(Instance(vid) != nullptr, kinds[i].second) << i;
        EXPECT_EQ(m_actors.FindActor(vid) != nullptr, kinds[i].second) << i;
    }
    EXPECT_EQ(m_manager.GetFadingCount(), 0u);

    // Without a main instance the scene is cleared too.
    populate();
    // With no main instance, appending the main actor clears characters as well. The enemy at VID
    // 10 goes, while the stone at VID 13 stays.
    m_manager.DeleteCharacterInstance(kMainVID);
    AppendMain();
    EXPECT_EQ(Instance(10), nullptr);
    EXPECT_NE(Instance(13), nullptr);
}

TEST_F(NetworkActorManagerTest, AppendingAnExistingVIDReplacesItsInstanceInPlaceWhenOnlyTheMountChanged) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    SNetworkActorRecord rider = Record(2, 100, 0, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
    m_actors.AppendActor(rider);
    CInstanceBase* first = Instance(2);
    ASSERT_NE(first, nullptr);
    // The instance is moved away from its record's place at (100, 0), so the test can see which
    // position the replacement keeps.
    first->SetPixelPosition(D3DXVECTOR3(500.0f, -40.0f, 0.0f));

    // A change in mount state alone replaces the instance while keeping its pixel position (500,
    // -40).
    rider.mountVnum = kMountRace;
    m_actors.AppendActor(rider);
    ASSERT_NE(Instance(2), nullptr);
    EXPECT_TRUE(Instance(2)->IsMountingHorse());
    EXPECT_FLOAT_EQ(Instance(2)->GetPixelPosition().x, 500.0f);
    EXPECT_FLOAT_EQ(Instance(2)->GetPixelPosition().y, -40.0f);

    // A second append with the same mount state puts the instance back at the record's (100, 0). A
    // live count of 2 (main actor and rider) shows that no duplicate instance was left behind.
    m_actors.AppendActor(rider);  // the same mount state: the record's place
    EXPECT_FLOAT_EQ(Instance(2)->GetPixelPosition().x, 100.0f);
    EXPECT_EQ(m_manager.GetLiveCount(), 2u);
}

TEST_F(NetworkActorManagerTest, AReCreatedInstanceContinuesTheRecordsMove) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    m_actors.AppendActor(Record(2, 0, 0));
    const uint32_t commandTime = 70000;
    // The last field of the move acts as its length in milliseconds. After the world advances 300
    // ms, the record stands 300/1000 of the way from (0, 0) to (1000, -2000), which is (300,
    // -600).
    m_actors.MoveActor({2, commandTime, 1000, -2000, 45.0f, CInstanceBase::FUNC_MOVE, 0, 1000});
    m_world.Tick(300);
    m_actors.Update();
    const SNetworkActorRecord* record = m_actors.FindActor(2);
    EXPECT_EQ(record->currentX, 300);
    EXPECT_EQ(record->currentY, -600);

    // Pruned by the character manager, then back with the next pass.
    m_manager.DeleteCharacterInstance(2);
    // The re-created instance gets the move again as one state, timed at the command time plus the
    // 300 ms already run. It keeps the same destination, rotation and function, so the move
    // resumes where it left off instead of starting over.
    m_actors.Update();
    ASSERT_NE(Instance(2), nullptr);
    ASSERT_EQ(Instance(2)->GetStateQueueLength(), 1u);
    const CInstanceBase::SCommand& state = Instance(2)->GetStateQueue().front();
    EXPECT_EQ(state.time, commandTime + 300);
    EXPECT_FLOAT_EQ(state.position.x, 1000.0f);
    EXPECT_FLOAT_EQ(state.position.y, -2000.0f);
    EXPECT_FLOAT_EQ(state.rotation, 45.0f);
    EXPECT_EQ(state.function, CInstanceBase::FUNC_MOVE);

    // 700 ms later the full 1000 ms have passed, and the record stands on the destination.
    m_world.Tick(700);
    m_actors.Update();
    EXPECT_EQ(record->currentX, 1000);
    EXPECT_EQ(record->currentY, -2000);
}

// A rotation from the server that is no number would make the character's position and
// movement NaN in the frames after it.
TEST_F(NetworkActorManagerTest, ARotationThatIsNoNumberRefusesTheCharacterOrTheMove) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    m_actors.AppendActor(Record(2, 100, 0));
    ASSERT_NE(Instance(2), nullptr);
    const float rotations[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
    // A NaN or infinite rotation on append leaves neither a record nor an instance. On a move, it
    // queues no state and keeps the stored rotation at 0. Each refusal is written to the error
    // stream.
    for (const float rotation : rotations) {
        SNetworkActorRecord record = Record(3, 200, 0);
        record.rotation = rotation;
        m_actors.AppendActor(record);
        EXPECT_EQ(m_actors.FindActor(3), nullptr) << rotation;
        EXPECT_EQ(Instance(3), nullptr) << rotation;

        m_actors.MoveActor({2, 0, 900, 0, rotation, CInstanceBase::FUNC_MOVE, 0, 100});
        EXPECT_EQ(Instance(2)->GetStateQueueLength(), 0u) << rotation;
        EXPECT_FLOAT_EQ(m_actors.FindActor(2)->rotation, 0.0f) << rotation;
    }
    EXPECT_NE(m_errors.Text().find("CNetworkActorManager::AppendActor: the rotation is not a number"),
              std::string::npos);
    EXPECT_NE(m_errors.Text().find("CNetworkActorManager::MoveActor: the rotation is not a number"), std::string::npos);
}

TEST_F(NetworkActorManagerTest, UnknownVIDsChangeNothing) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    SNetworkUpdateActorData update;
    update.vid = 7;
    m_actors.UpdateActor(update);
    // VID 7 was never appended, so update, move, sync, attacker and removal all leave the single
    // main record and instance as they were.
    m_actors.MoveActor({7, 0, 10, 10, 0.0f, 1, 0, 100});
    m_actors.SyncActor(7, 10, 10);
    m_actors.SetAttackerVID(kMainVID, 7);
    m_actors.RemoveActor(7);
    EXPECT_EQ(m_actors.GetActorCount(), 1u);
    EXPECT_EQ(m_manager.GetLiveCount(), 1u);
}

TEST_F(NetworkActorManagerTest, AFailedCreationErasesAnAppendedRecordButNotOneInTheUpdatePass) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    // When creation fails on append, the record is erased as well.
    m_actors.AppendActor(Record(2, 100, 0, kUnknownRace));
    EXPECT_EQ(m_actors.FindActor(2), nullptr);

    // At 30000 the record is out of range, so no creation is tried on append and the record stays.
    m_actors.AppendActor(Record(3, 30000, 0, kUnknownRace));
    ASSERT_NE(m_actors.FindActor(3), nullptr);
    Instance(kMainVID)->SetPixelPosition(D3DXVECTOR3(29000.0f, 0.0f, 0.0f));
    // Once the main actor is at 29000, both the update pass and the move try to create VID 3 and
    // fail. Unlike a failed append, this keeps the record.
    m_actors.Update();
    m_actors.MoveActor({3, 0, 29500, 0, 0.0f, 1, 0, 100});
    EXPECT_NE(m_actors.FindActor(3), nullptr);
    EXPECT_EQ(Instance(3), nullptr);
    EXPECT_NE(m_errors.Text().find("VID[3] Race[9999]"), std::string::npos);
}

TEST_F(NetworkActorManagerTest, UpdatesReachInstanceAndRecordAndRemovalFadesOthersButNotTheMain) {
    m_actors.SetMainActorVID(kMainVID);
    AppendMain();
    SNetworkActorRecord record = Record(2, 100, 0);
    record.guildRole = 3;
    record.stateFlags = CInstanceBase::STATE_FLAG_PARTY;
    m_actors.AppendActor(record);
    SNetworkUpdateActorData update;
    update.vid = 2;
    update.guildId = 44;
    update.guildRole = 1;
    update.level = 77;
    update.alignment = -500;
    update.moveSpeed = 150;
    update.weaponEffectValue = 9;
    update.affectFlags.Set(CInstanceBase::AFFECT_SLOW, true);
    // The update reaches the instance in guild, guild role, level, affects and weapon effect, and
    // the instance no longer reports party membership. The stored record takes guild, level,
    // alignment and move speed, but keeps its own guild role, state flags and a weapon effect of
    // 0.
    m_actors.UpdateActor(update);
    CInstanceBase* instance = Instance(2);
    EXPECT_EQ(instance->GetGuildID(), 44u);
    EXPECT_EQ(instance->GetGuildRole(), 1u);
    EXPECT_EQ(instance->GetLevel(), 77);
    EXPECT_FALSE(instance->IsPartyMember());
    EXPECT_EQ(instance->GetWeaponEffectValue(), 9u);
    EXPECT_TRUE(instance->IsAffect(CInstanceBase::AFFECT_SLOW));
    const SNetworkActorRecord* stored = m_actors.FindActor(2);
    EXPECT_EQ(stored->guildId, 44u);
    EXPECT_EQ(stored->level, 77);
    EXPECT_EQ(stored->alignment, -500);
    EXPECT_EQ(stored->moveSpeed, 150u);
    EXPECT_EQ(stored->guildRole, 3u);
    EXPECT_EQ(stored->stateFlags, CInstanceBase::STATE_FLAG_PARTY);
    EXPECT_EQ(stored->weaponEffectValue, 0u);

    m_actors.SetAttackerVID(kMainVID, 2);
    EXPECT_EQ(stored->attackerVID, kMainVID);

    // Removing another actor leaves its VID listed as dead, so it fades out. Removing the main
    // actor leaves its VID neither alive nor dead, and both records are gone.
    m_actors.RemoveActor(2);
    EXPECT_TRUE(m_manager.IsDeadVID(2));
    m_actors.RemoveActor(kMainVID);
    EXPECT_FALSE(m_manager.IsAliveVID(kMainVID));
    EXPECT_FALSE(m_manager.IsDeadVID(kMainVID));
    EXPECT_EQ(m_actors.GetActorCount(), 0u);
}

}  // namespace
