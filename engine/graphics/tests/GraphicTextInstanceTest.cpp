// Text instances over a recording device with fonts of fixed metrics (cell 10 x 16 pixels,
// advance 9, for every character not set otherwise): tags, links, secret text, code-page
// segments, right-to-left order, wrapping, clipping, alignment, the caret and the hyperlink
// under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/ArabicText.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/text/FixedFont.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

using TCharacterInfo = CGraphicTextInstance::TCharacterInfo;

// The fixture's text colour, and the colour of every glyph that no tag recolours.
constexpr DWORD kWhite = 0xFFFFFFFF;
// The fixed fonts move the pen 9 pixels per glyph, while each cell is 10 wide. Wrapping and pixel
// picking use the cell width, and layout width uses the advance.
constexpr float kAdvance = 9.0f;
constexpr float kCellWidth = 10.0f;
constexpr float kCellHeight = 16.0f;

// Stands in for the editor that owns the caret. The text reads the cursor and composition clause
// from it and reports the caret rectangle back through OnCaretPlaced. placed is mutable because
// that callback is const.
class FakeCaretSource final : public ITextCaretSource {
public:
    int32_t GetCursorPosition() const override { return cursor; }
    int32_t GetCompLen() const override { return compositionLength; }
    int32_t GetCompAttrStart() const override { return clauseStart; }
    int32_t GetCompAttrEnd() const override { return clauseEnd; }
    void OnCaretPlaced(const RECT& rect) const override { placed = rect; }

    int32_t cursor = 0;
    mutable RECT placed{0, 0, 0, 0};
    int32_t compositionLength = 0;
    int32_t clauseStart = 0;
    int32_t clauseEnd = 0;
};

// Each test gets a recording device, code page 1252, and one shared fixed-metrics font at 16
// pixels, referenced once and bound to m_text.
class TextInstanceTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        SetDefaultCodePage(1252);
        m_font = std::make_unique<CGraphicText>("face:16.fnt");
        m_font->AddReference();
        ASSERT_FALSE(m_font->IsEmpty());
        m_text.SetTextPointer(m_font.get());
        m_text.SetColor(kWhite);
        // The hyperlink mouse position is static. Parking it far off screen keeps a previous
        // test's position from hitting a link in this one.
        CGraphicTextInstance::SetHyperlinkMousePosition(-1000, -1000);
    }
    void TearDown() override {
        // m_text is destroyed before the font is released, because Destroy drops the instance's
        // own reference to it.
        m_text.Destroy();
        // The caret source is static and may point at an editor local to a finished test, so it is
        // unbound here.
        CGraphicTextInstance::SetCaretSource(nullptr);
        m_font->Release();
        m_font.reset();
        SetDefaultCodePage(0);
        GraphicDeviceFixture::TearDown();
    }

    CGraphicFontTexture* Texture() { return m_font->GetFontTexturePointer(); }
    // Expected glyph lists are built from the same font texture, so tests can compare info
    // pointers directly.
    const TCharacterInfo* Glyph(wchar_t c, uint16_t codePage = 1252) {
        return Texture()->GetCharacterInfo(codePage, c);
    }
    std::vector<const TCharacterInfo*> Glyphs(std::wstring_view characters, uint16_t codePage = 1252) {
        std::vector<const TCharacterInfo*> glyphs;
        for (wchar_t c : characters) glyphs.push_back(Glyph(c, codePage));
        return glyphs;
    }
    // SetValue alone does not lay the text out; only Update fills the glyphs, colours and links.
    void Lay(const std::string& text) {
        m_text.SetValue(text);
        m_text.Update();
    }
    // Renders inside a scene; the calls it made.
    void Render(CGraphicTextInstance& text, const RECT* clip = nullptr) {
        // The calls are cleared after Begin, so the recorded calls contain only those the text's
        // Render made.
        ASSERT_TRUE(CScreen::Begin());
        Device().ClearCalls();
        text.Render(clip);
        CScreen::End();
    }
    // The glyph draws: indexed draws from an index buffer of the text's own (images and the
    // caret draw with the device's default ones).
    std::vector<const RecordedCall*> GlyphDraws() {
        // Images and the caret draw with one of CGraphicBase's default index buffers. Excluding
        // those leaves only the glyph draws.
        std::vector<const RecordedCall*> draws;
        for (const RecordedCall* draw : Device().CallsOf(D3DCall::DrawIndexedPrimitive)) {
            const auto* indices = draw->state->indices;
            if (std::find(std::begin(CGraphicBase::DefaultIndexBuffers), std::end(CGraphicBase::DefaultIndexBuffers),
                          indices) == std::end(CGraphicBase::DefaultIndexBuffers))
                draws.push_back(draw);
        }
        return draws;
    }
    // Locks of the buffer since the calls were cleared.
    size_t LocksOf(const void* buffer) {
        size_t locks = 0;
        // Counting locks of one buffer shows how many times the quads were uploaded since the last
        // Render cleared the calls.
        for (const RecordedCall* lock : Device().CallsOf(D3DCall::Lock)) locks += lock->object == buffer ? 1 : 0;
        return locks;
    }
    // Every glyph quad drawn, in drawing order: its top-left corner where it reaches the
    // screen (through the world transform) and the colour it is drawn in (the texture factor
    // where the stage takes that, else the vertex colour).
    struct Quad {
        float x, y;
        DWORD color;
        bool operator==(const Quad&) const = default;
    };
    // Vertices come back in index order, six per quad. With the 0, 1, 2, 2, 1, 3 pattern, the
    // first of each six is corner 0, the top-left.
    std::vector<Quad> Quads() {
        std::vector<Quad> quads;
        for (const RecordedCall* draw : GlyphDraws()) {
            const DeviceState& state = *draw->state;
            const D3DXMATRIX world(state.GetTransform(D3DTS_WORLD));
            // The outline passes colour through the texture factor; the main pass uses each
            // vertex's diffuse colour.
            const bool factor = state.stageStates[0][D3DTSS_COLORARG2] == D3DTA_TFACTOR;
            const std::vector<SPDTVertex> vertices = draw->Vertices<SPDTVertex>();
            for (size_t i = 0; i + 6 <= vertices.size(); i += 6) {
                D3DXVECTOR3 corner;
                D3DXVec3TransformCoord(&corner, &vertices[i].position, &world);
                quads.push_back(
                    {corner.x, corner.y, factor ? state.renderStates[D3DRS_TEXTUREFACTOR] : vertices[i].diffuse});
            }
        }
        return quads;
    }

    text::ScopedFixedFonts m_fonts;
    std::unique_ptr<CGraphicText> m_font;
    CGraphicTextInstance m_text;
};

