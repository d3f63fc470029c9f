// The "player" module's item cells, the questions the inventory window asks before a request,
// item links, the belt, the auto potions, the dragon-soul refine request and the attendance
// rewards. Invalid positions read as empty cells; writers ignore them.
#include <Python.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "client/base/FrontEndGlobals.h"
#include "client/base/GameSenders.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModuleMethods.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Locale.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"

namespace playermodule {
namespace {

// These are item type and sub type codes, compared with CItemData's GetType and GetSubType in the
// questions below.
constexpr uint8_t kItemTypeUse = 3;
constexpr uint8_t kItemTypeRod = 13;
constexpr uint8_t kItemTypePolymorph = 19;
constexpr uint8_t kItemTypeTreasureBox = 20;
constexpr uint8_t kItemTypeTreasureKey = 21;
constexpr uint8_t kItemTypeCostume = 28;
constexpr uint8_t kUseTuning = 2;
constexpr uint8_t kUseDetachment = 14;
constexpr uint8_t kCostumeSash = 2;
// These are flag bits tested with IsFlag. The refineable bit gates CanDetach's stone check. The
// count-per-gold bit turns the sell price into a divisor.
constexpr uint32_t kFlagRefineable = 1;
constexpr uint32_t kFlagCountPerGold = 8;
constexpr uint32_t kSkillBookVnum = 50300;
// This is the belt's cell in the EQUIPMENT window, read by EquippedBelt.
constexpr uint16_t kBeltCell = 206;
constexpr uint32_t kBeltCellCount = 16;
// The belt grade each belt cell needs, by cell - 242.
constexpr uint8_t kBeltGradeNeeded[kBeltCellCount] = {1, 2, 4, 6, 3, 3, 4, 6, 5, 5, 5, 6, 7, 7, 7, 7};
// The array sent for a dragon-soul refine always has this many positions.
constexpr size_t kDragonSoulRefineCells = 15;
// Sub headers from 2 through 4 inclusive carry a dictionary of cells, so the value 3 between them
// takes the same path.
constexpr uint8_t kDsDoUpgrade = 2;
constexpr uint8_t kDsDoRefine = 4;

constexpr const char* kNoItemData = "Can't find item data";

// Answers null both when the manager is absent and when the vnum has no record, so callers test a
// single pointer.
CItemData* Lookup(uint32_t vnum) {
    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    return items && items->GetItemDataPointer(vnum, &item) ? item : nullptr;
}

// Selects the vnum and answers the selection, which stays on the previous record when the
// vnum is not in the table.
CItemData* Select(uint32_t vnum) {
    CItemManager* items = CItemManager::InstancePtr();
    if (!items) return nullptr;
    items->SelectItemData(vnum);
    return items->GetSelectedItemDataPointer();
}

// The int is cut to 16 bits: -1 becomes position 65535, and 65537 becomes 1.
TItemCellPos Inventory(int cell) { return TItemCellPos(INVENTORY, static_cast<uint16_t>(cell)); }

// The answer for the cell position that makes up all the arguments; silent when the count
// fits no form or an argument does not read.
template <typename Answer>
PyObject* WithCell(PyObject* args, Answer answer) {
    TItemCellPos cell;
    int count = 0;
    CPythonPlayer* player = Player();
    // Trailing 0 means the whole tuple must be one position or a window and a position; count is
    // not needed afterwards.
    if (!player || !ReadCell(args, 0, 0, cell, count)) return SilentBadArgument();
    return answer(*player, cell);
}

// The same for a position followed by one more integer.
template <typename Answer>
PyObject* WithCellAndInt(PyObject* args, Answer answer) {
    TItemCellPos cell;
    int count = 0;
    int value = 0;
    CPythonPlayer* player = Player();
    // count is how many arguments the position took, so the extra integer sits right after it:
    // index 1 for (cell, i), index 2 for (window, cell, i).
    if (!player || !ReadCell(args, 0, 1, cell, count) || !TupleGetInt(args, count, value)) return SilentBadArgument();
    return answer(*player, cell, value);
}

// The same for a vnum followed by a position; `refused` is the answer to a failed read.
template <typename Answer>
PyObject* WithVnumAndCell(PyObject* args, PyObject* (*refused)(), Answer answer) {
    int vnum = 0;
    TItemCellPos cell;
    int count = 0;
    CPythonPlayer* player = Player();
    const Py_ssize_t size = PyTuple_Size(args);
    // The size is checked before the player, so a wrong count is refused even without a player.
    // Size 2 is (vnum, cell); size 3 is (vnum, window, cell).
    if (size != 2 && size != 3) return refused();
    if (!player || !TupleGetInt(args, 0, vnum) || !ReadCell(args, 1, 0, cell, count)) return refused();
    return answer(*player, static_cast<uint32_t>(vnum), cell);
}

// Wraps ReportBadArgument as a plain PyObject*() function so it fits WithVnumAndCell's refused
// parameter.
PyObject* TypeErrorAnswer() { return ReportBadArgument(); }

// The cell forms whose failed read is the TypeError and whose other counts are silent.
template <typename Answer>
PyObject* WithCellStrict(PyObject* args, int trailing, Answer answer) {
    // trailing is subtracted first. With trailing 1 (IsAntiFlagBySlot), tuples of 2 or 3 pass:
    // (cell, bits) or (window, cell, bits).
    const Py_ssize_t size = PyTuple_Size(args) - trailing;
    if (size != 1 && size != 2) return SilentBadArgument();
    TItemCellPos cell;
    int count = 0;
    CPythonPlayer* player = Player();
    if (!player || !ReadCell(args, 0, trailing, cell, count)) return ReportBadArgument();
    // The answer receives count so it can find any trailing arguments after the position.
    return answer(*player, cell, count);
}

bool HasStone(CPythonPlayer& player, TItemCellPos cell) {
    // Socket values 0 to 2 do not count; the first socket above 2 ends the scan with true.
    for (uint32_t i = 0; i < TORVA_SOCKET_MAX_NUM; ++i)
        if (player.GetItemTorvaSocket(cell, i) > 2) return true;
    return false;
}

std::string_view ItemName(const CItemData& item) {
    const char* name = item.GetName();
    // The name field need not be terminated. strnlen stops at kNameFieldSize, so a full field
    // gives a view of exactly that many chars.
    return std::string_view(name, strnlen(name, SItemTable::kNameFieldSize));
}

// The auto-potion record of a type argument; only the two types have one.
CPythonPlayer::TAutoPotionInfo* AutoPotion(CPythonPlayer& player, int type) {
    // Any other type, including a negative one, answers null. Callers then return
    // SilentBadArgument before touching a record.
    if (type != CPythonPlayer::AUTO_POTION_TYPE_HP && type != CPythonPlayer::AUTO_POTION_TYPE_SP) return nullptr;
    return &player.GetAutoPotionInfo(static_cast<uint32_t>(type));
}

}  // namespace

// first and trailing count the arguments before and after the position. A 4-tuple with first 0 and
// trailing 2 leaves size 2, read as window at 0 and position at 1. count is set even when a read
// fails.
bool ReadCell(PyObject* args, int first, int trailing, TItemCellPos& cell, int& count) {
    const Py_ssize_t size = PyTuple_Size(args) - first - trailing;
    short position = 0;
    if (size == 1) {
        count = 1;
        // The one-argument form always means the INVENTORY window.
        if (!TupleGetShort(args, first, position)) return false;
        cell = TItemCellPos(INVENTORY, static_cast<uint16_t>(position));
        return true;
    }
    if (size == 2) {
        count = 2;
        unsigned char window = 0;
        if (!TupleGetChar(args, first, window) || !TupleGetShort(args, first + 1, position)) return false;
        cell = TItemCellPos(window, static_cast<uint16_t>(position));
        return true;
    }
    // Any other size fails with count 0. This includes zero, and negative sizes when the tuple is
    // shorter than first plus trailing.
    count = 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Cell readers and writers

PyObject* GetItemIndex(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) { return Int(p.GetItemIndex(cell)); });
}

