/*
 * Drives the "systemSetting" script module through an embedded interpreter, against one live
 * CPythonSystem. The fixture selects the fake window backend before making the settings object,
 * gives it three display modes that group into two resolutions, and imports the module as `s`.
 * Teardown destroys the settings before shutting the window layer down. The tests check that bad
 * arguments or indexes outside a list answer None or zero, that setters store only valid values,
 * and that the interface status goes through a script handler into "interface.cfg".
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/base/PythonSystem.h"
#include "engine/base/ResourceManager.h"
#include "platform/window/FakeBackend.h"
#include "platform/window/Window.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TempFolder.h"

using testsupport::ScopedCurrentFolder;
using testsupport::ScriptHost;
using testsupport::TempFolder;

namespace {

// The settings of an empty current folder, two display resolutions, and the module.
class SystemSettingModuleTest : public ::testing::Test {
protected:
    // The two 1024x768 modes differ only in rate, so they form one resolution with rates 60 and
    // 75; 1280x1024 forms a second with only 60.
    void SetUp() override {
        window::UseFakeBackend();
        system = std::make_unique<CPythonSystem>();
        system->EnumerateDisplayModes({{1024, 768, 32, 60}, {1024, 768, 32, 75}, {1280, 1024, 32, 60}});
        ASSERT_TRUE(host.Run("import systemSetting as s\n"));
    }
    // The reverse of SetUp: the settings go before the window layer they were made on.
    void TearDown() override {
        system.reset();
        window::Shutdown();
    }
    // Runs the lines and answers what the last expression gives.
    std::string Run(const std::string& lines, const std::string& expression) {
        EXPECT_TRUE(host.Run(lines)) << lines;
        return host.Eval(expression).value_or("<raised>");
    }

    // Members are built in order: the folder, then the folder made current, then the host with the
    // module's init function; the settings object is made in SetUp.
    TempFolder folder;
    ScopedCurrentFolder current{folder.Path()};
    std::unique_ptr<CPythonSystem> system;
    ScriptHost host{initsystemSetting};
};

// The current resolution is the default 1024x768 at 32 bits.
TEST_F(SystemSettingModuleTest, ConstantsAndCurrentResolution) {
    EXPECT_EQ(host.Eval("(s.WINDOW_STATUS, s.WINDOW_INVENTORY, s.WINDOW_QUICK, s.WINDOW_CHAT)"), "(0, 1, 6, 9)");
    EXPECT_EQ(host.Eval("(s.GetWidth(), s.GetHeight(), s.GetCurrentResolution())"), "(1024, 768, (1024, 768, 32))");
}

TEST_F(SystemSettingModuleTest, ReserveResourceReservesNothing) {
    // With and without a resource manager; nothing is loaded in the background.
    EXPECT_EQ(host.Eval("s.ReserveResource()"), "None");
    CResourceManager resources;
    EXPECT_EQ(host.Eval("s.ReserveResource()"), "None");
    // Even with a resource manager present, the call adds nothing to it.
    EXPECT_EQ(resources.GetResourceCount(), 0u);
}

// Index 0 is 1024x768 with rates 60 and 75, and index 1 is 1280x1024 with 60. Any index past a
// list or below zero gives 0 or (0, 0, 0) rather than raising.
TEST_F(SystemSettingModuleTest, ResolutionListsAnswerZeroOutsideThem) {
    EXPECT_EQ(host.Eval("(s.GetResolutionCount(), s.GetFrequencyCount(0), s.GetFrequencyCount(1), "
                        "s.GetFrequencyCount(2), s.GetFrequencyCount(-1))"),
              "(2, 2, 1, 0, 0)");
    EXPECT_EQ(host.Eval("(s.GetResolution(1), s.GetResolution(2), s.GetResolution(-5))"),
              "((1280, 1024, 32), (0, 0, 0), (0, 0, 0))");
    EXPECT_EQ(host.Eval("(s.GetFrequency(0, 1), s.GetFrequency(0, 2), s.GetFrequency(3, 0), s.GetFrequency(0, -1))"),
              "(75, 0, 0, 0)");
}

// Resolution index 0 with frequency index 1 picks 1024x768 at 75 Hz, which GetFrequency reports.
// The last argument, 255, comes back as -1.0. The stored settings differ from the applied ones
// until ApplyConfig.
TEST_F(SystemSettingModuleTest, SetConfigStoresOnlyWithValidIndexes) {
    // Music volume and shop names range come from the low byte of an integer, signed.
    EXPECT_EQ(Run("s.SetConfig(0, 1, 1, 99, 0, 1, 260, 4, 2, 255)\n", "s.GetConfig()"),
              "(0, 1, 1, 0, 1.0, 4, 4, 2, -1.0)");
    EXPECT_EQ(host.Eval("(s.GetCurrentResolution(), s.GetSoundVolume())"), "((1024, 768, 32), 4)");
    EXPECT_EQ(system->GetFrequency(), 75u);
    EXPECT_NE(system->GetAppliedConfig(), system->GetConfig());  // stored, not applied

    // Resolution index 2 is past the list, and frequency index 1 is past the single rate of
    // 1280x1024, so neither call changes anything.
    EXPECT_EQ(
        Run("s.SetConfig(2, 0, 0, 0, 1, 0, 0, 0, 0, 0)\ns.SetConfig(1, 1, 0, 0, 1, 0, 0, 0, 0, 0)\n", "s.GetConfig()"),
        "(0, 1, 1, 0, 1.0, 4, 4, 2, -1.0)");
    // After ApplyConfig the applied settings equal the stored ones; index 1 now selects 1280x1024.
    EXPECT_EQ(Run("s.SetConfig(1, 0, 0, 0, 1, 0, 5, 3, 3, 0)\ns.ApplyConfig()\n", "s.GetConfig()"),
              "(1, 0, 0, 1, 0.0, 5, 3, 3, 0.0)");
    EXPECT_EQ(system->GetAppliedConfig(), system->GetConfig());
    // A resolution that is not listed gives the first indexes.
    system->GetConfig().width = 640;
    EXPECT_EQ(host.Eval("s.GetConfig()[:2]"), "(0, 0)");
}

// Only exactly 1 turns a flag on; 2, 3, -1 and 0 all store it as off. Highlight and mob AI are
// also checked on the C++ side, and the software cursor stays at its default of off.
TEST_F(SystemSettingModuleTest, FlagsStoreOnlyOne) {
    EXPECT_EQ(Run("s.SetViewChatFlag(2)\ns.SetAlwaysShowNameFlag(0)\ns.SetShowDamageFlag(1)\n"
                  "s.SetShowSalesTextFlag(-1)\ns.SetFogMode(1)\ns.SetShowMobAIFlag(0)\ns.SetShowMobLevel(1)\n"
                  "s.SetShowHighlightFlag(3)\n",
                  "(s.IsViewChat(), s.IsAlwaysShowName(), s.IsShowDamage(), s.IsShowSalesText(), s.IsFogMode(), "
                  "s.IsShowMobAIFlag(), s.IsShowMobLevel(), s.IsShowHighlight(), s.IsSoftwareCursor())"),
              "(0, 0, 1, 0, 1, 0, 1, 0, 0)");
    EXPECT_FALSE(system->IsShowHighlight());
    EXPECT_FALSE(system->IsShowMobAIFlag());
}

// With flag 0 the name is not stored at all. A 25-character name keeps only its first 19
// characters.
TEST_F(SystemSettingModuleTest, SaveIdNeedsFlagOneAndKeepsNineteenCharacters) {
    EXPECT_EQ(Run("s.SetSaveID(0, 'ignored')\n", "(s.isSaveID(), s.GetSaveID())"), "(0, '')");
    EXPECT_EQ(Run("s.SetSaveID(1, 'a' * 25)\n", "(s.isSaveID(), len(s.GetSaveID()))"), "(1, 19)");
    EXPECT_EQ(Run("s.SetSaveID(1, 'player01')\n", "s.GetSaveID()"), "player01");
}

// The float sound volume is kept as an integer, so 0.5 reads back as 2 and NaN as 0. Shadow levels
// 0 and -1 leave the level at 2, while 9 is stored as 5.
TEST_F(SystemSettingModuleTest, VolumesShadowsAndRanges) {
    EXPECT_EQ(Run("s.SetMusicVolume(0.25)\ns.SetSoundVolumef(0.5)\ns.SetShopNamesRange(1.5)\n",
                  "(s.GetMusicVolume(), s.GetSoundVolume(), s.GetShopNamesRange())"),
              "(0.25, 2, 1.5)");
    EXPECT_EQ(Run("s.SetSoundVolumef(float('nan'))\n", "s.GetSoundVolume()"), "0");
    EXPECT_EQ(Run("s.SetShadowLevel(2)\ns.SetShadowLevel(0)\ns.SetShadowLevel(-1)\n", "s.GetShadowLevel()"), "2");
    EXPECT_EQ(Run("s.SetShadowLevel(9)\n", "s.GetShadowLevel()"), "5");
}

// Calls with the wrong count or type of arguments, and window indexes 10 or -1, answer None. The
// last check shows the defaults untouched: chat view still 1 and the saved id still empty.
TEST_F(SystemSettingModuleTest, BadArgumentsAnswerNoneAndChangeNothing) {
    EXPECT_EQ(host.Eval("(s.SetConfig(0, 1), s.SetSaveID(1), s.SaveWindowStatus(0, 1, 2), s.GetWindowStatus('x'), "
                        "s.SetShadowLevel('x'), s.SetMusicVolume(None), s.SetViewChatFlag(), s.GetFrequency(0))"),
              "(None, None, None, None, None, None, None, None)");
    EXPECT_EQ(host.Eval("(s.SaveWindowStatus(10, 1, 2, 3, 4, 5), s.GetWindowStatus(10), s.GetWindowStatus(-1))"),
              "(None, None, None)");
    EXPECT_EQ(host.Eval("(s.GetConfig(), s.GetSaveID(), s.IsViewChat())"), "((0, 0, 0, 1, 1.0, 5, 3, 3, 0.0), '', 1)");
}

// The module answers 1 when the file is written. The fog line appears because fog differs from its
// default; WriteConfigText writes such lines only for settings off their defaults.
TEST_F(SystemSettingModuleTest, SaveConfigWritesTheFile) {
    EXPECT_EQ(Run("s.SetFogMode(1)\n", "s.SaveConfig()"), "1");
    EXPECT_NE(folder.Read("torva2.cfg").find("FOG_MODE_ON\t\t1\n"), std::string::npos);
}

// Each time the settings ask the handler to save, it writes two windows' status and counts the
// call in `saved`.
const char kInterfaceScript[] =
    "class Interface:\n"
    "    def __init__(self):\n"
    "        self.saved = 0\n"
    "    def OnSaveInterfaceStatus(self):\n"
    "        self.saved += 1\n"
    "        s.SaveWindowStatus(s.WINDOW_INVENTORY, 10, 20, 30, 40, 1)\n"
    "        s.SaveWindowStatus(s.WINDOW_CHAT, -1, -2, -3, -4, 0)\n"
    "interface = Interface()\n"
    "s.SetInterfaceHandler(interface)\n";

// No interface file was read at start. SaveInterfaceStatus calls the handler once and writes
// kInterfaceStatusSize bytes. A new CPythonSystem reads the file back when it is made, and a
// window the handler never saved reads as zeros.
TEST_F(SystemSettingModuleTest, InterfaceStatusIsSavedThroughTheHandlerAndReadBack) {
    EXPECT_EQ(host.Eval("s.isInterfaceConfig()"), "0");
    ASSERT_TRUE(host.Run(kInterfaceScript));
    system->SaveInterfaceStatus();
    EXPECT_EQ(host.Eval("interface.saved"), "1");
    EXPECT_EQ(folder.Read("interface.cfg").size(), CPythonSystem::kInterfaceStatusSize);

    system.reset();
    system = std::make_unique<CPythonSystem>();
    EXPECT_EQ(host.Eval("(s.isInterfaceConfig(), s.GetWindowStatus(s.WINDOW_INVENTORY), "
                        "s.GetWindowStatus(s.WINDOW_CHAT), s.GetWindowStatus(s.WINDOW_STATUS))"),
              "(1, (10, 20, 30, 40, 1), (-1, -2, -3, -4, 0), (0, 0, 0, 0, 0))");
}

// Each pass sets a fresh handler and then drops it in one of three ways. The folder stays for the
// whole loop, so no pass may create the file.
TEST_F(SystemSettingModuleTest, NoInterfaceFileWithoutALiveHandler) {
    // The last one: the settings do not keep the scripts' interface object alive.
    for (const char* drop : {"s.DestroyInterfaceHandler()\n", "s.SetInterfaceHandler(None)\n", "del interface\n"}) {
        ASSERT_TRUE(host.Run(kInterfaceScript));
        ASSERT_TRUE(host.Run(drop));
        system->SaveInterfaceStatus();
        EXPECT_FALSE(folder.Exists("interface.cfg")) << drop;
        EXPECT_FALSE(system->HasInterfaceHandler()) << drop;
    }
}

// With the settings object gone, module calls answer None rather than failing.
TEST_F(SystemSettingModuleTest, MethodsAnswerNoneWithoutSettings) {
    system.reset();
    EXPECT_EQ(host.Eval("(s.GetWidth(), s.SetFogMode(1), s.IsFogMode(), s.GetConfig())"), "(None, None, None, None)");
}

}  // namespace
