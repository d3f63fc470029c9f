// The "player" module's item methods from Python 2.7 scripts: the cells in both argument forms,
// the questions the inventory window asks, item links, the belt, the auto potions, the
// dragon-soul refine request and the attendance rewards.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "client/player/PythonSkill.h"
#include "client/player/tests/PlayerModuleTestSupport.h"

namespace {

using namespace playertest;

constexpr uint8_t kUse = CItemData::ITEM_TYPE_USE;

class PlayerModuleItemsTest : public PlayerModuleTest {
protected:
    // AddItem returns the new record, so one field can be set in the same statement. StoreItems
    // runs after every record is added.
    void SetUp() override {
        PlayerModuleTest::SetUp();
        AddItem(100, "Stack", kUse).dwISellItemPrice = 100;
        SItemTable& coins = AddItem(101, "Coins", kUse);
        coins.dwFlags = 8;  // sold per gold
        coins.dwISellItemPrice = 10;
        AddItem(102, "Free coins", kUse).dwFlags = 8;
        // This price is close to the 32-bit limit and is used below to show that the sell price
        // does not wrap.
        AddItem(103, "Gem", kUse).dwISellItemPrice = 4000000000u;
        AddItem(104, "Blade+7", CItemData::ITEM_TYPE_WEAPON).dwISellItemPrice = 5000;
        AddItem(105, "Cloak", CItemData::ITEM_TYPE_ARMOR).dwISellItemPrice = 5001;
        // Sword+0 points to 107 as its refined record, which the refine question reads.
        AddItem(106, "Sword+0", CItemData::ITEM_TYPE_WEAPON).dwRefinedVnum = 107;
        AddItem(107, "Sword+1", CItemData::ITEM_TYPE_WEAPON);
        AddItem(108, "Rod", 13);
        AddItem(109, "Helm", CItemData::ITEM_TYPE_ARMOR).dwWearFlags = 1;
        AddItem(110, "Boots", CItemData::ITEM_TYPE_ARMOR).dwWearFlags = 2;
        SItemTable& shield = AddItem(111, "Shield", CItemData::ITEM_TYPE_ARMOR);
        shield.dwFlags = 1;  // takes stones
        shield.dwWearFlags = 1;
        AddItem(112, "Box", 20);
        AddItem(113, "Sash", 28, 2);
        // alValues[0] holds the belt grade: 5 for Belt and 0 for Belt+0.
        AddItem(114, "Belt", CItemData::ITEM_TYPE_ARMOR).alValues[0] = 5;
        AddItem(115, "Belt+0", CItemData::ITEM_TYPE_ARMOR).alValues[0] = 0;
        AddItem(50300, "Book", kUse);
        AddItem(200, "Blessing", kUse, 2);                  // a refine scroll
        AddItem(300, "Stone", 10, 0).dwWearFlags = 1;       // a normal stone
        AddItem(301, "Gold stone", 10, 1).dwWearFlags = 1;  // a gold stone
        AddItem(400, "Detach", kUse, 14);                   // detaches stones
        // The two undo items differ only in alValues[0], 8 and 7. CanDetach answers 1 for 401 on a
        // dressed blade and for 402 on a sash.
        AddItem(401, "Undo look", kUse, 14).alValues[0] = 8;
        AddItem(402, "Undo sash", kUse, 14).alValues[0] = 7;
        AddItem(500, "Key", 21);
        StoreItems();
    }