PyObject* GetItemFlags(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) { return Int(p.GetItemFlags(cell)); });
}

PyObject* GetItemCount(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) { return Int(p.GetItemCount(cell)); });
}

PyObject* GetItemBind(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) { return Int(p.GetItemBind(cell)); });
}

PyObject* GetItemTransmutation(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) { return Int(p.GetItemTransmutation(cell)); });
}

PyObject* GetItemTorvaSocket(PyObject*, PyObject* args) {
    return WithCellAndInt(args, [](CPythonPlayer& p, TItemCellPos cell, int index) {
        return Int(p.GetItemTorvaSocket(cell, static_cast<uint32_t>(index)));
    });
}

PyObject* GetItemAttribute(PyObject*, PyObject* args) {
    return WithCellAndInt(args, [](CPythonPlayer& p, TItemCellPos cell, int index) {
        uint8_t type = 0;
        int16_t value = 0;
        p.GetItemAttribute(cell, static_cast<uint32_t>(index), &type, &value);
        // The answer is a (type, value) tuple. Both start at 0, so a getter that writes nothing
        // yields (0, 0).
        return Py_BuildValue("ii", type, value);
    });
}

PyObject* GetItemCountByVnum(PyObject*, PyObject* args) {
    int vnum = 0;
    CPythonPlayer* player = Player();
    // Only the first argument is read; the vnum goes on converted to unsigned.
    if (!player || !TupleGetInt(args, 0, vnum)) return SilentBadArgument();
    return Int(player->GetItemCountByVnum(static_cast<uint32_t>(vnum)));
}

