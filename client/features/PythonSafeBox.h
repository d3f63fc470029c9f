#pragma once
// The contents of the two server-side stores a player opens: the safe box (items and money) and
// the mall (items). Both are grids of five slots a row whose number of rows the server chooses
// when it opens them. The safe box and mall packets fill it; the "safebox" module reads it.
//
// Every slot operation checks the slot against its store's size; a bad slot writes one error
// line and changes nothing (the getters answer false).
#include <cstdint>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"

class CPythonSafeBox : public CSingleton<CPythonSafeBox> {
public:
    static constexpr int SAFEBOX_SLOT_X_COUNT = 5;
    static constexpr int SAFEBOX_SLOT_Y_COUNT = 9;
    static constexpr int SAFEBOX_PAGE_SIZE = SAFEBOX_SLOT_X_COUNT * SAFEBOX_SLOT_Y_COUNT;

    CPythonSafeBox() = default;
    ~CPythonSafeBox() override = default;

    // Money 0, open, rows x 5 empty slots.
    void OpenSafeBox(int rows);
    void SetItemData(uint32_t slot, const TItemSlotData& data);
    void DelItemData(uint32_t slot);
    void SetMoney(uint32_t money) { m_money = money; }
    uint32_t GetMoney() const { return m_money; }
    int GetCurrentSafeboxSize() const { return static_cast<int>(m_safeboxSlots.size()); }
    bool GetSlotItemID(uint32_t slot, uint32_t* vnum) const;
    bool GetItemDataPtr(uint32_t slot, const TItemSlotData** data) const;

    // rows x 5 empty mall slots; the open flag stays.
    void OpenMall(int rows);
    void SetMallItemData(uint32_t slot, const TItemSlotData& data);
    void DelMallItemData(uint32_t slot);
    bool GetMallSlotItemID(uint32_t slot, uint32_t* vnum) const;
    bool GetMallItemDataPtr(uint32_t slot, const TItemSlotData** data) const;
    int GetMallSize() const { return static_cast<int>(m_mallSlots.size()); }

    bool IsOpen() const { return m_isOpen; }
    // Only lowers the open flag: the contents stay readable until the next open.
    void Close() { m_isOpen = false; }

private:
    std::vector<TItemSlotData> m_safeboxSlots;
    std::vector<TItemSlotData> m_mallSlots;
    bool m_isOpen = false;
    uint32_t m_money = 0;
};
