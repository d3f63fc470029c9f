// Font resources and font pages over a recording device with fonts of fixed metrics: the
// "face:size[i].fnt" names, page sizes, glyph cells and their packing into rows and pages, the
// texels a page gets, oversized cells and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/graphics/GraphicFontTexture.h"
#include "engine/graphics/GraphicText.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/text/FixedFont.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace {

// Tests CGraphicFontTexture and CGraphicText against a RecordingDevice, which logs each device
// call with its arguments and can be scripted to fail the next call of a kind. They also use fixed
// fonts whose per-character metrics each test sets through m_fonts, and whose Created() list
// records every font made. The fixture installs the recording device as CGraphicBase::Device with
// a 512 x 512 texture limit and routes the error log to a temporary file; TearDown undoes all of
// it. A test that changes the device pointer must therefore put it back. Texel reads page texels
// through a read-only lock, and Errors returns what has been logged so far.
class FontTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Errors later reads this stream back, so tests can look for logged failures.
        m_errors = std::tmpfile();
        SetErrorStream(m_errors);
        m_device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = m_device.Get();
        // A 512 limit is not above 512, so pages made under this fixture are 256 x 256 unless a
        // test changes the limits.
        CGraphicBase::MaxTextureWidth = 512;
        CGraphicBase::MaxTextureHeight = 512;
    }
    void TearDown() override {
        CGraphicBase::Device = nullptr;
        CGraphicBase::MaxTextureWidth = 0;
        CGraphicBase::MaxTextureHeight = 0;
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }

    // Texel (x, y) of a page, read through a lock.
    uint32_t Texel(IDirect3DTexture8* page, int x, int y) {
        D3DSURFACE_DESC desc{};
        page->GetLevelDesc(0, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(page->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Rows are stepped by the lock's Pitch rather than by width times texel size, because
        // locked rows may be padded.
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
        // A4R4G4B4 pages hold 16-bit texels; any other format is read as 32-bit.
        const uint32_t texel = desc.Format == D3DFMT_A4R4G4B4 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                              : reinterpret_cast<const uint32_t*>(row)[x];
        page->UnlockRect(0);
        return texel;
    }

    std::string Errors() { return graphicstest::ReadStream(m_errors); }

    text::ScopedFixedFonts m_fonts;
    D3DPtr<RecordingDevice> m_device;
    FILE* m_errors = nullptr;
};

TEST(FontNameTest, NamesGiveTheFaceTheSizeAndTheSlant) {
    struct Case {
        const char* name;
        const char* face;
        int32_t height;
        bool italic;
    };
    // As these cases show, the face is everything before the last colon, so "a:b:9" gives face
    // "a:b". At most seven digits after that colon give the height. An "i" right after the digits
    // marks italic; after an eighth digit it does not. A colon with no digits gives height 0. No
    // colon at all gives height 12. A name without ".fnt" gives an empty face, and a face is cut
    // to 31 characters.
    const Case cases[] = {
        {"tahoma:14i.fnt", "tahoma", 14, true},
        {"tahoma:14.fnt", "tahoma", 14, false},
        {"tahoma.fnt", "tahoma", 12, false},
        {"gulim:.fnt", "gulim", 0, false},
        {"gulim:i.fnt", "gulim", 0, true},
        {"a:b:9.fnt", "a:b", 9, false},
        {"face:12x.fnt", "face", 12, false},
        {"face:9999999.fnt", "face", 9999999, false},
        {"face:12345678i.fnt", "face", 1234567, false},  // at most 7 digits
        {"font/arial.fnt", "font/arial", 12, false},
        {"noextension", "", 12, false},
        {"abcdefghijklmnopqrstuvwxyz0123456789:10.fnt", "abcdefghijklmnopqrstuvwxyz01234", 10, false},
        {"abcdefghijklmnopqrstuvwxyz0123456789.fnt", "abcdefghijklmnopqrstuvwxyz01234", 12, false},
    };
    for (const Case& c : cases) {
        const CGraphicText::SFontName font = CGraphicText::ParseFontName(c.name);
        EXPECT_EQ(font.face, c.face) << c.name;
        EXPECT_EQ(font.height, c.height) << c.name;
        EXPECT_EQ(font.italic, c.italic) << c.name;
    }
}

TEST_F(FontTextureTest, AFontResourceIsMadeFromItsNameAndEmptiedWhenCleared) {
    CGraphicText font("verdana:14i.fnt");
    EXPECT_TRUE(font.IsEmpty());
    // Only after loading does the texture carry the parsed name. Exactly one backend font is made,
    // with that face, size and slant.
    font.AddReference();  // loads
    EXPECT_EQ(font.GetState(), CResource::STATE_EXIST);
    EXPECT_FALSE(font.IsEmpty());
    EXPECT_TRUE(font.IsType(CGraphicText::Type()));
    EXPECT_TRUE(font.IsType(CResource::Type()));
    EXPECT_FALSE(font.IsType(CResource::StringToType("CGraphicImage")));
    CGraphicFontTexture* texture = font.GetFontTexturePointer();
    EXPECT_STREQ(texture->GetFaceName(), "verdana");
    EXPECT_EQ(texture->GetFontHeight(), 14);
    EXPECT_TRUE(texture->IsItalic());
    ASSERT_EQ(m_fonts.Backend().Created().size(), 1u);
    EXPECT_EQ(m_fonts.Backend().Created()[0].faceUtf8, "verdana");
    EXPECT_EQ(m_fonts.Backend().Created()[0].height, 14);
    EXPECT_TRUE(m_fonts.Backend().Created()[0].italic);

    font.Release();  // no manager: cleared at once
    EXPECT_TRUE(font.IsEmpty());
    // Release also drops the pages.
    EXPECT_EQ(texture->GetPageCount(), 0u);
}

TEST_F(FontTextureTest, AShortFaceAfterALongOneIsExactlyTheShortFace) {
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("averyveryverylongfacename", 10, false));
    // Creating again replaces the face name completely, so no tail of the longer name remains.
    ASSERT_TRUE(texture.Create("ab", 10, false));
    EXPECT_STREQ(texture.GetFaceName(), "ab");
    EXPECT_EQ(m_fonts.Backend().Created().back().faceUtf8, "ab");
}

