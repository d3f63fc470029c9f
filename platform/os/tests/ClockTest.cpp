/*
 * Checks the clock wrappers: the real millisecond counter advances across a sleep, and both time
 * sources can be swapped for lambdas and restored by passing an empty function.
 */
#include <gtest/gtest.h>

#include "platform/os/Clock.h"

namespace {

TEST(ClockTest, MillisecondsAdvanceMonotonically) {
    const uint32_t before = os::GetMilliseconds();
    os::SleepMilliseconds(20);
    // Unsigned subtraction keeps the difference right even if the 32-bit counter wraps between the
    // two reads.
    const uint32_t elapsed = os::GetMilliseconds() - before;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(ClockTest, SourcesCanBeReplacedAndRestored) {
    os::SetMillisecondSource([] { return 0xFFFFFFF0u; });
    os::SetCalendarSource([] { return int64_t{1234}; });
    EXPECT_EQ(os::GetMilliseconds(), 0xFFFFFFF0u);
    EXPECT_EQ(os::GetCalendarSeconds(), 1234);
    os::SetMillisecondSource({});
    os::SetCalendarSource({});
    EXPECT_NE(os::GetCalendarSeconds(), 1234);
}

}  // namespace
