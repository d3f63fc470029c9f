// Motion events fired by the actor's frame step: what each type does, the frame an event fires
// on, events replayed by a loop, the warp beside a blocked cell, the screen shake near the main
// character, hiding until the next motion, and the projectile of a fly event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/Screen.h"
#include "world/actor/ActorAngles.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/FlyTrace.h"
#include "world/actor/FlyingData.h"
#include "world/actor/FlyingInstance.h"
#include "world/actor/FlyingManager.h"
#include "world/actor/GameEventManager.h"
#include "world/actor/tests/ActorMotionTestSupport.h"
#include "world/actor/tests/FlyingScene.h"

namespace {

using namespace actortest;

// The event race is built by hand in the fixture. kTarget lies 1000 units along -y from the
// origin, where each actor stands.
constexpr uint32_t kEventRace = 201;
const char* const kEffect = "d:/dorn work/t/fx.mse";
const char* const kFly = "d:/dorn work/t/arrow.msf";
const D3DXVECTOR3 kTarget(0.0f, -1000.0f, 0.0f);

// The keys each event type reads, in the order the motion scripts write them.
std::string EventKeys(uint32_t type) {
    const std::string effect = std::string("EffectFileName \"") + kEffect + "\"\n";
    // Types without a case here (7, 8, 9, 11 and 12) write no keys, so their script holds only the
    // type and the time.
    switch (type) {
        case 1:
            return "IndependentFlag 1\nAttachingEnable 0\nAttachingBoneName \"\"\n" + effect +
                   "EffectPosition 0 0 10\nFollowingEnable 0\n";
        case 2:
            // Power 7 is the value that EachTypeDoesItsOwnThing expects in ScreenEffectWavingPower
            // for type 2.
            return "DuringTime 0.5\nPower 7\nAffectingRange 10\n";
        case 6:
            // The z of 100 in FlyPosition is the height at which the projectile starts above the
            // actor.
            return std::string("AttachingEnable 0\nAttachingBoneName \"\"\nFlyFileName \"") + kFly +
                   "\"\nFlyPosition 0 0 100\n";
        case 10:
            return effect + "EffectPosition 0 0 5\nFollowingEnable 0\nFishingEffectFlag 0\n";
        default:
            return "";
    }
}

// A one-second motion script with one event of the type at the time.
std::string EventScript(uint32_t type, float time, const std::string& more = "") {
    // Any extra text goes after the event group.
    return racetest::MotionScript(
        "d:/dorn work/t/motion.gr2",
        "Group MotionEventData\n{\nMotionEventDataCount 1\nGroup Event00\n{\nMotionEventType " + std::to_string(type) +
            "\nStartingTime " + Number(time) + "\n" + EventKeys(type) + "}\n}\n" + more);
}

// Reports warps; blocks one cell.
class WarpRecorder : public CRecordingEventHandler {
public:
    void OnWarp(const CActorInstance::SActorState&) override { ++warps; }
    int warps = 0;
};

class BlockedCell : public IBackground {
public:
    // Only the single cell (blockedX, blockedY) is a block. With both at 0, only the origin cell
    // is blocked.
    bool IsBlock(int x, int y) override { return x == blockedX && y == blockedY; }
    int blockedX = 0, blockedY = 0;
};

class MotionEventTest : public ActorTest {
protected:
    // The event scripts by the motion index they are played under.
    struct SEventMotion {
        uint16_t index;
        std::string script;
    };
    // The nine types take consecutive indexes from MOTION_DANCE_1. That makes +2 the fly event
    // (type 6), +4 the hiding (type 8) and +5 the warp (type 9), the offsets the tests use.
    static std::vector<SEventMotion> EventMotions() {
        std::vector<SEventMotion> motions;
        uint16_t index = MOTION_DANCE_1;
        for (uint32_t type : {1u, 2u, 6u, 7u, 8u, 9u, 10u, 11u, 12u})
            motions.push_back({index++, EventScript(type, 0.0f)});
        return motions;
    }
    static constexpr uint16_t kHalfSecondEffect = MOTION_JOY;
    static constexpr uint16_t kLoopedEffect = MOTION_SAD;