PyObject* GetItemTypeBySlot(PyObject*, PyObject* args) {
    return WithCellStrict(args, 0,
                          [](CPythonPlayer& p, TItemCellPos cell, int) { return Int(p.GetItemTypeBySlot(cell)); });
}

PyObject* GetItemSubTypeBySlot(PyObject*, PyObject* args) {
    return WithCellStrict(args, 0,
                          [](CPythonPlayer& p, TItemCellPos cell, int) { return Int(p.GetItemSubTypeBySlot(cell)); });
}

PyObject* IsAntiFlagBySlot(PyObject*, PyObject* args) {
    // args is captured so the bit mask can be read at index count, right after the position.
    return WithCellStrict(args, 1, [args](CPythonPlayer& p, TItemCellPos cell, int count) {
        int bits = 0;
        if (!TupleGetInt(args, count, bits)) return ReportBadArgument();
        // True when any of the given bits is set: anti-flags 0b0110 with bits 0b0100 answer 1.
        return Int((p.GetItemAntiFlags(cell) & static_cast<uint32_t>(bits)) != 0);
    });
}

PyObject* IsSameItemVnum(PyObject*, PyObject* args) {
    const Py_ssize_t size = PyTuple_Size(args);
    // A wrong argument count is silent, while a failed read of a right-sized tuple goes through
    // ReportBadArgument.
    if (size != 2 && size != 3) return SilentBadArgument();
    int vnum = 0;
    TItemCellPos cell;
    int count = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, vnum) || !ReadCell(args, 1, 0, cell, count)) return ReportBadArgument();
    // A negative vnum is compared after its conversion to unsigned, so -1 matches only 0xFFFFFFFF.
    return Int(player->GetItemIndex(cell) == static_cast<uint32_t>(vnum));
}

PyObject* isItem(PyObject*, PyObject* args) {
    int cell = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, cell)) return SilentBadArgument();
    // Only the inventory form is accepted; the plain int is cut to 16 bits by Inventory.
    return Int(player->IsItem(Inventory(cell)));
}

// A record with only the vnum and the count's low byte, so the cell's sockets and words clear.
PyObject* SetItemData(PyObject*, PyObject* args) {
    int cell = 0;
    int vnum = 0;
    int count = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, cell) || !TupleGetInt(args, 1, vnum) || !TupleGetInt(args, 2, count))
        return SilentBadArgument();
    TItemSlotData data;
    data.vnum = static_cast<uint32_t>(vnum);
    data.count = static_cast<uint8_t>(count);
    player->SetItemData(Inventory(cell), data);
    return ReturnNone();
}

