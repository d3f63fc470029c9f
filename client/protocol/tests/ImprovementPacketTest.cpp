// The item-improvement packets (refine information, sash, change look, dragon-soul refine) over
// the game window and the sash and change-look stores; and their requests as bytes.
#include <gtest/gtest.h>

#include <array>

#include "client/player/PythonSash.h"
#include "client/protocol/tests/GameTestWorld.h"

namespace {

using namespace protocoltest;

// 0x5F or, with a refine type, 0x77: cell 7, result 2001, cost 300, probability 60; material i is
// vnum 100 + i, count i + 1.
PacketBytes RefineInformation(bool hasType, uint8_t materialCount) {
    // Five vnum/count pairs are always written, whatever materialCount says, so a count of 6 shows
    // the client holding to five. The type byte 4 comes only with 0x77 and reaches
    // OpenRefineDialog as its last argument.
    Bytes bytes(hasType ? 0x77 : 0x5F);
    if (hasType) bytes.U8(4);
    bytes.U8(7).U32(2000).U32(2001).U8(materialCount).I32(300).I32(60);
    for (uint32_t i = 0; i < 5; ++i) bytes.U32(100 + i).U32(i + 1);
    return bytes;
}

PacketBytes Sash(uint8_t subHeader, uint8_t flag, uint32_t price, uint8_t slot, TItemCellPos cell = {},
                 uint32_t c = 0) {
    // The fixed values 1 and 2 follow the cell. The Sash test reads 2 back as the middle output of
    // GetResultItem.
    return Bytes(0xD7)
        .U8(subHeader)
        .U8(flag)
        .U32(price)
        .U8(slot)
        .U8(cell.windowType)
        .U16(cell.cell)
        .U32(1)
        .U32(2)
        .U32(c);
}

PacketBytes ChangeLook(uint8_t subHeader, uint32_t cost, uint8_t slot, TItemCellPos cell = {}) {
    // Sub-header, cost, slot and the item's window and cell. Sub-header 0 sets the store's cost
    // from this packet.
    return Bytes(0xDA).U8(subHeader).U32(cost).U8(slot).U8(cell.windowType).U16(cell.cell);
}

class ImprovementPacketTest : public GameWorldTest {
protected:
    TItemCellPos Material(const CPythonSash& sash, uint8_t index) {
        // window and cell start at 0, and the function returns whatever GetAttachedItem leaves in
        // them. The tests read an emptied slot as window 0.
        uint8_t window = 0;
        uint16_t cell = 0;
        sash.GetAttachedItem(index, window, cell);
        return {window, cell};
    }

