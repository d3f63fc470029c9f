/*
 * Holds three NPC-shop tabs and three offline-shop tabs as fixed arrays inside the object. Their
 * slots are addressed either by tab and slot or by a packed position, which is split by division
 * and remainder. FindItem checks tab and slot against the fixed limits, while the tab name and
 * coin type calls go through IsTab, which also checks the current tab count. The two stocks are
 * maps keyed by window type and cell. BuildStock flattens a stock in display order for the
 * sender's build requests.
 */
#include "client/features/PythonShop.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace {

// The slot's record, or null with the line "Out of Index. tabIdx(..) must be less than 3.
// dwSlotPos(..) must be less than <slotCount>".
template <typename Tabs>
auto* FindItem(Tabs& tabs, uint32_t tab, uint32_t slot, uint32_t slotCount) {
    // The item check compares the tab against 3, not m_tabCount. With a tab count of 1, tab 2 is
    // still read and written.
    if (tab >= CPythonShop::SHOP_TAB_COUNT_MAX || slot >= slotCount) {
        TraceError("Out of Index. tabIdx(%d) must be less than %d. dwSlotPos(%d) must be less than %d",
                   static_cast<int>(tab), CPythonShop::SHOP_TAB_COUNT_MAX, static_cast<int>(slot),
                   static_cast<int>(slotCount));
        // Casting null to the element pointer type gives both returns one deduced type.
        return static_cast<decltype(&tabs[0].items[0])>(nullptr);
    }
    return &tabs[tab].items[slot];
}

void TabError(uint8_t tab) {
    // The uint8_t tab is promoted to int for %d.
    TraceError("Out of Index. tabIdx(%d) must be less than %d.", tab, CPythonShop::SHOP_TAB_COUNT_MAX);
}

}  // namespace

void CPythonShop::Clear() {
    m_isOpen = false;
    m_isPrivateShop = false;
    m_isMainPlayerPrivateShop = false;
    m_isOfflineShop = false;
    m_privateShopStock.clear();
    m_offlineShopStock.clear();
    m_tabCount = 1;
    // Filling each slot with a default TShopItemData sets its vnum to 0, which marks the slot
    // empty.
    for (SShopTab& tab : m_tabs) std::fill(std::begin(tab.items), std::end(tab.items), TShopItemData());
}

void CPythonShop::Open(bool isPrivate, bool isMainPlayerPrivate, bool isOffline) {
    m_isOpen = true;
    m_isPrivateShop = isPrivate;
    m_isMainPlayerPrivateShop = isMainPlayerPrivate;
    m_isOfflineShop = isOffline;
}

void CPythonShop::Close() {
    m_isOpen = false;
    m_isPrivateShop = false;
    m_isMainPlayerPrivateShop = false;
}

bool CPythonShop::IsTab(uint8_t tab) const {
    // With a tab count of 2, tab 2 fails with an error line. A tab count set to 5 is still capped
    // at 3.
    if (tab < m_tabCount && tab < SHOP_TAB_COUNT_MAX) return true;
    TabError(tab);
    return false;
}

void CPythonShop::SetTabCoinType(uint8_t tab, uint8_t coinType) {
    if (IsTab(tab)) m_tabs[tab].coinType = coinType;
}

// An out-of-range tab answers 255 and also writes the error line.
uint8_t CPythonShop::GetTabCoinType(uint8_t tab) const { return IsTab(tab) ? m_tabs[tab].coinType : kNoCoinType; }

void CPythonShop::SetTabName(uint8_t tab, const char* name) {
    if (IsTab(tab)) m_tabs[tab].name = name ? name : "";
}

const char* CPythonShop::GetTabName(uint8_t tab) const { return IsTab(tab) ? m_tabs[tab].name.c_str() : nullptr; }

void CPythonShop::SetItemData(uint32_t tab, uint32_t slot, const TShopItemData& data) {
    if (TShopItemData* item = FindItem(m_tabs, tab, slot, SHOP_SLOT_COUNT)) *item = data;
}

