/*
 * Builds a font from the locale's default code page and keeps it selected on the bar's surface,
 * from OnCreate until the destructor. OnCreate must run first: TextOut, SetTextColor and
 * GetTextExtent all reach the font through that surface. The destructor then selects back the font
 * that SetFont displaced.
 */
#include "engine/graphics/TextBar.h"

#include "engine/base/Locale.h"
#include "platform/os/CodePage.h"
#include "platform/text/Font.h"
#include "platform/text/Surface.h"

CTextBar::CTextBar(int32_t fontHeight, bool isBold) : m_fontHeight(fontHeight), m_isBold(isBold) {}

CTextBar::~CTextBar() {
    // The surface goes with the bar right after this; it never draws with the released font.
    text::Surface* surface = m_dib.GetDCHandle();
    // m_previousFont stays null unless SetFont selected a font, so a bar that never got one
    // selects nothing here. m_font is destroyed only after this body, so the surface drops it
    // before it is freed.
    if (surface && m_previousFont) surface->SelectFont(m_previousFont);
}

void CTextBar::OnCreate() {
    m_dib.SetBkMode(text::BK_TRANSPARENT);
    SetFont();
}

void CTextBar::SetFont() {
    const uint32_t codePage = GetDefaultCodePage();
    text::FontDesc desc;
    // The default face name is in the locale's code page, so it is converted to UTF-8 with that
    // same code page.
    desc.faceUtf8 = os::MultiByteToUtf8(codePage, FindDefaultFontFace(codePage));
    desc.height = m_fontHeight;
    desc.weight = m_isBold ? text::FW_BOLD : text::FW_NORMAL;
    desc.italic = false;
    desc.charset = GetCharsetFromCodePage(codePage);
    m_font = text::CreateFont(desc);
    text::Surface* surface = m_dib.GetDCHandle();
    // SelectFont returns the font it displaces, which is kept for the destructor. Without a
    // surface or a created font, nothing is selected and m_previousFont stays null.
    if (surface && m_font) m_previousFont = surface->SelectFont(m_font.get());
}

void CTextBar::TextOut(int32_t x, int32_t y, const char* text) {
    m_dib.TextOut(x, y, text);
    Invalidate();
}

void CTextBar::SetTextColor(uint8_t r, uint8_t g, uint8_t b) {
    if (text::Surface* surface = m_dib.GetDCHandle()) surface->SetTextColor(text::MakeColor(r, g, b));
}

void CTextBar::GetTextExtent(const char* text, SIZE* size) {
    if (!size) return;
    size->cx = 0;
    size->cy = 0;
    text::Surface* surface = m_dib.GetDCHandle();
    // The size is already zeroed, so a missing surface or null text reads as an empty extent.
    if (!surface || !text) return;
    text::TextSize extent;
    if (surface->GetTextExtent(GetDefaultCodePage(), text, &extent)) {
        size->cx = extent.cx;
        size->cy = extent.cy;
    }
}
