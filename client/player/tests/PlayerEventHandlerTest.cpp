// The main character's own events as state messages, the pushed victims sent once a frame and
// the bow shots' aiming and shooting.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "client/player/PythonPlayerEventHandler.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "tests/support/RecordingGameSenders.h"
#include "world/actor/BossRace.h"
#include "world/actor/tests/ActorTestSupport.h"

namespace {

using namespace playertest;
using Lines = std::vector<std::string>;
using Handler = CPythonPlayerEventHandler;

constexpr uint32_t kMainVid = 1;
constexpr uint32_t kVictimVid = 2;

// Fixture driving a fresh handler, separate from the player's shared one, whose sends land in
// m_senders and whose throttles read the fixture's millisecond clock.
class PlayerEventHandlerTest : public PlayerTest {
protected:
    // Builds the state passed to each handler callback, always with z at 0 and rotation 0 unless
    // given.
    static CActorInstance::SActorState At(float x, float y, float rotation = 0.0f) {
        CActorInstance::SActorState state;
        state.position = D3DXVECTOR3(x, y, 0.0f);
        state.rotation = rotation;
        return state;
    }
    // What the calls sent, the record emptied first.
    template <typename F>
    Lines Sent(F calls) {
        // Clearing first means each expectation sees only the lines from its own calls, not those
        // left by setup or earlier steps.
        m_senders.sent.clear();
        calls();
        return m_senders.sent;
    }
    // Advances the clock that the wait and move throttles compare against.
    void After(uint32_t milliseconds) { m_milliseconds += milliseconds; }
    // A monster being knocked back by the main character's hit.
    CActorInstance& PushedVictim(uint32_t vid = kVictimVid) {
        // Enemy placed 300 units along x; sliding it to x 400 over 2.0 makes it count as pushed,
        // which OnHit requires before it keeps a victim.
        CActorInstance& victim = Character(vid, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 300, 0)
                                     .GetGraphicThingInstanceRef();
        victim.SlideToPosition(D3DXVECTOR3(400.0f, 0.0f, 0.0f), 2.0f);
        EXPECT_TRUE(victim.IsPushing());
        return victim;
    }
    // Expected line for a flush of count entries, with the hit position cut to whole numbers:
    // count 1, vid 2 at (300.7, 0) gives "sync position 1 (2 300 0)".
    std::string VictimLine(uint32_t count, CActorInstance& victim) {
        const D3DXVECTOR3& hit = victim.GetHitPixelPosition();
        return "sync position " + std::to_string(count) + " (" + std::to_string(victim.GetVirtualID()) + " " +
               std::to_string(static_cast<int32_t>(hit.x)) + " " + std::to_string(static_cast<int32_t>(hit.y)) + ")";
    }

    testsupport::RecordingGameSenders m_senders;
    Handler m_handler;
};

// Trace: t=0 at 10 is sent; t=50 is held by the 100 ms throttle; t=100 at 10.5 is less than a unit
// off and restarts the throttle; t=150 is held again; t=200 at 10.9 is still near 10; t=300 at 30
// is both late enough and far enough.
TEST_F(PlayerEventHandlerTest, WaitStatesAreThrottledAndNeedAMove) {
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(10.0f, 0.0f, 90.0f)); }), Lines{"state 0 0 at 10 0 rotation 90"});
    After(50);
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(20.0f, 0.0f)); }), Lines{}) << "within 100 ms";
    After(50);
    // Half a unit from the last synced place: nothing, but the throttle starts again.
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(10.5f, 0.0f)); }), Lines{});
    After(50);
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(30.0f, 0.0f)); }), Lines{});
    After(50);
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(10.9f, 0.0f)); }), Lines{}) << "still within a unit of 10";
    After(100);
    // 100 ms after the last check and 20 units from the synced 10, so the wait goes out with
    // rotation 0.
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(30.0f, 0.0f)); }), Lines{"state 0 0 at 30 0 rotation 0"});
    // A sync moves the place the next wait is measured from.
    m_handler.OnSyncing(At(500.0f, 0.0f));
    After(100);
    // A full 100 ms has passed, yet 0.5 units from the synced 500 is too close to send.
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(500.5f, 0.0f)); }), Lines{});
}

TEST_F(PlayerEventHandlerTest, AMoveRestartsBothThrottles) {
    // A move is sent at once as state 1, regardless of the throttles.
    EXPECT_EQ(Sent([&] { m_handler.OnMove(At(0.0f, 0.0f)); }), Lines{"state 1 0 at 0 0 rotation 0"});
    After(100);
    EXPECT_EQ(Sent([&] { m_handler.OnMoving(At(5.0f, 0.0f)); }), Lines{});
    // The wait goes out 100 ms after the move even though the moving call just before was held.
    EXPECT_EQ(Sent([&] { m_handler.OnWaiting(At(5.0f, 0.0f)); }), Lines{"state 0 0 at 5 0 rotation 0"});
    After(199);
    // At 299 ms the moving state is still held; it goes out at 300 ms, 200 ms after the wait at
    // 100 ms.
    EXPECT_EQ(Sent([&] { m_handler.OnMoving(At(9.0f, 0.0f)); }), Lines{});
    After(1);
    EXPECT_EQ(Sent([&] { m_handler.OnMoving(At(9.0f, 0.0f)); }), Lines{"state 1 0 at 9 0 rotation 0"});
    // Same time, same place: the throttle has just restarted, so nothing is sent.
    EXPECT_EQ(Sent([&] { m_handler.OnMoving(At(9.0f, 0.0f)); }), Lines{});
}

