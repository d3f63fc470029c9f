/*
 * Lays out and draws one piece of text in a shared font. SetValue and the setters mark the layout
 * or batches stale. Update converts the byte string segment by segment at code-page markers,
 * expands colour, hyperlink and emoticon tags, and fills m_glyphs and m_colors side by side along
 * with hyperlink spans and emoticon images. Render builds vertex batches grouped by font page for
 * the current position, settings and device, then draws outline passes, the text and the caret,
 * and records the hyperlink under the mouse. Instances come from a shared pool through New and
 * Delete; the mouse position, current hyperlink and caret source are file-level state shared by
 * all instances.
 */
#include "engine/graphics/GraphicTextInstance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/base/DynamicPool.h"
#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/ArabicText.h"
#include "engine/graphics/CodePageText.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/TextTag.h"

namespace {

// Every instance comes from this one pool through New and goes back through Delete; DestroySystem
// tears the pool down.
CDynamicPool<CGraphicTextInstance> g_pool;
// Set by SetHyperlinkMousePosition. Each Render that has links tests them against this position
// and writes any match to g_currentHyperlink, which GetHyperlinkText reads.
int32_t g_mouseX = 0;
int32_t g_mouseY = 0;
std::wstring g_currentHyperlink;
// Not owned. It is set by SetCaretSource and consulted by every instance whose m_isCursor is on.
const ITextCaretSource* g_caretSource = nullptr;

constexpr wchar_t kBlank = L' ';
constexpr wchar_t kSecretCharacter = L'*';
constexpr DWORD kCaretColor = 0xFFFFFFFF;
// An alpha of 0x7F draws the composition box about half transparent over the text.
constexpr DWORD kCompositionColor = 0x7FFFFFFF;
constexpr DWORD kTargetClauseColor = 0xFFFF0000;
constexpr float kCaretWidth = 2.0f;
constexpr float kTargetClauseHeight = 2.0f;

// LINK_DATA gathers the hidden link text between the start tag and the first end tag. LINK_VISIBLE
// lays out the shown text until the next end tag closes the record.
enum ELinkState { LINK_NONE, LINK_DATA, LINK_VISIBLE };

BYTE PackChannel(float value) {
    if (!(value > 0.0f)) return 0;  // NaN too
    if (value >= 1.0f) return 255;
    // Rounded to the nearest step: 0.5 gives 128.
    return static_cast<BYTE>(value * 255.0f + 0.5f);
}

// Packed as A8R8G8B8, so (1, 0.5, 0, 1) gives 0xFFFF8000.
DWORD PackColor(float r, float g, float b, float a) {
    return (static_cast<DWORD>(PackChannel(a)) << 24) | (static_cast<DWORD>(PackChannel(r)) << 16) |
           (static_cast<DWORD>(PackChannel(g)) << 8) | PackChannel(b);
}

// Truncated towards zero; false when the value has no 32-bit integer.
bool TruncateToInt(float value, int32_t* result) {
    // The negated test also rejects NaN, as well as values at or beyond plus or minus 2^31.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return false;
    *result = static_cast<int32_t>(value);
    return true;
}

int32_t AddClamped(int32_t a, int32_t b) {
    // The addition is done in 64 bits, so INT32_MAX + 1 clamps to INT32_MAX instead of wrapping.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A TEXT_TAG_TAG tag is shown as a literal '|'; plain text keeps its own character.
wchar_t VisibleCharacter(ETextTag tag, wchar_t plain) { return tag == TEXT_TAG_TAG ? L'|' : plain; }

}  // namespace

// The hyperlink and emoticon state of one code-page segment.
struct CGraphicTextInstance::SLinkState {
    ELinkState state = LINK_NONE;
    // The visible span of the current link. sx is set when the data ends, and ex grows with each
    // glyph laid out until the closing tag stores the record.
    SHyperlink record;
    std::wstring data;
    bool emoticon = false;
    std::wstring emoticonName;
};

// Counts the blanks that cover an image, taking each blank as one pixel narrower than it is; a
// remainder over one pixel adds one more blank. With 5-pixel blanks the step is 4: a 20-pixel
// image needs 5 blanks, 21 still needs 5 (remainder 1), and 22 needs 6.
int32_t GetEmoticonBlankCount(int32_t imageWidth, int32_t blankWidth) {
    if (blankWidth <= 1 || imageWidth <= 0) return 0;
    const int32_t step = blankWidth - 1;
    return imageWidth / step + (imageWidth % step > 1 ? 1 : 0);
}

CGraphicTextInstance::CGraphicTextInstance() { Initialize(); }

CGraphicTextInstance::~CGraphicTextInstance() { Destroy(); }

// Paired with Delete, which calls Destroy before handing the object back to the pool.
CGraphicTextInstance* CGraphicTextInstance::New() { return g_pool.Alloc(); }

void CGraphicTextInstance::Delete(CGraphicTextInstance* instance) {
    if (!instance) return;
    instance->Destroy();
    g_pool.Free(instance);
}

void CGraphicTextInstance::DestroySystem() { g_pool.Destroy(); }

// Resets the settings only. Destroy clears the text, layout and buffers before calling this, and
// the constructor calls it on a fresh object.
void CGraphicTextInstance::Initialize() {
    m_font.Release();
    m_hAlign = HORIZONTAL_ALIGN_LEFT;
    m_vAlign = VERTICAL_ALIGN_TOP;
    m_maxLength = 0;
    m_limitWidth = DEFAULT_LIMIT_WIDTH;
    m_isCursor = false;
    m_isSecret = false;
    m_isMultiLine = false;
    m_isOutline = false;
    m_feather = 0.5f;
    m_isUpdate = false;
    m_textWidth = 0;
    m_textHeight = 0;
    m_position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_outlineColor = 0xFF000000;
}

// m_glyphs and m_colors stay the same length because AppendCharacter pushes to both. The emoticon
// images are owned here and go back through CGraphicImageInstance::Delete.
void CGraphicTextInstance::ClearLayout() {
    m_isBatched = false;
    m_batchLogged = false;
    m_glyphs.clear();
    m_colors.clear();
    m_hyperlinks.clear();
    for (const SEmoticon& emoticon : m_emoticons) CGraphicImageInstance::Delete(emoticon.imageInstance);
    m_emoticons.clear();
}

void CGraphicTextInstance::Destroy() {
    m_text.clear();
    ClearLayout();
    DestroyBatches();
    Initialize();
}

void CGraphicTextInstance::SetTextPointer(CGraphicText* font) { m_font.SetPointer(font); }

void CGraphicTextInstance::SetValue(const char* text, int32_t length) {
    if (!text) {
        SetValue(std::string());
        return;
    }
    // A negative length means the text ends at its first zero. Otherwise exactly length bytes are
    // copied, embedded zeros included.
    SetValue(length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length)));
}

