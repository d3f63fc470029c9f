/*
 * Tests CEventScriptParser. Create turns a script into a queue where plain text becomes one LETTER
 * command per character and "[NAME a;1|b;2]" becomes a named command with argument pairs, and
 * Drain pops that queue in order. Check runs a table of cases, each under an ErrorStreamCapture so
 * logged lines can be matched, and a successful parse must log nothing at all. Later tests cover
 * the length limits, double-byte characters in code page 949, and the LocaleString helpers
 * FindByte, TrimRight and Skip. TearDown resets the code page so a test's setting does not carry
 * into the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/EventScriptParser.h"
#include "engine/base/Locale.h"
#include "engine/base/LocaleString.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

// Reads the whole capture again on every call.
bool Contains(const testsupport::ErrorStreamCapture& errors, const std::string& text) {
    return errors.Text().find(text) != std::string::npos;
}

using SCommand = CEventScriptParser::SCommand;
using Commands = std::vector<SCommand>;

// This is the shape the parser queues for one character: the name "LETTER" with a single "value"
// argument holding the character's bytes.
SCommand Letter(const std::string& value) { return {"LETTER", {{"value", value}}}; }
SCommand Command(const std::string& name, CEventScriptParser::TArgumentList arguments = {}) {
    return {name, std::move(arguments)};
}

// Pops until PopCommand answers false, so the parser's queue is empty afterwards.
Commands Drain(CEventScriptParser& parser) {
    Commands commands;
    for (SCommand command; parser.PopCommand(command);) commands.push_back(command);
    return commands;
}

struct Case {
    std::string script;
    bool succeeds;
    // Failed parses keep what came before the error; for example "x[abc" still queues Letter("x").
    Commands commands;     // queued after the parse, failures included
    std::string logged{};  // a line the parse must have logged
};

// For each case Check compares the Create result and the drained queue. A logged line is looked
// for only when the case names one, while any success must leave the log empty.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        testsupport::ErrorStreamCapture errors;
        CEventScriptParser parser;
        EXPECT_EQ(parser.Create(c.script), c.succeeds) << c.script;
        EXPECT_EQ(Drain(parser), c.commands) << c.script;
        if (!c.logged.empty()) {
            EXPECT_TRUE(Contains(errors, c.logged)) << c.script << "\n" << errors.Text();
        }
        if (c.succeeds) {
            EXPECT_EQ(errors.Text(), "") << c.script;
        }
    }
}

class EventScriptParserTest : public ::testing::Test {
protected:
    // Several tests switch to 949 or 1252, and without this reset the parser's behaviour would
    // depend on test order.
    void TearDown() override { SetDefaultCodePage(0); }
};

TEST_F(EventScriptParserTest, Scripts) {
    Check({
        {"Hi[ENTER]", true, {Letter("H"), Letter("i"), Command("ENTER")}},
        {"[DELAY value;5]", true, {Command("DELAY", {{"value", "5"}})}},
        {"[SET a;1|b; x y |c;3]", true, {Command("SET", {{"a", "1"}, {"b", " x y"}, {"c", "3"}})}},
        {"[CMD a;1|b]", true, {Command("CMD", {{"a", "1"}})}},
        {"[CMD a;1|b;]", true, {Command("CMD", {{"a", "1"}})}},  // a last empty value is dropped
        {"[CMD a;1|b;|c;2]", true, {Command("CMD", {{"a", "1"}, {"b", ""}, {"c", "2"}})}},
        {"[CMD   a;1|  b ;2  ]", true, {Command("CMD", {{"a", "1"}, {"b", "2"}})}},
        {"[CMD a;1;2|b\r\n;3]", true, {Command("CMD", {{"a", "12"}, {"b", "3"}})}},
        {"[CMD  \r\n]", true, {Command("CMD")}},
        {"[ \r\n NAME]", true, {Command("NAME")}},
        {"[NAME\ta;1]", true, {Command("NAME\ta;1")}},  // only 0x20 separates the name
        {"[/COLOR]", true, {Command("/COLOR")}},
        {"[Enter]", true, {Command("Enter")}},
        {"[]", true, {Command("")}},
        {"A\r\n[ENTER]\nB\r", true, {Letter("A"), Command("ENTER"), Letter("B")}},
        {"a] .", true, {Letter("a"), Letter("]"), Letter(" "), Letter(".")}},
        {std::string("ab\0[", 4), true, {Letter("a"), Letter("b")}},  // the script ends at a zero byte
        {"", false, {}},
        {std::string("\0abc", 4), false, {}, "Source file has no content"},
        {"x[abc", false, {Letter("x")}, " !! PARSING ERROR - Syntax Error : abc"},
        {"[CMD a;1|;2]", true, {Command("CMD", {{"a", "1"}})}},  // a nameless last argument is dropped
        {"x[CMD a;1|;2|]", false, {Letter("x")}, "no argument name"},
        {"[CMD a;1|;2|]", false, {}, " !! PARSING ERROR - Unknown Arguments : 7, a;1|;2|"},
    });
}

TEST_F(EventScriptParserTest, Limits) {
    // The boundaries pinned below: a 32-letter argument name passes and 33 fails, a 64-letter
    // value passes and 65 fails, and a 1023-byte bracket body passes while 1024 fails. Blanks
    // after "[" do not count toward the 1023.
    const std::string name32(32, 'n');
    const std::string value64(64, 'v');
    const std::string body1023 = "C " + std::string(1021, 'x');
    Check({
        {"[C " + name32 + ";1]", true, {Command("C", {{name32, "1"}})}},
        {"[C " + name32 + "x;1]", false, {}, "argument name overflow: must be shorter than 32 letters"},
        {"[C a;" + value64 + "]", true, {Command("C", {{"a", value64}})}},
        {"[C a;" + value64 + "v]", false, {}, "argument value overflow: must be shorter than 64 letters"},
        {"[" + std::string(1023, 'x') + "]", true, {Command(std::string(1023, 'x'))}},
        {"[   " + std::string(1023, 'x') + "]", true, {Command(std::string(1023, 'x'))}},
        {"[" + std::string(1024, 'x') + "]", false, {}, " !! PARSING ERROR - Buffer Overflow : 1024, [xxx"},
    });
}

TEST_F(EventScriptParserTest, DoubleByteCharactersStayWhole) {
    // In code page 949 "\xb0" leads a two-byte character, so the "]" or "|" after it is its
    // second byte, not a separator.
    SetDefaultCodePage(949);
    // 31 letters plus a two-byte character makes 33 bytes, which overflows; the character is not
    // cut to fit 32.
    const std::string name31(31, 'n');
    Check({
        {"\xb0\xa1[ENTER]\xb0", true, {Letter("\xb0\xa1"), Command("ENTER"), Letter("\xb0")}},
        {"[SAY v;\xb0]]", true, {Command("SAY", {{"v", "\xb0]"}})}},
        {"[SAY a;\xb0||b;2]", true, {Command("SAY", {{"a", "\xb0|"}, {"b", "2"}})}},
        {"[\xb0] a;\xb0;]", true, {Command("\xb0]", {{"a", "\xb0;"}})}},
        {"[SAY a;x\xb0 ]", true, {Command("SAY", {{"a", "x\xb0 "}})}},  // no trim inside a character
        {"\xb0[X]", true, {Letter("\xb0["), Letter("X"), Letter("]")}},
        {"[C " + name31 + "\xb0\xa1;1]", false, {}, "argument name overflow"},
        {"[SAY \xb0]", false, {}, "Syntax Error"},
    });

    // The same bytes in a single-byte code page.
    SetDefaultCodePage(1252);
    // Here "\xb0" is a whole character on its own, so the first "]" closes the command and the
    // second becomes a letter.
    Check({
        {"[SAY v;\xb0]]", true, {Command("SAY", {{"v", "\xb0"}}), Letter("]")}},
    });
}

// The second Create replaces the "ab" queue. GetCommand only peeks, so two calls both see X and
// Drain still starts with X.
TEST_F(EventScriptParserTest, CreateEmptiesTheQueueAndGetCommandKeepsIt) {
    CEventScriptParser parser;
    SCommand command;
    EXPECT_FALSE(parser.GetCommand(command));
    EXPECT_FALSE(parser.PopCommand(command));

    ASSERT_TRUE(parser.Create("ab"));
    ASSERT_TRUE(parser.Create("[X]c"));
    ASSERT_TRUE(parser.GetCommand(command));
    EXPECT_EQ(command, Command("X"));
    ASSERT_TRUE(parser.GetCommand(command));
    EXPECT_EQ(command, Command("X"));
    EXPECT_EQ(Drain(parser), (Commands{Command("X"), Letter("c")}));
}

// A length of 5 covers only "a;1|b". The "b" has no value and is dropped, as with "[CMD a;1|b]"
// above.
TEST(EventScriptParser, ParseArgumentsKeepsToTheLength) {
    CEventScriptParser::TArgumentList arguments;
    EXPECT_TRUE(CEventScriptParser::ParseArguments("a;1|b;2", 5, arguments));
    EXPECT_EQ(arguments, (CEventScriptParser::TArgumentList{{"a", "1"}}));
    EXPECT_FALSE(CEventScriptParser::ParseArguments(nullptr, 3, arguments));
}

// In 949 the "]" at index 2 is the second byte of "\xb0]", so the search finds index 4. A length
// of 4 excludes index 4, and code page 0 finds index 2.
TEST(LocaleString, FindByte) {
    SetDefaultCodePage(949);
    const char text[] = "a\xb0]b]";
    EXPECT_EQ(LocaleString_FindByte(text, 5, ']'), text + 4);
    EXPECT_EQ(LocaleString_FindByte(text, 4, ']'), nullptr);
    EXPECT_EQ(LocaleString_FindByte("ab\0]", 4, ']'), nullptr);  // stops at the end of the string
    EXPECT_EQ(LocaleString_FindByte(nullptr, 4, ']'), nullptr);
    SetDefaultCodePage(0);
    EXPECT_EQ(LocaleString_FindByte(text, 5, ']'), text + 2);
}

// TrimRight returns the kept length and zero-fills the trimmed bytes, which the last check
// confirms.
TEST(LocaleString, TrimRight) {
    SetDefaultCodePage(949);
    struct Case {
        std::string text;
        size_t remaining;
    };
    for (const Case& c : std::vector<Case>{
             {"ab \t\r\n", 2},
             {" \n ", 0},
             {"", 0},
             {"a\xb0\xa1  ", 3},
             {"a\xb0 ", 3},  // the blank is the second byte of a character
             {"x \xb0", 3},
         }) {
        std::string text = c.text;
        EXPECT_EQ(LocaleString_TrimRight(text.data(), text.size()), c.remaining) << c.text;
        EXPECT_EQ(text.substr(0, c.remaining), c.text.substr(0, c.remaining));
        EXPECT_EQ(text.substr(c.remaining), std::string(c.text.size() - c.remaining, '\0'));
    }
    SetDefaultCodePage(0);
}

// With 949, Skip passes the four blanks and stops at "\xb0". Past LOCALE_STRING_SKIP_LIMIT blanks
// it stops at the limit and logs the loop message.
TEST(LocaleString, Skip) {
    const char text[] = " \t\r\n\xb0 x";
    EXPECT_EQ(LocaleString_Skip(949, text), text + 4);
    EXPECT_EQ(*LocaleString_Skip(0, "   "), '\0');

    testsupport::ErrorStreamCapture errors;
    const std::string blanks(LOCALE_STRING_SKIP_LIMIT + 10, ' ');
    EXPECT_EQ(LocaleString_Skip(0, blanks.c_str()), blanks.c_str() + LOCALE_STRING_SKIP_LIMIT);
    EXPECT_TRUE(Contains(errors, "Infinite loop in LocaleString_Skip ["));
}

}  // namespace
