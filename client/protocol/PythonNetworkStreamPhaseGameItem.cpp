// The Game phase's packets about the main player's points, item cells, quick slots, compass and
// hit counts and the ground items; and the item and quick-slot requests with their refusals
// and sounds.
#include "client/base/PythonSystem.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "client/features/PythonExchange.h"
#include "client/features/PythonShop.h"
#include "client/player/PythonItem.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/GameItemRecords.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

constexpr size_t kOwnerNameWidth = 25;

// Point types with their own refreshes and notices.
enum : uint8_t {
    POINT_LEVEL = 1,
    POINT_GOLD = 11,
    POINT_ST = 12,
    POINT_IQ = 15,
    POINT_SKILL = 27,
    POINT_SUB_SKILL = 28,
    POINT_HORSE_SKILL = 113,
    POINT_CHEQUE = 144,
};
constexpr uint8_t kPointWithCompanion = 128;  // its value 0 also clears point 129
constexpr uint8_t kCompanionPoint = 129;

}  // namespace

using gamepacket::ReadAttributes;
using gamepacket::ReadCell;
using gamepacket::ReadItemSlot;
using gamepacket::ReadSockets;
using gamepacket::WriteCell;

// --- Points ---

bool CPythonNetworkStream::RecvPointChange(CPacketReader& packet) {
    uint32_t vid = 0;
    uint8_t type = 0;
    int32_t amount = 0, value = 0;
    if (!packet.Skip(4) || !packet.ReadU32(vid) || !packet.ReadU8(type) || !packet.ReadI32(amount) ||
        !packet.ReadI32(value)) {
        Tracen("Recv Point Change Packet Error");
        return false;
    }
    // The point effect is shown for any character's VID before the main-player check, so changes
    // to other characters still display.
    if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr())
        characters->ShowPointEffect(type, vid);
    CInstanceBase* main = FindMainInstance();
    // A packet for another VID is not an error; false is returned only when the packet is too
    // short.
    if (!main || main->GetVirtualID() != vid) return true;
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    // The stored value is the new total, not the change amount, and it is stored before any window
    // refresh runs.
    if (player) player->SetStatus(type, value);

    // Level, ST, IQ and points 13 and 14 refresh both the status and skill windows, the three
    // skill points refresh only the skill window, and every other type refreshes only the status
    // window.
    switch (type) {
        case POINT_LEVEL:
        case POINT_ST:
        case 13:
        case 14:
        case POINT_IQ:
            __RefreshStatus();
            __RefreshSkillWindow();
            break;
        case POINT_SKILL:
        case POINT_SUB_SKILL:
        case POINT_HORSE_SKILL:
            __RefreshSkillWindow();
            break;
        case kPointWithCompanion:
            // When point 128 drops to 0, point 129 is zeroed as well, before the status refresh.
            if (value == 0 && player) player->SetStatus(kCompanionPoint, 0);
            __RefreshStatus();
            break;
        default:
            __RefreshStatus();
            break;
    }
    // Notices fire only for gains: for integers, amount >= 1 and amount > 0 are the same test. For
    // example, a gold change of 500 calls OnPickMoney(500), while -500 calls nothing.
    if (type == POINT_GOLD && amount >= 1) RunGameWindowMethod("OnPickMoney", BuildIntArgs(amount));
    if (type == POINT_CHEQUE && amount > 0) RunGameWindowMethod("OnPickCheque", BuildIntArgs(amount));
    return true;
}

// --- Item cells ---

bool CPythonNetworkStream::__ReadItemSet(CPacketReader& packet, bool isFull) {
    // isFull picks which of the two item-set layouts ReadItemSlot reads; the set and set2 packets
    // differ only in this flag.
    TItemCellPos cell;
    TItemSlotData item;
    uint8_t highlight = 0;
    // Every field is read before anything changes, so a short packet leaves the cell's item data
    // untouched.
    if (!packet.Skip(1) || !ReadCell(packet, cell) || !ReadItemSlot(packet, isFull, item, highlight)) return false;

    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetItemData(cell, item);
    // A nonzero highlight flag marks the slot in the game window only while the highlight option
    // is on. The inventory refresh runs either way.
    if (highlight != 0) {
        CPythonSystem* system = CPythonSystem::InstancePtr();
        if (system && system->IsShowHighlight())
            RunGameWindowMethod("BINARY_Highlight_Item", BuildIntArgs(cell.windowType, cell.cell));
    }
    __RefreshInventoryWindow();
    return true;
}