// The cell form refuses a count of 0; the window form sets it.
PyObject* SetItemCount(PyObject*, PyObject* args) {
    TItemCellPos cell;
    int form = 0;
    unsigned char count = 0;
    CPythonPlayer* player = Player();
    // form is 1 or 2, the number of position arguments, so the count byte is read at index 1 or 2.
    if (!player || !ReadCell(args, 0, 1, cell, form) || !TupleGetChar(args, form, count)) return SilentBadArgument();
    if (form == 1 && count == 0) return SilentBadArgument();
    player->SetItemCount(cell, count);
    return ReturnNone();
}

PyObject* SetItemTorvaSocket(PyObject*, PyObject* args) {
    TItemCellPos cell;
    int form = 0;
    int index = 0;
    int value = 0;
    CPythonPlayer* player = Player();
    // Trailing 2 leaves room for the socket index and the value after the position.
    if (!player || !ReadCell(args, 0, 2, cell, form) || !TupleGetInt(args, form, index) ||
        !TupleGetInt(args, form + 1, value))
        return SilentBadArgument();
    player->SetItemTorvaSocket(cell, static_cast<uint32_t>(index), static_cast<uint32_t>(value));
    return ReturnNone();
}

PyObject* SetItemAttribute(PyObject*, PyObject* args) {
    TItemCellPos cell;
    int form = 0;
    int index = 0;
    int type = 0;
    int value = 0;
    CPythonPlayer* player = Player();
    // Three integers follow the position: index, type and value. type is cut to 8 bits and value
    // to 16, so a value of 70000 arrives as 4464.
    if (!player || !ReadCell(args, 0, 3, cell, form) || !TupleGetInt(args, form, index) ||
        !TupleGetInt(args, form + 1, type) || !TupleGetInt(args, form + 2, value))
        return SilentBadArgument();
    player->SetItemAttribute(cell, static_cast<uint32_t>(index), static_cast<uint8_t>(type),
                             static_cast<int16_t>(value));
    return ReturnNone();
}

// Two cells of the inventory; the four-argument form (windows and cells) is read and moves
// nothing.
PyObject* MoveItem(PyObject*, PyObject* args) {
    CPythonPlayer* player = Player();
    if (!player) return SilentBadArgument();
    short from = 0;
    short to = 0;
    if (PyTuple_Size(args) == 4) {
        unsigned char window = 0;
        if (!TupleGetChar(args, 0, window) || !TupleGetShort(args, 1, from) || !TupleGetChar(args, 2, window) ||
            !TupleGetShort(args, 3, to))
            return SilentBadArgument();
        return ReturnNone();
    }
    // Otherwise the first two arguments are inventory cells, each cut to a short; any further
    // arguments are not read.
    if (!TupleGetShort(args, 0, from) || !TupleGetShort(args, 1, to)) return SilentBadArgument();
    player->MoveItem(Inventory(from), Inventory(to));
    return ReturnNone();
}

PyObject* SendClickItemPacket(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) {
        p.SendClickItemPacket(vid);
        return ReturnNone();
    });
}

// ---------------------------------------------------------------------------------------------
// Cell kinds

PyObject* IsEquipmentSlot(PyObject*, PyObject* args) {
    int cell = 0;
    if (!TupleGetInt(args, 0, cell)) return SilentBadArgument();
    // The bounds are inclusive, so both 180 and 224 answer 1. The raw int is tested and no window
    // is read.
    return Int(cell >= 180 && cell <= 224);
}

PyObject* IsCostumeSlot(PyObject*, PyObject* args) {
    int cell = 0;
    if (!TupleGetInt(args, 0, cell)) return SilentBadArgument();
    return Int(cell >= 199 && cell <= 204);
}

PyObject* IsDSEquipmentSlot(PyObject*, PyObject* args) {
    unsigned char window = 0;
    int cell = 0;
    if (!TupleGetChar(args, 0, window) || !TupleGetInt(args, 1, cell)) return SilentBadArgument();
    // Both window and range must match, so cell 212 in any window other than INVENTORY answers 0.
    return Int(window == INVENTORY && cell >= 212 && cell <= 224);
}

PyObject* IsBeltInventorySlot(PyObject*, PyObject* args) {
    int cell = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, cell)) return SilentBadArgument();
    // Unlike the range tests above, this answer comes from the player.
    return Int(player->IsBeltInventorySlot(Inventory(cell)));
}

