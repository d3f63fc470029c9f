// The "item" module called from Python 2.7 scripts, one table of calls per family of methods.
// Each call's outcome is its repr(), or the error it raised (RuntimeErrors with their text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/base/AppModuleValues.h"
#include "client/player/PythonItemModule.h"
#include "client/player/tests/GroundItemTestSupport.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/script/ScriptHandle.h"
#include "tests/support/ScriptHost.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace groundtest {
namespace {

// Helpers for Expect: out calls an item function and returns the repr of its result. A
// RuntimeError comes back as its text, and a TypeError as the bare word, so its message text plays
// no part. Any other exception escapes out, and Eval then has no value.
const char* const kHelpers = R"(import item
def out(f, *a):
    try:
        v = f(*a)
        for k in range(2): pass
        return repr(v)
    except RuntimeError, e:
        return 'RuntimeError: ' + str(e)
    except TypeError:
        return 'TypeError'
)";

// Sets up item records with known fields, loads them into the item data manager, and starts a
// script host with the item module and the helpers.
class ItemModuleTest : public GroundItemTest {
protected:
    void SetUp() override {
        GroundItemTest::SetUp();
        // The scripts' module values are global; the copy is put back in TearDown so the change
        // below does not leak into other tests.
        m_saved = GetAppModuleValues();
        // With a decrease of 10, the two-handed weapon's apply {7, 20} reads (7, 10) through
        // GetAffect.
        GetAppModuleValues().twoHandedWeaponAttackSpeedDecrease = 10;
        // SelectItem falls back to 60001 when a vnum is unknown, as the first test shows.
        Record(60001, 0, 0);
        // Each field below is read back through one getter: size 3 as (1, 3), the six values 10 to
        // 60, socket 1 as 77, and a limit at index 0.
        SItemTable& twoHanded = Record(100, CItemData::ITEM_TYPE_WEAPON, 3);
        twoHanded.bSize = 3;
        twoHanded.aApplies[0] = {7, 20};
        twoHanded.aApplies[1] = {5, 4};
        twoHanded.aLimits[0] = {1, 30};
        for (int i = 0; i < 6; ++i) twoHanded.alValues[i] = 10 * (i + 1);
        twoHanded.alSockets[1] = 77;
        // IsAntiFlag answers 1 when its mask shares a bit with these flags: 2 is among them and 4
        // is not.
        twoHanded.dwAntiFlags = 0x20002;
        twoHanded.dwFlags = 8;
        twoHanded.dwWearFlags = 16;
        // 3000000000 is above the largest signed 32-bit value, so GetIBuyItemPrice must hand it
        // over unsigned to read back whole.
        twoHanded.dwIBuyItemPrice = 3000000000u;
        twoHanded.dwISellItemPrice = 500;
        // Weapon 101 has the same apply but subtype 0, so GetAffect reads its 20 whole.
        Record(101, CItemData::ITEM_TYPE_WEAPON, 0).aApplies[0] = {7, 20};
        Record(102, 10, 0);                          // a stone
        Record(103, CItemData::ITEM_TYPE_USE, 2);    // a refine scroll
        Record(104, CItemData::ITEM_TYPE_USE, 14);   // a detach scroll
        Record(105, 21, 0);                          // a key
        Record(106, 18, 0);                          // a quest item
        Record(107, CItemData::ITEM_TYPE_ARMOR, 0);  // with an icon
        // Only 107 gets default icon and model files, which IconsCrossAsHandles loads; 101 has
        // none, so its icon image reads 0.
        for (auto& [vnum, table] : m_records) {
            CItemData* item = m_items->MakeItemData(vnum);
            if (vnum == 107) item->SetDefaultItemData("d:/dorn work/item/sword.tga", "d:/dorn work/item/sword.gr2");
            item->SetItemTableData(table);
        }
        // The host starts only after the records are loaded; if the helpers fail to run, the
        // fixture stops the test.
        m_host = std::make_unique<testsupport::ScriptHost>(
            std::initializer_list<testsupport::ScriptHost::ModuleInit>{inititem});
        ASSERT_TRUE(m_host->Run(kHelpers));
    }
    void TearDown() override {
        // The host goes first, then the saved values, then the base fixture, the reverse of SetUp.
        m_host.reset();
        GetAppModuleValues() = m_saved;
        GroundItemTest::TearDown();
    }

    SItemTable& Record(uint32_t vnum, uint8_t type, uint8_t subType) {
        // Replaces any record with the same vnum. The returned reference stays valid while SetUp
        // edits it, because std::map nodes do not move.
        SItemTable& table = m_records[vnum] = itemtest::MakeRecord(vnum, "item" + std::to_string(vnum));
        table.bType = type;
        table.bSubType = subType;
        return table;
    }

