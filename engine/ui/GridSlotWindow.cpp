/*
 * Lays a slot window's slots out as a grid of columns and rows and maps each cell back to its
 * slot, so that items and carried icons can span several cells. ArrangeSlot builds the slots and
 * the m_cells index; OnRefreshSlot then marks every cell an item covers with that item's slot
 * number and index. While the window manager carries an icon, GetPickedSlotList turns the pointer
 * into the block of cells the icon would cover. GetPickedSlotPointer reduces that block to one
 * target slot, and OnRenderPickingSlot shades it white or red as CanAttachHere decides. Shaped
 * icons lose their free cells through DropShapeGaps when a target is picked, and are shaded as two
 * bars.
 */
#include "engine/ui/GridSlotWindow.h"

#include <algorithm>

#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/ui/WindowManager.h"

namespace UI {

namespace {

// Carried icons of this type with these indexes are shaped pieces that leave cells free.
constexpr int kShapedIconType = 17;

// The columns an icon of that many cells covers around the pointer's column.
void ColumnRange(int column, int width, int& start, int& end) {
    // Widths 1 and 2 start at the pointer's column and width 3 is centred on it. Wider icons go
    // through the default, e.g. width 5 at column 5 gives columns 3 to 7. FitRange later shifts
    // the result back inside the grid.
    switch (width) {
        case 1:
            start = column;
            end = column;
            break;
        case 2:
            start = column;
            end = column + 1;
            break;
        case 3:
            start = column - 1;
            end = column + 1;
            break;
        default:
            start = column - width / 2 + (width / 2) % 2;
            end = column + width / 2;
            break;
    }
}

void RowRange(int row, int height, int& start, int& end) {
    // Heights 1 and 2 start at the pointer's row and height 3 is centred on it, as in ColumnRange.
    switch (height) {
        case 1:
            start = row;
            end = row;
            break;
        case 2:
            start = row;
            end = row + 1;
            break;
        case 3:
            start = row - 1;
            end = row + 1;
            break;
        default:
            start = 0;
            end = 0;
            break;
    }
}

// Shifts the range inside 0 .. count - 1; a range longer than that is cut to it.
void FitRange(int& start, int& end, int count) {
    // Example with count 4: 2..5 becomes 0..3 and -1..1 becomes 0..2. For -2..5 the first shift
    // gives 0..7, the second gives -4..3, and the final clamp cuts it to 0..3.
    if (start < 0) {
        end -= start;
        start = 0;
    }
    if (end >= count) {
        start -= end - (count - 1);
        end = count - 1;
    }
    start = std::max(start, 0);
}

// A screen rectangle that Include grows to cover other rectangles; it holds the bounds of the
// shaded cells.
struct SBox {
    int left, top, right, bottom;
    void Include(int l, int t, int r, int b) {
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
};

}  // namespace

DWORD CGridSlotWindow::Type() {
    // Computed on the first call and reused afterwards; IsType compares against it before falling
    // back to the base class.
    static const DWORD type = GetStringCRC32("CGridSlotWindow");
    return type;
}

bool CGridSlotWindow::IsType(DWORD type) const { return type == Type() || CSlotWindow::IsType(type); }

void CGridSlotWindow::ClearAllSlot() {
    CSlotWindow::ClearAllSlot();
    m_cells.clear();
    m_columns = 0;
    m_rows = 0;
}

void CGridSlotWindow::ArrangeSlot(int startSlotNumber, int columns, int rows, int slotWidth, int slotHeight, int xBlank,
                                  int yBlank) {
    // Clearing first means a refused size leaves the window with no slots and a 0 x 0 grid, not
    // the old layout.
    ClearAllSlot();
    m_pickedAreaRender = true;
    // The product is taken in 64 bits so that a huge columns * rows cannot wrap round and slip
    // past the kMaxCells limit.
    if (columns < 0 || rows < 0 || int64_t{columns} * rows > kMaxCells) {
        TraceError("CGridSlotWindow::ArrangeSlot: %d x %d cells refused (at most %d)", columns, rows, kMaxCells);
        return;
    }
    m_columns = columns;
    m_rows = rows;
    m_cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // The steps are 64-bit so that slot size plus blank cannot overflow before it is multiplied by
    // the cell position.
    const int64_t stepX = int64_t{slotWidth} + xBlank;
    const int64_t stepY = int64_t{slotHeight} + yBlank;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            // Example: start 10 with 5 columns gives cell (2, 1) slot 17, placed at x = 2 * stepX
            // and y = 1 * stepY.
            const int slotNumber = static_cast<int>(int64_t{startSlotNumber} + c + int64_t{r} * columns);
            AppendSlot(slotNumber, static_cast<int>(c * stepX), static_cast<int>(r * stepY), slotWidth, slotHeight);
            // Each cell points at the slot just appended, using the same column + row * columns
            // index that Cell reads.
            m_cells[static_cast<size_t>(c + r * columns)] = &Slots().back();
        }
    }
    // The window covers the whole grid, including the blank after the last column and the last
    // row.
    SetSize(static_cast<int>(columns * stepX), static_cast<int>(rows * stepY));
}