PyObject* SlotTypeToInvenType(PyObject*, PyObject* args) {
    int slotType = 0;
    if (!TupleGetInt(args, 0, slotType)) return ReportBadArgument();
    // The slot type is cut to 8 bits before the global converter of the same name is called.
    return Int(::SlotTypeToInvenType(static_cast<uint8_t>(slotType)));
}

// ---------------------------------------------------------------------------------------------
// Item questions

// A fifth of the stack's price, the product taken in 64 bits; a per-gold item of price 0 is
// worth nothing.
PyObject* GetISellItemPrice(PyObject*, PyObject* args) {
    // An item with no record is worth 0 and raises nothing.
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) {
        CItemData* item = Lookup(p.GetItemIndex(cell));
        if (!item) return Int(0);
        const int64_t count = p.GetItemCount(cell);
        const int64_t price = item->GetISellItemPrice();
        int64_t value = 0;
        // With count 10 and price 300, the sell value is 3000 / 5 = 600. A per-gold item with
        // count 10 and price 2 gives (10 / 2) / 5 = 1, by integer division.
        if (item->IsFlag(kFlagCountPerGold))
            value = price ? count / price : 0;
        else
            value = count * price;
        // The result is narrowed to long only after the division.
        return PyInt_FromLong(static_cast<long>(value / 5));
    });
}

PyObject* IsValuableItem(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) {
        CItemData* item = Select(p.GetItemIndex(cell));
        // The "%s" format keeps the message from being read as a format string.
        if (!item) return RaiseRuntimeError("%s", kNoItemData);
        // Any nonzero torva socket makes the item valuable before its price is looked at.
        for (uint32_t i = 0; i < TORVA_SOCKET_MAX_NUM; ++i)
            if (p.GetItemTorvaSocket(cell, i) != 0) return Int(1);
        // Otherwise only the table sell price counts, not multiplied by the stack count: 5001
        // answers 1 and 5000 answers 0.
        return Int(item->GetISellItemPrice() > 5000);
    });
}

PyObject* GetItemGrade(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) {
        CItemData* item = Select(p.GetItemIndex(cell));
        if (!item) return RaiseRuntimeError("%s", kNoItemData);
        const std::string_view name = ItemName(*item);
        // The grade is the name's last character when that is a digit, so a name ending in "+7"
        // answers 7. An empty name, or one ending in anything else, answers 0.
        if (name.empty() || name.back() < '0' || name.back() > '9') return Int(0);
        return Int(name.back() - '0');
    });
}

PyObject* GetItemLink(PyObject*, PyObject* args) {
    return WithCell(args, [](CPythonPlayer& p, TItemCellPos cell) {
        const TItemSlotData* slot = p.GetItemData(cell);
        CItemData* item = slot ? Lookup(slot->vnum) : nullptr;
        if (!item) return Py_BuildValue("s", "");
        char data[269];
        // The link data is hex fields joined by colons, then one ":type:value" pair per attribute,
        // with the value in decimal.
        int length = std::snprintf(data, sizeof(data), "item:%x:%x:%x:%x:%x:%x", slot->vnum, slot->flags,
                                   slot->sockets[0], slot->sockets[1], slot->sockets[2], slot->transmutation);
        for (const TPlayerItemAttribute& attribute : slot->attributes) {
            // snprintf answers the length it would have written, so length can exceed
            // sizeof(data). This check stops appending before the next pointer or size would go
            // out of range.
            if (length < 0 || static_cast<size_t>(length) >= sizeof(data)) break;
            length += std::snprintf(data + length, sizeof(data) - static_cast<size_t>(length), ":%x:%d", attribute.type,
                                    attribute.value);
        }
        const std::string itemName(ItemName(*item));
        std::string name = itemName;
        // A skill book is named by the skill in socket 0, giving "skill name" + " " + item name. A
        // polymorph item is named by the monster in socket 0 in the same way.
        if (item->GetIndex() == kSkillBookVnum) {
            CPythonSkill* skills = CPythonSkill::InstancePtr();
            CPythonSkill::SSkillRecord* skill = nullptr;
            if (skills && skills->GetSkillData(slot->sockets[0], &skill)) name = skill->name + " " + itemName;
        } else if (item->GetType() == kItemTypePolymorph) {
            CPythonNonPlayer* monsters = CPythonNonPlayer::InstancePtr();
            if (monsters) name = std::string(monsters->GetMonsterName(slot->sockets[0])) + " " + itemName;
        }
        // The name is capped at 1023 chars; snprintf into link then truncates the whole string to
        // 1023 chars plus the terminator.
        name.resize(std::min<size_t>(name.size(), 1023));
        char link[1024];
        // Under code page 1256 the bracketed name comes before the link data; every other code
        // page puts the data first.
        if (GetDefaultCodePage() == 1256)
            std::snprintf(link, sizeof(link), " |h|r[%s]|cffffc700|H%s|h", name.c_str(), data);
        else
            std::snprintf(link, sizeof(link), "|cffffc700|H%s|h[%s]|h|r", data, name.c_str());
        return Py_BuildValue("s", link);
    });
}

