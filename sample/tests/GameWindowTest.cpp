// The sample's game window and its interface in the application object over a fake window
// system, without a world: the scripts and images the build put into its packs, keys through
// the keyboard, clicks and typed characters through the window procedure, as a player's would.
// The player module's input calls are recorded by the script, so that the keys and clicks
// they get are seen without a main character.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "client/app/PythonApplicationModule.h"
#include "client/character/PythonBackgroundModule.h"
#include "client/character/PythonCharacterManagerModule.h"
#include "client/character/PythonCharacterModule.h"
#include "client/character/PythonTextTailModule.h"
#include "client/features/PythonChatModule.h"
#include "client/features/PythonMiniMapModule.h"
#include "client/player/PythonItemModule.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModule.h"
#include "client/player/PythonSkillModule.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/script/ScriptHandle.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/SlotWindow.h"
#include "engine/ui/WindowManagerModule.h"
#include "platform/window/KeyCodes.h"
#include "sample/tests/SampleScreenFixture.h"
#include "tests/support/ScriptHost.h"
#include "tools/world/SampleTables.h"
#include "world/actor/ItemManager.h"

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
                    "player.RequestUseLocalQuickSlot = lambda *a: calls.append(('use',) + a)\n"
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

    // The quick-slot bar's slot window.
    const UI::CSlotWindow* QuickSlots() {
        const std::string handle = Eval("screen.interface.quickSlots.slots.handle");
        return dynamic_cast<const UI::CSlotWindow*>(
            CScriptHandleTable::Get<UI::CWindow>(std::stoll(handle == "<error>" ? "0" : handle)));
    }
    // The sample world's item table and icons, as the installation's packs hold them.
    bool LoadSampleItems() {
        maptool::CMapFiles files;
        worldtool::AddSampleItems(files);
        for (const auto& [name, bytes] : files.GetFiles())
            m_files.SetLooseFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        CItemManager& items = CItemManager::Instance();
        return items.LoadItemList(worldtool::kSampleItemList) && items.LoadItemTable(worldtool::kSampleItemProto);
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
    EXPECT_EQ(Eval("[number.GetText() for number in screen.interface.quickSlots.numbers]"),
              "['1', '2', '3', '4', '5', '6', '7', '8']");
    const UI::CSlotWindow* slots = QuickSlots();
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->GetSlotCount(), 8);
    for (int slot = 0; slot < 8; ++slot) EXPECT_FALSE(slots->GetSlot(slot)->hasItem) << slot;
    EXPECT_EQ(m_errors.Text(), "");
}

