/*
 * Tests of the dbg script module as scripts see it. Each test runs Python through a ScriptHost
 * that registers initdbg, and SetUp imports dbg. The tests then check what reaches the message box
 * hook, the error stream or the exception sender. TearDown sets the hook and sender back to null,
 * so one test's hook or sender does not reach the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/DebugModule.h"
#include "engine/script/PythonExceptionSender.h"
#include "platform/os/MessageBox.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptHost.h"

using testsupport::ErrorStreamCapture;
using testsupport::ScriptHost;

namespace {

// Send does nothing, so the test reads only the text that registered strings leave in the sender.
class NullSender : public IPythonExceptionSender {
public:
    void Send() override {}
};

class DebugModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Run("import dbg\n")); }
    void TearDown() override {
        os::SetMessageBoxHook(nullptr);
        SetExceptionSender(nullptr);
    }
    ScriptHost host{{initdbg}};
};

TEST_F(DebugModuleTest, LogBoxTakesItsCaptionOrLog) {
    std::vector<std::string> shown;
    // Records the caption, the text and whether an owner was given; answering true stands for a
    // shown box.
    os::SetMessageBoxHook([&](const char* text, const char* caption, void* owner) {
        shown.push_back(std::string(caption) + "|" + text + (owner ? "|owned" : ""));
        return true;
    });
    // Only calls whose first argument is text show a box. A non-text caption falls back to LOG,
    // while a number alone or no argument shows nothing. Every call returns None either way.
    ASSERT_TRUE(
        host.Run("a = dbg.LogBox('hello')\n"
                 "b = dbg.LogBox('hi', 'Title')\n"
                 "c = dbg.LogBox('odd caption', 5)\n"
                 "d = dbg.LogBox(5)\n"
                 "e = dbg.LogBox()\n"));
    EXPECT_EQ(shown, (std::vector<std::string>{"LOG|hello", "Title|hi", "LOG|odd caption"}));
    EXPECT_EQ(host.Eval("(a, b, c, d, e)"), "(None, None, None, None, None)");
}

TEST_F(DebugModuleTest, TraceErrorWritesOneErrorLine) {
    ErrorStreamCapture errors;
    // Only TraceError with a text writes a line, and its %s is passed through unformatted. None,
    // Trace(1) and Tracen() add no line.
    ASSERT_TRUE(host.Run("dbg.TraceError('the %s thing')\ndbg.TraceError(None)\ndbg.Trace(1)\ndbg.Tracen()\n"));
    const std::string text = errors.Text();
    EXPECT_NE(text.find(":: the %s thing\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(DebugModuleTest, RegisterExceptionStringAppendsToTheSender) {
    // Registered before any sender is set, so the text is expected to be dropped rather than kept
    // for a later sender.
    ASSERT_TRUE(host.Run("dbg.RegisterExceptionString('lost')\n"));
    NullSender sender;
    SetExceptionSender(&sender);
    // The non-text 3 is expected to be ignored, leaving the two strings joined as they were given.
    ASSERT_TRUE(
        host.Run("dbg.RegisterExceptionString('one ')\n"
                 "dbg.RegisterExceptionString('two')\n"
                 "dbg.RegisterExceptionString(3)\n"));
    EXPECT_EQ(sender.GetText(), "one two");
}

}  // namespace