void CGraphicTextInstance::SetValue(const std::string& text) {
    // An unchanged string keeps the current layout; any change makes the next Update rebuild it.
    if (text == m_text) return;
    m_text = text;
    m_isUpdate = false;
}

void CGraphicTextInstance::SetColor(DWORD color) {
    if (color == m_textColor) return;
    // Only glyphs whose colour equals the old default follow the change, so colours set by tags
    // stay. Clearing m_isBatched makes the next Render rewrite the vertex colours.
    for (DWORD& glyphColor : m_colors) {
        if (glyphColor == m_textColor) glyphColor = color;
    }
    m_textColor = color;
    m_isBatched = false;
}

void CGraphicTextInstance::SetColorRGBA(float r, float g, float b, float a) { SetColor(PackColor(r, g, b, a)); }

void CGraphicTextInstance::SetOutLineColor(float r, float g, float b, float a) {
    m_outlineColor = PackColor(r, g, b, a);
}

void CGraphicTextInstance::SetPosition(float x, float y, float z) { m_position = D3DXVECTOR3(x, y, z); }

void CGraphicTextInstance::GetTextSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_textWidth;
    if (height) *height = m_textHeight;
}

uint16_t CGraphicTextInstance::GetTextLineCount() const {
    uint16_t lines = 1;
    float lineWidth = 0.0f;
    for (const TCharacterInfo* glyph : m_glyphs) {
        if (m_limitWidth < static_cast<float>(glyph->width) + lineWidth) {
            if (lines < std::numeric_limits<uint16_t>::max()) ++lines;
            lineWidth = 0.0f;
        }
        lineWidth += glyph->advance;
    }
    return lines;
}

void CGraphicTextInstance::GetCaretPosition(int32_t glyphCount, float* x, float* y) const {
    // A zero or negative count puts the caret at the start; a count past the layout stops at its
    // end.
    const size_t count = glyphCount <= 0 ? 0 : std::min(static_cast<size_t>(glyphCount), m_glyphs.size());
    float caretX = 0.0f;
    float caretY = 0.0f;
    int16_t tallest = 0;
    for (size_t i = 0; i < count; ++i) {
        const TCharacterInfo& glyph = *m_glyphs[i];
        // tallest is never reset, so each wrap moves the caret down by the tallest glyph met so
        // far.
        if (m_limitWidth < static_cast<float>(glyph.width) + caretX) {
            caretX = 0.0f;
            caretY += static_cast<float>(tallest);
        }
        caretX += glyph.advance;
        tallest = std::max(tallest, glyph.height);
    }
    if (x) *x = caretX;
    if (y) *y = caretY;
}