CSlotWindow::TSlot* CGridSlotWindow::Cell(int column, int row) const {
    // The bounds check lets callers probe neighbours such as c + i freely and simply skip a null
    // result.
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows) return nullptr;
    return m_cells[static_cast<size_t>(column + row * m_columns)];
}

bool CGridSlotWindow::CellAtPoint(int x, int y, int& column, int& row) const {
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r) {
            const TSlot* cell = Cell(c, r);
            // Edges are inclusive, so with no blank a point on a shared border goes to the cell
            // met first: lower column first, then lower row.
            if (cell->x <= x && x <= cell->x + cell->width && cell->y <= y && y <= cell->y + cell->height) {
                column = c;
                row = r;
                return true;
            }
        }
    }
    return false;
}

std::vector<CSlotWindow::TSlot*> CGridSlotWindow::GetPickedSlotList(int iconWidth, int iconHeight) {
    std::vector<TSlot*> cells;
    int x = 0;
    int y = 0;
    GetLocalMousePosition(x, y);
    // A pointer outside the window's own size picks nothing, before any cell is searched.
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return cells;
    int column = 0;
    int row = 0;
    if (!CellAtPoint(x, y, column, row)) return cells;

    int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    // The icon's block is placed around the pointer's cell and then pushed back inside the grid.
    // An icon near an edge therefore covers the last columns or rows rather than hanging over the
    // edge.
    ColumnRange(column, iconWidth, firstColumn, lastColumn);
    RowRange(row, iconHeight, firstRow, lastRow);
    FitRange(firstColumn, lastColumn, m_columns);
    FitRange(firstRow, lastRow, m_rows);
    for (int c = firstColumn; c <= lastColumn; ++c)
        for (int r = firstRow; r <= lastRow; ++r)
            if (TSlot* cell = Cell(c, r)) cells.push_back(cell);

    // Pointing at one cell of an item in use mode picks the whole item.
    if (IsUseMode() && cells.size() == 1) {
        // OnRefreshSlot fills in originSlotNumber, so every cell of the pointed item shares it.
        // Cells already in the list are not added twice.
        const int origin = cells.front()->originSlotNumber;
        for (TSlot* cell : m_cells)
            if (cell->originSlotNumber == origin && std::find(cells.begin(), cells.end(), cell) == cells.end())
                cells.push_back(cell);
    }
    return cells;
}

bool CGridSlotWindow::CanAttachHere(int sourceSlotNumber, int attachedIndex, const std::vector<TSlot*>& cells) const {
    // Only the pick-up style restricts placement; every other style accepts any cells.
    if (GetSlotStyle() != SLOT_STYLE_PICK_UP) return true;
    for (const TSlot* cell : cells) {
        // Cells of the carried item's own origin do not block it, so an item can be dropped partly
        // over its old place.
        if (cell->originSlotNumber == sourceSlotNumber) continue;
        // A cell counts as taken when it holds an item index or is covered by another slot's item.
        // A taken cell holding the same item index as the carried one still allows the drop.
        const bool occupied = cell->itemIndex != 0 || cell->originSlotNumber != cell->slotNumber;
        if (occupied && cell->itemIndex != attachedIndex) return false;
    }
    return true;
}

void CGridSlotWindow::DropShapeGaps(int attachedIndex, std::vector<TSlot*>& cells) {
    // The counts at which a cell is left free; after a drop the next cell is passed over.
    auto drops = [attachedIndex](int count) {
        // Cells arrive columns outer, rows inner, so a 2 x 2 block is (0,0), (0,1), (1,0), (1,1).
        // Index 4 skips (0,1) and index 3 skips (1,0). On a 3 x 2 block, index 6 skips (0,1) and
        // (2,0). These match the two bars OnRenderPickingSlot draws for the same indexes.
        switch (attachedIndex) {
            case 3:
                return count == 2;
            case 4:
                return count == 1;
            case 6:
                return count == 1 || count == 3;
            default:
                return false;
        }
    };
    std::vector<TSlot*> kept;
    int count = 0;
    for (size_t i = 0; i < cells.size(); ++count) {
        // A drop skips cells[i], keeps cells[i + 1] and advances count only once for both cells.
        // That is why the counts in drops are positions in the kept list, not in cells.
        if (drops(count)) {
            if (i + 1 < cells.size()) kept.push_back(cells[i + 1]);
            i += 2;
        } else {
            kept.push_back(cells[i]);
            ++i;
        }
    }
    // Any index other than 3, 4 or 6 keeps every cell, so the swap leaves the list as it was.
    cells.swap(kept);
}

