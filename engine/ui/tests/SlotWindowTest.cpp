/*
 * Tests the slot and grid-slot windows through a fixture that adds a fixed-step application clock,
 * pointer helpers and Python recorder windows built by kSlotScript on top of ScriptedWindowsTest.
 * Tests that need events to flow through the window manager register windows with wndMgr and drive
 * them with RunMouse* calls, reading the handler calls back through Calls(), which empties the
 * record, so a bare Calls() discards everything before an action. Other tests construct
 * CSlotWindow or CGridSlotWindow directly with no parent and place the pointer with
 * SetMousePosition before asking which cells it picks. Cool-time tests step the timer frame by
 * frame instead of waiting on real time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/Timer.h"
#include "engine/ui/AniImageBox.h"
#include "engine/ui/GridSlotWindow.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/SlotWindow.h"
#include "engine/ui/SlotWindowParts.h"
#include "engine/ui/tests/ScriptedWindows.h"

using UI::CGridSlotWindow;
using UI::CSlotWindow;

namespace {

// Slot windows made through wndMgr whose handler records every call (see ScriptedWindows.h).
const char* const kSlotScript =
    "import wndMgr\n"
    "made = []\n"
    "class SlotRecorder(Recorder):\n"
    "    def __init__(self, name, grid=False, x=0, y=0, width=0, height=0):\n"
    "        self.name = name\n"
    "        self.answers = {}\n"
    "        self.actions = {}\n"
    "        register = wndMgr.RegisterGridSlotWindow if grid else wndMgr.RegisterSlotWindow\n"
    "        self.handle = register(self, 'UI')\n"
    "        wndMgr.SetName(self.handle, name)\n"
    "        wndMgr.SetWindowPosition(self.handle, x, y)\n"
    "        wndMgr.SetWindowSize(self.handle, width, height)\n"
    "        wndMgr.Show(self.handle)\n"
    "        made.append(self)\n"
    "mouse = Recorder('mouse')\n"
    "wndMgr.SetMouseHandler(mouse)\n";

// Each test gets its own clock and its own recorder windows; every SlotRecorder is kept in the
// script's `made` list so TearDown can destroy all of them.
class SlotWindowTest : public uitest::ScriptedWindowsTest {
protected:
    // The base SetUp comes first because kSlotScript subclasses Recorder and calls wndMgr; the
    // timer leaves real-time mode so Advance moves it by whole frames and results do not depend on
    // how fast the test runs.
    void SetUp() override {
        ScriptedWindowsTest::SetUp();
        timer = std::make_unique<CTimer>();
        timer->SetRealTimeMode(false);
        ASSERT_TRUE(Run(kSlotScript));
    }
    // The recorder windows are destroyed while the base fixture still stands, so the manager is
    // present when they go; the timer is dropped last.
    void TearDown() override {
        Run("for w in made: wndMgr.Destroy(w.handle)\n");
        ScriptedWindowsTest::TearDown();
        timer.reset();
    }
    // Answers null when the expression names no window or the window is not a slot window, so
    // tests can ASSERT_TRUE the result; the IsType check is what makes the static_cast below
    // sound.
    CSlotWindow* Slots(const std::string& recorder) {
        UI::CWindow* window = Window(recorder);
        return window && window->IsType(CSlotWindow::Type()) ? static_cast<CSlotWindow*>(window) : nullptr;
    }
    CGridSlotWindow* Grid(const std::string& recorder) {
        UI::CWindow* window = Window(recorder);
        return window && window->IsType(CGridSlotWindow::Type()) ? static_cast<CGridSlotWindow*>(window) : nullptr;
    }
    // Fixed frames of the application clock until that many more seconds have passed.
    void Advance(float seconds) {
        // The loop stops at the first frame at or past `end`, so the clock can overshoot by up to
        // one frame; Advance(0.3f) therefore reaches slightly more than 0.3 s, which is why the
        // cool-time test compares with a tolerance.
        const float end = timer->GetCurrentSecond() + seconds;
        while (timer->GetCurrentSecond() < end) timer->Advance();
    }
    // The move comes first so the manager has picked the window under the pointer before the
    // press; press and release at the same point make a click without a drag.
    void Click(int x, int y) {
        manager->RunMouseMove(x, y);
        manager->RunMouseLeftButtonDown(x, y);
        manager->RunMouseLeftButtonUp(x, y);
    }
    // Slot numbers of the cells, as "0 1 5".
    static std::string Numbers(const std::vector<CSlotWindow::TSlot*>& cells) {
        // The separator is added only once `text` holds something, so an empty list gives "" and
        // slots 0, 1 and 5 give "0 1 5".
        std::string text;
        for (const CSlotWindow::TSlot* cell : cells)
            text += (text.empty() ? "" : " ") + std::to_string(cell->slotNumber);
        return text;
    }

    // Created in SetUp in non-real-time mode and released after the base TearDown.
    std::unique_ptr<CTimer> timer;
};

// The window sits at (100, 100); slot 0 covers local x 0..32 and slot 1 local x 40..72, and slot 0
// holds item 27 one cell wide and two high, so it reaches local y 64.
TEST_F(SlotWindowTest, PointerEventsNameTheSlotUnderThePointer) {
    ASSERT_TRUE(
        Run("s = SlotRecorder('s', x=100, y=100, width=200, height=100)\n"
            "wndMgr.AppendSlot(s.handle, 0, 0, 0, 32, 32)\n"
            "wndMgr.AppendSlot(s.handle, 1, 40, 0, 32, 32)\n"
            "wndMgr.SetSlot(s.handle, 0, 27, 1, 2, 0)\n"));
    // Drops the calls made while the window was built and shown.
    Calls();
    // A one-by-two item makes its slot answer over both cells (local y 50).
    manager->RunMouseMove(110, 150);
    EXPECT_EQ(Calls(), "[('s', 'OnMouseOverIn'), ('s', 'OnOverInItem', 0)]");
    manager->RunMouseMove(132, 120);  // the right edge still counts
    EXPECT_EQ(Calls(), "[]") << "the same slot is announced once";
    Click(110, 150);
    EXPECT_EQ(Calls(), "[('s', 'OnSelectItemSlot', 0)]");
    // Local (10, 10) is slot 0's first cell, which holds the item, so the double click uses it.
    manager->RunMouseLeftButtonDoubleClick(110, 110);
    EXPECT_EQ(Calls(), "[('s', 'OnUseSlot', 0)]");

    // Local (50, 10) falls inside slot 1, which holds no item, so only the hover over slot 0 ends.
    manager->RunMouseMove(150, 110);  // the empty slot 1
    EXPECT_EQ(Calls(), "[('s', 'OnOverOutItem')]");
    // On an empty slot the left press selects, the right press unselects, and the double click
    // records nothing.
    manager->RunMouseLeftButtonDown(150, 110);
    manager->RunMouseRightButtonDown(150, 110);
    manager->RunMouseLeftButtonDoubleClick(150, 110);
    EXPECT_EQ(Calls(), "[('s', 'OnSelectEmptySlot', 1), ('s', 'OnUnselectEmptySlot', 1)]");
    // The right press on the item slot unselects it without first announcing a hover, since no
    // move was made.
    manager->RunMouseRightButtonDown(110, 110);
    EXPECT_EQ(Calls(), "[('s', 'OnUnselectItemSlot', 0)]");

    // A locked item slot is picked as empty; one without mouse events takes nothing.
    Run("wndMgr.LockSlot(s.handle, 0)\n");
    manager->RunMouseLeftButtonDown(110, 110);
    EXPECT_EQ(Calls(), "[('s', 'OnSelectEmptySlot', 0)]");
    Run("wndMgr.SetCantMouseEventSlot(s.handle, 0)\n");
    manager->RunMouseLeftButtonDown(110, 110);
    manager->RunMouseRightButtonDown(110, 110);
    manager->RunMouseLeftButtonDoubleClick(110, 110);
    EXPECT_EQ(Calls(), "[]");

    // A press beside every slot drops the carried icon.
    manager->RunMouseLeftButtonDown(250, 150);
    EXPECT_EQ(Calls(), "[('mouse', 'DeattachObject')]");
}

// Window a's handler attaches an icon whenever an item slot is selected, so pressing slot 0 starts
// carrying; window b at y 200 has slot 10 at local x 0 and slot 11 at local x 40, and slot 11
// takes no mouse events.
TEST_F(SlotWindowTest, ACarriedIconIsDroppedOnTheSlotUnderThePointer) {
    ASSERT_TRUE(
        Run("a = SlotRecorder('a', x=0, y=0, width=100, height=40)\n"
            "wndMgr.AppendSlot(a.handle, 0, 0, 0, 32, 32)\n"
            "wndMgr.SetSlot(a.handle, 0, 5, 1, 1, 0)\n"
            "b = SlotRecorder('b', x=0, y=200, width=100, height=40)\n"
            "for n, x in ((10, 0), (11, 40)): wndMgr.AppendSlot(b.handle, n, x, 0, 32, 32)\n"
            "wndMgr.SetCantMouseEventSlot(b.handle, 11)\n"
            "a.actions['OnSelectItemSlot'] = lambda n: wndMgr.AttachIcon(1, 5, n, 1, 1)\n"));
    // The move first lets the manager pick window a and slot 0 before the press.
    manager->RunMouseMove(10, 10);
    manager->RunMouseLeftButtonDown(10, 10);
    EXPECT_TRUE(manager->IsAttaching());
    EXPECT_EQ(Calls(),
              "[('a', 'OnMouseOverIn'), ('a', 'OnOverInItem', 0), ('a', 'OnSelectItemSlot', 0), "
              "('a', 'OnOverOutItem')]")
        << "picking an item up ends its hover";

    // The release goes to the window under the pointer, which names its slot.
    manager->RunMouseMove(10, 210);
    // The icon is still attached after this drop, which the next two steps rely on.
    manager->RunMouseLeftButtonUp(10, 210);
    EXPECT_EQ(Calls(), "[('b', 'OnMouseOverIn'), ('b', 'OnSelectEmptySlot', 10)]");

    // Over a slot without mouse events the release is swallowed.
    manager->RunMouseLeftButtonDown(10, 210);
    manager->RunMouseMove(50, 210);
    Calls();
    manager->RunMouseLeftButtonUp(50, 210);
    EXPECT_EQ(Calls(), "[]");

    // Beside every slot it drops the icon; without dragging nothing is dropped at all.
    manager->RunMouseLeftButtonDown(10, 210);
    Calls();
    manager->RunMouseMove(90, 230);
    manager->RunMouseLeftButtonUp(90, 230);
    EXPECT_EQ(Calls(), "[('mouse', 'DeattachObject')]");
    EXPECT_FALSE(manager->IsAttaching());
    // A fresh icon, then a press and a release 4 px away with no move reported in between, so the
    // manager sees no drag and no drop.
    Run("wndMgr.AttachIcon(1, 5, 0, 1, 1)\n");
    manager->RunMouseMove(10, 210);
    manager->RunMouseLeftButtonDown(10, 210);
    Calls();
    manager->RunMouseLeftButtonUp(14, 214);
    EXPECT_EQ(Calls(), "[]");
}

// SetSlotCoolTime with 10.0 and 9.5 leaves half a second to run: after 0.3 s the start lies about
// 9.8 s back, and after another 0.3 s the cool time is over.
TEST_F(SlotWindowTest, CoolTimeEndsOnceAndOnlyWhileDrawn) {
    ASSERT_TRUE(
        Run("s = SlotRecorder('s', width=100, height=40)\n"
            "for n in (0, 1): wndMgr.AppendSlot(s.handle, n, n * 40, 0, 32, 32)\n"
            "for n in (0, 1): wndMgr.SetSlot(s.handle, n, 1, 1, 1, 0)\n"
            "wndMgr.SetSlotCoolTime(s.handle, 0, 10.0, 9.5)\n"));
    CSlotWindow* slots = Slots("s");
    ASSERT_TRUE(slots);
    Advance(0.3f);
    // Render is what checks the cool time, so each step renders after advancing the clock.
    manager->Render();
    EXPECT_FLOAT_EQ(slots->GetSlot(0)->coolTimeDuration, 10.0f) << "still cooling";
    EXPECT_NEAR(timer->GetCurrentSecond() - slots->GetSlot(0)->coolTimeStart, 9.8f, 0.02f);

    Advance(0.3f);
    manager->Render();
    // Both fields are reset to zero once the end is seen while drawing.
    EXPECT_EQ(slots->GetSlot(0)->coolTimeDuration, 0.0f);
    EXPECT_EQ(slots->GetSlot(0)->coolTimeStart, 0.0f);
    const UI::CAniImageBox* effect = slots->GetSlot(0)->finishEffect;
    ASSERT_TRUE(effect) << "the end seen in time plays the finish effect";
    EXPECT_TRUE(effect->IsShow());
    EXPECT_EQ(effect->GetDelay(), 2);
    // One loop (two updates, drawn with the slot) queues it; the window's next update deletes it.
    manager->Render();
    // The render plays the effect's last frames and the update that follows removes it, leaving
    // the slot's pointer null.
    manager->Update();
    EXPECT_EQ(slots->GetSlot(0)->finishEffect, nullptr);

    // A hidden window does not draw, so its slot's cool time ends when it is drawn again.
    Run("wndMgr.SetSlotCoolTime(s.handle, 1, 10.0, 9.5)\nwndMgr.Hide(s.handle)\n");
    // 2.5 s pass while hidden, far past the end, yet the render draws nothing and the duration
    // stays 10.
    Advance(2.5f);
    manager->Render();
    EXPECT_FLOAT_EQ(slots->GetSlot(1)->coolTimeDuration, 10.0f);
    Run("wndMgr.Show(s.handle)\n");
    manager->Render();
    EXPECT_EQ(slots->GetSlot(1)->coolTimeDuration, 0.0f);
    EXPECT_EQ(slots->GetSlot(1)->finishEffect, nullptr) << "an end seen late plays nothing";
}

// Both windows hold a one-wide item, three cells high in `tall` and four in `taller`, and activate
// the same effect.
TEST_F(SlotWindowTest, ActivationEffectsFollowTheItemHeight) {
    ASSERT_TRUE(
        Run("tall = SlotRecorder('tall', width=40, height=160)\n"
            "taller = SlotRecorder('taller', width=40, height=160)\n"
            "for w, h in ((tall, 3), (taller, 4)):\n"
            "    wndMgr.AppendSlot(w.handle, 0, 0, 0, 32, 32)\n"
            "    wndMgr.SetSlot(w.handle, 0, 1, 1, h, 0)\n"
            "    wndMgr.ActivateSlot(w.handle, 0)\n"
            "    wndMgr.ActivateEffect(w.handle, 0, 1.0, 0.0, 0.0, 1.0)\n"));
    manager->Render();
    const CSlotWindow* tall = Slots("tall");
    const CSlotWindow* taller = Slots("taller");
    ASSERT_TRUE(tall && taller);
    // The shared effects and the slot's own ones are indexed by cell count, 1 to 3; only the one
    // matching the item's height is shown, so a four-high item shows none.
    for (int cells = 1; cells <= 3; ++cells) {
        ASSERT_TRUE(tall->GetSharedActiveEffect(cells)) << "activating makes all three";
        EXPECT_EQ(tall->GetSharedActiveEffect(cells)->IsShow(), cells == 3) << cells;
        EXPECT_EQ(tall->GetSlot(0)->activeEffects[cells - 1]->IsShow(), cells == 3) << cells;
        EXPECT_FALSE(taller->GetSharedActiveEffect(cells)->IsShow()) << "no effect for four cells";
        EXPECT_FALSE(taller->GetSlot(0)->activeEffects[cells - 1]->IsShow());
    }
    Run("wndMgr.DeactivateEffect(tall.handle, 0)\n");
    // Deactivating deletes the slot's effect, not just hides it.
    EXPECT_EQ(tall->GetSlot(0)->activeEffects[2], nullptr);
}

TEST_F(SlotWindowTest, CountsAndPlusSignsAreNumberLinesOfTheSlot) {
    // A window built without a parent or manager registration; its slot methods work alone.
    CSlotWindow window(nullptr);
    window.AppendSlot(0, 0, 0, 32, 32);
    const struct {
        int type;
        int count;
        const char* text;
    } kCases[] = {{0, 25, "25"}, {1, 5, "m5"}, {2, 7, "g7"}, {3, 9, "p"}, {9, 4, "4"}};
    // Each case replaces the count of the same slot, so one count line is reused and its text is
    // checked per type; unlisted type 9 shows the bare number.
    for (const auto& c : kCases) {
        window.SetSlotCountNew(0, c.type, c.count);
        ASSERT_TRUE(window.GetSlot(0)->countLine);
        EXPECT_EQ(window.GetSlot(0)->countLine->GetNumber(), c.text) << c.type;
    }
    EXPECT_TRUE(window.GetSlot(0)->countLine->IsShow());
    // A count of zero removes the count line altogether.
    window.SetSlotCount(0, 0);
    EXPECT_EQ(window.GetSlot(0)->countLine, nullptr);

    window.AppendPlusOnSlot(0, 3, -2);
    ASSERT_TRUE(window.GetSlot(0)->plusLine);
    EXPECT_EQ(window.GetSlot(0)->plusLine->GetNumber(), "+");
    EXPECT_EQ(window.GetSlot(0)->plusLine->GetPath(), "d:/dorn work/ui/public/number2/");
    // Zeros remove the plus line as a zero count removes the count line.
    window.AppendPlusOnSlot(0, 0, 0);
    EXPECT_EQ(window.GetSlot(0)->plusLine, nullptr);
    window.SetSlotCount(0, 3);
    window.ClearSlot(0);
    EXPECT_TRUE(window.GetSlot(0)->countLine) << "clearing a slot keeps its count line";
}

// The window sits at (100, 100) with slots at local x 0 and 40; only slot 1 holds an item and only
// slot 1 gets a cover button.
TEST_F(SlotWindowTest, SlotAndCoverButtonsReportToTheirWindow) {
    ASSERT_TRUE(
        Run("s = SlotRecorder('s', x=100, y=100, width=200, height=100)\n"
            "for n in (0, 1): wndMgr.AppendSlot(s.handle, n, n * 40, 0, 32, 32)\n"
            "wndMgr.SetSlot(s.handle, 1, 8, 1, 1, 0)\n"
            "wndMgr.AppendSlotButton(s.handle, 'up.sub', 'over.sub', 'down.sub')\n"
            "wndMgr.SetCoverButton(s.handle, 1, 'up.sub', 'over.sub', 'down.sub', 'off.sub', 0, 1)\n"
            "wndMgr.ShowSlotButton(s.handle, 0)\n"));
    CSlotWindow* slots = Slots("s");
    ASSERT_TRUE(slots);
    // Three children: one slot button per slot and the single cover.
    EXPECT_EQ(slots->GetChildCount(), 3u);
    UI::CWindow* button = slots->GetSlot(0)->slotButton;
    UI::CWindow* cover = slots->GetSlot(1)->coverButton;
    EXPECT_TRUE(button->IsShow());
    EXPECT_FALSE(slots->GetSlot(1)->slotButton->IsShow());
    // The button sits 1 px right and 19 px down from slot 0's top-left corner at (100, 100).
    EXPECT_EQ(button->GetRect().left, 101);
    EXPECT_EQ(button->GetRect().top, 119);
    EXPECT_EQ(slots->GetChildren().back(), slots->GetSlot(1)->slotButton) << "the slot button stays above the cover";
    // Without images the buttons have no size; give them one to press them.
    button->SetSize(20, 10);
    cover->SetSize(32, 32);
    manager->Render();  // places the cover over its slot
    // After the render the cover's left edge matches slot 1's, 100 + 40.
    EXPECT_EQ(cover->GetRect().left, 140);

    Calls();
    // (105, 122) lies inside the 20 by 10 button starting at (101, 119).
    Click(105, 122);
    EXPECT_EQ(Calls(), "[('s', 'OnPressedSlotButton', 0)]");
    // A cover without the left button passes the press to its slot.
    Click(150, 110);
    // (150, 110) lies on the cover over slot 1, but the item slot receives the hover and the
    // select.
    EXPECT_EQ(Calls(), "[('s', 'OnOverInItem', 1), ('s', 'OnSelectItemSlot', 1)]");

    Run("wndMgr.ClearAllSlot(s.handle)\n");
    // Clearing every slot removes the buttons and the cover as children too.
    EXPECT_EQ(slots->GetChildCount(), 0u);
    manager->Update();
}

// Slot 3 stays empty; slot 4 holds item 9, one wide and three high, with a cool time running.
TEST_F(SlotWindowTest, SlotStatesSelectionAndClearing) {
    CSlotWindow window(nullptr);
    window.AppendSlot(3, 0, 0, 32, 32);
    window.AppendSlot(4, 32, 0, 32, 32);
    window.SetSlot(4, 9, 1, 3, nullptr);
    window.SetSlotCoolTime(4, 5.0f);

    // UnlockSlot flips the lock bit: on a free slot it sets SLOT_STATE_LOCK, and below it clears
    // that bit while keeping the disable and cover bits.
    window.UnlockSlot(3);
    EXPECT_EQ(window.GetSlot(3)->state, CSlotWindow::SLOT_STATE_LOCK) << "unlocking an unlocked slot locks it";
    window.DisableSlot(3);
    window.SetAlwaysRenderCoverButton(3, true);
    window.UnlockSlot(3);
    EXPECT_EQ(window.GetSlot(3)->state,
              DWORD{CSlotWindow::SLOT_STATE_DISABLE | CSlotWindow::SLOT_STATE_ALWAYS_RENDER_COVER});
    window.LockSlot(99);  // no such slot: nothing

    // Selection toggles and skips empty slots; GetSelectedSlotNumber answers -1 for any index
    // outside the selected list.
    window.SelectSlot(3);
    EXPECT_EQ(window.GetSelectedSlotCount(), 0) << "an empty slot is never selected";
    window.SelectSlot(4);
    EXPECT_TRUE(window.IsSelectedSlot(4));
    EXPECT_EQ(window.GetSelectedSlotNumber(0), 4);
    EXPECT_EQ(window.GetSelectedSlotNumber(1), -1);
    EXPECT_EQ(window.GetSelectedSlotNumber(-1), -1);
    window.SelectSlot(4);
    EXPECT_EQ(window.GetSelectedSlotCount(), 0) << "selecting again unselects";

    // The same item again keeps its size; another item is placed anew.
    window.SetSlot(4, 9, 2, 2, nullptr);
    EXPECT_EQ(window.GetSlot(4)->itemHeight, 3);
    window.SetSlot(4, 10, 2, 2, nullptr);
    EXPECT_EQ(window.GetSlot(4)->itemHeight, 2);
    EXPECT_EQ(window.GetSlot(4)->coolTimeDuration, 0.0f);

    // Clearing restores the defaults: no item, no origin slot, one cell wide.
    window.ClearSlot(4);
    const CSlotWindow::TSlot* cleared = window.GetSlot(4);
    EXPECT_FALSE(cleared->hasItem);
    EXPECT_EQ(cleared->originSlotNumber, -1);
    EXPECT_EQ(cleared->itemWidth, 1);

    window.SetSlotStyle(CSlotWindow::SLOT_STYLE_NONE);
    window.SetUseMode(true);
    // ClearAllSlot also returns the window's style to pick-up and turns use mode off.
    window.ClearAllSlot();
    EXPECT_EQ(window.GetSlotCount(), 0);
    EXPECT_EQ(window.GetSlotStyle(), CSlotWindow::SLOT_STYLE_PICK_UP);
    EXPECT_FALSE(window.IsUseMode());
}

// The pointer rests on slot 0's item at (5, 5) before the refresh.
TEST_F(SlotWindowTest, RefreshAnnouncesTheHoveredItemAgain) {
    ASSERT_TRUE(
        Run("s = SlotRecorder('s', width=100, height=40)\n"
            "wndMgr.AppendSlot(s.handle, 0, 0, 0, 32, 32)\n"
            "wndMgr.SetSlot(s.handle, 0, 1, 1, 1, 0)\n"));
    manager->RunMouseMove(5, 5);
    Calls();
    Run("wndMgr.RefreshSlot(s.handle)\n");
    EXPECT_EQ(Calls(), "[('s', 'OnOverOutItem'), ('s', 'OnOverInItem', 0)]");
    // (90, 5) is inside the window but beside the slot, so the hover ends and a later refresh has
    // nothing to announce.
    manager->RunMouseMove(90, 5);
    EXPECT_EQ(Calls(), "[('s', 'OnOverOutItem')]");
    Run("wndMgr.RefreshSlot(s.handle)\n");
    EXPECT_EQ(Calls(), "[]");
}

// ---- Grids

TEST_F(SlotWindowTest, ArrangeSlotLaysOutTheGridRowByRow) {
    // ArrangeSlot takes the first slot number, the column and row counts, the cell size and the
    // gaps; 5 columns by 9 rows of 32 px give 45 slots, slot 7 at row 1 column 2, i.e. (64, 32),
    // and a 160 by 288 window.
    CGridSlotWindow grid(nullptr);
    grid.ArrangeSlot(0, 5, 9, 32, 32, 0, 0);
    EXPECT_EQ(grid.GetSlotCount(), 45);
    for (int n = 0; n < 45; ++n) ASSERT_TRUE(grid.HasSlot(n)) << n;
    EXPECT_EQ(grid.GetSlot(7)->x, 64);
    EXPECT_EQ(grid.GetSlot(7)->y, 32);
    EXPECT_EQ(grid.GetWidth(), 160);
    EXPECT_EQ(grid.GetHeight(), 288);

    // Rearranging replaces the earlier slots; slot 103 is index 3, row 1 column 1, so x = 30 + 2
    // and y = 20 + 4.
    grid.ArrangeSlot(100, 2, 2, 30, 20, 2, 4);
    EXPECT_EQ(grid.GetSlotCount(), 4);
    EXPECT_EQ(grid.GetSlot(103)->x, 32);
    EXPECT_EQ(grid.GetSlot(103)->y, 24);

    // Each refused layout leaves no slots at all rather than keeping the previous grid.
    grid.ArrangeSlot(0, 100000, 100000, 32, 32, 0, 0);
    EXPECT_EQ(grid.GetSlotCount(), 0) << "a grid beyond the cell limit is refused";
    grid.ArrangeSlot(0, -1, 3, 32, 32, 0, 0);
    EXPECT_EQ(grid.GetSlotCount(), 0);

    // Clearing the slots of a grid clears its cells too.
    grid.ArrangeSlot(0, 2, 2, 32, 32, 0, 0);
    grid.ClearAllSlot();
    grid.RefreshSlot();
    manager->SetMousePosition(5, 5);
    EXPECT_TRUE(grid.GetPickedSlotList(1, 1).empty());
}

TEST_F(SlotWindowTest, CarriedIconAreasStayInsideTheGrid) {
    CGridSlotWindow grid(nullptr);
    grid.ArrangeSlot(0, 5, 9, 32, 32, 0, 0);
    const struct {
        int x, y, width, height;
        const char* cells;
    } kCases[] = {
        {5, 5, 1, 1, "0"},
        {40, 40, 2, 2, "6 11 7 12"},
        {20, 270, 2, 3, "30 35 40 31 36 41"},  // bottom row: rows 6 to 8
        {150, 5, 2, 1, "3 4"},                 // right column: shifted left
        {5, 5, 3, 3, "0 5 10 1 6 11 2 7 12"},  // top-left corner: shifted right and down
        {70, 5, 7, 1, "0 1 2 3 4"},            // wider than the grid: cut to it
        {150, 200, 5, 4, "0 1 2 3 4"},         // other heights cover row 0 only
        {159, 287, 1, 1, "44"},
        {160, 5, 1, 1, ""},  // the window's right edge is outside
        {5, 288, 1, 1, ""},
    };
    // The picked list runs column by column: a 2 by 2 area at (40, 40) starts at column 1 row 1,
    // slot 1 + 5 = 6, then 11 below it, then 7 and 12.
    for (const auto& c : kCases) {
        manager->SetMousePosition(c.x, c.y);
        EXPECT_EQ(Numbers(grid.GetPickedSlotList(c.width, c.height)), c.cells)
            << c.width << "x" << c.height << " at " << c.x << "," << c.y;
    }
}

TEST_F(SlotWindowTest, ItemsCoverCellsOnlyInsideTheGrid) {
    CGridSlotWindow grid(nullptr);
    grid.ArrangeSlot(0, 5, 9, 32, 32, 0, 0);
    // Slot 4 is in column 4 of 5, slot 40 in the last row, slot 12 at column 2 row 2.
    grid.SetSlot(4, 70, 2, 2, nullptr);   // last column: the second column would be the next row
    grid.SetSlot(40, 71, 1, 3, nullptr);  // last row: the cells below do not exist
    grid.SetSlot(12, 72, 2, 2, nullptr);
    EXPECT_EQ(grid.GetSlot(1)->originSlotNumber, 1) << "no cover until the slots are refreshed";
    EXPECT_EQ(grid.GetSlot(4)->originSlotNumber, -1);
    // The refresh fills each covered cell's originSlotNumber from the items' sizes: slot 4 covers
    // only slot 9 under it, since slot 5 opens the next row, slot 40 covers nothing below, and
    // slot 12 covers 13, 17 and 18.
    grid.RefreshSlot();

    EXPECT_EQ(grid.GetSlot(9)->originSlotNumber, 4);
    EXPECT_EQ(grid.GetSlot(5)->originSlotNumber, 5) << "slot 5 starts the next row";
    EXPECT_EQ(grid.GetSlot(5)->itemIndex, 0);
    EXPECT_EQ(grid.GetSlot(10)->originSlotNumber, 10);
    EXPECT_EQ(grid.GetSlot(40)->originSlotNumber, 40);
    for (int n : {13, 17, 18}) EXPECT_EQ(grid.GetSlot(n)->originSlotNumber, 12) << n;
}

TEST_F(SlotWindowTest, DropsAreTestedAgainstTheCellsTheyCover) {
    // Item 72 two by two at slot 0 covers cells 0, 1, 5 and 6.
    CGridSlotWindow grid(nullptr);
    grid.ArrangeSlot(0, 5, 9, 32, 32, 0, 0);
    grid.SetSlot(0, 72, 2, 2, nullptr);  // cells 0, 1, 5, 6
    CSlotWindow::TSlot* picked = nullptr;

    // A one-cell icon carrying item 9 from slot 20 is attached for the whole test and dropped at
    // its end.
    manager->AttachIcon(1, 9, 20, 1, 1);
    manager->SetMousePosition(5, 5);
    EXPECT_FALSE(grid.GetPickedSlotPointer(&picked)) << "without a refresh the covered cell has no origin";
    grid.RefreshSlot();
    manager->SetMousePosition(40, 40);

    // Another item onto a covered cell does not fit; the item itself back onto its place does.
    std::vector<CSlotWindow::TSlot*> cells = grid.GetPickedSlotList(1, 1);
    EXPECT_EQ(Numbers(cells), "6");
    // CanAttachHere takes the source slot and item index: item 9 on cell 6, held by item 72, is
    // refused, while item 72 itself from slot 0 fits back.
    EXPECT_FALSE(grid.CanAttachHere(20, 9, cells));
    EXPECT_TRUE(grid.CanAttachHere(0, 72, cells));
    manager->SetMousePosition(5, 5);
    EXPECT_TRUE(grid.CanAttachHere(20, 72, grid.GetPickedSlotList(1, 1))) << "the same item index on its first cell";
    manager->SetMousePosition(100, 100);
    // (100, 100) is column 3 row 3, empty cell 18, so any item fits.
    EXPECT_TRUE(grid.CanAttachHere(20, 9, grid.GetPickedSlotList(1, 1)));
    grid.SetSlotStyle(CSlotWindow::SLOT_STYLE_NONE);
    manager->SetMousePosition(40, 40);
    EXPECT_TRUE(grid.CanAttachHere(20, 9, cells)) << "only pick-up grids test the cells";
    grid.SetSlotStyle(CSlotWindow::SLOT_STYLE_PICK_UP);

    // The drop lands on the covering item; an icon carried from there lands on the cell itself.
    ASSERT_TRUE(grid.GetPickedSlotPointer(&picked));
    EXPECT_EQ(picked->slotNumber, 0);
    // Carrying item 72 from slot 0 instead, the pointer's own cell 6 is picked.
    manager->AttachIcon(1, 72, 0, 1, 1);
    ASSERT_TRUE(grid.GetPickedSlotPointer(&picked));
    EXPECT_EQ(picked->slotNumber, 6);

    // In use mode one cell of an item stands for all of it.
    grid.SetUseMode(true);
    // The pointer's cell 6 comes first, then every cell of the item covering it.
    EXPECT_EQ(Numbers(grid.GetPickedSlotList(1, 1)), "6 0 1 5");
    manager->DeattachIcon();
}

TEST_F(SlotWindowTest, ShapedIconsLeaveTheirGapsFree) {
    // Six loose slots numbered 1 to 6 with no window; DropShapeGaps is static and edits the list
    // in place, so each case rebuilds it.
    CSlotWindow::TSlot slots[6];
    for (int i = 0; i < 6; ++i) slots[i].slotNumber = i + 1;
    const struct {
        int index;
        const char* kept;
    } kCases[] = {{6, "1 3 4 6"}, {3, "1 2 4 5 6"}, {4, "1 3 4 5 6"}, {5, "1 2 3 4 5 6"}};
    for (const auto& c : kCases) {
        std::vector<CSlotWindow::TSlot*> cells;
        for (CSlotWindow::TSlot& slot : slots) cells.push_back(&slot);
        CGridSlotWindow::DropShapeGaps(c.index, cells);
        EXPECT_EQ(Numbers(cells), c.kept) << c.index;
    }
}

}  // namespace