TEST_F(TextInstanceTest, TagsGiveTheGlyphsAndTheirColours) {
    struct Case {
        const char* text;
        const wchar_t* glyphs;
        std::vector<DWORD> colors;
    };
    // A bar before any letter but c, r, H, h, E or e is kept as text. An eight-digit colour is
    // read even when it is not valid hex, and then changes nothing. Nine characters are too short
    // for a colour and stay plain. Unclosed links and unknown emoticons add no glyphs.
    const Case cases[] = {
        {"a||b", L"a|b", {kWhite, kWhite, kWhite}},
        {"a|b", L"a|b", {kWhite, kWhite, kWhite}},
        {"|cff00ff00go|r x", L"go x", {0xFF00FF00, 0xFF00FF00, kWhite, kWhite}},
        {"|cffzz0000ab", L"ab", {kWhite, kWhite}},
        {"|c12345678", L"", {}},
        {"|c1234567", L"|c1234567", std::vector<DWORD>(9, kWhite)},  // fewer than ten characters: plain
        {"|cff0000ffopen", L"open", std::vector<DWORD>(4, 0xFF0000FF)},
        {"a|Esmile|eb", L"ab", {kWhite, kWhite}},  // no such emoticon: nothing of it is drawn
        {"|Hdata", L"", {}},                       // a link left open adds nothing
    };
    // Each case starts from the white text colour.
    m_text.SetColor(kWhite);
    for (const Case& c : cases) {
        Lay(c.text);
        EXPECT_EQ(m_text.GetGlyphs(), Glyphs(c.glyphs)) << c.text;
        EXPECT_EQ(m_text.GetGlyphColors(), c.colors) << c.text;
        EXPECT_TRUE(m_text.GetHyperlinks().empty()) << c.text;
    }
}

TEST_F(TextInstanceTest, TheLayoutsSizeIsTheSumOfAdvancesAndTheTallestGlyph) {
    // Metrics are ink width (the cell is one pixel wider) and advance. W's advance of 25 gives 9 +
    // 25 + 9, and the height stays at the 16-pixel cell.
    m_fonts.Backend().SetMetrics(L'W', {0, 20, 25});
    Lay("aWb");
    int32_t width = 0, height = 0;
    m_text.GetTextSize(&width, &height);
    EXPECT_EQ(width, 9 + 25 + 9);
    EXPECT_EQ(height, 16);
    EXPECT_TRUE(m_text.IsUpdated());

    // A character without a glyph is skipped.
    m_fonts.Backend().SetMissing(L'q');
    // q has no glyph, so only a and b remain, 2 x 9 = 18 pixels wide.
    Lay("aqb");
    EXPECT_EQ(m_text.GetGlyphs(), Glyphs(L"ab"));
    m_text.GetTextSize(&width, &height);
    EXPECT_EQ(width, 18);

    // An empty text keeps the blank's height.
    Lay("");
    // Even with no glyphs, the height is the blank's 16 pixels.
    m_text.GetTextSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 16);
}

TEST_F(TextInstanceTest, ALinkKeepsItsDataAndSpansItsVisibleText) {
    // The link's visible text starts after "ab" at pen 18 and spans seven glyphs: 18 + 7 x 9 = 81.
    // Its data "item:1" is kept but not drawn.
    Lay("ab|Hitem:1|h[Sword]|h c");
    EXPECT_EQ(m_text.GetGlyphs(), Glyphs(L"ab[Sword] c"));
    ASSERT_EQ(m_text.GetHyperlinks().size(), 1u);
    const CGraphicTextInstance::SHyperlink& link = m_text.GetHyperlinks()[0];
    EXPECT_EQ(link.sx, 18);
    EXPECT_EQ(link.ex, 18 + 7 * 9);
    EXPECT_EQ(link.text, L"item:1");
}

TEST_F(TextInstanceTest, SecretTextIsOneStarPerCharacterWithTagsUnread) {
    m_text.SetSecret(true);
    // Tags are not parsed in secret mode, so "|r" counts as two characters: four stars in all.
    Lay("ab|r");
    EXPECT_EQ(m_text.GetGlyphs(), Glyphs(L"****"));
}

TEST_F(TextInstanceTest, ACodePageMarkerSwitchesTheRestOfTheText) {
    // @9999 switches the rest of the text to UTF-8, code page 65001, where the two bytes make é;
    // @1252 switches back, where the single byte is é. The two é glyphs differ by code page.
    Lay("a@9999\xC3\xA9@1252\xE9");
    EXPECT_EQ(m_text.GetGlyphs(),
              (std::vector<const TCharacterInfo*>{Glyph(L'a'), Glyph(L'\u00E9', 65001), Glyph(L'\u00E9', 1252)}));
    // A marker at the very end is text.
    Lay("a@9999");
    EXPECT_EQ(m_text.GetGlyphs(), Glyphs(L"a@9999"));
}

TEST_F(TextInstanceTest, WithoutAFontNothingIsLaidOutUntilOneIsSet) {
    // The count is taken before the instance binds the font, so it shows whether Destroy gives the
    // reference back.
    const int32_t references = m_font->GetReferenceCount();
    CGraphicTextInstance text;
    text.SetValue("ab");
    text.Update();
    // Without a font, Update lays nothing out and the instance stays not updated. It succeeds once
    // a font is set.
    EXPECT_FALSE(text.IsUpdated());
    EXPECT_TRUE(text.GetGlyphs().empty());
    text.SetTextPointer(m_font.get());
    text.Update();
    EXPECT_TRUE(text.IsUpdated());
    EXPECT_EQ(text.GetGlyphs().size(), 2u);
    text.Destroy();
    EXPECT_EQ(text.GetTextPointer(), nullptr);
    EXPECT_EQ(m_font->GetReferenceCount(), references);
}

TEST_F(TextInstanceTest, ANewColourReplacesOnlyTheTextColour) {
    // Recolouring after layout changes only the glyphs that carried the old text colour; the
    // green-tagged b keeps its tag colour.
    m_text.SetColor(0xFF112233);
    Lay("a|cff00ff00b|rc");
    m_text.SetColor(0xFF445566);
    EXPECT_EQ(m_text.GetGlyphColors(), (std::vector<DWORD>{0xFF445566, 0xFF00FF00, 0xFF445566}));

    struct Case {
        float r, g, b, a;
        DWORD color;
    };
    // Channels are clamped to 0 to 1 and scaled to 255 with rounding, and NaN becomes 0. For
    // example 0.5 gives 0x80, 0.2 alpha gives 0x33 (51), 2 gives 0xFF and -1 gives 0. The outline
    // colour converts the same way.
    for (const Case& c : {Case{1, 0, 0, 1, 0xFFFF0000}, Case{2, -1, 0.5f, 0.2f, 0x33FF0080},
                          Case{std::nanf(""), 0, 0, 1, 0xFF000000}}) {
        m_text.SetColorRGBA(c.r, c.g, c.b, c.a);
        EXPECT_EQ(m_text.GetColor(), c.color);
        m_text.SetOutLineColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(m_text.GetOutLineColor(), c.color);
    }
}