    MotionEventTest() {
        testsupport::PackedFiles::TEntries files = {
            {"d:/dorn work/t/motion.gr2", racetest::MotionModelFile()},
            {"d:/dorn work/t/plain.msa", racetest::MotionScript("d:/dorn work/t/motion.gr2")},
            {kEffect, flytest::EmptyEffect()},
            {kFly, flytest::FlyScript(1000, 5000)},
            {"d:/dorn work/t/half.msa", EventScript(1, 0.5f)},
            {"d:/dorn work/t/looped.msa", EventScript(1, 0.1f)},
        };
        for (const SEventMotion& motion : EventMotions())
            files.push_back({"d:/dorn work/t/event" + std::to_string(motion.index) + ".msa", motion.script});
        // The files are served before the effect and fly data are registered, so those loads find
        // them.
        Serve(files);
        m_effects.RegisterEffect(kEffect);
        m_flying.RegisterFlyingData(kFly);

        m_races.CreateRace(kEventRace);
        CRaceData* race = nullptr;
        EXPECT_TRUE(m_races.GetRaceDataPointer(kEventRace, &race));
        race->RegisterMotionMode(MOTION_MODE_GENERAL);
        const auto add = [&](uint16_t index, const std::string& script) {
            EXPECT_NE(race->RegisterMotionData(MOTION_MODE_GENERAL, index, script.c_str(), 100), nullptr) << script;
        };
        add(MOTION_WAIT, "d:/dorn work/t/plain.msa");
        for (const SEventMotion& motion : EventMotions())
            add(motion.index, "d:/dorn work/t/event" + std::to_string(motion.index) + ".msa");
        add(kHalfSecondEffect, "d:/dorn work/t/half.msa");
        add(kLoopedEffect, "d:/dorn work/t/looped.msa");
        // The screen effect is reset so the waving power starts at 0 for the first case.
        CScreen::InitScreenEffect();
    }
    // Projectiles and their pools go first, then effects. The screen effect is reset last for the
    // next test.
    ~MotionEventTest() override {
        m_flying.Destroy();
        CFlyingInstance::DestroyPool();
        CFlyingData::DestroyPool();
        CFlyTrace::DestroyPool();
        m_effects.Destroy();
        CEffectInstance::DestroySystem();
        CEffectData::DestroySystem();
        CScreen::InitScreenEffect();
    }

    std::unique_ptr<CActorInstance> EventActor() {
        std::unique_ptr<CActorInstance> actor = MakeActor(CActorInstance::INSTANCE_TYPE_ENEMY, kEventRace);
        actor->SetEventHandler(&m_warps);
        return actor;
    }
    // The motion starts once with the skill index, then the actor aims at the target point.
    static void Play(CActorInstance& actor, uint16_t index, uint32_t skillIndex = 0) {
        // The target is set after the motion starts, so events firing on the first update can aim
        // at it.
        ASSERT_TRUE(actor.InterceptOnceMotion(index, 0.0f, skillIndex));
        actor.SetFlyTarget(CFlyTarget(kTarget));
    }
    static D3DXVECTOR3 Position(const CActorInstance& actor) {
        D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
        actor.GetPosition(&position);
        return position;
    }

