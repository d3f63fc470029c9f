#pragma once
// The glyphs of one font, rendered on demand and packed row by row into texture pages. Each
// (code page, character) pair is drawn once with the code page's font (the character set of
// the code page picks the font) on a page-sized surface, its cell made pure white ink on
// transparent black, and recorded with its page, cell size, texture coordinates and advance.
// The surface reaches the current page's texture in UpdateTexture, once per batch of glyphs.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/graphics/GraphicDib.h"
#include "engine/graphics/GraphicImageTexture.h"
#include "platform/d3d8/D3D8.h"

namespace text {
class Font;
}

// The selected page is the texture this object shows (GetD3DTexture); the pages are 16-bit
// (A4R4G4B4) image textures of their own.
class CGraphicFontTexture : public CGraphicTexture {
public:
    struct SCharacterInfo {
        int16_t index = 0;  // page
        int16_t width = 0;  // cell, pixels
        int16_t height = 0;
        float left = 0.0f;  // cell, texture coordinates
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float advance = 0.0f;  // pixels the pen moves after the glyph
    };

    static constexpr size_t FACE_NAME_LENGTH = 31;

    CGraphicFontTexture() = default;
    ~CGraphicFontTexture() override;
    CGraphicFontTexture(const CGraphicFontTexture&) = delete;
    CGraphicFontTexture& operator=(const CGraphicFontTexture&) = delete;

    // The face (8-bit, the locale's code page; its first 31 bytes), the cell height and the
    // slant. Pages are 512 texels on a side where the device allows more than 512, else 256;
    // the height is capped so a cell fits a page. False when the surface or the first page
    // cannot be made (the font stays empty).
    bool Create(const char* faceName, int32_t height, bool italic);
    void Destroy();
    // True while no font has been made.
    bool IsEmpty() const override;

    // The glyph's record, rendering it on first use; null when it cannot be had (no metrics,
    // a cell larger than a page, or no new page).
    const SCharacterInfo* GetCharacterInfo(uint16_t codePage, wchar_t character);
    // Copies the surface into the current page when glyphs were added since the last copy.
    bool UpdateTexture();
    // Makes that page the texture GetD3DTexture gives.
    void SelectTexture(uint32_t pageIndex);

    int32_t GetPageWidth() const { return m_pageWidth; }
    int32_t GetPageHeight() const { return m_pageHeight; }
    size_t GetPageCount() const { return m_pages.size(); }
    IDirect3DTexture8* GetPageTexture(size_t index) const {
        return index < m_pages.size() ? m_pages[index]->GetD3DTexture() : nullptr;
    }
    const char* GetFaceName() const { return m_faceName; }
    int32_t GetFontHeight() const { return m_fontHeight; }
    bool IsItalic() const { return m_italic; }

private:
    using TCharacterKey = std::pair<uint16_t, uint32_t>;  // code page, character

    text::Font* GetFont(uint16_t codePage);
    const SCharacterInfo* RenderCharacter(uint16_t codePage, wchar_t character);
    bool AppendPage();

    CGraphicDib m_dib;
    text::Font* m_defaultFont = nullptr;
    std::vector<std::unique_ptr<CGraphicImageTexture>> m_pages;
    std::map<TCharacterKey, SCharacterInfo> m_characters;
    std::map<uint16_t, std::unique_ptr<text::Font>> m_fonts;
    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_rowHeight = 0;
    bool m_dirty = false;
    char m_faceName[FACE_NAME_LENGTH + 1] = {};
    int32_t m_fontHeight = 0;
    bool m_italic = false;
};