TEST_F(TextInstanceTest, SettingTheSameTextKeepsTheLayoutAndDestroyKeepsTheTextColour) {
    Lay("ab");
    // Setting the same text keeps the layout. So does a length-limited value whose first two
    // characters equal it; only the full "abc" differs.
    m_text.SetValue("ab");
    EXPECT_TRUE(m_text.IsUpdated());
    m_text.SetValue("abc", 2);
    EXPECT_TRUE(m_text.IsUpdated());
    m_text.SetValue("abc", 3);
    EXPECT_FALSE(m_text.IsUpdated());

    m_text.SetColor(0xFF123456);
    m_text.SetLimitWidth(50.0f);
    m_text.SetHorizontalAlign(3);
    m_text.ShowCursor();
    // Destroy resets text, alignment, line count, font, outline colour and feather to their
    // defaults, but keeps the text colour.
    m_text.Destroy();
    EXPECT_EQ(m_text.GetValue(), "");
    EXPECT_EQ(m_text.GetColor(), 0xFF123456u);
    EXPECT_EQ(m_text.GetHorizontalAlign(), 1);
    EXPECT_EQ(m_text.GetTextLineCount(), 1);
    EXPECT_EQ(m_text.GetTextPointer(), nullptr);
    EXPECT_EQ(m_text.GetOutLineColor(), 0xFF000000u);
    EXPECT_EQ(m_text.GetFeather(), 0.5f);

    // Instances from New live in a pool. Delete releases the font reference, the next New hands
    // back the same pointer, and DestroySystem frees the pool.
    CGraphicTextInstance* pooled = CGraphicTextInstance::New();
    const int32_t references = m_font->GetReferenceCount();
    pooled->SetTextPointer(m_font.get());
    CGraphicTextInstance::Delete(pooled);
    EXPECT_EQ(m_font->GetReferenceCount(), references);
    EXPECT_EQ(CGraphicTextInstance::New(), pooled);  // reused
    CGraphicTextInstance::Delete(pooled);
    CGraphicTextInstance::DestroySystem();
}

TEST_F(TextInstanceTest, GlyphsAreDrawnAsQuadsFromTheirPagesWithTheTextStates) {
    // The depth 0.25 passes straight into every vertex's z.
    m_text.SetPosition(100.0f, 50.0f, 0.25f);
    Lay("a|cff00ff00b");
    Device().ClearCalls();
    CStateManager& states = CStateManager::Instance();
    // Blending, fog and lighting are set to values the text must override while drawing and
    // restore afterwards.
    states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    states.SetRenderState(D3DRS_FOGENABLE, TRUE);
    states.SetRenderState(D3DRS_LIGHTING, TRUE);
    Render(m_text);

    // Both glyphs, one page, one line: one upload and one draw of two quads.
    const std::vector<const RecordedCall*> draws = GlyphDraws();
    // Both glyphs share one page and one line, so one draw covers them: 8 vertices and 4
    // triangles, each quad indexed 0, 1, 2, 2, 1, 3 from its own base.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(LocksOf(draws[0]->state->streams[0].buffer), 1u);
    EXPECT_EQ(draws[0]->Arg(0), DWORD{D3DPT_TRIANGLELIST});
    EXPECT_EQ(draws[0]->Arg(2), 8u);
    EXPECT_EQ(draws[0]->Arg(4), 4u);
    EXPECT_EQ(draws[0]->indices, (std::vector<DWORD>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    const TCharacterInfo* b = Glyph(L'b');
    const std::vector<SPDTVertex> vertices = draws[0]->Vertices<SPDTVertex>();
    ASSERT_EQ(vertices.size(), 12u);
    // b's quad starts at vertex 6. Its four distinct corners are indices 4, 5, 6 and 7, found at
    // positions 6, 7, 8 and 11 of the index-order list.
    const SPDTVertex quad[4] = {vertices[6], vertices[7], vertices[8], vertices[11]};
    // The pen sits one pixel below the position, and every corner is shifted half a pixel up and
    // left. b starts one advance to the right.
    const float x0 = 100.0f + kAdvance - 0.5f, y0 = 51.0f - 0.5f;
    const float corners[4][4] = {{x0, y0, b->left, b->top},
                                 {x0, y0 + kCellHeight, b->left, b->bottom},
                                 {x0 + kCellWidth, y0, b->right, b->top},
                                 {x0 + kCellWidth, y0 + kCellHeight, b->right, b->bottom}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].position.x, corners[i][0]) << i;
        EXPECT_EQ(quad[i].position.y, corners[i][1]) << i;
        EXPECT_EQ(quad[i].position.z, 0.25f);
        EXPECT_EQ(quad[i].texCoord.x, corners[i][2]) << i;
        EXPECT_EQ(quad[i].texCoord.y, corners[i][3]) << i;
        EXPECT_EQ(quad[i].diffuse, 0xFF00FF00u);
    }
    const DeviceState& state = *draws[0]->state;
    // The texture bound is the font page named by b's index.
    EXPECT_EQ(state.textures[0], Texture()->GetPageTexture(static_cast<size_t>(b->index)));
    EXPECT_EQ(state.renderStates[D3DRS_SRCBLEND], DWORD{D3DBLEND_SRCALPHA});
    EXPECT_EQ(state.renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_INVSRCALPHA});
    EXPECT_EQ(state.renderStates[D3DRS_FOGENABLE], DWORD{FALSE});
    EXPECT_EQ(state.renderStates[D3DRS_LIGHTING], DWORD{FALSE});
    EXPECT_EQ(state.vertexShader, 0x142u);
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_MODULATE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG2], DWORD{D3DTA_DIFFUSE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAOP], DWORD{D3DTOP_MODULATE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAARG1], DWORD{D3DTA_TEXTURE});
    EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAARG2], DWORD{D3DTA_DIFFUSE});

    // Everything changed is given back.
    EXPECT_EQ(states.GetRenderState(D3DRS_SRCBLEND), DWORD{D3DBLEND_ONE});
    EXPECT_EQ(states.GetRenderState(D3DRS_DESTBLEND), DWORD{D3DBLEND_ZERO});
    EXPECT_EQ(states.GetRenderState(D3DRS_FOGENABLE), DWORD{TRUE});
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), DWORD{TRUE});

    // Not laid out: nothing is drawn.
    m_text.SetValue("abc");
    Render(m_text);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(TextInstanceTest, AnOutlinedGlyphIsDrawnFourTimesAroundItThenItself) {
    // One glyph at (10, 20) with a blue outline.
    m_text.SetPosition(10.0f, 20.0f);
    m_text.SetOutline(true);
    m_text.SetOutLineColor(0, 0, 1, 1);
    Lay("a");
    CStateManager& states = CStateManager::Instance();
    // Whatever world the caller set moves the outline with the glyph.
    D3DXMATRIX world;
    // The world translation of (5, 7) must be added to every pass, and it must survive the render
    // unchanged.
    D3DXMatrixTranslation(&world, 5.0f, 7.0f, 0.0f);
    states.SetTransform(D3DTS_WORLD, &world);
    states.SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
    Render(m_text);
    // x is 5 + 10 - 0.5 and y is 7 + 20 + 1 - 0.5. The outline copies sit one pixel left, right,
    // up and down, before the glyph itself.
    const float x = 5.0f + 10.0f - 0.5f, y = 7.0f + 21.0f - 0.5f;
    const DWORD blue = 0xFF0000FF;
    EXPECT_EQ(Quads(), (std::vector<Quad>{
                           {x - 1, y, blue}, {x + 1, y, blue}, {x, y - 1, blue}, {x, y + 1, blue}, {x, y, kWhite}}));
    // The passes share one upload; the outline's states are given back.
    EXPECT_EQ(LocksOf(GlyphDraws()[0]->state->streams[0].buffer), 1u);
    // The outline passes take alpha from the texture factor as well, so the glyph's shape gets the
    // outline colour.
    EXPECT_EQ(GlyphDraws()[0]->state->stageStates[0][D3DTSS_ALPHAARG2], DWORD{D3DTA_TFACTOR});
    D3DXMATRIX after;
    // The world transform and the caller's texture factor are both restored after rendering.
    states.GetTransform(D3DTS_WORLD, &after);
    EXPECT_EQ(after, world);
    EXPECT_EQ(states.GetRenderState(D3DRS_TEXTUREFACTOR), 0x12345678u);

    // Another outline colour needs no new upload.
    m_text.SetOutLineColor(1, 0, 0, 1);
    Render(m_text);
    // The outline colour travels in the texture factor, so the uploaded quads stay valid and the
    // new colour shows on the first outline quad.
    EXPECT_EQ(Device().Count(D3DCall::Lock), 0u);
    EXPECT_EQ(Quads()[0].color, 0xFFFF0000u);
}

