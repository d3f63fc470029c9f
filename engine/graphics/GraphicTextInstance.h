#pragma once
// One drawable line of text: 8-bit text in the locale's code page (with code-page markers and
// display tags), a font, colours, alignment and a width limit. Update lays the text out into
// glyph records of the font's pages, one colour per glyph, hyperlink ranges and emoticon
// images; Render draws the glyphs as quads in the 2D pass (outlined, wrapped, cut at the limit),
// the caret of the focused edit line, and finds the hyperlink under the mouse. Pooled.
// Drawing is batched: the quads live in a vertex buffer of the instance's own, built again only
// when the layout, a colour, the pen or the device changed, and each line's glyphs of one font
// page are one indexed draw; the outline is that same draw four more times, moved one pixel by
// the world transform and coloured by the texture factor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicFontTexture.h"
#include "engine/graphics/GraphicIndexBuffer.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/os/WinTypes.h"

class CGraphicText;
class CGraphicImageInstance;

// What the caret of the focused edit line is drawn from: the text editor's cursor (visible
// characters before it) and its composition (length, and the target clause inside it).
class ITextCaretSource {
public:
    virtual int32_t GetCursorPosition() const = 0;
    virtual int32_t GetCompLen() const = 0;
    virtual int32_t GetCompAttrStart() const = 0;
    virtual int32_t GetCompAttrEnd() const = 0;
    // Where the caret was drawn (pixels of the 2D pass), so the input method's own windows
    // can open beside it.
    virtual void OnCaretPlaced(const RECT&) const {}

protected:
    ~ITextCaretSource() = default;
};

class CGraphicTextInstance {
public:
    enum EHorizontalAlign : uint8_t {
        HORIZONTAL_ALIGN_LEFT = 0x01,
        HORIZONTAL_ALIGN_CENTER = 0x02,
        HORIZONTAL_ALIGN_RIGHT = 0x03,
    };
    enum EVerticalAlign : uint8_t {
        VERTICAL_ALIGN_TOP = 0x10,
        VERTICAL_ALIGN_CENTER = 0x20,
        VERTICAL_ALIGN_BOTTOM = 0x30,
    };
    // The code page laid out right to left.
    static constexpr uint32_t ARABIC_CODE_PAGE = 1256;
    static constexpr float DEFAULT_LIMIT_WIDTH = 1600.0f;
    // The line height when the font has no blank.
    static constexpr uint16_t DEFAULT_LINE_HEIGHT = 12;
    static constexpr size_t EMOTICON_NAME_LENGTH = 1023;  // bytes
    static constexpr size_t EMOTICON_PATH_LENGTH = 255;
    // Quads one draw takes at most; a longer batch is drawn in parts.
    static constexpr uint32_t MAX_DRAW_QUADS = 4096;
    // Glyphs drawn at most (far beyond what a screen shows); the rest is left out with a log line.
    static constexpr uint32_t MAX_DRAWN_GLYPHS = 65536;

    struct SHyperlink {
        int16_t sx = 0;  // pixels along the line
        int16_t ex = 0;
        std::wstring text;  // the link's hidden data
    };
    struct SEmoticon {
        int16_t x = 0;                                   // pixels from the text's start
        CGraphicImageInstance* imageInstance = nullptr;  // owned, from its pool
    };
    using TCharacterInfo = CGraphicFontTexture::SCharacterInfo;

    CGraphicTextInstance();
    virtual ~CGraphicTextInstance();
    CGraphicTextInstance(const CGraphicTextInstance&) = delete;
    CGraphicTextInstance& operator=(const CGraphicTextInstance&) = delete;

    static CGraphicTextInstance* New();
    // Destroys the instance and gives it back to the pool.
    static void Delete(CGraphicTextInstance* instance);
    // Deletes every pooled instance (application shutdown).
    static void DestroySystem();

    // Empties the text and the layout (emoticon images go back to their pool), then the
    // defaults. The text colour is kept.
    void Destroy();