    CEffectManager m_effects;
    CFlyingManager m_flying;
    CGameEventManager m_gameEvents;
    WarpRecorder m_warps;
};

TEST_F(MotionEventTest, EachTypeDoesItsOwnThing) {
    struct Case {
        uint32_t type;
        uint32_t effects;
        int32_t wavePower;
        uint32_t projectiles;
        bool hidden;
        float y;  // where the actor ends up
        int warps;
    };
    // Types 9 and 11 move the actor and report one warp each. Type 9 lands at -730, 270 units
    // short of the target, and type 11 at -550.
    const Case cases[] = {
        {1, 1, 0, 0, false, 0.0f, 0},  {2, 0, 7, 0, false, 0.0f, 0},     {6, 0, 0, 1, false, 0.0f, 0},
        {7, 0, 0, 0, false, 0.0f, 0},  {8, 0, 0, 0, true, 0.0f, 0},      {9, 0, 0, 0, false, -730.0f, 1},
        {10, 1, 0, 0, false, 0.0f, 0}, {11, 0, 0, 0, false, -550.0f, 1}, {12, 0, 0, 0, false, 0.0f, 0},
    };
    uint16_t index = MOTION_DANCE_1;
    for (const Case& c : cases) {
        std::unique_ptr<CActorInstance> actor = EventActor();
        m_warps.warps = 0;
        Play(*actor, index++);
        // A single update processes the events at time 0.
        actor->UpdateMotion(false);
        EXPECT_EQ(m_effects.GetInstanceCount(), c.effects) << c.type;
        EXPECT_EQ(CScreen::ScreenEffectWavingPower, c.wavePower) << c.type;
        EXPECT_EQ(m_flying.GetInstanceCount(), c.projectiles) << c.type;
        EXPECT_EQ(actor->IsHiding(), c.hidden) << c.type;
        EXPECT_FLOAT_EQ(Position(*actor).y, c.y) << c.type;
        EXPECT_EQ(m_warps.warps, c.warps) << c.type;
        // Effects, projectiles and the screen effect are cleared after each case, so every case
        // counts from zero.
        m_effects.ClearInstances();
        m_flying.DeleteAllInstances();
        CScreen::InitScreenEffect();
    }
}

TEST_F(MotionEventTest, AnEventAtHalfASecondFiresOnTheThirtiethUpdate) {
    std::unique_ptr<CActorInstance> actor = EventActor();
    Play(*actor, kHalfSecondEffect);
    // At 60 updates a second, an event at 0.5 s fires on update 30. The instance count then stays
    // at 1 through update 31.
    for (int update = 1; update <= 31; ++update) {
        actor->UpdateMotion(false);
        EXPECT_EQ(m_effects.GetInstanceCount(), update >= 30 ? 1u : 0u) << update;
    }
}

TEST_F(MotionEventTest, ALoopingMotionFiresItsEventOnEveryPass) {
    std::unique_ptr<CActorInstance> actor = EventActor();
    // The event at 0.1 s fires once per pass, and 180 updates make three passes.
    ASSERT_TRUE(actor->SetLoopMotion(kLoopedEffect, 0.0f));
    // Three one-second passes of 60 frames.
    for (int update = 0; update < 180; ++update) actor->UpdateMotionLoop(false);
    EXPECT_EQ(m_effects.GetInstanceCount(), 3u);
}

TEST_F(MotionEventTest, AWarpBesideABlockedCellStaysButTurnsAndReports) {
    BlockedCell background;
    // The landing point 270 units before the target: (0, -730), cell (0, 730).
    for (bool blocked : {true, false}) {
        // When unblocked, blockedY 0 blocks the origin cell the actor starts on, not the landing
        // cell. Blocked or not, the actor turns toward the target and reports the warp.
        background.blockedY = blocked ? 730 : 0;
        std::unique_ptr<CActorInstance> actor = EventActor();
        m_warps.warps = 0;
        Play(*actor, MOTION_DANCE_1 + 5);
        actor->UpdateMotion(false);
        EXPECT_FLOAT_EQ(Position(*actor).y, blocked ? 0.0f : -730.0f) << blocked;
        EXPECT_FLOAT_EQ(actor->GetTargetRotation(), GetDegreeBetweenPoints(0.0f, 0.0f, kTarget.x, kTarget.y))
            << blocked;
        EXPECT_EQ(m_warps.warps, 1) << blocked;
    }
}

TEST_F(MotionEventTest, TheScreenShakesOnlyWithinTheEventsRangeOfTheMainCharacter) {
    // The main character stands at pixel (100, 200, 0), world (100, -200, 0).
    m_gameEvents.SetCenterPosition(100.0f, 200.0f, 0.0f);
    struct Case {
        int32_t range;
        int32_t power;
    };
    // The event stands at world (100, 700), 900 units in y from the centre (100, -200). A range of
    // 1000 covers it and gives power 5, while 800 and 0 do not.
    for (const Case& c : {Case{1000, 5}, Case{800, 0}, Case{0, 0}}) {
        CScreen::InitScreenEffect();
        NMotionEvent::SMotionEventDataScreenWaving event;
        event.fDurationTime = 1.0f;
        event.iPower = 5;
        event.iAffectingRange = c.range;
        m_gameEvents.ProcessEventScreenWaving(D3DXVECTOR3(100.0f, -200.0f + 900.0f, 0.0f), event);
        EXPECT_EQ(CScreen::ScreenEffectWavingPower, c.power) << c.range;
    }
    // Without a range only an actor at the centre itself shakes the screen.
    NMotionEvent::SMotionEventDataScreenWaving event;
    event.iPower = 3;
    // The event keeps its default range here and is placed exactly at the centre.
    m_gameEvents.ProcessEventScreenWaving(D3DXVECTOR3(100.0f, -200.0f, 0.0f), event);
    EXPECT_EQ(CScreen::ScreenEffectWavingPower, 3);
}

TEST_F(MotionEventTest, AHiddenActorShowsAgainWithTheNextMotion) {
    std::unique_ptr<CActorInstance> actor = EventActor();
    Play(*actor, MOTION_DANCE_1 + 4);
    actor->UpdateMotion(false);
    ASSERT_TRUE(actor->IsHiding());
    EXPECT_FLOAT_EQ(actor->GetAlphaValue(), 0.0f);
    // Starting the next motion ends the hiding and restores alpha to 1.
    ASSERT_TRUE(actor->SetLoopMotion(MOTION_WAIT, 0.0f));
    EXPECT_FALSE(actor->IsHiding());
    EXPECT_FLOAT_EQ(actor->GetAlphaValue(), 1.0f);
}

TEST_F(MotionEventTest, AFlyEventHandsItsProjectileTheHandlerOwnerAndSkillThenShoots) {
    std::unique_ptr<CActorInstance> actor = EventActor();
    flytest::RecordingFlyHandler handler;
    actor->SetFlyEventHandler(&handler);
    actor->SetPixelPosition(D3DXVECTOR3(10.0f, 20.0f, 0.0f));
    actor->Transform();
    // Skill index 42 reaches both the projectile and the handler's shoot call.
    Play(*actor, MOTION_DANCE_1 + 2, 42);
    actor->UpdateMotion(false);
    ASSERT_EQ(m_flying.GetInstanceCount(), 1u);
    const CFlyingInstance& projectile = *m_flying.GetInstances().front();
    EXPECT_EQ(projectile.GetEventHandler(), &handler);
    EXPECT_EQ(projectile.GetOwner(), actor.get());
    EXPECT_EQ(projectile.GetSkillIndex(), 42u);
    // From the actor, raised by the event's position.
    EXPECT_EQ(projectile.GetPosition(), D3DXVECTOR3(10.0f, -20.0f, 100.0f));
    EXPECT_EQ(handler.calls, std::vector<std::string>{"shoot 42"});

    // Without a target nothing is shot.
    actor->ClearFlyTarget();
    // The motion is restarted without Play, so no target is set, and the target is cleared on both
    // sides of the restart. The update then fires the fly event with nothing to aim at.
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_DANCE_1 + 2, 0.0f, 42));
    actor->ClearFlyTarget();
    actor->UpdateMotion(false);
    EXPECT_EQ(m_flying.GetInstanceCount(), 1u);
    EXPECT_EQ(handler.calls.size(), 1u);
}

}  // namespace
