// How a server command line splits into tokens and numbers, and the stone detector's values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/protocol/ServerCommandTokens.h"

namespace {

using Tokens = std::vector<std::string>;

// Only the space separates tokens; a quote pair makes one token, spaces and all, and may be empty;
// a closing quote ends its token even with no space after it, as "q r"s yields q r and s.
TEST(ServerCommandTokensTest, Split) {
    struct SCase {
        const char* line;
        Tokens tokens;
    };
    const SCase cases[] = {
        {"", {}},
        {"    ", {}},
        {"quit", {"quit"}},
        {"  cube  open 3 ", {"cube", "open", "3"}},
        {"messenger_auth \"Ann Lee\"", {"messenger_auth", "Ann Lee"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a \"open b", {"a"}},  // an unclosed quote drops its token and ends the split
        {"a\tb", {"a\tb"}},     // only the space separates
        {"x \"q r\"s t", {"x", "q r", "s", "t"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitServerCommand(c.line), c.tokens);
    }
}

// Leading digits are read up to the first other character, text without them gives 0, and values
// past the int range are held at its limits: 99999999999 gives 2147483647.
TEST(ServerCommandTokensTest, Numbers) {
    struct SCase {
        const char* token;
        int value;
    };
    const SCase cases[] = {{"100", 100},
                           {"-7", -7},
                           {"12ab", 12},
                           {"abc", 0},
                           {"", 0},
                           {"99999999999", 2147483647},
                           {"-99999999999", -2147483647 - 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(ServerCommandNumber(c.token), c.value);
    }
}

// The rotation is 540 minus the angle, taken modulo 360: 540 - 180 = 360 gives 0, and 540 - 0 =
// 540 gives 180.
TEST(ServerCommandTokensTest, StoneDetector) {
    EXPECT_FLOAT_EQ(StoneDetectRotation(90.0f), 90.0f);  // 540 - 90 = 450
    EXPECT_FLOAT_EQ(StoneDetectRotation(180.0f), 0.0f);
    EXPECT_FLOAT_EQ(StoneDetectRotation(0.0f), 180.0f);
    EXPECT_STREQ(StoneDetectEffectFile(2), "d:/dorn work/effect/etc/compass/appear_middle.mse");
    EXPECT_STREQ(StoneDetectEffectFile(0), "d:/dorn work/effect/etc/firecracker/find_out.mse");
    // Only distances 0 to 3 have an effect file; 4 and -1 give null.
    EXPECT_EQ(StoneDetectEffectFile(4), nullptr);
    EXPECT_EQ(StoneDetectEffectFile(-1), nullptr);
}

// Single-character emotion names map to a motion number; unknown names and pair emotions give 0.
TEST(ServerCommandTokensTest, EmotionMotions) {
    EXPECT_EQ(EmotionMotion("clap"), 306u);
    EXPECT_EQ(EmotionMotion("dig_motion"), 329u);
    EXPECT_EQ(EmotionMotion("joy"), 360u);
    EXPECT_EQ(EmotionMotion("dance8"), 0u);
    EXPECT_EQ(EmotionMotion("kiss"), 0u);  // a pair's emotion, not one character's
}

}  // namespace
