// Code-page markers and the code page 1258 conversions (tone marks joined and split again).
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/CodePageText.h"

namespace {

// The result is the index of an '@' followed by four digits and at least one more byte, or else
// the string's length. In "@1@1258x" the first '@' lacks four digits, so the one at index 2 is
// found.
TEST(CodePageTextTest, AMarkerCountsOnlyWithTextAfterIt) {
    EXPECT_EQ(FindCodePageMarker("abc@9999\xC3\xA9"), 3u);
    EXPECT_EQ(FindCodePageMarker("abc@9999"), 8u);  // at the very end: ordinary text
    EXPECT_EQ(FindCodePageMarker("@12a4xyz"), 8u);
    EXPECT_EQ(FindCodePageMarker("@1@1258x"), 2u);
    EXPECT_EQ(FindCodePageMarker(""), 0u);

    // A marker is '@' followed by exactly four digits; fewer digits, or a letter among them,
    // fails.
    EXPECT_TRUE(IsCodePageMarker("@0949"));
    EXPECT_FALSE(IsCodePageMarker("@12a4"));
    EXPECT_FALSE(IsCodePageMarker("@123"));
    EXPECT_FALSE(IsCodePageMarker("#1234"));
    // "@9999" maps to 65001, the UTF-8 code page, while other markers are read as a decimal
    // number.
    EXPECT_EQ(GetCodePageFromMarker("@9999"), 65001u);
    EXPECT_EQ(GetCodePageFromMarker("@0949"), 949u);
}

TEST(CodePageTextTest, TheUtf8MarkerSwitchesTheRestOfTheText) {
    const std::string text = "caf@9999\xC3\xA9!";
    const size_t marker = FindCodePageMarker(text);
    ASSERT_EQ(marker, 3u);
    const uint32_t codePage = GetCodePageFromMarker(std::string_view(text).substr(marker));
    // Text before the marker is read in code page 1252. Text after it, once
    // CODE_PAGE_MARKER_LENGTH bytes are skipped, is read in the marker's code page.
    EXPECT_EQ(ConvertToWide(1252, std::string_view(text).substr(0, marker)), L"caf");
    EXPECT_EQ(ConvertToWide(codePage, std::string_view(text).substr(marker + CODE_PAGE_MARKER_LENGTH)), L"\u00E9!");
}

TEST(CodePageTextTest, Cp1258JoinsToneMarksWithTheLetterBeforeThem) {
    EXPECT_EQ(ConvertCp1258ToWide("a\xEC"), L"\u00E1");  // á
    EXPECT_EQ(ConvertCp1258ToWide("x\xEC"), L"x");       // no such letter: the mark is dropped
    EXPECT_EQ(ConvertCp1258ToWide("\xEC"
                                  "a"),
              L"\u0301a");                                   // at the start: the mark itself
    EXPECT_EQ(ConvertCp1258ToWide("\xE2\xEC"), L"\u1EA5");   // ấ
    EXPECT_EQ(ConvertCp1258ToWide("a\xEC\xCC"), L"\u00E1");  // a second mark is dropped
    EXPECT_EQ(ConvertCp1258ToWide("\x80\x81\xD0\xFE"), L"\u20AC\u0081\u0110\u20AB");
    EXPECT_EQ(ConvertCp1258ToWide(""), L"");
    // ConvertToWide with 1258 is expected to join marks the same way ConvertCp1258ToWide does.
    EXPECT_EQ(ConvertToWide(1258, "Ti\xEA\xECng Vi\xEA\xF2t"), L"Ti\u1EBFng Vi\u1EC7t");
}

TEST(CodePageTextTest, Cp1258SplitsPrecomposedLettersAndDropsWhatItCannotWrite) {
    EXPECT_EQ(ConvertWideToCp1258(L"\u00E1"), "a\xEC");
    EXPECT_EQ(ConvertWideToCp1258(L"\u1EA5"), "\xE2\xEC");
    EXPECT_EQ(ConvertWideToCp1258(L"\u00C3"), "A\xDE");  // Ã is A with a tilde
    EXPECT_EQ(ConvertWideToCp1258(L"\u20AC"), "");       // the euro sign is dropped
    EXPECT_EQ(ConvertWideToCp1258(L"\u0110\u0111\u201C\u201D\u20AB"), "\xD0\xF0\"\"\xFE");
    EXPECT_EQ(ConvertWideToCp1258(L"\u0102\u01A1\u01B0"), "\xC3\xF5\xFD");
    EXPECT_EQ(ConvertWideToCp1258(L"\u00FF\u4E00"), "\xFF");
    // ConvertToNarrow with 1258 splits the same way, so this string round-trips with the one
    // converted above.
    EXPECT_EQ(ConvertToNarrow(1258, L"Ti\u1EBFng Vi\u1EC7t"), "Ti\xEA\xECng Vi\xEA\xF2t");
}

// 24 base bytes times 5 tone bytes gives 120 pairs. Each pair must join to one character at or
// above 0xC0 and split back to the same two bytes. The b + 1 and t + 1 bounds keep each array's
// closing zero byte out of the loops.
TEST(CodePageTextTest, EveryVietnameseLetterRoundTrips) {
    const char baseBytes[] =
        "Aa\xC3\xE3\xC2\xE2"
        "Ee\xCA\xEA"
        "Ii"
        "Oo\xD4\xF4\xD5\xF5"
        "Uu\xDD\xFD"
        "Yy";
    const char toneBytes[] = "\xEC\xCC\xD2\xDE\xF2";
    int letters = 0;
    for (size_t b = 0; b + 1 < sizeof baseBytes; ++b) {
        for (size_t t = 0; t + 1 < sizeof toneBytes; ++t) {
            const std::string bytes{baseBytes[b], toneBytes[t]};
            const std::wstring wide = ConvertCp1258ToWide(bytes);
            ASSERT_EQ(wide.size(), 1u) << b << " " << t;
            EXPECT_GE(wide[0], 0xC0);
            EXPECT_EQ(ConvertWideToCp1258(wide), bytes) << b << " " << t;
            ++letters;
        }
    }
    EXPECT_EQ(letters, 120);
}

}  // namespace
