// The Game phase's NPC shop packet, the NPC shop requests and the shop builds.
#include <string>
#include <vector>

#include "client/features/PythonShop.h"
#include "client/protocol/GameItemRecords.h"
#include "client/protocol/PacketView.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

enum : uint8_t {
    SHOP_SUBHEADER_START = 0,
    SHOP_SUBHEADER_END = 1,
    SHOP_SUBHEADER_UPDATE_ITEM = 2,
    SHOP_SUBHEADER_UPDATE_PRICE = 3,
    SHOP_SUBHEADER_START_EX = 10,
};

constexpr size_t kShopHeadSize = 4;     // header, u16 size, sub-header
constexpr size_t kTabNameWidth = 32;    // char[32]
// With a 32-byte name and a coin byte, each tab's 64 records share the remaining 3520 bytes.
constexpr size_t kShopTabSize = 3553;   // name, coin type, 64 records
// A two-tab packet must therefore state 9 + 2 * 3553 = 7115 bytes.
constexpr size_t kShopStartExHead = 9;  // the head, the owner VID, the tab count

// The error sub-headers and the names the scripts know them by.
struct SShopError {
    uint8_t subHeader;
    const char* name;
};
// Sub-headers that are neither listed here nor handled in RecvShopPacket are logged as unknown.
constexpr SShopError kShopErrors[] = {
    {5, "NOT_ENOUGH_MONEY"},
    {6, "SOLDOUT"},
    {7, "INVENTORY_FULL"},
    {8, "INVALID_POS"},
    {11, "NOT_ENOUGH_MONEY_EX"},
    {14, "NOT_ENOUGH_CHEQUE"},
    {15, "NOT_ENOUGH_CHEQUE_MONEY"},
    {16, "NOT_ENOUGH_ITEM"},
    {17, "ERROR1"},
    {18, "ERROR2"},
};

// These sub-headers are handled by reading past the head; END and the errors need no payload.
bool NeedsShopPayload(uint8_t subHeader) {
    return subHeader == SHOP_SUBHEADER_START || subHeader == SHOP_SUBHEADER_UPDATE_ITEM ||
           subHeader == SHOP_SUBHEADER_UPDATE_PRICE || subHeader == SHOP_SUBHEADER_START_EX;
}

// The tabs of sub-header 10 into the shop: every record read before anything changes.
struct SShopTabRead {
    std::string name;
    uint8_t coinType = 0;
    TShopItemData items[CPythonShop::SHOP_SLOT_COUNT];
};

constexpr size_t kSignWidth = 33;  // char[33]: at most 32 characters and a zero
constexpr size_t kStockMax = 255;  // the u8 record count

// The head (header, sign, record count, then extra head bytes the caller adds) and the records
// go out as one packet, so a failure leaves nothing half-queued.
void WriteStock(CPacketWriter& packet, const std::vector<TShopItemTable>& stock) {
    // Each record is 21 bytes: vnum, count, window type, cell, price, cheque price, reserved value
    // and display position.
    for (const TShopItemTable& item : stock) {
        packet.U32(item.vnum).U8(item.count).U8(item.pos.windowType).U16(item.pos.cell);
        packet.U32(item.price).U32(item.priceCheque).U32(item.reserved).U8(item.displayPos);
    }
}

bool FitsCount(const std::vector<TShopItemTable>& stock, const char* sender) {
    // The count goes out as one byte, so 256 records would be written as 0. Larger stocks are
    // refused before any packet is built.
    if (stock.size() <= kStockMax) return true;
    TraceError("CPythonNetworkStream::%s: %zu stock records do not fit the count of 255", sender, stock.size());
    return false;
}

}  // namespace

