#pragma once
// A memory drawing surface for text, in place of a 32-bit DIB section selected into a memory
// device context.
// Keeps: top-down rows of 32-bit pixels, blue in the lowest byte, pitch = width x 4, zeroed at
// creation; the context's selected font, text colour, background colour and background mode;
// text drawn at a pen (the top left of its cell), in wide characters or in 8-bit text of a code
// page, the opaque mode filling the text's cell with the background first; ink blended by its
// coverage, so any coverage above zero leaves a non-zero colour; the alpha byte written as 0.
// Does not keep: other drawing objects, text alignment modes, clip regions (a drawing can be
// clipped to a rectangle instead), a stock font: text drawn with no font selected draws nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text/Font.h"

namespace text {

// Colours are 0x00BBGGRR, red in the lowest byte, as the context's colour values are.
constexpr uint32_t MakeColor(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

enum BackgroundMode : int32_t {
    BK_TRANSPARENT = 1,
    BK_OPAQUE = 2,
};

struct ClipRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class Surface {
public:
    // Sides above this are refused.
    static constexpr int32_t MAX_SIDE = 16384;

    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // A zeroed surface; false for a side of 0 or less or above MAX_SIDE. The drawing state
    // starts as a new context's: no font, black text on white, opaque.
    bool Create(int32_t width, int32_t height);
    void Destroy();
    bool IsCreated() const { return !m_pixels.empty(); }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint32_t* GetPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const uint32_t* GetPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }

    // Returns the font selected before. Null selects nothing and returns null (the font stays).
    Font* SelectFont(Font* font);
    Font* GetFont() const { return m_font; }
    // Each returns the value before.
    uint32_t SetTextColor(uint32_t color);
    uint32_t SetBkColor(uint32_t color);
    int32_t SetBkMode(int32_t mode);

    // Draws with the selected font; false without one or when a character has no glyph (what
    // came before it is drawn). With a clip rectangle nothing outside it changes.
    bool TextOut(int32_t x, int32_t y, std::wstring_view text, const ClipRect* clip = nullptr);
    // The same for 8-bit text of a code page.
    bool TextOut(int32_t x, int32_t y, uint32_t codePage, std::string_view text);
    bool GetTextExtent(std::wstring_view text, TextSize* size) const;
    bool GetTextExtent(uint32_t codePage, std::string_view text, TextSize* size) const;
    bool GetCharABCWidths(wchar_t character, ABCWidths* widths) const;

private:
    void Fill(const ClipRect& area, uint32_t pixel);
    void DrawGlyph(const Glyph& glyph, int32_t penX, int32_t baseline, const ClipRect& bounds);

    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_pixels;
    Font* m_font = nullptr;
    uint32_t m_textColor = 0;
    uint32_t m_bkColor = 0xFFFFFF;
    int32_t m_bkMode = BK_OPAQUE;
};

}  // namespace text