    struct SCall {
        std::string call;     // the method and its arguments after "out(item."
        std::string outcome;  // repr or error
    };
    void Expect(const std::vector<SCall>& calls) {
        for (const SCall& c : calls) {
            // A call of "GetLimit, 0" is evaluated as out(item.GetLimit, 0), which calls
            // GetLimit(0).
            const std::string expression = "out(item." + c.call + ")";
            // An exception that escaped out shows up as "<raised>" and fails the comparison, with
            // the call text as the message.
            EXPECT_EQ(m_host->Eval(expression).value_or("<raised>"), c.outcome) << c.call;
        }
    }

    std::map<uint32_t, SItemTable> m_records;
    SAppModuleValues m_saved;
    std::unique_ptr<testsupport::ScriptHost> m_host;
};

// Each family has its own message when nothing is selected, and bad arguments are rejected first:
// IsAntiFlag with no argument is a TypeError, not an error about the selection.
TEST_F(ItemModuleTest, WithoutASelectionEachFamilyNamesItsError) {
    const std::string none = "RuntimeError: no selected item data";
    const std::string notYet = "RuntimeError: Not yet select item data";
    const std::string cannot = "RuntimeError: Can't find select item data";
    Expect({
        {"GetItemName", none},
        {"GetItemSize", none},
        {"IsAntiFlag, 1", none},
        {"IsAntiFlag", "TypeError"},
        {"Is1GoldItem", none},
        {"GetLimit, 0", notYet},
        {"GetAffect, 0", notYet},
        {"GetSocket, 'x'", "TypeError"},
        {"GetIconInstance", notYet},
        {"IsEquipmentVID, 999", notYet},
        {"GetUseType, 999", cannot},
        {"IsTorva, 999", cannot},
        {"CanAddToQuickSlotItem", "TypeError"},
        // An unknown vnum selects the fallback item.
        {"SelectItem, 999", "None"},
        {"GetItemName", "'item60001'"},
        {"SelectItem, 101", "None"},
        {"GetItemName", "'item101'"},
        {"SelectItem, 999", "None"},
        {"GetItemName", "'item60001'"},
        {"SelectItem", "TypeError"},
    });
}

// Negative indices such as -255 must not wrap into range: limits and affects out of range give
// None, values 0 and sockets -1.
TEST_F(ItemModuleTest, TheSelectedRecordsFields) {
    Expect({
        {"SelectItem, 100", "None"},
        {"GetItemSize", "(1, 3)"},
        {"GetItemType", "1"},
        {"GetItemSubType", "3"},
        {"GetIBuyItemPrice", "3000000000"},
        {"GetISellItemPrice", "500"},
        {"GetItemDescription", "''"},
        {"IsAntiFlag, 2", "1"},
        {"IsAntiFlag, item.ANTIFLAG_SAFEBOX | 4", "1"},
        {"IsAntiFlag, 4", "0"},
        {"IsFlag, 8", "1"},
        {"Is1GoldItem", "1"},
        {"IsWearableFlag, item.WEARABLE_WEAPON", "1"},
        {"GetLimit, 0", "(1, 30)"},
        {"GetLimit, 2", "None"},
        {"GetLimit, -255", "None"},
        // A two-handed weapon's attack speed less the decrease the scripts set; other applies whole.
        {"GetAffect, 0", "(7, 10)"},
        {"GetAffect, 1", "(5, 4)"},
        {"GetAffect, 3", "None"},
        {"GetAffect, -253", "None"},
        {"GetValue, 5", "60"},
        {"GetValue, 6", "0"},
        {"GetValue, -250", "0"},
        {"GetSocket, 1", "77"},
        {"GetSocket, 3", "-1"},
        {"GetSocket, -256", "-1"},
        {"SelectItem, 101", "None"},
        {"GetAffect, 0", "(7, 20)"},
        {"GetIconImage", "0"},
        {"GetIconImageFileName", "'Noname'"},
        {"GetIconInstance", "RuntimeError: Cannot get icon image by 101"},
    });
}

// Each query here selects its vnum's record before testing its type or subtype.
TEST_F(ItemModuleTest, KindsOfAVnum) {
    Expect({
        {"IsTorva, 102", "1"},
        {"IsTorva, 101", "0"},
        {"IsRefineScroll, 103", "1"},
        {"IsRefineScroll, 104", "0"},
        {"IsDetachScroll, 104", "1"},
        {"IsKey, 105", "1"},
        {"CanAddToQuickSlotItem, 103", "1"},
        {"CanAddToQuickSlotItem, 106", "1"},
        {"CanAddToQuickSlotItem, 101", "0"},
        {"IsEquipmentVID, 107", "1"},
        {"IsEquipmentVID, 103", "0"},
        {"GetUseType, 101", "'NOT_USE_TYPE'"},
        // An unknown vnum leaves the last selection, the weapon 101.
        {"IsKey, 999", "0"},
        {"IsEquipmentVID, 999", "1"},
    });
}

