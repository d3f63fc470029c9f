/*
 * Holds top-down 32-bit pixels with a text drawing state and draws strings glyph by glyph with the
 * selected font. TextOut clips to the surface and an optional rectangle, fills the measured cell
 * in opaque mode, then walks a 64-bit pen along the advances, placing each glyph against the
 * baseline and blending it by coverage. Create must succeed before anything is drawn; Destroy,
 * which Create calls first, also resets the font and colours to a new context's state.
 */
#include "platform/text/Surface.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/os/CodePage.h"

namespace text {
namespace {

// The colour value (0x00BBGGRR) as a surface pixel (blue lowest).
uint32_t ColorToPixel(uint32_t color) {
    // Swaps the red and blue bytes: red 0x0000FF becomes pixel 0xFF0000, and green stays in the
    // middle byte.
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

// Moves each of the three colour bytes from under toward over by coverage/255; the top byte of the
// result is always 0.
uint32_t Blend(uint32_t under, uint32_t over, uint32_t coverage) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t u = static_cast<int32_t>((under >> shift) & 0xFF);
        const int32_t o = static_cast<int32_t>((over >> shift) & 0xFF);
        // Rounded half away from zero, so the smallest coverage still moves a channel.
        const int32_t delta = (o - u) * static_cast<int32_t>(coverage);
        // Under 0, over 255 and coverage 1 give delta 255 and step 1; coverage 128 gives delta
        // 32640 and step 128.
        const int32_t step = delta >= 0 ? (delta + 127) / 255 : -((-delta + 127) / 255);
        result |= static_cast<uint32_t>(u + step) << shift;
    }
    return result;
}

ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

bool Surface::Create(int32_t width, int32_t height) {
    // Runs first so a refused size leaves no surface rather than the previous one.
    Destroy();
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return false;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    m_width = width;
    m_height = height;
    return true;
}

void Surface::Destroy() {
    std::vector<uint32_t>().swap(m_pixels);
    m_width = m_height = 0;
    m_font = nullptr;
    m_textColor = 0;
    m_bkColor = 0xFFFFFF;
    m_bkMode = BK_OPAQUE;
}

Font* Surface::SelectFont(Font* font) {
    if (!font) return nullptr;
    Font* previous = m_font;
    m_font = font;
    return previous;
}

uint32_t Surface::SetTextColor(uint32_t color) { return std::exchange(m_textColor, color & 0xFFFFFF); }

uint32_t Surface::SetBkColor(uint32_t color) { return std::exchange(m_bkColor, color & 0xFFFFFF); }

int32_t Surface::SetBkMode(int32_t mode) {
    if (mode != BK_TRANSPARENT && mode != BK_OPAQUE) return 0;
    return std::exchange(m_bkMode, mode);
}

bool Surface::TextOut(int32_t x, int32_t y, std::wstring_view text, const ClipRect* clip) {
    if (!m_font || m_pixels.empty()) return false;
    ClipRect bounds{0, 0, m_width, m_height};
    if (clip) bounds = Intersect(bounds, *clip);
    // The pen's y is the top of the cell, so glyphs hang from a baseline one ascent lower; a
    // baseline outside int32 is refused before anything is drawn.
    const int64_t baseline = static_cast<int64_t>(y) + m_font->GetAscent();
    if (baseline > INT32_MAX || baseline < INT32_MIN) return false;

    if (m_bkMode == BK_OPAQUE) {
        TextSize size;
        // Measuring fails when any character lacks a glyph; then no background is filled, and the
        // glyph loop below returns false at that character.
        const bool measured = text::GetTextExtent(*m_font, text, &size);
        if (measured) {
            const int64_t right = static_cast<int64_t>(x) + size.cx;
            const int64_t bottom = static_cast<int64_t>(y) + size.cy;
            // Right and bottom are computed in 64 bits and capped, so a pen near INT32_MAX still
            // gives a valid rectangle to clip.
            Fill(Intersect(bounds, {x, y, static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)),
                                    static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX))}),
                 ColorToPixel(m_bkColor));
        }
    }
    int64_t pen = x;
    for (wchar_t character : text) {
        const Glyph* glyph = m_font->GetGlyph(character);
        if (!glyph) return false;
        // The glyph is fetched before this check, so a missing glyph still fails; past int32 the
        // remaining characters are skipped and true is returned.
        if (pen > INT32_MAX || pen < INT32_MIN) break;
        DrawGlyph(*glyph, static_cast<int32_t>(pen), static_cast<int32_t>(baseline), bounds);
        pen += glyph->advance;
    }
    return true;
}

bool Surface::TextOut(int32_t x, int32_t y, uint32_t codePage, std::string_view text) {
    return TextOut(x, y, os::MultiByteToWide(codePage, text));
}

bool Surface::GetTextExtent(std::wstring_view text, TextSize* size) const {
    return m_font && text::GetTextExtent(*m_font, text, size);
}

bool Surface::GetTextExtent(uint32_t codePage, std::string_view text, TextSize* size) const {
    return GetTextExtent(os::MultiByteToWide(codePage, text), size);
}

bool Surface::GetCharABCWidths(wchar_t character, ABCWidths* widths) const {
    return m_font && text::GetCharABCWidths(*m_font, character, widths);
}

void Surface::Fill(const ClipRect& area, uint32_t pixel) {
    for (int32_t row = area.top; row < area.bottom; ++row) {
        // The area is already clipped to the surface, so the row offset stays inside the buffer; a
        // right edge left of the left one fills nothing.
        uint32_t* line = m_pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(m_width);
        std::fill(line + area.left, line + std::max(area.left, area.right), pixel);
    }
}

void Surface::DrawGlyph(const Glyph& glyph, int32_t penX, int32_t baseline, const ClipRect& bounds) {
    // Glyphs without ink draw nothing; the caller still advances the pen.
    if (glyph.width <= 0 || glyph.rows <= 0) return;
    if (glyph.coverage.size() < static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows)) return;
    const int64_t left = static_cast<int64_t>(penX) + glyph.left;
    const int64_t top = static_cast<int64_t>(baseline) - glyph.top;
    // The column and row ranges keep the ink inside bounds: ink starting at x -3 with bounds.left
    // 0 is drawn from column 3.
    const int64_t firstColumn = std::max<int64_t>(0, bounds.left - left);
    const int64_t lastColumn = std::min<int64_t>(glyph.width, bounds.right - left);
    const int64_t firstRow = std::max<int64_t>(0, bounds.top - top);
    const int64_t lastRow = std::min<int64_t>(glyph.rows, bounds.bottom - top);
    const uint32_t ink = ColorToPixel(m_textColor);
    for (int64_t row = firstRow; row < lastRow; ++row) {
        const uint8_t* coverage = glyph.coverage.data() + row * glyph.width;
        const int64_t lineStart = (top + row) * m_width + left;
        for (int64_t column = firstColumn; column < lastColumn; ++column) {
            // Zero coverage leaves the pixel untouched; any other coverage clears the alpha byte
            // by masking before the blend.
            if (coverage[column] == 0) continue;
            uint32_t& pixel = m_pixels[static_cast<size_t>(lineStart + column)];
            pixel = Blend(pixel & 0xFFFFFF, ink, coverage[column]);
        }
    }
}

}  // namespace text
