// The main player's points, item cells, quick slots and compass from Game packets; and the
// requests of the Game phase as bytes on a loopback server: the movement and click senders, the
// item and quick-slot senders and the player's quick-slot requests, and the guard that drops
// them while the main character cannot act.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "client/base/PythonSystem.h"
#include "client/features/PythonExchange.h"
#include "client/features/PythonShop.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "engine/base/Timer.h"
#include "world/actor/ItemManager.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

using namespace protocoltest;

PacketBytes PointChange(uint32_t vid, uint8_t type, int32_t amount, int32_t value) {
    // Header 0x11, three zero bytes, the character's VID, the point type, the change and the new
    // value.
    return Bytes(0x11).Zeros(3).U32(vid).U8(type).I32(amount).I32(value);
}

// 0x14 (short) or 0x15 (with flags, anti flags and the highlight flag) into a cell.
PacketBytes ItemSet(bool full, TItemCellPos cell, uint32_t vnum, uint8_t count, uint32_t flags = 0,
                    uint8_t highlight = 0) {
    Bytes bytes(full ? 0x15 : 0x14);
    bytes.U8(cell.windowType).U16(cell.cell).U32(vnum).U8(count).U32(0).U32(0);
    // Only the 0x15 form carries the flags, written twice (as flags and as anti flags), and the
    // highlight byte. Both forms then take three values and seven byte/16-bit pairs.
    if (full) bytes.U32(flags).U32(flags).U8(highlight);
    bytes.U32(1).U32(2).U32(3);
    for (int i = 0; i < 7; ++i) bytes.U8(i + 1).U16(10 * (i + 1));
    return bytes;
}

class ItemPacketTest : public GameWorldTest {};

TEST_F(ItemPacketTest, PointChanges) {
    AddMain();
    // Status 129 starts at 44 so that the last case can show point 128 at 0 clearing it.
    m_player.SetStatus(129, 44);
    struct SCase {
        const char* name;
        PacketBytes packet;
        const char* calls;  // after the packet's frame
        uint8_t type;
        int32_t status;
    };
    const SCase cases[] = {
        {"money picked up", PointChange(kMainVID, 11, 500, 1500), "[('GAME', 'OnPickMoney', 500)]", 11, 1500},
        {"another character's points are not the player's", PointChange(100, 11, 500, 9), "[]", 11, 1500},
        {"a cheque picked up", PointChange(kMainVID, 144, 2, 7), "[('GAME', 'OnPickCheque', 2)]", 144, 7},
        {"a loss is no pick-up", PointChange(kMainVID, 11, -20, 1480), "[]", 11, 1480},
        {"point 128 at 0 clears point 129", PointChange(kMainVID, 128, 0, 0), "[]", 129, 0},
    };
    // The cases share the player's status in order: the second case checks that another VID's
    // packet leaves type 11 at the 1500 the first case set.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame({c.packet}), c.calls);
        EXPECT_EQ(m_player.GetStatus(c.type), c.status);
    }
    // The refreshes wait for the next step.
    EXPECT_EQ(Frame({}, 300), "[('GAME', 'RefreshStatus')]");
    // A change to point 27 asks for RefreshSkill, not RefreshStatus.
    EXPECT_EQ(Frame({PointChange(kMainVID, 27, 1, 1)}, 300), "[('GAME', 'RefreshSkill')]");
}

TEST_F(ItemPacketTest, ItemSetsAndUpdates) {
    CPythonSystem system;
    // The item data for vnum 1010 must exist before its cells are set.
    ASSERT_NE(CItemManager::Instance().MakeItemData(1010), nullptr);
    const TItemCellPos cell(INVENTORY, 12);
    // With highlighting off, the highlight byte of 1 gives no call.
    system.GetConfig().showHighlight = false;
    EXPECT_EQ(Frame({ItemSet(true, cell, 1010, 3, 0x55, 1)}), "[]");
    EXPECT_EQ(m_player.GetItemFlags(cell), 0x55u);
    // The third of the three values after the flags, 3, is read back as Torva socket 2.
    EXPECT_EQ(m_player.GetItemTorvaSocket(cell, 2), 3u);
    // The short form leaves flags and anti flags at 0.
    Frame({ItemSet(false, cell, 1010, 4)});
    EXPECT_EQ(m_player.GetItemFlags(cell), 0u);
    EXPECT_EQ(m_player.GetItemAntiFlags(cell), 0u);
    EXPECT_EQ(m_player.GetItemCount(cell), 4u);
    system.GetConfig().showHighlight = true;
    // With highlighting on, the same byte calls BINARY_Highlight_Item with window 1 and cell 12.
    EXPECT_EQ(Frame({ItemSet(true, cell, 1010, 3, 0, 1)}), "[('GAME', 'BINARY_Highlight_Item', 1, 12)]");

    // An update changes everything but the vnum.
    Frame({Bytes(0x19).U8(1).U16(12).U8(9).U32(5).U32(6).U32(7).U32(8).U32(9).Zeros(21)});
    EXPECT_EQ(m_player.GetItemIndex(cell), 1010u);
    EXPECT_EQ(m_player.GetItemCount(cell), 9u);
    EXPECT_EQ(m_player.GetItemBind(cell), 5u);
    EXPECT_EQ(m_player.GetItemTransmutation(cell), 6u);
    EXPECT_EQ(m_player.GetItemTorvaSocket(cell, 0), 7u);
    EXPECT_EQ(Frame({}, 300), "[('GAME', 'RefreshInventory')]");
}

