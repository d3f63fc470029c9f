// The item cells of the inventory, equipment and dragon-soul windows. INVENTORY and EQUIPMENT
// are two names for one array; only their bounds differ. An invalid position reads as empty and
// is never written.
#include "client/player/PythonPlayer.h"
#include "engine/base/Log.h"
#include "world/actor/ItemManager.h"

bool CPythonPlayer::IsValidCell(TItemCellPos cell) {
    // Each window has its own bound. An unknown window type is never valid, so every accessor
    // below treats it as empty.
    switch (cell.windowType) {
        case INVENTORY:
            return cell.cell < kItemCellCount;
        case EQUIPMENT:
            return cell.cell < kEquipmentCellCount;
        case DRAGON_SOUL_INVENTORY:
            return cell.cell < DRAGON_SOUL_SLOT_COUNT;
        default:
            return false;
    }
}

TItemSlotData* CPythonPlayer::GetItemData(TItemCellPos cell) {
    if (!IsValidCell(cell)) return nullptr;
    // Dragon-soul cells index a separate array of their own.
    if (cell.windowType == DRAGON_SOUL_INVENTORY) return &m_status.dragonSoulItems[cell.cell];
    return &m_status.items[cell.cell];
}

void CPythonPlayer::SetItemData(TItemCellPos cell, const TItemSlotData& data) {
    TItemSlotData* slot = GetItemData(cell);
    if (!slot) return;
    CItemData* item = nullptr;
    // An empty vnum (0) is stored without a table lookup. A nonzero vnum the item table does not
    // know is logged and leaves the slot untouched.
    if (data.vnum != 0 && !CItemManager::Instance().GetItemDataPointer(data.vnum, &item)) {
        TraceError("CPythonPlayer::SetItemData(window_type : %d, dwSlotIndex=%d, itemIndex=%d) - Failed to item data",
                   cell.windowType, cell.cell, static_cast<int>(data.vnum));
        return;
    }
    *slot = data;
}

void CPythonPlayer::SetItemCount(TItemCellPos cell, uint8_t count) {
    TItemSlotData* slot = GetItemData(cell);
    if (!slot) return;
    slot->count = count;
    // Count, transmutation and bind changes refresh the inventory view. The socket and attribute
    // writes below do not.
    __RefreshInventory();
}

void CPythonPlayer::SetItemTransmutation(TItemCellPos cell, uint32_t vnum) {
    TItemSlotData* slot = GetItemData(cell);
    if (!slot) return;
    slot->transmutation = vnum;
    __RefreshInventory();
}

void CPythonPlayer::SetItemBind(TItemCellPos cell, uint32_t bind) {
    TItemSlotData* slot = GetItemData(cell);
    if (!slot) return;
    slot->bind = bind;
    __RefreshInventory();
}

void CPythonPlayer::SetItemTorvaSocket(TItemCellPos cell, uint32_t index, uint32_t value) {
    TItemSlotData* slot = GetItemData(cell);
    // Socket and attribute indices past their maximum are ignored, like an invalid cell.
    if (slot && index < TORVA_SOCKET_MAX_NUM) slot->sockets[index] = value;
}

void CPythonPlayer::SetItemAttribute(TItemCellPos cell, uint32_t index, uint8_t type, int16_t value) {
    TItemSlotData* slot = GetItemData(cell);
    if (!slot || index >= ATTRIBUTE_SLOT_MAX_NUM) return;
    slot->attributes[index].type = type;
    slot->attributes[index].value = value;
}

uint32_t CPythonPlayer::GetItemIndex(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    // Every getter answers 0 for an invalid cell.
    return slot ? slot->vnum : 0;
}

uint32_t CPythonPlayer::GetItemFlags(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    return slot ? slot->flags : 0;
}

uint32_t CPythonPlayer::GetItemAntiFlags(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    return slot ? slot->antiFlags : 0;
}

uint32_t CPythonPlayer::GetItemCount(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    return slot ? slot->count : 0;
}

uint32_t CPythonPlayer::GetItemTransmutation(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    return slot ? slot->transmutation : 0;
}

uint32_t CPythonPlayer::GetItemBind(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    return slot ? slot->bind : 0;
}