int32_t CGraphicTextInstance::PixelPositionToCharacterPosition(int32_t x) const {
    // Sums glyph widths, not advances, in 64 bits and returns the first glyph whose right edge
    // lies past x, or -1 when x is at or beyond the total. With widths 10 and 12, x = 9 gives 0, x
    // = 10 gives 1 and x = 22 gives -1.
    int64_t cells = 0;
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        cells += m_glyphs[i]->width;
        if (x < cells) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CGraphicTextInstance::AppendCharacter(CGraphicFontTexture* fontTexture, uint16_t codePage, wchar_t character,
                                              DWORD color) {
    // A character the font texture has no entry for is skipped and adds no width.
    const TCharacterInfo* glyph = fontTexture->GetCharacterInfo(codePage, character);
    if (!glyph) return 0;
    m_colors.push_back(color);
    m_glyphs.push_back(glyph);
    // The fraction of each advance is dropped as it is added, so the width is a sum of whole
    // pixels.
    m_textWidth = static_cast<uint16_t>(static_cast<int32_t>(static_cast<float>(m_textWidth) + glyph->advance));
    if (glyph->height > m_textHeight) m_textHeight = static_cast<uint16_t>(glyph->height);
    return static_cast<int32_t>(glyph->advance);
}

void CGraphicTextInstance::Update() {
    // Lays out once per text change; SetValue clears m_isUpdate to ask for another layout.
    if (m_isUpdate) return;
    CGraphicText* font = m_font.GetPointer();
    if (!font) {
        // "CGraphicTextInstance::Update - 폰트가 설정되지 않았습니다\n"
        TraceFormat(
            "CGraphicTextInstance::Update - \xC6\xF9\xC6\xAE\xB0\xA1 \xBC\xB3\xC1\xA4\xB5\xC7\xC1\xF6 "
            "\xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4\xD9\n");
        return;
    }
    // A font that is not loaded yet leaves m_isUpdate false, so the layout is tried again on the
    // next call.
    if (font->IsEmpty()) return;

    CGraphicFontTexture* fontTexture = font->GetFontTexturePointer();
    uint32_t codePage = GetDefaultCodePage();
    const TCharacterInfo* blank = fontTexture->GetCharacterInfo(static_cast<uint16_t>(codePage), kBlank);
    // The blank glyph's height is the least text height; DEFAULT_LINE_HEIGHT is used when the font
    // has no blank or its blank has no height.
    const uint16_t lineHeight = blank && blank->height > 0 ? static_cast<uint16_t>(blank->height) : DEFAULT_LINE_HEIGHT;

    ClearLayout();
    m_textHeight = lineHeight;
    m_textWidth = 0;

    // Colour and x carry across segments, so a colour tag in one code page still applies after a
    // marker.
    DWORD color = m_textColor;
    int32_t x = 0;  // the running width of the whole layout
    const std::string_view text = m_text;
    size_t position = 0;
    while (position < text.size()) {
        const std::string_view rest = text.substr(position);
        // Each segment runs up to the next code-page marker and is converted with the code page in
        // force; the marker then switches the code page for the rest of the text.
        const size_t marker = FindCodePageMarker(rest);
        const std::wstring segment = ConvertToWide(codePage, rest.substr(0, marker));
        const uint16_t segmentCodePage = static_cast<uint16_t>(codePage);
        // Secret text shows one asterisk per converted character, tag characters included, because
        // no tags are read in this branch.
        if (m_isSecret) {
            for (size_t i = 0; i < segment.size(); ++i) {
                x += AppendCharacter(fontTexture, segmentCodePage, kSecretCharacter, color);
            }
        } else if (codePage == ARABIC_CODE_PAGE) {
            LayoutRightToLeft(fontTexture, segmentCodePage, segment, &color, &x);
        } else {
            LayoutLeftToRight(fontTexture, segmentCodePage, segment, &color, &x);
        }
        // With no marker left, this segment ran to the end of the text.
        if (marker >= rest.size()) break;
        codePage = GetCodePageFromMarker(rest.substr(marker));
        // Skips past the segment and its marker. With a marker at offset 5, the next segment
        // starts at 5 + CODE_PAGE_MARKER_LENGTH.
        position += marker + CODE_PAGE_MARKER_LENGTH;
    }

    // UpdateTexture is called once, after every glyph of the text has been asked for.
    fontTexture->UpdateTexture();
    m_isUpdate = true;
}

void CGraphicTextInstance::LayoutLeftToRight(CGraphicFontTexture* fontTexture, uint16_t codePage,
                                             std::wstring_view segment, DWORD* color, int32_t* x) {
    // Each segment gets fresh link state, so a hyperlink or emoticon still open at a code-page
    // marker is dropped.
    SLinkState link;
    LayoutRun(fontTexture, codePage, segment, true, link, color, x, nullptr);
}

void CGraphicTextInstance::LayoutRightToLeft(CGraphicFontTexture* fontTexture, uint16_t codePage,
                                             std::wstring_view segment, DWORD* color, int32_t* x) {
    // Shaping runs first, so the joined forms decide which characters count as Arabic below.
    const std::wstring shaped = ShapeArabicText(segment);
    const std::wstring_view text = shaped;
    const int32_t count = static_cast<int32_t>(text.size());
    if (count == 0) return;

    SLinkState link;
    // Counts the links this segment has pushed. Their spans are measured from the right end, and
    // every glyph laid down after them moves them further along.
    size_t appended = 0;  // links appended by this segment
    // A character met in right-to-left order: mirrored, and further from the right end for
    // every link already laid out.
    const auto appendMirrored = [&](wchar_t character) {
        const int32_t advance = AppendCharacter(fontTexture, codePage, MirrorCharacter(character), *color);
        *x += advance;
        link.record.ex = static_cast<int16_t>(link.record.ex + advance);
        for (size_t i = m_hyperlinks.size() - appended; i < m_hyperlinks.size(); ++i) {
            m_hyperlinks[i].sx = static_cast<int16_t>(m_hyperlinks[i].sx + advance);
            m_hyperlinks[i].ex = static_cast<int16_t>(m_hyperlinks[i].ex + advance);
        }
    };

    // The string is walked from its end. Runs of characters that are neither Arabic nor neutral,
    // such as Latin words or digits, are gathered and laid out as a block in their own order.
    // Every other character is mirrored and appended one at a time.
    bool inRun = !IsNeutralCharacter(text[count - 1]);
    int32_t runEnd = count - 1;
    for (int32_t i = count - 1; i >= 0; --i) {
        const wchar_t character = text[i];
        if (!inRun) {
            // Outside a run, a character that is neither Arabic nor neutral opens a run ending at
            // i.
            if (!IsArabicForm(character) && !IsNeutralCharacter(character)) {
                runEnd = i;
                inRun = true;
            } else {
                appendMirrored(character);
            }
            continue;
        }
        // Inside a run, an Arabic form ends it. A neutral character other than '|' ends it only
        // when the nearest non-blank character before it is Arabic, or the character right after
        // it is Arabic or '|'.
        bool endsRun = IsArabicForm(character);
        if (!endsRun && IsNeutralCharacter(character) && character != L'|' && i > 0) {
            int32_t before = i - 1;
            while (before > 0 && IsBlankCharacter(text[before])) --before;
            const bool arabicBefore = IsArabicForm(text[before]);
            const bool arabicAfter = i + 1 < count && (IsArabicForm(text[i + 1]) || text[i + 1] == L'|');
            endsRun = arabicBefore || arabicAfter;
        }
        if (endsRun) {
            // The run text[i + 1 .. runEnd] is laid out in reading order with emoticons allowed,
            // and then the character that ended it is mirrored and added.
            LayoutRun(fontTexture, codePage, text.substr(i + 1, runEnd - i), true, link, color, x, &appended);
            appendMirrored(character);
            inRun = false;
        }
    }
    // A run that reaches the start of the string is laid out with emoticon tags ignored.
    if (inRun) LayoutRun(fontTexture, codePage, text.substr(0, runEnd + 1), false, link, color, x, &appended);
}

void CGraphicTextInstance::LayoutRun(CGraphicFontTexture* fontTexture, uint16_t codePage, std::wstring_view run,
                                     bool emoticons, SLinkState& link, DWORD* color, int32_t* x, size_t* appended) {
    // Reads one tag or character at a time, with ReadTextTag giving its length. At least one
    // character is always consumed, so a zero length cannot stall the loop.
    size_t index = 0;
    while (index < run.size()) {
        int32_t length = 1;
        std::wstring_view digits;
        const ETextTag tag = ReadTextTag(run.substr(index), &length, &digits);
        switch (tag) {
            case TEXT_TAG_PLAIN:
            case TEXT_TAG_TAG: {
                const wchar_t character = VisibleCharacter(tag, run[index]);
                // Hidden link data and emoticon names collect characters instead of drawing them.
                if (link.state == LINK_DATA) {
                    link.data += character;
                } else if (emoticons && link.emoticon) {
                    link.emoticonName += character;
                } else {
                    const int32_t advance = AppendCharacter(fontTexture, codePage, character, *color);
                    *x += advance;
                    link.record.ex = static_cast<int16_t>(link.record.ex + advance);
                    // In right-to-left layout, the links this segment has already pushed move
                    // along by each advance, as in appendMirrored.
                    const size_t shifted = appended ? *appended : 0;
                    for (size_t i = m_hyperlinks.size() - shifted; i < m_hyperlinks.size(); ++i) {
                        m_hyperlinks[i].sx = static_cast<int16_t>(m_hyperlinks[i].sx + advance);
                        m_hyperlinks[i].ex = static_cast<int16_t>(m_hyperlinks[i].ex + advance);
                    }
                }
                break;
            }
            case TEXT_TAG_COLOR:
                *color = ReadTagColor(digits);
                break;
            case TEXT_TAG_RESTORE_COLOR:
                *color = m_textColor;
                break;
            case TEXT_TAG_HYPERLINK_START:
                link.state = LINK_DATA;
                link.data.clear();
                break;
            case TEXT_TAG_HYPERLINK_END:
                if (link.state == LINK_DATA) {
                    link.state = LINK_VISIBLE;
                    // Right-to-left links are measured from the right end as glyphs follow.
                    link.record.sx = static_cast<int16_t>(appended ? 0 : *x);
                    link.record.ex = link.record.sx;
                } else {
                    // The closing end tag stores the hidden data as the link's text.
                    link.record.text = link.data;
                    m_hyperlinks.push_back(link.record);
                    if (appended) ++*appended;
                    link.state = LINK_NONE;
                    link.data.clear();
                }
                break;
            case TEXT_TAG_EMOTICON_START:
                // With emoticons off, emoticon tags are skipped and the name characters are laid
                // out as ordinary text.
                if (emoticons) {
                    link.emoticon = true;
                    link.emoticonName.clear();
                }
                break;
            case TEXT_TAG_EMOTICON_END:
                if (emoticons) {
                    AppendEmoticon(fontTexture, codePage, link.emoticonName, *color, x);
                    link.emoticon = false;
                    link.emoticonName.clear();
                }
                break;
        }
        index += static_cast<size_t>(std::max(length, 1));
    }
}

void CGraphicTextInstance::AppendEmoticon(CGraphicFontTexture* fontTexture, uint16_t codePage, std::wstring_view name,
                                          DWORD color, int32_t* x) {
    // The name is cut at its first zero and at EMOTICON_NAME_LENGTH bytes; snprintf then keeps the
    // path within EMOTICON_PATH_LENGTH characters.
    std::string narrowName = ConvertToNarrow(GetDefaultCodePage(), name);
    narrowName.resize(std::min({narrowName.size(), EMOTICON_NAME_LENGTH, std::strlen(narrowName.c_str())}));
    char path[EMOTICON_PATH_LENGTH + 1];
    std::snprintf(path, sizeof path, "icon/%s.tga", narrowName.c_str());

    CResourceManager* resources = CResourceManager::InstancePtr();
    // When the file does not exist, the emoticon is dropped and no room is reserved for it.
    if (!resources || !resources->IsFileExist(path)) return;
    // A blank of one pixel or none cannot reserve the room (the emoticon is dropped).
    const TCharacterInfo* blank = fontTexture->GetCharacterInfo(codePage, kBlank);
    if (!blank || blank->width <= 1) return;
    CResource* resource = resources->GetResourcePointer(path);
    if (!resource || !resource->IsType(CGraphicImage::Type())) return;

    CGraphicImageInstance* image = CGraphicImageInstance::New();
    image->SetImagePointer(static_cast<CGraphicImage*>(resource));
    // The image is recorded at the x where its blanks begin; Render adds the left edge of the
    // text.
    m_emoticons.push_back({static_cast<int16_t>(*x), image});
    const int32_t blanks = GetEmoticonBlankCount(image->GetWidth(), blank->width);
    for (int32_t i = 0; i < blanks; ++i) *x += AppendCharacter(fontTexture, codePage, kBlank, color);
}

bool CGraphicTextInstance::BuildBatches(const SBatchSource& source) {
    // The glyphs drawn: all of them on several lines, else those before the first that would
    // end past the limit.
    size_t drawn = m_glyphs.size();
    if (!source.multiLine) {
        float cx = source.sx;
        for (size_t i = 0; i < m_glyphs.size(); ++i) {
            // Single-line text stops at the first glyph whose width would end past limitWidth,
            // measured from source.left, which is the unaligned position.
            if (static_cast<float>(m_glyphs[i]->width) + cx - source.left > source.limitWidth) {
                drawn = i;
                break;
            }
            cx += m_glyphs[i]->advance;
        }
    }
    // Caps the glyph count and logs only once; m_batchLogged stops the message from repeating
    // every frame until the layout is cleared.
    if (drawn > MAX_DRAWN_GLYPHS) {
        if (!std::exchange(m_batchLogged, true))
            TraceError("CGraphicTextInstance::Render: %zu glyphs, only the first %u are drawn", drawn,
                       MAX_DRAWN_GLYPHS);
        drawn = MAX_DRAWN_GLYPHS;
    }
    m_batches.clear();
    if (drawn == 0) return true;

    // Four vertices per glyph. The buffer grows in powers of two from 64, so 100 glyphs (400
    // vertices) get 512.
    const uint32_t vertexCount = static_cast<uint32_t>(drawn) * 4;
    if (m_vertexBuffer.IsEmpty() || vertexCount > m_vertexCapacity) {
        uint32_t capacity = 64;
        while (capacity < vertexCount) capacity *= 2;
        // The capacity is zeroed before Create, so a failed Create leaves no capacity recorded.
        m_vertexCapacity = 0;
        if (!m_vertexBuffer.Create(static_cast<int32_t>(capacity), CGraphicBase::PDT_VERTEX_FVF,
                                   D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_SYSTEMMEM)) {
            if (!std::exchange(m_batchLogged, true))
                TraceError("CGraphicTextInstance::Render: no vertex buffer for %zu glyphs", drawn);
            return false;
        }
        m_vertexCapacity = capacity;
    }
    BYTE* bytes = nullptr;
    if (FAILED(
            m_vertexBuffer.GetD3DVertexBuffer()->Lock(0, vertexCount * sizeof(SPDTVertex), &bytes, D3DLOCK_DISCARD))) {
        if (!std::exchange(m_batchLogged, true))
            TraceError("CGraphicTextInstance::Render: cannot lock the vertex buffer");
        return false;
    }
    SPDTVertex* vertices = reinterpret_cast<SPDTVertex*>(bytes);

    // Line by line with the pen's rule; within a line, page by page in ascending order, each
    // page's glyphs in their order. The pen is walked again per page, so every glyph gets the
    // x the walk over the whole line gives it.
    uint32_t written = 0;
    uint32_t longest = 0;
    size_t begin = 0;
    float cy = source.sy;
    // A first glyph wider than the limit leaves the first line empty.
    if (static_cast<float>(m_glyphs[0]->width) + source.sx - source.left > source.limitWidth)
        cy += static_cast<float>(m_glyphs[0]->height);
    while (begin < drawn) {
        // A line always takes at least one glyph, so a glyph wider than the limit still gets a
        // line of its own and the loop moves on.
        size_t end = begin + 1;
        float cx = source.sx + m_glyphs[begin]->advance;
        while (end < drawn && !(static_cast<float>(m_glyphs[end]->width) + cx - source.left > source.limitWidth)) {
            cx += m_glyphs[end]->advance;
            ++end;
        }
        uint32_t page = UINT32_MAX;
        // The page is the low 16 bits of the glyph index, and the smallest page on the line is
        // drawn first.
        for (size_t i = begin; i < end; ++i) page = std::min<uint32_t>(page, static_cast<uint16_t>(m_glyphs[i]->index));
        // Each pass writes the glyphs of one page and finds the next larger page present. A line
        // holding pages 2 and 0 gives two batches, page 0 first and then page 2.
        while (page != UINT32_MAX) {
            SBatch batch;
            batch.firstVertex = written * 4;
            batch.page = page;
            batch.lineY = cy;
            uint32_t next = UINT32_MAX;
            float x = source.sx;
            for (size_t i = begin; i < end; ++i) {
                const TCharacterInfo& glyph = *m_glyphs[i];
                const uint32_t glyphPage = static_cast<uint16_t>(glyph.index);
                if (glyphPage == page) {
                    const float x0 = x - 0.5f;
                    const float y0 = cy - 0.5f;
                    const float x1 = x0 + static_cast<float>(glyph.width);
                    const float y1 = y0 + static_cast<float>(glyph.height);
                    const DWORD color = m_colors[i];
                    SPDTVertex* quad = vertices + static_cast<size_t>(written) * 4;
                    // Corners in the order top-left, bottom-left, top-right, bottom-right, which
                    // is the order the pattern from ReserveIndices expects.
                    quad[0] = {{x0, y0, source.z}, color, {glyph.left, glyph.top}};
                    quad[1] = {{x0, y1, source.z}, color, {glyph.left, glyph.bottom}};
                    quad[2] = {{x1, y0, source.z}, color, {glyph.right, glyph.top}};
                    quad[3] = {{x1, y1, source.z}, color, {glyph.right, glyph.bottom}};
                    ++written;
                    ++batch.quadCount;
                } else if (glyphPage > page && glyphPage < next) {
                    next = glyphPage;
                }
                x += glyph.advance;
            }
            longest = std::max(longest, batch.quadCount);
            m_batches.push_back(batch);
            page = next;
        }
        // The glyph that starts the next line moves the pen down by its own height.
        if (end < drawn) cy += static_cast<float>(m_glyphs[end]->height);
        begin = end;
    }
    m_vertexBuffer.GetD3DVertexBuffer()->Unlock();
    // Indices are reserved for the largest batch, up to MAX_DRAW_QUADS; DrawBatches draws longer
    // batches in pieces.
    return ReserveIndices(std::min(longest, MAX_DRAW_QUADS));
}

bool CGraphicTextInstance::ReserveIndices(uint32_t quads) {
    // The index pattern does not depend on the vertices, so indices that are already large enough
    // are reused.
    if (!m_indexBuffer.IsEmpty() && quads <= m_indexQuads) return true;
    // Powers of two from 16: 20 quads get 32, which is 192 indices.
    uint32_t capacity = 16;
    while (capacity < quads) capacity *= 2;
    m_indexQuads = 0;
    void* data = nullptr;
    if (!m_indexBuffer.Create(static_cast<int32_t>(capacity * 6), D3DFMT_INDEX16) || !m_indexBuffer.Lock(&data)) {
        if (!std::exchange(m_batchLogged, true))
            TraceError("CGraphicTextInstance::Render: no index buffer for %u quads", capacity);
        // A failed create or lock destroys the buffer, so the next call starts again from nothing.
        m_indexBuffer.Destroy();
        return false;
    }
    // Each quad as the two triangles its strip would make: (0, 1, 2) and (2, 1, 3).
    WORD* indices = static_cast<WORD*>(data);
    for (uint32_t quad = 0; quad < capacity; ++quad) {
        const WORD first = static_cast<WORD>(quad * 4);
        const WORD corners[6] = {first,
                                 static_cast<WORD>(first + 1),
                                 static_cast<WORD>(first + 2),
                                 static_cast<WORD>(first + 2),
                                 static_cast<WORD>(first + 1),
                                 static_cast<WORD>(first + 3)};
        std::memcpy(indices + static_cast<size_t>(quad) * 6, corners, sizeof corners);
    }
    m_indexBuffer.Unlock();
    m_indexQuads = capacity;
    return true;
}

void CGraphicTextInstance::DrawBatches(CGraphicFontTexture* fontTexture, const RECT* clip) {
    CStateManager& states = CStateManager::Instance();
    states.SetStreamSource(0, m_vertexBuffer.GetD3DVertexBuffer(), sizeof(SPDTVertex));
    for (const SBatch& batch : m_batches) {
        // With a clip rectangle, batches whose line y is not below clip->top are skipped.
        if (clip && !(static_cast<float>(clip->top) < batch.lineY)) continue;
        fontTexture->SelectTexture(batch.page);
        states.SetTexture(0, fontTexture->GetD3DTexture());
        // A batch longer than the index buffer is drawn in slices of m_indexQuads quads. With 16
        // reserved, a 40-quad batch would draw 16, 16 and 8.
        for (uint32_t done = 0; done < batch.quadCount; done += m_indexQuads) {
            const uint32_t quads = std::min(batch.quadCount - done, m_indexQuads);
            // The base vertex index shifts every index by the slice's first vertex, so one pattern
            // starting at 0 serves every batch.
            states.SetIndices(m_indexBuffer.GetD3DIndexBuffer(), batch.firstVertex + done * 4);
            states.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, quads * 4, 0, quads * 2);
        }
    }
}

