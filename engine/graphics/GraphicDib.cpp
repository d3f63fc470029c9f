/*
 * Holds a text surface of the given size, sets its text and background colours, and draws
 * locale-encoded strings on it.
 */
#include "engine/graphics/GraphicDib.h"

#include <cstring>

#include "engine/base/Locale.h"

CGraphicDib::~CGraphicDib() { Destroy(); }

bool CGraphicDib::Create(const text::Surface* /*referenceSurface*/, int32_t width, int32_t height) {
    // Frees any earlier surface first. If the new one is refused, the width and height stay 0.
    Destroy();
    if (!m_surface.Create(width, height)) return false;
    m_width = width;
    m_height = height;
    m_surface.SetTextColor(0xFFFFFF);
    return true;
}

void CGraphicDib::Destroy() {
    m_surface.Destroy();
    m_width = 0;
    m_height = 0;
}

void CGraphicDib::SetBkMode(int32_t mode) { m_surface.SetBkMode(mode); }

void CGraphicDib::TextOut(int32_t x, int32_t y, const char* text) {
    // Does nothing before Create succeeds or when given a null string.
    if (!text || !m_surface.IsCreated()) return;
    // Reset on every call, so each string is drawn over black.
    m_surface.SetBkColor(0);
    m_surface.TextOut(x, y, GetDefaultCodePage(), std::string_view(text, std::strlen(text)));
}
