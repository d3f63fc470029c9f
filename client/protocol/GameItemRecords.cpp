/*
 * Reads and writes the item fields that the Game phase packets share. Each reader pulls fields in
 * wire order and answers false at the first failed read. ReadItemSlot and ReadShopItem build on
 * ReadSockets and ReadAttributes.
 */
#include "client/protocol/GameItemRecords.h"

namespace gamepacket {

bool ReadCell(CPacketReader& packet, TItemCellPos& cell) {
    uint16_t index = 0;
    // When the index read fails, the window type has already been written into cell.
    if (!packet.ReadU8(cell.windowType) || !packet.ReadU16(index)) return false;
    cell.cell = index;
    return true;
}

CPacketWriter& WriteCell(CPacketWriter& packet, TItemCellPos cell) { return packet.U8(cell.windowType).U16(cell.cell); }

bool ReadSockets(CPacketReader& packet, uint32_t (&sockets)[TORVA_SOCKET_MAX_NUM]) {
    for (uint32_t& socket : sockets)
        if (!packet.ReadU32(socket)) return false;
    return true;
}

bool ReadAttributes(CPacketReader& packet, TPlayerItemAttribute (&attributes)[ATTRIBUTE_SLOT_MAX_NUM]) {
    for (TPlayerItemAttribute& attribute : attributes) {
        uint8_t type = 0;
        int16_t value = 0;
        if (!packet.ReadU8(type) || !packet.ReadI16(value)) return false;
        attribute.type = type;
        attribute.value = value;
    }
    return true;
}

bool ReadItemSlot(CPacketReader& packet, bool isFull, TItemSlotData& item, uint8_t& highlight) {
    uint32_t vnum = 0, bind = 0, transmutation = 0, flags = 0, antiFlags = 0;
    uint8_t count = 0;
    uint32_t sockets[TORVA_SOCKET_MAX_NUM] = {};
    // Wire order is u32 vnum, u8 count, u32 bind and u32 transmutation, then, for the full record
    // only, u32 flags, u32 anti flags and u8 highlight; so sockets start 13 bytes in, or 22 bytes
    // in for the full record.
    if (!packet.ReadU32(vnum) || !packet.ReadU8(count) || !packet.ReadU32(bind) || !packet.ReadU32(transmutation))
        return false;
    // In the short record flags and anti flags stay 0 and highlight is left untouched.
    if (isFull && (!packet.ReadU32(flags) || !packet.ReadU32(antiFlags) || !packet.ReadU8(highlight))) return false;
    // Attributes are written straight into item, so a failure here can leave them changed while
    // the other fields are not.
    if (!ReadSockets(packet, sockets) || !ReadAttributes(packet, item.attributes)) return false;
    item.vnum = vnum;
    item.count = count;
    item.bind = bind;
    item.transmutation = transmutation;
    item.flags = flags;
    item.antiFlags = antiFlags;
    for (size_t i = 0; i < TORVA_SOCKET_MAX_NUM; ++i) item.sockets[i] = sockets[i];
    return true;
}

bool ReadShopItem(CPacketReader& packet, TShopItemData& item) {
    uint32_t vnum = 0, price = 0, priceCheque = 0, buyWithItem = 0, transmutation = 0;
    uint8_t count = 0, unused = 0;
    uint32_t sockets[TORVA_SOCKET_MAX_NUM] = {};
    TPlayerItemAttribute attributes[ATTRIBUTE_SLOT_MAX_NUM] = {};
    // The shop order differs: the attributes come before the trailing u32 transmutation, and the
    // extra byte after count is kept as read.
    if (!packet.ReadU32(vnum) || !packet.ReadU32(price) || !packet.ReadU32(priceCheque) ||
        !packet.ReadU32(buyWithItem) || !packet.ReadU8(count) || !packet.ReadU8(unused) ||
        !ReadSockets(packet, sockets) || !ReadAttributes(packet, attributes) || !packet.ReadU32(transmutation))
        return false;
    item.vnum = vnum;
    item.price = price;
    item.priceCheque = priceCheque;
    item.buyWithItem = buyWithItem;
    item.count = count;
    item.unused = unused;
    for (size_t i = 0; i < TORVA_SOCKET_MAX_NUM; ++i) item.sockets[i] = sockets[i];
    for (size_t i = 0; i < ATTRIBUTE_SLOT_MAX_NUM; ++i) item.attributes[i] = attributes[i];
    item.transmutation = transmutation;
    return true;
}

}  // namespace gamepacket
