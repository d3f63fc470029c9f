/*
 * On x86, checks that SetX87SinglePrecision sets the x87 precision field to single and leaves
 * every other control-word bit as it was, restoring the original word afterwards.
 */
#include <gtest/gtest.h>

#include "platform/os/FloatingPoint.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>

TEST(FloatingPointTest, TheX87UnitRoundsToSinglePrecisionAndKeepsItsOtherSettings) {
    fpu_control_t saved = 0;
    _FPU_GETCW(saved);
    // Setting both precision bits first means the call must actually clear one of them to pass.
    fpu_control_t extended = static_cast<fpu_control_t>(saved | _FPU_EXTENDED);
    _FPU_SETCW(extended);

    os::SetX87SinglePrecision();
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    EXPECT_EQ(word & _FPU_EXTENDED, _FPU_SINGLE);
    EXPECT_EQ(word & ~_FPU_EXTENDED, extended & ~_FPU_EXTENDED);

    _FPU_SETCW(saved);
}
#endif
