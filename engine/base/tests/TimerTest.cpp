/*
 * Drives CTimer from a fake millisecond clock that the fixture installs and removes. The tests
 * cover fixed-step mode, elapsed values in real-time mode, the per-frame snapshot and the server
 * time offset. Real-time readings count from the clock value at the timer's construction, 5000
 * here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Timer.h"
#include "platform/os/Clock.h"

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every clock read returns m_now, so tests move time forward by adding to it; TearDown
        // passes an empty function to clear the source again.
        os::SetMillisecondSource([this] { return m_now; });
    }
    void TearDown() override { os::SetMillisecondSource({}); }
    uint32_t m_now = 5000;
};

TEST_F(TimerTest, FixedStepsAlternateSeventeenAndSixteen) {
    CTimer timer;
    timer.SetRealTimeMode(false);
    EXPECT_EQ(timer.GetElapsedMillisecond(), 16u);
    std::vector<uint32_t> current, elapsed;
    for (int i = 0; i < 5; ++i) {
        timer.Advance();
        current.push_back(timer.GetCurrentMillisecond());
        elapsed.push_back(timer.GetElapsedMillisecond());
        if (i == 0) {
            EXPECT_FLOAT_EQ(timer.GetCurrentSecond(), 0.017f);
        }
    }
    // The steps alternate 17 and 16 starting with 17, and the current times are their running
    // sums, e.g. 17 + 16 + 17 = 50.
    EXPECT_EQ(current, (std::vector<uint32_t>{17, 33, 50, 66, 83}));
    EXPECT_EQ(elapsed, (std::vector<uint32_t>{17, 16, 17, 16, 17}));
}

TEST_F(TimerTest, RealTimeFirstAdvanceAndResetReportZero) {
    CTimer timer;  // the application clock starts now, at 5000
    m_now += 40;
    timer.Advance();
    // The first Advance after construction reports 0 even though 40 ms passed.
    EXPECT_EQ(timer.GetElapsedMillisecond(), 0u);
    m_now += 25;
    timer.Advance();
    EXPECT_EQ(timer.GetElapsedMillisecond(), 25u);
    EXPECT_FLOAT_EQ(timer.GetElapsedSecond(), 0.025f);
    m_now += 10;
    EXPECT_EQ(timer.GetCurrentMillisecond(), 75u);  // read live, not at the last advance
    timer.ResetTime();
    timer.Advance();
    EXPECT_EQ(timer.GetElapsedMillisecond(), 0u);
}

TEST_F(TimerTest, FrameSnapshotHoldsUntilTheNextFrame) {
    CTimer timer;
    m_now += 100;
    SnapshotFrameMilliseconds();
    m_now += 50;
    // The snapshot keeps application time 100 while the live reading has moved to 150.
    EXPECT_EQ(GetFrameMilliseconds(), 100u);
    EXPECT_EQ(GetAppMilliseconds(), 150u);
}

TEST_F(TimerTest, ServerTimeFollowsTheGameClock) {
    CTimer timer;
    timer.SetRealTimeMode(false);
    EXPECT_EQ(GetServerMilliseconds(), timer.GetCurrentMillisecond());
    timer.Advance();  // 17
    SetServerMilliseconds(100000);
    SetServerMilliseconds(0);  // ignored
    timer.Advance();           // 33
    // Setting 100000 at game time 17 fixes an offset of 99983, so game time 33 gives 100016 and
    // AddTime(500) moves it to 100516. The frame variant adds the same offset to the snapshot's
    // application time 0.
    EXPECT_EQ(GetServerMilliseconds(), 100016u);
    timer.AddTime(500);
    EXPECT_EQ(GetServerMilliseconds(), 100516u);
    timer.Advance();
    EXPECT_EQ(timer.GetElapsedMillisecond(), 17u);  // the step sequence is untouched
    SnapshotFrameMilliseconds();                    // application time 0
    EXPECT_EQ(GetServerFrameMilliseconds(), 0u + 100000u - 17u);
}

}  // namespace