    CPythonSash m_sash;
    CPythonChangeLook m_changeLook;
};

TEST_F(ImprovementPacketTest, RefineInformation) {
    EXPECT_EQ(Frame({RefineInformation(false, 2)}),
              "[('GAME', 'OpenRefineDialog', 7, 2001, 300, 60), ('GAME', 'AppendMaterialToRefineDialog', 100, 1), "
              "('GAME', 'AppendMaterialToRefineDialog', 101, 2)]");
    // Six materials are held to the five the packet carries.
    EXPECT_EQ(Frame({RefineInformation(true, 6)}),
              "[('GAME', 'OpenRefineDialog', 7, 2001, 300, 60, 4), ('GAME', 'AppendMaterialToRefineDialog', 100, 1), "
              "('GAME', 'AppendMaterialToRefineDialog', 101, 2), ('GAME', 'AppendMaterialToRefineDialog', 102, 3), "
              "('GAME', 'AppendMaterialToRefineDialog', 103, 4), ('GAME', 'AppendMaterialToRefineDialog', 104, 5)]");
}

TEST_F(ImprovementPacketTest, Sash) {
    // Sub-header 0 with flag 1 gives ActSash 1, 1. Sub-header 2 attaches a material: slot 0 gives
    // only ActSash 3, and slot 1 also alerts first.
    EXPECT_EQ(Frame({Sash(0, 1, 0, 0)}), "[('GAME', 'ActSash', 1, 1)]");
    EXPECT_EQ(Frame({Sash(2, 0, 500, 0, TItemCellPos(INVENTORY, 12))}), "[('GAME', 'ActSash', 3, 0)]");
    EXPECT_EQ(Frame({Sash(2, 0, 500, 1, TItemCellPos(INVENTORY, 13))}),
              "[('GAME', 'AlertSash', 0), ('GAME', 'ActSash', 3, 0)]");
    uint32_t a = 0, b = 0, c = 0;
    m_sash.GetResultItem(a, b, c);
    EXPECT_EQ(b, 2u);
    // Sub-header 3 for slot 0 empties both materials.
    EXPECT_EQ(Frame({Sash(3, 0, 0, 0)}), "[('GAME', 'ActSash', 4, 0)]");
    EXPECT_EQ(Material(m_sash, 0).windowType, 0);
    EXPECT_EQ(Material(m_sash, 1).windowType, 0);
    // A refine with result value 3 at 0 keeps material 0.
    Frame({Sash(2, 0, 500, 0, TItemCellPos(INVENTORY, 12)), Sash(2, 0, 500, 1, TItemCellPos(INVENTORY, 13))});
    EXPECT_EQ(Frame({Sash(4, 0, 0, 0)}), "[('GAME', 'ActSash', 4, 0)]");
    // The refine keeps material 0 at cell 12 and empties material 1.
    EXPECT_EQ(Material(m_sash, 0).cell, 12);
    EXPECT_EQ(Material(m_sash, 1).windowType, 0);
    // An unknown sub-header such as 9 gives no calls.
    EXPECT_EQ(Frame({Sash(9, 0, 0, 0)}), "[]");
}

TEST_F(ImprovementPacketTest, ChangeLook) {
    // Sub-header 0 stores the cost of 40, which sub-header 1 later resets to 0.
    EXPECT_EQ(Frame({ChangeLook(0, 40, 0)}), "[('GAME', 'ActChangeLook', 1)]");
    EXPECT_EQ(m_changeLook.GetCost(), 40u);
    EXPECT_EQ(Frame({ChangeLook(2, 0, 0, TItemCellPos(INVENTORY, 3))}), "[('GAME', 'ActChangeLook', 3)]");
    EXPECT_EQ(Frame({ChangeLook(2, 0, 1, TItemCellPos(INVENTORY, 4))}),
              "[('GAME', 'ActChangeLook', 3), ('GAME', 'AlertChangeLook')]");
    uint8_t window = 0;
    uint16_t cell = 0;
    ASSERT_TRUE(m_changeLook.GetAttachedItem(1, window, cell));
    EXPECT_EQ(cell, 4);
    // Removing slot 1 keeps slot 0; removing slot 0 empties both.
    EXPECT_EQ(Frame({ChangeLook(3, 0, 1)}), "[('GAME', 'ActChangeLook', 4)]");
    ASSERT_TRUE(m_changeLook.GetAttachedItem(0, window, cell));
    EXPECT_EQ(cell, 3);
    Frame({ChangeLook(3, 0, 0)});
    ASSERT_TRUE(m_changeLook.GetAttachedItem(0, window, cell));
    EXPECT_EQ(window, 0);
    EXPECT_EQ(Frame({ChangeLook(1, 0, 0)}), "[('GAME', 'ActChangeLook', 2)]");
    EXPECT_EQ(m_changeLook.GetCost(), 0u);
}

TEST_F(ImprovementPacketTest, DragonSoulRefine) {
    const auto refine = [](uint8_t subHeader) { return Bytes(0xD1).U8(subHeader).U8(5).U16(0x0102); };
    // Of the four packets, sub-header 11 adds no call. The 16-bit 0x0102 reaches the window as
    // 258.
    EXPECT_EQ(Frame({refine(0), refine(7), refine(11), refine(12)}),
              "[('GAME', 'BINARY_DragonSoulRefineWindow_Open'), "
              "('GAME', 'BINARY_DragonSoulRefineWindow_RefineFail', 7, 5, 258), "
              "('GAME', 'BINARY_DragonSoulRefineWindow_RefineSucceed', 5, 258)]");
}

class ImprovementSenderTest : public GameSenderWorldTest {};

TEST_F(ImprovementSenderTest, RequestBytes) {
    AddMain();
    const TItemCellPos cell(INVENTORY, 0x0109);
    // Every sash and change-look request carries window byte 1, even close and refine, whose cell
    // is 0. The cell 0x0109 of an add is written as one 16-bit value.
    const auto sash = [](uint8_t subHeader, uint8_t slot, uint8_t window, uint16_t cellIndex) -> PacketBytes {
        return Bytes(0xD3).U8(subHeader).U8(0).U32(0).U8(slot).U8(window).U16(cellIndex).U32(0).U32(0).U32(0);
    };
    const auto changeLook = [](uint8_t subHeader, uint8_t slot, uint8_t window, uint16_t cellIndex) -> PacketBytes {
        return Bytes(0xD5).U8(subHeader).U32(0).U8(slot).U8(window).U16(cellIndex);
    };
    ExpectRequests({
        {"refine",
         [&] {
             m_stream.SendRefinePacket({1, 2, 3, 4, 5, 6});
         },
         PacketBytes{0x60, 1, 2, 3, 4, 5, 6}},
        {"sash close", [&] { m_stream.SendSashClosePacket(); }, sash(0, 0, 1, 0)},
        {"sash add", [&] { m_stream.SendSashAddPacket(cell, 1); }, sash(1, 1, 1, 0x0109)},
        {"sash remove", [&] { m_stream.SendSashRemovePacket(1); }, sash(2, 1, 1, 0)},
        {"sash refine", [&] { m_stream.SendSashRefinePacket(); }, sash(3, 0, 1, 0)},
        {"change look close", [&] { m_stream.SendChangeLookClosePacket(); }, changeLook(1, 0, 1, 0)},
        {"change look add", [&] { m_stream.SendChangeLookAddPacket(cell, 1); }, changeLook(2, 1, 1, 0x0109)},
        {"change look remove", [&] { m_stream.SendChangeLookRemovePacket(0); }, changeLook(3, 0, 1, 0)},
        {"change look refine", [&] { m_stream.SendChangeLookRefinePacket(); }, changeLook(4, 0, 1, 0)},
    });
}

TEST_F(ImprovementSenderTest, TheDragonSoulRequestGoesWithoutASequenceByte) {
    m_stream.EnableSequence(true);
    const TItemCellPos cells[] = {{5, 1}, {5, 2}};
    Bytes expected(0xCD);
    // After sub-header 3 and the two given cells, thirteen filler cells of window 1 and 0xFFFF
    // bring the list to 15.
    expected.U8(3).U8(5).U16(1).U8(5).U16(2);
    for (int i = 0; i < 13; ++i) expected.U8(1).U16(0xFFFF);
    EXPECT_EQ(Sent([&] { EXPECT_TRUE(m_stream.SendDragonSoulRefinePacket(3, cells, 2)); }), PacketBytes(expected));
    // The refine request carries one (not guarded).
    EXPECT_EQ(Sent([&] { m_stream.SendRefinePacket({1, 2, 3, 4, 5, 6}); }).size(), 8u);
}

}  // namespace
