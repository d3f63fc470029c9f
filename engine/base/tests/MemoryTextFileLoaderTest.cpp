/*
 * Checks how CMemoryTextFileLoader cuts a bound text buffer into lines, and how it splits one line
 * into quoted tokens or tab fields. Each test binds a buffer and then reads lines, or split
 * results, by line index. The result vectors start out holding "stale" so that the tests show they
 * are cleared before being filled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/MemoryTextFileLoader.h"

namespace {

using Strings = std::vector<std::string>;

Strings Lines(const std::string& text) {
    CMemoryTextFileLoader loader;
    // Bind takes a length and a pointer, so the "a\0b" case keeps its embedded zero byte inside
    // one line.
    loader.Bind(text.size(), text.data());
    Strings lines;
    for (size_t i = 0; i < loader.GetLineCount(); ++i) lines.push_back(loader.GetLineString(i));
    return lines;
}

TEST(MemoryTextFileLoader, LineBreaks) {
    struct Case {
        std::string text;
        Strings lines;
    };
    // The table expects CR LF and LF CR to end a line once each. A doubled lone CR or LF between
    // text ends only one line, yet CR LF CR LF keeps an empty line. A trailing break leaves an
    // empty last line, and empty text still yields one empty line.
    for (const Case& c : std::vector<Case>{
             {"a\r\nb", {"a", "b"}},
             {"a\n\nb", {"a", "b"}},  // a blank line of LF LF vanishes
             {"a\r\n\r\nb", {"a", "", "b"}},
             {"a\n\rb\r\rc\rd", {"a", "b", "c", "d"}},
             {"a\r\n", {"a", ""}},
             {"", {""}},
             {"\n\n\n", {"", "", ""}},
             {"\xb0\n\xb0\rx", {"\xb0\n\xb0\rx"}},  // a second byte never breaks the line
             {"ab\xb0", {"ab\xb0"}},                // a high byte at the very end stands alone
             {std::string("a\0b", 3), {std::string("a\0b", 3)}},
         }) {
        EXPECT_EQ(Lines(c.text), c.lines);
    }
}

TEST(MemoryTextFileLoader, BindReplacesTheLines) {
    CMemoryTextFileLoader loader;
    loader.Bind(5, "1\n2\n3");
    loader.Bind(1, "x");
    ASSERT_EQ(loader.GetLineCount(), 1u);
    EXPECT_EQ(loader.GetLineString(0), "x");
    EXPECT_EQ(loader.GetLineString(7), "");  // past the end: an empty line, not a crash
}

TEST(MemoryTextFileLoader, SplitLine) {
    struct Case {
        std::string line;
        std::string separators;
        Strings tokens;
        int code;
    };
    for (const Case& c : std::vector<Case>{
             {"key \"a b\" c", " \t", {"key", "a b", "c"}, 0},
             {" \t \t", " \t", {}, -1},
             {"", " \t", {}, -1},
             {"key \"ab", " \t", {"key"}, -2},
             {"a\tb \t ", " \t", {"a", "b"}, 0},  // trailing separators are harmless
             {"\"\"\"\"", " \t", {"", ""}, 0},
             {"x\"y z", " \t", {"x\"y", "z"}, 0},
             {"a b\tc", "\t", {"a b", "c"}, 0},
         }) {
        CMemoryTextFileLoader loader;
        loader.Bind(c.line.size(), c.line.data());
        // The code is 0 on success, -1 for an empty line or one of separators only, and -2 for an
        // unclosed quote; tokens read before that quote are kept. A quote inside a token stays a
        // literal character.
        Strings tokens{"stale"};
        EXPECT_EQ(loader.SplitLineWithCode(0, tokens, c.separators.c_str()), c.code) << c.line;
        EXPECT_EQ(tokens, c.tokens) << c.line;
        // SplitLine returns true exactly when the coded form returns 0.
        EXPECT_EQ(loader.SplitLine(0, tokens, c.separators.c_str()), c.code == 0) << c.line;
    }
}

TEST(MemoryTextFileLoader, SplitLineByTab) {
    struct Case {
        std::string line;
        Strings fields;
        bool result;
    };
    for (const Case& c : std::vector<Case>{
             {"a\t\tb", {"a", "", "b"}, true},
             {"a\t", {"a"}, true},
             {"\ta", {"", "a"}, true},
             {"", {}, false},
             {"one two", {"one two"}, true},
             {"\t", {""}, true},
         }) {
        CMemoryTextFileLoader loader;
        loader.Bind(c.line.size(), c.line.data());
        // Every tab starts a new field, empty fields included, except that a trailing tab adds
        // none. An empty line yields false and no fields.
        Strings fields{"stale"};
        EXPECT_EQ(loader.SplitLineByTab(0, fields), c.result) << c.line;
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

}  // namespace
