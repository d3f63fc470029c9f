#pragma once
// The item fields the Game phase's packets share: a cell position (u8 window type, u16 cell),
// sockets, attributes, the slot record of the item packets and the 55-byte shop record. The
// records are packed: their fields are read through locals, never bound by reference.
#include <cstdint>

#include "client/features/PythonShop.h"
#include "client/protocol/PacketView.h"
#include "engine/script/AbstractPlayer.h"

namespace gamepacket {

bool ReadCell(CPacketReader& packet, TItemCellPos& cell);
CPacketWriter& WriteCell(CPacketWriter& packet, TItemCellPos cell);
bool ReadSockets(CPacketReader& packet, uint32_t (&sockets)[TORVA_SOCKET_MAX_NUM]);
bool ReadAttributes(CPacketReader& packet, TPlayerItemAttribute (&attributes)[ATTRIBUTE_SLOT_MAX_NUM]);
// The slot record after the cell; the full one adds flags, anti flags and the highlight byte.
bool ReadItemSlot(CPacketReader& packet, bool isFull, TItemSlotData& item, uint8_t& highlight);
bool ReadShopItem(CPacketReader& packet, TShopItemData& item);

}  // namespace gamepacket
