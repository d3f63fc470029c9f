/*
 * Keeps one pixel surface and a list of block textures cut from it. Create checks the size, makes
 * the surface, builds the blocks and then calls the OnCreate hook. ClearBar, Invalidate,
 * SetClipRect and Render pass the call on to each block in build order: row by row with the row's
 * right-edge block last, then the bottom strip and its corner.
 */
#include "engine/graphics/DibBar.h"

#include <cstring>

#include "engine/base/Log.h"

CDibBar::~CDibBar() = default;

bool CDibBar::Create(const text::Surface* referenceSurface, uint32_t width, uint32_t height) {
    // Emptied before the checks, so a failed Create leaves no blocks from an earlier size behind.
    m_blocks.clear();
    if (width > static_cast<uint32_t>(text::Surface::MAX_SIDE) ||
        height > static_cast<uint32_t>(text::Surface::MAX_SIDE) ||
        !m_dib.Create(referenceSurface, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        TraceFormat(" Failed to create CDibBar\n");
        return false;
    }
    m_width = width;
    m_height = height;
    BuildTextureBlocks(width, height, BLOCK_SIZE);
    OnCreate();
    return true;
}

uint32_t CDibBar::NextPowerOfTwo(uint32_t value) {
    if (value == 0) return 0;
    uint32_t power = 1;
    while (power < value && power < 0x80000000u) power <<= 1;
    return power;
}

void CDibBar::BuildTextureBlocks(uint32_t width, uint32_t height, uint32_t blockSize) {
    m_blocks.clear();
    if (blockSize == 0) return;
    const LONG size = static_cast<LONG>(blockSize);
    // Example: 600 x 300 with 256 gives 2 columns and 1 row, remainders 88 and 44, and edge
    // textures 128 wide and 64 high.
    const LONG columns = static_cast<LONG>(width / blockSize);
    const LONG rows = static_cast<LONG>(height / blockSize);
    const LONG restWidth = static_cast<LONG>(width % blockSize);
    const LONG restHeight = static_cast<LONG>(height % blockSize);
    const uint32_t restTextureWidth = NextPowerOfTwo(static_cast<uint32_t>(restWidth));
    const uint32_t restTextureHeight = NextPowerOfTwo(static_cast<uint32_t>(restHeight));

    for (LONG j = 0; j < rows; ++j) {
        for (LONG i = 0; i < columns; ++i) {
            AddBlock({i * size, j * size, (i + 1) * size, (j + 1) * size}, blockSize, blockSize);
        }
        // When the width divides evenly the remainder texture is 0 wide and AddBlock drops this
        // block; the same holds for the bottom strip and the corner.
        AddBlock({columns * size, j * size, columns * size + restWidth, (j + 1) * size}, restTextureWidth, blockSize);
    }
    for (LONG i = 0; i < columns; ++i) {
        AddBlock({i * size, rows * size, (i + 1) * size, rows * size + restHeight}, blockSize, restTextureHeight);
    }
    AddBlock({columns * size, rows * size, columns * size + restWidth, rows * size + restHeight}, restTextureWidth,
             restTextureHeight);
}

void CDibBar::AddBlock(const RECT& rect, uint32_t textureWidth, uint32_t textureHeight) {
    if (textureWidth == 0 || textureHeight == 0) return;
    auto block = std::make_unique<CBlockTexture>();
    // A block that fails to create is left out without a message, so the list can be shorter than
    // the grid.
    if (block->Create(&m_dib, rect, textureWidth, textureHeight)) m_blocks.push_back(std::move(block));
}

void CDibBar::ClearBar() {
    // Four bytes per pixel. A surface without a pointer is not cleared, but its blocks are still
    // invalidated.
    if (void* pixels = m_dib.GetPointer()) std::memset(pixels, 0, static_cast<size_t>(m_width) * m_height * 4);
    Invalidate();
}

void CDibBar::Invalidate() {
    const RECT whole{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    for (const auto& block : m_blocks) block->InvalidateRect(whole);
}

void CDibBar::SetClipRect(const RECT& clip) {
    for (const auto& block : m_blocks) block->SetClipRect(clip);
}

void CDibBar::Render(int32_t x, int32_t y) {
    for (const auto& block : m_blocks) block->Render(x, y);
}