TEST_F(FontTextureTest, PagesAre512OnDevicesAbove512AndOtherwise256) {
    struct Case {
        DWORD maxWidth, maxHeight;
        int32_t pageWidth, pageHeight;
    };
    // Each page side is 512 when the device's maximum on that side is above 512, and 256
    // otherwise. A 4096 x 256 device therefore gets 512 x 256 pages.
    for (const Case& c : {Case{512, 512, 256, 256}, Case{513, 4096, 512, 512}, Case{4096, 256, 512, 256}}) {
        CGraphicBase::MaxTextureWidth = c.maxWidth;
        CGraphicBase::MaxTextureHeight = c.maxHeight;
        // Calls are cleared so that Last finds this texture's creation and not an earlier one.
        m_device->ClearCalls();
        CGraphicFontTexture texture;
        ASSERT_TRUE(texture.Create("face", 12, false));
        EXPECT_EQ(texture.GetPageWidth(), c.pageWidth);
        EXPECT_EQ(texture.GetPageHeight(), c.pageHeight);
        const RecordedCall* created = m_device->Last(D3DCall::CreateTexture);
        ASSERT_NE(created, nullptr);
        // Recorded arguments are width, height, levels, usage (not checked), format and pool.
        EXPECT_EQ(created->Arg(0), static_cast<DWORD>(c.pageWidth));
        EXPECT_EQ(created->Arg(1), static_cast<DWORD>(c.pageHeight));
        EXPECT_EQ(created->Arg(2), 1u);
        EXPECT_EQ(created->Arg(4), static_cast<DWORD>(D3DFMT_A4R4G4B4));
        EXPECT_EQ(created->Arg(5), static_cast<DWORD>(D3DPOOL_MANAGED));
    }
}

