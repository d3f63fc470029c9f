#pragma once
// Fonts, in place of the system's logical fonts.
// Keeps: a font asked for by face name, height (positive: the cell, ascent + descent; negative:
// the em size; 0: a default), weight, italic and character set; per-character advance, bearing
// and anti-aliased ink; text extents and A/B/C widths as the text drawers read them.
// Does not keep: width, escapement, orientation, underline, strike-out, precision and pitch
// fields, kerning or complex-script shaping. The face is a wish: the system's font configuration
// picks the file (the character set's language guides it), so a font is made whenever any font
// is installed. A backend makes fonts: the system one (FreeType) or a fixed one for tests.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text {

constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;
// The default character set: any language.
constexpr uint8_t DEFAULT_CHARSET = 1;
// Heights beyond this (either sign) are made at this size.
constexpr int32_t MAX_FONT_HEIGHT = 1024;
// The cell height of a font asked for with height 0.
constexpr int32_t DEFAULT_FONT_HEIGHT = 12;

struct FontDesc {
    std::string faceUtf8;
    int32_t height = 0;
    int32_t weight = FW_NORMAL;
    bool italic = false;
    uint8_t charset = DEFAULT_CHARSET;
};

// One character as drawn: its ink box against the pen (left edge) and the baseline (top row
// above it), the pen's advance, and the ink's coverage, one byte per pixel, row by row.
struct Glyph {
    int32_t advance = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage;
};

struct TextSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

// A = space before the ink, B = ink width, C = advance - A - B.
struct ABCWidths {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

class Font {
public:
    virtual ~Font() = default;

    virtual const FontDesc& GetDesc() const = 0;
    // Rows above and below the baseline; their sum is the cell height.
    virtual int32_t GetAscent() const = 0;
    virtual int32_t GetDescent() const = 0;
    int32_t GetHeight() const { return GetAscent() + GetDescent(); }
    // The character's glyph (the font's missing-character glyph when it has none of its own),
    // or null when the font cannot make one. Valid until the next call.
    virtual const Glyph* GetGlyph(wchar_t character) = 0;
};

class FontBackend {
public:
    virtual ~FontBackend() = default;
    // Null when no font can be made.
    virtual std::unique_ptr<Font> CreateFont(const FontDesc& desc) = 0;
};

// Makes a font with the backend in use.
std::unique_ptr<Font> CreateFont(const FontDesc& desc);
// The system's fonts (FreeType over the font configuration); the default backend.
FontBackend& GetSystemFontBackend();
// Replaces the backend (not owned); null restores the system's.
void SetFontBackend(FontBackend* backend);

// Width: the advances summed; height: the font's cell. False when a character has no glyph.
bool GetTextExtent(Font& font, std::wstring_view text, TextSize* size);
bool GetCharABCWidths(Font& font, wchar_t character, ABCWidths* widths);

// The height a font is made at: 0 becomes DEFAULT_FONT_HEIGHT, the rest is clamped to
// +-MAX_FONT_HEIGHT. Backends call it.
int32_t ClampFontHeight(int32_t height);
// The language whose letters a character set stands for ("ko" for 129, ...); empty for the
// default and the symbol sets.
const char* GetCharsetLanguage(uint8_t charset);

}  // namespace text
