// The script module "item". Methods that read the item table select a vnum (or take the current
// selection) and read the selected record; without a selection they raise a RuntimeError and
// answer None. Unreadable arguments raise the bad-argument TypeError. Icon images and icon
// image instances cross as handles of the script handle table.
#include "client/player/PythonItemModule.h"

#include <Python.h>

#include "client/base/AppModuleValues.h"
#include "client/player/PythonItem.h"
#include "engine/base/Log.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"

namespace {

// Selected by SelectItem when the requested vnum is not in the item table.
constexpr uint32_t kFallbackVnum = 60001;
// Same value as the published APPLY_ATT_SPEED constant.
constexpr uint8_t kApplyAttackSpeed = 7;
// Same value as the published WEAPON_TWO_HANDED sub type.
constexpr uint8_t kWeaponTwoHanded = 3;
// Same value as USE_TUNING, the sub type IsRefineScroll tests.
constexpr uint8_t kUseTuning = 2;
// Same value as USE_DETACHMENT, the sub type IsDetachScroll tests.
constexpr uint8_t kUseDetachment = 14;
// Same values as ITEM_TYPE_TORVA, ITEM_TYPE_QUEST and ITEM_TYPE_TREASURE_KEY in the constant
// table.
constexpr uint8_t kItemTypeTorva = 10;
constexpr uint8_t kItemTypeQuest = 18;
constexpr uint8_t kItemTypeTreasureKey = 21;
constexpr uint32_t kFlagCountPerGold = 8;

// The three texts of a missing selection, by method family.
constexpr const char* kNoSelection = "no selected item data";
// Used by GetLimit, GetAffect, GetValue, GetSocket, GetIconInstance and IsEquipmentVID.
constexpr const char* kNotYetSelected = "Not yet select item data";
// Used by the vnum-taking kind tests: GetUseType, IsRefineScroll, IsDetachScroll, IsKey, IsTorva
// and CanAddToQuickSlotItem.
constexpr const char* kCannotFind = "Can't find select item data";

// Null both when the item manager singleton does not exist and when nothing is selected.
CItemData* Selected() {
    CItemManager* items = CItemManager::InstancePtr();
    return items ? items->GetSelectedItemDataPointer() : nullptr;
}

// The success result of SelectItemData is dropped here.
void Select(uint32_t vnum) {
    if (CItemManager* items = CItemManager::InstancePtr()) items->SelectItemData(vnum);
}

// Null until the ground item singleton exists; each caller checks before use.
CPythonItem* Ground() { return CPythonItem::InstancePtr(); }

// Formats through "%s" with the text as its argument, so a percent sign in the text is never read
// as a format directive.
PyObject* NoSelection(const char* text) { return RaiseRuntimeError("%s", text); }

// The selected record's answer, or the family's error without a selection.
template <typename Answer>
PyObject* WithSelected(const char* error, Answer answer) {
    // The answer runs only when the item manager exists and holds a selection; it gets a
    // reference, so it never sees null.
    CItemData* item = Selected();
    return item ? answer(*item) : NoSelection(error);
}

// The answer for the vnum of the first argument, which is selected first.
template <typename Answer>
PyObject* WithVnum(PyObject* args, const char* error, Answer answer) {
    // The vnum is read as a signed int and cast to uint32_t, so a negative argument wraps to a
    // large vnum rather than failing.
    int vnum = 0;
    if (!TupleGetInt(args, 0, vnum)) return ReportBadArgument();
    // The selection stays on this vnum after the call, so later argument-less methods such as
    // GetItemName read this record. Whether the select succeeded is not checked here; only
    // Selected() reveals it.
    Select(static_cast<uint32_t>(vnum));
    return WithSelected(error, answer);
}

// The answer for the index (or bits) of the first argument.
template <typename Answer>
PyObject* WithIndex(PyObject* args, const char* error, Answer answer) {
    // The raw int is passed on unchecked; each answer does its own range check (GetLimit,
    // GetAffect, GetValue and GetSocket differ in what they answer out of range).
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return ReportBadArgument();
    // The lambda captures by reference, which holds because it runs before WithIndex returns.
    return WithSelected(error, [&](CItemData& item) { return answer(item, index); });
}

PyObject* Int(long value) { return PyInt_FromLong(value); }
// Python 2 ints 0 and 1, not bool objects.
PyObject* Bool(bool value) { return PyInt_FromLong(value ? 1 : 0); }
// A null text crosses as the empty string, never as None.
PyObject* Text(const char* text) { return PyString_FromString(text ? text : ""); }

// ---------------------------------------------------------------------------------------------
// Sounds

PyObject* itemSetUseSoundFileName(PyObject*, PyObject* args) {
    int index = 0;
    const char* file = nullptr;
    // Both arguments must be readable; a negative index wraps on the cast, and how an index past
    // the table is handled is left to SetUseSoundFileName.
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, file)) return ReportBadArgument();
    // Without the ground item singleton the call does nothing and still answers None.
    if (CPythonItem* ground = Ground()) ground->SetUseSoundFileName(static_cast<uint32_t>(index), file);
    return ReturnNone();
}