TEST_F(TextInstanceTest, AlignmentMovesThePenByTheWidthOrTheHeight) {
    struct Case {
        uint32_t codePage;
        uint8_t horizontal, vertical;
        float x, y;  // pen
    };
    // "ab": 18 x 16, placed at (100, 50).
    const Case cases[] = {
        {1252, 1, 0x10, 100, 51}, {1252, 2, 0x10, 91, 51},  {1252, 3, 0x10, 82, 51},
        {1252, 7, 0x40, 100, 51}, {1252, 1, 0x20, 100, 43}, {1252, 1, 0x30, 100, 35},
        {1256, 1, 0x10, 82, 51},  {1256, 2, 0x10, 91, 51},  {1256, 3, 0x10, 100, 51},
    };
    // "ab" is 18 x 16 at (100, 50). Horizontal 2 moves the pen left by 9 and 3 by 18. Vertical
    // 0x20 moves it up by 8 and 0x30 by 16. Under code page 1256, horizontal 1 and 3 swap roles.
    for (const Case& c : cases) {
        SetDefaultCodePage(c.codePage);
        // Clearing the value first forces a fresh layout under the new code page, which re-setting
        // the same text would skip.
        m_text.SetValue("");
        Lay("ab");
        m_text.SetPosition(100.0f, 50.0f);
        m_text.SetHorizontalAlign(c.horizontal);
        m_text.SetVerticalAlign(c.vertical);
        Render(m_text);
        const std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].x, c.x - 0.5f) << c.codePage << " " << int(c.horizontal) << " " << int(c.vertical);
        EXPECT_EQ(quads[0].y, c.y - 0.5f) << c.codePage << " " << int(c.horizontal) << " " << int(c.vertical);
    }
}

TEST_F(TextInstanceTest, PastTheLimitWidthLinesWrapOrDrawingStops) {
    // Position x 50, limit 100: glyph 11 (at pen 149) would end at 159, past 150.
    m_text.SetPosition(50.0f, 0.0f);
    m_text.SetLimitWidth(100.0f);
    Lay("abcdefghijklmno");
    int32_t width = 0, height = 0;
    m_text.GetTextSize(&width, &height);
    // The layout still measures one line of 15 advances, while the line count reports the wrap.
    EXPECT_EQ(width, 15 * 9);  // still one line
    EXPECT_EQ(height, 16);
    EXPECT_EQ(m_text.GetTextLineCount(), 2);

    Render(m_text);
    // On a single line, drawing stops at the first glyph that crosses the limit, so 11 quads are
    // drawn in one draw.
    EXPECT_EQ(Quads().size(), 11u);
    EXPECT_EQ(GlyphDraws().size(), 1u);

    m_text.SetMultiLine(true);
    Render(m_text);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 15u);
    EXPECT_EQ(GlyphDraws().size(), 2u);  // one per line
    // Index 10 ends line one at 50 + 90. Index 11 starts line two at x 50, 16 pixels lower, and
    // index 14 sits three advances in, at 50 + 27.
    EXPECT_EQ(quads[10].x, 50.0f + 90.0f - 0.5f);
    EXPECT_EQ(quads[10].y, 1.0f - 0.5f);
    EXPECT_EQ(quads[11].x, 50.0f - 0.5f);
    EXPECT_EQ(quads[11].y, 17.0f - 0.5f);
    EXPECT_EQ(quads[14].x, 50.0f + 27.0f - 0.5f);

    // Glyphs on lines that do not start below the clip rectangle's top are left out.
    const RECT clip{0, 10, 1000, 1000};
    // Only the four glyphs of line two, starting at y 17, pass a clip whose top is 10.
    Render(m_text, &clip);
    quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].y, 17.0f - 0.5f);

    // A limit narrower than a glyph: on one line nothing is drawn; on several, every glyph
    // starts a line, the first one too.
    m_text.SetLimitWidth(5.0f);
    // Even the first glyph is too wide, so line one stays empty and glyph 0 starts at y 17. Each
    // later glyph goes one line further down at x 50.
    Render(m_text);
    quads = Quads();
    ASSERT_EQ(quads.size(), 15u);
    EXPECT_EQ(quads[0].y, 17.0f - 0.5f);
    EXPECT_EQ(quads[1].y, 33.0f - 0.5f);
    EXPECT_EQ(quads[1].x, 50.0f - 0.5f);
    m_text.SetMultiLine(false);
    Render(m_text);
    EXPECT_TRUE(Quads().empty());
    m_text.SetLimitWidth(100.0f);

    float x = 0, y = 0;
    // Caret positions are relative to the text's position. Index 11 is 11 x 9 = 99 on line one;
    // index 12 is one advance into line two, at y 16. An index of 1000 is clamped to 15, four
    // advances into line two (36), and a negative index is clamped to 0.
    m_text.GetCaretPosition(11, &x, &y);
    EXPECT_EQ(x, 99.0f);
    EXPECT_EQ(y, 0.0f);
    m_text.GetCaretPosition(12, &x, &y);
    EXPECT_EQ(x, 9.0f);
    EXPECT_EQ(y, 16.0f);
    m_text.GetCaretPosition(1000, &x, &y);  // limited to the glyphs
    EXPECT_EQ(x, 36.0f);
    m_text.GetCaretPosition(-3, &x, &y);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(TextInstanceTest, EachLineDrawsItsGlyphsOfOnePageInOneDrawPerPass) {
    // Cells of 200 pixels: the blank and nine letters fill a page; four fit a line of the limit.
    CGraphicText big("face:200.fnt");
    big.AddReference();
    CGraphicFontTexture* pages = big.GetFontTexturePointer();
    CGraphicTextInstance text;
    text.SetTextPointer(&big);
    text.SetColor(kWhite);
    text.SetOutline(true);
    text.SetMultiLine(true);
    text.SetLimitWidth(450.0f);
    // With 200-pixel cells, a through i share page 0 and j onward go to page 1. The limit fits
    // four glyphs per line.
    text.SetValue("abcdefghijaklb");
    text.Update();
    const auto glyph = [&](wchar_t c) { return pages->GetCharacterInfo(1252, c); };
    ASSERT_EQ(glyph(L'i')->index, 0);
    ASSERT_EQ(glyph(L'j')->index, 1);
    ASSERT_EQ(glyph(L'l')->index, 1);
    const float step = glyph(L'a')->advance;
    const float line = glyph(L'a')->height;
    ASSERT_LT(3 * step + glyph(L'a')->width, 450.0f);
    ASSERT_GT(4 * step + glyph(L'a')->width, 450.0f);

    Render(text);
    // Lines "abcd", "efgh", "ijak" and "lb"; the last two hold glyphs of both pages.
    const std::vector<const RecordedCall*> draws = GlyphDraws();
    // Four lines, the last two split across both pages, make six draws per pass. There are four
    // outline passes plus the main one, all fed from one upload.
    ASSERT_EQ(draws.size(), 6u * 5u);
    EXPECT_EQ(LocksOf(draws[0]->state->streams[0].buffer), 1u);
    const size_t drawPages[6] = {0, 0, 0, 1, 0, 1};
    for (size_t i = 0; i < draws.size(); ++i)
        EXPECT_EQ(draws[i]->state->textures[0], pages->GetPageTexture(drawPages[i % 6])) << i;
    // The main pass: page 0 of a line before its page 1, each page's glyphs in their order.
    const std::vector<Quad> quads = Quads();
    // The main pass comes last, after 4 x 14 = 56 outline quads. On line "ijak", page 0 draws i
    // and a (columns 0 and 2) before j and k; on line "lb", b (column 1) comes before l.
    ASSERT_EQ(quads.size(), 14u * 5u);
    const float columns[14] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 2, 1, 3, 1, 0};
    const float rows[14] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_EQ(quads[56 + i].x, columns[i] * step - 0.5f) << i;
        EXPECT_EQ(quads[56 + i].y, 1.0f + rows[i] * line - 0.5f) << i;
    }
    text.Destroy();
    big.Release();
}