bool CGridSlotWindow::GetPickedSlotPointer(TSlot** result) {
    CWindowManager& manager = CWindowManager::Instance();
    // Without a carried icon, the base class's ordinary single-slot picking applies.
    if (!manager.IsAttaching()) return CSlotWindow::GetPickedSlotPointer(result);

    BYTE iconWidth = 0;
    BYTE iconHeight = 0;
    manager.GetAttachingIconSize(iconWidth, iconHeight);
    std::vector<TSlot*> cells = GetPickedSlotList(iconWidth, iconHeight);
    if (cells.empty()) return false;
    // For shaped icons the free cells are removed before choosing, so they never become the
    // target.
    if (manager.GetAttachingType() == kShapedIconType) DropShapeGaps(manager.GetAttachingIndex(), cells);
    if (cells.empty()) return false;

    // Walks the cells in list order. A cell replaces the current choice when its slot number is
    // lower, or else when it holds an item and the current choice does not.
    TSlot* chosen = cells.front();
    for (TSlot* cell : cells) {
        if (cell->slotNumber < chosen->slotNumber)
            chosen = cell;
        else if (cell->hasItem && !chosen->hasItem)
            chosen = cell;
    }
    // The target is the slot of the item covering the chosen cell. When that item is the one being
    // carried, the chosen cell itself is returned, so the item can move within its own area.
    TSlot* origin = FindSlot(chosen->originSlotNumber);
    if (!origin) return false;
    *result = manager.GetAttachingSlotNumber() == origin->slotNumber ? chosen : origin;
    return true;
}

void CGridSlotWindow::OnRefreshSlot() {
    // Every cell first points at itself, so a cell freed since the last refresh loses its old
    // owner.
    for (TSlot* cell : m_cells) cell->originSlotNumber = cell->slotNumber;
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r) {
            TSlot* cell = Cell(c, r);
            if (!cell->hasItem) {
                cell->itemIndex = 0;
                continue;
            }
            // Only cells inside the grid: an item reaching past an edge never marks the next row.
            for (int i = 0; i < cell->itemWidth; ++i) {
                for (int j = 0; j < cell->itemHeight; ++j) {
                    // Covered cells take the covering slot's number and item index, which
                    // GetPickedSlotList and CanAttachHere read later.
                    TSlot* covered = Cell(c + i, r + j);
                    if (!covered) continue;
                    covered->originSlotNumber = cell->slotNumber;
                    covered->itemIndex = cell->itemIndex;
                }
            }
        }
    }
}

void CGridSlotWindow::OnRenderPickingSlot() {
    CWindowManager& manager = CWindowManager::Instance();
    // Nothing is drawn unless an icon is carried and shading is on; ArrangeSlot turns shading back
    // on.
    if (!manager.IsAttaching() || !m_pickedAreaRender) return;
    BYTE iconWidth = 0;
    BYTE iconHeight = 0;
    manager.GetAttachingIconSize(iconWidth, iconHeight);
    const std::vector<TSlot*> cells = GetPickedSlotList(iconWidth, iconHeight);
    if (cells.empty()) return;
    const RECT& rect = GetRect();

    // In use mode the whole pointed item is shaded, yellow when IsUsableItem holds and red
    // otherwise, and no placement check is made.
    if (IsUseMode()) {
        const TSlot* item = FindSlot(cells.front()->originSlotNumber);
        if (item && item->hasItem) {
            const float green = IsUsableItem() ? 1.0f : 0.0f;
            const int left = rect.left + item->x;
            const int top = rect.top + item->y;
            RenderBar(1.0f, green, 0.0f, 0.5f, left, top, left + item->itemWidth * kCellSize,
                      top + item->itemHeight * kCellSize);
            return;
        }
    }

    // Placement areas are white at half alpha when the icon fits and red when it does not.
    const bool fits = CanAttachHere(manager.GetAttachingSlotNumber(), manager.GetAttachingIndex(), cells);
    const float gb = fits ? 1.0f : 0.0f;
    auto bar = [gb](const SBox& box) { RenderBar(1.0f, gb, gb, 0.5f, box.left, box.top, box.right, box.bottom); };
    auto includeCells = [&](SBox& box) {
        for (const TSlot* cell : cells) {
            const int side = cell->itemWidth * kCellSize;
            box.Include(rect.left + cell->x, rect.top + cell->y, rect.left + cell->x + side, rect.top + cell->y + side);
        }
    };

    const int index = manager.GetAttachingIndex();
    // Shaped icons draw their two pieces in 32-pixel units from the first cell, then one bar over
    // the pieces and the picked cells together.
    if (manager.GetAttachingType() == kShapedIconType && (index == 3 || index == 4 || index == 6)) {
        const int x = rect.left + cells.front()->x;
        const int y = rect.top + cells.front()->y;
        SBox first{x, y, x + 32, y + 32};
        SBox second{x, y + 32, x + 64, y + 64};
        if (index == 4) {
            first = {x, y, x + 64, y + 32};
            second = {x + 32, y + 32, x + 64, y + 64};
        } else if (index == 6) {
            first = {x, y, x + 64, y + 32};
            second = {x + 32, y + 32, x + 96, y + 64};
        }
        bar(first);
        bar(second);
        SBox bounds = first;
        includeCells(bounds);
        bar(bounds);
        return;
    }
    const TSlot* front = cells.front();
    // Other icons get a bar that starts as the first cell's corner and grows over every picked
    // cell.
    SBox bounds{rect.left + front->x, rect.top + front->y, rect.left + front->x, rect.top + front->y};
    includeCells(bounds);
    bar(bounds);
    bar(bounds);
}

}  // namespace UI
