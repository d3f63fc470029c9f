// The safe box and mall stores through the "safebox" module as their windows read them: the sizes
// the server's rows give, the checked slots with their error lines, the socket and attribute
// indexes, missing arguments, Close keeping the contents, and the refresh request.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "client/features/PythonSafeBox.h"
#include "client/features/PythonSafeBoxModule.h"
#include "client/features/tests/FakeGameSenders.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptCases.h"
#include "tests/support/ScriptHost.h"

namespace {

// Builds an item with every field set to a recognisable value. The transmutation lies above the
// signed 32-bit range, and flags 0x21 read back as 33.
TItemSlotData Item(uint32_t vnum, uint8_t count) {
    TItemSlotData item;
    item.vnum = vnum;
    item.count = count;
    item.bind = 7;
    item.transmutation = 4000000000u;
    item.flags = 0x21;
    item.sockets[2] = 99;
    item.attributes[6] = {5, -12};
    return item;
}

// Each test gets a fresh store and a script host that imports the module as s.
class SafeBoxModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Run("import safebox as s\n")); }

    // Runs each script case through the shared helper, passing the error text the store writes for
    // a bad slot.
    static void RunCases(const SScriptCase* cases, size_t count) { RunScriptCases(cases, count, "Strange slot index"); }

    CPythonSafeBox store;
    // Declared after the store, so the host is built after it and destroyed before it.
    testsupport::ScriptHost host{initsafebox};
};