TEST_F(FontTextureTest, GlyphsFillRowsThenPagesWithOnePixelBetweenRows) {
    // Cells 51 wide (B 49, C 1, plus 1) and 20 high on a 256 x 256 page: 4 to a row (the fifth
    // would reach 255), rows 21 apart, 12 rows to a page (the 13th would start at 252).
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("face", 20, false));
    // Sixty distinct characters get sixty cells, all with the same metrics.
    auto character = [](int i) { return static_cast<wchar_t>(0x4E00 + i); };
    // The triple is the left bearing, the ink width and the advance. Here the cell is 0 + 49 + (50
    // - 0 - 49) + 1 = 51 pixels wide.
    for (int i = 0; i < 60; ++i) m_fonts.Backend().SetMetrics(character(i), {0, 49, 50});

    std::vector<CGraphicFontTexture::SCharacterInfo> records;
    for (int i = 0; i < 60; ++i) {
        const CGraphicFontTexture::SCharacterInfo* info = texture.GetCharacterInfo(1252, character(i));
        ASSERT_NE(info, nullptr) << i;
        records.push_back(*info);
    }
    const auto& first = records[0];
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.width, 51);
    EXPECT_EQ(first.height, 20);
    EXPECT_FLOAT_EQ(first.left, 0.0f);
    EXPECT_FLOAT_EQ(first.top, 0.0f);
    // Cell corners are normalised by the page size, so the right edge is 51 / 256.
    EXPECT_FLOAT_EQ(first.right, 51.0f / 256.0f);
    EXPECT_FLOAT_EQ(first.bottom, 20.0f / 256.0f);
    EXPECT_FLOAT_EQ(first.advance, 50.0f);

    EXPECT_FLOAT_EQ(records[3].left, 153.0f / 256.0f);
    // Cells in a row touch with no gap (the fourth starts at 3 * 51 = 153). Only rows get the
    // extra pixel between them.
    EXPECT_FLOAT_EQ(records[4].left, 0.0f);  // the first that does not fit starts a row
    EXPECT_FLOAT_EQ(records[4].top, 21.0f / 256.0f);
    EXPECT_FLOAT_EQ(records[47].top, 231.0f / 256.0f);
    EXPECT_EQ(records[47].index, 0);
    // Four cells to a row times twelve rows makes 48 per page, so record 48 is the first on page
    // 1, and record 52 opens its second row at 21.
    EXPECT_EQ(records[48].index, 1);  // the first that does not fit below starts a page
    EXPECT_FLOAT_EQ(records[48].left, 0.0f);
    EXPECT_FLOAT_EQ(records[48].top, 0.0f);
    EXPECT_FLOAT_EQ(records[52].top, 21.0f / 256.0f);
    ASSERT_EQ(texture.GetPageCount(), 2u);

    // Page 0 was filled before page 1 was made; page 1 waits for UpdateTexture.
    EXPECT_EQ(Texel(texture.GetPageTexture(0), 0, 0), 0xFFFFu);
    EXPECT_EQ(Texel(texture.GetPageTexture(0), 0, 231), 0xFFFFu);
    EXPECT_EQ(Texel(texture.GetPageTexture(1), 0, 0), 0u);
    ASSERT_TRUE(texture.UpdateTexture());
    EXPECT_EQ(Texel(texture.GetPageTexture(1), 0, 0), 0xFFFFu);
    // Row y = 41 is the blank pixel between row 1 (21 to 40) and row 2 (42 onward).
    EXPECT_EQ(Texel(texture.GetPageTexture(1), 0, 41), 0u);   // between two rows
    EXPECT_EQ(Texel(texture.GetPageTexture(1), 0, 100), 0u);  // a row not used yet

    // A glyph already rendered is found, not rendered again.
    EXPECT_EQ(texture.GetCharacterInfo(1252, character(0)), texture.GetCharacterInfo(1252, character(0)));
    EXPECT_EQ(texture.GetPageCount(), 2u);
}

TEST_F(FontTextureTest, InkBecomesOpaqueWhiteInsideItsCellAndNothingLeavesTheCell) {
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("face", 8, false));
    // A negative left bearing, as for q, is not given room in the cell, while the right gap is the
    // advance minus bearing and width: 4 - (-2) - 5 = 1.
    m_fonts.Backend().SetMetrics(L'p', {2, 3, 6});   // cell 2 + 3 + 1 + 1 = 7: ink at 2..4
    m_fonts.Backend().SetMetrics(L'q', {-2, 5, 4});  // cell 0 + 5 + 1 + 1 = 7: ink drawn at -2..2
    const auto* p = texture.GetCharacterInfo(1252, L'p');
    const auto* q = texture.GetCharacterInfo(1252, L'q');
    ASSERT_TRUE(p && q);
    EXPECT_EQ(p->width, 7);
    EXPECT_EQ(q->width, 7);
    // q's cell starts right where p's 7-pixel cell ends.
    EXPECT_FLOAT_EQ(q->left, 7.0f / 256.0f);
    EXPECT_FLOAT_EQ(q->advance, 4.0f);
    ASSERT_TRUE(texture.UpdateTexture());
    IDirect3DTexture8* page = texture.GetPageTexture(0);
    const uint32_t expected[] = {0,      0,      0xFFFF, 0xFFFF, 0xFFFF, 0, 0,  // p: the q's ink left of its pen is cut
                                 0xFFFF, 0xFFFF, 0xFFFF, 0,      0,      0, 0};
    for (int x = 0; x < 14; ++x) EXPECT_EQ(Texel(page, x, 3), expected[x]) << x;
    // The cell is 8 high, so y = 8 is the first row past it and must stay empty.
    EXPECT_EQ(Texel(page, 3, 8), 0u);  // below the cell
}