TEST_F(ItemModuleTest, IconsCrossAsHandles) {
    // The icon image and instance cross into Python as integer handles in CScriptHandleTable.
    ASSERT_TRUE(m_host->Run("item.SelectItem(107)\nimage = item.GetIconImage()\ninstance = item.GetIconInstance()\n"));
    CItemData* icon = m_items->MakeItemData(107);
    ASSERT_NE(icon->GetIconImage(), nullptr);
    EXPECT_EQ(m_host->Eval("item.GetIconImageFileName()"), icon->GetIconImage()->GetFileName());
    EXPECT_EQ(m_host->Eval("(image > 0, instance > 0, image != instance, image == item.GetIconImage())"),
              "(True, True, True, True)");
    // Counted after both handles exist, so only freeing the instance can lower the count.
    const size_t handles = CScriptHandleTable::Count();
    Expect({
        {"DeleteIconInstance, instance", "None"},
        // A stale handle, another kind of handle, or no handle: a bad argument, nothing freed.
        {"DeleteIconInstance, instance", "TypeError"},
        {"DeleteIconInstance, image", "TypeError"},
        {"DeleteIconInstance, 123456789", "TypeError"},
        {"DeleteIconInstance, 0", "TypeError"},
    });
    // Exactly one handle is gone: the first delete freed the instance, and the rejected calls
    // freed nothing.
    EXPECT_EQ(CScriptHandleTable::Count(), handles - 1);
}

TEST_F(ItemModuleTest, GroundItemsAndSounds) {
    // CreateItem takes nine arguments, or ten; eight, or a string for a coordinate, is a
    // TypeError. With nothing under the ray, Pick gives -1. Deleting an unknown VID and loading a
    // missing table both return None.
    Expect({
        {"CreateItem, 1, 101, 0, 0, 0, 0, 10.0, 20.0, 30.0", "None"},
        {"CreateItem, 2, 101, 0, 0, 0, 0, 50.0, 60.0, 70.0, 0", "None"},
        {"CreateItem, 3, 101, 0, 0, 0, 10.0, 20.0, 30.0", "TypeError"},
        {"CreateItem, 3, 101, 0, 0, 0, 0, 'x', 20.0, 30.0", "TypeError"},
        {"Pick", "-1"},
        {"Update", "None"},
        {"Render", "None"},
        {"DeleteItem, 7", "None"},
        {"DeleteItem", "TypeError"},
        {"SetUseSoundFileName, 6, 'sound/potion.wav'", "None"},
        {"SetDropSoundFileName, 1", "TypeError"},
        {"LoadItemTable, 'locale/none/item_proto'", "None"},
        {"LoadItemTable", "TypeError"},
    });
    // Only VIDs 1 and 2 were created; the two bad calls made nothing.
    EXPECT_EQ(m_ground.GetGroundItemCount(), 2u);
    // Nine arguments drop the item from above; a tenth 0 places it at once.
    D3DXVECTOR3 dropped, placed;
    ASSERT_TRUE(m_ground.GetGroundItemPosition(1, &dropped));
    ASSERT_TRUE(m_ground.GetGroundItemPosition(2, &placed));
    // Just after creation a dropped item is still high above the given 30.
    EXPECT_GT(dropped.z, 90.0f);
    EXPECT_FLOAT_EQ(placed.x, 50.0f);
    EXPECT_FLOAT_EQ(placed.y, 60.0f);
    EXPECT_FLOAT_EQ(placed.z, 70.0f);
    m_ground.PlayUsePotionSound();
    // Use sound 6, named above, is what PlayUsePotionSound plays, and it plays once as a 2D sound.
    EXPECT_EQ(Played("2D", "sound/potion.wav"), 1u);
}

TEST_F(ItemModuleTest, Constants) {
    // The counts cover the module's whole table, so adding or removing any constant or method
    // changes them.
    EXPECT_EQ(m_host->Eval("len([n for n in dir(item) if isinstance(getattr(item, n), int)])"), "283");
    EXPECT_EQ(m_host->Eval("len([n for n in dir(item) if callable(getattr(item, n))])"), "36");
    EXPECT_EQ(m_host->Eval("(item.EQUIPMENT_BELT, item.ITEM_TYPE_TRANSFER_SCROLL, item.COSTUME_SLOT_END, "
                           "item.USE_UNBIND, item.ITEM_ANTIFLAG_SHOP_TRIPLE, item.ANTIFLAG_PKDROP, "
                           "item.ITEM_FLAG_RARE_ABILITY, item.APPLY_ANTI_RESIST_MAGIC, item.APPLY_MAX_STAMINA, "
                           "item.DROPSOUND_ACCESSORY, item.LIMIT_MAX_NUM, item.TORVA_GOLD)"),
              "(206, 36, 204, 30, 2097152, 16384, 32768, 97, 58, 4, 2, 1)");
    // These two names, each a prefix and a number, must not be in the module.
    EXPECT_EQ(m_host->Eval("[n for n in ('APPLY_57', 'ITEM_TYPE_22') if hasattr(item, n)]"), "[]");
}

}  // namespace
}  // namespace groundtest