TEST_F(TextInstanceTest, TheQuadsAreUploadedAgainOnlyWhenWhatTheyShowChanged) {
    m_text.SetPosition(10.0f, 20.0f);
    Lay("ab");
    Render(m_text);
    EXPECT_EQ(Quads().size(), 2u);
    struct Case {
        const char* change;
        std::function<void(CGraphicTextInstance&)> apply;
        size_t uploads;
    };
    // Outline settings travel in states, not vertices, so they cost no upload. Position, depth,
    // colour, alignment, wrapping, limit and new text each rebuild the quads once, and repeating
    // the same text does not.
    const Case cases[] = {
        {"nothing", [](CGraphicTextInstance&) {}, 0},
        {"outline", [](CGraphicTextInstance& t) { t.SetOutline(true); }, 0},
        {"outline colour", [](CGraphicTextInstance& t) { t.SetOutLineColor(1, 0, 0, 1); }, 0},
        {"position", [](CGraphicTextInstance& t) { t.SetPosition(11.0f, 20.0f); }, 1},
        {"depth", [](CGraphicTextInstance& t) { t.SetPosition(11.0f, 20.0f, 0.5f); }, 1},
        {"colour", [](CGraphicTextInstance& t) { t.SetColor(0xFFFF0000); }, 1},
        {"alignment", [](CGraphicTextInstance& t) { t.SetHorizontalAlign(3); }, 1},
        {"lines", [](CGraphicTextInstance& t) { t.SetMultiLine(true); }, 1},
        {"limit", [](CGraphicTextInstance& t) { t.SetLimitWidth(50.0f); }, 1},
        {"text", [](CGraphicTextInstance& t) { t.SetValue("abc"), t.Update(); }, 1},
        {"same text", [](CGraphicTextInstance& t) { t.SetValue("abc"), t.Update(); }, 0},
    };
    for (const Case& c : cases) {
        c.apply(m_text);
        Render(m_text);
        EXPECT_EQ(Device().Count(D3DCall::Lock), c.uploads) << c.change;
    }
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 3u * 5u);
    // The final state is "abc" (27 wide) right-aligned at x 11 in red. Quad 0 is the left outline
    // copy, one pixel further left, and quad 14 is the main pass's c at 18 past the start.
    EXPECT_EQ(quads[0], (Quad{11.0f - 27.0f - 0.5f - 1.0f, 21.0f - 0.5f, 0xFFFF0000}));  // the outline
    EXPECT_EQ(quads[14], (Quad{11.0f - 27.0f + 18.0f - 0.5f, 21.0f - 0.5f, 0xFFFF0000}));
}

TEST_F(TextInstanceTest, ANewDeviceGetsNewBuffersOfItsOwn) {
    Lay("ab");
    Render(m_text);
    // Creating the device again means the next Render must create buffers of its own. The check
    // below finds both among the buffers created during that Render.
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    Render(m_text);
    const std::vector<const RecordedCall*> draws = GlyphDraws();
    ASSERT_EQ(draws.size(), 1u);
    std::vector<const void*> made;
    for (D3DCall call : {D3DCall::CreateVertexBuffer, D3DCall::CreateIndexBuffer})
        for (const RecordedCall* create : Device().CallsOf(call)) made.push_back(create->object);
    EXPECT_NE(std::find(made.begin(), made.end(), draws[0]->state->streams[0].buffer), made.end());
    EXPECT_NE(std::find(made.begin(), made.end(), draws[0]->state->indices), made.end());
}

TEST_F(TextInstanceTest, WithoutItsBuffersTheTextDrawsNothingLogsOnceAndTriesAgain) {
    struct Case {
        D3DCall call;
        const char* error;
    };
    // Each failure is logged with its own message; the vertex buffer message names the glyph count
    // of 2.
    const Case cases[] = {
        {D3DCall::CreateVertexBuffer, "CGraphicTextInstance::Render: no vertex buffer for 2 glyphs"},
        {D3DCall::Lock, "CGraphicTextInstance::Render: cannot lock the vertex buffer"},
        {D3DCall::CreateIndexBuffer, "CGraphicTextInstance::Render: no index buffer for 16 quads"},
    };
    for (const Case& c : cases) {
        CGraphicTextInstance text;
        text.SetTextPointer(m_font.get());
        text.SetValue("ab");
        text.Update();
        // Two frames fail, with one log line; the third draws.
        Device().Script().FailNext(c.call, D3DERR_OUTOFVIDEOMEMORY, 2);
        Render(text);
        EXPECT_TRUE(Quads().empty()) << c.error;
        Render(text);
        EXPECT_TRUE(Quads().empty()) << c.error;
        // Two failed frames must leave the message in the log exactly once.
        const std::string errors = Errors();
        const size_t first = errors.find(c.error);
        EXPECT_NE(first, std::string::npos) << c.error;
        EXPECT_EQ(errors.find(c.error, first + 1), std::string::npos) << c.error;
        // After the scripted failures run out, the text builds its buffers and draws both glyphs.
        Render(text);
        EXPECT_EQ(Quads().size(), 2u) << c.error;
    }
}