bool CPythonNetworkStream::RecvShopPacket(CPacketReader& packet) {
    uint16_t size = 0;
    uint8_t subHeader = 0;
    // The header byte is skipped, and size is the packet's stated length.
    if (!packet.Skip(1) || !packet.ReadU16(size) || !packet.ReadU8(subHeader)) return false;
    // A payload sub-header whose size leaves nothing past the 4-byte head is logged and accepted
    // without changing anything.
    if (size <= kShopHeadSize && NeedsShopPayload(subHeader)) {
        TraceError("CPythonNetworkStream::RecvShopPacket: sub-header %u without its payload", subHeader);
        return true;
    }
    // Without a shop store, the window calls still run.
    CPythonShop* shop = CPythonShop::InstancePtr();
    switch (subHeader) {
        case SHOP_SUBHEADER_START: {
            uint32_t vid = 0;
            if (!packet.ReadU32(vid)) return false;
            // All slots are read into a local vector first, so a short packet fails with the shop
            // unchanged.
            std::vector<TShopItemData> items(CPythonShop::SHOP_SLOT_COUNT);
            for (TShopItemData& item : items)
                if (!gamepacket::ReadShopItem(packet, item)) return false;
            if (shop) {
                shop->Clear();
                for (uint32_t i = 0; i < items.size(); ++i) shop->SetItemDataByPos(i, items[i]);
            }
            RunGameWindowMethod("StartShop", BuildIntArgs(static_cast<int>(vid)));
            // Starting and ending a shop both refresh the inventory window.
            __RefreshInventoryWindow();
            return true;
        }
        case SHOP_SUBHEADER_END:
            RunGameWindowMethod("EndShop", BuildEmptyArgs());
            __RefreshInventoryWindow();
            return true;
        case SHOP_SUBHEADER_UPDATE_ITEM: {
            uint8_t position = 0;
            TShopItemData item;
            if (!packet.ReadU8(position) || !gamepacket::ReadShopItem(packet, item)) return false;
            // The position byte is passed to the shop as sent.
            if (shop) shop->SetItemDataByPos(position, item);
            RunGameWindowMethod("RefreshShop", BuildEmptyArgs());
            return true;
        }
        case SHOP_SUBHEADER_UPDATE_PRICE: {
            int32_t price = 0;
            if (!packet.ReadI32(price)) return false;
            // The price goes only to the window; the shop store is not changed.
            RunGameWindowMethod("SetShopSellingPrice", BuildIntArgs(price));
            return true;
        }
        case SHOP_SUBHEADER_START_EX:
            return __RecvShopStartEx(packet, size);
        default:
            // Remaining sub-headers are looked up as errors, and a known error reaches the script
            // by its name.
            if (const char* name = __ShopErrorName(subHeader)) {
                RunGameWindowMethod("OnShopError", BuildStringArgs(name));
                return true;
            }
            TraceError("CPythonNetworkStream::RecvShopPacket: Unknown subheader\n");
            return true;
    }
}

const char* CPythonNetworkStream::__ShopErrorName(uint8_t subHeader) {
    // A linear search of the table returns the first match, or nullptr when the sub-header is not
    // an error.
    for (const SShopError& error : kShopErrors)
        if (error.subHeader == subHeader) return error.name;
    return nullptr;
}

