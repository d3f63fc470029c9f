// Display tags: reading each tag, colours, the editor's steps over colour runs and bars, and
// what counts as visible (colour, hyperlink, emoticon, nested and broken tags).
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/TextTag.h"

namespace {

TEST(TextTagTest, ReadsEachTagWithItsLength) {
    struct Case {
        const wchar_t* text;
        ETextTag tag;
        int32_t length;
    };
    const Case cases[] = {
        {L"||x", TEXT_TAG_TAG, 2},
        {L"|cff00ff00x", TEXT_TAG_COLOR, 10},
        {L"|cff00ff00", TEXT_TAG_COLOR, 10},
        {L"|cff00ff0", TEXT_TAG_PLAIN, 1},  // fewer than 10 characters from the bar
        {L"|Hx", TEXT_TAG_HYPERLINK_START, 2},
        {L"|h", TEXT_TAG_HYPERLINK_END, 2},
        {L"|r", TEXT_TAG_RESTORE_COLOR, 2},
        {L"|E", TEXT_TAG_EMOTICON_START, 2},
        {L"|e", TEXT_TAG_EMOTICON_END, 2},
        {L"|x", TEXT_TAG_PLAIN, 1},
        {L"|R", TEXT_TAG_PLAIN, 1},
        {L"|", TEXT_TAG_PLAIN, 1},  // a bar at the end
        {L"a|", TEXT_TAG_PLAIN, 1},
        {L"", TEXT_TAG_PLAIN, 0},
    };
    for (const Case& c : cases) {
        int32_t length = -1;
        EXPECT_EQ(ReadTextTag(c.text, &length), c.tag) << std::wstring(c.text).size();
        EXPECT_EQ(length, c.length);
    }
    int32_t length = 0;
    std::wstring_view digits;
    ASSERT_EQ(ReadTextTag(L"|c12345678tail", &length, &digits), TEXT_TAG_COLOR);
    EXPECT_EQ(digits, L"12345678");
}

TEST(TextTagTest, ColourDigitsAreReadAsArgbOrGiveWhite) {
    EXPECT_EQ(ReadTagColor(L"ff00ff00"), 0xFF00FF00u);
    EXPECT_EQ(ReadTagColor(L"80aB0c1F"), 0x80AB0C1Fu);
    EXPECT_EQ(ReadTagColor(L"ffzz0000"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadTagColor(L"ff00"), 0xFFFFFFFFu);
}

TEST(TextTagTest, TheEditorStepsOverColourRunsAndEscapedBars) {
    EXPECT_EQ(GetColorTagRunLength(L"|cffffffffabc|rxyz"), 14);  // the "r" of "|r"
    EXPECT_EQ(GetColorTagRunLength(L"|cffffffffabc"), 0);        // no end
    EXPECT_EQ(GetColorTagRunLength(L"|cab"), 0);
    EXPECT_EQ(GetColorTagRunLength(L"||a"), 1);
    EXPECT_EQ(GetColorTagRunLength(L"|"), 0);
    EXPECT_EQ(GetColorTagRunLength(L"abc"), 0);

    // Back from the end: to the bar of the run's "|c" (cursor - t - 1).
    EXPECT_EQ(GetColorTagRunLengthBackward(L"x|cffffffffab|r"), 13);
    EXPECT_EQ(GetColorTagRunLengthBackward(L"ab|r"), 4);  // no "|c": the whole text
    EXPECT_EQ(GetColorTagRunLengthBackward(L"a||r"), 1);
    EXPECT_EQ(GetColorTagRunLengthBackward(L"ab||"), 1);
    EXPECT_EQ(GetColorTagRunLengthBackward(L"abc"), 0);
    EXPECT_EQ(GetColorTagRunLengthBackward(L"r"), 0);
}

TEST(TextTagTest, OnlyPlainCharactersAndBarsOutsideLinkDataAndEmoticonNamesAreVisible) {
    struct Case {
        const wchar_t* text;
        const wchar_t* visible;
    };
    const Case cases[] = {
        {L"a|Habcd|hwxyz|h", L"awxyz"},
        {L"a||b", L"a|b"},
        {L"a|b", L"a|b"},
        {L"|cff00ff00green|r rest", L"green rest"},
        {L"|cff00ff00gr||n|r |Hitem:1|h[Sword]|h|Esmile|e!", L"gr|n [Sword]!"},
        {L"|cff00ff00|Hx|h|cff0000ffy|hz", L"yz"},  // colour inside a link, a second colour
        {L"a|Hdata never closed", L"a"},            // broken: the rest is link data
        {L"x|Esmile y", L"x"},                      // broken emoticon
        {L"|cff00", L"|cff00"},                     // too short for a colour: plain
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripTextTags(c.text), std::wstring(c.visible)) << std::wstring(c.text).size();
        EXPECT_EQ(CountVisibleCharacters(c.text), static_cast<int32_t>(std::wstring(c.visible).size()));
    }
}

TEST(TextTagTest, VisibleIndexesMapToTextIndexesOrToTheirColourRun) {
    const std::wstring text = L"ab|cffffffffcd|re";  // a0 b1 |c2 c12 d13 |r14 e16
    EXPECT_EQ(VisibleIndexToTextIndex(text, 0), 0);
    EXPECT_EQ(VisibleIndexToTextIndex(text, 1), 1);
    EXPECT_EQ(VisibleIndexToTextIndex(text, 2), 2);  // "c" is in the run
    EXPECT_EQ(VisibleIndexToTextIndex(text, 3), 2);
    EXPECT_EQ(VisibleIndexToTextIndex(text, 4), 16);
    EXPECT_EQ(VisibleIndexToTextIndex(text, 9), 16);  // past the end: the last visible one
    EXPECT_EQ(VisibleIndexToTextIndex(L"ab|cffffffffcd", 10), 2);
    EXPECT_EQ(VisibleIndexToTextIndex(L"a|Hdata|hlink|h", 1), 9);
    EXPECT_EQ(VisibleIndexToTextIndex(L"", 0), 0);
    EXPECT_EQ(VisibleIndexToTextIndex(L"", 3), 0);
}

}  // namespace
