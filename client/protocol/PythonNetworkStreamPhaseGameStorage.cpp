// The Game phase's safe box and mall packets, their requests and the drop sounds those play.
#include "client/features/PythonSafeBox.h"
#include "client/player/PythonItem.h"
#include "client/protocol/GameItemRecords.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

// Returns the safe box singleton, which may be null. Every caller below checks it before use, so a
// packet is still parsed and its window still told when no safe box exists.
CPythonSafeBox* SafeBox() { return CPythonSafeBox::InstancePtr(); }

// Plays the drop sound for an item number through the item manager. If there is no item manager,
// the sound is skipped with no error.
void PlayDropSound(uint32_t vnum) {
    if (CPythonItem* items = CPythonItem::InstancePtr()) items->PlayDropSound(vnum);
}

}  // namespace

// Shared reader for safe box and mall item records: it skips the header byte, then reads the cell
// and the item slot. The highlight flag that the slot reader fills is thrown away. It returns
// false at the first short read, which can leave cell and item partly filled.
bool CPythonNetworkStream::__ReadStoredItem(CPacketReader& packet, TItemCellPos& cell, TItemSlotData& item) {
    uint8_t highlight = 0;  // not shown for stored items
    return packet.Skip(1) && gamepacket::ReadCell(packet, cell) &&
           gamepacket::ReadItemSlot(packet, true, item, highlight);
}

// The safe box is sized with the row count before the game window is asked to open with the same
// count.
bool CPythonNetworkStream::RecvSafeBoxSizePacket(CPacketReader& packet) {
    uint8_t rows = 0;
    if (!packet.Skip(1) || !packet.ReadU8(rows)) return false;
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->OpenSafeBox(rows);
    RunGameWindowMethod("OpenSafeboxWindow", BuildIntArgs(rows));
    return true;
}

bool CPythonNetworkStream::RecvSafeBoxSetPacket(CPacketReader& packet) {
    TItemCellPos cell;
    TItemSlotData item;
    // A short record returns before the store or the window is touched.
    if (!__ReadStoredItem(packet, cell, item)) return false;
    // Only the cell index of the position is used as the safe box slot. Its window part is not
    // looked at.
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->SetItemData(cell.cell, item);
    __RefreshSafeboxWindow();
    return true;
}

bool CPythonNetworkStream::RecvSafeBoxDelPacket(CPacketReader& packet) {
    uint8_t slot = 0;
    // The slot byte is passed on as sent, with no range check here.
    if (!packet.Skip(1) || !packet.ReadU8(slot)) return false;
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->DelItemData(slot);
    __RefreshSafeboxWindow();
    return true;
}

bool CPythonNetworkStream::RecvSafeBoxMoneyChangePacket(CPacketReader& packet) {
    uint32_t money = 0;
    // The amount is the four bytes after the header.
    if (!packet.Skip(1) || !packet.ReadU32(money)) return false;
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->SetMoney(money);
    RunGameWindowMethod("RefreshSafeboxMoney", BuildEmptyArgs());
    return true;
}

// The packet has nothing after its header, so nothing is read. Only the window reacts.
bool CPythonNetworkStream::RecvSafeBoxWrongPasswordPacket(CPacketReader& packet) {
    (void)packet;
    RunGameWindowMethod("OnSafeBoxError", BuildEmptyArgs());
    return true;
}

// Works like the safe box open, but sizes the mall store and opens the mall window.
bool CPythonNetworkStream::RecvMallOpenPacket(CPacketReader& packet) {
    uint8_t rows = 0;
    if (!packet.Skip(1) || !packet.ReadU8(rows)) return false;
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->OpenMall(rows);
    RunGameWindowMethod("OpenMallWindow", BuildIntArgs(rows));
    return true;
}

bool CPythonNetworkStream::RecvMallItemSetPacket(CPacketReader& packet) {
    TItemCellPos cell;
    TItemSlotData item;
    if (!__ReadStoredItem(packet, cell, item)) return false;
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->SetMallItemData(cell.cell, item);
    __RefreshMallWindow();
    return true;
}

bool CPythonNetworkStream::RecvMallItemDelPacket(CPacketReader& packet) {
    uint8_t slot = 0;
    if (!packet.Skip(1) || !packet.ReadU8(slot)) return false;
    if (CPythonSafeBox* safeBox = SafeBox()) safeBox->DelMallItemData(slot);
    __RefreshMallWindow();
    TraceFormat(" >> CPythonNetworkStream::RecvMallItemDelPacket\n");
    return true;
}

// --- Requests (not guarded; their result is not reported) ---

void CPythonNetworkStream::__PlaySafeboxItemDropSound(uint32_t slot) {
    // The slot is checked against the current safe box size before the item lookup. With a size of
    // 45, slots 0 to 44 are looked up and slot 45 plays nothing.
    CPythonSafeBox* safeBox = SafeBox();
    uint32_t vnum = 0;
    if (safeBox && slot < static_cast<uint32_t>(safeBox->GetCurrentSafeboxSize()) &&
        safeBox->GetSlotItemID(slot, &vnum))
        PlayDropSound(vnum);
}

void CPythonNetworkStream::__PlayMallItemDropSound(uint32_t slot) {
    CPythonSafeBox* safeBox = SafeBox();
    uint32_t vnum = 0;
    // Same check as the safe box version, but against the mall size and the mall's slots.
    if (safeBox && slot < static_cast<uint32_t>(safeBox->GetMallSize()) && safeBox->GetMallSlotItemID(slot, &vnum))
        PlayDropSound(vnum);
}

void CPythonNetworkStream::SendSafeboxCheckinPacket(TItemCellPos cell, uint8_t slot) {
    // The sound plays from the inventory cell before the send, whatever the server later answers.
    // The body is the safe box slot byte, then the source cell.
    __PlayInventoryItemDropSound(cell);
    CPacketWriter packet(0x46);
    SendPacket(*this, gamepacket::WriteCell(packet.U8(slot), cell), ESequence::With);
}

void CPythonNetworkStream::SendSafeboxCheckoutPacket(uint8_t slot, TItemCellPos cell) {
    // The sound is looked up from the safe box slot being emptied. The body is that slot, then the
    // inventory cell it goes to.
    __PlaySafeboxItemDropSound(slot);
    CPacketWriter packet(0x47);
    SendPacket(*this, gamepacket::WriteCell(packet.U8(slot), cell), ESequence::With);
}

void CPythonNetworkStream::SendSafeboxItemMovePacket(uint8_t source, uint8_t target, uint8_t count) {
    __PlaySafeboxItemDropSound(source);
    // The slots travel as positions of window type 1, as the server reads them.
    CPacketWriter packet(0x4D);
    // Source and target each go out as a full cell position, followed by the count byte.
    gamepacket::WriteCell(packet, TItemCellPos(INVENTORY, source));
    gamepacket::WriteCell(packet, TItemCellPos(INVENTORY, target));
    SendPacket(*this, packet.U8(count), ESequence::With);
}

void CPythonNetworkStream::SendMallCheckoutPacket(uint8_t slot, TItemCellPos cell) {
    // Same layout as the safe box checkout: mall slot, then destination cell.
    __PlayMallItemDropSound(slot);
    CPacketWriter packet(0x45);
    SendPacket(*this, gamepacket::WriteCell(packet.U8(slot), cell), ESequence::With);
}