TEST_F(FontTextureTest, TheBackspaceTakesTheBlanksPlaceAndAdvance) {
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("face", 10, false));
    m_fonts.Backend().SetMetrics(L' ', {0, 0, 7});
    // The backspace has no metrics of its own. It gets a separate record sized like the blank: 0 +
    // 0 + 7 + 1 = 8 wide, with an advance of 7.
    m_fonts.Backend().SetMissing(8);
    const auto* backspace = texture.GetCharacterInfo(1252, 8);
    const auto* blank = texture.GetCharacterInfo(1252, L' ');
    ASSERT_TRUE(backspace && blank);
    EXPECT_NE(backspace, blank);
    EXPECT_EQ(backspace->width, 8);
    EXPECT_EQ(blank->width, 8);
    EXPECT_FLOAT_EQ(backspace->advance, 7.0f);
}

TEST_F(FontTextureTest, EachCodePageHasItsOwnFontAndGlyphs) {
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("face", 10, false));
    // Counting starts after Create, so the two new fonts show that each code page's font is made
    // at its first lookup.
    const size_t before = m_fonts.Backend().Created().size();
    const auto* western = texture.GetCharacterInfo(1252, L'A');
    const auto* korean = texture.GetCharacterInfo(949, L'A');
    ASSERT_TRUE(western && korean);
    EXPECT_NE(western, korean);
    // The two records take different cells, which sit side by side on the shared page.
    EXPECT_NE(western->left, korean->left);
    const size_t after = m_fonts.Backend().Created().size();
    EXPECT_EQ(after, before + 2);
    EXPECT_EQ(m_fonts.Backend().Created().back().charset, 129);  // the Korean code page's font
    // A second lookup on the same code page reuses the record and makes no font.
    EXPECT_EQ(texture.GetCharacterInfo(949, L'A'), korean);
    EXPECT_EQ(m_fonts.Backend().Created().size(), after);
}

TEST_F(FontTextureTest, CellsThatCannotFitAndGlyphsWithoutMetricsGetNoRecord) {
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("face", 10, false));
    // W's cell would be 0 + 300 + 1 + 1 = 302 wide, more than a 256 page, so it gets no record and
    // an error is logged.
    m_fonts.Backend().SetMetrics(L'W', {0, 300, 301});
    m_fonts.Backend().SetMissing(L'?');
    EXPECT_EQ(texture.GetCharacterInfo(1252, L'W'), nullptr);
    EXPECT_EQ(texture.GetCharacterInfo(1252, L'?'), nullptr);
    EXPECT_NE(Errors().find("CGraphicFontTexture::RenderCharacter"), std::string::npos);
    const auto* next = texture.GetCharacterInfo(1252, L'a');
    ASSERT_NE(next, nullptr);
    // Neither failure reserved any space, so the next glyph still takes the page's first cell.
    EXPECT_FLOAT_EQ(next->left, 0.0f);  // nothing was placed before it
    EXPECT_EQ(texture.GetPageCount(), 1u);
}

TEST_F(FontTextureTest, AHugeSizeIsCappedSoItsCellsFitAPage) {
    CGraphicText font("face:9999999.fnt");
    font.AddReference();
    CGraphicFontTexture* texture = font.GetFontTexturePointer();
    // The parsed height 9999999 is lowered to 254, and the cell height equals the font height.
    EXPECT_EQ(texture->GetFontHeight(), 254);
    m_fonts.Backend().SetMetrics(L'x', {0, 10, 11});
    const auto* info = texture->GetCharacterInfo(1252, L'x');
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->height, 254);
    EXPECT_LE(info->bottom, 1.0f);
    font.Release();
}