PyObject* CanRefine(PyObject*, PyObject* args) {
    return WithVnumAndCell(args, TypeErrorAnswer, [](CPythonPlayer& p, uint32_t scrollVnum, TItemCellPos cell) {
        // This test comes before any table lookup, so an equipped item answers 6 even for an
        // unknown scroll vnum.
        if (p.IsEquipmentSlot(cell)) return Int(6);  // REFINE_CANT_REFINE_TORVA_TO_EQUIPMENT
        CItemData* scroll = Select(scrollVnum);
        // Only a use-type tuning scroll qualifies; anything else answers 0. Select may hand back a
        // stale record for an unknown vnum.
        if (!scroll || scroll->GetType() != kItemTypeUse || scroll->GetSubType() != kUseTuning) return Int(0);
        CItemData* item = Select(p.GetItemIndex(cell));
        if (!item) return Int(0);
        if (item->GetType() == kItemTypeRod) return Int(7);  // REFINE_CANT_REFINE_ROD
        return Int(item->HasRefinedVnum() ? 1 : 5);          // REFINE_OK, REFINE_NOT_NEXT_GRADE_ITEM
    });
}

PyObject* CanAttachTorva(PyObject*, PyObject* args) {
    return WithVnumAndCell(args, SilentBadArgument, [](CPythonPlayer& p, uint32_t stoneVnum, TItemCellPos cell) {
        // An equipped target answers 5 before anything is looked up.
        if (p.IsEquipmentSlot(cell)) return Int(5);  // ATTACH_TORVA_CANT_ATTACH_TO_EQUIPMENT
        CItemData* stone = Lookup(stoneVnum);
        CItemData* item = Lookup(p.GetItemIndex(cell));
        // Lookup is used instead of Select, so an unknown vnum raises rather than falling back to
        // the previous selection.
        if (!stone || !item) return RaiseRuntimeError("can't find item data");
        // Stone and item must share at least one wear-flag bit.
        if ((stone->GetWearFlags() & item->GetWearFlags()) == 0) return Int(2);  // NOT_MATCHABLE_ITEM
        if (item->GetType() == kItemTypeRod) return Int(0);
        const uint8_t kind = stone->GetSubType();
        bool sawSilver = false;
        for (uint32_t i = 0; i < TORVA_SOCKET_MAX_NUM; ++i) {
            const uint32_t socket = p.GetItemTorvaSocket(cell, i);
            // Kind 0 matches socket 1 or 2; kind 1 matches only 2. A socket of 1 seen by kind 1
            // turns the final refusal from 3 into 4: sockets 1, 0, 0 with kind 1 answer 4. Other
            // kinds never match and answer 3.
            if (kind == 0 && (socket == 1 || socket == 2)) return Int(1);
            if (kind == 1 && socket == 2) return Int(1);
            if (kind == 1 && socket == 1) sawSilver = true;
        }
        return Int(sawSilver ? 4 : 3);  // NOT_EXIST_GOLD_SOCKET, NO_MATCHABLE_SOCKET
    });
}