TEST_F(ItemPacketTest, QuickSlotsAndCompass) {
    // Slot 3 gets type 1 at position 20 and slot 4 gets type 2 at position 7. 0x1E then swaps
    // them, so slot 4 reads type 1 and 20.
    Frame({Bytes(0x1C).U8(3).U8(1).U8(20), Bytes(0x1C).U8(4).U8(2).U8(7), Bytes(0x1E).U8(3).U8(4)});
    uint8_t type = 0, position = 0;
    m_player.GetGlobalQuickSlot(4, &type, &position);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(position, 20);
    // Deleting slot 4 leaves its type at 0.
    Frame({Bytes(0x1D).U8(4)});
    m_player.GetGlobalQuickSlot(4, &type, &position);
    EXPECT_EQ(type, 0);

    // Another sub-header's payload is passed over with its packet.
    Frame({Bytes(0x6E).U16(0).U8(2).Zeros(6).StateSize(), Bytes(0x6E).U16(0).U8(1).U32(300).U32(400).StateSize()});
    EXPECT_TRUE(m_player.IsDestinationCompassOn());
}

class GameSenderTest : public GameSenderWorldTest {
protected:
    // The main character with a sword worn in the cell given.
    void WearSword(TItemCellPos worn) {
        AddMain();
        // An item record of weapon type for vnum 5010, put in the cell given, so the guards see a
        // worn weapon.
        SItemTable sword = itemtest::MakeRecord(5010, "sword");
        sword.bType = CItemData::ITEM_TYPE_WEAPON;
        CItemManager::Instance().MakeItemData(5010)->SetItemTableData(sword);
        TItemSlotData item;
        item.vnum = 5010;
        item.count = 1;
        m_player.SetItemData(worn, item);
    }
};

TEST_F(GameSenderTest, AGuardedRequestWithoutAMainCharacterIsDroppedAsSent) {
    bool result = false;
    // Without a main character, the guarded request queues no byte yet still returns true.
    EXPECT_EQ(Sent([&] { result = m_stream.SendItemUsePacket(TItemCellPos(INVENTORY, 3)); }), PacketBytes{});
    EXPECT_TRUE(result);
    // Unguarded requests go all the same.
    EXPECT_EQ(Sent([&] { m_stream.SendSelectItemPacket(0x01020304); }), (PacketBytes{0x72, 4, 3, 2, 1}));
}

TEST_F(GameSenderTest, ASyncPositionMessageGoesWholeOrNotAtAll) {
    const std::vector<TSyncPositionElement> victims = {{5, 10, 20}, {6, -1, 0}, {7, 0, 300}};
    bool result = false;
    // The size is 39: 3 header bytes plus 3 elements of 12 bytes each.
    EXPECT_EQ(Sent([&] { result = m_stream.SendSyncPositionPacket(victims.data(), victims.size()); }),
              PacketBytes(Bytes(0x08).U16(39).U32(5).I32(10).I32(20).U32(6).I32(-1).I32(0).U32(7).I32(0).I32(300)));
    EXPECT_TRUE(result);

    // More than the send buffer holds, more than the size field counts, or none: no byte queued.
    const std::vector<TSyncPositionElement> many(IGameSenders::kMaxSyncPositionElements + 1);
    for (size_t count : {size_t{400}, many.size(), size_t{0}}) {
        EXPECT_EQ(Sent([&] { result = m_stream.SendSyncPositionPacket(many.data(), count); }), PacketBytes{}) << count;
        EXPECT_FALSE(result) << count;
    }
    // 5461 elements take 5461 × 12 + 3 = 65535 bytes, the most a 16-bit size can count, so 5462 is
    // refused.
    EXPECT_EQ(IGameSenders::kMaxSyncPositionElements, 5461u);
}

