// Normal attacks and combo input windows.
#include <gtest/gtest.h>

#include "world/actor/tests/ActorMotionTestSupport.h"

namespace {

using actortest::ActorTest;
using Access = ActorMotionTestAccess;

// ComboTest builds on ActorTest's MakeActor, Index and clock helpers. Each test takes its actor
// from InFirstStep, so combo state always starts from a known first step rather than from whatever
// an earlier test left behind.
class ComboTest : public ActorTest {
protected:
    // A player actor in its first combo step, started at clock 0.
    std::unique_ptr<CActorInstance> InFirstStep(uint16_t mode = MOTION_MODE_GENERAL) {
        auto actor = MakeActor();
        actor->SetMotionMode(mode);
        // The checks in the helper are the precondition every caller relies on: a fresh actor
        // takes its first combo input at once, moving the combo index from 0 to 1 and playing the
        // first combo motion.
        EXPECT_TRUE(actor->InputComboAttack(90.0f));
        EXPECT_EQ(actor->GetComboIndex(), 1u);
        EXPECT_EQ(Index(*actor), MOTION_COMBO_ATTACK_1);
        return actor;
    }
};

// Each case gets a fresh actor, so a reservation made in one case can never leak into the next.
TEST_F(ComboTest, InputWindows) {
    using actortest::kDirectInput;
    using actortest::kInputLimit;
    using actortest::kPreInput;
    // Both false means the input is dropped. The table never sets started and reserved together:
    // an input either starts a step, reserves one, or does nothing.
    struct Case {
        const char* name;
        float inputAt;
        bool started;   // the next step at once
        bool reserved;  // the next step waits for the direct-input time
    } cases[] = {
        {"before pre-input", kPreInput - 0.05f, false, false},
        {"between pre-input and direct input", kPreInput + 0.05f, false, true},
        {"after direct input", kDirectInput + 0.05f, true, false},
        {"past the input limit", kInputLimit + 0.05f, false, false},
    };
    for (const Case& c : cases) {
        auto actor = InFirstStep();
        actor->SetLocalTime(c.inputAt);
        // InputComboAttack returns true only when the next step starts immediately. A reserved
        // step returns false, just like a dropped input.
        EXPECT_EQ(actor->InputComboAttack(180.0f), c.started) << c.name;
        EXPECT_EQ(Access::Reserved(*actor), c.reserved) << c.name;
        EXPECT_FALSE(Access::Deferred(*actor)) << c.name;  // only bows defer
        // The index moves to 2 only when the step started now. A reservation leaves it at 1 until
        // ProcessComboAttack starts the step.
        EXPECT_EQ(actor->GetComboIndex(), c.started ? 2u : 1u) << c.name;
    }
}

// Checks that a step reserved early in the window is started by ProcessComboAttack, not by the
// input call, and at the right frame.
TEST_F(ComboTest, AReservedStepStartsOnTheFirstFrameAfterTheDirectInputTime) {
    auto actor = InFirstStep();
    actor->SetLocalTime(actortest::kPreInput + 0.05f);
    EXPECT_FALSE(actor->InputComboAttack(180.0f));
    // The second input is refused too, and the index later reaches 2, not 3, so a pending
    // reservation absorbs repeated presses.
    EXPECT_FALSE(actor->InputComboAttack(180.0f));  // one reservation at a time

    float startedAt = 0.0f;
    // Steps at 60 frames per second and stops on the frame the index changes. The 60-frame cap
    // bounds the loop to one second if the step never starts.
    for (int frame = 1; frame <= 60 && actor->GetComboIndex() == 1; ++frame) {
        // After frame n the clock reads kPreInput + 0.05 + n/60. The value left in startedAt is
        // the clock of the frame that started step 2.
        startedAt = actortest::kPreInput + 0.05f + static_cast<float>(frame) / 60.0f;
        actor->SetLocalTime(startedAt);
        actor->ProcessComboAttack();
    }
    EXPECT_EQ(actor->GetComboIndex(), 2u);
    EXPECT_EQ(Index(*actor), MOTION_COMBO_ATTACK_2);
    // Together with the next check, this pins the start to the first frame past kDirectInput: not
    // before it, and at most one 1/60 s frame after it.
    EXPECT_GT(startedAt, actortest::kDirectInput);
    EXPECT_LE(startedAt, actortest::kDirectInput + 1.0f / 60.0f);
    EXPECT_FALSE(Access::Reserved(*actor));
    // The step turns the actor towards the input's direction and reports the attack.
    EXPECT_FLOAT_EQ(actor->GetAdvancingRotation(), 180.0f);
    // The attack events list each started step's motion in order: step 1 from the helper, then
    // step 2 from the reservation.
    EXPECT_EQ(m_events.attacks, (std::vector<uint32_t>{MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2}));
}

// In bow mode an input past the input limit is kept as deferred instead of being dropped, as it is
// in the general mode case above.
TEST_F(ComboTest, ABowDefersALateInputUntilTheShotIsOver) {
    auto actor = InFirstStep(MOTION_MODE_BOW);
    actor->SetLocalTime(actortest::kInputLimit + 0.05f);
    EXPECT_FALSE(actor->InputComboAttack(0.0f));
    EXPECT_TRUE(Access::Deferred(*actor));
    // The deferred input stays pending: ProcessComboAttack starts nothing while the first shot is
    // still playing.
    actor->ProcessComboAttack();
    EXPECT_EQ(actor->GetComboIndex(), 1u);  // not while the shot plays

    // The shot ends; the wait that follows has no combo data and ends the combo, and the
    // deferred input starts the chain again.
    UpdateAt(*actor, 1.05f);
    EXPECT_EQ(Index(*actor), MOTION_WAIT);
    EXPECT_EQ(actor->GetComboIndex(), 0u);
    // With the combo reset to 0 by the wait, ProcessComboAttack consumes the deferred input and
    // starts the chain again from the first step.
    actor->ProcessComboAttack();
    EXPECT_EQ(actor->GetComboIndex(), 1u);
    EXPECT_EQ(Index(*actor), MOTION_COMBO_ATTACK_1);
    EXPECT_FALSE(Access::Deferred(*actor));
}

// A mounted actor in horse mode accepts six inputs in a row. Each input must start a step at once,
// which the ASSERT enforces per input.
TEST_F(ComboTest, ARiderCyclesThroughTheTableFromItsSecondEntry) {
    CActorInstance horse;
    auto actor = MakeActor();
    actor->SetMount(&horse);
    actor->SetMotionMode(MOTION_MODE_HORSE);
    std::vector<uint16_t> played;
    float clock = 0.0f;
    for (int input = 0; input < 6; ++input) {
        actor->SetLocalTime(clock);
        ASSERT_TRUE(actor->InputComboAttack(0.0f)) << input;
        played.push_back(Index(*actor));
        // Each input comes kDirectInput + 0.05 s after the previous one, which lands past the
        // direct-input time of the step just started, so every input starts the next step
        // immediately.
        clock += actortest::kDirectInput + 0.05f;
    }
    // The trace runs 1, 2, 3, then 2, 3, 2. After the table's last entry the rider wraps to the
    // second entry, never back to the first.
    EXPECT_EQ(played, (std::vector<uint16_t>{MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3,
                                             MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3, MOTION_COMBO_ATTACK_2}));
    // Detaches the rider, so the actor no longer points at the local horse.
    actor->SetMount(nullptr);
}

TEST_F(ComboTest, AMotionWithoutComboDataEndsTheCombo) {
    auto actor = InFirstStep();
    // Intercepting a motion that has no combo data resets the combo index to 0, even mid-chain.
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_NORMAL_ATTACK));
    EXPECT_EQ(actor->GetComboIndex(), 0u);
    actor->SetLocalTime(0.3f);
    EXPECT_TRUE(actor->InputComboAttack(0.0f));  // no combo running: the chain starts again
    EXPECT_EQ(actor->GetComboIndex(), 1u);
}

