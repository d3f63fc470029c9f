// The trade, NPC shop, safe box and mall packets over their stores; and their requests as bytes.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonExchange.h"
#include "client/features/PythonSafeBox.h"
#include "client/features/PythonShop.h"
#include "client/protocol/tests/GameTestWorld.h"

namespace {

using namespace protocoltest;

// 0x2A: sockets 1, 2, 3 and attribute i of type i + 1, value 10 x (i + 1).
PacketBytes Exchange(uint8_t subHeader, uint8_t side, uint32_t argument, uint16_t slot = 0, uint32_t count = 0,
                     TItemCellPos cell = {}, uint32_t transmutation = 0) {
    // Layout: sub-header, side, argument, a byte 1, the 16-bit slot, the 32-bit count and three
    // socket words. Then come seven attributes, each a type byte and a 16-bit value, and last the
    // cell's window byte, its 16-bit cell and the transmutation word. For example, attribute 6 has
    // type 7 and value 70, which the trade test reads back.
    Bytes bytes(0x2A);
    bytes.U8(subHeader).U8(side).U32(argument).U8(1).U16(slot).U32(count).U32(1).U32(2).U32(3);
    for (int i = 0; i < 7; ++i) bytes.U8(i + 1).U16(10 * (i + 1));
    return bytes.U8(cell.windowType).U16(cell.cell).U32(transmutation);
}

// One 55-byte shop record.
Bytes& ShopItem(Bytes& bytes, uint32_t vnum, uint32_t price) {
    // 4 words of 4 bytes, 2 single bytes, 33 zero bytes and a last word make 16 + 2 + 33 + 4 = 55
    // bytes.
    bytes.U32(vnum).U32(price).U32(0).U32(0).U8(1).U8(0).Zeros(12 + 21).U32(0);
    return bytes;
}

Bytes Shop(uint8_t subHeader) {
    // Every caller below ends a Shop packet with StateSize(); the 16-bit zero after the header is
    // the field it concerns.
    Bytes bytes(0x26);
    bytes.U16(0).U8(subHeader);
    return bytes;
}

// Sub-header 10: tab t named "tab<t>", coin type t, slot 63 holding vnum 100 + t.
PacketBytes TabbedShop(uint32_t vid, uint8_t statedCount, int tabs) {
    // Each tab adds a 32-byte name, a coin type byte and 64 records of 55 bytes, 3553 bytes in
    // all. statedCount is written as given, so it can disagree with tabs.
    Bytes bytes = Shop(10);
    bytes.U32(vid).U8(statedCount);
    for (int t = 0; t < tabs; ++t) {
        bytes.Text("tab" + std::to_string(t), 32).U8(t);
        for (int i = 0; i < 64; ++i) ShopItem(bytes, i == 63 ? 100 + t : 0, 5);
    }
    return bytes.StateSize();
}

// 0x55 and 0x80: an item record in a cell.
PacketBytes StoredItem(uint8_t header, uint16_t cell, uint32_t vnum) {
    // Both headers file the item under SAFEBOX; the mall test reads a 0x80 item back through the
    // mall's slots.
    return Bytes(header).U8(SAFEBOX).U16(cell).U32(vnum).U8(1).U32(0).U32(0).U32(0).U32(0).U8(1).Zeros(12 + 21);
}

class TradePacketTest : public GameWorldTest {
protected:
    CPythonExchange m_exchange;
    CPythonShop m_shop;
    CPythonSafeBox m_safeBox;
};

TEST_F(TradePacketTest, ATradeWithAnInvisiblePartnerAndItemsOnBothSides) {
    // Set before the start packet, so the self side of the trade copies them; status 1 comes back
    // as the level.
    m_player.SetName("Hero");
    m_player.SetRace(3);
    m_player.SetStatus(1, 30);
    // Sub-header 0 with argument 77: no instance has that vid, so the target side stays empty with
    // race and level 0.
    EXPECT_EQ(Frame({Exchange(0, 1, 77)}), "[('GAME', 'StartExchange')]");
    EXPECT_TRUE(m_exchange.isTrading());
    EXPECT_STREQ(m_exchange.GetSelf().name, "Hero");
    EXPECT_EQ(m_exchange.GetSelf().race, 3u);
    EXPECT_EQ(m_exchange.GetSelf().level, 30u);
    EXPECT_STREQ(m_exchange.GetTarget().name, "");
    EXPECT_EQ(m_exchange.GetTarget().race, 0u);
    EXPECT_EQ(m_exchange.GetTarget().level, 0u);

    // The partner's item: no inventory link, the look on the partner's slot.
    EXPECT_EQ(Frame({Exchange(1, 0, 1010, 3, 2, TItemCellPos(INVENTORY, 9), 500)}), "[]");
    const CPythonExchange::SExchangeData& target = m_exchange.GetTarget();
    EXPECT_EQ(CPythonExchange::GetItemVnum(target, 3), 1010u);
    EXPECT_EQ(CPythonExchange::GetItemCount(target, 3), 2);
    EXPECT_EQ(CPythonExchange::GetItemSocket(target, 3, 2), 3u);
    EXPECT_EQ(CPythonExchange::GetItemAttribute(target, 3, 6).value, 70);
    EXPECT_EQ(CPythonExchange::GetItemTransmutation(target, 3), 500u);
    EXPECT_EQ(CPythonExchange::GetItemTransmutation(m_exchange.GetSelf(), 3), 0u);
    // The player's own item names its inventory cell.
    EXPECT_EQ(Frame({Exchange(1, 1, 1010, 4, 1, TItemCellPos(INVENTORY, 9))}),
              "[('GAME', 'BINARY_AddItemToExchange', 1, 9, 4)]");
    // Sub-header 3 sets the partner's money to 900 and sub-header 2 clears slot 3. With 300 the
    // frame reaches the refresh step, where the two refreshes are called.
    EXPECT_EQ(Frame({Exchange(3, 0, 900), Exchange(2, 0, 3)}, 300),
              "[('GAME', 'RefreshInventory'), ('GAME', 'RefreshExchange')]");
    // target is a reference into the exchange, so it shows the values the later packets wrote.
    EXPECT_EQ(target.elk, 900u);
    EXPECT_EQ(CPythonExchange::GetItemVnum(target, 3), 0u);
    // Sub-header 5 ends the trade.
    EXPECT_EQ(Frame({Exchange(5, 0, 0)}), "[('GAME', 'EndExchange')]");
    EXPECT_FALSE(m_exchange.isTrading());
}

TEST_F(TradePacketTest, AVisiblePartnerNamesTheTargetSide) {
    SInstanceCreateInfo partner = charactertest::CCharacterWorld::Info(100);
    partner.name = "Ana";
    partner.level = 41;
    // Info(100) gives the instance vid 100, which the start packet's argument then names.
    ASSERT_NE(m_world.Manager().CreateInstance(partner), nullptr);
    EXPECT_EQ(Frame({Exchange(0, 1, 100)}), "[('GAME', 'StartExchange')]");
    EXPECT_STREQ(m_exchange.GetTarget().name, "Ana");
    EXPECT_EQ(m_exchange.GetTarget().race, charactertest::kMonsterRace);
    EXPECT_EQ(m_exchange.GetTarget().level, 41u);
}

TEST_F(TradePacketTest, ShopPackets) {
    struct SCase {
        const char* name;
        PacketBytes packet;
        const char* calls;
    };
    // Sub-header 2 carries a position byte, 65, and one record with vnum 77 at price 9. Position
    // 65 falls in tab 1 as 65 = 64 + 1, read back below by position.
    Bytes update = Shop(2);
    update.U8(65);
    ShopItem(update, 77, 9);
    const SCase cases[] = {
        {"error 6", Shop(6).StateSize(), "[('GAME', 'OnShopError', 'SOLDOUT')]"},
        {"error 18", Shop(18).StateSize(), "[('GAME', 'OnShopError', 'ERROR2')]"},
        {"selling price", Shop(3).I32(-4).StateSize(), "[('GAME', 'SetShopSellingPrice', -4)]"},
        {"an item of tab 1", update.StateSize(), "[('GAME', 'RefreshShop')]"},
        {"an unknown sub-header is passed over", Shop(99).U32(1).StateSize(), "[]"},
        {"a start without its payload", Shop(0).StateSize(), "[]"},
        {"a tabbed start without its payload", Shop(10).StateSize(), "[]"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame({c.packet}), c.calls);
    }
    const TShopItemData* item = nullptr;
    // The shop keeps the update from the cases above, since each case runs against the same store.
    ASSERT_TRUE(m_shop.GetItemDataByPos(65, &item));
    EXPECT_EQ(item->vnum, 77u);
    // The refused start was consumed whole: the next packet is read.
    EXPECT_EQ(Frame({Shop(0).StateSize(), Shop(5).StateSize()}), "[('GAME', 'OnShopError', 'NOT_ENOUGH_MONEY')]");
}

TEST_F(TradePacketTest, ATabbedShopOfTwoTabsAndRefusedTabCounts) {
    // Vid 9 with two tabs; tab t is built with name "tab<t>", coin type t and vnum 100 + t in slot
    // 63, so tab 1 gives "tab1", 1 and 101.
    EXPECT_EQ(Frame({TabbedShop(9, 2, 2)}), "[('GAME', 'StartShop', 9)]");
    EXPECT_EQ(m_shop.GetTabCount(), 2);
    EXPECT_STREQ(m_shop.GetTabName(1), "tab1");
    EXPECT_EQ(m_shop.GetTabCoinType(1), 1);
    const TShopItemData* item = nullptr;
    ASSERT_TRUE(m_shop.GetItemData(1, 63, &item));
    EXPECT_EQ(item->vnum, 101u);
    // A tab past the tab count still answers true, with an empty record.
    ASSERT_TRUE(m_shop.GetItemData(2, 63, &item));
    EXPECT_EQ(item->vnum, 0u);
    EXPECT_EQ(Frame({}, 300), "[]");  // no inventory refresh

    // Four tabs do not fit the shop, nor a count that disagrees with the size: nothing changes.
    EXPECT_EQ(Frame({TabbedShop(9, 4, 1)}), "[]");
    EXPECT_EQ(Frame({TabbedShop(9, 1, 2)}), "[]");
    EXPECT_EQ(Frame({TabbedShop(9, 0, 0)}), "[]");
    EXPECT_EQ(m_shop.GetTabCount(), 2);

    // A tab name filling its 32 bytes without a zero keeps them all.
    Bytes longName = Shop(10);
    // The name takes all 32 bytes, leaving no zero terminator.
    longName.U32(9).U8(1).Text(std::string(32, 'n'), 32).U8(0);
    for (int i = 0; i < 64; ++i) ShopItem(longName, 0, 0);
    EXPECT_EQ(Frame({longName.StateSize()}), "[('GAME', 'StartShop', 9)]");
    // The stored name keeps all 32 characters and still ends, so the store has room for the
    // terminator.
    EXPECT_EQ(std::string(m_shop.GetTabName(0)), std::string(32, 'n'));
}

TEST_F(TradePacketTest, SafeBoxAndMall) {
    // A size byte of 3 gives a safe box of 15 slots.
    EXPECT_EQ(Frame({Bytes(0x58).U8(3)}), "[('GAME', 'OpenSafeboxWindow', 3)]");
    EXPECT_EQ(m_safeBox.GetCurrentSafeboxSize(), 15);
    EXPECT_EQ(Frame({StoredItem(0x55, 4, 1010)}), "[]");
    uint32_t vnum = 0;
    EXPECT_TRUE(m_safeBox.GetSlotItemID(4, &vnum));
    EXPECT_EQ(vnum, 1010u);
    // 0x54 sets the money to 700 and 0x57 reports an error; with 300 the frame also reaches the
    // safe box refresh.
    EXPECT_EQ(Frame({Bytes(0x54).U32(700), Bytes(0x57)}, 300),
              "[('GAME', 'RefreshSafeboxMoney'), ('GAME', 'OnSafeBoxError'), ('GAME', 'RefreshSafebox')]");
    EXPECT_EQ(m_safeBox.GetMoney(), 700u);
    // 0x56 empties cell 4: the slot still answers true, now with vnum 0.
    EXPECT_EQ(Frame({Bytes(0x56).U8(4)}, 300), "[('GAME', 'RefreshSafebox')]");
    EXPECT_TRUE(m_safeBox.GetSlotItemID(4, &vnum));
    EXPECT_EQ(vnum, 0u);

    // 0x7A opens the mall with 2 and the 0x80 item fills mall cell 1; both calls come within the
    // 300 frame.
    EXPECT_EQ(Frame({Bytes(0x7A).U8(2), StoredItem(0x80, 1, 2020)}, 300),
              "[('GAME', 'OpenMallWindow', 2), ('GAME', 'RefreshMall')]");
    EXPECT_TRUE(m_safeBox.GetMallSlotItemID(1, &vnum));
    EXPECT_EQ(vnum, 2020u);
    // A mall delete refreshes at the next refresh step.
    EXPECT_EQ(Frame({Bytes(0x81).U8(1)}), "[]");
    EXPECT_EQ(Frame({}, 300), "[('GAME', 'RefreshMall')]");
    EXPECT_TRUE(m_safeBox.GetMallSlotItemID(1, &vnum));
    EXPECT_EQ(vnum, 0u);
}

class TradeSenderTest : public GameSenderWorldTest {};

TEST_F(TradeSenderTest, RequestBytes) {
    // Trade and shop requests send only once a main character is present.
    AddMain();
    // Cell 0x0109 goes out little-endian as 9 then 1, after a window byte 1. Requests without an
    // item carry window 1 with cell 0xFFFF in that place.
    const TItemCellPos cell(INVENTORY, 0x0109);
    ExpectRequests({
        {"trade start", [&] { m_stream.SendExchangeStartPacket(7); }, Bytes(0x1B).U8(0).U32(7).U8(0).U8(1).U16(0xFFFF)},
        {"trade item", [&] { m_stream.SendExchangeItemAddPacket(cell, 5); },
         Bytes(0x1B).U8(1).U32(0).U8(5).U8(1).U16(0x0109)},
        {"trade money", [&] { m_stream.SendExchangeElkAddPacket(900); },
         Bytes(0x1B).U8(3).U32(900).U8(0).U8(1).U16(0xFFFF)},
        {"trade accept", [&] { m_stream.SendExchangeAcceptPacket(); },
         Bytes(0x1B).U8(4).U32(0).U8(0).U8(1).U16(0xFFFF)},
        {"trade exit", [&] { m_stream.SendExchangeExitPacket(); }, Bytes(0x1B).U8(5).U32(0).U8(0).U8(1).U16(0xFFFF)},
        {"trade second currency", [&] { m_stream.SendExchangeWonAddPacket(3); },
         Bytes(0x1B).U8(6).U32(3).U8(0).U8(1).U16(0xFFFF)},
        {"shop end", [&] { m_stream.SendShopEndPacket(); }, PacketBytes{0x32, 0}},
        {"shop buy", [&] { m_stream.SendShopBuyPacket(5); }, PacketBytes{0x32, 1, 1, 5}},
        {"shop sell", [&] { m_stream.SendShopSellPacket(7); }, PacketBytes{0x32, 2, 7}},
        {"shop sell with count", [&] { m_stream.SendShopSellPacketNew(7, 2); }, PacketBytes{0x32, 3, 7, 2}},
        {"safe box check-in", [&] { m_stream.SendSafeboxCheckinPacket(cell, 4); }, PacketBytes{0x46, 4, 1, 9, 1}},
        {"safe box check-out", [&] { m_stream.SendSafeboxCheckoutPacket(4, cell); }, PacketBytes{0x47, 4, 1, 9, 1}},
        {"safe box move", [&] { m_stream.SendSafeboxItemMovePacket(4, 6, 2); }, PacketBytes{0x4D, 1, 4, 0, 1, 6, 0, 2}},
        {"mall check-out", [&] { m_stream.SendMallCheckoutPacket(2, cell); }, PacketBytes{0x45, 2, 1, 9, 1}},
    });
    // Taking an item back sends nothing and reports success.
    bool result = false;
    // Taking an item back writes no bytes at all, yet the call returns true.
    EXPECT_EQ(Sent([&] { result = m_stream.SendExchangeItemDelPacket(5); }), PacketBytes{});
    EXPECT_TRUE(result);
}

TEST_F(TradeSenderTest, TradeAndShopRequestsWaitForAMainCharacterThatCanAct) {
    // Without AddMain both requests write nothing yet return true, so the && lets the shop request
    // run too.
    bool result = false;
    EXPECT_EQ(Sent([&] { result = m_stream.SendExchangeStartPacket(7) && m_stream.SendShopBuyPacket(1); }),
              PacketBytes{});
    EXPECT_TRUE(result);
    // The safe box requests are not guarded.
    EXPECT_EQ(Sent([&] { m_stream.SendSafeboxItemMovePacket(1, 2, 3); }), (PacketBytes{0x4D, 1, 1, 0, 1, 2, 0, 3}));
}

}  // namespace