TEST_F(TextInstanceTest, AVeryLongLineIsDrawnInPartsAndGlyphsPastTheCapAreLeftOut) {
    // A limit this wide keeps all 5000 glyphs on one line.
    m_text.SetLimitWidth(1e9f);
    Lay(std::string(5000, 'a'));
    Render(m_text);
    const std::vector<const RecordedCall*> draws = GlyphDraws();
    ASSERT_EQ(draws.size(), 2u);
    // Each draw carries at most MAX_DRAW_QUADS quads (two triangles each), and the rest go into a
    // second draw. The quads keep advancing by 9 across the split.
    EXPECT_EQ(draws[0]->Arg(4), CGraphicTextInstance::MAX_DRAW_QUADS * 2);
    EXPECT_EQ(draws[1]->Arg(4), (5000 - CGraphicTextInstance::MAX_DRAW_QUADS) * 2);
    const std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 5000u);
    EXPECT_EQ(quads[4096].x, 4096 * kAdvance - 0.5f);
    EXPECT_EQ(quads[4999].x, 4999 * kAdvance - 0.5f);

    // Ten glyphs over the cap: only MAX_DRAWN_GLYPHS are drawn, and the log reports 65536 + 10 =
    // 65546.
    Lay(std::string(CGraphicTextInstance::MAX_DRAWN_GLYPHS + 10, 'a'));
    Render(m_text);
    EXPECT_EQ(Quads().size(), CGraphicTextInstance::MAX_DRAWN_GLYPHS);
    EXPECT_NE(Errors().find("CGraphicTextInstance::Render: 65546 glyphs, only the first 65536 are drawn"),
              std::string::npos);
}

TEST_F(TextInstanceTest, APixelPositionFindsTheGlyphByCellWidths) {
    Lay("abc");
    struct Case {
        int32_t x, index;
    };
    // The index is x / 10 by cell width. A negative x gives glyph 0, and x 30, past the three
    // cells, gives -1.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{29, 2}, Case{30, -1}}) {
        EXPECT_EQ(m_text.PixelPositionToCharacterPosition(c.x), c.index) << c.x;
    }
}

TEST_F(TextInstanceTest, TheCaretIsABoxAtTheCursorAndTheCompositionIsShaded) {
    FakeCaretSource editor;
    m_text.SetPosition(30.0f, 40.0f, 0.0f);
    m_text.ShowCursor();
    // ShowCursor is on, but without a caret source no caret is drawn.
    Lay("");

    // No editor bound: no caret.
    Render(m_text);
    EXPECT_EQ(Device().Count(D3DCall::DrawIndexedPrimitive), 0u);

    CGraphicTextInstance::SetCaretSource(&editor);
    // Checks that the last indexed draw is one untextured quad of two triangles and returns its
    // vertices.
    const auto box = [&]() {
        const RecordedCall* draw = Device().Last(D3DCall::DrawIndexedPrimitive);
        EXPECT_NE(draw, nullptr);
        if (!draw) return std::vector<SPDTVertex>();
        EXPECT_EQ(draw->Arg(0), DWORD{D3DPT_TRIANGLELIST});
        EXPECT_EQ(draw->Arg(4), 2u);
        EXPECT_EQ(draw->state->textures[0], nullptr);
        return draw->Vertices<SPDTVertex>();
    };
    const auto bounds = [](const std::vector<SPDTVertex>& vertices) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const SPDTVertex& v : vertices) {
            x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
        }
        return std::vector<float>{x0, y0, x1, y1};
    };

    // An empty text: 2 pixels wide and one blank tall at the position.
    Render(m_text);
    // With empty text the caret is 2 pixels wide and one blank (16) tall at the position.
    // OnCaretPlaced receives that rectangle.
    std::vector<SPDTVertex> caret = box();
    ASSERT_EQ(caret.size(), 6u);
    EXPECT_EQ(bounds(caret), (std::vector<float>{30, 40, 32, 56}));
    EXPECT_EQ(caret[0].diffuse, 0xFFFFFFFFu);
    // The input method's windows open at the caret.
    EXPECT_EQ(editor.placed.left, 30);
    EXPECT_EQ(editor.placed.top, 40);
    EXPECT_EQ(editor.placed.bottom, 56);

    // A composition of two characters after the first one, its first character the target.
    editor.cursor = 1;
    editor.compositionLength = 2;
    editor.clauseStart = 0;
    editor.clauseEnd = 1;
    Lay("abcd");
    m_text.SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
    Render(m_text);
    caret = box();
    // Bottom alignment lifts the text by 16. The caret box spans the whole composition, from
    // advance 1 (9) to advance 3 (27), at half alpha.
    EXPECT_EQ(bounds(caret), (std::vector<float>{30 + 9, 40 - 16, 30 + 27, 40}));
    EXPECT_EQ(caret[0].diffuse, 0x7FFFFFFFu);
    const RecordedCall* clause = Device().Last(D3DCall::DrawIndexedPrimitiveUP);
    ASSERT_NE(clause, nullptr);
    EXPECT_EQ(clause->indices, (std::vector<DWORD>{0, 2, 1, 2, 3, 1}));
    const std::vector<SPDTVertex> bar = clause->Vertices<SPDTVertex>();
    // The clause underline spans clause 0 to 1 of the composition, 9 pixels, and is 2 pixels tall,
    // 16 to 18 below the position, drawn in red as a user-pointer draw.
    EXPECT_EQ(bounds(bar), (std::vector<float>{30 + 9, 40 + 16, 30 + 18, 40 + 18}));
    EXPECT_EQ(bar[0].diffuse, 0xFFFF0000u);
}

TEST_F(TextInstanceTest, TheHyperlinkUnderTheMouseIsTheLastOneDrawn) {
    m_text.SetPosition(100.0f, 50.0f);
    Lay("ab|Hitem:1|h[Sword]|h");
    char buffer[16] = {};

    // "b" covers 9 to 18 from the position, before the link starts at 18.
    CGraphicTextInstance::SetHyperlinkMousePosition(100 + 10, 55);  // over "b"
    Render(m_text);
    EXPECT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, sizeof buffer), 0);

    CGraphicTextInstance::SetHyperlinkMousePosition(100 + 20, 55);  // over "["
    Render(m_text);
    // The return value is the number of characters copied, capped by the buffer size: 4 for a size
    // of 4 and 0 for 0.
    ASSERT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "item:1");
    EXPECT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, 4), 4);
    EXPECT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, 0), 0);

    CGraphicTextInstance other;
    other.SetTextPointer(m_font.get());
    other.SetPosition(100.0f, 50.0f);
    other.SetValue("|Hitem:2|h[Shield]|h");
    other.Update();
    // A second text drawn later over the same spot replaces the answer with its own link.
    Render(other);
    ASSERT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "item:2");

    // Below the line, and after a new frame starts: nothing.
    CGraphicTextInstance::SetHyperlinkMousePosition(100 + 20, 50 + 16);
    Render(m_text);
    EXPECT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, sizeof buffer), 0);
}