    // --- Settings: none lays the text out again, except a changed text at the next Update ---
    // Holds one reference to the font.
    void SetTextPointer(CGraphicText* font);
    CGraphicText* GetTextPointer() const { return m_font.GetPointer(); }
    // A negative length takes the text up to its terminator; null is the empty text.
    void SetValue(const char* text, int32_t length = -1);
    void SetValue(const std::string& text);
    const std::string& GetValue() const { return m_text; }
    // Glyphs of the old text colour take the new one (tagged runs keep theirs).
    void SetColor(DWORD color);
    void SetColorRGBA(float r, float g, float b, float a);
    void SetOutLineColor(float r, float g, float b, float a);
    DWORD GetColor() const { return m_textColor; }
    DWORD GetOutLineColor() const { return m_outlineColor; }
    void SetPosition(float x, float y, float z = 0.0f);
    void SetHorizontalAlign(uint8_t align) { m_hAlign = align; }
    void SetVerticalAlign(uint8_t align) { m_vAlign = align; }
    void SetLimitWidth(float width) { m_limitWidth = width; }
    // Kept for the owning window; the layout does not apply it.
    void SetMax(uint16_t max) { m_maxLength = max; }
    uint16_t GetMax() const { return m_maxLength; }
    void SetMultiLine(bool multiLine) { m_isMultiLine = multiLine; }
    void SetSecret(bool secret) { m_isSecret = secret; }
    void SetOutline(bool outline) { m_isOutline = outline; }
    // Stored only; drawing does not read it.
    void SetFeather(bool feather) { m_feather = feather ? 0.5f : 0.0f; }
    float GetFeather() const { return m_feather; }
    void ShowCursor() { m_isCursor = true; }
    void HideCursor() { m_isCursor = false; }

    // --- Queries ---
    // The layout as one line: the sum of the advances and the tallest glyph.
    void GetTextSize(int32_t* width, int32_t* height) const;
    uint8_t GetHorizontalAlign() const { return m_hAlign; }
    uint8_t GetVerticalAlign() const { return m_vAlign; }
    // The text lines the glyphs take at the limit width (at least 1).
    uint16_t GetTextLineCount() const;
    // Where the caret stands after that many glyphs, wrapped at the limit width.
    void GetCaretPosition(int32_t glyphCount, float* x, float* y) const;
    // The first glyph whose cell reaches past x (cells laid side by side), or -1.
    int32_t PixelPositionToCharacterPosition(int32_t x) const;
    bool IsUpdated() const { return m_isUpdate; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }

    // The laid-out glyphs, their colours, links and emoticons.
    const std::vector<const TCharacterInfo*>& GetGlyphs() const { return m_glyphs; }
    const std::vector<DWORD>& GetGlyphColors() const { return m_colors; }
    const std::vector<SHyperlink>& GetHyperlinks() const { return m_hyperlinks; }
    const std::vector<SEmoticon>& GetEmoticons() const { return m_emoticons; }

    // --- Layout and drawing ---
    // Lays the text out when it changed since the last layout (and a font is set).
    void Update();
    // Glyphs whose line lies above the clip rectangle's top are not drawn.
    void Render(const RECT* clip = nullptr);

    // --- Hyperlinks under the mouse (shared by every instance, valid within one frame) ---
    // The mouse in client pixels; forgets the current hyperlink.
    static void SetHyperlinkMousePosition(int32_t x, int32_t y);
    // The current hyperlink's data in the default code page, at most `size` bytes, without a
    // terminator; the number of bytes written, 0 when no hyperlink is under the mouse.
    static int32_t GetHyperlinkText(char* buffer, int32_t size);

    // --- The text editor the caret reads (null: no caret is drawn) ---
    static void SetCaretSource(const ITextCaretSource* source);

private:
    struct SLinkState;

