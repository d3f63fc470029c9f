/*
 * Drives CFrameScheduler with a fake clock and fake frame steps that record each call as a letter:
 * A advance, U update, J jump, R render. The fake clock moves only by step costs the test sets or
 * by the scheduler's sleeps, which makes every sleep and schedule exact. The tests cover on-time
 * frames, late frames, lags of 500 ms and more, disabled frame skipping, minimised frames,
 * per-second rates and clock wrap. A parameter table and further tests pin CFarClipController's
 * far clip, render-time smoothing, face speed and once-a-second average.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client/app/FrameScheduler.h"

namespace {

// Time moves only when a step costs some or the scheduler sleeps.
class FakeClock : public IFrameClock {
public:
    explicit FakeClock(uint32_t now) : now(now) {}
    uint32_t GetMilliseconds() override { return now; }
    // A sleep moves the clock by exactly its length, so sleeping until the schedule lands exactly
    // on it.
    void Sleep(uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }

    uint32_t now;
    std::vector<uint32_t> sleeps;
};

// Fixed steps of 17 and 16 ms; each step costs what the test sets; every call is written down.
class FakeSteps : public IFrameSteps {
public:
    explicit FakeSteps(FakeClock& clock) : m_clock(clock) {}

    uint32_t AdvanceClock() override {
        calls += "A";
        // Steps alternate 17, 16, 17, 16 ms, starting with 17.
        const uint32_t step = (m_steps++ % 2 == 0) ? 17 : 16;
        gameClock += step;
        return step;
    }
    void Update() override {
        calls += "U";
        // Update cost is charged to the wall clock; tests make a frame late by raising it past the
        // step.
        m_clock.now += updateCost;
    }
    void Jump(uint32_t milliseconds) override {
        calls += "J";
        jumps.push_back(milliseconds);
        gameClock += milliseconds;
    }
    bool Render() override {
        calls += "R";
        m_clock.now += renderCost;
        // Returning false reports that the frame could not be drawn, although Render was still
        // called.
        return drawable;
    }

    uint32_t updateCost = 0;
    uint32_t renderCost = 0;
    bool drawable = true;
    uint32_t gameClock = 0;
    std::string calls;
    std::vector<uint32_t> jumps;

private:
    FakeClock& m_clock;
    int m_steps = 0;
};

class FrameSchedulerTest : public ::testing::Test {
protected:
    // One frame; the calls it made.
    std::string Frame() {
        m_steps.calls.clear();
        m_clock.sleeps.clear();
        m_scheduler.RunFrame(m_steps);
        return m_steps.calls;
    }

    FakeClock m_clock{100000};
    FakeSteps m_steps{m_clock};
    CFrameScheduler m_scheduler{m_clock};
};

TEST_F(FrameSchedulerTest, AFrameOnTimeIsDrawnAndSleepsUntilTheSchedule) {
    m_steps.updateCost = 2;
    m_steps.renderCost = 3;
    EXPECT_EQ(Frame(), "AUR");
    EXPECT_FALSE(m_scheduler.WasLate());
    EXPECT_TRUE(m_scheduler.WasRendered());
    EXPECT_EQ(m_scheduler.GetUpdateTime(), 2u);
    EXPECT_EQ(m_clock.sleeps, std::vector<uint32_t>{12});  // 17 - 2 - 3
    // The schedule after one frame is 100000 + 17, and the sleep lands the clock exactly there.
    EXPECT_EQ(m_clock.now, 100017u);

    EXPECT_EQ(Frame(), "AUR");
    EXPECT_EQ(m_clock.sleeps, std::vector<uint32_t>{11});  // 16 - 5
    EXPECT_EQ(m_clock.now, 100033u);
    EXPECT_EQ(m_steps.gameClock, 33u);
}

TEST_F(FrameSchedulerTest, ALateFrameUpdatesButNeitherDrawsNorSleepsNorJumps) {
    for (const uint32_t lag : {1u, 250u, 499u}) {
        FakeClock clock(5000);
        FakeSteps steps(clock);
        CFrameScheduler scheduler(clock);
        // The update alone uses the 17 ms step plus the lag, so the frame ends lag ms past its
        // schedule.
        steps.updateCost = 17 + lag;
        scheduler.RunFrame(steps);
        EXPECT_EQ(steps.calls, "AU") << lag;
        EXPECT_TRUE(scheduler.WasLate());
        EXPECT_FALSE(scheduler.WasRendered());
        EXPECT_TRUE(clock.sleeps.empty()) << lag;
        EXPECT_EQ(scheduler.GetJump(), 0u) << lag;
        EXPECT_EQ(steps.gameClock, 17u) << "the game clock keeps its fixed step";
    }
}

TEST_F(FrameSchedulerTest, AFrameHalfASecondLateJumpsScheduleAndGameClockByTheLag) {
    for (const uint32_t lag : {500u, 501u, 1234u, 60000u}) {
        FakeClock clock(5000);
        FakeSteps steps(clock);
        CFrameScheduler scheduler(clock);
        steps.updateCost = 17 + lag;
        scheduler.RunFrame(steps);
        EXPECT_EQ(steps.calls, "AUJ") << lag;
        ASSERT_EQ(steps.jumps.size(), 1u);
        const uint32_t jump = steps.jumps[0];
        EXPECT_GE(jump, lag - 1) << "the lag up to rounding";
        EXPECT_LE(jump, lag);
        EXPECT_EQ(scheduler.GetJump(), jump);
        // The schedule moves by the fixed step plus the jump, which brings it close to the late
        // clock.
        EXPECT_EQ(scheduler.GetSchedule(), 5000u + 17u + jump);
        EXPECT_EQ(steps.gameClock, 17u + jump);
        EXPECT_TRUE(clock.sleeps.empty());

        // The next frame is on time again.
        steps.updateCost = 0;
        steps.calls.clear();
        scheduler.RunFrame(steps);
        // After the jump, the schedule is close to the clock, so a frame that costs nothing is on
        // time and drawn.
        EXPECT_EQ(steps.calls, "AUR") << lag;
        EXPECT_FALSE(scheduler.WasLate());
    }
}

TEST_F(FrameSchedulerTest, WithoutFrameSkippingALateFrameIsDrawnButStillDoesNotSleep) {
    m_scheduler.SetFrameSkip(false);
    EXPECT_TRUE(m_scheduler.IsFrameSkipForbidden());
    m_steps.updateCost = 30;
    // A 30 ms update overruns the 17 ms step, so the frame is late but still drawn.
    EXPECT_EQ(Frame(), "AUR");
    EXPECT_TRUE(m_scheduler.WasLate());
    EXPECT_TRUE(m_scheduler.WasRendered());
    EXPECT_TRUE(m_clock.sleeps.empty());

    m_scheduler.SetFrameSkip(true);
    // Once skipping is allowed again, the next late frame (30 ms against a 16 ms step) is updated
    // but not drawn.
    EXPECT_EQ(Frame(), "AU");
}

TEST_F(FrameSchedulerTest, AMinimisedFrameUpdatesSleepsAndCountsButIsNotDrawn) {
    m_steps.drawable = false;
    m_steps.updateCost = 4;
    EXPECT_EQ(Frame(), "AUR");
    EXPECT_FALSE(m_scheduler.WasRendered());
    // 17 − 4: even an undrawable frame sleeps out the rest of its step.
    EXPECT_EQ(m_clock.sleeps, std::vector<uint32_t>{13});
    // A second later: every frame processed, none drawn.
    for (int i = 0; i < 62; ++i) Frame();
    EXPECT_EQ(m_scheduler.GetUpdateFPS(), 61u) << "the frames up to the first past the second";
    EXPECT_EQ(m_scheduler.GetRenderFPS(), 0u);
    // No faces were added, so the face count is zero.
    EXPECT_EQ(m_scheduler.GetFaceCount(), 0u);
}

TEST_F(FrameSchedulerTest, RatesOfTheLastSecondArePublishedOnceItHasPassed) {
    m_steps.updateCost = 2;
    m_steps.renderCost = 3;
    Frame();
    const uint32_t start = 100000;
    int frames = 1;
    // Runs until more than 1000 ms have passed since the first frame; every frame takes exactly 17
    // or 16 ms.
    while (m_clock.now - start <= 1000) {
        m_scheduler.AddFaces(0);
        // Every frame adds 0 faces, and odd frames also add 300, so the published face count is an
        // average over all frames.
        if (frames % 2 == 1) m_scheduler.AddFaces(300);
        Frame();
        ++frames;
        EXPECT_EQ(m_scheduler.GetUpdateFPS(), 0u) << "nothing before the second has passed";
    }
    // The first frame after the second publishes what the second held.
    Frame();
    EXPECT_EQ(m_scheduler.GetUpdateFPS(), static_cast<uint32_t>(frames));
    EXPECT_EQ(m_scheduler.GetRenderFPS(), static_cast<uint32_t>(frames));
    // 2 ms update plus 3 ms render per frame; the sleeps are not counted.
    EXPECT_EQ(m_scheduler.GetLoad(), static_cast<uint32_t>(frames) * 5) << "sleeping is not busy";
    const uint32_t facesAdded = 300u * static_cast<uint32_t>(frames / 2);
    // Integer division: the total of added faces divided by the frame count.
    EXPECT_EQ(m_scheduler.GetFaceCount(), facesAdded / static_cast<uint32_t>(frames));
}

TEST_F(FrameSchedulerTest, TheScheduleSurvivesTheClockWrapping) {
    // Starts 16 ms before the 32-bit clock wraps, so the second frame's schedule crosses zero.
    FakeClock clock(0xFFFFFFF0u);
    FakeSteps steps(clock);
    CFrameScheduler scheduler(clock);
    steps.updateCost = 1;
    for (int i = 0; i < 4; ++i) {
        steps.calls.clear();
        clock.sleeps.clear();
        scheduler.RunFrame(steps);
        EXPECT_EQ(steps.calls, "AUR") << i;
        ASSERT_EQ(clock.sleeps.size(), 1u) << i;
        EXPECT_LT(clock.sleeps[0], 17u);
    }
    // 17 + 16 + 17 + 16 = 66, so the clock wraps and still lands on each schedule.
    EXPECT_EQ(clock.now, 0xFFFFFFF0u + 66u);
}

// The far clip of a fresh controller's first drawn frame.
struct FarClipCase {
    const char* name;
    uint32_t faces;
    uint32_t renderTime;
    float forced;
    float minimum;
    float farClip;
};

// Makes gtest print the case's name instead of the struct's raw bytes.
void PrintTo(const FarClipCase& c, std::ostream* out) { *out << c.name; }

class FarClipTableTest : public ::testing::TestWithParam<FarClipCase> {};

TEST_P(FarClipTableTest, FirstFrame) {
    const FarClipCase& c = GetParam();
    CFarClipController controller;
    controller.SetForcedFarClip(c.forced);
    controller.SetMinimumFarClip(c.minimum);
    // Every case is rendered at time 50000, and the expected value may differ by up to 0.5.
    EXPECT_NEAR(controller.OnFrameRendered(50000, c.renderTime, c.faces), c.farClip, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Frames, FarClipTableTest,
                         ::testing::Values(FarClipCase{"FewFacesSeeEverything", 5000, 200, -1.0f, 2400.0f, 25600.0f},
                                           FarClipCase{"FewFacesIgnoreAForcedFarClip", 5000, 0, 8000.0f, 2400.0f,
                                                       25600.0f},
                                           // f = 16: 2400 + 23200 x (1000 / 16) / 60
                                           FarClipCase{"ManyFacesAtFullSpeed", 5001, 0, -1.0f, 2400.0f, 26566.67f},
                                           // f = (16 x 99.7 + 100 x 0.3) / 100 = 16.252
                                           FarClipCase{"ManyFacesSlowly", 5001, 100, -1.0f, 2400.0f, 26191.95f},
                                           FarClipCase{"Forced", 5001, 100, 8000.0f, 2400.0f, 8000.0f},
                                           // 30000 - 4400 x 1.0417 falls below the minimum
                                           FarClipCase{"NeverBelowTheMinimum", 6000, 0, -1.0f, 30000.0f, 30000.0f}),
                         [](const ::testing::TestParamInfo<FarClipCase>& info) { return info.param.name; });

TEST(FarClipTest, SlowFramesShrinkTheFarClipAndFastOnesGrowItBack) {
    CFarClipController controller;
    uint32_t now = 10000;
    // Every frame takes 100 ms and has 10000 faces, so the smoothed time only rises.
    float farClip = controller.OnFrameRendered(now, 100, 10000);
    for (int i = 0; i < 3000; ++i) {
        now += 100;
        const float next = controller.OnFrameRendered(now, 100, 10000);
        // While frames stay slow, the far clip never grows from one frame to the next.
        EXPECT_LE(next, farClip);
        farClip = next;
    }
    // f tends to 100 ms: 2400 + 23200 x 10 / 60
    EXPECT_NEAR(farClip, 6266.7f, 5.0f);
    EXPECT_FLOAT_EQ(controller.GetSmoothedRenderTime(), 100.0f) << "capped at 100";
    EXPECT_FLOAT_EQ(controller.GetAverageRenderTime(), 100.0f);

    // Frames of 1 ms, 16 ms apart, grow the far clip back to the full-speed value.
    for (int i = 0; i < 6000; ++i) farClip = controller.OnFrameRendered(now += 16, 1, 10000);
    EXPECT_NEAR(farClip, 26566.67f, 5.0f) << "frames under 16 ms count as 16";
}

TEST(FarClipTest, RenderTimeSmoothingRisesFastFallsSlowlyAndCanBeSuspended) {
    CFarClipController controller;
    controller.OnFrameRendered(10000, 40, 6000);
    // r > s: k = max(0.5, 40 / 30); s = (45 x k) / 100
    EXPECT_NEAR(controller.GetSmoothedRenderTime(), 0.6f, 1e-4f);
    controller.OnFrameRendered(10016, 0, 6000);
    // A frame faster than the smoothed time lowers it by the factor 0.995.
    EXPECT_NEAR(controller.GetSmoothedRenderTime(), 0.6f * 0.995f, 1e-4f);

    const float before = controller.GetSmoothedRenderTime();
    // Smoothing is suspended for 3000 ms from 10016; at exactly 13016 it is still suspended.
    controller.SuspendSmoothing(10016, 3000);
    controller.OnFrameRendered(13016, 90, 6000);
    EXPECT_FLOAT_EQ(controller.GetSmoothedRenderTime(), before) << "still suspended at the end time";
    controller.OnFrameRendered(13017, 90, 6000);
    EXPECT_GT(controller.GetSmoothedRenderTime(), before);
}

TEST(FarClipTest, FaceSpeedIsKeptAcrossFramesThatTookNoTime) {
    CFarClipController controller;
    // The first frame has no earlier frame, so no speed is measured.
    controller.OnFrameRendered(1000, 0, 9000);
    EXPECT_FLOAT_EQ(controller.GetFaceSpeed(), 0.0f) << "nothing measured yet";
    controller.OnFrameRendered(1016, 3, 6000);
    EXPECT_FLOAT_EQ(controller.GetFaceSpeed(), 5000.0f);  // 15000 / 3
    controller.OnFrameRendered(1032, 0, 7000);
    EXPECT_FLOAT_EQ(controller.GetFaceSpeed(), 7333.0f) << "22000 / 3 in whole faces";
    // A frame with only 100 faces leaves the measured speed as it was.
    controller.OnFrameRendered(1048, 0, 100);
    EXPECT_FLOAT_EQ(controller.GetFaceSpeed(), 7333.0f) << "few faces are not counted";
}

TEST(FarClipTest, TheAverageRenderTimeIsTakenOncePerSecond) {
    CFarClipController controller;
    // The first frame sets the average at once.
    controller.OnFrameRendered(5000, 8, 10);
    EXPECT_FLOAT_EQ(controller.GetAverageRenderTime(), 8.0f);
    EXPECT_EQ(controller.GetRenderTime(), 8u);
    controller.OnFrameRendered(5500, 2, 10);
    controller.OnFrameRendered(6000, 4, 10);
    EXPECT_FLOAT_EQ(controller.GetAverageRenderTime(), 8.0f) << "not yet more than a second";
    // 6001 is more than 1000 ms after 5000, so the average is taken over 2, 4 and 6, which gives
    // 4; the latest render time is 6.
    controller.OnFrameRendered(6001, 6, 10);
    EXPECT_FLOAT_EQ(controller.GetAverageRenderTime(), 4.0f);
    EXPECT_EQ(controller.GetRenderTime(), 6u);
}

}  // namespace
