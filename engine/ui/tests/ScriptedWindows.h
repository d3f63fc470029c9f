#pragma once
// Windows driven by Python handlers for the tests: a small test-only script module "uitest" over
// the window manager, and a handler class that records every event it receives.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/ui/WindowManager.h"
#include "engine/ui/WindowManagerModule.h"
#include "tests/support/ScriptHost.h"

namespace uitest {

// Registers the module "uitest": Register(handler, layer) -> handle, Destroy, Show, Hide,
// SetName, SetParent, SetPosition, SetSize, AddFlag, SetFocus, Lock, SetTop, Update (the manager's),
// SetMouseHandler, IsAlive, ChildCount. A bad handle answers None.
void inituitest();
// Windows registered through the module that have been deleted, since the process started.
int DeletedWindows();

// The script every fixture runs: `calls` records (window, method, args...) of every handler
// call; Recorder(name, layer) registers a window whose handler answers from `answers` and runs
// `actions[method](*args)` first.
extern const char* const kRecorderScript;

class ScriptedWindowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool Run(const std::string& source) { return host.Run(source); }
    std::optional<std::string> Eval(const std::string& expression) { return host.Eval(expression); }
    // The window of the recorder object named by the expression.
    UI::CWindow* Window(const std::string& recorder);
    // The calls recorded since the last Calls(), as Python shows the list; then empties it.
    std::string Calls();

    testsupport::ScriptHost host{{inituitest, initwndMgr}};
    std::unique_ptr<UI::CWindowManager> manager;
};

}  // namespace uitest
