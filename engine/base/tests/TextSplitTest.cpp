/*
 * Table tests for three splitters. SplitCommandLine lets a double quote switch grouping on and off
 * anywhere in a word and has no escapes. SplitQuotedTokens splits on a set of separator characters
 * and reports whether the text ended cleanly. SplitStringByDelimiter appends pieces to the output
 * and returns how many times the delimiter matched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/TextSplit.h"

namespace {

using Strings = std::vector<std::string>;

TEST(TextSplit, CommandLine) {
    struct Case {
        std::string text;
        Strings arguments;
    };
    for (const Case& c : std::vector<Case>{
             {"a\"b c\"d e", {"ab cd", "e"}},
             {"", {}},
             {" \t\r\n", {}},
             {"one  two\tthree\r\nfour", {"one", "two", "three", "four"}},
             {"\"\" x", {"", "x"}},
             {"--force-set-locale \"my locale\" locale/xx", {"--force-set-locale", "my locale", "locale/xx"}},
             {"\"open quote runs on", {"open quote runs on"}},
             {"back\\\"slash", {"back\\slash"}},  // no escapes: the quote still switches
         }) {
        // In a"b c"d e the quotes switch grouping in mid-word, so "ab cd" is one argument and the
        // quote marks disappear; an empty pair still yields an empty argument.
        EXPECT_EQ(SplitCommandLine(c.text), c.arguments) << c.text;
    }
}

TEST(TextSplit, QuotedTokens) {
    struct Case {
        std::string text;
        std::string separators;
        Strings tokens;
        bool complete;
    };
    for (const Case& c : std::vector<Case>{
             {"one \"two three\" four", " ", {"one", "two three", "four"}, true},
             {"a b ", " ", {"a", "b"}, false},  // trailing separator
             {"", " ", {}, false},
             {"   ", " ", {}, false},
             {"x \"open", " ", {"x"}, false},
             {"\"\"", " ", {""}, true},
             {"\"ab\"cd", " ", {"ab", "cd"}, true},
             {"k,v;w", ",;", {"k", "v", "w"}, true},
             {"a\"b c", " ", {"a\"b", "c"}, true},  // a quote inside a token is plain
         }) {
        // The stale entry shows that the output is cleared first. The result is false when the
        // text ends in a separator, is blank, or leaves a quote open, and the token with the open
        // quote is dropped. A quote groups only at the start of a token, and its closing quote
        // ends that token.
        Strings tokens{"stale"};
        EXPECT_EQ(SplitQuotedTokens(c.text, c.separators, tokens), c.complete) << c.text;
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

TEST(TextSplit, ByDelimiter) {
    struct Case {
        std::string text;
        std::string delimiter;
        bool keepEmpty;
        Strings pieces;
        int count;
    };
    for (const Case& c : std::vector<Case>{
             {"a,,b", ",", false, {"a", "b"}, 2},
             {"a,,b", ",", true, {"a", "", "b"}, 2},
             {"abc", ",", true, {}, 0},
             {"", ",", true, {}, 0},
             {"abc", "", true, {}, 0},
             {",a,", ",", true, {"", "a", ""}, 2},
             {",a,", ",", false, {"a"}, 2},
             {"aaa", "aa", true, {"", "a"}, 1},  // occurrences do not overlap
             {"x|:y|:", "|:", false, {"x", "y"}, 2},
         }) {
        // Pieces are appended after "kept". The count is the number of delimiter matches, even
        // when empty pieces are dropped. With no match, or with an empty delimiter, nothing is
        // appended, not even the whole text. For "aaa" split on "aa", the scan resumes after the
        // first match, giving "" and then "a".
        Strings pieces{"kept"};
        EXPECT_EQ(SplitStringByDelimiter(c.text, c.delimiter, pieces, c.keepEmpty), c.count) << c.text;
        Strings expected{"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
    }
    Strings pieces;
    // SplitString splits like SplitStringByDelimiter: one match, two pieces.
    EXPECT_EQ(SplitString("1 2", " ", pieces, false), 1);
    EXPECT_EQ(pieces, (Strings{"1", "2"}));
}

}  // namespace