// The server's quick slots point at the draughts in inventory cells 1 and 2: once the game says
// "RefreshInventory", the bar shows each draught's icon from the item table (with its count
// when it holds more than one), and the keys 1 to 8 use the slots through the player module.
TEST_F(GameWindowTest, TheBarShowsTheQuickSlottedItemsIconsAndItsKeysUseThem) {
    ASSERT_TRUE(LoadSampleItems()) << m_errors.Text();
    CPythonPlayer& player = CPythonPlayer::Instance();
    ASSERT_TRUE(m_host.Run("player.SetItemData(1, " + std::to_string(worldtool::kSampleRedDraughtVnum) +
                           ", 1)\nplayer.SetItemData(2, " + std::to_string(worldtool::kSampleBlueDraughtVnum) +
                           ", 5)\n"));
    player.SetQuickSlot(0, 1, 1);
    player.SetQuickSlot(1, 1, 2);
    player.SetQuickSlot(4, 1, 30);  // an empty cell
    ASSERT_TRUE(m_host.Run("screen.RefreshInventory()\n"));

    const UI::CSlotWindow* slots = QuickSlots();
    ASSERT_NE(slots, nullptr);
    const struct {
        int slot;
        uint32_t vnum;
        std::string count;  // "" when none is shown
    } filled[] = {{0, worldtool::kSampleRedDraughtVnum, ""}, {1, worldtool::kSampleBlueDraughtVnum, "5"}};
    for (const auto& c : filled) {
        SCOPED_TRACE(c.slot);
        const UI::CSlotWindow::TSlot* slot = slots->GetSlot(c.slot);
        ASSERT_TRUE(slot->hasItem);
        EXPECT_EQ(slot->itemIndex, static_cast<int>(c.vnum));
        ASSERT_NE(slot->image, nullptr);
        CGraphicImage* icon = slot->image->GetGraphicImagePointer();
        ASSERT_NE(icon, nullptr);
        CItemData* item = nullptr;
        ASSERT_TRUE(CItemManager::Instance().GetItemDataPointer(c.vnum, &item));
        EXPECT_EQ(icon, item->GetIconImage()) << "the item's own icon";
        EXPECT_EQ(std::pair(icon->GetWidth(), icon->GetHeight()), std::pair(32, 32)) << "the icon was read";
        EXPECT_EQ(slot->countLine ? slot->countLine->GetNumber() : std::string(), c.count);
        if (slot->countLine) {
            EXPECT_EQ(slot->countLine->GetDigitImages().size(), c.count.size()) << "its digits' images";
        }
    }
    for (int slot = 2; slot < 8; ++slot) EXPECT_FALSE(slots->GetSlot(slot)->hasItem) << slot;

    // Keys 1 to 8 use the slot of their number, walk nothing; 9 is no quick-slot key.
    for (int key = DIK_1; key <= DIK_8; ++key) Press(key);
    Press(DIK_9);
    EXPECT_EQ(Calls(),
              "[('use', 0), ('use', 1), ('use', 2), ('use', 3), ('use', 4), ('use', 5), ('use', 6), ('use', 7)]");
    // While the input line is open the digits are typed, not used.
    Tap(DIK_RETURN);
    Press(DIK_1);
    EXPECT_EQ(Calls(), "[]");
    Tap(DIK_ESCAPE);

    // A slot emptied by the server empties on the next refresh.
    player.DelQuickSlot(0);
    ASSERT_TRUE(m_host.Run("screen.RefreshInventory()\n"));
    EXPECT_FALSE(slots->GetSlot(0)->hasItem);
    EXPECT_TRUE(slots->GetSlot(1)->hasItem);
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

// Enter and Esc as the window system delivers them, tapped (released before the frame reads
// the keyboard) or held across a frame; the keypad's Enter as the main keyboard's.
TEST_F(GameWindowTest, EnterOpensTheInputLineWhichSendsOnEnterAndClosesOnEsc) {
    Tap(DIK_RETURN);
    ASSERT_TRUE(Shown("chatInput"));
    EXPECT_EQ(Eval("wndMgr.IsFocus(screen.interface.chatInput.line.handle)"), "1");
    // Typing walks nowhere while the line is open.
    Key(DIK_W, true);
    Type("wave");
    Key(DIK_W, false);
    EXPECT_EQ(Eval("screen.interface.chatInput.line.GetText()"), "wave");
    EXPECT_EQ(Calls(), "[('key', 200, 0)]") << "only the release, which stops any walk";
    Tap(DIK_ESCAPE);
    EXPECT_FALSE(Shown("chatInput"));
    EXPECT_FALSE(Shown("systemMenu")) << "Esc closed the line only";
    EXPECT_EQ(Lines(), "[]") << "and sent nothing";

    const struct {
        int key;
        bool held;
    } enters[] = {{DIK_RETURN, false}, {DIK_RETURN, true}, {DIK_NUMPADENTER, false}, {DIK_NUMPADENTER, true}};
    for (const auto& enter : enters) {
        SCOPED_TRACE(testing::Message() << "key " << enter.key << (enter.held ? " held" : " tapped"));
        const auto press = [&] { enter.held ? Hold(enter.key) : Tap(enter.key); };
        press();
        ASSERT_TRUE(Shown("chatInput"));
        EXPECT_EQ(Eval("screen.interface.chatInput.line.GetText()"), "") << "opens empty";
        Type("hello there");
        press();
        EXPECT_EQ(Lines(), "['talk line sent: hello there']");
        EXPECT_FALSE(Shown("chatInput")) << "the Enter that sent does not open it again";
    }

    // An empty line sends nothing.
    Tap(DIK_RETURN);
    Tap(DIK_RETURN);
    EXPECT_EQ(Lines(), "[]");
    EXPECT_FALSE(Shown("chatInput"));
    EXPECT_EQ(m_errors.Text(), "");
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
    Tap(DIK_ESCAPE);
    EXPECT_TRUE(Shown("systemMenu"));
    EXPECT_EQ(Lines(), "['the system menu is opened']");
    Click(kMenuBack);
    EXPECT_FALSE(Shown("systemMenu"));
    EXPECT_TRUE(RunMessages());

    Tap(DIK_ESCAPE);
    Hold(DIK_ESCAPE);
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
    Tap(DIK_RETURN);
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