PyObject* CanDetach(PyObject*, PyObject* args) {
    return WithVnumAndCell(args, TypeErrorAnswer, [](CPythonPlayer& p, uint32_t scrollVnum, TItemCellPos cell) {
        CItemData* scroll = Select(scrollVnum);
        if (!scroll) return RaiseRuntimeError("%s", kNoItemData);
        if (scroll->GetType() != kItemTypeUse || scroll->GetSubType() != kUseDetachment) return Int(0);
        // The scroll's value 0 picks the check: 7 is for sashes, 8 for transmutation, and any
        // other value for stones.
        const int32_t kind = scroll->GetValue(0);
        CItemData* item = Select(p.GetItemIndex(cell));
        if (!item) return RaiseRuntimeError("%s", kNoItemData);
        if (kind == 7) {
            const bool sash = item->GetType() == kItemTypeCostume && item->GetSubType() == kCostumeSash;
            // A sash qualifies when its socket 1, read as signed, is positive.
            return Int(sash && static_cast<int32_t>(p.GetItemTorvaSocket(cell, 1)) > 0);
        }
        // Kind 8 also answers 1 when the cell holds no data.
        if (kind == 8) return Int(!p.GetItemData(cell) || p.GetItemTransmutation(cell) != 0);
        // Other kinds need the refineable flag and a socket above 2.
        return Int(item->IsFlag(kFlagRefineable) && HasStone(p, cell));
    });
}

PyObject* CanUnlock(PyObject*, PyObject* args) {
    return WithVnumAndCell(args, TypeErrorAnswer, [](CPythonPlayer& p, uint32_t keyVnum, TItemCellPos cell) {
        CItemData* key = Select(keyVnum);
        if (!key) return RaiseRuntimeError("%s", kNoItemData);
        // The key is checked first, so a non-key answers 0 before the cell's item is looked up.
        if (key->GetType() != kItemTypeTreasureKey) return Int(0);
        CItemData* item = Select(p.GetItemIndex(cell));
        if (!item) return RaiseRuntimeError("%s", kNoItemData);
        return Int(item->GetType() == kItemTypeTreasureBox);
    });
}

PyObject* IsRefineGradeScroll(PyObject*, PyObject* args) {
    // The position is read and checked; every readable cell answers None.
    return WithCell(args, [](CPythonPlayer&, TItemCellPos) { return ReturnNone(); });
}

// ---------------------------------------------------------------------------------------------
// The belt

namespace {

const TItemSlotData* EquippedBelt(CPythonPlayer& player) {
    const TItemSlotData* belt = player.GetItemData(TItemCellPos(EQUIPMENT, kBeltCell));
    // A record whose count is 0 is treated as no belt.
    return belt && belt->count != 0 ? belt : nullptr;
}

}  // namespace

PyObject* IsEquippingBelt(PyObject*, PyObject*) {
    CPythonPlayer* player = Player();
    return Int(player && EquippedBelt(*player));
}

// A cell outside the belt's 16, or a belt without a table record, is not available.
PyObject* IsAvailableBeltInventoryCell(PyObject*, PyObject* args) {
    CPythonPlayer* player = Player();
    const TItemSlotData* belt = player ? EquippedBelt(*player) : nullptr;
    // Without a belt the answer is 0 before the argument is read, so a missing argument raises
    // only while a belt is worn.
    if (!belt) return Int(0);
    int cell = 0;
    if (!TupleGetInt(args, 0, cell)) return ReportBadArgument();
    // Lookup first confirms the vnum has a record, so Select cannot fall back to a previous
    // selection.
    CItemData* record = Lookup(belt->vnum) ? Select(belt->vnum) : nullptr;
    // Unsigned subtraction wraps cells below the start to huge values, so one bound check rejects
    // both sides. Cell start + 3 gives index 3, which needs grade 6.
    const uint32_t index = static_cast<uint32_t>(cell) - CPythonPlayer::kBeltInventorySlotStart;
    if (!record || index >= kBeltCellCount) return Int(0);
    // The belt record's value 0 is compared as its grade: a cell is available when the needed
    // grade is at most that value.
    return Int(kBeltGradeNeeded[index] <= record->GetValue(0));
}

