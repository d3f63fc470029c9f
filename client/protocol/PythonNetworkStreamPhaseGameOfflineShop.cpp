// The Game phase's shop signs, the offline shop packet and the offline shop requests, and the
// private search.
#include <string>
#include <vector>

#include "client/character/InstanceBase.h"
#include "client/features/PythonShop.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/GameItemRecords.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "platform/os/Clock.h"

namespace {

constexpr size_t kSignWidth = 33;        // char[33]
constexpr size_t kSearchNameWidth = 25;  // char[25]
// Only characters whose race lies in 30000 to 30007, inclusive at both ends, count as offline
// shops for the sign packet.
constexpr uint32_t kOfflineShopRaceFirst = 30000;
constexpr uint32_t kOfflineShopRaceLast = 30007;
// Sub-headers above this value are never looked up by __ShopErrorName.
constexpr uint8_t kLastOfflineShopError = 15;
constexpr uint32_t kMoneyRefreshInterval = 5000;  // ms

// Sub-headers outside this list fall to the default case of RecvOfflineShopPacket, which treats
// values up to 15 as shop errors.
enum : uint8_t {
    OFFLINE_SHOP_SUBHEADER_START = 0,
    OFFLINE_SHOP_SUBHEADER_END = 1,
    OFFLINE_SHOP_SUBHEADER_UPDATE_ITEM = 2,
    OFFLINE_SHOP_SUBHEADER_ITEMS = 12,
    OFFLINE_SHOP_SUBHEADER_MONEY = 13,
};

// These four sub-headers read more data after the sub-header; END does not.
bool NeedsOfflineShopPayload(uint8_t subHeader) {
    return subHeader == OFFLINE_SHOP_SUBHEADER_START || subHeader == OFFLINE_SHOP_SUBHEADER_UPDATE_ITEM ||
           subHeader == OFFLINE_SHOP_SUBHEADER_ITEMS || subHeader == OFFLINE_SHOP_SUBHEADER_MONEY;
}

// The 120 records of a whole offline shop, read before anything changes, then put in place.
bool ReadOfflineShop(CPacketReader& packet) {
    std::vector<TShopItemData> items(CPythonShop::OFFLINE_SHOP_SLOT_COUNT);
    // Any short record returns false before Clear, so the shop already shown stays as it was.
    for (TShopItemData& item : items)
        if (!gamepacket::ReadShopItem(packet, item)) return false;
    if (CPythonShop* shop = CPythonShop::InstancePtr()) {
        // Clear runs before the slots are set, so nothing of the previous shop remains.
        shop->Clear();
        for (uint32_t i = 0; i < items.size(); ++i) shop->SetOfflineShopItemDataByPos(i, items[i]);
    }
    return true;
}

// Every offline shop request starts with header 0x38 and a sub-header byte, and callers append the
// rest.
CPacketWriter OfflineShopRequest(uint8_t subHeader) {
    CPacketWriter packet(0x38);
    packet.U8(subHeader);
    return packet;
}

}  // namespace

// --- Signs ---

bool CPythonNetworkStream::RecvShopSignPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    std::string sign;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadText(kSignWidth, sign)) return false;
    CInstanceBase* main = FindMainInstance();
    // isMain gates only the player's own private-shop state; the window notice is sent for any
    // VID.
    const bool isMain = main && main->GetVirtualID() == vid;
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    // An empty sign means the shop is gone. For the main player's VID, a sign opens the player's
    // private shop and an empty one closes it.
    if (!sign.empty()) {
        RunGameWindowMethod("BINARY_PrivateShop_Appear", BuildArgs({static_cast<int>(vid), sign}));
        if (isMain && player) player->OpenPrivateShop();
    } else {
        RunGameWindowMethod("BINARY_PrivateShop_Disappear", BuildIntArgs(static_cast<int>(vid)));
        if (isMain && player) player->ClosePrivateShop();
    }
    return true;
}

bool CPythonNetworkStream::RecvOfflineShopSignPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    std::string sign;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadText(kSignWidth, sign)) return false;
    CInstanceBase* shop = FindInstance(vid);
    // A sign for an unknown VID, or for a character outside the offline-shop race range, is
    // dropped but still answers true.
    if (!shop || shop->GetRace() < kOfflineShopRaceFirst || shop->GetRace() > kOfflineShopRaceLast) return true;
    if (!sign.empty())
        RunGameWindowMethod("BINARY_OfflineShop_Appear", BuildArgs({static_cast<int>(vid), sign}));
    else
        RunGameWindowMethod("BINARY_OfflineShop_Disappear", BuildIntArgs(static_cast<int>(vid)));
    return true;
}

// --- The offline shop packet ---

