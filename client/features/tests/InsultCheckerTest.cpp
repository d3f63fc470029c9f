// The insult checker: the list order, the walk over one- and two-byte characters of the code
// page, ASCII-only case folding, the end of the text, and the index against the plain scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/features/InsultChecker.h"
#include "client/features/tests/InsultWords.h"
#include "engine/base/Locale.h"

namespace {

// Each test sets the default code page, so the tear-down puts it back to 0 and the next test does
// not start under the page of the last case.
class InsultCheckerTest : public ::testing::Test {
protected:
    void TearDown() override { SetDefaultCodePage(0); }
};

// One table row: the expected text after filtering in place (filtered) and the expected answer of
// the search (found); the indexed and the scanning paths must both meet these.
struct FilterCase {
    const char* name;
    uint32_t codePage;
    std::vector<std::string> words;
    std::string text;
    uint32_t length;  // bytes handed over; the text may be longer
    std::string filtered;
    bool found;
};

TEST_F(InsultCheckerTest, FiltersAndFindsAsTheTableSays) {
    // Worked rows: with {"ab", "abc"} over "xABCx", the first listed word "ab" matches "AB" at
    // byte 1 and stars two bytes, giving "x**Cx"; with "abc" listed first three bytes are starred.
    // In "aaa" the word "aa" stars bytes 0 and 1, and no second match starts at byte 1, so the
    // last 'a' stays.
    const std::vector<FilterCase> cases = {
        {"empty list", 949, {}, "abc", 3, "abc", false},
        {"first listed wins, case ignored", 949, {"ab", "abc"}, "xABCx", 5, "x**Cx", true},
        {"longer listed first", 949, {"abc", "ab"}, "xABCx", 5, "x***x", true},
        {"overlap", 949, {"aa"}, "aaa", 3, "**a", true},
        {"one-byte word after a longer one", 949, {"bc", "b"}, "abcb", 4, "a***", true},
        {"one-byte word listed first", 949, {"b", "bc"}, "abc", 3, "a*c", true},
        // 0xB0 0x61 is one CP949 character whose second byte is 'a'.
        {"never on a trailing byte",
         949,
         {"ab"},
         "\xB0"
         "ab",
         3,
         "\xB0"
         "ab",
         false},
        {"two-byte word", 949, {"\xB0\xA1"}, "x\xB0\xA1y", 4, "x**y", true},
        {"two-byte character then a word",
         949,
         {"ab"},
         "\xB0\xA1"
         "ab",
         4,
         "\xB0\xA1**",
         true},
        // Under a single-byte code page the accented letter is one character.
        {"accented letter before a word, 1252",
         1252,
         {"ab"},
         "\xC4"
         "ab",
         3,
         "\xC4**",
         true},
        {"accented letters are not folded", 1252, {"\xE4"}, "\xC4", 1, "\xC4", false},
        {"accented letters are not folded (word upper)", 1252, {"\xC4x"}, "\xE4X", 2, "\xE4X", false},
        {"word past the length", 949, {"ab"}, "xab", 2, "xab", false},
        {"word past the zero", 949, {"ab"}, std::string("xa\0b", 4), 4, std::string("xa\0b", 4), false},
        {"short length stops the starring", 949, {"ab"}, "ababab", 3, "**abab", true},
        {"lead byte at the end stands alone", 949, {"\xB0"}, "a\xB0", 2, "a*", true},
    };
    // Each row gets a fresh checker, made after its code page is set, so no words or index carry
    // over from the row before.
    for (const FilterCase& c : cases) {
        SetDefaultCodePage(c.codePage);
        CInsultChecker checker;
        for (const std::string& word : c.words) checker.AppendInsult(word);
        std::string text = c.text;
        // Only the first c.length bytes are handed over, so the "past the length" and "short
        // length" rows check that nothing beyond that bound is read or starred.
        checker.FilterInsult(text.data(), c.length);
        EXPECT_EQ(text, c.filtered) << c.name;
        // The search reads the untouched c.text, not the starred copy, so its answer does not
        // depend on the filtering above.
        EXPECT_EQ(checker.IsInsultIn(c.text.data(), c.length), c.found) << c.name;
        std::string scanned = c.text;
        checker.FilterInsultByScan(scanned.data(), c.length);
        EXPECT_EQ(scanned, c.filtered) << c.name << " (scan)";
        EXPECT_EQ(checker.IsInsultInByScan(c.text.data(), c.length), c.found) << c.name << " (scan)";
    }
}

// An empty word is dropped rather than counted, and Clear leaves a checker that finds nothing
// until words are added again.
TEST_F(InsultCheckerTest, EmptyWordsAreIgnoredAndClearEmpties) {
    SetDefaultCodePage(949);
    CInsultChecker checker;
    checker.AppendInsult("");
    EXPECT_EQ(checker.GetInsultCount(), 0u);
    checker.AppendInsult("ab");
    std::string text = "ab";
    EXPECT_TRUE(checker.IsInsultIn(text.data(), 2));
    // After Clear, "ab" is no longer listed, so the same text is no longer found.
    checker.Clear();
    EXPECT_FALSE(checker.IsInsultIn(text.data(), 2));
    checker.AppendInsult("b");  // the index is built again after a change
    checker.FilterInsult(text.data(), 2);
    // Only "b" is listed after Clear, so the 'a' stays and only the second byte is starred.
    EXPECT_EQ(text, "a*");
}

TEST_F(InsultCheckerTest, IndexAnswersAsThePlainScanOnGeneratedLines) {
    for (uint32_t codePage : {949u, 1252u}) {
        SetDefaultCodePage(codePage);
        // The seed differs per code page but is fixed, so a failing line comes back the same on
        // every run.
        insulttest::Generator generator(7 + codePage);
        CInsultChecker checker;
        std::vector<std::string> words = generator.Words(300);
        words.push_back("q");  // one-byte words among longer ones
        words.push_back("\xB0");
        for (const std::string& word : words) checker.AppendInsult(word);
        int found = 0;
        for (int line = 0; line < 400; ++line) {
            // Lines are 1 to 200 bytes long and mix free text with words from the list.
            const std::string text = generator.Line(words, 1 + generator.Below(200));
            const auto length = static_cast<uint32_t>(text.size());
            std::string indexed = text;
            std::string scanned = text;
            checker.FilterInsult(indexed.data(), length);
            checker.FilterInsultByScan(scanned.data(), length);
            // ASSERT stops at the first line where the index and the scan disagree, and it prints
            // that line.
            ASSERT_EQ(indexed, scanned) << codePage << ": " << text;
            const bool in = checker.IsInsultIn(text.data(), length);
            ASSERT_EQ(in, checker.IsInsultInByScan(text.data(), length)) << text;
            found += in;
        }
        // This guards the comparison itself: if fewer than 101 of the 400 lines held a word,
        // agreement would mostly show that both paths find nothing.
        EXPECT_GT(found, 100) << "the generated lines hold words";
    }
}

}  // namespace
