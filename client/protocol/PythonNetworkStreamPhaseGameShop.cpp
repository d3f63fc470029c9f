// The Game phase's shop requests.
#include <vector>

#include "client/protocol/PacketView.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

constexpr size_t kSignWidth = 33;  // char[33]: at most 32 characters and a zero
constexpr size_t kStockMax = 255;  // the u8 record count

// The head (header, sign, record count, then extra head bytes the caller adds) and the records
// go out as one packet, so a failure leaves nothing half-queued.
void WriteStock(CPacketWriter& packet, const std::vector<TShopItemTable>& stock) {
    for (const TShopItemTable& item : stock) {
        packet.U32(item.vnum).U8(item.count).U8(item.pos.windowType).U16(item.pos.cell);
        packet.U32(item.price).U32(item.priceCheque).U32(item.reserved).U8(item.displayPos);
    }
}

bool FitsCount(const std::vector<TShopItemTable>& stock, const char* sender) {
    if (stock.size() <= kStockMax) return true;
    TraceError("CPythonNetworkStream::%s: %zu stock records do not fit the count of 255", sender, stock.size());
    return false;
}

}  // namespace

bool CPythonNetworkStream::SendBuildPrivateShopPacket(const char* sign, const std::vector<TShopItemTable>& stock) {
    if (!FitsCount(stock, "SendBuildPrivateShopPacket")) return false;
    CPacketWriter packet(0x37);
    packet.Text(sign ? sign : "", kSignWidth).U8(static_cast<uint8_t>(stock.size()));
    WriteStock(packet, stock);
    return SendPacket(*this, packet, ESequence::With);
}

bool CPythonNetworkStream::SendBuildOfflineShopPacket(const char* sign, const std::vector<TShopItemTable>& stock,
                                                      uint8_t option) {
    if (!FitsCount(stock, "SendBuildOfflineShopPacket")) return false;
    CPacketWriter packet(0x39);
    packet.Text(sign ? sign : "", kSignWidth).U8(static_cast<uint8_t>(stock.size())).U8(option);
    WriteStock(packet, stock);
    return SendPacket(*this, packet, ESequence::With);
}