class RightToLeftTextTest : public TextInstanceTest {
protected:
    void SetUp() override {
        TextInstanceTest::SetUp();
        // Code page 1256 makes the default direction right to left.
        SetDefaultCodePage(1256);
    }
    // Arabic letters are looked up by their shaped form in code page 1256.
    const TCharacterInfo* Arabic(wchar_t shaped) { return Glyph(shaped, 1256); }
};

TEST_F(RightToLeftTextTest, ArabicIsReversedWithMirroredBracketsAndLatinRunsKeepTheirOrder) {
    // beh, "(", meem: shown meem, ")", beh.
    const std::wstring bracket = ShapeArabicText(L"\u0628(\u0645");
    // Beh and meem swap ends after shaping, and the bracket between them is mirrored to ")".
    Lay("\xC8(\xE3");
    EXPECT_EQ(m_text.GetGlyphs(),
              (std::vector<const TCharacterInfo*>{Arabic(bracket[2]), Arabic(L')'), Arabic(bracket[0])}));

    // beh, " ab ", meem: shown meem, " ", "ab", " ", beh.
    const std::wstring word = ShapeArabicText(L"\u0628 ab \u0645");
    // Latin run " ab " keeps its inner order "ab" while the whole line is reversed.
    Lay("\xC8 ab \xE3");
    EXPECT_EQ(m_text.GetGlyphs(), (std::vector<const TCharacterInfo*>{Arabic(word[5]), Arabic(L' '), Arabic(L'a'),
                                                                      Arabic(L'b'), Arabic(L' '), Arabic(word[0])}));

    // A tag between Arabic letters and outside any Latin run is drawn as characters.
    const std::wstring bars = ShapeArabicText(L"\u0628||\u0645");
    // Between Arabic letters, "||" is not read as a tag, so both bars become glyphs.
    Lay("\xC8||\xE3");
    EXPECT_EQ(m_text.GetGlyphs(),
              (std::vector<const TCharacterInfo*>{Arabic(bars[3]), Arabic(L'|'), Arabic(L'|'), Arabic(bars[0])}));

    // Tags inside a Latin run are read.
    Lay("\xC8 |cff00ff00ab|r \xE3");
    EXPECT_EQ(m_text.GetGlyphColors(), (std::vector<DWORD>{kWhite, kWhite, 0xFF00FF00, 0xFF00FF00, kWhite, kWhite}));
}

TEST_F(RightToLeftTextTest, LinksAreMeasuredFromTheRightEndAndFoundUnderTheMouse) {
    // Shown: meem " " [ab] " " beh, 54 pixels; the link covers "ab", 18 to 36 from the right.
    Lay("\xC8 |Hx|hab|h \xE3");
    ASSERT_EQ(m_text.GetGlyphs().size(), 6u);
    ASSERT_EQ(m_text.GetHyperlinks().size(), 1u);
    EXPECT_EQ(m_text.GetHyperlinks()[0].sx, 18);
    EXPECT_EQ(m_text.GetHyperlinks()[0].ex, 36);
    EXPECT_EQ(m_text.GetHyperlinks()[0].text, L"x");

    m_text.SetPosition(200.0f, 50.0f);
    char buffer[8] = {};
    // The line ends at x 200, so it starts at 146. "a" covers 164 to 173, and 186 falls on the
    // blank after "b", outside the link.
    CGraphicTextInstance::SetHyperlinkMousePosition(200 - 54 + 20, 55);  // over "a", drawn from 146
    Render(m_text);
    ASSERT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], 'x');
    CGraphicTextInstance::SetHyperlinkMousePosition(200 - 54 + 40, 55);  // over the blank after "b"
    Render(m_text);
    EXPECT_EQ(CGraphicTextInstance::GetHyperlinkText(buffer, sizeof buffer), 0);
}

// Emoticon images served from an in-memory pack; the blank is set per test before the first
// layout (its cell is width + 1, its advance `advance`).
class EmoticonTest : public TextInstanceTest {
protected:
    void SetUp() override {
        TextInstanceTest::SetUp();
        ASSERT_TRUE(m_files.IsReady());
        m_manager = std::make_unique<CResourceManager>();
        // Only .tga names are registered, so emoticon names resolve to CGraphicImage resources.
        m_manager->RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    }
    void TearDown() override {
        m_text.Destroy();
        CGraphicImageInstance::DestroySystem();
        // Order matters: the text gives its image instances back, then the pool and the manager's
        // images go, and the fonts made per case lose their last reference after that.
        m_manager->__DestroyDeletingResourceMap();
        m_manager.reset();
        // Fonts made here are not the manager's: their last reference goes after it.
        for (const std::unique_ptr<CGraphicText>& font : m_caseFonts) font->Release();
        m_caseFonts.clear();
        m_caseBackends.clear();
        TextInstanceTest::TearDown();
    }
    // An all-white 32-bit TGA of the given size.
    static std::string Tga(uint32_t width, uint32_t height) {
        const testsupport::ImageBytes bytes =
            testsupport::EncodeTga32(width, height, std::vector<uint32_t>(width * height, 0xFFFFFFFF));
        return std::string(bytes.begin(), bytes.end());
    }
    CGraphicImage* Image(const char* name) { return static_cast<CGraphicImage*>(m_manager->GetResourcePointer(name)); }
    // The corners of the last image quad drawn: x0, y0, x1, y1.
    std::vector<float> LastImageQuad() {
        // The image is the last indexed draw that is not a glyph draw.
        const std::vector<const RecordedCall*> glyphs = GlyphDraws();
        const RecordedCall* draw = nullptr;
        for (const RecordedCall* indexed : Device().CallsOf(D3DCall::DrawIndexedPrimitive))
            if (std::find(glyphs.begin(), glyphs.end(), indexed) == glyphs.end()) draw = indexed;
        if (!draw) return {};
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const SPDTVertex& v : draw->Vertices<SPDTVertex>()) {
            x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
        }
        return {x0, y0, x1, y1};
    }

    // smile is 32 x 9. broken has the right name but is not an image.
    testsupport::PackedFiles m_files{{
        {"icon/smile.tga", Tga(32, 9)},
        {"icon/broken.tga", "not an image"},
    }};
    std::unique_ptr<CResourceManager> m_manager;
    std::vector<std::unique_ptr<text::ScopedFixedFonts>> m_caseBackends;
    std::vector<std::unique_ptr<CGraphicText>> m_caseFonts;
};

