/*
 * Checks small helpers: int and float clamps, including crossed bounds, wrapping 32-bit add and
 * subtract, IsSpace over every char value, a shared static format buffer, and a string store whose
 * pointers stay valid while it grows.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Utils.h"

namespace {

TEST(Utils, ClampsWhenTheBoundsAreCrossed) {
    EXPECT_EQ(ClampInt(0, 5, 10), 5);
    EXPECT_EQ(ClampInt(0, -5, 10), 0);
    EXPECT_EQ(ClampInt(0, 15, 10), 10);
    // ClampInt applies max before min, so crossed bounds favour min: (10, 5, 0) gives 10 and (10,
    // 15, 0) leaves 15. ClampFloat applies min before max.
    EXPECT_EQ(ClampInt(10, 5, 0), 10);  // max < min: the larger of min and value
    EXPECT_EQ(ClampInt(10, 15, 0), 15);
    EXPECT_EQ(ClampFloat(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(ClampFloat(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ClampFloat(0.5f, 2.0f, 1.0f), 1.0f);  // max wins over min
    EXPECT_EQ(MinFloat(1.0f, -2.0f), -2.0f);
    EXPECT_EQ(MaxInt(-3, 4), 4);
}

TEST(Utils, WrappingArithmeticWrapsAtThe32BitLimits) {
    EXPECT_EQ(WrapAdd32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapAdd32(INT32_MIN, -1), INT32_MAX);
    EXPECT_EQ(WrapAdd32(-5, 3), -2);
    EXPECT_EQ(WrapSub32(INT32_MIN, 1), INT32_MAX);
    // Negating INT32_MIN wraps back to INT32_MIN, so subtracting it from 0 gives INT32_MIN.
    EXPECT_EQ(WrapSub32(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(WrapSub32(7, 9), -2);
}

TEST(Utils, WhiteSpaceIsTheCLocalesAndNoHighByte) {
    for (int c = -128; c < 128; ++c) {
        const bool expected = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        EXPECT_EQ(IsSpace(static_cast<char>(c)), expected) << c;
    }
}

TEST(Utils, StaticBufferIsCutAndShared) {
    const char* first = FormatToStaticBuffer("%d-%s", 42, "x");
    EXPECT_STREQ(first, "42-x");
    const std::string longText(400, 'a');
    const char* second = FormatToStaticBuffer("%s", longText.c_str());
    // Both calls return the same buffer, so each call overwrites the previous result, and text
    // longer than 255 characters is cut to 255.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second), std::string(255, 'a'));
}

TEST(Utils, StoredStringsOutliveTheirSource) {
    std::string source = "WindowClass";
    const char* stored = StoreStaticString(source.c_str());
    // A thousand further stores grow the store; the first pointer must still read back its text
    // afterwards.
    for (int i = 0; i < 1000; ++i) StoreStaticString("another fairly long class name to grow the store");
    source = "changed";
    EXPECT_STREQ(stored, "WindowClass");
    EXPECT_NE(static_cast<const void*>(stored), static_cast<const void*>(source.c_str()));
}

}  // namespace
