#pragma once
// A 32-bit drawing surface for text (pixels blue lowest, rows top first, pitch width x 4) with
// its drawing state: fonts are selected into it and text is drawn on it. The font pages render
// their glyphs here, the text bars their text.
#include <cstdint>

#include "platform/text/Surface.h"

class CGraphicDib {
public:
    CGraphicDib() = default;
    virtual ~CGraphicDib();
    CGraphicDib(const CGraphicDib&) = delete;
    CGraphicDib& operator=(const CGraphicDib&) = delete;

    // A zeroed surface, white text; the reference surface is accepted for the callers that
    // name one and not used. False when the size is refused.
    bool Create(const text::Surface* referenceSurface, int32_t width, int32_t height);
    void Destroy();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    void* GetPointer() { return m_surface.GetPixels(); }
    // The surface and its drawing state; null until created.
    text::Surface* GetDCHandle() { return m_surface.IsCreated() ? &m_surface : nullptr; }

    void SetBkMode(int32_t mode);
    // Black background, then the 8-bit text in the locale's code page at (x, y).
    void TextOut(int32_t x, int32_t y, const char* text);

private:
    text::Surface m_surface;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
