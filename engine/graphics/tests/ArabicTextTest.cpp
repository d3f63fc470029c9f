// Arabic shaping: contextual forms, lam-alef ligatures, marks, non-joining letters; mirrored
// brackets and the character classes of the right-to-left layout.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/ArabicText.h"

namespace {

// The three base letters the cases are built from. Beh joins on both sides, alef only to the
// letter before it, and lam before an alef forms a ligature.
constexpr wchar_t kBeh = 0x0628;
constexpr wchar_t kLam = 0x0644;
constexpr wchar_t kAlef = 0x0627;

// Each case compares the whole shaped string code unit for code unit. A mark or tatweel must
// therefore stay in its place and keep the letters on either side joined.
TEST(ArabicTextTest, LettersTakeTheirFormsFromTheirNeighbours) {
    struct Case {
        std::wstring text;
        std::wstring shaped;
    };
    const Case cases[] = {
        {{kBeh}, {0xFE8F}},                                // isolated
        {{kBeh, kBeh}, {0xFE91, 0xFE90}},                  // initial, final
        {{kBeh, kBeh, kBeh}, {0xFE91, 0xFE92, 0xFE90}},    // initial, medial, final
        {{kBeh, 0x064E, kBeh}, {0xFE91, 0x064E, 0xFE90}},  // a mark does not break joining
        {{kAlef, kBeh}, {0xFE8D, 0xFE8F}},                 // alef does not join forwards
        {{kBeh, L' ', kBeh}, {0xFE8F, L' ', 0xFE8F}},      // a blank breaks joining
        {{kBeh, 0x0649, kBeh}, {0xFE91, 0xFEF0, 0xFE8F}},  // alef maksura: final, no medial
        {{kBeh, 0x0640}, {0xFE91, 0x0640}},                // tatweel joins, stays itself
        {{0x063B}, {0x0000}},                              // a letter without forms
        {L"ab1", L"ab1"},                                  // not Arabic: copied
    };
    // The input length goes into the failure message to help point at the failing case.
    for (const Case& c : cases) EXPECT_EQ(ShapeArabicText(c.text), c.shaped) << c.text.size();
}

// A lam followed by any of the four alef variants collapses into a single code unit, so the shaped
// text is one shorter. After a joining beh the ligature takes its final form, while a lam before a
// non-alef keeps its own initial form.
TEST(ArabicTextTest, LamAndAlefBecomeOneLigature) {
    EXPECT_EQ(ShapeArabicText(std::wstring{kLam, kAlef}), std::wstring{0xFEFB});
    EXPECT_EQ(ShapeArabicText(std::wstring{kBeh, kLam, kAlef}), (std::wstring{0xFE91, 0xFEFC}));
    EXPECT_EQ(ShapeArabicText(std::wstring{kLam, 0x0622, kBeh}), (std::wstring{0xFEF5, 0xFE8F}));
    EXPECT_EQ(ShapeArabicText(std::wstring{kLam, 0x0623}), std::wstring{0xFEF7});
    EXPECT_EQ(ShapeArabicText(std::wstring{kBeh, kLam, 0x0625}), (std::wstring{0xFE91, 0xFEFA}));
    EXPECT_EQ(ShapeArabicText(std::wstring{kLam, kBeh}), (std::wstring{0xFEDF, 0xFE90}));
}

// 1 << 20 is 1048576 behs. The output must keep that full length, with only the first initial, the
// last final and everything between medial.
TEST(ArabicTextTest, AVeryLongTextIsShapedWhole) {
    const std::wstring text(1 << 20, kBeh);
    const std::wstring shaped = ShapeArabicText(text);
    ASSERT_EQ(shaped.size(), text.size());
    EXPECT_EQ(shaped.front(), 0xFE91);
    EXPECT_EQ(shaped[1000], 0xFE92);
    EXPECT_EQ(shaped.back(), 0xFE90);
}

// Each bracket maps to its partner in both directions, while letters, digits and the bar map to
// themselves.
TEST(ArabicTextTest, BracketsAreMirroredAndClassesAreFixedRanges) {
    const std::wstring from = L"()<>[]{}a5|";
    const std::wstring to = L")(><][}{a5|";
    for (size_t i = 0; i < from.size(); ++i) EXPECT_EQ(MirrorCharacter(from[i]), to[i]);

    EXPECT_TRUE(IsArabicForm(8));
    EXPECT_TRUE(IsArabicForm(0xFEFC));
    EXPECT_TRUE(IsArabicForm(0xFB50));
    // A base letter is not a presentation form, while the shaped results above are.
    EXPECT_FALSE(IsArabicForm(kBeh));
    EXPECT_TRUE(IsNeutralCharacter(L'|'));
    EXPECT_TRUE(IsNeutralCharacter(L' '));
    EXPECT_TRUE(IsNeutralCharacter(L'@'));
    EXPECT_FALSE(IsNeutralCharacter(L'5'));
    EXPECT_FALSE(IsNeutralCharacter(L'a'));
    // Tab counts as blank but newline does not.
    EXPECT_TRUE(IsBlankCharacter(L'\t'));
    EXPECT_FALSE(IsBlankCharacter(L'\n'));
    EXPECT_TRUE(IsArabicMark(0x0670));
    EXPECT_FALSE(IsArabicMark(0x06E9));
    EXPECT_TRUE(IsArabicLetter(0x0621));
    EXPECT_FALSE(IsArabicLetter(0x064B));
}

}  // namespace