// The tab count must fit the shop's three tabs and the size must hold exactly that many tabs:
// anything else is logged and changes nothing.
bool CPythonNetworkStream::__RecvShopStartEx(CPacketReader& packet, uint16_t size) {
    uint32_t vid = 0;
    uint8_t tabCount = 0;
    if (!packet.ReadU32(vid) || !packet.ReadU8(tabCount)) return false;
    // The check takes only 1 to SHOP_TAB_COUNT_MAX tabs, each exactly kShopTabSize bytes. For
    // example, 2 tabs stated in 7000 bytes are refused.
    if (tabCount == 0 || tabCount > CPythonShop::SHOP_TAB_COUNT_MAX ||
        size != kShopStartExHead + tabCount * kShopTabSize) {
        TraceError("CPythonNetworkStream::RecvShopPacket: %u tabs in %u bytes refused", tabCount, size);
        return true;
    }
    // Every tab is read before the shop is cleared, so a failed read leaves the old shop intact.
    std::vector<SShopTabRead> tabs(tabCount);
    for (SShopTabRead& tab : tabs) {
        if (!packet.ReadText(kTabNameWidth, tab.name) || !packet.ReadU8(tab.coinType)) return false;
        for (TShopItemData& item : tab.items)
            if (!gamepacket::ReadShopItem(packet, item)) return false;
    }
    // Tabs keep their wire order as indices from 0 upward.
    if (CPythonShop* shop = CPythonShop::InstancePtr()) {
        shop->Clear();
        shop->SetTabCount(tabCount);
        for (uint8_t t = 0; t < tabCount; ++t) {
            shop->SetTabCoinType(t, tabs[t].coinType);
            shop->SetTabName(t, tabs[t].name.c_str());
            for (uint32_t i = 0; i < CPythonShop::SHOP_SLOT_COUNT; ++i) shop->SetItemData(t, i, tabs[t].items[i]);
        }
    }
    // Unlike sub-header 0, this start does not refresh the inventory window.
    RunGameWindowMethod("StartShop", BuildIntArgs(static_cast<int>(vid)));
    return true;
}

// The NPC shop requests: a failed send writes its line and answers false.
bool CPythonNetworkStream::SendShopEndPacket() {
    // All NPC shop requests share header 0x32, with sub-header 0 for end, 1 for buy, 2 for sell
    // and 3 for sell with a count. Each sends nothing and returns true when the main instance
    // cannot act.
    if (!__CanActMainInstance()) return true;
    return __SendOrTrace(CPacketWriter(0x32).U8(0), "SendShopEndPacket Error\n");
}

bool CPythonNetworkStream::SendShopBuyPacket(uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    // The buy request carries a 1 byte between its sub-header and the slot.
    return __SendOrTrace(CPacketWriter(0x32).U8(1).U8(1).U8(slot), "SendShopBuyPacket Error\n");
}

bool CPythonNetworkStream::SendShopSellPacket(uint8_t cell) {
    if (!__CanActMainInstance()) return true;
    return __SendOrTrace(CPacketWriter(0x32).U8(2).U8(cell), "SendShopSellPacket Error\n");
}

bool CPythonNetworkStream::SendShopSellPacketNew(uint8_t cell, uint8_t count) {
    if (!__CanActMainInstance()) return true;
    if (!__SendOrTrace(CPacketWriter(0x32).U8(3).U8(cell).U8(count), "SendShopSellPacket Error\n")) return false;
    // The trace runs only after a successful send.
    TraceFormat(" SendShopSellPacketNew(bySlot=%d, byCount=%d)\n", cell, count);
    return true;
}

bool CPythonNetworkStream::SendBuildPrivateShopPacket(const char* sign, const std::vector<TShopItemTable>& stock) {
    // An oversized stock fails before anything is written.
    if (!FitsCount(stock, "SendBuildPrivateShopPacket")) return false;
    CPacketWriter packet(0x37);
    // A null sign is sent as empty in the 33-byte field, followed by the record count.
    packet.Text(sign ? sign : "", kSignWidth).U8(static_cast<uint8_t>(stock.size()));
    WriteStock(packet, stock);
    return SendPacket(*this, packet, ESequence::With);
}

bool CPythonNetworkStream::SendBuildOfflineShopPacket(const char* sign, const std::vector<TShopItemTable>& stock,
                                                      uint8_t option) {
    if (!FitsCount(stock, "SendBuildOfflineShopPacket")) return false;
    CPacketWriter packet(0x39);
    // The offline shop adds its option byte between the count and the records.
    packet.Text(sign ? sign : "", kSignWidth).U8(static_cast<uint8_t>(stock.size())).U8(option);
    WriteStock(packet, stock);
    return SendPacket(*this, packet, ESequence::With);
}
