/*
 * Keeps one page-sized surface for drawing glyphs one at a time and a list of texture pages that
 * receive that surface. GetCharacterInfo looks a glyph up by code page and character; when it is
 * missing, it draws it with that code page's cached font at the packing cursor (m_x, m_y), turns
 * the cell into ink or clear pixels and stores its record. When a row fills, the cursor moves
 * down; when the page fills, the surface is copied into the current page, a new page is appended
 * and the surface cleared. UpdateTexture must run before drawing so the latest glyphs reach the
 * current page, and SelectTexture picks the page a record's index names.
 */
#include "engine/graphics/GraphicFontTexture.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "platform/d3d8/D3DX8Tex.h"
#include "platform/os/CodePage.h"
#include "platform/text/Font.h"

namespace {

// Written for an inked pixel; only its low 16 bits reach the A4R4G4B4 page.
constexpr uint32_t kInkPixel = 0x0000FFFF;
constexpr wchar_t kBackspace = 8;

}  // namespace

CGraphicFontTexture::~CGraphicFontTexture() { Destroy(); }

bool CGraphicFontTexture::Create(const char* faceName, int32_t height, bool italic) {
    // Destroy comes first so a second Create drops the old pages, glyphs and fonts.
    Destroy();
    const std::string_view face = faceName ? std::string_view(faceName) : std::string_view();
    // A name longer than 31 bytes is cut, and a null name gives an empty face.
    const size_t faceLength = face.size() < FACE_NAME_LENGTH ? face.size() : FACE_NAME_LENGTH;
    std::memcpy(m_faceName, face.data(), faceLength);
    m_faceName[faceLength] = '\0';
    m_italic = italic;
    m_x = m_y = m_rowHeight = 0;

    m_pageWidth = MaxTextureWidth > 512 ? 512 : 256;
    m_pageHeight = MaxTextureHeight > 512 ? 512 : 256;
    // A cell as tall as the page could never be placed; anything taller would be drawn outside.
    const int32_t maxHeight = m_pageHeight - 2;
    // For example, on 256-texel pages the cap is 254: 300 becomes 254, −300 becomes −254, and a
    // negative height keeps its sign.
    m_fontHeight = height > maxHeight ? maxHeight : (height < -maxHeight ? -maxHeight : height);

    if (!m_dib.Create(nullptr, m_pageWidth, m_pageHeight)) return false;
    text::Surface* surface = m_dib.GetDCHandle();
    // Making the default code page's font here is what makes IsEmpty false.
    m_defaultFont = GetFont(static_cast<uint16_t>(GetDefaultCodePage()));
    surface->SelectFont(m_defaultFont);
    surface->SetTextColor(0xFFFFFF);
    surface->SetBkColor(0);

    // Destroy clears the fonts again, so IsEmpty reports true after this failure.
    if (!AppendPage()) {
        Destroy();
        return false;
    }
    return true;
}

// The cursor and page size are left as they are; Create resets them before any glyph is drawn.
void CGraphicFontTexture::Destroy() {
    m_dib.Destroy();
    CGraphicTexture::Destroy();
    m_pages.clear();
    m_characters.clear();
    m_fonts.clear();
    m_defaultFont = nullptr;
    m_dirty = false;
    m_italic = false;
}

bool CGraphicFontTexture::IsEmpty() const { return m_fonts.empty(); }

text::Font* CGraphicFontTexture::GetFont(uint16_t codePage) {
    // Each code page's font is made once and reused from the map afterwards.
    auto found = m_fonts.find(codePage);
    if (found != m_fonts.end()) return found->second.get();
    text::FontDesc desc;
    desc.faceUtf8 = os::MultiByteToUtf8(GetDefaultCodePage(), m_faceName);
    desc.height = m_fontHeight;
    desc.weight = text::FW_NORMAL;
    desc.italic = m_italic;
    desc.charset = GetCharsetFromCodePage(codePage);
    // Kept even when null: the surface then draws with the font it has.
    return m_fonts.emplace(codePage, text::CreateFont(desc)).first->second.get();
}

const CGraphicFontTexture::SCharacterInfo* CGraphicFontTexture::GetCharacterInfo(uint16_t codePage, wchar_t character) {
    // Records are keyed by the character asked for, so a backspace has its own record even though
    // it is drawn as a space.
    auto found = m_characters.find({codePage, static_cast<uint32_t>(character)});
    if (found != m_characters.end()) return &found->second;
    return RenderCharacter(codePage, character);
}

