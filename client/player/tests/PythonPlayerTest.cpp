// The main player's item cells, quick slots, main character and life cycle, with characters
// made as the character manager makes them.
#include <gtest/gtest.h>

#include <climits>

#include "client/player/PythonPlayer.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "tests/support/ErrorStreamCapture.h"
#include "world/actor/tests/ActorMotionTestSupport.h"

namespace {

using namespace playertest;
using Player = CPythonPlayer;

class PythonPlayerTest : public PlayerTest {};

// Each case writes a cell and reads it back, so an invalid cell must both drop the write and read
// as empty; inventory holds cells 0-257, equipment 0-223, dragon soul 0-959.
TEST_F(PythonPlayerTest, EachWindowHasItsOwnBound) {
    struct SCase {
        uint8_t window;
        uint16_t cell;
        bool valid;
    };
    const SCase cases[] = {
        {INVENTORY, 0, true},
        {INVENTORY, 224, true},  // past the equipment's bound, still in the shared array
        {INVENTORY, 257, true},
        {INVENTORY, 258, false},
        {EQUIPMENT, 223, true},
        {EQUIPMENT, 224, false},
        {DRAGON_SOUL_INVENTORY, 959, true},
        {DRAGON_SOUL_INVENTORY, 960, false},
        {RESERVED_WINDOW, 0, false},
        {SAFEBOX, 0, false},  // held by the safebox store, not here
        {MALL, 0, false},
        {GROUND, 0, false},
        {7, 0, false},
        {INVENTORY, UINT16_MAX, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << int(c.window) << " cell " << c.cell);
        const TItemCellPos cell(c.window, c.cell);
        // Writes even to invalid cells; the reads below show the write did not land anywhere
        // reachable through that cell.
        m_player.SetItemData(cell, Item(kSword, 3));
        EXPECT_EQ(m_player.GetItemIndex(cell), c.valid ? kSword : 0u);
        EXPECT_EQ(m_player.GetItemCount(cell), c.valid ? 3u : 0u);
        EXPECT_EQ(m_player.GetItemData(cell) != nullptr, c.valid);
        EXPECT_EQ(m_player.IsItem(cell), c.valid);
    }
}

// Equipment and inventory index the same storage, so cell 5 of either window yields the same
// pointer.
TEST_F(PythonPlayerTest, InventoryAndEquipmentShareOneArray) {
    m_player.SetItemData(TItemCellPos(EQUIPMENT, 5), Item(kArmor));
    EXPECT_EQ(m_player.GetItemData(TItemCellPos(INVENTORY, 5)), m_player.GetItemData(TItemCellPos(EQUIPMENT, 5)));
    EXPECT_EQ(m_player.GetItemIndex(TItemCellPos(INVENTORY, 5)), kArmor);
    // The dragon-soul cells are an array of their own.
    EXPECT_EQ(m_player.GetItemIndex(TItemCellPos(DRAGON_SOUL_INVENTORY, 5)), 0u);
}

// An unknown vnum is logged and ignored, leaving the earlier item and count in place.
TEST_F(PythonPlayerTest, AnUnknownVnumKeepsTheCellAndVnumZeroEmptiesIt) {
    const TItemCellPos cell(INVENTORY, 10);
    m_player.SetItemData(cell, Item(kSword, 2));
    testsupport::ErrorStreamCapture log;
    m_player.SetItemData(cell, Item(99999, 5));
    // Window type 1 in the message is INVENTORY as this test passes it.
    EXPECT_NE(log.Text().find("CPythonPlayer::SetItemData(window_type : 1, dwSlotIndex=10, itemIndex=99999) - Failed "
                              "to item data"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(m_player.GetItemIndex(cell), kSword);
    EXPECT_EQ(m_player.GetItemCount(cell), 2u);
    // A vnum of 0 empties the cell whatever count comes with it.
    m_player.SetItemData(cell, Item(0, 9));
    EXPECT_EQ(m_player.GetItemIndex(cell), 0u);
    EXPECT_FALSE(m_player.IsItem(cell));
}

// Socket indexes stop at 2 and attribute indexes at 6; writes past them change nothing.
TEST_F(PythonPlayerTest, FieldsOfACell) {
    const TItemCellPos cell(INVENTORY, 3);
    TItemSlotData data = Item(kSword, 4);
    data.flags = 0x10;
    data.antiFlags = 0x20;
    m_player.SetItemData(cell, data);
    m_player.SetItemCount(cell, 7);
    m_player.SetItemBind(cell, 55);
    m_player.SetItemTransmutation(cell, kArmor);
    m_player.SetItemTorvaSocket(cell, 2, 1234);
    m_player.SetItemTorvaSocket(cell, 3, 1);  // past the sockets: nothing
    m_player.SetItemAttribute(cell, 6, 9, -300);
    m_player.SetItemAttribute(cell, 7, 1, 1);  // past the attributes: nothing

    EXPECT_EQ(m_player.GetItemCount(cell), 7u);
    EXPECT_EQ(m_player.GetItemBind(cell), 55u);
    EXPECT_EQ(m_player.GetItemTransmutation(cell), kArmor);
    EXPECT_EQ(m_player.GetItemFlags(cell), 0x10u);
    EXPECT_EQ(m_player.GetItemAntiFlags(cell), 0x20u);
    EXPECT_EQ(m_player.GetItemTorvaSocket(cell, 2), 1234u);
    EXPECT_EQ(m_player.GetItemTorvaSocket(cell, 3), 0u);
    uint8_t type = 1;
    int16_t value = 1;
    // Both outputs are written on every call: an out-of-range index or a safebox cell sets them to
    // 0, where they were 1 before.
    m_player.GetItemAttribute(cell, 6, &type, &value);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(value, -300);
    m_player.GetItemAttribute(cell, 7, &type, &value);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(value, 0);
    m_player.GetItemAttribute(TItemCellPos(SAFEBOX, 3), 0, &type, &value);
    EXPECT_EQ(type, 0);
}

// Type and subtype come from the item table entry for the cell's vnum; a safebox cell reads type
// 0.
TEST_F(PythonPlayerTest, ItemKindsByTheItemTable) {
    m_player.SetItemData(TItemCellPos(INVENTORY, 0), Item(kPotion));
    EXPECT_EQ(m_player.GetItemTypeBySlot(TItemCellPos(INVENTORY, 0)), CItemData::ITEM_TYPE_USE);
    EXPECT_EQ(m_player.GetItemSubTypeBySlot(TItemCellPos(INVENTORY, 0)), 1);
    EXPECT_EQ(m_player.GetItemTypeBySlot(TItemCellPos(SAFEBOX, 0)), 0);

    // Equipment is only ever worn in cells 180..211.
    m_player.SetItemData(TItemCellPos(EQUIPMENT, 180), Item(kSword));
    m_player.SetItemData(TItemCellPos(EQUIPMENT, 181), Item(kPotion));
    m_player.SetItemData(TItemCellPos(INVENTORY, 1), Item(kArmor));
    // True through the inventory window because it reads the sword stored at equipment 180 in the
    // shared array.
    EXPECT_TRUE(m_player.IsEquipItem(TItemCellPos(INVENTORY, 180)));
    // A potion in an equipment cell is not an equipped item; item type matters as well as
    // position.
    EXPECT_FALSE(m_player.IsEquipItem(TItemCellPos(EQUIPMENT, 181)));
    EXPECT_FALSE(m_player.IsEquipItem(TItemCellPos(INVENTORY, 1)));
    // An empty equipment cell is not answered by whatever item was selected before.
    EXPECT_TRUE(m_player.IsEquipItem(TItemCellPos(EQUIPMENT, 180)));
    EXPECT_FALSE(m_player.IsEquipItem(TItemCellPos(EQUIPMENT, 182)));
}

// Equipment slots are 180-211 and belt slots 242-257; a safebox cell 245 still counts as belt,
// while a dragon-soul cell 190 is not equipment.
TEST_F(PythonPlayerTest, SlotKinds) {
    struct SCase {
        uint8_t window;
        uint16_t cell;
        bool equipment, belt;
    };
    const SCase cases[] = {
        {INVENTORY, 179, false, false}, {INVENTORY, 180, true, false},
        {EQUIPMENT, 211, true, false},  {EQUIPMENT, 212, false, false},
        {INVENTORY, 241, false, false}, {INVENTORY, 242, false, true},
        {EQUIPMENT, 250, false, true},  {INVENTORY, 257, false, true},
        {INVENTORY, 258, false, false}, {DRAGON_SOUL_INVENTORY, 190, false, false},
        {SAFEBOX, 245, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << int(c.window) << " cell " << c.cell);
        EXPECT_EQ(m_player.IsEquipmentSlot(TItemCellPos(c.window, c.cell)), c.equipment);
        EXPECT_EQ(m_player.IsBeltInventorySlot(TItemCellPos(c.window, c.cell)), c.belt);
    }
}

// Counts only the shared inventory and equipment array: 200 + 3 + 4 = 207, leaving out the 50 in
// the dragon-soul cell and the sword.
TEST_F(PythonPlayerTest, CountsByVnumOverTheWholeItemArray) {
    m_player.SetItemData(TItemCellPos(INVENTORY, 0), Item(kPotion, 200));
    m_player.SetItemData(TItemCellPos(EQUIPMENT, 190), Item(kPotion, 3));
    m_player.SetItemData(TItemCellPos(INVENTORY, 250), Item(kPotion, 4));
    m_player.SetItemData(TItemCellPos(DRAGON_SOUL_INVENTORY, 0), Item(kPotion, 50));
    m_player.SetItemData(TItemCellPos(INVENTORY, 1), Item(kSword, 1));
    EXPECT_EQ(m_player.GetItemCountByVnum(kPotion), 207u);
}

// A move swaps two cells even across the two arrays; the item count travels with the item.
TEST_F(PythonPlayerTest, MovingSwapsTwoCells) {
    m_player.SetItemData(TItemCellPos(INVENTORY, 0), Item(kPotion, 2));
    m_player.SetItemData(TItemCellPos(DRAGON_SOUL_INVENTORY, 9), Item(kSword, 1));
    m_player.MoveItem(TItemCellPos(INVENTORY, 0), TItemCellPos(DRAGON_SOUL_INVENTORY, 9));
    EXPECT_EQ(m_player.GetItemIndex(TItemCellPos(INVENTORY, 0)), kSword);
    EXPECT_EQ(m_player.GetItemCount(TItemCellPos(DRAGON_SOUL_INVENTORY, 9)), 2u);
    // An invalid side moves nothing.
    m_player.MoveItem(TItemCellPos(INVENTORY, 0), TItemCellPos(EQUIPMENT, 224));
    EXPECT_EQ(m_player.GetItemIndex(TItemCellPos(INVENTORY, 0)), kSword);
}

// The page is kept non-negative modulo 4: -1 and -5 land on 3, INT_MIN on 0, INT_MAX on 3; local 7
// on page 3 is global 7 + 24 = 31.
TEST_F(PythonPlayerTest, AnyQuickPageLandsOnOneOfFour) {
    const std::pair<int32_t, int32_t> pages[] = {{0, 0},  {3, 3},  {4, 0},       {5, 1},      {-1, 3},
                                                 {-4, 0}, {-5, 3}, {INT_MIN, 0}, {INT_MAX, 3}};
    for (const auto& [page, expected] : pages) {
        m_player.SetQuickPage(page);
        EXPECT_EQ(m_player.GetQuickPage(), expected) << page;
        EXPECT_EQ(m_player.LocalQuickSlotIndexToGlobalQuickSlotIndex(7), 7u + 8u * expected);
    }
}

TEST_F(PythonPlayerTest, QuickSlotsThroughTheirPage) {
    // Global 17 is page 2, local 1 (2*8 + 1), which the local read below finds.
    m_player.SetQuickSlot(17, Player::SLOT_TYPE_SKILL, 4);
    m_player.SetQuickSlot(35, Player::SLOT_TYPE_EMOTION, 2);
    m_player.SetQuickSlot(36, Player::SLOT_TYPE_INVENTORY, 1);  // past the slots: nothing
    m_player.SetQuickPage(2);
    uint8_t type = 9, position = 9;
    m_player.GetLocalQuickSlot(1, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_SKILL);
    EXPECT_EQ(position, 4);
    m_player.GetGlobalQuickSlot(35, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_EMOTION);
    m_player.GetGlobalQuickSlot(36, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_NONE);
    EXPECT_EQ(position, 0);
    // A huge local index does not wrap round onto a real slot.
    m_player.GetLocalQuickSlot(UINT32_MAX - 14, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_NONE);

    // The move carries the skill in slot 17 over to slot 0.
    m_player.MoveQuickSlot(17, 0);
    m_player.GetGlobalQuickSlot(0, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_SKILL);
    // Slot 36 is out of range, so slot 0 keeps the skill until DelQuickSlot empties it.
    m_player.MoveQuickSlot(0, 36);  // one side out of range: nothing
    m_player.DelQuickSlot(0);
    m_player.GetGlobalQuickSlot(0, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_NONE);
}

// The main character is looked up by its VID; with none, the position is the origin.
TEST_F(PythonPlayerTest, TheMainCharacterIsFoundByItsVID) {
    EXPECT_EQ(m_player.GetMainInstancePtr(), nullptr);
    D3DXVECTOR3 position(1.0f, 1.0f, 1.0f);
    m_player.GetMainCharacterPosition(&position);  // no application either: the origin
    EXPECT_EQ(position.x, 0.0f);

    // Race 1 at (500, -300), which GetRace and the position read back.
    CInstanceBase& main = MainCharacter(42, 1, 500, -300);
    EXPECT_EQ(m_player.GetMainInstancePtr(), &main);
    EXPECT_TRUE(m_player.IsMainCharacterIndex(42));
    EXPECT_EQ(m_player.GetRace(), 1u);
    m_player.GetMainCharacterPosition(&position);
    EXPECT_EQ(position.x, 500.0f);
    EXPECT_EQ(position.y, -300.0f);

    // Destroying another VID leaves the index alone; destroying VID 42 resets the index to 0 and
    // the pointer to null.
    m_player.NotifyCharacterDestroy(41);
    EXPECT_EQ(m_player.GetMainCharacterIndex(), 42u);
    m_player.NotifyCharacterDestroy(42);
    EXPECT_EQ(m_player.GetMainCharacterIndex(), 0u);
    EXPECT_EQ(m_player.GetMainInstancePtr(), nullptr);
}

// Only the main character's own fade-out drops the player's VID; the wolf's fade-out leaves 42 in
// place.
TEST_F(PythonPlayerTest, TheMainCharacterFadingOutIsNoLongerThePlayers) {
    CInstanceBase& main = MainCharacter(42);
    CInstanceBase& wolf = Character(7, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    wolf.DeleteBlendOut();
    EXPECT_EQ(m_player.GetMainCharacterIndex(), 42u);
    main.DeleteBlendOut();
    EXPECT_EQ(m_player.GetMainCharacterIndex(), 0u);
}

// A level change writes "Lv 50" into the main character's label only; the other player's label
// gets no level.
TEST_F(PythonPlayerTest, ANewLevelShowsOnTheMainCharactersLabel) {
    CInstanceBase& main = MainCharacter(1);
    CInstanceBase& other = Character(2, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
    m_player.SetStatus(Player::POINT_LEVEL, 50);
    ASSERT_TRUE(main.GetLabel().level.has_value());
    EXPECT_EQ(main.GetLabel().level->text, "Lv 50");
    EXPECT_FALSE(other.GetLabel().level.has_value());
    EXPECT_EQ(m_player.GetStatus(Player::POINT_LEVEL), 50);
}

// With a zero-radius defending sphere the check turns only on the 2450 distance, which lies beyond
// the bow's plain reach but within it once a bow distance of 100 is added.
TEST_F(PythonPlayerTest, TheMainCharactersBowReachesFartherByItsBowDistance) {
    CInstanceBase& main = MainCharacter(1);
    CInstanceBase& archer = Character(2, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
    CInstanceBase& monster = Character(3, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    monster.SetPixelPosition(D3DXVECTOR3(0.0f, 2450.0f, 0.0f));
    ActorMotionTestAccess::AddDefendingSphere(monster.GetGraphicThingInstanceRef(), 0.0f);
    for (CInstanceBase* shooter : {&main, &archer}) {
        shooter->ChangeWeapon(2001);
        ASSERT_TRUE(shooter->IsBowMode());
    }
    EXPECT_FALSE(main.IsWithinAttackDistance(monster));
    m_player.SetStatus(Player::POINT_BOW_DISTANCE, 100);
    EXPECT_TRUE(main.IsWithinAttackDistance(monster));
    EXPECT_FALSE(archer.IsWithinAttackDistance(monster));  // only the player's own character
}

// Observer mode stops only the main instance from attacking; the monster can still attack it.
TEST_F(PythonPlayerTest, AWatchingPlayerAttacksNobody) {
    CInstanceBase& main = MainCharacter(1);
    CInstanceBase& monster = Character(2, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    EXPECT_TRUE(main.IsAttackableInstance(monster));
    m_player.SetObserverMode(true);
    EXPECT_FALSE(main.IsAttackableInstance(monster));
    EXPECT_TRUE(monster.IsAttackableInstance(main));  // only the main instance is held back
}

// A paired emotion started by the main character locks the player's actions until the main
// character's state is allowed again.
TEST_F(PythonPlayerTest, APairedEmotionOfTheMainCharacterLocksActionsUntilItPlays) {
    CInstanceBase& main = MainCharacter(7, 0, 0, 0);
    CInstanceBase& partner = Character(8, 1, CActorInstance::INSTANCE_TYPE_PLAYER, 300, 0);
    main.StartPairedEmotion(&partner, MOTION_KISS_WITH_WARRIOR, MOTION_KISS_WITH_WARRIOR);
    EXPECT_TRUE(m_player.IsActionsLocked());
    // Runs at most 200 frames, ticking time and stepping both characters, and stops as soon as the
    // state is allowed.
    for (int i = 0; i < 200 && !main.IsStateAllowed(); ++i) {
        Tick();
        Step(main);
        Step(partner);
    }
    ASSERT_TRUE(main.IsStateAllowed());
    EXPECT_FALSE(m_player.IsActionsLocked());

    // Two others kissing leave the player's actions alone.
    CInstanceBase& a = Character(9, 0, CActorInstance::INSTANCE_TYPE_PLAYER, 1000, 0);
    CInstanceBase& b = Character(10, 1, CActorInstance::INSTANCE_TYPE_PLAYER, 1300, 0);
    a.StartPairedEmotion(&b, MOTION_KISS_WITH_WARRIOR, MOTION_KISS_WITH_WARRIOR);
    EXPECT_FALSE(m_player.IsActionsLocked());
}

// The partner is removed right after the emotion starts, and stepping the main character alone
// still ends the lock.
TEST_F(PythonPlayerTest, TheLockIsLiftedEvenWhenThePartnerHasGone) {
    CInstanceBase& main = MainCharacter(7, 0, 0, 0);
    CInstanceBase& partner = Character(8, 1, CActorInstance::INSTANCE_TYPE_PLAYER, 150, 0);
    main.StartPairedEmotion(&partner, MOTION_KISS_WITH_WARRIOR, MOTION_KISS_WITH_WARRIOR);
    Remove(8);
    for (int i = 0; i < 200 && !main.IsStateAllowed(); ++i) Frame(main);
    ASSERT_TRUE(main.IsStateAllowed());
    EXPECT_FALSE(m_player.IsActionsLocked());
}

// Clear resets everything set below, from name and items to quick page, status, weapon power,
// observer mode, mobile flag and the action lock.
TEST_F(PythonPlayerTest, ClearEmptiesTheRecord) {
    MainCharacter(5, 3);
    m_player.SetName("hero");
    m_player.SetItemData(TItemCellPos(INVENTORY, 0), Item(kSword));
    m_player.SetItemData(TItemCellPos(DRAGON_SOUL_INVENTORY, 0), Item(kSword));
    m_player.SetQuickSlot(0, Player::SLOT_TYPE_SKILL, 1);
    m_player.SetQuickPage(2);
    m_player.SetStatus(Player::POINT_HP, 100);
    m_player.SetWeaponPower(1, 2, 3, 4, 5);
    m_player.SetObserverMode(true);
    m_player.SetMobileFlag(1);
    m_player.LockActions();

    m_player.Clear();
    EXPECT_STREQ(m_player.GetName(), "");
    EXPECT_EQ(m_player.GetMainCharacterIndex(), 0u);
    EXPECT_EQ(m_player.GetRace(), 0u);
    EXPECT_EQ(m_player.GetItemIndex(TItemCellPos(INVENTORY, 0)), 0u);
    EXPECT_EQ(m_player.GetItemIndex(TItemCellPos(DRAGON_SOUL_INVENTORY, 0)), 0u);
    uint8_t type = 0, position = 0;
    m_player.GetGlobalQuickSlot(0, &type, &position);
    EXPECT_EQ(type, Player::SLOT_TYPE_NONE);
    EXPECT_EQ(m_player.GetQuickPage(), 0);
    EXPECT_EQ(m_player.GetStatus(Player::POINT_HP), 0);
    EXPECT_EQ(m_player.GetWeaponPower().bonus, 0u);
    EXPECT_FALSE(m_player.IsObserverMode());
    EXPECT_EQ(m_player.HasMobilePhoneNumber(), 0u);
    EXPECT_FALSE(m_player.IsActionsLocked());
}

// The concrete singleton and the abstract-interface singleton both resolve to the fixture's
// player.
TEST_F(PythonPlayerTest, BothSingletonsAreThePlayer) {
    EXPECT_EQ(&CPythonPlayer::Instance(), &m_player);
    EXPECT_EQ(IAbstractPlayer::InstancePtr(), static_cast<IAbstractPlayer*>(&m_player));
}

}  // namespace
