/*
 * Drives the window manager's routing of pointer, key, focus and IME events through windows built
 * by the fixture's script helpers, such as window and Recorder. Each test feeds events straight
 * into the manager with its Run* methods. It then compares the handler calls recorded by the
 * scripts, which Calls() returns and clears, so a bare Calls() throws away what came before. The
 * tests also cover layer order, picking, capture, dragging, client scaling, the lock and focus
 * stacks, and the one-frame delay before destroyed windows are deleted. Together they pin down the
 * order in which handlers are asked and what happens when a handler destroys windows mid-event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/WindowManager.h"
#include "engine/ui/tests/ScriptedWindows.h"
#include "platform/os/Clock.h"
#include "tests/support/ErrorStreamCapture.h"

using testsupport::ErrorStreamCapture;
using UI::CWindow;

namespace {

// Adds two lookups to the scripted-window fixture: child names in list order and layers by name.
class WindowManagerTest : public uitest::ScriptedWindowsTest {
protected:
    // Names come back in child-list order, which the layer tests treat as drawing order, first
    // drawn first.
    std::vector<std::string> ChildNames(const CWindow* parent) {
        std::vector<std::string> names;
        for (const CWindow* child : parent->GetChildren()) names.push_back(child->GetName());
        return names;
    }
    // Layer names are matched exactly, so "game" finds nothing.
    CWindow* Layer(const char* name) { return manager->GetLayer(name); }
};

// Layers are children of a root that is shown and never a scripted window.
TEST_F(WindowManagerTest, RootHoldsTheFiveLayersInDrawingOrder) {
    const CWindow* root = manager->GetRootWindow();
    EXPECT_EQ(root->GetName(), "root");
    EXPECT_TRUE(root->IsShow());
    // Later layers are drawn over earlier ones, so CURTAIN is topmost.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"GAME", "UI_BOTTOM", "UI", "TOP_MOST", "CURTAIN"}));
    for (const CWindow* layer : root->GetChildren()) {
        EXPECT_TRUE(layer->IsShow());
        EXPECT_FALSE(layer->IsWindow());
        // 800 is the fixture's screen width. The clamping cases below also show a height of 600.
        EXPECT_EQ(layer->GetWidth(), 800) << "the screen size reaches every layer";
        // Handle 0 means the layer was never put into the handle table, so scripts cannot address
        // it.
        EXPECT_EQ(layer->GetHandle(), 0) << "layers are not the scripts'";
    }
}

// Each registration is appended after the windows already in the layer, starts hidden and has an
// empty rectangle until it is sized.
TEST_F(WindowManagerTest, RegistrationAppendsAHiddenWindowToItsLayer) {
    ASSERT_TRUE(Run("a = Recorder('a', 'GAME')\nb = Recorder('b', 'GAME')\n"));
    CWindow* a = Window("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(Layer("GAME")->GetChildren(), (std::vector<CWindow*>{a, Window("b")}));
    EXPECT_EQ(a->GetParent(), Layer("GAME"));
    EXPECT_FALSE(a->IsShow());
    EXPECT_EQ(a->GetRect().left, 0);
    EXPECT_EQ(a->GetRect().right, 0);

    ErrorStreamCapture errors;
    // A lowercase layer name fails registration, leaves the handle None and logs the name.
    EXPECT_EQ(Eval("Recorder('x', 'game').handle"), "None") << "layer names are exact";
    EXPECT_NE(errors.Text().find("no layer named game"), std::string::npos);
}

// ui (50..150) overlaps game (0..100) at (60, 60). UI comes after GAME, so ui is picked. The
// full-screen `always` window in GAME is hidden before the layer-order checks rely on it.
TEST_F(WindowManagerTest, PickingSearchesTheLaterLayersFirst) {
    ASSERT_TRUE(
        Run("game = window('game', 'GAME', 0, 0, 100, 100)\n"
            "ui = window('ui', 'UI', 50, 50, 100, 100)\n"
            "top = window('top', 'TOP_MOST', 500, 500, 10, 10)\n"
            "always = window('always', 'GAME', 0, 0, 800, 600)\n"
            "lock = window('lock', 'UI_BOTTOM', 200, 200, 50, 50)\n"
            "inLock = window('inLock', 'UI', 5, 5, 10, 10, parent=lock)\n"));
    EXPECT_EQ(manager->PickWindow(60, 60), Window("ui"));
    EXPECT_EQ(manager->PickWindow(505, 505), Window("top"));
    // Hiding ui lets the pick fall through to game. Hiding always leaves (700, 10) with only
    // layers beneath it.
    Run("uitest.Hide(ui.handle)\nuitest.Hide(always.handle)\n");
    EXPECT_EQ(manager->PickWindow(60, 60), Window("game"));
    EXPECT_EQ(manager->PickWindow(700, 10), nullptr) << "a layer is never picked";

    // Pick-always windows come first, while drawn.
    manager->SetPickAlways(Window("always"));
    EXPECT_EQ(manager->PickWindow(505, 505), Window("top"));
    Run("uitest.Show(always.handle)\n");
    EXPECT_EQ(manager->PickWindow(505, 505), Window("always"));

    // A lock window takes every pick: its subtree or itself.
    Run("uitest.Lock(lock.handle)\n");
    EXPECT_EQ(manager->PickWindow(210, 210), Window("inLock"));
    EXPECT_EQ(manager->PickWindow(505, 505), Window("lock"));
    // Under the lock the pointer enters only the lock window, not ui below it.
    manager->RunMouseMove(60, 60);
    EXPECT_EQ(Calls(), "[('lock', 'OnMouseOverIn')]");
}

// a spans 0..100 and b spans 200..300 on the same row, with nothing in between.
TEST_F(WindowManagerTest, OverEventsAndTheCapturedRelease) {
    ASSERT_TRUE(
        Run("a = window('a', 'UI', 0, 0, 100, 100)\n"
            "b = window('b', 'UI', 200, 0, 100, 100)\n"));
    manager->RunMouseMove(10, 10);
    // A second move inside a fires no second OverIn.
    manager->RunMouseMove(20, 20);
    EXPECT_EQ(Calls(), "[('a', 'OnMouseOverIn')]");
    // The press captures a. The move to b still swaps the over events, but the release goes to a.
    manager->RunMouseLeftButtonDown(20, 20);
    manager->RunMouseMove(210, 10);
    manager->RunMouseLeftButtonUp(210, 10);
    EXPECT_EQ(Calls(),
              "[('a', 'OnMouseLeftButtonDown'), ('a', 'OnMouseOverOut'), ('b', 'OnMouseOverIn'), "
              "('a', 'OnMouseLeftButtonUp')]")
        << "the captured window takes the release";

    // A window that does not capture (buttons) leaves the release to the window under the pointer.
    Run("uitest.AddFlag(a.handle, 128)\n");
    // Moving back fires the pending OverOut of b before the new OverIn of a.
    manager->RunMouseMove(10, 10);
    manager->RunMouseLeftButtonDown(10, 10);
    manager->RunMouseMove(210, 10);
    manager->RunMouseLeftButtonUp(210, 10);
    EXPECT_EQ(Calls(),
              "[('b', 'OnMouseOverOut'), ('a', 'OnMouseOverIn'), ('a', 'OnMouseLeftButtonDown'), "
              "('a', 'OnMouseOverOut'), ('b', 'OnMouseOverIn'), ('b', 'OnMouseLeftButtonUp')]");

    // Presses over nothing go nowhere; the double click goes to the over window.
    manager->RunMouseMove(500, 500);
    manager->RunMouseLeftButtonDown(500, 500);
    manager->RunMouseLeftButtonUp(500, 500);
    manager->RunMouseMove(210, 10);
    manager->RunMouseLeftButtonDoubleClick(210, 10);
    EXPECT_EQ(Calls(), "[('b', 'OnMouseOverOut'), ('b', 'OnMouseOverIn'), ('b', 'OnMouseLeftButtonDoubleClick')]");
}

// The dialog spans 100..300. The grip, at local (10, 10), covers 110..130 globally, so (115, 115)
// lands on the grip.
TEST_F(WindowManagerTest, AttachedPartDragsItsMovableDialog) {
    ASSERT_TRUE(
        Run("dialog = window('dialog', 'UI', 100, 100, 200, 200, flags=1)\n"
            "grip = window('grip', 'UI', 10, 10, 20, 20, parent=dialog, flags=16)\n"));
    manager->RunMouseMove(115, 115);
    manager->RunMouseLeftButtonDown(115, 115);
    // The press on the grip is reported to its dialog, not to the grip.
    EXPECT_EQ(Calls(), "[('grip', 'OnMouseOverIn'), ('dialog', 'OnMouseLeftButtonDown')]");
    // The pointer moved by (+100, +50), so the dialog goes from (100, 100) to (200, 150), which
    // OnMoveWindow reports.
    manager->RunMouseMove(215, 165);
    EXPECT_EQ(Calls(),
              "[('dialog', 'OnMoveWindow', 200, 150), ('grip', 'OnMouseOverOut'), "
              "('dialog', 'OnMouseOverIn')]");
    // The child's rectangle follows the moved parent: 200 + 10 = 210.
    EXPECT_EQ(Window("grip")->GetRect().left, 210);
}

// Screen 800 x 600 less a bias of 10 on each side gives an allowed area of 10..790 by 10..590 for
// a 100 x 50 window.
TEST_F(WindowManagerTest, MovesStayInsideTheScreenLessTheLimitBias) {
    ASSERT_TRUE(Run("w = window('w', 'UI', 300, 300, 100, 50, flags=1|2)\n"));
    CWindow* w = Window("w");
    // All four sides are equal, so the argument order of SetLimitBias does not matter here.
    w->SetLimitBias(10, 10, 10, 10);
    manager->RunMouseMove(310, 310);
    manager->RunMouseLeftButtonDown(310, 310);  // grabbed 10, 10 inside
    struct Case {
        int mouseX, mouseY, x, y;
    };
    // Each position is the pointer minus the grab offset (10, 10), clamped. For example, the
    // pointer at (799, 599) gives (789, 589), which clamps to 790 - 100 = 690 and 590 - 50 = 540.
    const Case cases[] = {
        {15, 15, 10, 10},      // below the bias: at the bias
        {689, 300, 679, 290},  // 679 + 100 < 790
        {700, 300, 690, 290},  // would reach 790: ends exactly there
        {799, 599, 690, 540},  // the right and bottom edges 790 and 590
    };
    for (const Case& c : cases) {
        manager->RunMouseMove(c.mouseX, c.mouseY);
        EXPECT_EQ(w->GetPositionX(), c.x) << c.mouseX;
        EXPECT_EQ(w->GetPositionY(), c.y) << c.mouseY;
    }
    manager->RunMouseLeftButtonUp(799, 599);
    Calls();

    // restrict_x keeps x; a dragable window reports the drag instead of moving.
    Run("uitest.AddFlag(w.handle, 32)\n");
    // The window sits at (690, 540), so (700, 550) presses inside it.
    manager->RunMouseMove(700, 550);
    manager->RunMouseLeftButtonDown(700, 550);
    // Pointer delta (-100, -100): y goes 540 to 440 while x stays at 690.
    manager->RunMouseMove(600, 450);
    EXPECT_EQ(w->GetPositionX(), 690);
    EXPECT_EQ(w->GetPositionY(), 440);
    manager->RunMouseLeftButtonUp(600, 450);
    // d is pressed at (5, 6) after the pointer entered at (5, 5).
    ASSERT_TRUE(Run("d = window('d', 'UI', 0, 0, 50, 50, flags=8)\n"));
    manager->RunMouseMove(5, 5);
    manager->RunMouseLeftButtonDown(5, 6);
    Calls();
    manager->RunMouseMove(30, 40);
    // The drag reports the pointer's distance from the press point, (30 - 5, 40 - 6) = (25, 34),
    // and leaves the window where it was.
    EXPECT_EQ(Calls(), "[('d', 'OnMouseDrag', 25, 34)]");
    EXPECT_EQ(Window("d")->GetPositionX(), 0);
}

// All offsets are from the press at (100, 100). The cases fit a rule of |dx| + |dy| above 9: 4 + 5
// = 9 and 9 + 0 = 9 do not drag, while 5 + 5 = 10 and 0 + 10 = 10 do.
TEST_F(WindowManagerTest, DraggingStartsBeyondNinePixels) {
    ASSERT_TRUE(Run("w = window('w', 'UI', 0, 0, 200, 200)\n"));
    manager->RunMouseMove(100, 100);
    manager->RunMouseLeftButtonDown(100, 100);
    const struct {
        int x, y;
        bool dragging;
    } cases[] = {{104, 105, false}, {91, 100, false}, {105, 105, true}, {100, 90, true}};
    for (const auto& c : cases) {
        manager->RunMouseMove(c.x, c.y);
        EXPECT_EQ(manager->IsDragging(), c.dragging) << c.x << "," << c.y;
    }
}

// A 400 x 300 client on the 800 x 600 screen doubles positions: (10, 21) becomes (20, 42).
TEST_F(WindowManagerTest, ClientPositionsAreScaledToTheScreen) {
    int x = 0;
    int y = 0;
    manager->SetClientSize(400, 300);
    manager->SetClientSize(0, 100);  // ignored
    manager->RunMouseMove(10, 21);
    manager->GetMousePosition(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 42);
    // The aspect still comes from 400 x 300, which shows the zero-width size was refused.
    EXPECT_FLOAT_EQ(manager->GetAspect(), 400.0f / 300.0f);

    // While an icon is carried, the client position is clamped to the screen size first.
    manager->SetClientSize(1600, 1200);
    manager->AttachIcon(1, 2, 3, 1, 2);
    manager->RunMouseMove(1000, 1300);
    manager->GetMousePosition(x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    // With no icon attached there is no clamp, so 1300 * 0.5 = 650.
    manager->SetAttachingFlag(0);
    manager->RunMouseMove(1000, 1300);
    manager->GetMousePosition(x, y);
    EXPECT_EQ(y, 650);
}

// Replaces the clock so the half-second window can be stepped exactly.
TEST_F(WindowManagerTest, OneLeftReleaseIsIgnoredForHalfASecond) {
    uint32_t now = 1000;
    os::SetMillisecondSource([&] { return now; });
    ASSERT_TRUE(Run("w = window('w', 'UI', 0, 0, 100, 100)\n"));
    manager->RunMouseMove(10, 10);
    manager->RunMouseLeftButtonDown(10, 10);
    Calls();

    // Called at time 1000, so releases before 1500 are dropped.
    manager->OnceIgnoreMouseLeftButtonUpEvent();
    now = 1499;
    manager->RunMouseLeftButtonUp(50, 50);
    int x = 0;
    int y = 0;
    manager->GetMousePosition(x, y);
    EXPECT_EQ(Calls(), "[]");
    EXPECT_EQ(x, 10) << "the dropped release does not move the pointer";
    // The drop was used up by the first release, so this one is delivered.
    manager->RunMouseLeftButtonUp(50, 50);
    EXPECT_EQ(Calls(), "[('w', 'OnMouseLeftButtonUp')]") << "only once";

    // Called at 1499, which sets the deadline to 1999.
    manager->OnceIgnoreMouseLeftButtonUpEvent();
    now = 1999;  // the deadline (1499 + 500) is reached
    manager->RunMouseLeftButtonUp(50, 50);
    EXPECT_EQ(Calls(), "[('w', 'OnMouseLeftButtonUp')]");
    // Puts the default clock back so later tests do not read the fixed time.
    os::SetMillisecondSource({});
}

// a and b stand over the left part of the screen. The script mouse handler records DeattachObject
// so dropping the icon shows up in Calls().
TEST_F(WindowManagerTest, RightReleaseNobodyTakesDropsTheCarriedIcon) {
    ASSERT_TRUE(
        Run("a = window('a', 'UI', 0, 0, 100, 100)\n"
            "b = window('b', 'UI', 200, 0, 100, 100)\n"
            "class Mouse(object):\n"
            "    def DeattachObject(self): calls.append(('mouse', 'DeattachObject'))\n"
            "mouse = Mouse()\n"
            "uitest.SetMouseHandler(mouse)\n"));
    // The arguments land, in order, as type, index, slot number, width and height, as read back
    // below.
    manager->AttachIcon(7, 8, 9, 2, 3);
    BYTE width = 0;
    BYTE height = 0;
    manager->GetAttachingIconSize(width, height);
    EXPECT_EQ(manager->GetAttachingType(), 7);
    EXPECT_EQ(manager->GetAttachingIndex(), 8);
    EXPECT_EQ(manager->GetAttachingSlotNumber(), 9);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);

    // The pointer is over no window, so no window takes the right-button release.
    manager->RunMouseMove(500, 500);
    // While detaching is disabled the unclaimed release keeps the icon attached and calls nothing.
    manager->SetDisableDeattach(true);
    manager->RunMouseRightButtonUp();
    EXPECT_TRUE(manager->IsAttaching());
    EXPECT_EQ(Calls(), "[]");
    manager->SetDisableDeattach(false);
    manager->RunMouseRightButtonUp();
    EXPECT_FALSE(manager->IsAttaching());
    EXPECT_EQ(Calls(), "[('mouse', 'DeattachObject')]");

    // A captured window that takes the release ends it there.
    Run("a.answers['OnMouseRightButtonUp'] = 1\n");
    manager->AttachIcon(1, 1, 1, 1, 1);
    manager->RunMouseMove(10, 10);
    manager->RunMouseRightButtonDown(10, 10);
    manager->RunMouseMove(210, 10);
    manager->RunMouseRightButtonUp();
    EXPECT_TRUE(manager->IsAttaching());
    EXPECT_EQ(Calls(),
              "[('a', 'OnMouseOverIn'), ('a', 'OnMouseRightButtonDown'), ('a', 'OnMouseOverOut'), "
              "('b', 'OnMouseOverIn'), ('a', 'OnMouseRightButtonUp')]");
    // One that does not passes it to the over window, and the icon drops.
    Run("a.answers['OnMouseRightButtonUp'] = 0\n");
    manager->RunMouseMove(10, 10);
    manager->RunMouseRightButtonDown(10, 10);
    manager->RunMouseMove(210, 10);
    Calls();
    manager->RunMouseRightButtonUp();
    EXPECT_EQ(Calls(), "[('a', 'OnMouseRightButtonUp'), ('b', 'OnMouseRightButtonUp'), ('mouse', 'DeattachObject')]");
}

// The middle press captures a before the pointer moves to b.
TEST_F(WindowManagerTest, MiddleButtonAsksTheCapturedWindowFirst) {
    ASSERT_TRUE(
        Run("a = window('a', 'UI', 0, 0, 100, 100)\n"
            "b = window('b', 'UI', 200, 0, 100, 100)\n"));
    manager->RunMouseMove(10, 10);
    manager->RunMouseMiddleButtonDown(10, 10);
    manager->RunMouseMove(210, 10);
    Calls();
    manager->RunMouseMiddleButtonUp(210, 10);
    EXPECT_EQ(Calls(), "[('a', 'OnMouseMiddleButtonUp'), ('b', 'OnMouseMiddleButtonUp')]");
    // The first release ended the capture, so a is not asked again.
    manager->RunMouseMiddleButtonUp(210, 10);
    EXPECT_EQ(Calls(), "[('b', 'OnMouseMiddleButtonUp')]") << "the capture ended";
}

// a takes key 30 and becomes its recorded owner. The focus then moves to b.
TEST_F(WindowManagerTest, HeldKeyReleasesWhereItWasPressed) {
    ASSERT_TRUE(
        Run("a = window('a')\nb = window('b')\na.answers['OnKeyDown'] = 1\n"
            "uitest.SetFocus(a.handle)\n"));
    manager->RunKeyDown(30);
    Run("uitest.SetFocus(b.handle)\n");
    EXPECT_EQ(Calls(), "[('a', 'OnSetFocus'), ('a', 'OnKeyDown', 30), ('a', 'OnKillFocus'), ('b', 'OnSetFocus')]");
    // Neither b call claims the key, and the tree search reaches b before a.
    manager->RunKeyDown(30);  // repeat: b declines, the tree search finds a again
    // The release goes to a because a took the press, even though b has the focus.
    manager->RunKeyUp(30);
    EXPECT_EQ(Calls(),
              "[('b', 'OnKeyDown', 30), ('b', 'OnKeyDown', 30), ('a', 'OnKeyDown', 30), "
              "('a', 'OnKeyUp', 30)]");
    // Without a press on record: the focus, then the tree.
    manager->RunKeyUp(30);
    EXPECT_EQ(Calls(), "[('b', 'OnKeyUp', 30), ('b', 'OnKeyUp', 30), ('a', 'OnKeyUp', 30)]");

    // A hidden focus window is passed over by presses.
    Run("uitest.Hide(b.handle)\n");
    manager->RunKeyDown(31);
    EXPECT_EQ(Calls(), "[('a', 'OnKeyDown', 31)]");
}

// Two locks are pushed; only the newest, l2, receives input.
TEST_F(WindowManagerTest, LockWindowTakesKeysUntilUnlocked) {
    ASSERT_TRUE(
        Run("a = window('a')\nl1 = window('l1')\nl2 = window('l2')\na.answers['OnKeyDown'] = 1\n"
            "uitest.SetFocus(a.handle)\n"));
    Calls();
    // Each lock takes the focus away from a, which gives the two OnKillFocus calls.
    Run("uitest.Lock(l1.handle)\nuitest.Lock(l2.handle)\n");
    EXPECT_EQ(manager->GetLockWindow(), Window("l2"));
    manager->RunKeyDown(16);
    manager->RunKeyUp(16);
    manager->RunPressEscapeKey();
    // l2 does not answer the exit key, so RunPressExitKey returns false even though l2 was called.
    EXPECT_FALSE(manager->RunPressExitKey());
    EXPECT_EQ(Calls(),
              "[('a', 'OnKillFocus'), ('a', 'OnKillFocus'), ('l2', 'OnKeyDown', 16), ('l2', 'OnKeyUp', 16), "
              "('l2', 'OnPressEscapeKey'), ('l2', 'OnPressExitKey')]");
    // Unlocking pops back to l1, and the second unlock empties the stack.
    manager->UnlockWindow();
    EXPECT_EQ(manager->GetLockWindow(), Window("l1"));
    manager->UnlockWindow();
    EXPECT_EQ(manager->GetLockWindow(), nullptr);
    // Once no lock remains, the focus returns to a.
    EXPECT_EQ(Calls(), "[('a', 'OnSetFocus')]");
    // Unlocking with an empty stack calls nothing.
    manager->UnlockWindow();
    EXPECT_EQ(Calls(), "[]");
}

// a has the focus and answers exit; b answers escape.
TEST_F(WindowManagerTest, EscapeWalksTheTreeAndExitAsksTheFocusFirst) {
    ASSERT_TRUE(
        Run("a = window('a')\nb = window('b')\nuitest.SetFocus(a.handle)\n"
            "b.answers['OnPressEscapeKey'] = 1\na.answers['OnPressExitKey'] = 1\n"));
    Calls();
    manager->RunPressEscapeKey();
    EXPECT_EQ(Calls(), "[('b', 'OnPressEscapeKey')]") << "the focus gets no turn of its own";
    // The focus answers exit first and true is returned without any tree search.
    EXPECT_TRUE(manager->RunPressExitKey());
    EXPECT_EQ(Calls(), "[('a', 'OnPressExitKey')]");
}

// a then b were focused, so b is on top of the focus history.
TEST_F(WindowManagerTest, FocusHistoryComesBack) {
    ASSERT_TRUE(Run("a = window('a')\nb = window('b')\nuitest.SetFocus(a.handle)\nuitest.SetFocus(b.handle)\n"));
    Calls();
    // Killing b's focus restores a from the history. Killing a leaves no focus.
    manager->KillFocus();
    EXPECT_EQ(manager->GetFocus(), Window("a"));
    manager->KillFocus();
    EXPECT_EQ(manager->GetFocus(), nullptr);
    EXPECT_EQ(Calls(), "[('b', 'OnKillFocus'), ('a', 'OnSetFocus'), ('a', 'OnKillFocus')]");
    // Focusing the window that already has the focus calls OnSetFocus only once.
    manager->SetFocus(Window("a"));
    manager->SetFocus(Window("a"));
    EXPECT_EQ(Calls(), "[('a', 'OnSetFocus')]");
}

// The focus history is a, b, c, with c current.
TEST_F(WindowManagerTest, UnclaimedTabCyclesTheFocusThroughItsHistory) {
    ASSERT_TRUE(
        Run("a = window('a')\nb = window('b')\nc = window('c')\n"
            "for w in (a, b, c): uitest.SetFocus(w.handle)\n"));
    std::vector<std::string> focused;
    // No window claims tab, so the focus moves through the history from the oldest: a, b, then c
    // again.
    for (int i = 0; i < 3; ++i) {
        manager->RunIMETabEvent();
        focused.push_back(manager->GetFocus()->GetName());
    }
    EXPECT_EQ(focused, (std::vector<std::string>{"a", "b", "c"}));

    // A window reached under "GAME" raises its top-level window there.
    ASSERT_TRUE(
        Run("g = window('g', 'GAME', flags=256)\nother = window('other', 'GAME')\n"
            "edit = window('edit', parent=g)\n"));
    // Three kills empty the history left by a, b and c.
    for (int i = 0; i < 3; ++i) manager->KillFocus();
    ASSERT_EQ(manager->GetFocus(), nullptr);
    // The history becomes edit, a, so the next tab goes to edit.
    Run("uitest.SetFocus(edit.handle)\nuitest.SetFocus(a.handle)\n");
    EXPECT_EQ(ChildNames(Layer("GAME")), (std::vector<std::string>{"g", "other"}));
    manager->RunIMETabEvent();
    EXPECT_EQ(manager->GetFocus(), Window("edit"));
    // edit's top-level window g is moved to the end of GAME, where it is drawn last.
    EXPECT_EQ(ChildNames(Layer("GAME")), (std::vector<std::string>{"other", "g"}));
}

// Recorder windows start hidden, so f holds the focus without being drawn. f answers OnIMEReturn.
TEST_F(WindowManagerTest, IMEEventsReachTheLockOrTheDrawnFocus) {
    ASSERT_TRUE(
        Run("f = Recorder('f')\nl = window('l')\nuitest.SetFocus(f.handle)\n"
            "f.answers['OnIMEReturn'] = 1\n"));
    Calls();
    manager->RunIMEUpdate();
    manager->RunIMEKeyDown(5);
    manager->RunChangeCodePage();
    // All three events were dropped because the focus window is hidden.
    EXPECT_EQ(Calls(), "[]") << "the focus window is hidden";
    Run("uitest.Show(f.handle)\n");
    manager->RunIMEUpdate();
    manager->RunIMEKeyDown(5);
    manager->RunChangeCodePage();
    manager->RunOpenCandidate();
    manager->RunCloseCandidate();
    manager->RunOpenReading();
    manager->RunCloseReading();
    // f answered 1, so the return event reports true.
    EXPECT_TRUE(manager->RunIMEReturnEvent());
    EXPECT_EQ(Calls(),
              "[('f', 'OnIMEUpdate'), ('f', 'OnIMEKeyDown', 5), ('f', 'OnIMEChangeCodePage'), "
              "('f', 'OnIMEOpenCandidateList'), ('f', 'OnIMECloseCandidateList'), "
              "('f', 'OnIMEOpenReadingWnd'), ('f', 'OnIMECloseReadingWnd'), ('f', 'OnIMEReturn')]");
    // With a lock, IME key presses reach the lock as OnKeyDown. Code-page changes still go to the
    // focus, and candidate and return events go to the lock.
    Run("uitest.Lock(l.handle)\n");
    Calls();
    manager->RunIMEKeyDown(6);
    manager->RunChangeCodePage();
    manager->RunOpenCandidate();
    // l answers nothing, so false comes back.
    EXPECT_FALSE(manager->RunIMEReturnEvent());
    EXPECT_EQ(Calls(),
              "[('l', 'OnKeyDown', 6), ('f', 'OnIMEChangeCodePage'), ('l', 'OnIMEOpenCandidateList'), "
              "('l', 'OnIMEReturn')]");
}

// low and high overlap at 50..100. Pressing inside low only at (10, 10) raises low to the end of
// UI.
TEST_F(WindowManagerTest, PressRaisesTheFloatWindowUnderThePointer) {
    ASSERT_TRUE(
        Run("low = window('low', 'UI', 0, 0, 100, 100, flags=256)\n"
            "high = window('high', 'UI', 50, 50, 100, 100, flags=256)\n"));
    manager->RunMouseMove(10, 10);
    manager->RunMouseLeftButtonDown(10, 10);
    EXPECT_EQ(ChildNames(Layer("UI")), (std::vector<std::string>{"high", "low"}));
    // OnTop reaches low before the press is delivered.
    EXPECT_EQ(Calls(), "[('low', 'OnMouseOverIn'), ('low', 'OnTop'), ('low', 'OnMouseLeftButtonDown')]");
    manager->RunMouseLeftButtonUp(10, 10);

    // high is locked and the press lands inside it; no float window is moved to the top while a
    // lock is active.
    Run("uitest.Lock(high.handle)\n");
    manager->RunMouseMove(60, 60);
    manager->RunMouseRightButtonDown(60, 60);
    EXPECT_EQ(ChildNames(Layer("UI")), (std::vector<std::string>{"high", "low"})) << "no raise under a lock";
}

// a at (10, 10); child at local x 20 under a; grand at local x 5 under child.
TEST_F(WindowManagerTest, SetParentRefusesLoops) {
    ASSERT_TRUE(
        Run("a = window('a', 'UI', 10, 10, 100, 100)\n"
            "child = window('child', x=20, parent=a)\n"
            "grand = window('grand', x=5, parent=child)\n"));
    ErrorStreamCapture errors;
    // Both calls would make a a descendant of itself, so both are refused and a stays in UI.
    Run("uitest.SetParent(a.handle, grand.handle)\nuitest.SetParent(a.handle, a.handle)\n");
    EXPECT_EQ(Window("a")->GetParent(), Layer("UI"));
    EXPECT_NE(errors.Text().find("CWindowManager::SetParent: a window cannot go under itself"), std::string::npos);

    // A move keeps the rectangle until the next update of it.
    Run("uitest.SetParent(grand.handle, a.handle)\n");
    EXPECT_EQ(ChildNames(Window("a")), (std::vector<std::string>{"child", "grand"}));
    // grand keeps its old global left of 10 + 20 + 5 = 35 until the next update of its rectangle.
    EXPECT_EQ(Window("grand")->GetRect().left, 35);
}

// Deletion is one frame late: a handler that destroys windows, its own included, leaves no
// reference behind and nothing runs on freed memory (the sanitizer build checks the latter).
TEST_F(WindowManagerTest, WindowDestroyedByItsOwnPressHandler) {
    ASSERT_TRUE(
        Run("a = window('a', 'UI', 0, 0, 100, 100)\n"
            "a.actions['OnMouseLeftButtonDown'] = lambda: uitest.Destroy(a.handle)\n"));
    // Counts deletions from here so that only this test's deletion is measured.
    const int deleted = uitest::DeletedWindows();
    manager->RunMouseMove(10, 10);
    manager->RunMouseLeftButtonDown(10, 10);
    // Destroying a clears the over window at once, so the later release is not delivered to it.
    EXPECT_EQ(manager->GetOverWindow(), nullptr);
    manager->RunMouseMove(20, 20);
    manager->RunMouseLeftButtonUp(20, 20);
    EXPECT_EQ(Calls(), "[('a', 'OnMouseOverIn'), ('a', 'OnMouseLeftButtonDown')]");
    EXPECT_EQ(uitest::DeletedWindows(), deleted) << "not before the next update";

    ErrorStreamCapture errors;
    // The handle is dead for scripts at once, and Show on it logs and returns None.
    EXPECT_EQ(Eval("(uitest.IsAlive(a.handle), uitest.Show(a.handle))"), "(0, None)");
    EXPECT_NE(errors.Text().find("names an object that is gone"), std::string::npos);
    // Deletion happens only at the next update.
    manager->Update();
    EXPECT_EQ(uitest::DeletedWindows(), deleted + 1);
}

// a destroys itself while handling a key it claimed.
TEST_F(WindowManagerTest, WindowDestroyedByItsOwnKeyHandlerKeepsNoKey) {
    ASSERT_TRUE(
        Run("a = window('a')\nb = window('b')\nuitest.SetFocus(a.handle)\n"
            "a.answers['OnKeyDown'] = 1\n"
            "a.actions['OnKeyDown'] = lambda key: uitest.Destroy(a.handle)\n"));
    manager->RunKeyDown(30);
    // The destroyed window loses the focus at once.
    EXPECT_EQ(manager->GetFocus(), nullptr);
    Calls();
    // a kept no record of the press, so the release goes through the tree and only b is left.
    manager->RunKeyUp(30);
    EXPECT_EQ(Calls(), "[('b', 'OnKeyUp', 30)]");
}

TEST_F(WindowManagerTest, NothingIsDeletedWhileAHandlerRuns) {
    // A lock window destroys itself and then makes the application run a frame from inside its
    // key handler; the routing that called it still looks at it afterwards.
    ASSERT_TRUE(
        Run("l = window('l')\nuitest.Lock(l.handle)\n"
            "def close(key):\n"
            "    uitest.Destroy(l.handle)\n"
            "    uitest.Update()\n"
            "l.actions['OnKeyDown'] = close\n"));
    const int deleted = uitest::DeletedWindows();
    // The Update run from inside the handler deletes nothing, and the lock is already gone.
    manager->RunKeyDown(1);
    EXPECT_EQ(uitest::DeletedWindows(), deleted);
    EXPECT_EQ(manager->GetLockWindow(), nullptr);
    manager->RunKeyUp(1);
    // Deletion happens at the first update after all handlers have returned.
    manager->Update();
    EXPECT_EQ(uitest::DeletedWindows(), deleted + 1);
}

// a's OverOut destroys b, the window the pointer is moving onto.
TEST_F(WindowManagerTest, WindowDestroyedWhileThePointerLeavesAnotherIsNotEntered) {
    ASSERT_TRUE(
        Run("a = window('a', 'UI', 0, 0, 100, 100)\n"
            "b = window('b', 'UI', 200, 0, 100, 100)\n"
            "a.actions['OnMouseOverOut'] = lambda: uitest.Destroy(b.handle)\n"));
    manager->RunMouseMove(10, 10);
    manager->RunMouseMove(210, 10);
    // b is not entered: no OverIn is recorded and the over window stays null.
    EXPECT_EQ(manager->GetOverWindow(), nullptr);
    EXPECT_EQ(Calls(), "[('a', 'OnMouseOverIn'), ('a', 'OnMouseOverOut')]");
    // After the update b is deleted, so the moves below only touch a.
    manager->Update();
    Calls();
    Run("del a.actions['OnMouseOverOut']\n");
    manager->RunMouseMove(210, 10);
    manager->RunMouseMove(10, 10);
    EXPECT_EQ(Calls(), "[('a', 'OnMouseOverIn')]");
}

// a destroys itself from its own update, while child sits under a and b comes after.
TEST_F(WindowManagerTest, WindowDestroyedByItsOwnUpdateSkipsItsSubtree) {
    ASSERT_TRUE(
        Run("a = window('a')\n"
            "child = window('child', parent=a)\n"
            "b = window('b')\n"
            "a.actions['OnUpdate'] = lambda: uitest.Destroy(a.handle)\n"));
    manager->Update();
    // a's subtree is skipped, so child gets no OnUpdate, but b still runs.
    EXPECT_EQ(Calls(), "[('a', 'OnUpdate'), ('b', 'OnUpdate')]");
    EXPECT_EQ(ChildNames(Layer("UI")), (std::vector<std::string>{"b"}));
    // The detached child lives on, silent: hidden, parentless and without its handler.
    CWindow* child = Window("child");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_FALSE(child->IsShow());
    // Calling the handler directly records nothing, since the window no longer has a script
    // handler.
    child->OnSetFocus();
    manager->Update();
    EXPECT_EQ(Calls(), "[('b', 'OnUpdate')]");
}

TEST_F(WindowManagerTest, HandlerObjectDroppedWithoutDestroyIsNeverCalled) {
    // Only the Python object goes; the window is never destroyed, so its handle stays valid.
    ASSERT_TRUE(Run("tmp = window('tmp', 'UI', 0, 0, 100, 100)\nhandle = tmp.handle\ndel tmp\n"));
    manager->RunMouseMove(10, 10);
    manager->RunMouseLeftButtonDown(10, 10);
    manager->RunMouseLeftButtonUp(10, 10);
    manager->Update();
    manager->Render();
    // Pointer events, update and render all pass without reaching the dropped object.
    EXPECT_EQ(Calls(), "[]");
    EXPECT_EQ(Eval("uitest.IsAlive(handle)"), "1") << "the window stays until the scripts destroy it";
}

}  // namespace