PyObject* itemSetDropSoundFileName(PyObject*, PyObject* args) {
    int index = 0;
    const char* file = nullptr;
    // Same argument rules as the use sound setter, for the drop sound table.
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, file)) return ReportBadArgument();
    if (CPythonItem* ground = Ground()) ground->SetDropSoundFileName(static_cast<uint32_t>(index), file);
    return ReturnNone();
}

// ---------------------------------------------------------------------------------------------
// The selected record

PyObject* itemSelectItem(PyObject*, PyObject* args) {
    int vnum = 0;
    if (!TupleGetInt(args, 0, vnum)) return ReportBadArgument();
    CItemManager* items = CItemManager::InstancePtr();
    // When the vnum is not in the table, the fallback vnum is selected instead, so the getters
    // that follow read that record rather than raising. A failed fallback select is ignored.
    if (items && !items->SelectItemData(static_cast<uint32_t>(vnum))) items->SelectItemData(kFallbackVnum);
    return ReturnNone();
}

PyObject* itemGetItemName(PyObject*, PyObject*) {
    // The name, description and summary getters read the current selection and take no arguments.
    return WithSelected(kNoSelection, [](CItemData& item) { return Text(item.GetName()); });
}

PyObject* itemGetItemDescription(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) { return Text(item.GetDescription()); });
}

PyObject* itemGetItemSummary(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) { return Text(item.GetSummary()); });
}

PyObject* itemGetIconImage(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) {
        CGraphicImage* image = item.GetIconImage();
        // The image is entered into the script handle table and its handle returned; an item
        // without an icon answers the plain int 0 instead of a handle.
        return image ? BuildHandle(CScriptHandleTable::Add(image)) : Int(0);
    });
}

// Unlike GetIconImage, this never answers 0: a missing icon yields a name text.
PyObject* itemGetIconImageFileName(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) {
        CGraphicImage* image = item.GetIconImage();
        // An item without an icon image answers the text "Noname".
        return Text(image ? image->GetFileName() : "Noname");
    });
}

PyObject* itemGetItemSize(PyObject*, PyObject*) {
    // Always a pair whose first member is 1 and whose second is the item's size, e.g. size 3 gives
    // (1, 3).
    return WithSelected(kNoSelection, [](CItemData& item) { return Py_BuildValue("(ii)", 1, int(item.GetSize())); });
}

PyObject* itemGetItemType(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) { return Int(item.GetType()); });
}

PyObject* itemGetItemSubType(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) { return Int(item.GetSubType()); });
}

// Prices are unsigned 32-bit numbers; the scripts see every one non-negative.
PyObject* itemGetIBuyItemPrice(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) { return Int(static_cast<long>(item.GetIBuyItemPrice())); });
}

PyObject* itemGetISellItemPrice(PyObject*, PyObject*) {
    return WithSelected(kNoSelection, [](CItemData& item) { return Int(static_cast<long>(item.GetISellItemPrice())); });
}

// One wrapper serves the three bit tests of the method table, each instantiated with its CItemData
// member function; the first argument is cast to uint32_t and passed as the bits.
template <bool (CItemData::*Test)(uint32_t) const>
PyObject* IsBits(PyObject*, PyObject* args) {
    return WithIndex(args, kNoSelection,
                     [](CItemData& item, int bits) { return Bool((item.*Test)(static_cast<uint32_t>(bits))); });
}

PyObject* itemIs1GoldItem(PyObject*, PyObject*) {
    // Tests the selected record against the single flag kFlagCountPerGold; takes no argument.
    return WithSelected(kNoSelection, [](CItemData& item) { return Bool(item.IsFlag(kFlagCountPerGold)); });
}

PyObject* itemGetLimit(PyObject*, PyObject* args) {
    return WithIndex(args, kNotYetSelected, [](CItemData& item, int index) {
        SItemTable::SItemLimit limit{};
        // Indices outside [0, kLimitCount), or ones GetLimit rejects, answer None without raising.
        if (index < 0 || index >= static_cast<int>(SItemTable::kLimitCount) ||
            !item.GetLimit(static_cast<uint8_t>(index), &limit))
            return ReturnNone();
        // A pair (limit type, limit value).
        return Py_BuildValue("(ii)", int(limit.bType), int(limit.lValue));
    });
}

