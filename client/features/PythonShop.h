#pragma once
// The shop the player is looking at and the stocks of the shops the player sets up: an NPC or
// player shop of up to three tabs of 64 slots (each tab with a name and a coin type), an offline
// shop of three tabs of 120 slots, and the private-shop and offline-shop stocks (items put up
// for sale from the inventory, keyed by their cell). The shop packets fill the tabs; the "shop"
// module reads them and edits the stocks.
//
// A shop position packs tab and slot: tab x 64 + slot for the NPC shop, tab x 120 + slot for the
// offline shop. Out-of-range tabs and slots write one error line and change nothing.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/base/GameSenders.h"
#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"

#pragma pack(push, 1)

// A shop slot as the shop packets carry it, 55 bytes.
struct TShopItemData {
    uint32_t vnum = 0;  // 0: an empty slot
    uint32_t price = 0;
    uint32_t priceCheque = 0;  // in the second currency
    uint32_t buyWithItem = 0;
    uint8_t count = 0;
    uint8_t unused = 0;
    uint32_t sockets[TORVA_SOCKET_MAX_NUM] = {};
    TPlayerItemAttribute attributes[ATTRIBUTE_SLOT_MAX_NUM] = {};
    uint32_t transmutation = 0;
};

#pragma pack(pop)

static_assert(sizeof(TShopItemData) == 55);

class CPythonShop : public CSingleton<CPythonShop> {
public:
    static constexpr uint8_t SHOP_TAB_COUNT_MAX = 3;
    static constexpr uint32_t SHOP_SLOT_COUNT = 64;
    static constexpr uint32_t OFFLINE_SHOP_SLOT_COUNT = 120;
    static constexpr uint8_t SHOP_COIN_TYPE_GOLD = 0;
    static constexpr uint8_t SHOP_COIN_TYPE_SECONDARY_COIN = 1;
    static constexpr uint8_t kNoCoinType = 255;  // the coin type of a tab out of range

    CPythonShop() { Clear(); }
    ~CPythonShop() override = default;

    // Flags and stocks emptied, one tab, the NPC tabs' items zeroed (names, coin types and the
    // offline tabs stay).
    void Clear();
    void Open(bool isPrivate, bool isMainPlayerPrivate, bool isOffline);
    // The offline flag stays.
    void Close();
    bool IsOpen() const { return m_isOpen; }
    bool IsPrivateShop() const { return m_isPrivateShop; }
    bool IsMainPlayerPrivateShop() const { return m_isMainPlayerPrivateShop; }
    bool IsOfflineShop() const { return m_isOfflineShop; }

    void SetTabCount(uint8_t count) { m_tabCount = count; }
    uint8_t GetTabCount() const { return m_tabCount; }
    // A tab counts when it is below both the tab count and 3.
    void SetTabCoinType(uint8_t tab, uint8_t coinType);
    uint8_t GetTabCoinType(uint8_t tab) const;  // kNoCoinType out of range
    void SetTabName(uint8_t tab, const char* name);
    const char* GetTabName(uint8_t tab) const;  // null out of range

    void SetItemData(uint32_t tab, uint32_t slot, const TShopItemData& data);
    bool GetItemData(uint32_t tab, uint32_t slot, const TShopItemData** data) const;
    void SetItemDataByPos(uint32_t pos, const TShopItemData& data);
    bool GetItemDataByPos(uint32_t pos, const TShopItemData** data) const;
    void SetOfflineShopItemData(uint32_t tab, uint32_t slot, const TShopItemData& data);
    bool GetOfflineShopItemData(uint32_t tab, uint32_t slot, const TShopItemData** data) const;
    void SetOfflineShopItemDataByPos(uint32_t pos, const TShopItemData& data);
    bool GetOfflineShopItemDataByPos(uint32_t pos, const TShopItemData** data) const;

    void ClearPrivateShopStock() { m_privateShopStock.clear(); }
    void AddPrivateShopItemStock(TItemCellPos cell, uint8_t displayPos, uint32_t price, uint32_t priceCheque) {
        AddStock(m_privateShopStock, cell, displayPos, price, priceCheque);
    }
    void DelPrivateShopItemStock(TItemCellPos cell) { m_privateShopStock.erase(Key(cell)); }
    uint32_t GetPrivateShopItemPrice(TItemCellPos cell) const { return Find(m_privateShopStock, cell).price; }
    uint32_t GetPrivateShopItemPriceCheque(TItemCellPos cell) const {
        return Find(m_privateShopStock, cell).priceCheque;
    }
    void ClearOfflineShopStock() { m_offlineShopStock.clear(); }
    void AddOfflineShopItemStock(TItemCellPos cell, uint8_t displayPos, uint32_t price, uint32_t priceCheque) {
        AddStock(m_offlineShopStock, cell, displayPos, price, priceCheque);
    }
    void DelOfflineShopItemStock(TItemCellPos cell) { m_offlineShopStock.erase(Key(cell)); }
    uint32_t GetOfflineShopItemPrice(TItemCellPos cell) const { return Find(m_offlineShopStock, cell).price; }
    uint32_t GetOfflineShopItemPriceCheque(TItemCellPos cell) const {
        return Find(m_offlineShopStock, cell).priceCheque;
    }

    // Hand the stock, in cell order then sorted by display position, with the sign text (and the
    // option byte) to the game connection's build request. The stock stays.
    void BuildPrivateShop(const char* sign) const;
    void BuildOfflineShop(const char* sign, uint8_t option) const;
    // The stock as the build requests send it.
    std::vector<TShopItemTable> GetPrivateShopBuildStock() const { return BuildStock(m_privateShopStock); }
    std::vector<TShopItemTable> GetOfflineShopBuildStock() const { return BuildStock(m_offlineShopStock); }

private:
    // Cells order by window type, then by cell.
    using SKey = std::pair<uint8_t, uint16_t>;
    using SStock = std::map<SKey, TShopItemTable>;

    struct SShopTab {
        uint8_t coinType = SHOP_COIN_TYPE_GOLD;
        std::string name;
        TShopItemData items[SHOP_SLOT_COUNT];
    };
    struct SOfflineShopTab {
        TShopItemData items[OFFLINE_SHOP_SLOT_COUNT];
    };

    static SKey Key(TItemCellPos cell) { return {cell.windowType, cell.cell}; }
    static void AddStock(SStock& stock, TItemCellPos cell, uint8_t displayPos, uint32_t price, uint32_t priceCheque);
    static const TShopItemTable& Find(const SStock& stock, TItemCellPos cell);
    static std::vector<TShopItemTable> BuildStock(const SStock& stock);
    bool IsTab(uint8_t tab) const;

    bool m_isOpen = false;
    bool m_isPrivateShop = false;
    bool m_isMainPlayerPrivateShop = false;
    bool m_isOfflineShop = false;
    uint8_t m_tabCount = 1;
    SShopTab m_tabs[SHOP_TAB_COUNT_MAX];
    SOfflineShopTab m_offlineTabs[SHOP_TAB_COUNT_MAX];
    SStock m_privateShopStock;
    SStock m_offlineShopStock;
};