uint32_t CPythonPlayer::GetItemTorvaSocket(TItemCellPos cell, uint32_t index) {
    const TItemSlotData* slot = GetItemData(cell);
    return slot && index < TORVA_SOCKET_MAX_NUM ? slot->sockets[index] : 0;
}

void CPythonPlayer::GetItemAttribute(TItemCellPos cell, uint32_t index, uint8_t* type, int16_t* value) {
    *type = 0;
    *value = 0;
    // Outputs are already zeroed here, so an invalid cell or index reads as type 0 and value 0.
    const TItemSlotData* slot = GetItemData(cell);
    if (!slot || index >= ATTRIBUTE_SLOT_MAX_NUM) return;
    *type = slot->attributes[index].type;
    *value = slot->attributes[index].value;
}

uint8_t CPythonPlayer::GetItemTypeBySlot(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    if (!slot) return 0;
    CItemData* item = nullptr;
    // An unknown vnum is logged and answers 0, the same as an invalid cell.
    if (!CItemManager::Instance().GetItemDataPointer(slot->vnum, &item)) {
        TraceError("FAILED\t\tCPythonPlayer::GetItemTypeBySlot()\t\tCell(%d, %d) item is null", cell.windowType,
                   cell.cell);
        return 0;
    }
    return item->GetType();
}

uint8_t CPythonPlayer::GetItemSubTypeBySlot(TItemCellPos cell) {
    const TItemSlotData* slot = GetItemData(cell);
    if (!slot) return 0;
    CItemData* item = nullptr;
    if (!CItemManager::Instance().GetItemDataPointer(slot->vnum, &item)) {
        TraceError("FAILED\t\tCPythonPlayer::GetItemSubTypeBySlot()\t\tCell(%d, %d) item is null", cell.windowType,
                   cell.cell);
        return 0;
    }
    return item->GetSubType();
}

uint32_t CPythonPlayer::GetItemCountByVnum(uint32_t vnum) {
    uint32_t count = 0;
    // Only the shared inventory and equipment array is summed, not the dragon-soul cells. Stacks
    // of 200 and 50 give 250.
    for (const TItemSlotData& slot : m_status.items)
        if (slot.vnum == vnum) count += slot.count;
    return count;
}

// A cell holds an item when its vnum is nonzero, so invalid cells count as empty.
bool CPythonPlayer::IsItem(TItemCellPos cell) { return GetItemIndex(cell) != 0; }

bool CPythonPlayer::IsEquipmentSlot(TItemCellPos cell) {
    // Only INVENTORY or EQUIPMENT cells inside the equipment range count.
    if (cell.windowType != INVENTORY && cell.windowType != EQUIPMENT) return false;
    return cell.cell >= EQUIPMENT_SLOT_START && cell.cell < kEquipmentSlotEnd;
}

bool CPythonPlayer::IsBeltInventorySlot(TItemCellPos cell) {
    // Only the cell number is checked, so any window type with a cell in that range answers true.
    return cell.cell >= kBeltInventorySlotStart && cell.cell < kItemCellCount;
}

bool CPythonPlayer::IsEquipItem(TItemCellPos cell) {
    if (!IsEquipmentSlot(cell)) return false;
    // A failed selection keeps the previous item selected: only this cell's own item answers.
    CItemManager& items = CItemManager::Instance();
    CItemData* item = items.SelectItemData(GetItemIndex(cell)) ? items.GetSelectedItemDataPointer() : nullptr;
    if (!item) {
        TraceError("Failed to find ItemData - CPythonPlayer::IsEquipItem(window_type=%d, iSlotindex=%d)",
                   cell.windowType, cell.cell);
        return false;
    }
    return item->IsEquipment();
}

void CPythonPlayer::MoveItem(TItemCellPos from, TItemCellPos to) {
    const TItemSlotData* source = GetItemData(from);
    const TItemSlotData* destination = GetItemData(to);
    if (!source || !destination) return;
    // Both slots are copied first because the first write overwrites the destination, which is
    // still needed for the write back to the source. Each write goes through SetItemData's vnum
    // check.
    const TItemSlotData sourceCopy = *source;
    const TItemSlotData destinationCopy = *destination;
    IAbstractPlayer& player = *this;
    player.SetItemData(to, sourceCopy);
    player.SetItemData(from, destinationCopy);
}
