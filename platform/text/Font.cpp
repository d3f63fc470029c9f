/*
 * Sends font creation to the backend installed by SetFontBackend, or to the system's when none is
 * installed, and derives measures from a font's glyphs: extents sum the advances, and A/B/C widths
 * split one glyph's advance around its ink.
 */
#include "platform/text/Font.h"

namespace text {
namespace {

// Not owned; null means the system backend is used.
FontBackend* g_backend = nullptr;

}  // namespace

std::unique_ptr<Font> CreateFont(const FontDesc& desc) {
    FontBackend& backend = g_backend ? *g_backend : GetSystemFontBackend();
    return backend.CreateFont(desc);
}

void SetFontBackend(FontBackend* backend) { g_backend = backend; }

bool GetTextExtent(Font& font, std::wstring_view text, TextSize* size) {
    // Summed in 64 bits so long text cannot wrap, and a sum above INT32_MAX is reported as
    // INT32_MAX. Empty text gives width 0 and the cell height.
    int64_t width = 0;
    for (wchar_t character : text) {
        const Glyph* glyph = font.GetGlyph(character);
        if (!glyph) return false;
        width += glyph->advance;
    }
    size->cx = static_cast<int32_t>(width > INT32_MAX ? INT32_MAX : width);
    size->cy = font.GetHeight();
    return true;
}

bool GetCharABCWidths(Font& font, wchar_t character, ABCWidths* widths) {
    const Glyph* glyph = font.GetGlyph(character);
    if (!glyph) return false;
    widths->a = static_cast<float>(glyph->left);
    widths->b = static_cast<float>(glyph->width);
    // C is whatever the advance leaves after the ink: left 1, width 5 and advance 8 give A 1, B 5,
    // C 2.
    widths->c = static_cast<float>(glyph->advance - glyph->left - glyph->width);
    return true;
}

int32_t ClampFontHeight(int32_t height) {
    if (height == 0) return DEFAULT_FONT_HEIGHT;
    if (height > MAX_FONT_HEIGHT) return MAX_FONT_HEIGHT;
    if (height < -MAX_FONT_HEIGHT) return -MAX_FONT_HEIGHT;
    return height;
}

const char* GetCharsetLanguage(uint8_t charset) {
    switch (charset) {
        case 0:
            return "en";
        case 128:
            return "ja";
        case 129:
        case 130:
            return "ko";
        case 134:
            return "zh-cn";
        case 136:
            return "zh-tw";
        case 161:
            return "el";
        case 162:
            return "tr";
        case 163:
            return "vi";
        case 177:
            return "he";
        case 178:
            return "ar";
        case 186:
            return "lt";
        case 204:
            return "ru";
        case 222:
            return "th";
        case 238:
            return "pl";
        default:
            return "";
    }
}

}  // namespace text
