#include <gtest/gtest.h>

#include <string>

#include "engine/base/Utils.h"

namespace {

TEST(Utils, ClampsWhenTheBoundsAreCrossed) {
    EXPECT_EQ(ClampInt(0, 5, 10), 5);
    EXPECT_EQ(ClampInt(0, -5, 10), 0);
    EXPECT_EQ(ClampInt(0, 15, 10), 10);
    EXPECT_EQ(ClampInt(10, 5, 0), 10);  // max < min: the larger of min and value
    EXPECT_EQ(ClampInt(10, 15, 0), 15);
    EXPECT_EQ(ClampFloat(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(ClampFloat(-1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ClampFloat(0.5f, 2.0f, 1.0f), 1.0f);  // max wins over min
    EXPECT_EQ(MinFloat(1.0f, -2.0f), -2.0f);
    EXPECT_EQ(MaxInt(-3, 4), 4);
}

TEST(Utils, StaticBufferIsCutAndShared) {
    const char* first = FormatToStaticBuffer("%d-%s", 42, "x");
    EXPECT_STREQ(first, "42-x");
    const std::string longText(400, 'a');
    const char* second = FormatToStaticBuffer("%s", longText.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second), std::string(255, 'a'));
}

TEST(Utils, StoredStringsOutliveTheirSource) {
    std::string source = "WindowClass";
    const char* stored = StoreStaticString(source.c_str());
    for (int i = 0; i < 1000; ++i) StoreStaticString("another fairly long class name to grow the store");
    source = "changed";
    EXPECT_STREQ(stored, "WindowClass");
    EXPECT_NE(static_cast<const void*>(stored), static_cast<const void*>(source.c_str()));
}

}  // namespace
