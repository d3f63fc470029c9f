// The "sash", "changelook" and "profiler" modules from Python 2.7 scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/player/PythonProfilerModule.h"
#include "client/player/PythonSash.h"
#include "client/player/PythonSashModule.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"

using testsupport::ScriptHost;

namespace {

// Each test gets fresh sash and change-look managers and a script host built from the three module
// initializers. The values set on these members are the ones the scripts read back. SetUp imports
// the modules once, so every Eval and Run can name them.
class SashModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Run("import sash, changelook, profiler\n")); }

    CPythonSash sash;
    CPythonChangeLook changeLook;
    ScriptHost host{initsash, initchangelook, initprofiler};
};

TEST_F(SashModuleTest, Sash) {
    // Window 5 comes back from the script as window 1 with its cell kept, so material 0 reads (1,
    // 12). The unset materials 1 and 2 and the index -1 read (0, 0), and a call with no index
    // evaluates to None.
    sash.SetAttachedItem(500, 0, TItemCellPos(5, 12));
    sash.SetResultItem(7, 8, 9);
    EXPECT_EQ(host.Eval("(sash.GetPrice(), sash.GetAttachedItem(0), sash.GetAttachedItem(1), sash.GetAttachedItem(2), "
                        "sash.GetAttachedItem(-1), sash.GetResultItem(), sash.GetAttachedItem())"),
              "(500, (1, 12), (0, 0), (0, 0), (0, 0), (7, 8, 9), None)");
    EXPECT_EQ(host.Eval("(sash.ABSORPTION_SOCKET, sash.ABSORBED_SOCKET, sash.CLEAN_ATTR_VALUE0, "
                        "sash.WINDOW_MAX_MATERIALS, sash.CLEAN_ATTR_VALUE_FIELD, sash.LIMIT_RANGE)"),
              "(0, 1, 7, 2, 0, 1000)");
}

// Window 3 again reads as 1, and material 2 was never set, so it reads (0, 0). The module has no
// GetResultItem at all.
TEST_F(SashModuleTest, ChangeLook) {
    changeLook.SetCost(40);
    changeLook.SetAttachedItem(1, TItemCellPos(3, 4));
    EXPECT_EQ(host.Eval("(changelook.GetCost(), changelook.GetAttachedItem(1), changelook.GetAttachedItem(2), "
                        "changelook.GetAttachedItem(), hasattr(changelook, 'GetResultItem'))"),
              "(40, (1, 4), (0, 0), None, False)");
    EXPECT_EQ(host.Eval("(changelook.CLEAN_ATTR_VALUE0, changelook.WINDOW_MAX_MATERIALS, "
                        "changelook.CLEAN_ATTR_VALUE_FIELD, changelook.LIMIT_RANGE)"),
              "(8, 2, 0, 1000)");
}

// The sash's refine request sends nothing. Neither do the calls with the wrong number of
// arguments, sash.Add(1, 2) and sash.Remove(), yet the script still runs to its end. The change
// look's refine goes out because its material 1 is set.
TEST_F(SashModuleTest, RequestsGoThroughTheGameConnection) {
    testsupport::RecordingGameSenders senders;
    // Refine only once material 1 is filled.
    sash.SetAttachedItem(0, 0, TItemCellPos(INVENTORY, 3));
    changeLook.SetAttachedItem(1, TItemCellPos(INVENTORY, 4));
    ASSERT_TRUE(
        host.Run("sash.SendCloseRequest()\nsash.Add(2, 300, 1)\nsash.Remove(0)\nsash.SendRefineRequest()\n"
                 "sash.Add(1, 2)\nsash.Remove()\n"
                 "changelook.SendCloseRequest()\nchangelook.Add(1, 7, 0)\nchangelook.Remove(1)\n"
                 "changelook.SendRefineRequest()\n"));
    EXPECT_EQ(senders.sent,
              (std::vector<std::string>{"sash close", "sash add 2 300 1", "sash remove 0", "change look close",
                                        "change look add 1 7 0", "change look remove 1", "change look refine"}));
}

// Push and Pop return None, whether they are given a name or not.
TEST_F(SashModuleTest, ProfilerRecordsNothing) {
    EXPECT_EQ(host.Eval("(profiler.Push('a'), profiler.Pop('a'), profiler.Push())"), "(None, None, None)");
}

}  // namespace
