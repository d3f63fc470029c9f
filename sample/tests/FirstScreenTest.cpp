// The sample's first screen in the application object over a fake window system and recording
// Direct3D objects: the scripts and images the build put into its ui pack, loaded as the
// client loads them (images through the resource manager from the packs). Pointer moves,
// clicks, typed characters and the close button reach it through the window procedure, as a
// player's would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/app/PythonApplicationModule.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/WindowManagerModule.h"
#include "sample/tests/SampleScreenFixture.h"
#include "tests/support/ScriptHost.h"

namespace {

constexpr char kGreeting[] = "Type your name and press Greet.";

// Where the sample puts things (sample/ui/firstscreen.py), in screen pixels.
constexpr POINT kGreet{266, 314};
constexpr POINT kClear{400, 314};
constexpr POINT kQuit{534, 314};
constexpr POINT kNameLine{300, 266};
constexpr POINT kPanelBody{570, 380};

class FirstScreenTest : public ::testing::Test, protected sampletest::SampleScreenFixture {
protected:
    void SetUp() override {
        OpenScripts(m_host, "import firstscreen\nscreen = firstscreen.FirstScreen()\nscreen.Open()\n");
    }
    void TearDown() override {
        m_host.Run("screen.Destroy()\n");
        TearDownApplication();
    }

    std::string Text(const std::string& line) {
        return m_host.Eval("screen." + line + ".GetText()").value_or("<no text line " + line + ">");
    }
    bool NameLineHasFocus() { return m_host.Eval("wndMgr.IsFocus(screen.nameLine.handle)") == "1"; }

    testsupport::ScriptHost m_host{{initgrp, initgrpImage, initgrpText, initwndMgr, initime, initapp}};
};

TEST_F(FirstScreenTest, OpensWithTheGreetingAndTheNameLineFocused) {
    EXPECT_EQ(Text("status"), kGreeting);
    EXPECT_EQ(Text("title"), "Torva2");
    EXPECT_TRUE(NameLineHasFocus());
    // The panel took its image's size; the images and fonts loaded without a complaint.
    EXPECT_EQ(m_host.Eval("(screen.panel.GetWidth(), screen.panel.GetHeight())"), "(420, 300)");
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(FirstScreenTest, ButtonsReactToClicks) {
    Click(kGreet);
    EXPECT_EQ(Text("status"), "Hello, whoever you are!");
    m_host.Run("screen.nameLine.SetText('Ann')\n");
    Click(kGreet);
    EXPECT_EQ(Text("status"), "Hello, Ann!");

    m_host.Run("screen.nameLine.KillFocus()\n");
    Click(kClear);
    EXPECT_EQ(Text("nameLine"), "");
    EXPECT_EQ(Text("status"), kGreeting);
    EXPECT_TRUE(NameLineHasFocus()) << "Clear hands the focus back to the name line";

    // A press beside the buttons, on the panel, changes nothing.
    m_host.Run("screen.status.SetText('unchanged')\n");
    Click(kPanelBody);
    EXPECT_EQ(Text("status"), "unchanged");
}

TEST_F(FirstScreenTest, TypedCharactersGoIntoTheNameLineAndReturnGreets) {
    Type("Anna");
    EXPECT_EQ(Text("nameLine"), "Anna");
    Type("\b");
    EXPECT_EQ(Text("nameLine"), "Ann");
    Type("\r");
    EXPECT_EQ(Text("status"), "Hello, Ann!");
    EXPECT_EQ(Text("nameLine"), "Ann") << "Return is not typed into the line";

    // Typing after a click elsewhere still reaches the line only once it has the focus again.
    m_host.Run("screen.nameLine.KillFocus()\n");
    Type("x");
    EXPECT_EQ(Text("nameLine"), "Ann");
    Click(kNameLine);
    EXPECT_TRUE(NameLineHasFocus());
    Type("e");
    EXPECT_EQ(Text("nameLine"), "Anne");
}

TEST_F(FirstScreenTest, QuitAndTheCloseButtonEndTheMainLoop) {
    ASSERT_TRUE(RunMessages());
    Click(kQuit);
    EXPECT_FALSE(RunMessages()) << "Quit posts the quit message";
    Send(WM_CLOSE);
    EXPECT_FALSE(RunMessages()) << "the close button asks the screen, which quits";
}

}  // namespace
