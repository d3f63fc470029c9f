// The shop store through the "shop" module: packed positions of both kinds of shop with their
// error lines, the tab checks against the tab count and 3, the flags, the stocks keyed by cell,
// the build order, missing arguments and the inventory refresh request.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "client/features/PythonShop.h"
#include "client/features/PythonShopModule.h"
#include "client/features/tests/FakeGameSenders.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptCases.h"
#include "tests/support/ScriptHost.h"

namespace {

// Sets every field to a value the script getters can tell apart: cheque price 3, buy-with item 27,
// count 200, socket 0 is 8, attribute 6 is (4, -300), and a transmutation above the signed 32-bit
// range, which scripts must read back as 4000000000.
TShopItemData Item(uint32_t vnum, uint32_t price) {
    TShopItemData item;
    item.vnum = vnum;
    item.price = price;
    item.priceCheque = 3;
    item.buyWithItem = 27;
    item.count = 200;
    item.sockets[0] = 8;
    item.attributes[6] = {4, -300};
    item.transmutation = 4000000000u;
    return item;
}

// Members are built in declaration order, so shop exists before host runs initshop, and SetUp
// imports the module as s for every case.
class ShopModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Run("import shop as s\n")); }

    static void RunCases(const SScriptCase* cases, size_t count) { RunScriptCases(cases, count, "Out of Index"); }

    CPythonShop shop;
    testsupport::ScriptHost host{initshop};
};