TEST_F(SafeBoxModuleTest, TheWindowsReadTheOpenedStores) {
    store.SetMoney(500);
    // Three rows open 15 slots, five to a row. Opening also resets the 500 set just before to 0.
    store.OpenSafeBox(3);
    store.SetItemData(0, Item(11, 2));
    store.SetItemData(14, Item(12, 200));
    store.SetItemData(15, Item(13, 1));  // past the 15 slots: refused
    // Two rows give the mall 10 slots. Slot 9 is set and then deleted, so it reads 0 below.
    store.OpenMall(2);
    store.SetMallItemData(9, Item(21, 3));
    store.DelMallItemData(9);
    store.SetMallItemData(4, Item(22, 4));

    // Socket index 3 or -1 answers None. Attribute index 7 or -1 answers (0, 0). A bad slot also
    // writes its error line. A missing integer raises TypeError, except in the attribute getters,
    // which answer None.
    const SScriptCase cases[] = {
        {"(s.SAFEBOX_SLOT_X_COUNT, s.SAFEBOX_SLOT_Y_COUNT, s.SAFEBOX_PAGE_SIZE)", "(5, 9, 45)", nullptr},
        // Opening set the money back to 0.
        {"(s.GetCurrentSafeboxSize(), s.GetMoney(), s.isOpen(), s.GetMallSize())", "(15, 0, 1, 10)", nullptr},
        {"(s.GetItemID(0), s.GetItemCount(0), s.GetItemFlags(0), s.GetItemBind(0))", "(11, 2, 33, 7)", nullptr},
        {"(s.GetItemID(14), s.GetItemCount(14), s.GetItemTransmutation(14))", "(12, 200, 4000000000)", nullptr},
        {"s.GetItemID(15)", "None", "CPythonSafeBox::GetItemData(dwSlotIndex=15) - Strange slot index"},
        {"s.GetItemCount(-1)", "None", "CPythonSafeBox::GetItemData(dwSlotIndex=-1) - Strange slot index"},
        {"(s.GetItemTorvaSocket(0, 2), s.GetItemTorvaSocket(0, 3), s.GetItemTorvaSocket(0, -1))", "(99, None, None)",
         nullptr},
        {"s.GetItemTorvaSocket(15, 0)", "None", "GetItemData(dwSlotIndex=15)"},
        {"(s.GetItemAttribute(0, 6), s.GetItemAttribute(0, 7), s.GetItemAttribute(0, -1))",
         "((5, -12), (0, 0), (0, 0))", nullptr},
        {"s.GetItemAttribute(20, 0)", "(0, 0)", "GetItemData(dwSlotIndex=20)"},
        {"(s.GetMallItemID(9), s.GetMallItemID(4), s.GetMallItemCount(4), s.GetMallItemBind(4))", "(0, 22, 4, 7)",
         nullptr},
        {"(s.GetMallItemTorvaSocket(4, 2), s.GetMallItemAttribute(4, 6), s.GetMallItemTransmutation(4))",
         "(99, (5, -12), 4000000000)", nullptr},
        {"s.GetMallItemID(10)", "None", "CPythonSafeBox::GetMallSlotItemID(dwSlotIndex=10) - Strange slot index"},
        // Missing integers: the bad-argument error, the attribute getters None.
        {"s.GetItemID()", "<exceptions.TypeError>", nullptr},
        {"s.GetMallItemTorvaSocket(4)", "<exceptions.TypeError>", nullptr},
        {"(s.GetItemAttribute(0), s.GetMallItemAttribute())", "(None, None)", nullptr},
        // Close lowers the flag only.
        {"(s.Close(), s.isOpen(), s.GetItemID(0), s.GetCurrentSafeboxSize())", "(None, 0, 11, 15)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(SafeBoxModuleTest, AMallOfNoRowsHasNoSlots) {
    // With no rows the mall has no slots, so slot 0 is already refused.
    store.OpenMall(0);
    const SScriptCase cases[] = {
        {"s.GetMallSize()", "0", nullptr},
        {"s.GetMallItemID(0)", "None", "CPythonSafeBox::GetMallSlotItemID(dwSlotIndex=0) - Strange slot index"},
        {"s.GetMallItemAttribute(0, 0)", "(0, 0)", "GetMallSlotItemID(dwSlotIndex=0)"},
        // The mall does not open the safe box.
        {"s.isOpen()", "0", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(SafeBoxModuleTest, BadSlotsChangeNothingAndWriteTheirLine) {
    // One row each gives five slots, so slot 5 lies past the end of both the safe box and the
    // mall.
    store.OpenSafeBox(1);
    store.OpenMall(1);
    store.SetItemData(2, Item(11, 1));
    store.SetMallItemData(3, Item(12, 1));
    const struct {
        void (*call)(CPythonSafeBox&);
        const char* line;
    } cases[] = {
        {[](CPythonSafeBox& s) { s.SetItemData(5, Item(1, 1)); }, "SetItemData(dwSlotIndex=5) - Strange slot index"},
        {[](CPythonSafeBox& s) { s.DelItemData(5); }, "DelItemData(dwSlotIndex=5) - Strange slot index"},
        {[](CPythonSafeBox& s) { s.SetMallItemData(5, Item(1, 1)); }, "SetMallItemData(dwSlotIndex=5) - Strange"},
        {[](CPythonSafeBox& s) { s.DelMallItemData(5); }, "DelMallItemData(dwSlotIndex=5) - Strange slot index"},
        {[](CPythonSafeBox& s) {
             uint32_t vnum = 0;
             EXPECT_FALSE(s.GetSlotItemID(5, &vnum));
         },
         "GetSlotItemID(dwSlotIndex=5) - Strange slot index"},
    };
    // Each case captures the error stream around one bad call and looks for the line naming the
    // method and the slot.
    for (const auto& c : cases) {
        testsupport::ErrorStreamCapture capture;
        c.call(store);
        EXPECT_NE(capture.Text().find(c.line), std::string::npos) << c.line;
    }
    uint32_t vnum = 0;
    // The good slots set before still read back, and the safe box keeps its five slots.
    EXPECT_TRUE(store.GetSlotItemID(2, &vnum));
    EXPECT_EQ(vnum, 11u);
    EXPECT_TRUE(store.GetMallSlotItemID(3, &vnum));
    EXPECT_EQ(vnum, 12u);
    EXPECT_EQ(store.GetCurrentSafeboxSize(), 5);
}

TEST_F(SafeBoxModuleTest, TheRefreshGoesToTheGameConnection) {
    // With no fake senders alive, the refresh answers None. Once one exists, both calls reach it
    // and are counted.
    EXPECT_EQ(testsupport::EvalOutcome("s.safeboxRefreshPy()"), "None");  // no connection: nothing
    CFakeGameSenders senders;
    EXPECT_EQ(testsupport::EvalOutcome("(s.safeboxRefreshPy(), s.safeboxRefreshPy())"), "(None, None)");
    EXPECT_EQ(senders.safeboxRefreshes, 2);
}

}  // namespace