TEST_F(GameSenderTest, RequestBytes) {
    AddMain();
    // The expected state packets carry this time, read before the calls are made.
    const uint32_t time = GetServerMilliseconds();
    const TItemCellPos a(INVENTORY, 10), b(EQUIPMENT, 190);
    struct SCase {
        const char* name;
        std::function<void()> call;
        PacketBytes bytes;
    };
    // The position 100.9 goes out as 100. The rotation bytes, 66 for -30 and 1 for 725, agree with
    // the angle wrapped into 0..360 and divided by 5 (330 / 5 and 5 / 5).
    const SCase cases[] = {
        {"state, rotation -30",
         [&] { m_stream.SendCharacterStatePacket(D3DXVECTOR3(100.9f, 200.0f, 0.0f), -30.0f, 1, 2); },
         Bytes(0x07).U8(1).U8(2).U8(66).I32(100).I32(200).U32(time)},
        {"state, rotation 725",
         [&] { m_stream.SendCharacterStatePacket(D3DXVECTOR3(-5.0f, 0.0f, 0.0f), 725.0f, 0, 0); },
         Bytes(0x07).U8(0).U8(0).U8(1).I32(-5).I32(0).U32(time)},
        {"sync element", [&] { m_stream.SendSyncPositionElementPacket(5, 10, 20); },
         PacketBytes{5, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0}},
        {"character position", [&] { m_stream.SendCharacterPositionPacket(3); }, PacketBytes{0x1C, 3}},
        {"click", [&] { m_stream.SendOnClickPacket(77); }, PacketBytes{0x1A, 77, 0, 0, 0}},
        {"item use", [&] { m_stream.SendItemUsePacket(a); }, PacketBytes{0x0B, 1, 10, 0}},
        {"item on item", [&] { m_stream.SendItemUseToItemPacket(a, b); }, PacketBytes{0x3C, 1, 10, 0, 2, 190, 0}},
        {"drop", [&] { m_stream.SendItemDropPacket(a, 300, 2); },
         PacketBytes{0xE0, 1, 10, 0, 0x2C, 1, 0, 0, 2, 0, 0, 0}},
        {"drop with a count", [&] { m_stream.SendItemDropPacketNew(a, 0, 0, 5); },
         PacketBytes{0x14, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"destroy", [&] { m_stream.SendItemDestroyPacket(a); }, PacketBytes{0x15, 1, 10, 0}},
        {"sell", [&] { m_stream.SendItemSellPacket(a); }, PacketBytes{0x16, 1, 10, 0}},
        {"move into the equipment while no item is worn", [&] { m_stream.SendItemMovePacket(a, b, 1); },
         PacketBytes{0x0D, 1, 10, 0, 2, 190, 0, 1}},
        {"pick up", [&] { m_stream.SendItemPickUpPacket(0x0A0B); }, PacketBytes{0x0F, 0x0B, 0x0A, 0, 0}},
        {"give", [&] { m_stream.SendGiveItemPacket(9, a, 2); }, PacketBytes{0x53, 9, 0, 0, 0, 1, 10, 0, 2}},
        {"expansion", [&] { m_stream.SendInventoryExpansionPacket(); }, PacketBytes{0x17}},
        {"quick slot add", [&] { m_stream.SendQuickSlotAddPacket(1, 2, 3); }, PacketBytes{0x10, 1, 2, 3}},
        {"quick slot delete", [&] { m_stream.SendQuickSlotDelPacket(4); }, PacketBytes{0x11, 4}},
        {"quick slot swap", [&] { m_stream.SendQuickSlotSwapPacket(4, 5); }, PacketBytes{0x12, 4, 5}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sent(c.call), c.bytes);
    }
    // The dragon-soul refine request: the sub header, then 15 cells of three bytes each.
    std::array<TItemCellPos, 15> cells;
    // Fourteen filler cells go out as window 1 and 0xFFFF. The last cell's 0x0102 is written low
    // byte first.
    cells.fill(TItemCellPos(INVENTORY, 0xFFFF));
    cells[14] = TItemCellPos(DRAGON_SOUL_INVENTORY, 0x0102);
    PacketBytes refine{0xCD, 4};
    for (int i = 0; i < 14; ++i) refine.insert(refine.end(), {1, 0xFF, 0xFF});
    refine.insert(refine.end(), {5, 0x02, 0x01});
    EXPECT_EQ(Sent([&] { m_stream.SendDragonSoulRefinePacket(4, cells); }), refine);
}

TEST_F(GameSenderTest, AnEquippedItemIsNeitherUsedNorMovedDuringATrade) {
    const TItemCellPos worn(INVENTORY, 184), bag(INVENTORY, 3);
    WearSword(worn);
    CPythonExchange exchange;
    exchange.Start();
    // The calls made during setup are drained, so the assertion below sees only the two notices.
    TakeCalls(m_host);
    bool result = false;
    // During a trade, using a worn item sends nothing and still returns true. The move is dropped
    // the same way, and each drop adds a CANNOT_EQUIP_EXCHANGE notice.
    EXPECT_EQ(Sent([&] { result = m_stream.SendItemUsePacket(worn); }), PacketBytes{});
    EXPECT_TRUE(result);
    EXPECT_EQ(Sent([&] { m_stream.SendItemMovePacket(worn, bag, 1); }), PacketBytes{});
    EXPECT_EQ(TakeCalls(m_host),
              "[('GAME', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_EXCHANGE'), "
              "('GAME', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_EXCHANGE')]");
    exchange.End();
    // Once the trade ends, the same use goes out.
    EXPECT_EQ(Sent([&] { m_stream.SendItemUsePacket(worn); }), (PacketBytes{0x0B, 1, 184, 0}));
}

TEST_F(GameSenderTest, AnEquippedItemIsNeitherUsedNorMovedWhileAShopIsOpen) {
    const TItemCellPos worn(INVENTORY, 184), bag(INVENTORY, 3);
    WearSword(worn);
    CPythonShop shop;
    shop.Open(false, false, false);
    TakeCalls(m_host);
    // While a shop is open, the worn sword is neither used nor moved, and each refusal gives a
    // CANNOT_EQUIP_SHOP notice.
    EXPECT_EQ(Sent([&] { m_stream.SendItemUsePacket(worn); }), PacketBytes{});
    EXPECT_EQ(Sent([&] { m_stream.SendItemMovePacket(worn, bag, 1); }), PacketBytes{});
    EXPECT_EQ(TakeCalls(m_host),
              "[('GAME', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_SHOP'), "
              "('GAME', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_SHOP')]");
    shop.Close();
    EXPECT_EQ(Sent([&] { m_stream.SendItemUsePacket(worn); }), (PacketBytes{0x0B, 1, 184, 0}));
}

TEST_F(GameSenderTest, ShopBuildsCarryTheSignAndTheStockInOnePacket) {
    TShopItemTable sword;
    sword.pos = TItemCellPos(INVENTORY, 0x0102);
    sword.price = 500;
    sword.priceCheque = 3;
    sword.displayPos = 7;
    const std::vector<TShopItemTable> stock{sword, sword};
    // vnum 0 (its first byte as the builder's head), count 0, cell, prices, 0, display position.
    const PacketBytes record = Bytes(0).U8(0).U16(0).U8(0).U8(INVENTORY).U16(0x0102).U32(500).U32(3).U32(0).U8(7);
    // A sign of 40 characters keeps 32 and its zero.
    const std::string sign(40, 'a');
    PacketBytes privateShop = Bytes(0x37).Text(std::string(32, 'a'), 33).U8(2);
    // The offline shop adds the byte 9 after the count of 2, and the two records follow.
    PacketBytes offlineShop = Bytes(0x39).Text("Late", 33).U8(2).U8(9);
    for (int i = 0; i < 2; ++i) {
        privateShop.insert(privateShop.end(), record.begin(), record.end());
        offlineShop.insert(offlineShop.end(), record.begin(), record.end());
    }
    // Not guarded: no main character is needed.
    EXPECT_EQ(Sent([&] { m_stream.SendBuildPrivateShopPacket(sign.c_str(), stock); }), privateShop);
    EXPECT_EQ(Sent([&] { m_stream.SendBuildOfflineShopPacket("Late", stock, 9); }), offlineShop);
    // An empty sign and no stock send 33 zero bytes and a count of 0.
    EXPECT_EQ(Sent([&] { m_stream.SendBuildPrivateShopPacket("", {}); }), PacketBytes(Bytes(0x37).Zeros(33).U8(0)));

    // 256 records do not fit the count: nothing is sent.
    const std::vector<TShopItemTable> tooMany(256, sword);
    bool result = true;
    EXPECT_EQ(Sent([&] { result = m_stream.SendBuildOfflineShopPacket("Late", tooMany, 9); }), PacketBytes{});
    EXPECT_FALSE(result);
}

TEST_F(GameSenderTest, ThePlayersQuickSlotRequests) {
    AddMain();
    // On page 1, local slot n is global slot 8 + n. So local 2 becomes 10, and local 0 becomes the
    // 8 that slot 20 is swapped with.
    m_player.SetQuickPage(1);
    m_player.SetQuickSlot(9, CPythonPlayer::SLOT_TYPE_INVENTORY, 7);
    m_player.SetQuickSlot(20, CPythonPlayer::SLOT_TYPE_SKILL, 7);
    EXPECT_EQ(Sent([&] { m_player.RequestAddLocalQuickSlot(2, 1, 5); }), (PacketBytes{0x10, 10, 1, 5}));
    EXPECT_EQ(Sent([&] { m_player.RequestMoveGlobalQuickSlotToLocalQuickSlot(20, 0); }), (PacketBytes{0x12, 20, 8}));
    EXPECT_EQ(Sent([&] { m_player.RequestDeleteGlobalQuickSlot(31); }), (PacketBytes{0x11, 31}));
    // Slot 33 gives no request, while slot 31 does.
    EXPECT_EQ(Sent([&] { m_player.RequestDeleteGlobalQuickSlot(33); }), PacketBytes{});
    // Only the skill slot 20 holding 7 is deleted. The inventory slot 9, which also holds 7,
    // stays.
    EXPECT_EQ(Sent([&] { m_player.RemoveQuickSlotByValue(CPythonPlayer::SLOT_TYPE_SKILL, 7); }),
              (PacketBytes{0x11, 20}));
    // Local slot 1 is global 9, which holds inventory 7, so the item in window 1, cell 7 is used.
    EXPECT_EQ(Sent([&] { m_player.RequestUseLocalQuickSlot(1); }), (PacketBytes{0x0B, 1, 7, 0}));
}

TEST_F(GameSenderTest, TheLoopbackFlowGoesOnIntoGame) {
    m_stream.EnableSequence(true);
    m_server.Core().SetSequenceMode(true);
    // The fake core learns of the 16-byte 0x07 packet and expects a sequence byte after every one.
    m_server.Core().AddClientPacket(0x07, 16, testsupport::ClientSequence::Always);
    ASSERT_TRUE(m_server.RunHandshake()) << m_server.Core().Error();
    ASSERT_TRUE(StepUntil(m_stream, [&] { return m_stream.IsCipherActive(); }));
    // The calls made during the handshake are drained, so the search below looks only at the
    // Game-phase calls.
    TakeCalls(m_host);
    testsupport::MainCharacterRecord main;
    main.vid = kMainVID;
    main.race = charactertest::kMonsterRace;
    main.name = "Hero";
    main.x = 40;
    main.y = 60;
    ASSERT_TRUE(m_server.Send(testsupport::GameServerCore::Phase(4)));
    ASSERT_TRUE(m_server.Send(testsupport::GameServerCore::MainCharacter(0x71, main)));
    ASSERT_TRUE(m_server.Send(testsupport::GameServerCore::Phase(5)));
    ASSERT_TRUE(m_server.Send(CharacterAdd(kMainVID, 6, charactertest::kMonsterRace, 40, 60)));
    ASSERT_TRUE(m_server.Send(AdditionalInfo({kMainVID, "Hero"})));
    ASSERT_TRUE(StepUntil(m_stream, [&] { return m_world.Manager().GetMainInstancePtr() != nullptr; }));
    EXPECT_EQ(m_stream.GetPhaseName(), "Game");
    EXPECT_NE(TakeCalls(m_host).find("('GAME', 'ShowMapName', '', 40, 60)"), std::string::npos);

    // The version report, the pong and a move, each with its sequence byte (the fake server
    // checks them).
    testsupport::ClientPacket packet;
    ASSERT_TRUE(m_server.Expect(packet)) << m_server.Core().Error();
    EXPECT_EQ(packet.header, 0xFD);
    ASSERT_TRUE(m_server.Send(testsupport::GameServerCore::Ping()));
    ASSERT_TRUE(m_server.Expect(packet)) << m_server.Core().Error();
    EXPECT_EQ(packet.bytes, PacketBytes{0xFE});
    m_stream.SendCharacterStatePacket(D3DXVECTOR3(50.0f, 60.0f, 0.0f), 90.0f, 1, 0);
    ASSERT_TRUE(m_server.Expect(packet)) << m_server.Core().Error();
    EXPECT_EQ(packet.header, 0x07);
    // Byte 3 is the rotation: 90 degrees gives 18, the same ratio of 5 as in RequestBytes.
    EXPECT_EQ(packet.bytes[3], 18);
}

}  // namespace
