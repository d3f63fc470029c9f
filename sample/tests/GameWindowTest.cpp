// The sample's game window and its interface in the application object over a fake window
// system, without a world: the scripts and images the build put into its packs, keys through
// the keyboard, clicks and typed characters through the window procedure, as a player's would.
// The player module's input calls are recorded by the script, so that the keys and clicks
// they get are seen without a main character.
#include <gtest/gtest.h>

#include <string>

#include "client/app/PythonApplicationModule.h"
#include "client/character/PythonBackgroundModule.h"
#include "client/character/PythonCharacterManagerModule.h"
#include "client/character/PythonCharacterModule.h"
#include "client/character/PythonTextTailModule.h"
#include "client/features/PythonChatModule.h"
#include "client/features/PythonMiniMapModule.h"
#include "client/player/PythonItemModule.h"
#include "client/player/PythonPlayerModule.h"
#include "client/player/PythonSkillModule.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/WindowManagerModule.h"
#include "platform/window/KeyCodes.h"
#include "sample/tests/SampleScreenFixture.h"
#include "tests/support/ScriptHost.h"

namespace {

// Where the interface puts things (sample/ui/gameui.py), in screen pixels.
constexpr POINT kWorld{400, 200};
constexpr POINT kMenuBack{400, 297};
constexpr POINT kMenuQuit{400, 335};

class GameWindowTest : public ::testing::Test, protected sampletest::SampleScreenFixture {
protected:
    // The stream the login flow hands the game window, and the player module's input calls
    // recorded.
    void SetUp() override {
        OpenScripts(m_host,
                    "import player\n"
                    "calls = []\n"
                    "player.SetSingleDIKKeyState = lambda *a: calls.append(('key',) + a)\n"
                    "player.SetMouseState = lambda *a: calls.append(('mouse',) + a)\n"
                    "class Stream(object):\n"
                    "    def __init__(self):\n"
                    "        self.lines = []\n"
                    "    def Log(self, text):\n"
                    "        self.lines.append(text)\n"
                    "    def OnGameEntered(self):\n"
                    "        self.lines.append('entered')\n"
                    "stream = Stream()\n"
                    "import game\nscreen = game.GameWindow(stream)\nscreen.Open()\n");
    }
    void TearDown() override {
        m_host.Run("screen.Close()\n");
        TearDownApplication();
    }

    void Key(int dik, bool down) {
        m_fake->SetDikKey(static_cast<uint8_t>(dik), down);
        m_application->CInputKeyboard::Update();
    }
    void Press(int dik) {
        Key(dik, true);
        Key(dik, false);
    }
    std::string Eval(const std::string& expression) { return m_host.Eval(expression).value_or("<error>"); }
    bool Shown(const std::string& window) {
        return Eval("wndMgr.IsShow(screen.interface." + window + ".handle)") == "1";
    }
    // The recorded input calls and the stream's log lines since the last look.
    std::string Calls() { return Take("calls"); }
    std::string Lines() { return Take("stream.lines"); }
    std::string Take(const std::string& list) {
        const std::string taken = Eval(list);
        return m_host.Run("del " + list + "[:]\n") ? taken : "<error>";
    }

