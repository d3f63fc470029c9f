/*
 * Checks CWindow's geometry and tree walks: how alignment and the parent's rectangle give a window
 * its global rectangle, and how picking, raising, top-level lookup and type ids behave. Probe
 * overrides the event methods so each call appends "name event" to g_events. Each fixture clears
 * that log in SetUp, and Events() drains it, so tests can compare exact visiting orders.
 * WindowWalkTest builds windows in a CWindowManager layer to check update walks that survive
 * destruction and raising mid-walk. WindowHandlerTest calls scripted handlers by method name, and
 * WindowOutlineTest counts draw calls on the graphics device fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/graphics/Screen.h"
#include "engine/ui/Window.h"
#include "engine/ui/WindowManager.h"
#include "engine/ui/tests/ScriptedWindows.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/GraphicDeviceFixture.h"

using testsupport::ErrorStreamCapture;
using UI::CWindow;

namespace {

// Shared by every Probe and read only through Events(), which leaves it empty.
std::vector<std::string> g_events;

// A window whose events are C++ functions, for the tree walks.
class Probe : public CWindow {
public:
    // A bare window around an optional handler, for tests where only the type or handler matters.
    explicit Probe(ScriptHandler handler = nullptr) : CWindow(handler) {}
    // Attaches to the parent first, then sizes, places and shows the window, so a test's tree is
    // ready to walk.
    Probe(const char* name, CWindow* parent, int x, int y, int width, int height) : CWindow(nullptr) {
        SetName(name);
        if (parent) parent->AddChild(this);
        SetSize(width, height);
        SetPosition(x, y);
        Show();
    }

    // The onUpdate hook runs after the log entry, letting a test change the tree in the middle of
    // an update walk.
    void OnUpdate() override {
        Log("update");
        if (onUpdate) onUpdate();
    }
    void OnRender() override { Log("render"); }
    void OnChangePosition() override { Log("position"); }
    void OnTop() override { Log("top"); }
    // Log always answers true, so each result rests on takes alone: the two key handlers take only
    // the key equal to takes, and the three keyless events take anything when takes is nonzero.
    bool OnKeyDown(int key) override { return Log("keydown") && key == takes; }
    bool OnKeyUp(int key) override { return Log("keyup") && key == takes; }
    bool OnPressEscapeKey() override { return Log("escape") && takes; }
    bool OnPressExitKey() override { return Log("exit") && takes; }
    bool OnIMEReturn() override { return Log("return") && takes; }

    // Key this probe accepts, or for escape, exit and IME return, nonzero to accept.
    int takes = 0;
    std::function<void()> onUpdate;

private:
    // Entries read like "child position", since the window's own name comes first.
    bool Log(const char* event) {
        g_events.push_back(GetName() + " " + event);
        return true;
    }
};

class WindowTreeTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    // Returns what was logged so far and empties the log; calling it before an action drops the
    // construction events.
    std::vector<std::string> Events() { return std::exchange(g_events, {}); }
};

TEST_F(WindowTreeTest, AlignmentPlacesTheRectangleInItsParent) {
    struct Case {
        int parentWidth, parentHeight, horizontal, vertical, x, y, width, height;
        int left, top;  // relative to the parent's global left and top (100, 50)
    };
    // Align codes are 0 left/top, 1 centre, 2 right/bottom. For 2 the child's left is |parent
    // width| - x, with the child's width not subtracted: 200 - 30 = 170. Centring halves each size
    // on its own: 7 / 2 - 20 / 2 = 3 - 10 = -7.
    const Case cases[] = {
        {100, 100, 1, 0, 0, 0, 11, 5, 45, 0},     // centred: 50 - 5
        {200, 100, 2, 0, 30, 0, 10, 5, 170, 0},   // right: x counts from the parent's right edge
        {-50, 100, 0, 0, 5, 0, 10, 5, 5, 0},      // a parent of negative width still adds its left
        {-50, 100, 2, 0, 10, 0, 10, 5, 40, 0},    // |width| for the right edge
        {7, 100, 1, 0, 0, 0, 20, 5, -7, 0},       // 3 - 10, each halved toward zero
        {100, 100, 0, 1, 0, 5, 10, 20, 0, 45},    // vertical centre: (100 - 20) / 2 + 5
        {100, 10, 0, 1, 0, 0, 10, 25, 0, -7},     // -15 / 2 truncates toward zero
        {100, 200, 0, 2, 0, 30, 10, 20, 0, 170},  // bottom: parent height - y
    };
    for (const Case& c : cases) {
        Probe parent("parent", nullptr, 100, 50, c.parentWidth, c.parentHeight);
        Probe child("child", &parent, 0, 0, c.width, c.height);
        child.SetHorizontalAlign(c.horizontal);
        child.SetVerticalAlign(c.vertical);
        // Places the child with the case's x and y under the alignment just set.
        child.SetPosition(c.x, c.y);
        const RECT& rect = child.GetRect();
        // The streamed values name the failing case.
        EXPECT_EQ(rect.left, 100 + c.left) << c.parentWidth << " " << c.horizontal;
        EXPECT_EQ(rect.top, 50 + c.top) << c.parentHeight << " " << c.vertical;
        // Right and bottom follow from left, top and size whatever the alignment.
        EXPECT_EQ(rect.right, rect.left + c.width);
        EXPECT_EQ(rect.bottom, rect.top + c.height);
    }
}

TEST_F(WindowTreeTest, UpdateRectMovesTheSubtreeBeforeTellingTheWindow) {
    Probe parent("parent", nullptr, 0, 0, 100, 100);
    Probe child("child", &parent, 10, 10, 20, 20);
    Probe grandchild("grandchild", &child, 1, 2, 5, 5);
    Events();
    // Position events arrive deepest first, so every descendant's rectangle is already moved when
    // a window hears of it; 100 + 10 + 1 = 111 and 200 + 10 + 2 = 212.
    parent.SetPosition(100, 200);
    EXPECT_EQ(Events(), (std::vector<std::string>{"grandchild position", "child position", "parent position"}));
    EXPECT_EQ(grandchild.GetRect().left, 111);
    EXPECT_EQ(grandchild.GetRect().top, 212);

    // A size change moves only the window's own right and bottom edges.
    parent.SetSize(300, 300);
    // A resize sends no position event to anyone.
    EXPECT_TRUE(Events().empty());
    // 100 + 300; the child's left stays 110 because a size change moves no child.
    EXPECT_EQ(parent.GetRect().right, 400);
    EXPECT_EQ(child.GetRect().left, 110);
}

TEST_F(WindowTreeTest, ExtremeScriptNumbersWrapInsteadOfOverflowing) {
    // The parent's right edge lies beyond the int range; only the child's left is checked, and it
    // is exact.
    Probe parent("parent", nullptr, 0x7FFFFFF0, 0, 0x7FFFFFFF, 10);
    Probe child("child", &parent, 0x7FFFFFFF, 0, 0x7FFFFFFF, 1);
    child.SetHorizontalAlign(CWindow::HORIZONTAL_ALIGN_RIGHT);
    EXPECT_EQ(child.GetRect().left, 0x7FFFFFF0);  // |w| - x = 0, plus the parent's left
}

TEST_F(WindowTreeTest, PickingFindsTheDeepestShownWindow) {
    Probe root("root", nullptr, 0, 0, 800, 600);
    Probe button("button", &root, 10, 10, 50, 50);
    Probe panel("panel", &root, 0, 0, 100, 100);  // later, so searched first
    panel.AddFlag(CWindow::FLAG_NOT_PICK);
    Probe hidden("hidden", &root, 0, 0, 800, 600);
    Probe hiddenChild("hiddenChild", &hidden, 0, 0, 800, 600);
    hidden.Hide();
    Probe holder("holder", &root, 0, 0, 0, 0);
    holder.AddFlag(CWindow::FLAG_IGNORE_SIZE | CWindow::FLAG_NOT_PICK);
    Probe far("far", &holder, 500, 500, 10, 10);

    EXPECT_EQ(root.PickWindow(20, 20), &button) << "a not_pick panel lets the button below be picked";
    EXPECT_EQ(root.PickWindow(60, 60), &button) << "edges belong to the window";
    // The point lies outside the button (10 to 60) and inside the unpickable panel, so the search
    // falls back to root.
    EXPECT_EQ(root.PickWindow(61, 61), &root) << "the panel itself is never picked";
    // The holder is zero-sized, yet the search still descends into it; far spans 500 to 510.
    EXPECT_EQ(root.PickWindow(505, 505), &far) << "ignore_size enters a zero-size window";
    EXPECT_EQ(root.PickWindow(700, 10), &root);
    root.AddFlag(CWindow::FLAG_NOT_PICK);
    // With root unpickable, nothing is returned even for a point inside it.
    EXPECT_EQ(root.PickWindow(700, 10), nullptr);

    // A window of negative width is entered wherever the point is.
    Probe other("other", nullptr, 0, 0, 800, 600);
    Probe negative("negative", &other, 300, 300, -20, 10);
    Probe inNegative("inNegative", &negative, -15, 0, 5, 5);
    // inNegative sits at 300 - 15 = 285 up to 290, which contains 287.
    EXPECT_EQ(other.PickWindow(287, 302), &inNegative);
    // The point is far outside negative's span, yet negative is returned because no child of it
    // contains the point.
    EXPECT_EQ(other.PickWindow(5, 5), &negative);

    EXPECT_EQ(root.PickTopWindow(20, 20), &button) << "the top window test skips not_pick and hidden";
    // Root carries FLAG_NOT_PICK from above, so no top window is found here.
    EXPECT_EQ(root.PickTopWindow(700, 10), nullptr);
}

TEST_F(WindowTreeTest, SetTopRaisesOnlyFloatChildren) {
    Probe parent("parent", nullptr, 0, 0, 100, 100);
    Probe a("a", &parent, 0, 0, 10, 10);
    Probe b("b", &parent, 0, 0, 10, 10);
    Events();
    parent.SetTop(&a);
    // A child without FLAG_FLOAT keeps its place and gets no OnTop.
    EXPECT_EQ(parent.GetChildren(), (std::vector<CWindow*>{&a, &b}));
    EXPECT_TRUE(Events().empty());

    a.AddFlag(CWindow::FLAG_FLOAT);
    parent.SetTop(&a);
    // A float child moves to the end of the list, which the key walks search first, and is told
    // with OnTop.
    EXPECT_EQ(parent.GetChildren(), (std::vector<CWindow*>{&b, &a}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"a top"}));

    Probe stranger("stranger", nullptr, 0, 0, 1, 1);
    stranger.AddFlag(CWindow::FLAG_FLOAT);
    Events();
    ErrorStreamCapture errors;
    parent.SetTop(&stranger);
    // A window that is not a child only produces the error line; nothing moves and no event fires.
    EXPECT_NE(errors.Text().find(" CWindow::SetTop - Failed to find child window"), std::string::npos);
    EXPECT_TRUE(Events().empty());
}

TEST_F(WindowTreeTest, TopLevelWindowIsTheOneUnderALayer) {
    Probe root("root", nullptr, 0, 0, 800, 600);
    UI::CLayer layer;
    root.AddChild(&layer);
    Probe dialog("dialog", &layer, 0, 0, 100, 100);
    Probe button("button", &dialog, 0, 0, 10, 10);
    Probe loose("loose", nullptr, 0, 0, 10, 10);
    // The lookup stops at the child directly under a layer; a window with no layer above it is its
    // own top level.
    EXPECT_EQ(button.GetTopLevelWindow(), &dialog);
    EXPECT_EQ(dialog.GetTopLevelWindow(), &dialog);
    EXPECT_EQ(loose.GetTopLevelWindow(), &loose);
    EXPECT_FALSE(layer.IsWindow());
    EXPECT_TRUE(dialog.IsWindow());

    layer.Show();
    EXPECT_TRUE(button.IsRendering());
    dialog.Hide();
    EXPECT_TRUE(layer.IsRendering());
    // IsRendering needs every window up the chain shown, while IsShow reports only the window's
    // own flag.
    EXPECT_FALSE(button.IsRendering());
    EXPECT_TRUE(button.IsShow());
}

TEST_F(WindowTreeTest, TypeIdIsTheCrcOfTheClassName) {
    // The id is the CRC32 of the class name string.
    EXPECT_EQ(CWindow::Type(), GetStringCRC32("CWindow"));
    Probe window;
    UI::CLayer layer;
    EXPECT_TRUE(window.IsType(CWindow::Type()));
    // A layer also answers to CWindow's type.
    EXPECT_TRUE(layer.IsType(CWindow::Type()));
    // A type id of another class name is not matched.
    EXPECT_FALSE(window.IsType(GetStringCRC32("CSlotWindow")));
}

TEST_F(WindowTreeTest, UpdateAndRenderWalkShownWindowsFirstToLast) {
    Probe root("root", nullptr, 0, 0, 800, 600);
    Probe a("a", &root, 0, 0, 10, 10);
    Probe aChild("aChild", &a, 0, 0, 10, 10);
    Probe b("b", &root, 0, 0, 10, 10);
    Probe bChild("bChild", &b, 0, 0, 10, 10);
    b.Hide();
    Events();
    root.Update();
    // Parents come before their children and siblings go first to last; the hidden b and its child
    // are skipped whole.
    EXPECT_EQ(Events(), (std::vector<std::string>{"root update", "a update", "aChild update"}));
    root.Render();
    EXPECT_EQ(Events(), (std::vector<std::string>{"root render", "a render", "aChild render"}));
}

TEST_F(WindowTreeTest, KeySearchesVisitChildrenLastToFirst) {
    Probe root("root", nullptr, 0, 0, 800, 600);
    Probe a("a", &root, 0, 0, 10, 10);
    Probe aChild("aChild", &a, 0, 0, 10, 10);
    Probe b("b", &root, 0, 0, 10, 10);
    Probe hidden("hidden", &root, 0, 0, 10, 10);
    Probe hiddenChild("hiddenChild", &hidden, 0, 0, 10, 10);
    hidden.Hide();
    aChild.takes = 30;
    Events();

    EXPECT_EQ(root.RunKeyDownEvent(30), &aChild);
    // Key down asks the window itself first, then its children last to first, depth first,
    // skipping hidden subtrees, and returns the window that took the key.
    EXPECT_EQ(Events(), (std::vector<std::string>{"root keydown", "b keydown", "a keydown", "aChild keydown"}));
    EXPECT_TRUE(root.RunKeyUpEvent(30));
    Events();
    // No probe takes 31, so the walk answers null.
    EXPECT_EQ(root.RunKeyDownEvent(31), nullptr);
    Events();
    // With no takers left, every window on the escape and exit walks is asked.
    aChild.takes = 0;

    // Escape asks each subtree before its window; the walk's own window last.
    EXPECT_FALSE(root.RunPressEscapeKeyEvent());
    // Children are visited last to first, with each subtree before its own window; the hidden
    // window is not asked.
    EXPECT_EQ(Events(), (std::vector<std::string>{"b escape", "aChild escape", "a escape", "root escape"}));

    // The exit key enters hidden children but asks only shown ones, never the walk's own window.
    EXPECT_FALSE(root.RunPressExitKeyEvent());
    // Root is never asked, and neither is hidden, which is not shown.
    EXPECT_EQ(Events(), (std::vector<std::string>{"hiddenChild exit", "b exit", "aChild exit", "a exit"}));
    hiddenChild.takes = 1;
    EXPECT_TRUE(root.RunPressExitKeyEvent()) << "only the asked window's own flag counts";
    Events();

    // IME return: only while drawn; the window first, then its children.
    root.Hide();
    EXPECT_FALSE(root.RunIMEReturnEvent());
    // A hidden root asks no one, not even itself.
    EXPECT_TRUE(Events().empty());
    root.Show();
    b.takes = 1;
    EXPECT_TRUE(root.RunIMEReturnEvent());
    // After root, the children are searched last to first and the walk stops at b, so a is never
    // asked.
    EXPECT_EQ(Events(), (std::vector<std::string>{"root return", "b return"}));
}

class WindowWalkTest : public WindowTreeTest {
protected:
    // Registers a, b and c in that order in the manager's "UI" layer and drops their creation
    // events.
    void SetUp() override {
        WindowTreeTest::SetUp();
        manager = std::make_unique<UI::CWindowManager>();
        layer = manager->GetLayer("UI");
        a = Make("a");
        b = Make("b");
        c = Make("c");
        Events();
    }
    void TearDown() override {
        // A handle whose window is already gone resolves to null and is skipped.
        for (ScriptHandle handle : handles)
            if (CWindow* window = CScriptHandleTable::Get<CWindow>(handle)) manager->DestroyWindow(window);
        manager.reset();
        // Every handle must be released once the manager is gone.
        EXPECT_EQ(CScriptHandleTable::Count(), 0u);
    }
    Probe* Make(const char* name) {
        Probe* window = manager->RegisterWindowOf<Probe>(nullptr, "UI");
        window->SetName(name);
        window->Show();
        // Kept so TearDown can destroy whatever the test left alive.
        handles.push_back(window->GetHandle());
        return window;
    }
    std::vector<ScriptHandle> handles;
    std::unique_ptr<UI::CWindowManager> manager;
    CWindow* layer = nullptr;
    Probe* a = nullptr;
    Probe* b = nullptr;
    Probe* c = nullptr;
};

TEST_F(WindowWalkTest, SiblingDestroyedDuringTheUpdateIsSkippedAndLeavesAfterTheWalk) {
    size_t childrenSeenByC = 0;
    a->onUpdate = [&] { manager->DestroyWindow(b); };
    c->onUpdate = [&] { childrenSeenByC = layer->GetChildCount(); };
    manager->Update();
    EXPECT_EQ(Events(), (std::vector<std::string>{"a update", "c update"}));
    // The count still includes the destroyed b.
    EXPECT_EQ(childrenSeenByC, 3u) << "the running walk keeps its list";
    // b leaves the layer's list only once the walk ends.
    EXPECT_EQ(layer->GetChildren(), (std::vector<CWindow*>{a, c}));
    EXPECT_TRUE(b->IsDestroyed());
    a->onUpdate = nullptr;
    manager->Update();  // deletes b
    EXPECT_EQ(Events(), (std::vector<std::string>{"a update", "c update"}));
}

TEST_F(WindowWalkTest, RaisingASiblingDuringTheUpdateSkipsNobody) {
    a->AddFlag(CWindow::FLAG_FLOAT);
    c->AddFlag(CWindow::FLAG_FLOAT);
    b->onUpdate = [&] {
        // Both raises move windows the walk has already passed or has yet to reach; each must
        // still be updated exactly once.
        manager->SetTop(a);
        manager->SetTop(c);
    };
    manager->Update();
    const std::vector<std::string> events = Events();
    for (const char* name : {"a update", "b update", "c update"})
        EXPECT_EQ(std::count(events.begin(), events.end(), name), 1) << name;
    // b, not being float, stays put while a and then c move to the end.
    EXPECT_EQ(layer->GetChildren(), (std::vector<CWindow*>{b, a, c}));
}

TEST_F(WindowWalkTest, WindowDestroyingItsParentMidWalkEndsTheWalkQuietly) {
    Probe* child = Make("child");
    manager->SetParent(child, a);
    Probe* second = Make("second");
    manager->SetParent(second, a);
    child->onUpdate = [&] { manager->DestroyWindow(a); };
    manager->Update();
    // a's remaining child is skipped, while the walk over the layer goes on to b and c.
    EXPECT_EQ(Events(), (std::vector<std::string>{"a update", "child update", "b update", "c update"}));
    EXPECT_EQ(a->GetChildCount(), 0u);
    EXPECT_EQ(child->GetParent(), nullptr);
    // The child that was never reached ends up hidden.
    EXPECT_FALSE(second->IsShow());
}

// Handler methods by name, with their arguments and answers.
class WindowHandlerTest : public uitest::ScriptedWindowsTest {};

TEST_F(WindowHandlerTest, EveryEventCallsTheSameNamedMethod) {
    ASSERT_TRUE(
        Run("w = window('w')\n"
            "for name in ('OnIMETab', 'OnIMEReturn', 'OnIMEKeyDown', 'OnIMEChangeCodePage',\n"
            "             'OnIMEOpenCandidateList', 'OnIMECloseCandidateList', 'OnIMEOpenReadingWnd',\n"
            "             'OnIMECloseReadingWnd', 'OnMouseLeftButtonDown', 'OnMouseLeftButtonDoubleClick',\n"
            "             'OnMouseRightButtonDown', 'OnMouseRightButtonUp', 'OnMouseRightButtonDoubleClick',\n"
            "             'OnMouseMiddleButtonDown', 'OnMouseMiddleButtonUp', 'OnKeyDown', 'OnKeyUp',\n"
            "             'OnPressEscapeKey', 'OnPressExitKey'):\n"
            "    w.answers[name] = 1\n"));
    CWindow* w = Window("w");
    ASSERT_TRUE(w);
    struct Case {
        std::function<bool(CWindow*)> call;
        const char* recorded;
    };
    // OnMouseLeftButtonUp has no answer in the script yet is expected true, because the left
    // release is taken whatever the handler answers.
    const Case cases[] = {
        {[](CWindow* x) { return x->OnIMETab(); }, "OnIMETab')"},
        {[](CWindow* x) { return x->OnIMEReturn(); }, "OnIMEReturn')"},
        {[](CWindow* x) { return x->OnIMEKeyDown(13); }, "OnIMEKeyDown', 13)"},
        {[](CWindow* x) { return x->OnIMEChangeCodePage(); }, "OnIMEChangeCodePage')"},
        {[](CWindow* x) { return x->OnIMEOpenCandidateList(); }, "OnIMEOpenCandidateList')"},
        {[](CWindow* x) { return x->OnIMECloseCandidateList(); }, "OnIMECloseCandidateList')"},
        {[](CWindow* x) { return x->OnIMEOpenReadingWnd(); }, "OnIMEOpenReadingWnd')"},
        {[](CWindow* x) { return x->OnIMECloseReadingWnd(); }, "OnIMECloseReadingWnd')"},
        {[](CWindow* x) { return x->OnMouseLeftButtonDown(); }, "OnMouseLeftButtonDown')"},
        {[](CWindow* x) { return x->OnMouseLeftButtonUp(); }, "OnMouseLeftButtonUp')"},
        {[](CWindow* x) { return x->OnMouseLeftButtonDoubleClick(); }, "OnMouseLeftButtonDoubleClick')"},
        {[](CWindow* x) { return x->OnMouseRightButtonDown(); }, "OnMouseRightButtonDown')"},
        {[](CWindow* x) { return x->OnMouseRightButtonUp(); }, "OnMouseRightButtonUp')"},
        {[](CWindow* x) { return x->OnMouseRightButtonDoubleClick(); }, "OnMouseRightButtonDoubleClick')"},
        {[](CWindow* x) { return x->OnMouseMiddleButtonDown(); }, "OnMouseMiddleButtonDown')"},
        {[](CWindow* x) { return x->OnMouseMiddleButtonUp(); }, "OnMouseMiddleButtonUp')"},
        {[](CWindow* x) { return x->OnKeyDown(30); }, "OnKeyDown', 30)"},
        {[](CWindow* x) { return x->OnKeyUp(31); }, "OnKeyUp', 31)"},
        {[](CWindow* x) { return x->OnPressEscapeKey(); }, "OnPressEscapeKey')"},
        {[](CWindow* x) { return x->OnPressExitKey(); }, "OnPressExitKey')"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.call(w)) << c.recorded;
        // Calls() shows only the call made since the previous read, with its arguments, in
        // Python's tuple form.
        EXPECT_EQ(Calls(), std::string("[('w', '") + c.recorded + "]");
    }

    // The notifications; hidden windows still get them.
    w->Hide();
    // These notifications reach the handler even while the window is hidden.
    w->OnSetFocus();
    w->OnKillFocus();
    w->OnMouseDrag(-4, 5);
    w->OnMouseOverIn();
    w->OnMouseOverOut();
    w->OnDrop();
    w->OnTop();
    w->OnIMEUpdate();
    w->OnMoveWindow(7, 8);
    EXPECT_EQ(Calls(),
              "[('w', 'OnSetFocus'), ('w', 'OnKillFocus'), ('w', 'OnMouseDrag', -4, 5), "
              "('w', 'OnMouseOverIn'), ('w', 'OnMouseOverOut'), ('w', 'OnDrop'), ('w', 'OnTop'), "
              "('w', 'OnIMEUpdate'), ('w', 'OnMoveWindow', 7, 8)]");

    // Frame events only while shown; the base's silent operations call nothing.
    w->OnRender();
    w->OnUpdate();
    // OnMouseOver, OnChangePosition and SetColor call nothing on the handler even when shown.
    w->OnMouseOver();
    w->OnChangePosition();
    w->SetColor(0xFF0000FF);
    EXPECT_EQ(Calls(), "[]");
    w->Show();
    w->OnRender();
    w->OnUpdate();
    // Once shown, the frame events reach the handler.
    EXPECT_EQ(Calls(), "[('w', 'OnRender'), ('w', 'OnUpdate')]");
}

TEST_F(WindowHandlerTest, AnAnswerNeedsANonzeroNumber) {
    ASSERT_TRUE(
        Run("w = window('w')\n"
            "def fail(*args): raise ValueError('handler fault')\n"
            "w.actions['OnKeyUp'] = fail\n"
            "w.answers['OnKeyDown'] = 0\n"
            "w.answers['OnIMETab'] = 'yes'\n"
            "w.answers['OnMouseLeftButtonUp'] = 0\n"));
    CWindow* w = Window("w");
    ErrorStreamCapture errors;
    // Each of these declines: a zero answer, a non-number, no answer at all, or a handler that
    // raises.
    EXPECT_FALSE(w->OnKeyDown(1)) << "zero";
    EXPECT_FALSE(w->OnIMETab()) << "not a number";
    EXPECT_FALSE(w->OnPressExitKey()) << "None";
    EXPECT_FALSE(w->OnKeyUp(1)) << "raised";
    EXPECT_TRUE(w->OnMouseLeftButtonUp()) << "the left release is always taken";
    // The exception raised by the handler is reported on the error stream.
    EXPECT_NE(errors.Text().find("ValueError: handler fault"), std::string::npos);

    // A handler without the method is simply not asked.
    ASSERT_TRUE(Run("class Plain(object): pass\nplain = Plain()\nplain.handle = uitest.Register(plain, 'UI')\n"));
    CWindow* plain = Window("plain");
    ASSERT_TRUE(plain);
    // A handler object without the named methods is not asked, and the event declines.
    EXPECT_FALSE(plain->OnKeyDown(1));
    // The notification has nowhere to go.
    plain->OnSetFocus();
}

}  // namespace

namespace {

class WindowOutlineTest : public graphicstest::GraphicDeviceFixture {};

TEST_F(WindowOutlineTest, OutlineSwitchDrawsAWhiteBoxOverEachShownWindow) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    Probe root("root", nullptr, 10, 20, 30, 40);
    Probe hidden("hidden", &root, 0, 0, 5, 5);
    hidden.Hide();

    CScreen::Begin();
    Device().ClearCalls();
    root.Render();
    // With the switch off, rendering draws nothing.
    EXPECT_EQ(Device().Count(D3DCall::DrawPrimitive), 0u);

    CWindow::SetOutlineFlag(true);
    root.Render();
    // The switch is static and shared by every window; turning it off keeps it from reaching later
    // tests.
    CWindow::SetOutlineFlag(false);
    CScreen::End();

    // One box is drawn, for root only; the hidden child draws none.
    ASSERT_EQ(Device().Count(D3DCall::DrawPrimitive), 1u);
    const std::vector<SPDTVertex> box = Device().Last(D3DCall::DrawPrimitive)->Vertices<SPDTVertex>();
    ASSERT_EQ(box.size(), 8u);
    EXPECT_EQ(box[0].position.x, 10.0f);
    EXPECT_EQ(box[0].position.y, 20.0f);
    // Vertex 5 is the far corner: 10 + 30 and 20 + 40.
    EXPECT_EQ(box[5].position.x, 40.0f);
    EXPECT_EQ(box[5].position.y, 60.0f);
    // Every vertex of the box is opaque white.
    for (const SPDTVertex& v : box) EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
}

}  // namespace