bool CPythonNetworkStream::RecvOfflineShopPacket(CPacketReader& packet) {
    uint16_t size = 0;
    uint8_t subHeader = 0;
    if (!packet.Skip(1) || !packet.ReadU16(size) || !packet.ReadU8(subHeader)) return false;
    // The header, size and sub-header take four bytes, so a stated size of 4 or less leaves
    // nothing to read. Sub-headers that need a payload are then logged and accepted unread.
    if (size <= 4 && NeedsOfflineShopPayload(subHeader)) {
        TraceError("CPythonNetworkStream::RecvOfflineShopPacket: sub-header %u without its payload", subHeader);
        return true;
    }
    switch (subHeader) {
        case OFFLINE_SHOP_SUBHEADER_START: {
            uint32_t vid = 0;
            // The shop's VID comes first, then all the records. StartOfflineShop is called only
            // after every record is in place.
            if (!packet.ReadU32(vid) || !ReadOfflineShop(packet)) return false;
            RunGameWindowMethod("StartOfflineShop", BuildIntArgs(static_cast<int>(vid)));
            return true;
        }
        case OFFLINE_SHOP_SUBHEADER_END:
            if (CPythonShop* shop = CPythonShop::InstancePtr()) shop->Clear();
            RunGameWindowMethod("EndOfflineShop", BuildEmptyArgs());
            return true;
        case OFFLINE_SHOP_SUBHEADER_UPDATE_ITEM: {
            uint8_t position = 0;
            TShopItemData item;
            if (!packet.ReadU8(position) || !gamepacket::ReadShopItem(packet, item)) return false;
            // The position byte is passed on unchecked.
            if (CPythonShop* shop = CPythonShop::InstancePtr()) shop->SetOfflineShopItemDataByPos(position, item);
            RunGameWindowMethod("RefreshOfflineShop", BuildEmptyArgs());
            return true;
        }
        case OFFLINE_SHOP_SUBHEADER_ITEMS:
            // Four bytes are skipped, then the shop's records are replaced with no call to the
            // game window.
            return packet.Skip(4) && ReadOfflineShop(packet);
        case OFFLINE_SHOP_SUBHEADER_MONEY: {
            uint32_t money = 0, cheque = 0;
            if (!packet.ReadU32(money) || !packet.ReadU32(cheque)) return false;
            if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->SetOfflineShopMoney(money, cheque);
            return true;
        }
        default: {
            // Sub-headers 3 to 11, 14 and 15 are looked up as error names. A null name, or any
            // value above 15, is only logged.
            const char* name = subHeader <= kLastOfflineShopError ? __ShopErrorName(subHeader) : nullptr;
            if (name)
                RunGameWindowMethod("OnShopError", BuildStringArgs(name));
            else
                TraceError("CPythonNetworkStream::RecvOfflineShopPacket: Unknown subheader %d\n", subHeader);
            return true;
        }
    }
}

// --- Requests: each goes whole; a failed one writes its line and answers false ---

bool CPythonNetworkStream::SendPrivateSearch(const char* name, uint32_t value) {
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0x94);
    // A null name is sent as an empty string in a 25-byte field.
    return __SendOrTrace(packet.Text(name ? name : "", kSearchNameWidth).U32(value), "SendPrivateSearch Error\n");
}

bool CPythonNetworkStream::SendOfflineShopEndPacket() {
    if (!__CanActMainInstance()) return true;
    return __SendOrTrace(OfflineShopRequest(0), "SendOfflineShopEndPacket Error\n");
}

bool CPythonNetworkStream::SendOfflineShopBuyPacket(uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    // A buy sends sub-header 1, a fixed byte 1, then the slot.
    return __SendOrTrace(OfflineShopRequest(1).U8(1).U8(slot), "SendOfflineShopBuyPacket Error\n");
}

// From here on, the requests skip the __CanActMainInstance check and go out in any state.
bool CPythonNetworkStream::SendChangeOfflineShopTime(uint8_t time) {
    return __SendOrTrace(OfflineShopRequest(4).U8(time), "SendChangeOfflineShopTime Error\n");
}

bool CPythonNetworkStream::SendAddOfflineShopItem(uint8_t first, uint8_t second, uint32_t price, uint32_t priceCheque) {
    return __SendOrTrace(OfflineShopRequest(5).U8(first).U8(second).U32(price).U32(priceCheque),
                         "SendAddOfflineShopItem Error\n");
}

bool CPythonNetworkStream::SendRemoveOfflineShopItem(uint8_t slot) {
    return __SendOrTrace(OfflineShopRequest(6).U8(slot), "SendRemoveOfflineShopItem Error\n");
}

bool CPythonNetworkStream::SendChangePriceOfflineShopItem(uint8_t slot, uint32_t price, uint32_t priceCheque) {
    // A price change sends a fixed byte 0 before the slot.
    return __SendOrTrace(OfflineShopRequest(7).U8(0).U8(slot).U32(price).U32(priceCheque),
                         "SendOfflineShopChangePrice Error\n");
}

bool CPythonNetworkStream::SendDestroyOfflineShop() {
    return __SendOrTrace(OfflineShopRequest(8), "SendDestroyOfflineShop Packet Error\n");
}

bool CPythonNetworkStream::SendRefreshOfflineShop() {
    return __SendOrTrace(OfflineShopRequest(9), "SendRefreshOfflineShop Error\n");
}

// At most one request per 5,000 ms; the first always goes.
bool CPythonNetworkStream::SendRefreshOfflineShopMoney() {
    // For example, after a send at 10,000 ms, a call at 14,999 is skipped and one at 15,000 sends.
    // After a send at 4,294,966,296, a call at 1,000 gives a difference of 2,000 and is skipped.
    const uint32_t now = os::GetMilliseconds();
    // Unsigned: the clock wraps.
    if (m_isOfflineShopMoneyRefreshSent && now - m_offlineShopMoneyRefreshTime < kMoneyRefreshInterval) return true;
    // A failed send leaves the timer untouched, so the next call tries again at once.
    if (!__SendOrTrace(OfflineShopRequest(10), "SendRefreshOfflineShopMoney Packet Error\n")) return false;
    m_isOfflineShopMoneyRefreshSent = true;
    m_offlineShopMoneyRefreshTime = now;
    return true;
}

bool CPythonNetworkStream::SendOfflineShopWithdrawMoney(uint32_t amount) {
    return __SendOrTrace(OfflineShopRequest(11).U32(amount), "SendOfflineShopWithdrawMoney Packet Error\n");
}

bool CPythonNetworkStream::SendOfflineShopWithdrawCheque(uint32_t amount) {
    return __SendOrTrace(OfflineShopRequest(12).U32(amount), "SendOfflineShopWithdrawCheque Packet Error\n");
}