PyObject* itemGetAffect(PyObject*, PyObject* args) {
    return WithIndex(args, kNotYetSelected, [](CItemData& item, int index) {
        SItemTable::SItemApply apply{};
        // The same None rule as GetLimit, bounded by kApplyCount instead.
        if (index < 0 || index >= static_cast<int>(SItemTable::kApplyCount) ||
            !item.GetApply(static_cast<uint8_t>(index), &apply))
            return ReturnNone();
        // Held in 64 bits so the subtraction below is done in a wider type than the stored value
        // before narrowing to the long that "(il)" expects.
        int64_t value = apply.lValue;
        // Two-handed weapons show their attack speed less the decrease the scripts set.
        if (apply.bType == kApplyAttackSpeed && item.GetType() == CItemData::ITEM_TYPE_WEAPON &&
            item.GetSubType() == kWeaponTwoHanded)
            value -= GetAppModuleValues().twoHandedWeaponAttackSpeedDecrease;
        // Example: a two-handed weapon with apply type 7 and value 20, with a decrease of 10 set
        // by the scripts, answers (7, 10); any other weapon or apply type keeps its stored value.
        return Py_BuildValue("(il)", int(apply.bType), static_cast<long>(value));
    });
}

PyObject* itemGetValue(PyObject*, PyObject* args) {
    return WithIndex(args, kNotYetSelected, [](CItemData& item, int index) {
        // Indices outside 0..255 answer 0; indices inside are narrowed to uint8_t and handed to
        // GetValue.
        return Int(index < 0 || index > 255 ? 0 : item.GetValue(static_cast<uint8_t>(index)));
    });
}

PyObject* itemGetSocket(PyObject*, PyObject* args) {
    return WithIndex(args, kNotYetSelected, [](CItemData& item, int index) {
        // Like GetValue, but an index outside 0..255 answers -1 instead of 0.
        return Int(index < 0 || index > 255 ? -1 : item.GetSocket(static_cast<uint8_t>(index)));
    });
}

// ---------------------------------------------------------------------------------------------
// Icon instances

PyObject* itemGetIconInstance(PyObject*, PyObject*) {
    // Reads the current selection; a missing selection raises with the kNotYetSelected text.
    return WithSelected(kNotYetSelected, [](CItemData& item) {
        CGraphicImage* image = item.GetIconImage();
        // An item without an icon raises a RuntimeError naming the item's index; no instance is
        // created.
        if (!image) return RaiseRuntimeError("Cannot get icon image by %d", static_cast<int>(item.GetIndex()));
        // The new instance is owned by the scripts through its handle until DeleteIconInstance is
        // called with that handle.
        CGraphicImageInstance* instance = CGraphicImageInstance::New();
        instance->SetImagePointer(image);
        return BuildHandle(CScriptHandleTable::Add<CGraphicImageInstance>(instance));
    });
}

}  // namespace

// Defined outside the unnamed namespace, so it has external linkage and can be called from other
// files too.
PyObject* itemDeleteIconInstance(PyObject*, PyObject* args) {
    CGraphicImageInstance* instance = nullptr;
    if (!TupleGetHandle(args, 0, instance)) return ReportBadArgument();
    // The handle is removed from the table before the object is deleted, so the table never holds
    // a pointer to freed memory.
    CScriptHandleTable::RemoveObject(instance);
    // Expanded instances handed out by the image module go back to their own pool.
    if (instance->IsType(CGraphicExpandedImageInstance::Type()))
        CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(instance));
    else
        CGraphicImageInstance::Delete(instance);
    return ReturnNone();
}

