#pragma once
// A text bar: a bar surface with a font of the locale's default face and character set, on
// which text is drawn with a transparent background in the text colour; every text drawn is
// uploaded at once. Ink of pure black stays transparent.
#include <cstdint>
#include <memory>

#include "engine/graphics/DibBar.h"
#include "platform/os/WinTypes.h"

namespace text {
class Font;
}

class CTextBar : public CDibBar {
public:
    CTextBar(int32_t fontHeight, bool isBold);
    ~CTextBar() override;

    // 8-bit text in the locale's code page; the pen at the top left of the text's cell.
    void TextOut(int32_t x, int32_t y, const char* text);
    void SetTextColor(uint8_t r, uint8_t g, uint8_t b);
    // Zero when there is no font or a character has no glyph.
    void GetTextExtent(const char* text, SIZE* size);

protected:
    void OnCreate() override;

private:
    void SetFont();

    std::unique_ptr<text::Font> m_font;
    text::Font* m_previousFont = nullptr;
    int32_t m_fontHeight;
    bool m_isBold;
};