// A script position packs tab and slot as tab times the slot count plus slot: 130 is tab 2, slot 2
// with 64 slots a tab, and the offline 359 is tab 2, slot 119 with 120 slots; slot 64 is past the
// 64 slots, so that item is refused.
TEST_F(ShopModuleTest, PositionsPackTabAndSlot) {
    shop.SetItemDataByPos(130, Item(11, 500));
    shop.SetItemData(0, 63, Item(12, 1));
    shop.SetItemData(0, 64, Item(13, 1));  // refused
    shop.SetOfflineShopItemDataByPos(359, Item(21, 600));
    const TShopItemData* found = nullptr;
    ASSERT_TRUE(shop.GetItemData(2, 2, &found));
    EXPECT_EQ(found->vnum, 11u);
    ASSERT_TRUE(shop.GetOfflineShopItemData(2, 119, &found));
    EXPECT_EQ(found->vnum, 21u);

    // Each case gives an expression, the repr it must return and the error line it must write, or
    // null for none; 192 unpacks to tab 3, slot 0 and so does the offline 360, so both return 0
    // and name tab 3 in the error.
    const SScriptCase cases[] = {
        {"(s.SHOP_SLOT_COUNT, s.OFFLINE_SHOP_SLOT_COUNT)", "(64, 120)", nullptr},
        {"(s.GetItemID(130), s.GetItemCount(130), s.GetItemPrice(130), s.GetItemPriceCheque(130))", "(11, 200, 500, 3)",
         nullptr},
        {"(s.GetBuyWithItem(130), s.GetItemTransmutation(130), s.GetItemID(63))", "(27, 4000000000, 12)", nullptr},
        {"s.GetItemID(192)", "0", "Out of Index. tabIdx(3) must be less than 3. dwSlotPos(0) must be less than 64"},
        {"s.GetItemAttribute(192, 0)", "(0, 0)", "tabIdx(3) must be less than 3. dwSlotPos(0)"},
        {"(s.GetItemTorvaSocket(130, 0), s.GetItemTorvaSocket(130, 3), s.GetItemTorvaSocket(130, -1))", "(8, 0, 0)",
         nullptr},
        {"(s.GetItemAttribute(130, 6), s.GetItemAttribute(130, 7), s.GetItemAttribute(130, -1))",
         "((4, -300), (0, 0), (0, 0))", nullptr},
        {"(s.GetOfflineShopItemID(359), s.GetOfflineShopItemPrice(359), s.GetOfflineShopItemCount(359))",
         "(21, 600, 200)", nullptr},
        {"(s.GetOfflineShopItemTorvaSocket(359, 0), s.GetOfflineShopItemAttribute(359, 6))", "(8, (4, -300))", nullptr},
        {"(s.GetOfflineShopItemPriceCheque(359), s.GetOfflineShopItemTransmutation(359))", "(3, 4000000000)", nullptr},
        {"s.GetOfflineShopItemID(360)", "0",
         "Out of Index. tabIdx(3) must be less than 3. dwSlotPos(0) must be less than 120"},
        // Missing arguments: None without an error.
        {"(s.GetItemID(), s.GetItemTorvaSocket(130), s.GetTabName())", "(None, None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(ShopModuleTest, TabsCountAgainstTheTabCountAndThree) {
    shop.SetTabCoinType(0, CPythonShop::SHOP_COIN_TYPE_SECONDARY_COIN);
    shop.SetTabName(0, "Weapons");
    shop.SetTabName(1, "refused");  // one tab after Clear

    // The error names the limit 3 even when it is the tab count of 1 that refuses tab 1; an
    // out-of-range coin type reads 255 and a name reads None.
    const SScriptCase cases[] = {
        {"(s.GetTabCount(), s.GetTabName(0), s.GetTabCoinType(0))", "(1, 'Weapons', 1)", nullptr},
        {"s.GetTabCoinType(1)", "255", "Out of Index. tabIdx(1) must be less than 3."},
        {"s.GetTabName(1)", "None", "Out of Index. tabIdx(1) must be less than 3."},
    };
    RunCases(cases, std::size(cases));

    // A tab count above 3 still leaves tab 3 out of range.
    shop.SetTabCount(4);
    // The direct C++ calls write the same Out of Index line, caught here from the error stream.
    testsupport::ErrorStreamCapture capture;
    shop.SetTabName(3, "past");
    EXPECT_EQ(shop.GetTabName(3), nullptr);
    EXPECT_EQ(shop.GetTabCoinType(3), CPythonShop::kNoCoinType);
    EXPECT_NE(capture.Text().find("Out of Index. tabIdx(3) must be less than 3."), std::string::npos);
}

// Open with no arguments sets only the open flag, while Open(1, 1, 1) also sets the private,
// main-player private and offline flags; only Clear drops the offline flag.
TEST_F(ShopModuleTest, FlagsFollowOpenAndClose) {
    const SScriptCase cases[] = {
        {"(s.Open(), s.IsOpen(), s.IsPrivateShop(), s.IsOfflineShop())", "(None, 1, 0, 0)", nullptr},
        {"(s.Open(1, 1, 1), s.IsPrivateShop(), s.IsMainPlayerPrivateShop(), s.IsOfflineShop())", "(None, 1, 1, 1)",
         nullptr},
        // Close leaves the offline flag.
        {"(s.Close(), s.IsOpen(), s.IsPrivateShop(), s.IsMainPlayerPrivateShop(), s.IsOfflineShop())",
         "(None, 0, 0, 0, 1)", nullptr},
    };
    RunCases(cases, std::size(cases));
    shop.Clear();
    EXPECT_FALSE(shop.IsOfflineShop());
}

// Stocks are keyed by window and cell, so the third call overwrites cell 10 with price 300 and
// cheque 3, while window 2, cell 0 is a separate entry; the offline stock is held apart from the
// private one.
TEST_F(ShopModuleTest, StocksAreKeyedByCellAndBuiltInDisplayOrder) {
    ASSERT_TRUE(
        host.Run("s.AddPrivateShopItemStock(1, 10, 7, 100, 1)\n"
                 "s.AddPrivateShopItemStock(1, 4, 2, 200, 2)\n"
                 "s.AddPrivateShopItemStock(1, 10, 5, 300, 3)\n"  // replaces cell 10
                 "s.AddPrivateShopItemStock(2, 0, 7, 400, 4)\n"   // another window
                 "s.AddOfflineShopItemStock(1, 10, 1, 900, 9)\n"));
    const SScriptCase cases[] = {
        {"(s.GetPrivateShopItemPrice(1, 10), s.GetPrivateShopItemPriceCheque(1, 10))", "(300, 3)", nullptr},
        {"(s.GetPrivateShopItemPrice(1, 11), s.GetPrivateShopItemPriceCheque(3, 10))", "(0, 0)", nullptr},
        {"(s.GetOfflineShopItemPrice2(1, 10), s.GetOfflineShopItemPriceCheque2(1, 10))", "(900, 9)", nullptr},
        {"s.AddPrivateShopItemStock(1, 10, 5)", "None", nullptr},
    };
    RunCases(cases, std::size(cases));

    // The fake senders record from here on, so the two builds below are the only entries.
    CFakeGameSenders senders;
    ASSERT_TRUE(host.Run("s.BuildPrivateShop('Cheap swords')\ns.BuildOfflineShop('Open late', 300)\n"));
    ASSERT_EQ(senders.builds.size(), 2u);
    EXPECT_EQ(senders.builds[0].sign, "Cheap swords");
    // A private build sends option -1; the offline build keeps the low byte of 300, which is 300 -
    // 256 = 44.
    EXPECT_EQ(senders.builds[0].option, -1);
    EXPECT_EQ(senders.builds[1].sign, "Open late");
    EXPECT_EQ(senders.builds[1].option, 44) << "the option is the low byte";
    EXPECT_EQ(senders.builds[1].stock.size(), 1u);
    const std::vector<TShopItemTable> stock = senders.builds[0].stock;
    // The built stock comes out sorted by display position 2, 5, 7, not by the order of adding or
    // by cell.
    ASSERT_EQ(stock.size(), 3u);
    EXPECT_EQ(stock[0].displayPos, 2);
    EXPECT_EQ(stock[0].price, 200u);
    EXPECT_EQ(stock[1].displayPos, 5);
    EXPECT_EQ(stock[1].pos.cell, 10);
    EXPECT_EQ(stock[2].displayPos, 7);
    EXPECT_EQ(stock[2].pos.windowType, 2);
    EXPECT_EQ(stock[2].vnum, 0u);
    EXPECT_EQ(shop.GetPrivateShopBuildStock().size(), 3u) << "building keeps the stock";

    // Deleting a cell that holds nothing, such as 99, leaves the stock as it is; only the cell-10
    // entry goes.
    ASSERT_TRUE(
        host.Run("s.DelPrivateShopItemStock(1, 10)\ns.DelPrivateShopItemStock(1, 99)\ns.ClearOfflineShopStock()\n"));
    EXPECT_EQ(shop.GetPrivateShopBuildStock().size(), 2u);
    EXPECT_TRUE(shop.GetOfflineShopBuildStock().empty());
    shop.Clear();
    EXPECT_TRUE(shop.GetPrivateShopBuildStock().empty());
}

// Clear resets the NPC items and the tab count to 1 but keeps the offline shop's items and the tab
// names.
TEST_F(ShopModuleTest, ClearEmptiesTheNpcTabsOnly) {
    shop.SetItemData(1, 5, Item(11, 1));
    shop.SetOfflineShopItemData(1, 5, Item(21, 1));
    shop.SetTabName(0, "kept");
    shop.SetTabCount(3);
    shop.Clear();
    const TShopItemData* found = nullptr;
    ASSERT_TRUE(shop.GetItemData(1, 5, &found));
    EXPECT_EQ(found->vnum, 0u);
    ASSERT_TRUE(shop.GetOfflineShopItemData(1, 5, &found));
    EXPECT_EQ(found->vnum, 21u);
    EXPECT_EQ(shop.GetTabCount(), 1);
    EXPECT_STREQ(shop.GetTabName(0), "kept");
}

TEST_F(ShopModuleTest, TheInventoryRefreshGoesToTheGameConnection) {
    CFakeGameSenders senders;
    // The call returns None and reaches the game connection once through the fake senders.
    EXPECT_EQ(testsupport::EvalOutcome("s.RefreshInventorySafa()"), "None");
    EXPECT_EQ(senders.inventoryRefreshes, 1);
}

}  // namespace