bool CPythonShop::GetItemData(uint32_t tab, uint32_t slot, const TShopItemData** data) const {
    const TShopItemData* item = FindItem(m_tabs, tab, slot, SHOP_SLOT_COUNT);
    if (!item) return false;
    *data = item;
    return true;
}

// The slot is the low 6 bits of the position.
void CPythonShop::SetItemDataByPos(uint32_t pos, const TShopItemData& data) {
    // Position 130 gives tab 2, slot 2. Position 200 gives tab 3, which is rejected with an error
    // line.
    SetItemData(pos / SHOP_SLOT_COUNT, pos % SHOP_SLOT_COUNT, data);
}

bool CPythonShop::GetItemDataByPos(uint32_t pos, const TShopItemData** data) const {
    return GetItemData(pos / SHOP_SLOT_COUNT, pos % SHOP_SLOT_COUNT, data);
}

void CPythonShop::SetOfflineShopItemData(uint32_t tab, uint32_t slot, const TShopItemData& data) {
    if (TShopItemData* item = FindItem(m_offlineTabs, tab, slot, OFFLINE_SHOP_SLOT_COUNT)) *item = data;
}

bool CPythonShop::GetOfflineShopItemData(uint32_t tab, uint32_t slot, const TShopItemData** data) const {
    const TShopItemData* item = FindItem(m_offlineTabs, tab, slot, OFFLINE_SHOP_SLOT_COUNT);
    if (!item) return false;
    *data = item;
    return true;
}

void CPythonShop::SetOfflineShopItemDataByPos(uint32_t pos, const TShopItemData& data) {
    // Position 250 gives tab 2, slot 10, since 250 / 120 = 2 and 250 - 240 = 10.
    SetOfflineShopItemData(pos / OFFLINE_SHOP_SLOT_COUNT, pos % OFFLINE_SHOP_SLOT_COUNT, data);
}

bool CPythonShop::GetOfflineShopItemDataByPos(uint32_t pos, const TShopItemData** data) const {
    return GetOfflineShopItemData(pos / OFFLINE_SHOP_SLOT_COUNT, pos % OFFLINE_SHOP_SLOT_COUNT, data);
}

void CPythonShop::AddStock(SStock& stock, TItemCellPos cell, uint8_t displayPos, uint32_t price, uint32_t priceCheque) {
    TShopItemTable entry;
    entry.pos = cell;
    entry.price = price;
    entry.priceCheque = priceCheque;
    entry.displayPos = displayPos;
    // Indexing with operator[] makes a second add for the same cell replace the first entry.
    // Fields not set here keep TShopItemTable's default values.
    stock[Key(cell)] = entry;
}

const TShopItemTable& CPythonShop::Find(const SStock& stock, TItemCellPos cell) {
    // A missing cell answers a static default record. The returned reference stays valid after the
    // call.
    static const TShopItemTable absent;
    const auto found = stock.find(Key(cell));
    return found == stock.end() ? absent : found->second;
}

void CPythonShop::BuildPrivateShop(const char* sign) const {
    // Without a sender, no packet is sent and no error is written.
    if (IGameSenders* senders = IGameSenders::InstancePtr())
        senders->SendBuildPrivateShopPacket(sign, GetPrivateShopBuildStock());
}

void CPythonShop::BuildOfflineShop(const char* sign, uint8_t option) const {
    if (IGameSenders* senders = IGameSenders::InstancePtr())
        senders->SendBuildOfflineShopPacket(sign, GetOfflineShopBuildStock(), option);
}

std::vector<TShopItemTable> CPythonShop::BuildStock(const SStock& stock) {
    std::vector<TShopItemTable> items;
    items.reserve(stock.size());
    for (const auto& [key, entry] : stock) items.push_back(entry);
    // std::sort is not stable, so entries with the same displayPos may come out in any order.
    std::sort(items.begin(), items.end(),
              [](const TShopItemTable& a, const TShopItemTable& b) { return a.displayPos < b.displayPos; });
    return items;
}