bool CPythonNetworkStream::RecvItemSetPacket(CPacketReader& packet) { return __ReadItemSet(packet, false); }

bool CPythonNetworkStream::RecvItemSet2Packet(CPacketReader& packet) { return __ReadItemSet(packet, true); }

// Nothing in the body is read or checked, so this handler never fails and only refreshes the
// inventory window.
bool CPythonNetworkStream::RecvItemUsePacket(CPacketReader& packet) {
    (void)packet;  // the cell, both VIDs and the vnum of the use are not read
    __RefreshInventoryWindow();
    return true;
}

bool CPythonNetworkStream::RecvItemUpdatePacket(CPacketReader& packet) {
    TItemCellPos cell;
    uint8_t count = 0;
    uint32_t bind = 0, transmutation = 0;
    uint32_t sockets[TORVA_SOCKET_MAX_NUM] = {};
    TPlayerItemAttribute attributes[ATTRIBUTE_SLOT_MAX_NUM] = {};
    // The order is count, bind, transmutation, every Torva socket, then every attribute slot. Any
    // short read returns false before the player's data changes.
    if (!packet.Skip(1) || !ReadCell(packet, cell) || !packet.ReadU8(count) || !packet.ReadU32(bind) ||
        !packet.ReadU32(transmutation) || !ReadSockets(packet, sockets) || !ReadAttributes(packet, attributes))
        return false;
    // Every socket and attribute slot is written, so zeros in the packet overwrite whatever the
    // cell held before.
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) {
        player->SetItemCount(cell, count);
        player->SetItemBind(cell, bind);
        player->SetItemTransmutation(cell, transmutation);
        for (uint32_t i = 0; i < TORVA_SOCKET_MAX_NUM; ++i) player->SetItemTorvaSocket(cell, i, sockets[i]);
        for (uint32_t i = 0; i < ATTRIBUTE_SLOT_MAX_NUM; ++i)
            player->SetItemAttribute(cell, i, attributes[i].type, attributes[i].value);
    }
    __RefreshInventoryWindow();
    return true;
}

// --- Ground items ---

bool CPythonNetworkStream::RecvItemGroundAddPacket(CPacketReader& packet) {
    int32_t x = 0, y = 0, z = 0;
    uint32_t vid = 0, vnum = 0, firstSocket = 0;
    // Only the first socket value travels with a ground item.
    if (!packet.Skip(1) || !packet.ReadI32(x) || !packet.ReadI32(y) || !packet.ReadI32(z) || !packet.ReadU32(vid) ||
        !packet.ReadU32(vnum) || !packet.ReadU32(firstSocket))
        return false;
    // x and y are converted from global to local coordinates in place, while z is passed on
    // unchanged.
    __GlobalPositionToLocalPosition(x, y);
    if (CPythonItem* items = CPythonItem::InstancePtr())
        items->CreateItem(vid, vnum, firstSocket, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                          true);
    return true;
}

bool CPythonNetworkStream::RecvItemGroundDelPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid)) return false;
    if (CPythonItem* items = CPythonItem::InstancePtr()) items->DeleteItem(vid);
    return true;
}

bool CPythonNetworkStream::RecvItemOwnership(CPacketReader& packet) {
    uint32_t vid = 0;
    char owner[kOwnerNameWidth + 1];
    // The owner name is a fixed 25-byte field, and its buffer has one byte more than the field
    // width. The VID is the one that the ground-add packet passed to CreateItem.
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadText(kOwnerNameWidth, owner)) return false;
    if (CPythonItem* items = CPythonItem::InstancePtr()) items->SetOwnership(vid, owner);
    return true;
}

// --- Quick slots, compass, hit counts ---

bool CPythonNetworkStream::RecvQuickSlotAddPacket(CPacketReader& packet) {
    uint8_t slot = 0, type = 0, position = 0;
    if (!packet.Skip(1) || !packet.ReadU8(slot) || !packet.ReadU8(type) || !packet.ReadU8(position)) return false;
    // Slot, type and position are stored exactly as received.
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetQuickSlot(slot, type, position);
    __RefreshInventoryWindow();
    return true;
}

