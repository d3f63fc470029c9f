/*
 * Both windows store each placed material as an inventory cell through Placed. The getters copy
 * the stored window and cell back out through GetMaterial.
 */
#include "client/player/PythonSash.h"

#include <cstddef>

namespace {

// A placed material is always reported in the inventory, whatever window the message named.
TItemCellPos Placed(const TItemCellPos& cell) { return TItemCellPos(INVENTORY, cell.cell); }

// N is the size of the array, and an index beyond it leaves both outputs untouched and yields
// false.
template <size_t N>
bool GetMaterial(const std::array<TItemCellPos, N>& materials, uint8_t index, uint8_t& window, uint16_t& cell) {
    if (index >= N) return false;
    window = materials[index].windowType;
    cell = materials[index].cell;
    return true;
}

}  // namespace

// Resets the price, the three result values and both material cells.
void CPythonSash::Clear() {
    m_price = 0;
    m_result.fill(0);
    m_materials.fill(TItemCellPos{});
}

void CPythonSash::SetAttachedItem(uint32_t price, uint8_t index, const TItemCellPos& cell) {
    if (index >= WINDOW_MAX_MATERIALS) return;
    // Only material 0 carries the price; placing material 1 leaves it as it was.
    if (index == 0) m_price = price;
    m_materials[index] = Placed(cell);
}

void CPythonSash::ClearAttachedItem(uint32_t price, uint8_t index) {
    if (index >= WINDOW_MAX_MATERIALS) return;
    if (index == 1) m_price = price;
    m_materials[index] = TItemCellPos{};
}

void CPythonSash::SetResultItem(uint32_t a, uint32_t b, uint32_t c) { m_result = {a, b, c}; }

bool CPythonSash::GetAttachedItem(uint8_t index, uint8_t& window, uint16_t& cell) const {
    return GetMaterial(m_materials, index, window, cell);
}

void CPythonSash::GetResultItem(uint32_t& a, uint32_t& b, uint32_t& c) const {
    a = m_result[0];
    b = m_result[1];
    c = m_result[2];
}

// Resets the cost and both material cells.
void CPythonChangeLook::Clear() {
    m_cost = 0;
    ClearAllAttachedItems();
}

void CPythonChangeLook::SetAttachedItem(uint8_t index, const TItemCellPos& cell) {
    if (index < WINDOW_MAX_MATERIALS) m_materials[index] = Placed(cell);
}

void CPythonChangeLook::ClearAttachedItem(uint8_t index) {
    if (index < WINDOW_MAX_MATERIALS) m_materials[index] = TItemCellPos{};
}

bool CPythonChangeLook::GetAttachedItem(uint8_t index, uint8_t& window, uint16_t& cell) const {
    return GetMaterial(m_materials, index, window, cell);
}
