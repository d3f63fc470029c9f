/*
 * Checks the command-line helpers. JoinCommandLine must produce a line that both SplitCommandLine
 * and SplitQuotedTokens read back into the original arguments. Double quotes inside arguments are
 * dropped, with a log line naming the argument's position but never its text.
 * MakeScriptCommandLine rewrites only two exact forms and passes every other line through
 * unchanged. The first-token and join helpers are checked last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/CommandLine.h"
#include "engine/base/Constants.h"
#include "engine/base/TextSplit.h"
#include "tests/support/CommandLineToken.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineTest, JoinedArgumentsReadBackTheSame) {
    struct Case {
        Arguments arguments;
        std::string line;
    };
    // Traced from the table: an argument is quoted when it is empty or holds a blank, tab, newline
    // or carriage return; single quotes and backslashes are left bare.
    const Case cases[] = {
        {{}, ""},
        {{"--locale"}, "--locale"},
        {{"-cs", "user", "dG9rZW4="}, "-cs user dG9rZW4="},
        {{"a b", "c"}, "\"a b\" c"},
        {{"", "x", ""}, "\"\" x \"\""},
        {{"tab\there", "line\nbreak", "cr\rx"}, "\"tab\there\" \"line\nbreak\" \"cr\rx\""},
        {{"--force-set-locale", "es", "locale/es es"}, "--force-set-locale es \"locale/es es\""},
        {{"'single'", "back\\slash"}, "'single' back\\slash"},
    };
    for (const Case& c : cases) {
        const std::string line = JoinCommandLine(c.arguments);
        EXPECT_EQ(line, c.line);
        // The switch scan's reading and the scripts' blank split give the same arguments.
        EXPECT_EQ(SplitCommandLine(line), c.arguments) << line;
        std::vector<std::string> tokens;
        // A blank separator and quote handling must give the same list as the switch scan, so both
        // readers agree on every line.
        SplitQuotedTokens(line, " ", tokens);
        EXPECT_EQ(tokens, c.arguments) << line;
    }
}

TEST(CommandLineTest, DoubleQuotesCannotBeCarriedAndAreLeftOutWithALogLine) {
    testsupport::ErrorStreamCapture errors;
    // Positions in the log count from 1, so "say \"zq\"" is argument 2 and "a\"b" is argument 3.
    const std::string line = JoinCommandLine({"x", "say \"zq\"", "a\"b"});
    EXPECT_EQ(line, "x \"say zq\" ab");
    EXPECT_EQ(SplitCommandLine(line), (Arguments{"x", "say zq", "ab"}));
    const std::string text = errors.Text();
    EXPECT_NE(text.find("argument 2 holds a double quote"), std::string::npos) << text;
    EXPECT_NE(text.find("argument 3 holds a double quote"), std::string::npos) << text;
    // Checks that the log names positions only: the quoted word never appears in the captured
    // text.
    EXPECT_EQ(text.find("zq"), std::string::npos) << "argument text is not logged: " << text;
}

TEST(CommandLineTest, ScriptCommandLineDecodesOrRenamesOnlyItsForms) {
    const std::string token = testsupport::EncodeCommandLineToken("secret \"quoted\"\nline");
    struct Case {
        std::string line;
        std::string script;
    };
    // Only "-cs <user> <token>" is decoded. "-ncs <user> <token>" becomes "-cs" with the token
    // still encoded, and any arguments after it are joined again without their quotes.
    const Case cases[] = {
        {"-cs user " + token, "-cs user secret \"quoted\"\nline"},
        // Blanks around the tokens and a quoted token are joined again by single blanks.
        {"-cs  \"user name\"  " + token, "-cs user name secret \"quoted\"\nline"},
        {"-ncs user " + token, "-cs user " + token},
        {"-ncs user " + token + " more \"a b\"", "-cs user " + token + " more a b"},
        // Any other form is passed as it is.
        {"-cs user", "-cs user"},
        {"-cs user " + token + " extra", "-cs user " + token + " extra"},
        {"-ncs user", "-ncs user"},
        {"x -cs user " + token, "x -cs user " + token},
        {"-CS user " + token, "-CS user " + token},
        {"\"a b\"  c", "\"a b\"  c"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeScriptCommandLine(c.line), c.script) << c.line;

    // The decoded text is never longer than 255 bytes, however long the token. (The text is
    // chosen so that neither it nor its scrambled form holds a zero byte.)
    std::string longText;
    // Each byte is its position XOR 1, or XOR 2 where that position is 1, so no byte of the text
    // is zero.
    for (size_t j = 0; j < 600; ++j) {
        const uint8_t position = static_cast<uint8_t>(j + constants::kCommandLineTokenXorOffset);
        longText += static_cast<char>(position ^ (position == 1 ? 2 : 1));
    }
    const std::string longScrambled = testsupport::ScrambleCommandLineText(longText);
    ASSERT_EQ(longScrambled.find('\0'), std::string::npos);
    const std::string longToken = testsupport::EncodeCommandLineToken(longText);
    // A 600-byte text comes back cut to its first 255 bytes.
    EXPECT_EQ(MakeScriptCommandLine("-cs u " + longToken), "-cs u " + longText.substr(0, 255));
}

TEST(CommandLineTest, FirstTokenAndJoinedTokens) {
    EXPECT_EQ(GetFirstCommandLineToken("--pause-before-create-window x"), "--pause-before-create-window");
    // Leading blanks are skipped, and the quotes around the first token are removed.
    EXPECT_EQ(GetFirstCommandLineToken("  \"a b\" c"), "a b");
    EXPECT_EQ(GetFirstCommandLineToken(""), "");
    std::string text = "old";
    // The empty middle element still sits between two separators, and the text's old content is
    // replaced, not appended to.
    JoinTokens(", ", {"a", "", "c"}, text);
    EXPECT_EQ(text, "a, , c");
    // An empty list clears the output string.
    JoinTokens(" ", {}, text);
    EXPECT_EQ(text, "");
}

}  // namespace