// ---------------------------------------------------------------------------------------------
// Auto potions, dragon soul and attendance

PyObject* GetAutoPotionInfo(PyObject*, PyObject* args) {
    int type = 0;
    CPythonPlayer* player = Player();
    // A missing player or type goes through ReportBadArgument; a type with no record is silent.
    if (!player || !TupleGetInt(args, 0, type)) return ReportBadArgument();
    const CPythonPlayer::TAutoPotionInfo* info = AutoPotion(*player, type);
    if (!info) return SilentBadArgument();
    // The answer is (activated, v0, v1, v2), with activated packed as a byte by "b".
    return Py_BuildValue("biii", info->activated, info->values[0], info->values[1], info->values[2]);
}

// Each field is written as soon as it reads.
PyObject* SetAutoPotionInfo(PyObject*, PyObject* args) {
    int type = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, type)) return ReportBadArgument();
    CPythonPlayer::TAutoPotionInfo* info = AutoPotion(*player, type);
    if (!info) return SilentBadArgument();
    bool activated = false;
    if (!TupleGetBool(args, 1, activated)) return ReportBadArgument();
    info->activated = activated ? 1 : 0;
    // Exactly three values follow the flag, at indexes 2 to 4. A failure at index 3 leaves
    // values[0] already written.
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        if (!TupleGetInt(args, 2 + i, value)) return ReportBadArgument();
        info->values[i] = value;
    }
    return ReturnNone();
}

// The upgrade, improvement and refine requests carry the cells a dictionary places at 0..14;
// any other sub header sends the 15 empty positions.
PyObject* SendDragonSoulRefine(PyObject*, PyObject* args) {
    std::array<TItemCellPos, kDragonSoulRefineCells> cells;
    // INVENTORY with 0xFFFF fills every position; dictionary entries overwrite only the positions
    // they name.
    cells.fill(TItemCellPos(INVENTORY, 0xFFFF));
    unsigned char subHeader = 0;
    if (!TupleGetChar(args, 0, subHeader)) return SilentBadArgument();
    if (subHeader >= kDsDoUpgrade && subHeader <= kDsDoRefine) {
        PyObject* table = nullptr;
        // The cells must come as a dict in the second argument; anything else returns without
        // sending.
        if (!TupleGetObject(args, 1, table) || !PyDict_Check(table)) return SilentBadArgument();
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t at = 0;
        // PyDict_Next hands out borrowed references, so nothing is released here. One bad entry
        // ends the call before anything is sent.
        while (PyDict_Next(table, &at, &key, &value)) {
            if (!PyInt_Check(key) || !PyTuple_Check(value)) return SilentBadArgument();
            const long index = PyInt_AsLong(key);
            unsigned char window = 0;
            short cell = 0;
            // Keys outside 0 to 14 are refused. A dict holds each key once, so no position is
            // written twice.
            if (index < 0 || static_cast<size_t>(index) >= kDragonSoulRefineCells || !TupleGetChar(value, 0, window) ||
                !TupleGetShort(value, 1, cell))
                return SilentBadArgument();
            cells[static_cast<size_t>(index)] = TItemCellPos(window, static_cast<uint16_t>(cell));
        }
    }
    // The request goes out only when a sender instance exists; the answer is None either way.
    if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->SendDragonSoulRefinePacket(subHeader, cells);
    return ReturnNone();
}

PyObject* GetAttendanceRewardList(PyObject*, PyObject*) {
    PyObject* rewards = PyDict_New();
    CPythonPlayer* player = Player();
    // Without a player the answer is the empty dict.
    if (!player) return rewards;
    for (const CPythonPlayer::SAttendanceReward& reward : player->GetAttendanceRewards()) {
        PyObject* key = PyInt_FromLong(reward.day);
        PyObject* value = Py_BuildValue("(ii)", reward.vnum, reward.count);
        // PyDict_SetItem takes its own references, so the local key and value are released right
        // after. A repeated day overwrites the earlier reward.
        PyDict_SetItem(rewards, key, value);
        Py_DECREF(key);
        Py_DECREF(value);
    }
    return rewards;
}

}  // namespace playermodule