    testsupport::ScriptHost m_host{{initgrp, initgrpImage, initgrpText, initwndMgr, initime, initapp, initchr,
                                    initchrmgr, initplayer, inititem, initskill, initchat, inittextTail, initnet,
                                    initminiMap, initbackground}};
};

TEST_F(GameWindowTest, OpensWithOnlyTheChatBoxMiniMapAndQuickSlotsShown) {
    EXPECT_TRUE(Shown("chatBox"));
    EXPECT_TRUE(Shown("miniMap"));
    EXPECT_TRUE(Shown("quickSlots"));
    EXPECT_FALSE(Shown("chatInput"));
    EXPECT_FALSE(Shown("systemMenu"));
    EXPECT_FALSE(Shown("disconnect"));
    // Eight numbered slots, empty without items.
    EXPECT_EQ(Eval("[(number.GetText(), label.GetText()) for number, label in "
                   "[(s[0].children[0], s[1]) for s in screen.interface.quickSlots.slots]]"),
              "[('1', ''), ('2', ''), ('3', ''), ('4', ''), ('5', ''), ('6', ''), ('7', ''), ('8', '')]");
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(GameWindowTest, ArrowsAndWasdWalkThroughThePlayerModuleAndClicksGoToIt) {
    const int up = DIK_UP, left = DIK_LEFT, right = DIK_RIGHT, down = DIK_DOWN;
    const struct {
        int key;
        int arrow;
    } cases[] = {{DIK_UP, up}, {DIK_W, up}, {DIK_A, left}, {DIK_LEFT, left}, {DIK_S, down}, {DIK_D, right}};
    for (const auto& c : cases) {
        Press(c.key);
        EXPECT_EQ(Calls(), "[('key', " + std::to_string(c.arrow) + ", 1), ('key', " + std::to_string(c.arrow) + ", 0)]")
            << "key " << c.key;
    }
    Press(DIK_Q);
    EXPECT_EQ(Calls(), "[]") << "other keys do not walk";

    Click(kWorld);
    EXPECT_EQ(Calls(), "[('mouse', 0, 1), ('mouse', 0, 0)]") << "a press and a release of the left button";
}

TEST_F(GameWindowTest, EnterOpensTheInputLineWhichSendsOnEnterAndClosesOnEsc) {
    Press(DIK_RETURN);
    ASSERT_TRUE(Shown("chatInput"));
    EXPECT_EQ(Eval("wndMgr.IsFocus(screen.interface.chatInput.line.handle)"), "1");
    // Typing walks nowhere while the line is open.
    Key(DIK_W, true);
    Type("wave");
    Key(DIK_W, false);
    EXPECT_EQ(Eval("screen.interface.chatInput.line.GetText()"), "wave");
    EXPECT_EQ(Calls(), "[('key', 200, 0)]") << "only the release, which stops any walk";
    Press(DIK_ESCAPE);
    EXPECT_FALSE(Shown("chatInput"));
    EXPECT_FALSE(Shown("systemMenu")) << "Esc closed the line only";

    Press(DIK_RETURN);
    ASSERT_TRUE(Shown("chatInput"));
    EXPECT_EQ(Eval("screen.interface.chatInput.line.GetText()"), "") << "opens empty";
    Type("hello there");
    Lines();
    // The text editor's return may come before or after the key's press: one line is sent, and
    // the input line stays closed.
    Type("\r");
    Press(DIK_RETURN);
    EXPECT_EQ(Lines(), "['talk line sent: hello there']");
    EXPECT_FALSE(Shown("chatInput")) << "the Enter that sent does not open it again";
    Press(DIK_RETURN);
    Type("again");
    Key(DIK_RETURN, true);
    Type("\r");
    Key(DIK_RETURN, false);
    EXPECT_EQ(Lines(), "['talk line sent: again']");
    EXPECT_FALSE(Shown("chatInput"));

    // An empty line sends nothing.
    Press(DIK_RETURN);
    Press(DIK_RETURN);
    EXPECT_EQ(Lines(), "[]");
    EXPECT_FALSE(Shown("chatInput"));
}

TEST_F(GameWindowTest, TheChatBoxHoldsTheNewestLinesThatFitAndLogsTheirArrival) {
    ASSERT_TRUE(
        m_host.Run("import chat\n"
                   "for i in range(10):\n"
                   "    chat.AppendChat(chat.CHAT_TYPE_TALKING, 'Ayla : line %d' % i)\n"
                   "screen.interface.chatBox.OnUpdate()\n"));
    // 90 pixels of lines 15 apart: seven lines.
    EXPECT_EQ(Eval("chat.GetVisibleLineCount(chat.CHAT_SET_CHAT_WINDOW)"), "7");
    EXPECT_EQ(Lines(), "['chat box: 10 new line(s), 7 shown']");
    ASSERT_TRUE(m_host.Run("screen.interface.chatBox.OnUpdate()\n"));
    EXPECT_EQ(Lines(), "[]") << "each arrival is logged once";
}

TEST_F(GameWindowTest, EscOpensTheSystemMenuWhoseQuitEndsTheMainLoop) {
    ASSERT_TRUE(RunMessages());
    Press(DIK_ESCAPE);
    EXPECT_TRUE(Shown("systemMenu"));
    EXPECT_EQ(Lines(), "['the system menu is opened']");
    Click(kMenuBack);
    EXPECT_FALSE(Shown("systemMenu"));
    EXPECT_TRUE(RunMessages());

    Press(DIK_ESCAPE);
    Press(DIK_ESCAPE);
    EXPECT_FALSE(Shown("systemMenu")) << "Esc closes it again";
    Press(DIK_ESCAPE);
    Click(kMenuQuit);
    EXPECT_FALSE(RunMessages()) << "Quit posts the quit message";
}

TEST_F(GameWindowTest, ALostConnectionShowsTheMessageAndQuitsALittleLater) {
    // The net module tells the handler by its login-phase call; the login flow's stream hands it
    // to the game window.
    ASSERT_TRUE(
        m_host.Run("import login\n"
                   "session = login.Stream({}, stream.Log, stream.OnGameEntered)\n"
                   "session.screen = screen\n"
                   "session.SetLoginPhase()\n"))
        << m_errors.Text();
    EXPECT_TRUE(Shown("disconnect"));
    EXPECT_EQ(Eval("screen.interface.disconnect.text.GetText()").find("The connection to the server was lost"), 0u);
    EXPECT_EQ(Lines(), "['the connection was lost']");
    Press(DIK_RETURN);
    EXPECT_FALSE(Shown("chatInput")) << "nothing to chat with";

    ASSERT_TRUE(RunMessages());
    ASSERT_TRUE(m_host.Run("for i in range(game.QUIT_AFTER_LOSS_UPDATES - 1):\n    screen.OnUpdate()\n"));
    EXPECT_TRUE(RunMessages()) << "still showing the message";
    ASSERT_TRUE(m_host.Run("screen.OnUpdate()\n"));
    EXPECT_FALSE(RunMessages()) << "then it quits";
    EXPECT_EQ(Lines(), "['quitting from the game']");
    ASSERT_TRUE(m_host.Run("session.screen = None\nsession.Close()\n"));
}

}  // namespace
