/*
 * Pins StringToInt64 and StringToDouble to the results of decimal strtoll and of strtod in the C
 * locale. Leading blanks and a sign are read, parsing stops at the first character that does not
 * fit, and text with no number gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/base/NumberText.h"

namespace {

TEST(NumberTextTest, IntegersReadAsDecimalStrtoll) {
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {" \t42abc", 42},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"0x1F", 0},
        {"4294967297", 4294967297},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
    };
    // Values past the int64 range saturate at its limits. "0x1F" stops after the 0, since only
    // base 10 is read.
    for (const auto& c : cases) EXPECT_EQ(StringToInt64(c.text), c.value) << c.text;
}

TEST(NumberTextTest, FloatsReadAsStrtodInTheCLocale) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},
        {"-2.25", -2.25},
        {"+.5", 0.5},
        {"  3e2x", 300.0},
        // a comma never separates decimals
        {"1,5", 1.0},
        {"7.", 7.0},
        {"1e", 1.0},
        {"0x10", 16.0},
        {"-0x1p-1", -0.5},
        {"0x", 0.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"", 0.0},
        {".", 0.0},
        {"abc", 0.0},
    };
    // Hex floats and inf are read, overflow becomes infinity and underflow becomes 0. "1e" reads
    // as 1 because an exponent without digits is not taken.
    for (const auto& c : cases) EXPECT_EQ(StringToDouble(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isnan(StringToDouble("nan")));
}

}  // namespace
