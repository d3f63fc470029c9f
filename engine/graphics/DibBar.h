#pragma once
// A drawing surface shown on screen as a grid of textures: blocks of 256 x 256 pixels, and
// blocks of power-of-two textures for what remains at the right and bottom edges. Every drawing
// on the surface is followed by Invalidate, which copies the whole bar into its blocks.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/BlockTexture.h"
#include "engine/graphics/GraphicDib.h"

class CDibBar {
public:
    static constexpr uint32_t BLOCK_SIZE = 256;

    CDibBar() = default;
    virtual ~CDibBar();
    CDibBar(const CDibBar&) = delete;
    CDibBar& operator=(const CDibBar&) = delete;

    // The surface (the reference surface is accepted and not used) and its blocks; false when
    // the surface cannot be made.
    bool Create(const text::Surface* referenceSurface, uint32_t width, uint32_t height);
    // Zeroes the surface and uploads it.
    void ClearBar();
    void Invalidate();
    void SetClipRect(const RECT& clip);
    void Render(int32_t x, int32_t y);

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    const std::vector<std::unique_ptr<CBlockTexture>>& GetBlocks() const { return m_blocks; }
    CGraphicDib& GetDib() { return m_dib; }

    // The smallest power of two not below the value (0 and powers of two unchanged).
    static uint32_t NextPowerOfTwo(uint32_t value);

protected:
    virtual void OnCreate() {}
    void BuildTextureBlocks(uint32_t width, uint32_t height, uint32_t blockSize);

    CGraphicDib m_dib;
    std::vector<std::unique_ptr<CBlockTexture>> m_blocks;
    uint32_t m_width = 0;
    uint32_t m_height = 0;

private:
    void AddBlock(const RECT& rect, uint32_t textureWidth, uint32_t textureHeight);
};