// None of these go through a throttle, so each is sent on its first call.
TEST_F(PlayerEventHandlerTest, UnthrottledStates) {
    struct SCase {
        const char* name;
        std::function<void()> call;
        std::string line;
    };
    // The attack motion keeps only its low byte, 0x105 becoming 5; the skill's 3 comes out as 131
    // (128 added) and its 0x12 as 18.
    const SCase cases[] = {
        {"stop", [&] { m_handler.OnStop(At(1, 2, 3)); }, "state 0 0 at 1 2 rotation 3"},
        {"warp", [&] { m_handler.OnWarp(At(1, 2, 3)); }, "state 0 0 at 1 2 rotation 3"},
        {"attack", [&] { m_handler.OnAttack(At(1, 2, 3), 5); }, "state 3 5 at 1 2 rotation 3"},
        {"attack motion in one byte", [&] { m_handler.OnAttack(At(1, 2, 3), 0x105); }, "state 3 5 at 1 2 rotation 3"},
        {"moving skill", [&] { m_handler.OnUseSkill(At(1, 2, 3), 3, 0x12); }, "state 131 18 at 1 2 rotation 3"},
    };
    // Each case gets a freshly emptied record, so one case's line cannot satisfy another.
    for (const SCase& c : cases) EXPECT_EQ(Sent(c.call), Lines{c.line}) << c.name;
}

TEST_F(PlayerEventHandlerTest, PushedVictimsAreSentOnceAFrame) {
    // The victim list only grows for hits by the main character, so it must exist first.
    MainCharacter(kMainVid);
    CActorInstance& victim = PushedVictim();
    // The victim becomes the target.
    EXPECT_EQ(Sent([&] { m_handler.OnHit(4, &victim, 1); }), (Lines{"target 2", "attack 4 2"}));
    EXPECT_EQ(Sent([&] { m_handler.OnHit(4, &victim, 0); }), Lines{}) << "hits that are not sent";
    // Both hits were recorded, the sent one and the unsent one.
    EXPECT_EQ(m_handler.GetVictimCount(), 2u);
    // Both entries leave together as a single line, and the flush empties the list.
    EXPECT_EQ(Sent([&] { m_handler.FlushVictimList(); }).size(), 1u);
    EXPECT_EQ(m_handler.GetVictimCount(), 0u);
    EXPECT_EQ(Sent([&] { m_handler.FlushVictimList(); }), Lines{}) << "an empty list sends nothing";

    // A single entry gives a count of 1 with the victim's hit position.
    m_handler.OnHit(4, &victim, 0);
    EXPECT_EQ(Sent([&] { m_handler.FlushVictimList(); }), Lines{VictimLine(1, victim)});

    // A victim standing still is not synced.
    CActorInstance& still =
        Character(3, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY).GetGraphicThingInstanceRef();
    // A victim that is not pushing is dropped, leaving the list empty.
    m_handler.OnHit(4, &still, 0);
    EXPECT_EQ(m_handler.GetVictimCount(), 0u);
}

TEST_F(PlayerEventHandlerTest, ABossIsNeverKnockedBack) {
    MainCharacter(kMainVid);
    // Every query for the monster race answers rank 4; the victim is then treated as a boss and is
    // not kept, even though it is pushing.
    ActorWorld::SetMonsterRankQuery([](uint32_t race, uint8_t* rank) {
        *rank = 4;
        return race == instancetest::kMonsterRace;
    });
    CActorInstance& boss = PushedVictim();
    // The target and attack lines still go out; only the victim entry is skipped.
    EXPECT_EQ(Sent([&] { m_handler.OnHit(4, &boss, 1); }), (Lines{"target 2", "attack 4 2"}));
    EXPECT_EQ(m_handler.GetVictimCount(), 0u);
    // Restores an empty query so later tests see no ranks.
    ActorWorld::SetMonsterRankQuery({});
}

TEST_F(PlayerEventHandlerTest, ManyVictimsGoAsSeveralWholeMessages) {
    MainCharacter(kMainVid);
    CActorInstance& victim = PushedVictim();
    // 6000 entries for one victim, more than a single message carries.
    for (int i = 0; i < 6000; ++i) m_handler.OnHit(0, &victim, 0);
    const Lines sent = Sent([&] { m_handler.FlushVictimList(); });
    ASSERT_EQ(sent.size(), 2u);
    // rfind with position 0 tests a prefix: 5461 in the first message and 539 in the second, 6000
    // in all.
    EXPECT_EQ(sent[0].rfind("sync position 5461 ", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1].rfind("sync position 539 ", 0), 0u) << sent[1];

    // A refused message ends the flush; the list is emptied all the same.
    for (int i = 0; i < 6000; ++i) m_handler.OnHit(0, &victim, 0);
    // The recorder now refuses: the first message is recorded and refused, the flush stops there,
    // and no second message follows.
    m_senders.answer = false;
    EXPECT_EQ(Sent([&] { m_handler.FlushVictimList(); }).size(), 1u);
    EXPECT_EQ(m_handler.GetVictimCount(), 0u);
}