bool CPythonNetworkStream::RecvQuickSlotDelPacket(CPacketReader& packet) {
    uint8_t slot = 0;
    if (!packet.Skip(1) || !packet.ReadU8(slot)) return false;
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->DelQuickSlot(slot);
    __RefreshInventoryWindow();
    return true;
}

bool CPythonNetworkStream::RecvQuickSlotMovePacket(CPacketReader& packet) {
    uint8_t slot = 0, target = 0;
    // All three quick-slot packets end with the same inventory refresh, whether or not the player
    // singleton exists.
    if (!packet.Skip(1) || !packet.ReadU8(slot) || !packet.ReadU8(target)) return false;
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->MoveQuickSlot(slot, target);
    __RefreshInventoryWindow();
    return true;
}

// The destination is read inside the packet; a sub-header 1 too short to hold it is refused.
// The stated size is consumed whatever the sub-header.
bool CPythonNetworkStream::RecvCompassPacket(CPacketReader& packet) {
    uint8_t subHeader = 0;
    if (!packet.Skip(3) || !packet.ReadU8(subHeader)) return false;
    // Any sub-header other than 1 is accepted and ignored.
    if (subHeader != 1) return true;
    uint32_t x = 0, y = 0;
    if (!packet.ReadU32(x) || !packet.ReadU32(y)) {
        // The logged size is the packet's whole length, found as bytes read plus bytes left.
        TraceError("CPythonNetworkStream::RecvCompassPacket: destination missing [size %zu]",
                   packet.Position() + packet.Remaining());
        return false;
    }
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr())
        player->SetDestinationCompass(static_cast<int32_t>(x), static_cast<int32_t>(y));
    return true;
}

bool CPythonNetworkStream::RecvHitCountPacket(CPacketReader& packet) {
    uint32_t vid = 0, count = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU32(count)) return false;
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->SetHitCount(vid, count);
    // The game window is still told to refresh the VID even when no player singleton exists.
    RunGameWindowMethod("RefreshHitCount", BuildIntArgs(static_cast<int>(vid)));
    return true;
}

// --- Requests ---

bool CPythonNetworkStream::__IsEquipmentCell(TItemCellPos cell) {
    // True only for an inventory or equipment window cell whose index lies in
    // [EQUIPMENT_SLOT_START, kEquipmentSlotEnd); the end is exclusive.
    return (cell.windowType == INVENTORY || cell.windowType == EQUIPMENT) &&
           cell.cell >= CPythonPlayer::EQUIPMENT_SLOT_START && cell.cell < CPythonPlayer::kEquipmentSlotEnd;
}

// Trading is checked first, then an open shop, and each blocks only when touchesEquipment is true,
// with its own notice. An attacking main instance blocks silently whatever the flag. A missing
// singleton counts as not trading, not open or not attacking.
bool CPythonNetworkStream::__CanChangeEquipment(bool touchesEquipment) {
    CPythonExchange* exchange = CPythonExchange::InstancePtr();
    if (touchesEquipment && exchange && exchange->isTrading()) {
        RunGameWindowMethod("BINARY_AppendNotifyMessage", BuildStringArgs("CANNOT_EQUIP_EXCHANGE"));
        return false;
    }
    CPythonShop* shop = CPythonShop::InstancePtr();
    if (touchesEquipment && shop && shop->IsOpen()) {
        RunGameWindowMethod("BINARY_AppendNotifyMessage", BuildStringArgs("CANNOT_EQUIP_SHOP"));
        return false;
    }
    CInstanceBase* main = FindMainInstance();
    return !(main && main->IsAttacking());
}

void CPythonNetworkStream::__PlayInventoryItemUseSound(TItemCellPos cell) {
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    CPythonItem* items = CPythonItem::InstancePtr();
    // The cell's item index picks the sound; nothing plays if either singleton is missing.
    if (player && items) items->PlayUseSound(player->GetItemIndex(cell));
}

void CPythonNetworkStream::__PlayInventoryItemDropSound(TItemCellPos cell) {
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    CPythonItem* items = CPythonItem::InstancePtr();
    if (player && items) items->PlayDropSound(player->GetItemIndex(cell));
}

