// The system's fonts with the DejaVu faces every installation of the project has: cell heights,
// metrics, ink, styles, substitution and the font-availability query.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/text/Font.h"
#include "platform/text/Surface.h"
#include "platform/text/SystemFonts.h"

namespace {

// Fills a FontDesc from the face, height, weight and italic flag and hands it to text::CreateFont.
// The tests check the result against null before using it.
std::unique_ptr<text::Font> MakeFont(const char* face, int32_t height, int32_t weight = text::FW_NORMAL,
                                     bool italic = false) {
    text::FontDesc desc;
    desc.faceUtf8 = face;
    desc.height = height;
    desc.weight = weight;
    desc.italic = italic;
    return text::CreateFont(desc);
}

// Adds every coverage byte of the glyph's bitmap as an int, so values above 255 do not wrap. The
// total is a rough measure of how much ink a glyph carries, which lets a bold glyph be compared
// with a regular one.
int InkSum(const text::Glyph& glyph) { return std::accumulate(glyph.coverage.begin(), glyph.coverage.end(), 0); }

// For each positive height, GetHeight must return that exact height and the ascent must exceed the
// descent. For -14 the em is 14 pixels, and the whole cell, which adds room above and below the
// em, comes out taller than 14.
TEST(SystemFontsTest, APositiveHeightIsTheCellAndANegativeOneTheEm) {
    for (int32_t height : {9, 12, 14, 31}) {
        auto font = MakeFont("DejaVu Sans", height);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetHeight(), height);
        EXPECT_GT(font->GetAscent(), font->GetDescent());
    }
    auto em = MakeFont("DejaVu Sans", -14);
    ASSERT_NE(em, nullptr);
    EXPECT_GT(em->GetHeight(), 14);  // the cell holds more than the em
}

TEST(SystemFontsTest, GlyphMetricsAddUpAndTheInkLiesInTheCell) {
    auto font = MakeFont("DejaVu Sans", 16);
    ASSERT_NE(font, nullptr);
    const text::Glyph* t = font->GetGlyph(L'T');
    ASSERT_NE(t, nullptr);
    EXPECT_GT(t->advance, 0);
    EXPECT_GT(t->width, 0);
    EXPECT_LE(t->top, font->GetAscent());
    EXPECT_GT(InkSum(*t), 0);

    // The A, B and C widths must add up to the advance, and B must equal the ink width, so C is
    // whatever the advance leaves after A and B.
    text::ABCWidths abc;
    ASSERT_TRUE(text::GetCharABCWidths(*font, L'T', &abc));
    EXPECT_FLOAT_EQ(abc.a + abc.b + abc.c, static_cast<float>(t->advance));
    EXPECT_FLOAT_EQ(abc.b, static_cast<float>(t->width));

    const text::Glyph* blank = font->GetGlyph(L' ');
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->width, 0);
    EXPECT_GT(blank->advance, 0);

    // The extent of "TT" is two advances wide and one cell high, which is the requested 16 rather
    // than anything taken from the ink.
    text::TextSize size;
    ASSERT_TRUE(text::GetTextExtent(*font, L"TT", &size));
    EXPECT_EQ(size.cx, 2 * t->advance);
    EXPECT_EQ(size.cy, 16);
}

// Draws 'g' in white on black at pen (4,2), then finds each coverage sample on the surface. The
// column is pen x + glyph.left + column. The row is pen y + ascent - glyph.top + row, because the
// baseline lies one ascent below the pen and top is measured upwards from it. For example, with
// ascent 16 and top 11, bitmap row 0 lands on y = 7.
TEST(SystemFontsTest, AnyCoverageBecomesInkOnTheSurface) {
    auto font = MakeFont("DejaVu Sans", 20);
    ASSERT_NE(font, nullptr);
    text::Surface surface;
    ASSERT_TRUE(surface.Create(40, 24));
    surface.SelectFont(font.get());
    surface.SetTextColor(0xFFFFFF);
    surface.SetBkColor(0);
    ASSERT_TRUE(surface.TextOut(4, 2, L"g"));

    const text::Glyph glyph = *font->GetGlyph(L'g');
    ASSERT_GT(glyph.width, 0);
    int partial = 0;
    for (int row = 0; row < glyph.rows; ++row) {
        for (int column = 0; column < glyph.width; ++column) {
            const uint8_t coverage = glyph.coverage[row * glyph.width + column];
            const int x = 4 + glyph.left + column;
            const int y = 2 + font->GetAscent() - glyph.top + row;
            ASSERT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 24);
            const uint32_t pixel = surface.GetPixels()[y * 40 + x];
            EXPECT_EQ((pixel & 0xFF) != 0, coverage != 0) << x << "," << y;
            // The low byte is blue. White blended over black at coverage c gives c in every
            // channel, so the blue byte equals the coverage exactly.
            EXPECT_EQ(pixel & 0xFF, coverage);  // white over black: the coverage itself
            if (coverage > 0 && coverage < 255) ++partial;
        }
    }
    EXPECT_GT(partial, 0);  // anti-aliased
}