TEST_F(PlayerEventHandlerTest, TheBowHandlerAimsAtTheTargetItFindsByVID) {
    CInstanceBase& main = MainCharacter(kMainVid);
    CInstanceBase& target = Character(kVictimVid, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 300);
    Handler::CNormalBowAttack_FlyEventHandler_AutoClear& bow = m_handler.GetNormalBowAttackFlyEventHandler();
    // The bow handler holds the player handler, the shooter and the target, and it is what sends
    // the aim.
    bow.Set(&m_handler, &main, &target);
    D3DXVECTOR3 aim(0.0f, 0.0f, 0.0f);
    target.GetGraphicThingInstanceRef().GetFlyTargetPosition(aim);
    // The expected line rounds the fly-target position to whole numbers with the target vid 2 in
    // front.
    char expected[64];
    std::snprintf(expected, sizeof expected, "fly target 2 %.0f %.0f", static_cast<double>(aim.x),
                  static_cast<double>(aim.y));
    EXPECT_EQ(Sent([&] { bow.OnSetFlyTarget(); }), Lines{expected});
    EXPECT_EQ(Sent([&] { bow.OnShoot(7); }), Lines{"shoot 7"});
    // Explosions at or out of range send nothing.
    EXPECT_EQ(Sent([&] {
                  bow.OnExplodingAtTarget(0);
                  bow.OnExplodingOutOfRange();
              }),
              Lines{});

    // The target leaves the scene (its instance goes back to the pool): nothing is aimed.
    Remove(kVictimVid);
    // The handler finds its target by vid each time, so once vid 2 is gone, OnSetFlyTarget sends
    // nothing.
    EXPECT_EQ(Sent([&] { bow.OnSetFlyTarget(); }), Lines{});
}

TEST_F(PlayerEventHandlerTest, ThePlayerWiresTheSharedHandler) {
    CInstanceBase& main = MainCharacter(kMainVid);
    Handler& shared = Handler::GetSingleton();
    // The main character's events go to the singleton, not to the fixture's own handler.
    EXPECT_EQ(main.GetEventHandler(), &shared);

    CInstanceBase& target = Character(kVictimVid, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 300);
    // Setting the player's target also points the shared bow handler at it, with the main
    // character as shooter.
    m_player.SetTarget(kVictimVid, true);
    ASSERT_EQ(m_player.GetTargetVID(), kVictimVid);
    EXPECT_EQ(shared.GetNormalBowAttackFlyEventHandler().GetTargetVID(), kVictimVid);
    EXPECT_EQ(shared.GetNormalBowAttackFlyEventHandler().GetShooterVID(), kMainVid);

    // The frame's update sends what the main character's hits pushed.
    CActorInstance& victim = target.GetGraphicThingInstanceRef();
    // The slide makes the target a pushed victim, so the hit below is kept.
    victim.SlideToPosition(D3DXVECTOR3(400.0f, 0.0f, 0.0f), 2.0f);
    shared.OnHit(0, &victim, 0);
    // The player's Update flushes the shared handler's victims, one entry here.
    EXPECT_EQ(Sent([&] { m_player.Update(); }), Lines{VictimLine(1, victim)});
}

TEST_F(PlayerEventHandlerTest, TheComboSkillFlagNeedsALearnedComboSkill) {
    CInstanceBase& main = MainCharacter(kMainVid);
    const CActorInstance& actor = main.GetGraphicThingInstanceRef();
    // With skill 122 in no slot, the flag leaves the actor's combo type at 0.
    m_player.SetComboSkillFlag(true);  // no slot holds the combo skill
    EXPECT_EQ(CActorInstanceTestPeer::ComboType(actor), 0u);

    // Slot 7 holds the combo skill, but without a level the flag still has no effect and the skill
    // is not active.
    m_player.SetSkill(7, 122);
    m_player.SetComboSkillFlag(true);  // not learned
    EXPECT_EQ(CActorInstanceTestPeer::ComboType(actor), 0u);
    EXPECT_FALSE(m_player.IsSkillActive(7));

    struct SCase {
        uint32_t level;
        bool on;
        uint16_t comboType;
    };
    // Level 1 gives combo type 1 and level 3 gives 2; switching off gives 0, and the skill's
    // active state follows the flag each time.
    for (const SCase& c : {SCase{1, true, 1}, SCase{3, true, 2}, SCase{3, false, 0}}) {
        m_player.SetSkillLevelWithoutGrade(7, c.level);
        m_player.SetComboSkillFlag(c.on);
        EXPECT_EQ(CActorInstanceTestPeer::ComboType(actor), c.comboType) << c.level;
        EXPECT_EQ(m_player.IsSkillActive(7), c.on) << c.level;
    }
}

}  // namespace
