#pragma once
// What the sash and change-look windows show while the server combines: the two material cells
// the player placed and the price; the sash also keeps the result the server announced. The
// game protocol's handlers fill them; the "sash" and "changelook" modules read them.
#include <array>
#include <cstdint>

#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"

class CPythonSash : public CSingleton<CPythonSash> {
public:
    static constexpr uint8_t WINDOW_MAX_MATERIALS = 2;

    CPythonSash() { Clear(); }
    ~CPythonSash() override { Clear(); }

    void Clear();
    // An index of 2 or more changes nothing. Material 0 also sets the price; clearing
    // material 1 also sets it.
    void SetAttachedItem(uint32_t price, uint8_t index, const TItemCellPos& cell);
    void ClearAttachedItem(uint32_t price, uint8_t index);
    void SetResultItem(uint32_t a, uint32_t b, uint32_t c);

    bool GetAttachedItem(uint8_t index, uint8_t& window, uint16_t& cell) const;
    void GetResultItem(uint32_t& a, uint32_t& b, uint32_t& c) const;
    uint32_t GetPrice() const { return m_price; }

private:
    uint32_t m_price = 0;
    std::array<uint32_t, 3> m_result{};
    std::array<TItemCellPos, WINDOW_MAX_MATERIALS> m_materials{};
};

class CPythonChangeLook : public CSingleton<CPythonChangeLook> {
public:
    static constexpr uint8_t WINDOW_MAX_MATERIALS = 2;

    CPythonChangeLook() { Clear(); }
    ~CPythonChangeLook() override { Clear(); }

    void Clear();
    void SetCost(uint32_t cost) { m_cost = cost; }
    // An index of 2 or more changes nothing.
    void SetAttachedItem(uint8_t index, const TItemCellPos& cell);
    void ClearAttachedItem(uint8_t index);
    void ClearAllAttachedItems() { m_materials.fill(TItemCellPos{}); }

    bool GetAttachedItem(uint8_t index, uint8_t& window, uint16_t& cell) const;
    uint32_t GetCost() const { return m_cost; }

private:
    uint32_t m_cost = 0;
    std::array<TItemCellPos, WINDOW_MAX_MATERIALS> m_materials{};
};
