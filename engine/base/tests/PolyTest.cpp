/*
 * Exercises the CPoly formula evaluator through its public calls: Analyze (on its own or after
 * SetExpression) parses a formula, then SetVariable, SetRandomMode and Eval act on the parsed
 * result. A table test pins the parsing and evaluation rules one case at a time. The other tests
 * check variable order, the value stack and nesting limits, logged messages, and the random
 * functions. Those are seeded through SetRandomSeed so their draws repeat. ErrorStreamCapture
 * collects what is logged while it is alive, and Contains searches that text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/base/Poly.h"
#include "engine/base/Random.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

// A substring search over everything captured so far, so a test only proves a message appeared,
// not that it was the only output.
bool Contains(const testsupport::ErrorStreamCapture& errors, const std::string& text) {
    return errors.Text().find(text) != std::string::npos;
}

// Concatenates part count times; a count of zero or less gives an empty string because the loop
// never runs.
std::string Repeat(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

// Each row gets a fresh CPoly, so nothing carries over between rows. Eval is checked even when
// Analyze fails, and every such row expects 0. EXPECT_FLOAT_EQ allows a few units in the last
// place, which is what lets "0.1+0.2" match 0.3f and "pi" match 3.14159265f.
TEST(Poly, FormulaTable) {
    testsupport::ErrorStreamCapture errors;
    struct Case {
        std::string formula;
        bool parses;
        float result;
    };
    // Worked checks: "1+2*3" is 1+6 = 7, and "2^3^2" is (2^3)^2 = 64 rather than 2^9 = 512.
    // "mod(-7,3)" giving -1 shows the remainder keeps the dividend's sign. The float nearest
    // 4294967297 is 2^32, so that row only shows the literal did not wrap to 0+1. The explicit
    // length 4 keeps the embedded null inside the text.
    for (const Case& c : std::vector<Case>{
             {"1+2*3", true, 7.0f},
             {"(1+2)*3", true, 9.0f},
             {"-2^2", true, -4.0f},   // 0 - 2^2
             {"2^3^2", true, 64.0f},  // powers associate to the left
             {"1-2-3", true, -4.0f},
             {"8/2/2", true, 2.0f},
             {"7%3", true, 1.0f},
             {"mod(7,3)", true, 1.0f},
             {"mod(-7,3)", true, -1.0f},
             {"2*-3", false, 0.0f},  // a sign only at the start of an expression
             {"2*(-3)", true, -6.0f},
             {"+5", true, 5.0f},
             {"min(-1, 2)", true, -1.0f},
             {"sqrt(-1)", true, 0.0f},  // domain errors make the whole result 0
             {"1/0", true, 0.0f},
             {"ln(0)", true, 0.0f},
             {"log(1, 8)", true, 0.0f},
             {"log(2, -8)", true, 0.0f},
             {"2+mod(5, 0)", true, 0.0f},
             {"csc(0)", true, 0.0f},
             {"cot(0)", true, 0.0f},
             {"sqrt(0)", true, 0.0f},
             {"sqrt(16)+rt(4)", true, 6.0f},
             {"log(2, 8)", true, 3.0f},
             {"min(3, 5)", true, 3.0f},
             {"max(3, 5)", true, 5.0f},
             {"floor(2.7)", true, 2.0f},
             {"floor(0-2.5)", true, -3.0f},
             {"abs(0-4)", true, 4.0f},
             {"cos(0)+sin(0)+tan(0)+sec(0)", true, 2.0f},
             {"cosec(pi/2)", true, 1.0f},
             {"ln(e)", true, 1.0f},
             {"pi", true, 3.14159265f},
             {"log10(100)", false, 0.0f},  // read as "log" and the number 10
             {"SQRT(4)", false, 0.0f},     // names are case-sensitive: a variable, then "("
             {"0.1+0.2", true, 0.3f},      // the float nearest 0.3
             {"1.25*4", true, 5.0f},
             {"1.", true, 1.0f},
             {".5", false, 0.0f},
             {"1e3", false, 0.0f},                   // no exponent form: 1 and the variable e
             {"4294967296+1", true, 4294967297.0f},  // literals do not wrap at 32 bits
             {" \t3 ", true, 3.0f},
             {"3 4", false, 0.0f},
             {"1)2", true, 1.0f},  // text after the closing ")" or "," is ignored
             {"1,2", true, 1.0f},
             {"(1", false, 0.0f},
             {"min(1)", false, 0.0f},
             {"sqrt 4", false, 0.0f},
             {"1+", true, 0.0f},  // parses; the missing operand gives 0
             {"   ", false, 0.0f},
             {"10^40", true, 0.0f},  // beyond a float
             {"(0-8)^0.5", true, 0.0f},
             {"2*\r(0)", false, 0.0f},  // a control character is no token ("\r" would be cos)
             {"1+\n", false, 0.0f},
             {std::string("1\0+1", 4), false, 0.0f},
             {"1+\xb0", false, 0.0f},
         }) {
        // Analyze and Eval are checked separately, so a failed parse must still leave Eval
        // returning 0.
        CPoly poly;
        EXPECT_EQ(poly.Analyze(c.formula), c.parses) << c.formula;
        EXPECT_FLOAT_EQ(poly.Eval(), c.result) << c.formula;
    }
}

// An empty string parses successfully, unlike the all-blank "   " row of the table, which is
// refused.
TEST(Poly, EmptyExpressionIsAcceptedAndEvaluatesToZero) {
    CPoly poly;
    EXPECT_TRUE(poly.Analyze(""));
    EXPECT_EQ(poly.GetVarCount(), 0);
    EXPECT_EQ(poly.Eval(), 0.0f);
}

// SetExpression stores the text and the no-argument Analyze parses it. The repeated Eval shows
// that evaluating does not consume the parsed form.
TEST(Poly, SetExpressionThenAnalyze) {
    CPoly poly;
    poly.SetExpression("2*3");
    ASSERT_TRUE(poly.Analyze());
    EXPECT_EQ(poly.Eval(), 6.0f);
    EXPECT_EQ(poly.Eval(), 6.0f);  // each evaluation starts at the first number again
}

// Each variable is listed once, in order of first occurrence, so k counts once although it appears
// twice. With k = 3 and SkillPoint = 4.5 the formula gives 3*10 + 4.5 + 3 = 37.5. SetVariable is
// false for names absent from the formula, and matching is case-sensitive, so "K" is refused.
TEST(Poly, VariablesInOrderOfFirstAppearance) {
    CPoly poly;
    ASSERT_TRUE(poly.Analyze("k*10+SkillPoint+k"));
    ASSERT_EQ(poly.GetVarCount(), 2);
    EXPECT_EQ(poly.GetVarName(0), "k");
    EXPECT_EQ(poly.GetVarName(1), "SkillPoint");
    EXPECT_EQ(poly.Eval(), 0.0f);  // unset variables are 0

    EXPECT_TRUE(poly.SetVariable("k", 3.0));
    EXPECT_TRUE(poly.SetVariable("SkillPoint", 4.5));
    EXPECT_FLOAT_EQ(poly.Eval(), 37.5f);
    EXPECT_FALSE(poly.SetVariable("level", 1.0));
    EXPECT_FALSE(poly.SetVariable("K", 1.0));

    // An index past the end or below zero returns an empty name and logs a line naming the method.
    testsupport::ErrorStreamCapture errors;
    EXPECT_EQ(poly.GetVarName(2), "");
    EXPECT_EQ(poly.GetVarName(-1), "");
    EXPECT_TRUE(Contains(errors, "CPoly::GetVarName"));
}

// pi is read as a constant, so it is not counted as a variable, yet SetVariable still overrides
// it: 4 * 2 = 8.
TEST(Poly, ConstantsCanBeSet) {
    CPoly poly;
    ASSERT_TRUE(poly.Analyze("pi*2"));
    EXPECT_EQ(poly.GetVarCount(), 0);
    EXPECT_TRUE(poly.SetVariable("pi", 4.0));
    EXPECT_EQ(poly.Eval(), 8.0f);
}

// Once Analyze has failed on a mid-expression sign, SetVariable refuses even a name present in the
// text, and Eval stays 0.
TEST(Poly, SetVariableRefusedAfterAFailedParse) {
    CPoly poly;
    EXPECT_FALSE(poly.Analyze("k*-1"));
    EXPECT_FALSE(poly.SetVariable("k", 1.0));
    EXPECT_EQ(poly.Eval(), 0.0f);
}

// nested(2) is "1+(1+(1))". With 99 levels, 99 pending ones plus the innermost make 100 values and
// sum to 100. With 100 levels, 101 values are needed, so Eval gives 0 and logs an overflow.
TEST(Poly, StackHoldsAHundredValues) {
    // "1+(1+(...))" keeps one value per level on the stack until the innermost is reached.
    const auto nested = [](int levels) { return Repeat("1+(", levels) + "1" + Repeat(")", levels); };
    CPoly fits;
    ASSERT_TRUE(fits.Analyze(nested(99)));
    EXPECT_EQ(fits.Eval(), 100.0f);

    testsupport::ErrorStreamCapture errors;
    CPoly overflows;
    ASSERT_TRUE(overflows.Analyze(nested(100)));
    EXPECT_EQ(overflows.Eval(), 0.0f);
    EXPECT_TRUE(Contains(errors, "CPoly::Eval: stack overflow"));
}

// The trailing "+" parses but leaves Eval one operand short. The test expects the formula logged
// in brackets and a result of 0.
TEST(Poly, MissingOperandIsLoggedNotPoppedFromNothing) {
    testsupport::ErrorStreamCapture errors;
    CPoly poly;
    ASSERT_TRUE(poly.Analyze("1+"));
    EXPECT_EQ(poly.Eval(), 0.0f);
    EXPECT_TRUE(Contains(errors, "CPoly::Eval: missing operand [1+]"));
}

// Parentheses alone take no value-stack slots, so 200 levels around one number still give 7.
// 100000 unmatched "(" must make Analyze return false, after which Eval gives 0.
TEST(Poly, NestingIsBounded) {
    CPoly deepEnough;
    ASSERT_TRUE(deepEnough.Analyze(Repeat("(", 200) + "7" + Repeat(")", 200)));
    EXPECT_EQ(deepEnough.Eval(), 7.0f);

    CPoly tooDeep;
    EXPECT_FALSE(tooDeep.Analyze(Repeat("(", 100000)));
    EXPECT_EQ(tooDeep.Eval(), 0.0f);
}

// The distinct values drawn; std::set orders them, so its first and last elements are the
// extremes.
struct RandomRange {
    std::set<float> seen;
    float lowest = 0.0f;
    float highest = 0.0f;
};

// Parses once and evaluates draws times, each Eval drawing again from the shared generator. draws
// must be positive, since the bounds are read from the set's ends.
RandomRange Draw(const std::string& formula, int draws) {
    RandomRange range;
    CPoly poly;
    EXPECT_TRUE(poly.Analyze(formula));
    for (int i = 0; i < draws; ++i) range.seen.insert(poly.Eval());
    range.lowest = *range.seen.begin();
    range.highest = *range.seen.rbegin();
    return range;
}

// The mode is set before parsing, then the formula is evaluated once. In the bound modes the tests
// expect an end of the range instead of a draw.
float Bound(const std::string& formula, int32_t mode) {
    CPoly poly;
    poly.SetRandomMode(mode);
    EXPECT_TRUE(poly.Analyze(formula));
    return poly.Eval();
}

// With a fixed seed, 2000 draws over 1..3 must produce exactly {1, 2, 3}, so both bounds are
// inclusive. The three names behave alike.
TEST(Poly, IntegerRandomStaysWithinItsBounds) {
    SetRandomSeed(12345);
    for (const char* formula : {"irandom(1, 3)", "irand(1,3)", "number(1,3)"}) {
        EXPECT_EQ(Draw(formula, 2000).seen, (std::set<float>{1.0f, 2.0f, 3.0f})) << formula;
    }
    EXPECT_EQ(Draw("irandom(5, 5)", 50).seen, std::set<float>{5.0f});
}

// Over 5000 draws, frandom(0, 1) stays in [0, 1), reaches above 0.99, and gives more than 4000
// distinct values. Equal bounds give that bound.
TEST(Poly, FloatRandomStaysWithinItsBounds) {
    SetRandomSeed(777);
    const RandomRange range = Draw("frandom(0, 1)", 5000);
    EXPECT_GE(range.lowest, 0.0f);
    EXPECT_LT(range.highest, 1.0f);
    EXPECT_GT(range.highest, 0.99f);  // the draw covers the whole interval
    EXPECT_GT(range.seen.size(), 4000u);
    EXPECT_EQ(Draw("frand(2, 2)", 10).seen, std::set<float>{2.0f});
}

// For each formula, the lower and upper modes must equal the least and greatest of 3000 real
// draws. This holds even inside arithmetic: 10+irand(0, 7)*2 spans 10 to 24.
TEST(Poly, RandomModesGiveTheLowestAndHighestDraw) {
    SetRandomSeed(99);
    for (const char* formula : {"irandom(1, 3)", "number(2.6, 5.2)", "10+irand(0, 7)*2"}) {
        const RandomRange range = Draw(formula, 3000);
        EXPECT_EQ(Bound(formula, CPoly::RANDOM_MODE_LOWER_BOUND), range.lowest) << formula;
        EXPECT_EQ(Bound(formula, CPoly::RANDOM_MODE_UPPER_BOUND), range.highest) << formula;
    }
    EXPECT_EQ(Bound("irandom(1, 3)", CPoly::RANDOM_MODE_LOWER_BOUND), 1.0f);
    EXPECT_EQ(Bound("irandom(1, 3)", CPoly::RANDOM_MODE_UPPER_BOUND), 3.0f);
}

}  // namespace