// A refused request returns true; false is left for a packet that could not be sent.
bool CPythonNetworkStream::SendItemUsePacket(TItemCellPos cell) {
    if (!__CanActMainInstance()) return true;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    // Only equipped items are checked, and always with true, so trading or an open shop blocks
    // using any equipped item.
    if (player && player->IsEquipItem(cell) && !__CanChangeEquipment(true)) return true;
    // The sound plays before the send, so it is heard even when sending fails.
    __PlayInventoryItemUseSound(cell);
    CPacketWriter packet(0x0B);
    return __SendOrLog(WriteCell(packet, cell), "SendItemUsePacket Error");
}

// Unlike a plain use, using one item on another does no equipment check and plays no sound.
bool CPythonNetworkStream::SendItemUseToItemPacket(TItemCellPos source, TItemCellPos target) {
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0x3C);
    return __SendOrLog(WriteCell(WriteCell(packet, source), target), "SendItemUseToItemPacket Error");
}

bool CPythonNetworkStream::SendItemDropPacket(TItemCellPos cell, uint32_t money, uint32_t cheque) {
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0xE0);
    return __SendOrLog(WriteCell(packet, cell).U32(money).U32(cheque), "SendItemDropPacket Error");
}

// This form adds a count byte after money and cheque and uses a different header.
bool CPythonNetworkStream::SendItemDropPacketNew(TItemCellPos cell, uint32_t money, uint32_t cheque, uint8_t count) {
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0x14);
    return __SendOrLog(WriteCell(packet, cell).U32(money).U32(cheque).U8(count), "SendItemDropPacket Error");
}

bool CPythonNetworkStream::SendItemDestroyPacket(TItemCellPos cell) {
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0x15);
    return __SendOrLog(WriteCell(packet, cell), "SendItemDestroyPacket Error");
}

bool CPythonNetworkStream::SendItemSellPacket(TItemCellPos cell) {
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0x16);
    return __SendOrLog(WriteCell(packet, cell), "SendItemDestroyPacket Error");
}

bool CPythonNetworkStream::SendItemMovePacket(TItemCellPos source, TItemCellPos target, uint8_t count) {
    if (!__CanActMainInstance()) return true;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    // Only moves of an equipped item are checked. Trading or an open shop blocks them only when
    // the source or target is an equipment-slot cell, while attacking blocks any such move.
    if (player && player->IsEquipItem(source) &&
        !__CanChangeEquipment(__IsEquipmentCell(source) || __IsEquipmentCell(target)))
        return true;
    // The drop sound for the source plays before the packet goes out.
    __PlayInventoryItemDropSound(source);
    CPacketWriter packet(0x0D);
    return __SendOrLog(WriteCell(WriteCell(packet, source), target).U8(count), "SendItemMovePacket Error");
}

bool CPythonNetworkStream::SendItemPickUpPacket(uint32_t vid) {
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0x0F).U32(vid), "SendItemPickUpPacket Error");
}

// Giving and selecting skip the main-instance check and go straight through SendPacket with
// ESequence::With, returning nothing.
void CPythonNetworkStream::SendGiveItemPacket(uint32_t targetVID, TItemCellPos cell, uint8_t count) {
    CPacketWriter packet(0x53);
    SendPacket(*this, WriteCell(packet.U32(targetVID), cell).U8(count), ESequence::With);
}

bool CPythonNetworkStream::SendInventoryExpansionPacket() {
    if (!__CanActMainInstance()) return true;
    // The request carries only its header.
    return __SendOrLog(CPacketWriter(0x17), "Error system->[Inventory-Expansion]");
}

void CPythonNetworkStream::SendSelectItemPacket(uint32_t item) {
    SendPacket(*this, CPacketWriter(0x72).U32(item), ESequence::With);
}

bool CPythonNetworkStream::SendQuickSlotAddPacket(uint8_t slot, uint8_t type, uint8_t position) {
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0x10).U8(slot).U8(type).U8(position), "SendQuickSlotAddPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotDelPacket(uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0x11).U8(slot), "SendQuickSlotDelPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotSwapPacket(uint8_t slot, uint8_t targetSlot) {
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0x12).U8(slot).U8(targetSlot), "SendQuickSlotSwapPacket Error");
}