TEST_F(ComboTest, AStepPastTheTableIsLoggedAndLeavesTheIndexIncreased) {
    auto actor = InFirstStep();
    // Each input is 0.45 s after the previous step's start and must start the next step at once.
    // With step 1 from the helper, this brings the index to 3, the table's size.
    for (float clock : {0.45f, 0.9f}) {
        actor->SetLocalTime(clock);
        ASSERT_TRUE(actor->InputComboAttack(0.0f));
    }
    EXPECT_EQ(actor->GetComboIndex(), 3u);
    actor->SetLocalTime(1.35f);
    // The fourth input still succeeds: the index becomes 4 and the last table entry keeps playing,
    // while the out-of-range lookup of entry 3 in a table of 3 is written to the error log.
    EXPECT_TRUE(actor->InputComboAttack(0.0f));
    EXPECT_EQ(actor->GetComboIndex(), 4u);
    EXPECT_EQ(Index(*actor), MOTION_COMBO_ATTACK_3);
    EXPECT_NE(m_errors.Text().find("(dwComboArrayIndex=3) >= (pComboData->ComboIndexVector.size()=3)"),
              std::string::npos);
}

// A normal attack starts from waiting and turns the actor to the input's rotation. A repeat is
// refused at 0.85 s into the attack, taken at 0.95 s, and refused again during damage.
TEST_F(ActorTest, NormalAttackInputIsTakenWhileWaitingOrLateInTheLastAttack) {
    auto actor = MakeActor();
    EXPECT_TRUE(actor->InputNormalAttack(45.0f));
    EXPECT_EQ(Index(*actor), MOTION_NORMAL_ATTACK);
    EXPECT_FLOAT_EQ(actor->GetTargetRotation(), 45.0f);
    actor->SetLocalTime(0.85f);
    EXPECT_FALSE(actor->InputNormalAttack(45.0f));
    actor->SetLocalTime(0.95f);
    EXPECT_TRUE(actor->InputNormalAttack(45.0f));
    // A start time of 0.95 shows that the accepted repeat restarted the attack at the input's
    // clock instead of queuing behind it.
    EXPECT_FLOAT_EQ(Access::Playing(*actor).startTime, 0.95f);
    ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_DAMAGE));
    EXPECT_FALSE(actor->InputNormalAttack(45.0f));
}

}  // namespace