// Frees the device buffers and marks the batches stale; this runs when the device changes and from
// Destroy.
void CGraphicTextInstance::DestroyBatches() {
    m_batches.clear();
    m_isBatched = false;
    m_batchLogged = false;
    m_vertexBuffer.Destroy();
    m_indexBuffer.Destroy();
    m_vertexCapacity = 0;
    m_indexQuads = 0;
}

void CGraphicTextInstance::Render(const RECT* clip) {
    CGraphicText* font = m_font.GetPointer();
    CStateManager* states = CStateManager::InstancePtr();
    // Nothing is drawn before the first completed Update.
    if (!m_isUpdate || !font || !states) return;
    CGraphicFontTexture* fontTexture = font->GetFontTexturePointer();
    const uint32_t codePage = GetDefaultCodePage();

    float sx = m_position.x;
    // The text is drawn one pixel below its position.
    float sy = m_position.y + 1.0f;
    float shift = 0.0f;
    // Right-to-left text is placed so that it ends at the position: left alignment shifts it by
    // the whole width, centre by half, and right not at all. Left-to-right text shifts by half for
    // centre and by the whole width for right. The halves are whole numbers, so a width of 101
    // shifts by 50.
    if (codePage == ARABIC_CODE_PAGE) {
        if (m_hAlign == HORIZONTAL_ALIGN_LEFT)
            shift = m_textWidth;
        else if (m_hAlign == HORIZONTAL_ALIGN_CENTER)
            shift = m_textWidth / 2;
    } else {
        if (m_hAlign == HORIZONTAL_ALIGN_CENTER)
            shift = m_textWidth / 2;
        else if (m_hAlign == HORIZONTAL_ALIGN_RIGHT)
            shift = m_textWidth;
    }

    // Emoticons first. Alignment does not move them in left-to-right text; right-to-left text
    // is drawn ending at the position and its layout counts x from the left of what is shown,
    // so there they go over the blanks reserved for them.
    const float emoticonLeft = codePage == ARABIC_CODE_PAGE ? sx - shift : sx;
    for (const SEmoticon& emoticon : m_emoticons) {
        if (!emoticon.imageInstance) continue;
        // Each image's centre sits about 7 pixels below the text top, with half its height taken
        // as a whole number.
        emoticon.imageInstance->SetPosition(emoticonLeft + static_cast<float>(emoticon.x),
                                            sy + 7.0f - static_cast<float>(emoticon.imageInstance->GetHeight() / 2));
        emoticon.imageInstance->Render();
    }

    sx -= shift;
    // Vertical alignment moves the glyphs but not the emoticons, which were already placed above.
    if (m_vAlign == VERTICAL_ALIGN_CENTER)
        sy -= m_textHeight / 2;
    else if (m_vAlign == VERTICAL_ALIGN_BOTTOM)
        sy -= m_textHeight;

    SBatchSource source;
    source.sx = sx;
    source.sy = sy;
    source.z = m_position.z;
    source.left = m_position.x;
    source.limitWidth = m_limitWidth;
    source.multiLine = m_isMultiLine;
    source.device = CGraphicBase::Device;
    source.deviceGeneration = CGraphicBase::DeviceGeneration;
    // Batches are rebuilt only when the source differs from the last build or after the layout or
    // colour marked them stale.
    if (!m_isBatched || !(source == m_batchSource)) {
        // Buffers of another device are never bound to this one.
        if (source.device != m_batchSource.device || source.deviceGeneration != m_batchSource.deviceGeneration)
            DestroyBatches();
        m_batchSource = source;
        m_isBatched = BuildBatches(source);
        if (!m_isBatched) m_batches.clear();
    }

    // Alpha blending uses the glyph alpha. Fog and lighting are turned off so the vertex colours
    // show as given, and their previous values are put back at the end.
    states->SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states->SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const DWORD fog = states->GetRenderState(D3DRS_FOGENABLE);
    const DWORD lighting = states->GetRenderState(D3DRS_LIGHTING);
    states->SetRenderState(D3DRS_FOGENABLE, FALSE);
    states->SetRenderState(D3DRS_LIGHTING, FALSE);
    states->SetVertexShader(CGraphicBase::PDT_VERTEX_FVF);
    // Texture colour and alpha are multiplied by the second argument: the texture factor for the
    // outline passes and the diffuse colour for the text.
    states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

    if (m_isOutline && !m_batches.empty()) {
        // The same quads moved one pixel left, right, up and down, in the outline colour.
        D3DXMATRIX world;
        states->GetTransform(D3DTS_WORLD, &world);
        const DWORD factor = states->GetRenderState(D3DRS_TEXTUREFACTOR);
        states->SetRenderState(D3DRS_TEXTUREFACTOR, m_outlineColor);
        states->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        states->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        static constexpr float kOffsets[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
        for (const auto& offset : kOffsets) {
            D3DXMATRIX moved;
            D3DXMatrixTranslation(&moved, offset[0], offset[1], 0.0f);
            // The offset is applied before the current world transform, so it moves the text
            // within its own space.
            D3DXMatrixMultiply(&moved, &moved, &world);
            states->SetTransform(D3DTS_WORLD, &moved);
            DrawBatches(fontTexture, clip);
        }
        states->SetTransform(D3DTS_WORLD, &world);
        states->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    }
    states->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    if (!m_batches.empty()) DrawBatches(fontTexture, clip);

    if (m_isCursor && g_caretSource) {
        // For right-to-left text, the caret is measured from the left end of the text as shown.
        RenderCaret(codePage == ARABIC_CODE_PAGE ? m_position.x - m_textWidth : m_position.x);
    }

    states->RestoreRenderState(D3DRS_SRCBLEND);
    states->RestoreRenderState(D3DRS_DESTBLEND);
    states->SetRenderState(D3DRS_FOGENABLE, fog);
    states->SetRenderState(D3DRS_LIGHTING, lighting);

    // Hyperlinks are looked up after drawing, using the current mouse position.
    if (!m_hyperlinks.empty()) FindHyperlinkUnderMouse(codePage);
}

void CGraphicTextInstance::RenderCaret(float left) {
    CStateManager& states = CStateManager::Instance();
    const int32_t cursor = g_caretSource->GetCursorPosition();
    const int32_t compositionLength = g_caretSource->GetCompLen();
    const float z = m_position.z;

    float caretX = 0.0f;
    float caretY = 0.0f;
    GetCaretPosition(cursor, &caretX, &caretY);
    float x0 = left + caretX;
    float x1 = x0 + kCaretWidth;
    DWORD color = kCaretColor;
    // While composing, the box runs from the cursor to the end of the composition string in the
    // half-transparent colour, instead of a 2-pixel caret.
    if (compositionLength > 0) {
        float endX = 0.0f;
        GetCaretPosition(AddClamped(cursor, compositionLength), &endX, nullptr);
        x1 = left + endX;
        color = kCompositionColor;
    }
    float top = m_position.y + caretY;
    if (m_vAlign == VERTICAL_ALIGN_CENTER)
        top -= m_textHeight / 2;
    else if (m_vAlign == VERTICAL_ALIGN_BOTTOM)
        top -= m_textHeight;
    const float bottom = top + m_textHeight;
    RECT caretRect{};
    // The rectangle reported to the caret source is one pixel wide at the caret's left edge. It is
    // not reported when any coordinate has no 32-bit value.
    if (TruncateToInt(x0, &caretRect.left) && TruncateToInt(top, &caretRect.top) &&
        TruncateToInt(bottom, &caretRect.bottom)) {
        caretRect.right = caretRect.left + 1;
        g_caretSource->OnCaretPlaced(caretRect);
    }

    const SPDTVertex box[4] = {
        {{x0, top, z}, color, {0.0f, 0.0f}},
        {{x1, top, z}, color, {0.0f, 0.0f}},
        {{x0, bottom, z}, color, {0.0f, 0.0f}},
        {{x1, bottom, z}, color, {0.0f, 0.0f}},
    };
    states.SetTexture(0, nullptr);
    // The box's four vertices are streamed and then drawn with the shared fill-rectangle index
    // buffer.
    if (CGraphicBase::SetPDTStream(box, 4)) {
        CGraphicBase::SetDefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT);
        states.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }

    // The target clause of the composition, underlined.
    const int32_t clauseStart = g_caretSource->GetCompAttrStart();
    const int32_t clauseEnd = g_caretSource->GetCompAttrEnd();
    // There is no underline without a non-empty target clause.
    if (clauseStart >= clauseEnd) return;
    float startX = 0.0f;
    float endX = 0.0f;
    float endY = 0.0f;
    GetCaretPosition(AddClamped(cursor, clauseStart), &startX, nullptr);
    GetCaretPosition(AddClamped(cursor, clauseEnd), &endX, &endY);
    // The clause start and end are counted from the cursor. The bar sits just below the line that
    // holds the clause end and is kTargetClauseHeight pixels tall.
    const float lineX0 = m_position.x + startX;
    const float lineX1 = m_position.x + endX;
    const float lineY = m_position.y + endY + m_textHeight;
    const SPDTVertex bar[4] = {
        {{lineX0, lineY, z}, kTargetClauseColor, {0.0f, 0.0f}},
        {{lineX1, lineY, z}, kTargetClauseColor, {0.0f, 0.0f}},
        {{lineX0, lineY + kTargetClauseHeight, z}, kTargetClauseColor, {0.0f, 0.0f}},
        {{lineX1, lineY + kTargetClauseHeight, z}, kTargetClauseColor, {0.0f, 0.0f}},
    };
    // The two triangles (0, 2, 1) and (2, 3, 1) cover the bar's four corners.
    static constexpr WORD kBarIndices[6] = {0, 2, 1, 2, 3, 1};
    states.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kBarIndices, D3DFMT_INDEX16, bar, sizeof(SPDTVertex));
}