const CGraphicFontTexture::SCharacterInfo* CGraphicFontTexture::RenderCharacter(uint16_t codePage, wchar_t character) {
    text::Surface* surface = m_dib.GetDCHandle();
    // Without a successful Create there is no surface or page to draw into.
    if (!surface || m_pages.empty()) return nullptr;
    surface->SelectFont(GetFont(codePage));
    // A backspace gets a space's metrics and cell.
    const wchar_t drawn = character == kBackspace ? L' ' : character;
    const std::wstring_view one(&drawn, 1);

    text::TextSize size;
    text::ABCWidths abc;
    if (!surface->GetTextExtent(one, &size) || !surface->GetCharABCWidths(drawn, &abc)) return nullptr;

    // Positive overhangs are rounded up and negative ones add nothing, plus one extra column. For
    // example, a = 1.2, b = 7, c = −0.5 gives 2 + 7 + 0 + 1 = 10 columns and an advance of
    // ceil(7.7) = 8.
    const int32_t cellWidth = (abc.a > 0 ? static_cast<int32_t>(std::ceil(abc.a)) : 0) + static_cast<int32_t>(abc.b) +
                              (abc.c > 0 ? static_cast<int32_t>(std::ceil(abc.c)) : 0) + 1;
    const int32_t cellHeight = size.cy;
    const float advance = static_cast<float>(static_cast<int32_t>(std::ceil(abc.a + abc.b + abc.c)));
    // A cell must stay below pageWidth − 1 by pageHeight − 1, so the wrap below can always place
    // it on a fresh row or page.
    if (cellWidth >= m_pageWidth - 1 || cellHeight >= m_pageHeight - 1 || cellWidth <= 0 || cellHeight < 0) {
        TraceError("CGraphicFontTexture::RenderCharacter: a %dx%d glyph cell does not fit a %dx%d page [U+%04X]",
                   cellWidth, cellHeight, m_pageWidth, m_pageHeight, static_cast<unsigned>(character));
        return nullptr;
    }

    // The row is full, so the next row starts one pixel below the tallest cell of this one.
    if (m_x + cellWidth >= m_pageWidth - 1) {
        m_y += m_rowHeight + 1;
        m_rowHeight = 0;
        m_x = 0;
        // The page is full too: the surface is copied into the current page before AppendPage
        // clears it, so glyphs already recorded keep their pixels.
        if (m_y + cellHeight >= m_pageHeight - 1) {
            if (!UpdateTexture() || !AppendPage()) return nullptr;
            m_y = 0;
        }
    }

    // Clipped to the cell, so ink reaching out of it never lands in a neighbour's cell.
    const text::ClipRect cell{m_x, m_y, m_x + cellWidth, m_y + cellHeight};
    surface->TextOut(m_x, m_y, one, &cell);
    uint32_t* pixels = surface->GetPixels();
    for (int32_t row = cell.top; row < cell.bottom; ++row) {
        uint32_t* line = pixels + static_cast<size_t>(row) * static_cast<size_t>(m_pageWidth);
        for (int32_t column = cell.left; column < cell.right; ++column) {
            // Any non-zero low byte counts as ink, so antialiased edges become full ink and
            // everything else becomes 0.
            line[column] = (line[column] & 0xFF) != 0 ? kInkPixel : 0;
        }
    }

    // Returning this address is fine because std::map nodes do not move when other records are
    // inserted.
    SCharacterInfo& info = m_characters[{codePage, static_cast<uint32_t>(character)}];
    // The glyph lies on the last page, the one the cursor is filling.
    info.index = static_cast<int16_t>(m_pages.size() - 1);
    info.width = static_cast<int16_t>(cellWidth);
    info.height = static_cast<int16_t>(cellHeight);
    // For example, m_x = 100 on a 256-wide page gives left = 0.390625.
    info.left = static_cast<float>(m_x) / static_cast<float>(m_pageWidth);
    info.top = static_cast<float>(m_y) / static_cast<float>(m_pageHeight);
    info.right = static_cast<float>(m_x + cellWidth) / static_cast<float>(m_pageWidth);
    info.bottom = static_cast<float>(m_y + cellHeight) / static_cast<float>(m_pageHeight);
    info.advance = advance;

    m_x += cellWidth;
    if (cellHeight > m_rowHeight) m_rowHeight = cellHeight;
    // Marks the surface as holding glyphs the page has not received yet.
    m_dirty = true;
    return &info;
}

bool CGraphicFontTexture::AppendPage() {
    // Pages need the device, so without it Create fails as well.
    if (!Device) {
        TraceError("CGraphicFontTexture::AppendPage: no device");
        return false;
    }
    auto page = std::make_unique<CGraphicImageTexture>();
    if (!page->Create(static_cast<uint32_t>(m_pageWidth), static_cast<uint32_t>(m_pageHeight), D3DFMT_A4R4G4B4,
                      D3DX_FILTER_LINEAR)) {
        TraceError("CGraphicFontTexture::AppendPage: cannot create a %dx%d page", m_pageWidth, m_pageHeight);
        return false;
    }
    // A new page starts from a clear surface.
    if (!m_pages.empty()) {
        // Only later pages clear the surface; the previous page already got its copy through
        // UpdateTexture, at 4 bytes per surface pixel.
        std::memset(m_dib.GetPointer(), 0, static_cast<size_t>(m_pageWidth) * static_cast<size_t>(m_pageHeight) * 4);
    }
    m_pages.push_back(std::move(page));
    return true;
}

bool CGraphicFontTexture::UpdateTexture() {
    if (!m_dirty) return true;
    // The flag drops before the copy is tried, so a failed lock is not retried until another glyph
    // is added.
    m_dirty = false;
    if (m_pages.empty()) return false;
    CGraphicImageTexture& page = *m_pages.back();
    int32_t pitch = 0;
    void* bits = nullptr;
    if (!page.Lock(&pitch, &bits) || !bits) return false;
    const uint32_t* source = static_cast<const uint32_t*>(m_dib.GetPointer());
    // Copies the whole surface each time, row by row, stepping by the texture's pitch, which may
    // exceed the row's byte width.
    for (int32_t row = 0; row < m_pageHeight; ++row) {
        const uint32_t* from = source + static_cast<size_t>(row) * static_cast<size_t>(m_pageWidth);
        uint16_t* texels =
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(row) * pitch);
        // The surface holds each texel's A4R4G4B4 value in its low 16 bits.
        for (int32_t column = 0; column < m_pageWidth; ++column) texels[column] = static_cast<uint16_t>(from[column]);
    }
    page.Unlock();
    return true;
}

void CGraphicFontTexture::SelectTexture(uint32_t pageIndex) {
    if (pageIndex >= m_pages.size()) return;
    SetD3DTexture(m_pages[pageIndex]->GetD3DTexture());
    // m_width and m_height now describe one page, so code that works from this texture's size sees
    // the page's size.
    m_width = m_pageWidth;
    m_height = m_pageHeight;
}