    // Writes a fresh slot of the given vnum and count into a cell of any window. The overload
    // below writes a prepared slot into the inventory.
    void Put(uint16_t cell, uint32_t vnum, uint8_t count = 1, uint8_t window = INVENTORY) {
        TItemSlotData data = Item(vnum, count);
        m_player.SetItemData(TItemCellPos(window, cell), data);
    }
    void Put(uint16_t cell, const TItemSlotData& data) { m_player.SetItemData(TItemCellPos(INVENTORY, cell), data); }
};

// Each case holds an expression, its printed outcome including any raised exception, and either
// nullptr or an error line expected from the call.
TEST_F(PlayerModuleItemsTest, NothingSelectedYet) {
    // The item manager has never selected a record: the questions that select tell so.
    const SScriptCase cases[] = {
        {"p.IsValuableItem(40)", "None <exceptions.RuntimeError: Can't find item data>", nullptr},
        {"p.GetItemGrade(1, 40)", "None <exceptions.RuntimeError: Can't find item data>", nullptr},
        {"p.CanDetach(999, 40)", "None <exceptions.RuntimeError: Can't find item data>", nullptr},
        {"p.CanUnlock(999, 40)", "None <exceptions.RuntimeError: Can't find item data>", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(PlayerModuleItemsTest, CellReadersAndWritersInBothForms) {
    TItemSlotData stack = Item(100, 10);
    // flags 0x21 reads back as 33, and the transmutation of four billion fits unsigned.
    stack.flags = 0x21;
    stack.bind = 4;
    stack.transmutation = 4000000000u;
    stack.sockets[1] = 28030;
    stack.attributes[6] = {5, -12};
    stack.antiFlags = 0x6;
    Put(5, stack);
    // Cell 258, cell -1 and window 7 read 0, as do socket index 3 and attribute index 7 past the
    // ends. In SetItemData, a count of 300 keeps its low byte: 300 - 256 = 44. After the ignored
    // four-argument move, MoveItem(5, 7) carries 104 to cell 7 and empties cell 5.
    const SScriptCase cases[] = {
        // The inventory and equipment windows share one array.
        {"(p.GetItemIndex(5), p.GetItemIndex(1, 5), p.GetItemIndex(2, 5))", "(100, 100, 100)", nullptr},
        {"(p.GetItemCount(5), p.GetItemFlags(1, 5), p.GetItemBind(5), p.GetItemTransmutation(1, 5))",
         "(10, 33, 4, 4000000000)", nullptr},
        {"(p.GetItemTorvaSocket(5, 1), p.GetItemTorvaSocket(1, 5, 1), p.GetItemTorvaSocket(5, 3), "
         "p.GetItemTorvaSocket(5, -1))",
         "(28030, 28030, 0, 0)", nullptr},
        {"(p.GetItemAttribute(5, 6), p.GetItemAttribute(1, 5, 6), p.GetItemAttribute(5, 7), p.GetItemAttribute(5, -1))",
         "((5, -12), (5, -12), (0, 0), (0, 0))", nullptr},
        // Invalid cells read empty; counts that fit no form answer None.
        {"(p.GetItemIndex(258), p.GetItemIndex(-1), p.GetItemIndex(7, 5), p.GetItemCount(3, 960))", "(0, 0, 0, 0)",
         nullptr},
        {"(p.GetItemIndex(), p.GetItemIndex(1, 2, 3), p.GetItemIndex('x'), p.GetItemTorvaSocket(5))",
         "(None, None, None, None)", nullptr},
        {"(p.GetItemCountByVnum(100), p.GetItemCountByVnum(101), p.isItem(5), p.isItem(6))", "(10, 0, 1, 0)", nullptr},
        {"(p.GetItemTypeBySlot(5), p.GetItemSubTypeBySlot(1, 5))", "(3, 0)", nullptr},
        {"p.GetItemTypeBySlot(6)", "0", "Cell(1, 6) item is null"},
        {"(p.GetItemTypeBySlot(), p.GetItemTypeBySlot(1, 2, 3))", "(None, None)", nullptr},
        {"p.GetItemSubTypeBySlot('x')", "<exceptions.TypeError>", nullptr},
        {"(p.IsAntiFlagBySlot(5, 2), p.IsAntiFlagBySlot(1, 5, 8), p.IsAntiFlagBySlot(5))", "(1, 0, None)", nullptr},
        {"p.IsAntiFlagBySlot(5, 'x')", "<exceptions.TypeError>", nullptr},
        {"(p.IsSameItemVnum(100, 5), p.IsSameItemVnum(100, 1, 5), p.IsSameItemVnum(101, 5), p.IsSameItemVnum(100))",
         "(1, 1, 0, None)", nullptr},
        {"p.IsSameItemVnum('x', 5)", "<exceptions.TypeError>", nullptr},
        // A new record clears the cell's sockets and words; the count keeps its low byte.
        {"(p.SetItemData(5, 104, 300), p.GetItemCount(5), p.GetItemTorvaSocket(5, 1), p.GetItemFlags(5))",
         "(None, 44, 0, 0)", nullptr},
        // A count of 0 is refused in the cell form and set in the window form.
        {"(p.SetItemCount(5, 0), p.GetItemCount(5), p.SetItemCount(1, 5, 0), p.GetItemCount(5))", "(None, 44, None, 0)",
         nullptr},
        {"(p.SetItemTorvaSocket(5, 0, 9), p.SetItemTorvaSocket(1, 5, 2, 8), p.SetItemTorvaSocket(5, 1))",
         "(None, None, None)", nullptr},
        {"(p.GetItemTorvaSocket(5, 0), p.GetItemTorvaSocket(5, 1), p.GetItemTorvaSocket(5, 2))", "(9, 0, 8)", nullptr},
        {"(p.SetItemAttribute(5, 0, 1, -7), p.SetItemAttribute(1, 5, 1, 2, 3), p.SetItemAttribute(5, 2, 1))",
         "(None, None, None)", nullptr},
        {"(p.GetItemAttribute(5, 0), p.GetItemAttribute(5, 1), p.GetItemAttribute(5, 2))", "((1, -7), (2, 3), (0, 0))",
         nullptr},
        // The four-argument move is read and moves nothing.
        {"(p.MoveItem(1, 5, 1, 7), p.GetItemIndex(7), p.MoveItem(5, 7), p.GetItemIndex(7), p.GetItemIndex(5))",
         "(None, 0, None, 104, 0)", nullptr},
        {"(p.MoveItem(5), p.IsRefineGradeScroll(5), p.IsRefineGradeScroll(1, 5))", "(None, None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(PlayerModuleItemsTest, CellKinds) {
    // The cases probe the edges of each range. Equipment runs from 180 to 224. Costume runs from
    // 199 to 204. The belt cells run from 242 to 257, which is 16 cells. Cell 224 counts as
    // dragon-soul equipment in window 1 but not in window 2.
    const SScriptCase cases[] = {
        {"[p.IsEquipmentSlot(c) for c in (179, 180, 224, 225, -1)]", "[0, 1, 1, 0, 0]", nullptr},
        {"[p.IsCostumeSlot(c) for c in (198, 199, 204, 205)]", "[0, 1, 1, 0]", nullptr},
        {"(p.IsDSEquipmentSlot(1, 224), p.IsDSEquipmentSlot(1, 211), p.IsDSEquipmentSlot(2, 224))", "(1, 0, 0)",
         nullptr},
        {"[p.IsBeltInventorySlot(c) for c in (241, 242, 257, 258)]", "[0, 1, 1, 0]", nullptr},
        {"(p.SlotTypeToInvenType(1), p.SlotTypeToInvenType(11), p.SlotTypeToInvenType(2))", "(1, 5, 0)", nullptr},
        {"p.SlotTypeToInvenType()", "<exceptions.TypeError>", nullptr},
        {"(p.IsEquipmentSlot(), p.IsDSEquipmentSlot(1))", "(None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(PlayerModuleItemsTest, SellPriceGradeValueAndLink) {
    // Cell 1 holds 10 Stack at price 100: 10 * 100 / 5 = 200. Cell 2 holds 200 per-gold coins at
    // price 10: 200 / 10 = 4. Cell 4 holds 255 gems: 255 * 4000000000 / 5 = 204000000000, past 32
    // bits.
    Put(1, 100, 10);
    Put(2, 101, 200);
    Put(3, 102, 50);
    Put(4, 103, 255);
    Put(5, 104);
    Put(6, 105);
    // The blade at price 5000 alone is not valuable, while the cloak at 5001 is. The blade in cell
    // 7 is valuable too, because its third socket is set.
    TItemSlotData socketed = Item(104);
    socketed.sockets[2] = 1;
    Put(7, socketed);
    // In this item's link, vnum 100 appears as hex 64, flags 0x21 as 21, and socket 0xAB as ab.
    // The attribute pair 5 and -12 follows the sockets.
    TItemSlotData linked = Item(100, 3);
    linked.flags = 0x21;
    linked.sockets[0] = 1;
    linked.sockets[1] = 2;
    linked.sockets[2] = 0xAB;
    linked.attributes[0] = {5, -12};
    Put(8, linked);
    // The book's first socket names skill 3, so its link reads "Slash Book" and its vnum 50300
    // appears as hex c47c.
    TItemSlotData book = Item(50300);
    book.sockets[0] = 3;
    Put(9, book);
    CPythonSkill skills;
    // Registers skill 3 from a small text, so the book's name can use "Slash".
    const std::string key = "type\tactive\nname\t\"Slash\"\niconfilename\t\"skill/slash.sub\"\n";
    ASSERT_TRUE(skills.RegisterSkillFromMemory(3, "slash.txt", key.data(), key.size()));
    const SScriptCase cases[] = {
        // A fifth of count x price; per-gold items count / price.
        {"(p.GetISellItemPrice(1), p.GetISellItemPrice(1, 1), p.GetISellItemPrice(2))", "(200, 200, 4)", nullptr},
        // A per-gold item of price 0 is worth nothing; a large stack does not wrap.
        {"(p.GetISellItemPrice(3), p.GetISellItemPrice(4), p.GetISellItemPrice(40))", "(0, 204000000000, 0)", nullptr},
        {"(p.GetISellItemPrice(), p.GetISellItemPrice(1, 2, 3))", "(None, None)", nullptr},
        {"(p.IsValuableItem(5), p.IsValuableItem(6), p.IsValuableItem(1, 7))", "(0, 1, 1)", nullptr},
        {"(p.GetItemGrade(5), p.GetItemGrade(6), p.GetItemGrade(1, 5))", "(7, 0, 7)", nullptr},
        {"(p.GetItemLink(40), p.GetItemLink(300), p.GetItemLink())", "('', '', None)", nullptr},
        {"p.GetItemLink(8)", "'|cffffc700|Hitem:64:21:1:2:ab:0:5:-12:0:0:0:0:0:0:0:0:0:0:0:0|h[Stack]|h|r'", nullptr},
        {"p.GetItemLink(1, 9)", "'|cffffc700|Hitem:c47c:0:3:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0|h[Slash Book]|h|r'",
         nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(PlayerModuleItemsTest, RefineStoneDetachAndUnlockQuestions) {
    Put(10, 106);
    Put(11, 107);
    Put(12, 108);
    TItemSlotData helm = Item(109);
    helm.sockets[0] = 1;
    helm.sockets[1] = 1;
    Put(13, helm);
    Put(14, 110);
    TItemSlotData shield = Item(111);
    shield.sockets[1] = 28030;
    Put(15, shield);
    Put(16, 111);
    TItemSlotData dressed = Item(104);
    dressed.transmutation = 7;
    Put(17, dressed);
    TItemSlotData sash = Item(113);
    sash.sockets[1] = 5;
    Put(18, sash);
    Put(19, 112);
    // Cell 185 lies in the equipment range.
    Put(185, 106);
    // Refine codes: 1 for Sword+0, which has a next vnum; 5 for Sword+1, which has none; 7 for the
    // Rod of type 13; and 0 when the detach item is used as a scroll. For stones, the boots answer
    // 2 (wear flag 2 against the stone's 1), cell 185 answers 5, and the bare shield answers 3.
    // The key opens the Box (type 20) but not the shield, and 400 detaches only from the shield
    // with a stone in socket 1.
    const SScriptCase cases[] = {
        // An equipment cell answers before the scroll is looked at.
        {"(p.CanRefine(999, 185), p.CanRefine(200, 2, 185))", "(6, 6)", nullptr},
        {"(p.CanRefine(200, 10), p.CanRefine(200, 1, 10), p.CanRefine(200, 11), p.CanRefine(200, 12), "
         "p.CanRefine(400, 10))",
         "(1, 1, 5, 7, 0)", nullptr},
        {"p.CanRefine(200)", "<exceptions.TypeError>", nullptr},
        {"p.CanRefine(200, 1, 2, 3)", "<exceptions.TypeError>", nullptr},
        // A gold stone on sockets (1, 1, 0) finds only silver ones; a normal stone takes one.
        {"(p.CanAttachTorva(301, 13), p.CanAttachTorva(300, 13), p.CanAttachTorva(300, 1, 13))", "(4, 1, 1)", nullptr},
        {"(p.CanAttachTorva(300, 14), p.CanAttachTorva(300, 185), p.CanAttachTorva(300, 16))", "(2, 5, 3)", nullptr},
        {"p.CanAttachTorva(999, 13)", "None <exceptions.RuntimeError: can't find item data>", nullptr},
        {"(p.CanAttachTorva(300), p.CanAttachTorva(300, 1, 2, 3))", "(None, None)", nullptr},
        {"(p.CanDetach(400, 15), p.CanDetach(400, 16), p.CanDetach(400, 1, 15), p.CanDetach(200, 15))", "(1, 0, 1, 0)",
         nullptr},
        {"(p.CanDetach(401, 17), p.CanDetach(401, 16), p.CanDetach(402, 18), p.CanDetach(402, 15))", "(1, 0, 1, 0)",
         nullptr},
        {"p.CanDetach(400)", "<exceptions.TypeError>", nullptr},
        {"(p.CanUnlock(500, 19), p.CanUnlock(500, 1, 19), p.CanUnlock(500, 15), p.CanUnlock(200, 19))", "(1, 1, 0, 0)",
         nullptr},
        {"p.CanUnlock(500)", "<exceptions.TypeError>", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(PlayerModuleItemsTest, TheBelt) {
    // With no belt worn, IsAvailableBeltInventoryCell answers 0 even when no cell is passed.
    const SScriptCase without[] = {
        // Without a belt the cell is not even read.
        {"(p.IsEquippingBelt(), p.IsAvailableBeltInventoryCell(246), p.IsAvailableBeltInventoryCell())", "(0, 0, 0)",
         nullptr},
    };
    RunCases(without, std::size(without));
    // Puts Belt, grade 5, into equipment cell 206.
    Put(206, 114, 1, EQUIPMENT);
    // At grade 5, cells 242, 246 and 250 open while 245 and 253 stay closed, so the required grade
    // does not rise with the cell number.
    const SScriptCase grade5[] = {
        {"p.IsEquippingBelt()", "1", nullptr},
        // Cell 245 needs grade 6, cell 246 grade 3.
        {"[p.IsAvailableBeltInventoryCell(c) for c in (242, 245, 246, 250, 253)]", "[1, 0, 1, 1, 0]", nullptr},
        // Cells outside the belt's 16 never index past its table.
        {"[p.IsAvailableBeltInventoryCell(c) for c in (241, 258, -1, 100000)]", "[0, 0, 0, 0]", nullptr},
        {"p.IsAvailableBeltInventoryCell()", "<exceptions.TypeError>", nullptr},
    };
    RunCases(grade5, std::size(grade5));
    // Belt+0 has grade 0, which closes even cell 242.
    Put(206, 115, 1, EQUIPMENT);
    EXPECT_EQ(testsupport::EvalOutcome("p.IsAvailableBeltInventoryCell(242)"), "0");
}

TEST_F(PlayerModuleItemsTest, AutoPotionsDragonSoulAndAttendance) {
    // Two rewards under keys 2 and 1, read back below as a dictionary of pairs.
    m_player.SetAttendanceReward(2, 11, 1);
    m_player.SetAttendanceReward(1, 27001, 5);
    // GetAutoPotionInfo gives the on flag as 1, followed by the three numbers. Only records 0 and
    // 1 can be set or read. Because the fields read before a failed one are written, record 1 ends
    // up with on and 7 after the TypeError.
    const SScriptCase cases[] = {
        {"(p.SetAutoPotionInfo(0, True, 1, 2, 3), p.GetAutoPotionInfo(0), p.GetAutoPotionInfo(1))",
         "(None, (1, 1, 2, 3), (0, 0, 0, 0))", nullptr},
        // Only the two records exist.
        {"(p.GetAutoPotionInfo(2), p.GetAutoPotionInfo(-1), p.SetAutoPotionInfo(2, True, 9, 9, 9))",
         "(None, None, None)", nullptr},
        {"p.GetAutoPotionInfo()", "<exceptions.TypeError>", nullptr},
        // Fields read before a failed one are written.
        {"p.SetAutoPotionInfo(1, True, 7)", "<exceptions.TypeError>", nullptr},
        {"(p.GetAutoPotionInfo(1), p.GetAutoPotionInfo(0))", "((1, 7, 0, 0), (1, 1, 2, 3))", nullptr},
        {"p.GetAttendanceRewardList()", "{1: (27001, 5), 2: (11, 1)}", nullptr},
        {"p.SendDragonSoulRefine(1)", "None", nullptr},
        {"p.SendDragonSoulRefine(4, {0: (5, 3), 14: (1, 700)})", "None", nullptr},
        // A missing dictionary, a key outside 0..14 or an unreadable cell sends nothing.
        {"(p.SendDragonSoulRefine(2), p.SendDragonSoulRefine(3, {15: (1, 1)}), p.SendDragonSoulRefine(3, {-1: (1, "
         "1)}))",
         "(None, None, None)", nullptr},
        {"(p.SendDragonSoulRefine(2, {0: (1,)}), p.SendDragonSoulRefine(2, [1]), p.SendDragonSoulRefine())",
         "(None, None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
    // Each request sends fifteen cells, 0 to 14, and a cell absent from the dictionary goes as
    // 1:65535. Type 1 with no dictionary sends all fifteen cells that way. Type 4 sends 5:3 in
    // cell 0 and 1:700 in cell 14.
    std::string empty;
    for (int i = 0; i < 15; ++i) empty += " 1:65535";
    std::string filled = " 5:3";
    for (int i = 1; i < 14; ++i) filled += " 1:65535";
    filled += " 1:700";
    // Only the two accepted requests reach the sender; no refused one added a line.
    EXPECT_EQ(m_senders.sent,
              (std::vector<std::string>{"dragon soul refine 1" + empty, "dragon soul refine 4" + filled}));
}

}  // namespace
