// The "chat" module as the scripts call it: each family of methods with good and bad arguments.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonChat.h"
#include "client/features/PythonChatModule.h"
#include "client/features/tests/ChatFixture.h"
#include "client/features/tests/HyperlinkTables.h"
#include "tests/support/ScriptHost.h"

namespace {

// Each test gets a script host whose `chat` module drives the chat, and a `CPythonChat` whose
// state the tests read after the scripts have run.
class PythonChatModuleTest : public chattest::ChatFixture {
protected:
    // The fixture's own setup runs before the host is built. Then `initchat` is registered as the
    // host's only module, and `chat` is imported once, so every later `Eval` can name it without
    // importing.
    void SetUp() override {
        ChatFixture::SetUp();
        m_host = std::make_unique<testsupport::ScriptHost>(
            std::initializer_list<testsupport::ScriptHost::ModuleInit>{initchat});
        ASSERT_TRUE(m_host->IsReady());
        ASSERT_TRUE(m_host->Run("import chat\n"));
    }
    // Teardown runs in the reverse of setup: the interpreter is released first, then the chat is
    // destroyed, and the base fixture goes last.
    void TearDown() override {
        m_host.reset();
        m_chat.Destroy();
        ChatFixture::TearDown();
    }
    // An evaluation that yields no value compares as the text `<raised>`, so a failing call shows
    // up as a mismatch inside the case table instead of stopping the test.
    std::string Eval(const std::string& expression) { return m_host->Eval(expression).value_or("<raised>"); }

    // The script calls below are checked against this object (for example, its talking colour), so
    // the module's calls land on it.
    CPythonChat m_chat;
    std::unique_ptr<testsupport::ScriptHost> m_host;
};

// The cases run in order on shared state: set 3 is made by the first case, and later cases count
// the lines the earlier ones appended. A call with missing or mistyped arguments answers `None`
// without raising.
TEST_F(PythonChatModuleTest, CallsReachTheChatAndBadArgumentsAnswerNone) {
    // One script expression and the repr its evaluation must produce.
    struct Case {
        const char* call;
        const char* result;
    };
    // The count goes from 1 to 3 after a single append once mode 1 is enabled, so the line
    // appended while its mode was off is counted again. The bare `GetLineCount()` without an id
    // answers `None`.
    const Case cases[] = {
        {"chat.CreateChatSet(3)", "3"},
        {"chat.CreateChatSet('3')", "None"},
        {"(chat.SetHeight(3, 100), chat.SetStep(3, 20), chat.GetLineStep(3))", "(None, None, 20)"},
        {"(chat.SetStep(3), chat.SetStep(3, 'x'), chat.GetLineStep(3))", "(None, None, 20)"},
        {"(chat.AppendChat(chat.CHAT_TYPE_TALKING, 'hi'), chat.AppendChat(0), chat.GetLineCount(3))",
         "(None, None, 1)"},
        {"(chat.DisableChatMode(3, chat.CHAT_TYPE_INFO), chat.AppendChat(chat.CHAT_TYPE_INFO, 'x'), "
         "chat.GetLineCount(3))",
         "(None, None, 1)"},
        {"(chat.EnableChatMode(3, 1), chat.AppendChat(1, 'y'), chat.GetLineCount(3), chat.GetLineCount())",
         "(None, None, 3, None)"},
        {"(chat.SetEndPos(3, 'a'), chat.SetEndPos(3, 1.0), chat.ArrangeShowingChat(3), chat.GetVisibleLineCount(3))",
         "(None, None, None, 3)"},
        {"(chat.SetPosition(3, 1), chat.SetPosition(3, 1, 2), chat.SetBoardState(3, chat.BOARD_STATE_EDIT))",
         "(None, None, None)"},
        {"(chat.Update(3), chat.Render(3), chat.Update(), chat.Close())", "(None, None, None, None)"},
        {"(chat.IgnoreCharacter('Bo'), chat.IsIgnoreCharacter('Bo'), chat.IsIgnoreCharacter('Al'), "
         "chat.IsIgnoreCharacter(1))",
         "(None, 1, 0, None)"},
        {"(chat.CreateWhisper('Bo'), chat.AppendWhisper(chat.WHISPER_TYPE_CHAT, 'Bo', 'hey'), chat.AppendWhisper(0, "
         "'Bo'))",
         "(None, None, None)"},
        {"(chat.SetWhisperBoxSize('Bo', 200.0, 100), chat.SetWhisperPosition('Bo', 1.0), chat.RenderWhisper('Bo', 5, "
         "6), chat.RenderWhisper('Nobody', 5, 6), chat.RenderWhisper('Bo', 5))",
         "(None, None, None, None, None)"},
        {"(chat.InitWhisper(), chat.ClearWhisper('Bo'), chat.ClearWhisper())", "(None, None, None)"},
        {"(chat.SetChatColor(0, 255, 0, 0), chat.SetChatColor(0, 255))", "(None, None)"},
        {"(chat.GetLinkFromHyperlink('item:1:0:0:0:0:0'), chat.GetLinkFromHyperlink(5))",
         "('|cfff1e6c0|Hitem:1:0:0:0:0:0|h[Sword]|h|r', None)"},
        {"(chat.AppendChatWithDelay(0, 'late', 500), chat.AppendChatWithDelay(0, 'late'), chat.GetLineCount(3))",
         "(None, None, 3)"},
        {"(chat.CHAT_TYPE_WHISPER, chat.WHISPER_TYPE_SYSTEM, chat.WHISPER_TYPE_GM, chat.BOARD_STATE_LOG, "
         "chat.CHAT_SET_LOG_WINDOW)",
         "(7, 255, 5, 2, 1)"},
    };
    // The tables live through the whole loop; they supply the item name that turns `item:1:...`
    // into the `[Sword]` link.
    hyperlinktest::HyperlinkTables tables;
    // A failing case prints its own expression beside the mismatch.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;
    // The script's `SetChatColor(0, 255, 0, 0)` reaches this object as ARGB `0xFFFF0000`.
    EXPECT_EQ(m_chat.GetChatColor(CPythonChat::CHAT_TYPE_TALKING), 0xFFFF0000u);
    CWhisper* whisper = nullptr;
    // `ClearWhisper('Bo')` earlier in the table removed the window that `CreateWhisper('Bo')`
    // made, so the lookup finds nothing.
    EXPECT_FALSE(m_chat.GetWhisper("Bo", &whisper));
    // `Clear` empties set 3, which held 3 lines after the delayed-line case.
    EXPECT_EQ(Eval("(chat.Clear(), chat.GetLineCount(3))"), "(None, 0)");
    // `Clear` also drops the colour that the script set, so talking no longer reads as
    // `0xFFFF0000`.
    EXPECT_NE(m_chat.GetChatColor(CPythonChat::CHAT_TYPE_TALKING), 0xFFFF0000u);
}

}  // namespace
