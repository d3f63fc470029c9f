#pragma once
// One texture of a text bar's grid: it covers a rectangle of the bar's surface, takes that
// rectangle's pixels after every drawing (pixel value 0 transparent, anything else opaque) and
// draws it as a quad of the texture's own size, optionally cut to a clip rectangle.
#include <cstdint>

#include "engine/graphics/GraphicBase.h"
#include "platform/d3d8/D3D8.h"

class CGraphicDib;

class CBlockTexture : public CGraphicBase {
public:
    CBlockTexture() = default;
    ~CBlockTexture() override;
    CBlockTexture(const CBlockTexture&) = delete;
    CBlockTexture& operator=(const CBlockTexture&) = delete;

    // A zero-filled A8R8G8B8 texture of the size (a full mip chain of which only the top level
    // is written) for the rectangle of the surface; clipping off.
    bool Create(CGraphicDib* dib, const RECT& rect, uint32_t width, uint32_t height);
    void SetClipRect(const RECT& clip);
    // Copies the surface's part of the rectangle (bar pixels) into the texture.
    void InvalidateRect(const RECT& rect);
    // The quad at (x + rectangle left, y + rectangle top), as large as the texture.
    void Render(int32_t x, int32_t y);

    const RECT& GetRect() const { return m_rect; }
    uint32_t GetTextureWidth() const { return m_width; }
    uint32_t GetTextureHeight() const { return m_height; }
    IDirect3DTexture8* GetD3DTexture() const { return m_texture.Get(); }

private:
    CGraphicDib* m_dib = nullptr;
    RECT m_rect{};
    RECT m_clipRect{};
    bool m_isClipping = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    D3DPtr<IDirect3DTexture8> m_texture;
};
