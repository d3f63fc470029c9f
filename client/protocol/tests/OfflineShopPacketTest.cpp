// The shop signs and the offline shop packet over the game window, the shop and the player; and
// the offline shop requests as bytes with the money refresh's throttle.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonShop.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "platform/os/Clock.h"

namespace {

using namespace protocoltest;
using charactertest::CCharacterWorld;

// Sign lays out a sign packet as the header byte, the character's 32-bit VID and the text in a
// 33-byte field. The same layout serves the private-shop header 0x27 and the offline-shop header
// 0x30, and an empty text reads as the sign going away.
PacketBytes Sign(uint8_t header, uint32_t vid, const std::string& text) {
    return Bytes(header).U32(vid).Text(text, 33);
}

// The offline-shop packet opens with header 0x2F, a 16-bit field left at zero and the sub-header
// byte. Callers append the payload and finish with StateSize().
Bytes OfflineShop(uint8_t subHeader) {
    Bytes bytes(0x2F);
    bytes.U16(0).U8(subHeader);
    return bytes;
}

// The 120 records of a whole offline shop, slot 119 holding the vnum.
Bytes& OfflineShopItems(Bytes& bytes, uint32_t vnum) {
    // Each record is the vnum, a count of 5, two zero words, the bytes 1 and 0, 33 zero bytes and
    // a zero word. That is 4+4+4+4+1+1+33+4 = 55 bytes, so the 120 records add 6600 bytes.
    for (int i = 0; i < 120; ++i) bytes.U32(i == 119 ? vnum : 0).U32(5).U32(0).U32(0).U8(1).U8(0).Zeros(12 + 21).U32(0);
    return bytes;
}

// The tests read the item data that the handler stores back through m_shop.
class OfflineShopPacketTest : public GameWorldTest {
protected:
    CPythonShop m_shop;
};

// Only a sign carrying kMainVID, added by AddMain, sets or clears the player's open-private-shop
// flag; any other VID just reaches the window.
TEST_F(OfflineShopPacketTest, PrivateShopSigns) {
    AddMain();
    EXPECT_EQ(Frame({Sign(0x27, kMainVID, "Cheap")}), "[('GAME', 'BINARY_PrivateShop_Appear', 1, 'Cheap')]");
    EXPECT_TRUE(m_player.IsOpenPrivateShop());
    // Another character's sign leaves the player's flag; a sign filling its field keeps 33 bytes.
    EXPECT_EQ(Frame({Sign(0x27, 50, std::string(33, 's'))}),
              "[('GAME', 'BINARY_PrivateShop_Appear', 50, '" + std::string(33, 's') + "')]");
    EXPECT_EQ(Frame({Sign(0x27, 50, "")}), "[('GAME', 'BINARY_PrivateShop_Disappear', 50)]");
    EXPECT_TRUE(m_player.IsOpenPrivateShop());
    EXPECT_EQ(Frame({Sign(0x27, kMainVID, "")}), "[('GAME', 'BINARY_PrivateShop_Disappear', 1)]");
    EXPECT_FALSE(m_player.IsOpenPrivateShop());
}

// VIDs 200 to 203 get the races in order, so races 30000 and 30007 give a call. The races just
// outside them, 29999 and 30008, and VID 999, which has no instance, give none.
TEST_F(OfflineShopPacketTest, OfflineShopSignsOnlyForTheShopRaces) {
    const uint32_t races[] = {29999, 30000, 30007, 30008};
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_NE(m_world.Manager().CreateInstance(CCharacterWorld::Info(200 + i, races[i])), nullptr);
    EXPECT_EQ(Frame({Sign(0x30, 200, "a"), Sign(0x30, 201, "b"), Sign(0x30, 202, ""), Sign(0x30, 203, "d"),
                     Sign(0x30, 999, "e")}),
              "[('GAME', 'BINARY_OfflineShop_Appear', 201, 'b'), ('GAME', 'BINARY_OfflineShop_Disappear', 202)]");
}

// Sub-header 0 carries a 32-bit value that reaches the window, then the whole item list, which is
// stored so slot 119 reads back.
TEST_F(OfflineShopPacketTest, OfflineShopPackets) {
    Bytes start = OfflineShop(0);
    start.U32(9);
    EXPECT_EQ(Frame({OfflineShopItems(start, 77).StateSize()}), "[('GAME', 'StartOfflineShop', 9)]");
    const TShopItemData* item = nullptr;
    ASSERT_TRUE(m_shop.GetOfflineShopItemDataByPos(119, &item));
    EXPECT_EQ(item->vnum, 77u);

    // Sub-header 13: the player's offline-shop money, no window call.
    EXPECT_EQ(Frame({OfflineShop(13).U32(1500).U32(3).StateSize()}), "[]");
    EXPECT_EQ(m_player.GetCurrentOfflineShopMoney(), 1500u);

    // Sub-header 12 carries a 32-bit value and then the item list, which replaces the stored items
    // without a window call.
    Bytes items = OfflineShop(12);
    items.U32(0);
    struct SCase {
        const char* name;
        PacketBytes packet;
        const char* calls;
    };
    const SCase cases[] = {
        {"error 15", OfflineShop(15).StateSize(), "[('GAME', 'OnShopError', 'NOT_ENOUGH_CHEQUE_MONEY')]"},
        {"16 is no offline shop error", OfflineShop(16).StateSize(), "[]"},
        {"money without its payload", OfflineShop(13).StateSize(), "[]"},
        {"the items again, quietly", OfflineShopItems(items, 78).StateSize(), "[]"},
        {"end", OfflineShop(1).StateSize(), "[('GAME', 'EndOfflineShop')]"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame({c.packet}), c.calls);
    }
    // The money packet without its payload left the value from the full one untouched.
    EXPECT_EQ(m_player.GetCurrentOfflineShopMoney(), 1500u);
    ASSERT_TRUE(m_shop.GetOfflineShopItemDataByPos(119, &item));
    EXPECT_EQ(item->vnum, 78u);
}

// The fixture replaces the millisecond clock with m_now so the tests can step time exactly.
class OfflineShopSenderTest : public GameSenderWorldTest {
protected:
    void SetUp() override {
        GameSenderWorldTest::SetUp();
        os::SetMillisecondSource([this] { return m_now; });
    }
    // A null source lets the clock go back to its own time after each test.
    void TearDown() override { os::SetMillisecondSource(nullptr); }
    // The start is 4096 ms before the 32-bit wrap. The throttle test steps 1000, then 3999, then
    // 1, so it crosses the wrap inside the five-second window.
    uint32_t m_now = 0xFFFFF000;  // the clock wraps between the requests
};

// The search name of 30 characters goes out as its first 24 in a 25-byte field. Change price
// carries an extra zero byte after sub-header 7, and buy sends the byte 1 ahead of the position.
TEST_F(OfflineShopSenderTest, RequestBytes) {
    AddMain();
    ExpectRequests({
        {"search", [&] { m_stream.SendPrivateSearch(std::string(30, 'n').c_str(), 7); },
         Bytes(0x94).Text(std::string(24, 'n'), 25).U32(7)},
        {"end", [&] { m_stream.SendOfflineShopEndPacket(); }, PacketBytes{0x38, 0}},
        {"buy", [&] { m_stream.SendOfflineShopBuyPacket(4); }, PacketBytes{0x38, 1, 1, 4}},
        {"time", [&] { m_stream.SendChangeOfflineShopTime(2); }, PacketBytes{0x38, 4, 2}},
        {"add item", [&] { m_stream.SendAddOfflineShopItem(3, 9, 500, 2); },
         Bytes(0x38).U8(5).U8(3).U8(9).U32(500).U32(2)},
        {"remove item", [&] { m_stream.SendRemoveOfflineShopItem(3); }, PacketBytes{0x38, 6, 3}},
        {"change price", [&] { m_stream.SendChangePriceOfflineShopItem(3, 600, 1); },
         Bytes(0x38).U8(7).U8(0).U8(3).U32(600).U32(1)},
        {"destroy", [&] { m_stream.SendDestroyOfflineShop(); }, PacketBytes{0x38, 8}},
        {"refresh", [&] { m_stream.SendRefreshOfflineShop(); }, PacketBytes{0x38, 9}},
        {"withdraw money", [&] { m_stream.SendOfflineShopWithdrawMoney(800); }, Bytes(0x38).U8(11).U32(800)},
        {"withdraw second currency", [&] { m_stream.SendOfflineShopWithdrawCheque(8); }, Bytes(0x38).U8(12).U32(8)},
    });
}

// The refresh is sub-header 10. A throttled call still returns true but sends nothing; the send at
// 1000 + 3999 + 1 = 5000 ms is the first one allowed again.
TEST_F(OfflineShopSenderTest, MoneyRefreshesAtMostOnceInFiveSeconds) {
    const PacketBytes refresh{0x38, 10};
    EXPECT_EQ(Sent([&] { m_stream.SendRefreshOfflineShopMoney(); }), refresh);
    m_now += 1000;
    EXPECT_EQ(Sent([&] { EXPECT_TRUE(m_stream.SendRefreshOfflineShopMoney()); }), PacketBytes{});
    m_now += 3999;
    EXPECT_EQ(Sent([&] { m_stream.SendRefreshOfflineShopMoney(); }), PacketBytes{});
    m_now += 1;
    EXPECT_EQ(Sent([&] { m_stream.SendRefreshOfflineShopMoney(); }), refresh);
}

}  // namespace
