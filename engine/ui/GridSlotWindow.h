#pragma once
// A slot window whose slots form a grid of cells, so that an item may cover several cells and
// a carried icon of several cells is placed by the cell under the pointer. Cells never reach
// past the grid's edges: an item or an icon area that would is cut at the last column and row.
#include <vector>

#include "engine/ui/SlotWindow.h"

namespace UI {

class CGridSlotWindow : public CSlotWindow {
public:
    // CRC-32 of "CGridSlotWindow".
    static DWORD Type();

    explicit CGridSlotWindow(ScriptHandler handler) : CSlotWindow(handler) {}
    ~CGridSlotWindow() override = default;

    // Replaces every slot by a grid; slot numbers run row by row from the first one.
    void ArrangeSlot(int startSlotNumber, int columns, int rows, int slotWidth, int slotHeight, int xBlank, int yBlank);
    void SetPickedAreaRender(bool on) { m_pickedAreaRender = on; }
    int GetColumnCount() const { return m_columns; }
    int GetRowCount() const { return m_rows; }

    // The cells an icon of that many cells would cover with the pointer where it is: columns
    // outer, rows inner; empty when the pointer is off the grid.
    std::vector<TSlot*> GetPickedSlotList(int iconWidth, int iconHeight);
    // Whether the carried icon (from sourceSlotNumber, item attachedIndex) may go onto the cells.
    bool CanAttachHere(int sourceSlotNumber, int attachedIndex, const std::vector<TSlot*>& cells) const;

    // Drops the cells a shaped icon (type 17, index 3, 4 or 6) leaves free.
    static void DropShapeGaps(int attachedIndex, std::vector<TSlot*>& cells);

    bool GetPickedSlotPointer(TSlot** slot) override;
    // The grid goes with the slots (no cell may point at a slot that is gone).
    void ClearAllSlot() override;
    bool IsType(DWORD type) const override;

    // The most cells a grid may have.
    static constexpr int kMaxCells = 1 << 16;

protected:
    void OnRenderPickingSlot() override;
    void OnRefreshSlot() override;

private:
    // The cell, or null outside the grid.
    TSlot* Cell(int column, int row) const;
    bool CellAtPoint(int x, int y, int& column, int& row) const;

    int m_columns = 0;
    int m_rows = 0;
    bool m_pickedAreaRender = true;
    std::vector<TSlot*> m_cells;  // column + row * columns
};

}  // namespace UI