    void Initialize();
    void ClearLayout();
    // Appends the glyph of the character in the colour; its advance (0 when the font has no
    // glyph for it).
    int32_t AppendCharacter(CGraphicFontTexture* fontTexture, uint16_t codePage, wchar_t character, DWORD color);
    void LayoutLeftToRight(CGraphicFontTexture* fontTexture, uint16_t codePage, std::wstring_view segment, DWORD* color,
                           int32_t* x);
    void LayoutRightToLeft(CGraphicFontTexture* fontTexture, uint16_t codePage, std::wstring_view segment, DWORD* color,
                           int32_t* x);
    // A left-to-right run: a whole left-to-right segment (`appended` null: links measured from
    // the left), or a run inside right-to-left text, whose links are counted in `appended` and
    // move right with every glyph laid out after them.
    void LayoutRun(CGraphicFontTexture* fontTexture, uint16_t codePage, std::wstring_view run, bool emoticons,
                   SLinkState& link, DWORD* color, int32_t* x, size_t* appended);
    // The emoticon "icon/<name>.tga" at x: its image and the blanks that reserve its room.
    void AppendEmoticon(CGraphicFontTexture* fontTexture, uint16_t codePage, std::wstring_view name, DWORD color,
                        int32_t* x);
    // One draw of the batched quads: one line's glyphs of one font page, in glyph order.
    struct SBatch {
        uint32_t firstVertex = 0;
        uint32_t quadCount = 0;
        uint32_t page = 0;
        float lineY = 0.0f;  // the pen's y on the line, for the clip
    };
    // What the batched vertices were made from besides the layout and its colours.
    struct SBatchSource {
        float sx = 0.0f, sy = 0.0f, z = 0.0f, left = 0.0f, limitWidth = 0.0f;
        bool multiLine = false;
        IDirect3DDevice8* device = nullptr;
        uint32_t deviceGeneration = 0;
        bool operator==(const SBatchSource&) const = default;
    };
    // Makes the batches and their vertices for the pen of the source; false when the buffers
    // cannot be had. One log line per layout.
    bool BuildBatches(const SBatchSource& source);
    // Grows the index buffer to the quads of the longest draw.
    bool ReserveIndices(uint32_t quads);
    // Every batch whose line lies below the clip's top.
    void DrawBatches(CGraphicFontTexture* fontTexture, const RECT* clip);
    void DestroyBatches();
    void RenderCaret(float left);
    void FindHyperlinkUnderMouse(uint32_t codePage);

    DWORD m_textColor = 0xFFFFFFFF;
    DWORD m_outlineColor = 0xFF000000;
    uint16_t m_textWidth = 0;
    uint16_t m_textHeight = 0;
    uint8_t m_hAlign = HORIZONTAL_ALIGN_LEFT;
    uint8_t m_vAlign = VERTICAL_ALIGN_TOP;
    uint16_t m_maxLength = 0;
    float m_limitWidth = DEFAULT_LIMIT_WIDTH;
    bool m_isCursor = false;
    bool m_isSecret = false;
    bool m_isMultiLine = false;
    bool m_isOutline = false;
    float m_feather = 0.5f;
    std::string m_text;
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    bool m_isUpdate = false;
    CReferencePointer<CGraphicText> m_font;
    std::vector<const TCharacterInfo*> m_glyphs;
    std::vector<DWORD> m_colors;
    std::vector<SHyperlink> m_hyperlinks;
    std::vector<SEmoticon> m_emoticons;

    std::vector<SBatch> m_batches;
    SBatchSource m_batchSource;
    bool m_isBatched = false;    // the batches show the current layout, colours and source
    bool m_batchLogged = false;  // a failure or the cap was logged for this layout
    CGraphicVertexBuffer m_vertexBuffer;
    CGraphicIndexBuffer m_indexBuffer;
    uint32_t m_vertexCapacity = 0;
    uint32_t m_indexQuads = 0;
};

// The number of blanks that reserve an emoticon's room: image width / (blank cell width - 1),
// one more when the remainder is above 1; 0 when the blank is 1 pixel wide or narrower.
int32_t GetEmoticonBlankCount(int32_t imageWidth, int32_t blankWidth);