TEST_F(FontTextureTest, PagesAre16BitAndFailuresLeaveTheFontEmpty) {
    {
        CGraphicFontTexture texture;
        ASSERT_TRUE(texture.Create("face", 8, false));
        // The cell is 0 + 1 + 1 + 1 = 3 wide, so only column 0 holds ink; columns 1 and 2 are the
        // gap and the spacer.
        m_fonts.Backend().SetMetrics(L'i', {0, 1, 2});
        ASSERT_NE(texture.GetCharacterInfo(1252, L'i'), nullptr);
        ASSERT_TRUE(texture.UpdateTexture());
        const RecordedCall* page = m_device->Last(D3DCall::CreateTexture);
        EXPECT_EQ(page->Arg(4), static_cast<DWORD>(D3DFMT_A4R4G4B4));
        EXPECT_EQ(page->Arg(5), static_cast<DWORD>(D3DPOOL_MANAGED));
        EXPECT_EQ(Texel(texture.GetPageTexture(0), 0, 0), 0xFFFFu);
        EXPECT_EQ(Texel(texture.GetPageTexture(0), 1, 0), 0u);
    }
    {
        m_device->ClearCalls();
        // This makes the one page creation fail.
        m_device->Script().FailNext(D3DCall::CreateTexture, D3DERR_INVALIDCALL);
        CGraphicFontTexture texture;
        EXPECT_FALSE(texture.Create("face", 8, false));
        EXPECT_TRUE(texture.IsEmpty());
        EXPECT_EQ(texture.GetCharacterInfo(1252, L'i'), nullptr);
        EXPECT_EQ(m_device->Count(D3DCall::CreateTexture), 1u);  // no second try in another format
    }
    {
        // With no device, Create fails. The pointer is restored before the block ends so that
        // TearDown runs as usual.
        CGraphicBase::Device = nullptr;
        CGraphicFontTexture texture;
        EXPECT_FALSE(texture.Create("face", 8, false));
        EXPECT_TRUE(texture.IsEmpty());
        CGraphicBase::Device = m_device.Get();
    }
}

TEST_F(FontTextureTest, UpdatesCopyOnlyWhenDirtyAndReportAFailedLock) {
    CGraphicFontTexture texture;
    ASSERT_TRUE(texture.Create("face", 8, false));
    m_device->ClearCalls();
    EXPECT_TRUE(texture.UpdateTexture());
    // With no new glyph since Create, an update has nothing to copy and does not lock.
    EXPECT_EQ(m_device->Count(D3DCall::LockRect), 0u);
    ASSERT_NE(texture.GetCharacterInfo(1252, L'a'), nullptr);
    // The first lock after the new glyph fails, and UpdateTexture reports it.
    m_device->Script().FailNext(D3DCall::LockRect, D3DERR_INVALIDCALL);
    EXPECT_FALSE(texture.UpdateTexture());
    EXPECT_TRUE(texture.UpdateTexture());  // the flag was cleared by the failed attempt
    // The single counted lock is the failed one; the later update did not lock.
    EXPECT_EQ(m_device->Count(D3DCall::LockRect), 1u);
}

TEST_F(FontTextureTest, SelectingAPageMakesItTheTexture) {
    CGraphicFontTexture texture;
    // Cells 151 wide and 130 high leave room for one per row, and a second row would need 130 + 1
    // + 130 = 261 pixels, so N opens page 1.
    ASSERT_TRUE(texture.Create("face", 130, false));  // two rows of these cells do not fit
    m_fonts.Backend().SetMetrics(L'M', {0, 150, 151});
    m_fonts.Backend().SetMetrics(L'N', {0, 150, 151});
    ASSERT_NE(texture.GetCharacterInfo(1252, L'M'), nullptr);
    const auto* n = texture.GetCharacterInfo(1252, L'N');
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->index, 1);
    // No page is selected until SelectTexture is called.
    EXPECT_EQ(texture.GetD3DTexture(), nullptr);
    texture.SelectTexture(0);
    EXPECT_EQ(texture.GetD3DTexture(), texture.GetPageTexture(0));
    texture.SelectTexture(static_cast<uint32_t>(n->index));
    EXPECT_EQ(texture.GetD3DTexture(), texture.GetPageTexture(n->index));
    // An index with no page leaves the selection as it was.
    texture.SelectTexture(99);
    EXPECT_EQ(texture.GetD3DTexture(), texture.GetPageTexture(n->index));
}

}  // namespace