// Bold must add ink and italic must widen the box of a vertical stroke. A face name that is not
// installed still gives a font with glyphs at the requested height.
TEST(SystemFontsTest, BoldAndItalicChangeTheInkAndUnknownFacesAreSubstituted) {
    auto regular = MakeFont("DejaVu Sans", 24);
    auto bold = MakeFont("DejaVu Sans", 24, text::FW_BOLD);
    auto italic = MakeFont("DejaVu Sans", 24, text::FW_NORMAL, true);
    auto substituted = MakeFont("Tahoma", 24);
    ASSERT_TRUE(regular && bold && italic && substituted);
    const text::Glyph r = *regular->GetGlyph(L'l');
    const text::Glyph b = *bold->GetGlyph(L'l');
    const text::Glyph i = *italic->GetGlyph(L'l');
    EXPECT_GT(InkSum(b), InkSum(r));
    EXPECT_GT(i.width, r.width);  // the slant widens a vertical stroke's box
    EXPECT_NE(substituted->GetGlyph(L'A'), nullptr);
    EXPECT_EQ(substituted->GetHeight(), 24);
}

TEST(SystemFontsTest, CharactersNoFaceHasGetTheMissingCharacterBox) {
    auto font = MakeFont("DejaVu Sans", 16);
    ASSERT_NE(font, nullptr);
    // Covers a code point no face covers, a value far beyond Unicode, a negative value and a lone
    // surrogate half. Each must still give a non-null glyph with a positive advance.
    for (wchar_t character : {static_cast<wchar_t>(0x10FFFD), static_cast<wchar_t>(0x7FFFFFFF),
                              static_cast<wchar_t>(-5), static_cast<wchar_t>(0xD800)}) {
        const text::Glyph* glyph = font->GetGlyph(character);
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->advance, 0);
    }
}

TEST(SystemFontsTest, HeightsAreClampedAndCharacterSetsNameTheirLanguage) {
    // Zero turns into the default height. Heights too large in either direction are cut to the
    // maximum with their sign kept, and heights in range pass through unchanged.
    EXPECT_EQ(text::ClampFontHeight(0), text::DEFAULT_FONT_HEIGHT);
    EXPECT_EQ(text::ClampFontHeight(9999999), text::MAX_FONT_HEIGHT);
    EXPECT_EQ(text::ClampFontHeight(-9999999), -text::MAX_FONT_HEIGHT);
    EXPECT_EQ(text::ClampFontHeight(13), 13);
    EXPECT_STREQ(text::GetCharsetLanguage(129), "ko");
    EXPECT_STREQ(text::GetCharsetLanguage(178), "ar");
    EXPECT_STREQ(text::GetCharsetLanguage(text::DEFAULT_CHARSET), "");
}

// The answers depend on which languages the installed faces cover, not on the name asked for.
// Installing the query must make os::GetFontQuery return this same object. Null is passed
// afterwards so the installation does not outlast this test.
TEST(SystemFontsTest, TheQueryAnswersForLanguagesTheInstalledFontsCover) {
    const os::IFontQuery& query = text::GetSystemFontQuery();
    // DejaVu covers Latin, Cyrillic and Arabic; the face name is resolved, not required.
    EXPECT_TRUE(query.IsFontFaceInstalled("Arial", text::DEFAULT_CHARSET));
    EXPECT_TRUE(query.IsFontFaceInstalled("Arial", 204));
    EXPECT_TRUE(query.IsFontFaceInstalled("Tahoma", 178));

    text::InstallSystemFontQuery();
    EXPECT_EQ(&os::GetFontQuery(), &query);
    os::SetFontQuery(nullptr);
}

}  // namespace
