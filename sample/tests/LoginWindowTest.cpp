// The sample's login window in the application object over a fake window system: the account
// and the password typed as a player types them, Enter through the window system.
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
#include "engine/base/Locale.h"
#include "engine/graphics/GraphicText.h"
#include "engine/script/ScriptHandle.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/WindowManagerModule.h"
#include "sample/tests/SampleScreenFixture.h"
#include "tests/support/ScriptHost.h"

namespace {

// Opens the sample's login window before each test and closes it after, so every test starts with
// the account line taking the keys typed.
class LoginWindowTest : public ::testing::Test, protected sampletest::SampleScreenFixture {
protected:
    void SetUp() override {
        // The stub stream gives the window a server table and a Log that drops its text; `screen`
        // becomes the interpreter global that the tests' expressions name.
        OpenScripts(m_host,
                    "class Stream(object):\n"
                    "    server = {'address': '127.0.0.1', 'auth': 11002, 'game': 13000}\n"
                    "    def Log(self, text):\n"
                    "        pass\n"
                    "import login\n"
                    "screen = login.LoginWindow(Stream())\n"
                    "screen.Open()\n");
    }
    void TearDown() override {
        // Closes the window while the application it was made in still exists, and only then tears
        // the application down.
        m_host.Run("screen.Close()\n");
        TearDownApplication();
    }

    // A failed expression yields "<error>", so a comparison with an expected value fails instead
    // of throwing.
    std::string Eval(const std::string& expression) { return m_host.Eval(expression).value_or("<error>"); }
    // The text an edit line of the window shows.
    const CGraphicTextInstance* Shown(const std::string& line) {
        // An unreadable handle becomes 0, since std::stoll would throw on "<error>"; if the window
        // found is not a text line, the dynamic_cast gives null and Shown returns null.
        const std::string handle = Eval("screen." + line + ".handle");
        const auto* text = dynamic_cast<const UI::CTextLine*>(
            CScriptHandleTable::Get<UI::CWindow>(std::stoll(handle == "<error>" ? "0" : handle)));
        return text ? &text->GetTextInstance() : nullptr;
    }

    // The script's imports, such as wndMgr, find the modules whose init functions are listed here.
    testsupport::ScriptHost m_host{{initgrp, initgrpImage, initgrpText, initwndMgr, initime, initapp, initchr,
                                    initchrmgr, initplayer, inititem, initskill, initchat, inittextTail, initnet,
                                    initminiMap, initbackground}};
};

TEST_F(LoginWindowTest, ThePasswordLineShowsOneStarForEachCharacterTyped) {
    Type("sample");
    Tap(DIK_RETURN);
    // Asserted, so that the password is never typed into the account line when Enter fails to move
    // the focus.
    ASSERT_EQ(Eval("wndMgr.IsFocus(screen.passwordLine.handle)"), "1") << "Enter in the account line goes on";
    Type("secret");
    EXPECT_EQ(Eval("screen.passwordLine.GetText()"), "secret") << "the line keeps what was typed";

    const CGraphicTextInstance* password = Shown("passwordLine");
    const CGraphicTextInstance* account = Shown("accountLine");
    ASSERT_TRUE(password && account && password->GetTextPointer());
    // The star is looked up in the password line's own font texture, so comparing pointers
    // compares the very glyph entries the line drew.
    CGraphicFontTexture* glyphs = password->GetTextPointer()->GetFontTexturePointer();
    const auto* star = glyphs->GetCharacterInfo(static_cast<uint16_t>(GetDefaultCodePage()), L'*');
    ASSERT_NE(star, nullptr);
    // "secret" has six characters, so the line must hold six pointers, each to that star.
    EXPECT_EQ(password->GetGlyphs(), std::vector<const CGraphicTextInstance::TCharacterInfo*>(6, star));
    // The account is shown as typed.
    ASSERT_EQ(account->GetGlyphs().size(), 6u);
    EXPECT_EQ(account->GetGlyphs().front(),
              glyphs->GetCharacterInfo(static_cast<uint16_t>(GetDefaultCodePage()), L's'));
    EXPECT_EQ(m_errors.Text(), "");
}

}  // namespace