namespace {

// ---------------------------------------------------------------------------------------------
// Kinds of a vnum

PyObject* itemGetUseType(PyObject*, PyObject* args) {
    // Selects the vnum of the first argument; the selection stays on it afterwards, as for every
    // method in this family.
    return WithVnum(args, kCannotFind, [](CItemData& item) { return Text(item.GetUseTypeString()); });
}

PyObject* itemIsEquipmentVID(PyObject*, PyObject* args) {
    // The first argument is read as a vnum and selected, like the rest of this family.
    return WithVnum(args, kNotYetSelected, [](CItemData& item) { return Bool(item.IsEquipment()); });
}

PyObject* itemIsRefineScroll(PyObject*, PyObject* args) {
    return WithVnum(args, kCannotFind, [](CItemData& item) {
        // True only for a use item whose sub type is kUseTuning; any other type or sub type
        // answers false.
        return Bool(item.GetType() == CItemData::ITEM_TYPE_USE && item.GetSubType() == kUseTuning);
    });
}

PyObject* itemIsDetachScroll(PyObject*, PyObject* args) {
    return WithVnum(args, kCannotFind, [](CItemData& item) {
        // True only for a use item whose sub type is kUseDetachment.
        return Bool(item.GetType() == CItemData::ITEM_TYPE_USE && item.GetSubType() == kUseDetachment);
    });
}

PyObject* itemIsKey(PyObject*, PyObject* args) {
    // Compares the type alone; the sub type plays no part.
    return WithVnum(args, kCannotFind, [](CItemData& item) { return Bool(item.GetType() == kItemTypeTreasureKey); });
}

PyObject* itemIsTorva(PyObject*, PyObject* args) {
    return WithVnum(args, kCannotFind, [](CItemData& item) { return Bool(item.GetType() == kItemTypeTorva); });
}

PyObject* itemCanAddToQuickSlotItem(PyObject*, PyObject* args) {
    return WithVnum(args, kCannotFind, [](CItemData& item) {
        // True for either a use item or a quest item, whatever the sub type.
        return Bool(item.GetType() == CItemData::ITEM_TYPE_USE || item.GetType() == kItemTypeQuest);
    });
}

// ---------------------------------------------------------------------------------------------
// Ground items

PyObject* itemUpdate(PyObject*, PyObject*) {
    POINT mouse{0, 0};
    // Without an application the mouse stays at (0, 0), so picking still runs, from the top left
    // corner.
    if (IAbstractApplication* application = IAbstractApplication::InstancePtr()) application->GetMousePosition(&mouse);
    // Advances this frame's drops and then finds the item under the mouse.
    if (CPythonItem* ground = Ground()) ground->Update(mouse);
    return ReturnNone();
}

PyObject* itemRender(PyObject*, PyObject*) {
    if (CPythonItem* ground = Ground()) ground->Render();
    return ReturnNone();
}

PyObject* itemCreateItem(PyObject*, PyObject* args) {
    int numbers[6] = {};
    float position[3] = {};
    // Any of the six leading numbers being unreadable raises the bad-argument TypeError before
    // anything is created.
    for (int i = 0; i < 6; ++i)
        if (!TupleGetInt(args, i, numbers[i])) return ReportBadArgument();
    // The three floats are arguments 6 to 8 and are handed on in the scripts' convention (y
    // positive).
    for (int i = 0; i < 3; ++i)
        if (!TupleGetFloat(args, 6 + i, position[i])) return ReportBadArgument();
    bool drop = true;
    // The tenth argument is optional: missing or unreadable, it leaves the drop animation on.
    if (!TupleGetBool(args, 9, drop)) drop = true;
    // The first three numbers are the VID, the vnum and the first socket, in that order.
    if (CPythonItem* ground = Ground())
        ground->CreateItem(static_cast<uint32_t>(numbers[0]), static_cast<uint32_t>(numbers[1]),
                           static_cast<uint32_t>(numbers[2]), position[0], position[1], position[2], drop);
    return ReturnNone();
}

PyObject* itemDeleteItem(PyObject*, PyObject* args) {
    int vid = 0;
    if (!TupleGetInt(args, 0, vid)) return ReportBadArgument();
    // A negative VID wraps on the cast; deleting a VID that is not on the ground is left to
    // DeleteItem.
    if (CPythonItem* ground = Ground()) ground->DeleteItem(static_cast<uint32_t>(vid));
    return ReturnNone();
}

PyObject* itemPick(PyObject*, PyObject*) {
    uint32_t vid = 0;
    CPythonItem* ground = Ground();
    // -1 both when the ground item singleton is missing and when no item is under the mouse;
    // otherwise the picked VID.
    return Int(ground && ground->GetPickedItemID(&vid) ? static_cast<long>(vid) : -1);
}

PyObject* itemLoadItemTable(PyObject*, PyObject* args) {
    const char* file = nullptr;
    if (!TupleGetString(args, 0, file)) return ReportBadArgument();
    // The load result is not checked; the call answers None whether or not the table loaded.
    if (CItemManager* items = CItemManager::InstancePtr()) items->LoadItemTable(file);
    return ReturnNone();
}

// Every entry is METH_VARARGS, so each function receives its arguments as a tuple; the all-null
// entry ends the table and must stay last.
PyMethodDef g_methods[] = {
    {"SetUseSoundFileName", itemSetUseSoundFileName, METH_VARARGS, nullptr},
    {"SetDropSoundFileName", itemSetDropSoundFileName, METH_VARARGS, nullptr},
    {"SelectItem", itemSelectItem, METH_VARARGS, nullptr},
    {"GetItemName", itemGetItemName, METH_VARARGS, nullptr},
    {"GetItemDescription", itemGetItemDescription, METH_VARARGS, nullptr},
    {"GetItemSummary", itemGetItemSummary, METH_VARARGS, nullptr},
    {"GetIconImage", itemGetIconImage, METH_VARARGS, nullptr},
    {"GetIconImageFileName", itemGetIconImageFileName, METH_VARARGS, nullptr},
    {"GetItemSize", itemGetItemSize, METH_VARARGS, nullptr},
    {"GetItemType", itemGetItemType, METH_VARARGS, nullptr},
    {"GetItemSubType", itemGetItemSubType, METH_VARARGS, nullptr},
    {"GetIBuyItemPrice", itemGetIBuyItemPrice, METH_VARARGS, nullptr},
    {"GetISellItemPrice", itemGetISellItemPrice, METH_VARARGS, nullptr},
    {"IsAntiFlag", IsBits<&CItemData::IsAntiFlag>, METH_VARARGS, nullptr},
    {"IsFlag", IsBits<&CItemData::IsFlag>, METH_VARARGS, nullptr},
    {"IsWearableFlag", IsBits<&CItemData::IsWearableFlag>, METH_VARARGS, nullptr},
    {"Is1GoldItem", itemIs1GoldItem, METH_VARARGS, nullptr},
    {"GetLimit", itemGetLimit, METH_VARARGS, nullptr},
    {"GetAffect", itemGetAffect, METH_VARARGS, nullptr},
    {"GetValue", itemGetValue, METH_VARARGS, nullptr},
    {"GetSocket", itemGetSocket, METH_VARARGS, nullptr},
    {"GetIconInstance", itemGetIconInstance, METH_VARARGS, nullptr},
    {"GetUseType", itemGetUseType, METH_VARARGS, nullptr},
    {"DeleteIconInstance", itemDeleteIconInstance, METH_VARARGS, nullptr},
    {"IsEquipmentVID", itemIsEquipmentVID, METH_VARARGS, nullptr},
    {"IsRefineScroll", itemIsRefineScroll, METH_VARARGS, nullptr},
    {"IsDetachScroll", itemIsDetachScroll, METH_VARARGS, nullptr},
    {"IsKey", itemIsKey, METH_VARARGS, nullptr},
    {"IsTorva", itemIsTorva, METH_VARARGS, nullptr},
    {"CanAddToQuickSlotItem", itemCanAddToQuickSlotItem, METH_VARARGS, nullptr},
    {"Update", itemUpdate, METH_VARARGS, nullptr},
    {"Render", itemRender, METH_VARARGS, nullptr},
    {"CreateItem", itemCreateItem, METH_VARARGS, nullptr},
    {"DeleteItem", itemDeleteItem, METH_VARARGS, nullptr},
    {"Pick", itemPick, METH_VARARGS, nullptr},
    {"LoadItemTable", itemLoadItemTable, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// A name and integer value the module publishes as a constant.
struct SConstant {
    const char* name;
    long value;
};

// The item vocabulary, by family.
const SConstant g_constants[] = {
    // Sound kinds.
    {"USESOUND_ACCESSORY", 5},
    {"USESOUND_ARMOR", 2},
    {"USESOUND_BOW", 4},
    {"USESOUND_DEFAULT", 1},
    {"USESOUND_WEAPON", 3},
    {"USESOUND_POTION", 6},
    {"USESOUND_PORTAL", 7},
    {"DROPSOUND_ACCESSORY", 4},
    {"DROPSOUND_ARMOR", 1},
    {"DROPSOUND_BOW", 3},
    {"DROPSOUND_DEFAULT", 0},
    {"DROPSOUND_WEAPON", 2},
    // Equipment cells.
    {"EQUIPMENT_COUNT", 12},
    {"EQUIPMENT_HEAD", 181},
    {"EQUIPMENT_BODY", 180},
    {"EQUIPMENT_WEAPON", 184},
    {"EQUIPMENT_WRIST", 183},
    {"EQUIPMENT_SHOES", 182},
    {"EQUIPMENT_NECK", 185},
    {"EQUIPMENT_EAR", 186},
    {"EQUIPMENT_UNIQUE1", 187},
    {"EQUIPMENT_UNIQUE2", 188},
    {"EQUIPMENT_ARROW", 189},
    {"EQUIPMENT_RING1", 204},
    {"EQUIPMENT_RING2", 205},
    {"EQUIPMENT_BELT", 206},
    // Item types.
    {"ITEM_TYPE_NONE", 0},
    {"ITEM_TYPE_WEAPON", 1},
    {"ITEM_TYPE_ARMOR", 2},
    {"ITEM_TYPE_USE", 3},
    {"ITEM_TYPE_AUTOUSE", 4},
    {"ITEM_TYPE_MATERIAL", 5},
    {"ITEM_TYPE_SPECIAL", 6},
    {"ITEM_TYPE_TOOL", 7},
    {"ITEM_TYPE_LOTTERY", 8},
    {"ITEM_TYPE_ELK", 9},
    {"ITEM_TYPE_TORVA", 10},
    {"ITEM_TYPE_CONTAINER", 11},
    {"ITEM_TYPE_FISH", 12},
    {"ITEM_TYPE_ROD", 13},
    {"ITEM_TYPE_RESOURCE", 14},
    {"ITEM_TYPE_CAMPFIRE", 15},
    {"ITEM_TYPE_UNIQUE", 16},
    {"ITEM_TYPE_SKILLBOOK", 17},
    {"ITEM_TYPE_QUEST", 18},
    {"ITEM_TYPE_POLYMORPH", 19},
    {"ITEM_TYPE_TREASURE_BOX", 20},
    {"ITEM_TYPE_TREASURE_KEY", 21},
    {"ITEM_TYPE_GIFTBOX", 23},
    {"ITEM_TYPE_PICK", 24},
    {"ITEM_TYPE_BLEND", 27},
    {"ITEM_TYPE_COSTUME", 28},
    {"ITEM_TYPE_DS", 29},
    {"ITEM_TYPE_SPECIAL_DS", 30},
    {"ITEM_TYPE_RING", 33},
    {"ITEM_TYPE_BELT", 34},
    {"ITEM_TYPE_WON", 35},
    {"ITEM_TYPE_TRANSFER_SCROLL", 36},
    // Costumes.
    {"COSTUME_TYPE_BODY", 0},
    {"COSTUME_TYPE_HAIR", 1},
    {"COSTUME_SLOT_START", 199},
    {"COSTUME_SLOT_COUNT", 5},
    {"COSTUME_SLOT_BODY", 199},
    {"COSTUME_SLOT_HAIR", 200},
    {"COSTUME_TYPE_SASH", 2},
    {"COSTUME_SLOT_SASH", 201},
    {"COSTUME_TYPE_WEAPON", 3},
    {"COSTUME_SLOT_WEAPON", 202},
    {"COSTUME_SLOT_MOUNT", 203},
    {"COSTUME_SLOT_END", 204},
    {"COSTUME_TYPE_MOUNT", 4},
    // Belt inventory.
    {"BELT_INVENTORY_SLOT_START", 242},
    {"BELT_INVENTORY_SLOT_COUNT", 16},
    {"BELT_INVENTORY_SLOT_END", 258},
    // Weapon sub types.
    {"WEAPON_SWORD", 0},
    {"WEAPON_DAGGER", 1},
    {"WEAPON_BOW", 2},
    {"WEAPON_TWO_HANDED", 3},
    {"WEAPON_BELL", 4},
    {"WEAPON_FAN", 5},
    {"WEAPON_ARROW", 6},
    {"WEAPON_UNLIMITED_ARROW", 7},
    {"WEAPON_MOUNT_SPEAR", 8},
    {"WEAPON_CLAW", 9},
    {"WEAPON_NUM_TYPES", 10},
    // Use sub types.
    {"USE_POTION", 0},
    {"USE_TALISMAN", 1},
    {"USE_TUNING", 2},
    {"USE_MOVE", 3},
    {"USE_TREASURE_BOX", 4},
    {"USE_MONEYBAG", 5},
    {"USE_BAIT", 6},
    {"USE_ABILITY_UP", 7},
    {"USE_AFFECT", 8},
    {"USE_CREATE_STONE", 9},
    {"USE_SPECIAL", 10},
    {"USE_POTION_NODELAY", 11},
    {"USE_CLEAR", 12},
    {"USE_INVISIBILITY", 13},
    {"USE_DETACHMENT", 14},
    {"USE_TIME_CHARGE_PER", 25},
    {"USE_TIME_CHARGE_FIX", 26},
    {"USE_BIND", 29},
    {"USE_UNBIND", 30},
    // Material and stone sub types.
    {"MATERIAL_DS_REFINE_NORMAL", 5},
    {"MATERIAL_DS_REFINE_BLESSED", 6},
    {"MATERIAL_DS_REFINE_HOLLY", 7},
    {"TORVA_NORMAL", 0},
    {"TORVA_GOLD", 1},
    // Limits.
    {"LIMIT_NONE", 0},
    {"LIMIT_LEVEL", 1},
    {"LIMIT_STR", 2},
    {"LIMIT_DEX", 3},
    {"LIMIT_INT", 4},
    {"LIMIT_CON", 5},
    {"LIMIT_PCBANG", 6},
    {"LIMIT_REAL_TIME", 7},
    {"LIMIT_REAL_TIME_START_FIRST_USE", 8},
    {"LIMIT_TIMER_BASED_ON_WEAR", 9},
    {"LIMIT_TYPE_MAX_NUM", 10},
    {"LIMIT_MAX_NUM", 2},
    // Anti flags, each with and without the prefix ITEM_.
    {"ITEM_ANTIFLAG_FEMALE", 1},
    {"ANTIFLAG_FEMALE", 1},
    {"ITEM_ANTIFLAG_MALE", 2},
    {"ANTIFLAG_MALE", 2},
    {"ITEM_ANTIFLAG_WARRIOR", 4},
    {"ANTIFLAG_WARRIOR", 4},
    {"ITEM_ANTIFLAG_ASSASSIN", 8},
    {"ANTIFLAG_ASSASSIN", 8},
    {"ITEM_ANTIFLAG_SURA", 16},
    {"ANTIFLAG_SURA", 16},
    {"ITEM_ANTIFLAG_SHAMAN", 32},
    {"ANTIFLAG_SHAMAN", 32},
    {"ITEM_ANTIFLAG_GET", 64},
    {"ANTIFLAG_GET", 64},
    {"ITEM_ANTIFLAG_DROP", 128},
    {"ANTIFLAG_DROP", 128},
    {"ITEM_ANTIFLAG_SELL", 256},
    {"ANTIFLAG_SELL", 256},
    {"ITEM_ANTIFLAG_EMPIRE_A", 512},
    {"ANTIFLAG_EMPIRE_A", 512},
    {"ITEM_ANTIFLAG_EMPIRE_B", 1024},
    {"ANTIFLAG_EMPIRE_B", 1024},
    {"ITEM_ANTIFLAG_EMPIRE_R", 2048},
    {"ANTIFLAG_EMPIRE_R", 2048},
    {"ITEM_ANTIFLAG_SAVE", 4096},
    {"ANTIFLAG_SAVE", 4096},
    {"ITEM_ANTIFLAG_GIVE", 8192},
    {"ANTIFLAG_GIVE", 8192},
    {"ITEM_ANTIFLAG_PKDROP", 0x4000},
    {"ANTIFLAG_PKDROP", 0x4000},
    {"ITEM_ANTIFLAG_STACK", 0x8000},
    {"ANTIFLAG_STACK", 0x8000},
    {"ITEM_ANTIFLAG_MYSHOP", 0x10000},
    {"ANTIFLAG_MYSHOP", 0x10000},
    {"ITEM_ANTIFLAG_SAFEBOX", 0x20000},
    {"ANTIFLAG_SAFEBOX", 0x20000},
    {"ITEM_ANTIFLAG_WOLFMAN", 0x40000},
    {"ANTIFLAG_WOLFMAN", 0x40000},
    {"ITEM_ANTIFLAG_BIND", 0x80000},
    {"ANTIFLAG_BIND", 0x80000},
    {"ITEM_ANTIFLAG_SHOP_SECONDARY", 1048576},
    {"ANTIFLAG_SHOP_SECONDARY", 1048576},
    {"ITEM_ANTIFLAG_SHOP_TRIPLE", 2097152},
    {"ANTIFLAG_SHOP_TRIPLE", 2097152},
    // Item flags.
    {"ITEM_FLAG_RARE", 32},
    {"ITEM_FLAG_UNIQUE", 64},
    {"ITEM_FLAG_CONFIRM_WHEN_USE", 512},
    {"ITEM_FLAG_RARE_ABILITY", 0x8000},
    // Wear flags.
    {"WEARABLE_BODY", 1},
    {"WEARABLE_HEAD", 2},
    {"WEARABLE_FOOTS", 4},
    {"WEARABLE_WRIST", 8},
    {"WEARABLE_WEAPON", 16},
    {"WEARABLE_NECK", 32},
    {"WEARABLE_EAR", 64},
    {"WEARABLE_UNIQUE", 128},
    {"WEARABLE_SHIELD", 256},
    {"WEARABLE_ARROW", 512},
    // Armour sub types.
    {"ARMOR_BODY", 0},
    {"ARMOR_HEAD", 1},
    {"ARMOR_SHIELD", 2},
    {"ARMOR_WRIST", 3},
    {"ARMOR_FOOTS", 4},
    {"ARMOR_NECK", 5},
    {"ARMOR_EAR", 6},
    // Table sizes.
    {"ITEM_APPLY_MAX_NUM", 3},
    {"ITEM_SOCKET_MAX_NUM", 3},
    // Apply types.
    {"APPLY_NONE", 0},
    {"APPLY_MAX_HP", 1},
    {"APPLY_MAX_SP", 2},
    {"APPLY_CON", 3},
    {"APPLY_INT", 4},
    {"APPLY_STR", 5},
    {"APPLY_DEX", 6},
    {"APPLY_ATT_SPEED", 7},
    {"APPLY_MOV_SPEED", 8},
    {"APPLY_CAST_SPEED", 9},
    {"APPLY_HP_REGEN", 10},
    {"APPLY_SP_REGEN", 11},
    {"APPLY_POISON_PCT", 12},
    {"APPLY_STUN_PCT", 13},
    {"APPLY_SLOW_PCT", 14},
    {"APPLY_CRITICAL_PCT", 15},
    {"APPLY_PENETRATE_PCT", 16},
    {"APPLY_ATTBONUS_HUMAN", 17},
    {"APPLY_ATTBONUS_ANIMAL", 18},
    {"APPLY_ATTBONUS_ORC", 19},
    {"APPLY_ATTBONUS_MILGYO", 20},
    {"APPLY_ATTBONUS_UNDEAD", 21},
    {"APPLY_ATTBONUS_DEVIL", 22},
    {"APPLY_STEAL_HP", 23},
    {"APPLY_STEAL_SP", 24},
    {"APPLY_MANA_BURN_PCT", 25},
    {"APPLY_DAMAGE_SP_RECOVER", 26},
    {"APPLY_BLOCK", 27},
    {"APPLY_DODGE", 28},
    {"APPLY_RESIST_SWORD", 29},
    {"APPLY_RESIST_TWOHAND", 30},
    {"APPLY_RESIST_DAGGER", 31},
    {"APPLY_RESIST_BELL", 32},
    {"APPLY_RESIST_FAN", 33},
    {"APPLY_RESIST_BOW", 34},
    {"APPLY_RESIST_FIRE", 35},
    {"APPLY_RESIST_ELEC", 36},
    {"APPLY_RESIST_MAGIC", 37},
    {"APPLY_RESIST_WIND", 38},
    {"APPLY_REFLECT_MELEE", 39},
    {"APPLY_REFLECT_CURSE", 40},
    {"APPLY_POISON_REDUCE", 41},
    {"APPLY_KILL_SP_RECOVER", 42},
    {"APPLY_EXP_DOUBLE_BONUS", 43},
    {"APPLY_GOLD_DOUBLE_BONUS", 44},
    {"APPLY_ITEM_DROP_BONUS", 45},
    {"APPLY_POTION_BONUS", 46},
    {"APPLY_KILL_HP_RECOVER", 47},
    {"APPLY_IMMUNE_STUN", 48},
    {"APPLY_IMMUNE_SLOW", 49},
    {"APPLY_IMMUNE_FALL", 50},
    {"APPLY_SKILL", 51},
    {"APPLY_BOW_DISTANCE", 52},
    {"APPLY_ATT_GRADE_BONUS", 53},
    {"APPLY_DEF_GRADE_BONUS", 54},
    {"APPLY_MAGIC_ATT_GRADE", 55},
    {"APPLY_MAGIC_DEF_GRADE", 56},
    {"APPLY_MAX_STAMINA", 58},
    {"APPLY_ATTBONUS_WARRIOR", 59},
    {"APPLY_ATTBONUS_ASSASSIN", 60},
    {"APPLY_ATTBONUS_SURA", 61},
    {"APPLY_ATTBONUS_SHAMAN", 62},
    {"APPLY_ATTBONUS_MONSTER", 63},
    {"APPLY_MALL_ATTBONUS", 64},
    {"APPLY_MALL_DEFBONUS", 65},
    {"APPLY_MALL_EXPBONUS", 66},
    {"APPLY_MALL_ITEMBONUS", 67},
    {"APPLY_MALL_GOLDBONUS", 68},
    {"APPLY_MAX_HP_PCT", 69},
    {"APPLY_MAX_SP_PCT", 70},
    {"APPLY_SKILL_DAMAGE_BONUS", 71},
    {"APPLY_NORMAL_HIT_DAMAGE_BONUS", 72},
    {"APPLY_SKILL_DEFEND_BONUS", 73},
    {"APPLY_NORMAL_HIT_DEFEND_BONUS", 74},
    {"APPLY_PC_BANG_EXP_BONUS", 76},
    {"APPLY_PC_BANG_DROP_BONUS", 77},
    {"APPLY_RESIST_WARRIOR", 78},
    {"APPLY_RESIST_ASSASSIN", 79},
    {"APPLY_RESIST_SURA", 80},
    {"APPLY_RESIST_SHAMAN", 81},
    {"APPLY_ENERGY", 82},
    {"APPLY_COSTUME_ATTR_BONUS", 84},
    {"APPLY_MAGIC_ATTBONUS_PER", 85},
    {"APPLY_MELEE_MAGIC_ATTBONUS_PER", 86},
    {"APPLY_RESIST_ICE", 87},
    {"APPLY_RESIST_EARTH", 88},
    {"APPLY_RESIST_DARK", 89},
    {"APPLY_ANTI_CRITICAL_PCT", 90},
    {"APPLY_ANTI_PENETRATE_PCT", 91},
    {"APPLY_BLEEDING_PCT", 92},
    {"APPLY_BLEEDING_REDUCE", 93},
    {"APPLY_ATTBONUS_WOLFMAN", 94},
    {"APPLY_RESIST_WOLFMAN", 95},
    {"APPLY_RESIST_CLAW", 96},
    {"APPLY_ANTI_RESIST_MAGIC", 97},
};

}  // namespace

// Creates the Python 2 module "item" from the method table, then publishes every entry of the
// constant table in order.
void inititem() {
    PyObject* module = Py_InitModule("item", g_methods);
    // Without a module no constants can be added, so the failure is logged and initialisation
    // stops.
    if (!module) {
        TraceError("inititem: the module cannot be created");
        return;
    }
    // The results of PyModule_AddIntConstant are not checked; a name that appeared twice in the
    // table would take its last value.
    for (const SConstant& constant : g_constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