void CGraphicTextInstance::FindHyperlinkUnderMouse(uint32_t codePage) {
    int32_t mx = 0;
    int32_t my = 0;
    // Offsets of the mouse from the text position; if either has no 32-bit value, the search ends.
    if (!TruncateToInt(static_cast<float>(g_mouseX) - m_position.x, &mx) ||
        !TruncateToInt(static_cast<float>(g_mouseY) - m_position.y, &my)) {
        return;
    }
    // Right-to-left text lies to the left of its position, so x is mirrored and y is measured from
    // the bottom.
    if (codePage == ARABIC_CODE_PAGE) {
        mx = -mx;
        my = m_textHeight - my;
    }
    // Outside the text's box nothing is found, and g_currentHyperlink keeps whatever an earlier
    // instance set.
    if (mx < 0 || mx >= m_textWidth || my < 0 || my >= m_textHeight) return;
    for (const SHyperlink& link : m_hyperlinks) {
        // The first link whose half-open span [sx, ex) holds the x wins.
        if (link.sx <= mx && mx < link.ex) {
            g_currentHyperlink = link.text;
            return;
        }
    }
}

void CGraphicTextInstance::SetHyperlinkMousePosition(int32_t x, int32_t y) {
    g_mouseX = x;
    g_mouseY = y;
    // Clearing here lets the Render calls after it find the link again for the new position.
    g_currentHyperlink.clear();
}

int32_t CGraphicTextInstance::GetHyperlinkText(char* buffer, int32_t size) {
    if (g_currentHyperlink.empty() || !buffer || size <= 0) return 0;
    const std::string text = ConvertToNarrow(GetDefaultCodePage(), g_currentHyperlink);
    // No terminating zero is written; the result is the number of bytes copied, at most size.
    const size_t written = std::min(text.size(), static_cast<size_t>(size));
    std::memcpy(buffer, text.data(), written);
    return static_cast<int32_t>(written);
}

// The source is not owned and must outlive the instances that draw a caret with it.
void CGraphicTextInstance::SetCaretSource(const ITextCaretSource* source) { g_caretSource = source; }