TEST_F(EmoticonTest, AnEmoticonReservesBlanksForItsImageWhichIsDrawnFromTheUnalignedPosition) {
    m_fonts.Backend().SetMetrics(L' ', {0, 3, 3});  // cell 4: 32 / 3 = 10, remainder 2 adds one
    Lay("a|ESmile|eb");
    const std::vector<const TCharacterInfo*> expected = Glyphs(L"a" + std::wstring(11, L' ') + L"b");
    EXPECT_EQ(m_text.GetGlyphs(), expected);
    int32_t width = 0, height = 0;
    m_text.GetTextSize(&width, &height);
    // The width is 9 + 11 blanks x 3 + 9 = 51, and the image starts after "a", at 9.
    EXPECT_EQ(width, 9 + 11 * 3 + 9);
    ASSERT_EQ(m_text.GetEmoticons().size(), 1u);
    const CGraphicTextInstance::SEmoticon& emoticon = m_text.GetEmoticons()[0];
    EXPECT_EQ(emoticon.x, 9);
    ASSERT_NE(emoticon.imageInstance, nullptr);
    EXPECT_EQ(emoticon.imageInstance->GetWidth(), 32);

    // Right alignment moves the glyphs but not the image: 7 below the pen's line, less half
    // the image's height (9 / 2 = 4).
    m_text.SetPosition(100.0f, 50.0f);
    m_text.SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
    Render(m_text);
    // Glyphs start at 100 - 51, but the image stays at 100 + 9. It is centred vertically about 7
    // below the pen line (51 + 7 - 9 / 2).
    EXPECT_EQ(LastImageQuad(), (std::vector<float>{109 - 0.5f, 51 + 7 - 4 - 0.5f, 141 - 0.5f, 51 + 7 - 4 + 9 - 0.5f}));
    ASSERT_EQ(Quads().size(), 13u);
    EXPECT_EQ(Quads()[0].x, 100.0f - width - 0.5f);

    // A new layout and Destroy give the image instance back to its pool and release the image.
    CGraphicImage* image = Image("icon/smile.tga");
    // Each emoticon holds one reference to the image. The second one starts after 11 blanks, at
    // 33, and Destroy drops both references.
    EXPECT_EQ(image->GetReferenceCount(), 1);
    CGraphicImageInstance* const pooled = emoticon.imageInstance;
    Lay("|Esmile|e|Esmile|e");
    EXPECT_EQ(m_text.GetEmoticons().size(), 2u);
    EXPECT_EQ(image->GetReferenceCount(), 2);
    EXPECT_EQ(m_text.GetEmoticons()[1].x, 33);
    m_text.Destroy();
    EXPECT_TRUE(m_text.GetEmoticons().empty());
    EXPECT_EQ(image->GetReferenceCount(), 0);
    CGraphicImageInstance* reused = CGraphicImageInstance::New();
    CGraphicImageInstance* again = CGraphicImageInstance::New();
    // Either of two fresh instances may be the pooled one, depending on the pool's order.
    EXPECT_TRUE(reused == pooled || again == pooled);
    CGraphicImageInstance::Delete(again);
    CGraphicImageInstance::Delete(reused);
}

TEST_F(EmoticonTest, WithoutABlankWiderThanOnePixelOrAFileTheEmoticonIsDropped) {
    struct Case {
        const char* text;
        bool blankMissing;
        int32_t blankInk;
        const wchar_t* glyphs;
        size_t emoticons;
    };
    const Case cases[] = {
        {"a|Esmile|eb", false, 0, L"ab", 0},    // a blank cell of 1 pixel
        {"a|Esmile|eb", true, 0, L"ab", 0},     // no blank at all
        {"a|Enone|eb", false, 3, L"ab", 0},     // no such file
        {"a|Esmile|eb", false, 31, L"a b", 1},  // the image fits one blank
        {"a|Ebroken|eb", false, 3, L"ab", 1},   // a file that is no image: nothing to reserve or draw
        {"a|E../icon/smile|eb", false, 3, L"ab", 0},
    };
    for (const Case& c : cases) {
        // Metrics are read when a font is made, so each case gets its own backend and font. Both
        // stay alive until TearDown.
        text::ScopedFixedFonts& fonts = *m_caseBackends.emplace_back(std::make_unique<text::ScopedFixedFonts>());
        if (c.blankMissing)
            fonts.Backend().SetMissing(L' ');
        else
            fonts.Backend().SetMetrics(L' ', {0, c.blankInk, c.blankInk});
        CGraphicText& font = *m_caseFonts.emplace_back(std::make_unique<CGraphicText>("face:16.fnt"));
        font.AddReference();
        CGraphicTextInstance text;
        text.SetTextPointer(&font);
        text.SetValue(c.text);
        text.Update();
        std::vector<const TCharacterInfo*> glyphs;
        for (wchar_t character : std::wstring_view(c.glyphs))
            glyphs.push_back(font.GetFontTexturePointer()->GetCharacterInfo(1252, character));
        EXPECT_EQ(text.GetGlyphs(), glyphs) << c.text << " " << c.blankInk;
        EXPECT_EQ(text.GetEmoticons().size(), c.emoticons) << c.text << " " << c.blankInk;
        text.Destroy();
    }
}

TEST_F(EmoticonTest, RightToLeftTextHasEmoticonsOnlyInsideItsLatinRuns) {
    SetDefaultCodePage(1256);
    m_fonts.Backend().SetMetrics(L' ', {0, 15, 15});  // cell 16: 32 / 15 = 2, remainder 2 adds one
    // beh, " ", the emoticon, " ", meem: shown meem, " ", three blanks, " ", beh.
    Lay("\xC8 |Esmile|e \xE3");
    // With cell 16 the image needs 3 blanks, so there are seven glyphs. From the right, meem (9)
    // and a blank (15) put the emoticon at 24.
    EXPECT_EQ(m_text.GetGlyphs().size(), 1u + 1 + 3 + 1 + 1);
    ASSERT_EQ(m_text.GetEmoticons().size(), 1u);
    EXPECT_EQ(m_text.GetEmoticons()[0].x, 9 + 15);
    // Drawn ending at the position, the image lies over its blanks.
    m_text.SetPosition(200.0f, 50.0f);
    Render(m_text);
    // The line is 93 wide and ends at 200, so it starts at 107. The first blank and the 32-pixel
    // image both start 24 in.
    const float left = 200.0f - (9 + 15 + 3 * 15 + 15 + 9);
    EXPECT_EQ(Quads()[2].x, left + 24 - 0.5f);
    EXPECT_EQ(LastImageQuad(),
              (std::vector<float>{left + 24 - 0.5f, 51 + 7 - 4 - 0.5f, left + 56 - 0.5f, 51 + 7 - 4 + 9 - 0.5f}));

    // A run reaching the text's start reads no emoticon tags: the name is drawn.
    Lay("|Esmile|e \xC8");
    EXPECT_TRUE(m_text.GetEmoticons().empty());
    EXPECT_EQ(m_text.GetGlyphs().size(), 1u + 1 + 5);
}

// Blanks = width / (blank - 1), plus one when the remainder is 2 or more. For example 32 / 3 is 10
// remainder 2, giving 11; 29 / 4 is 7 remainder 1, giving 7. A blank of 1 or less, or a zero
// width, gives 0.
TEST(EmoticonBlankTest, TheImageWidthIsCoveredByBlanksOfOneLessThanTheirCell) {
    struct Case {
        int32_t imageWidth, blankWidth, blanks;
    };
    for (const Case& c : {Case{32, 4, 11}, Case{32, 5, 8}, Case{31, 5, 8}, Case{30, 5, 8}, Case{29, 5, 7},
                          Case{32, 2, 32}, Case{32, 1, 0}, Case{32, 0, 0}, Case{0, 4, 0}}) {
        EXPECT_EQ(GetEmoticonBlankCount(c.imageWidth, c.blankWidth), c.blanks) << c.imageWidth << " " << c.blankWidth;
    }
}

}  // namespace
