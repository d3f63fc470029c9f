// The drawing surface with fonts of fixed metrics: its size limits, the drawing state, opaque
// and transparent text, clipping, colours, 8-bit text and the metrics the text drawers read.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text/FixedFont.h"
#include "platform/text/Surface.h"

namespace {

using text::BK_OPAQUE;
using text::BK_TRANSPARENT;

uint32_t PixelAt(const text::Surface& surface, int x, int y) { return surface.GetPixels()[y * surface.GetWidth() + x]; }

TEST(SurfaceTest, SizesOutsideTheLimitsAreRefusedAndANewSurfaceIsZeroed) {
    text::Surface surface;
    EXPECT_FALSE(surface.Create(0, 10));
    EXPECT_FALSE(surface.Create(10, -1));
    EXPECT_FALSE(surface.Create(text::Surface::MAX_SIDE + 1, 1));
    EXPECT_EQ(surface.GetPixels(), nullptr);
    ASSERT_TRUE(surface.Create(7, 3));
    EXPECT_EQ(surface.GetWidth(), 7);
    EXPECT_EQ(surface.GetHeight(), 3);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(surface.GetPixels()[i], 0u);
}

TEST(SurfaceTest, TextNeedsAFontAndNullSelectsNothing) {
    text::ScopedFixedFonts fonts;
    text::Surface surface;
    ASSERT_TRUE(surface.Create(32, 16));
    EXPECT_FALSE(surface.TextOut(0, 0, L"a"));
    text::TextSize size;
    EXPECT_FALSE(surface.GetTextExtent(L"a", &size));

    auto font = text::CreateFont({"face", 10});
    EXPECT_EQ(surface.SelectFont(font.get()), nullptr);
    EXPECT_EQ(surface.SelectFont(nullptr), nullptr);
    EXPECT_EQ(surface.GetFont(), font.get());
    EXPECT_TRUE(surface.TextOut(0, 0, L"a"));
}

TEST(SurfaceTest, OpaqueTextFillsItsCellAndInkTakesTheTextColour) {
    text::ScopedFixedFonts fonts;
    // 'a': ink 2 pixels wide starting 1 pixel after the pen, advance 5.
    fonts.Backend().SetMetrics(L'a', {1, 2, 5});
    auto font = text::CreateFont({"face", 8});
    text::Surface surface;
    ASSERT_TRUE(surface.Create(20, 12));
    surface.SelectFont(font.get());
    surface.SetTextColor(text::MakeColor(0xFF, 0x00, 0x00));
    surface.SetBkColor(text::MakeColor(0x00, 0x00, 0x40));
    ASSERT_TRUE(surface.TextOut(3, 2, L"a"));

    // Red is the third byte of a pixel, blue the lowest.
    EXPECT_EQ(PixelAt(surface, 3, 2), 0x000040u);  // background at the pen
    EXPECT_EQ(PixelAt(surface, 4, 2), 0xFF0000u);  // ink
    EXPECT_EQ(PixelAt(surface, 5, 9), 0xFF0000u);  // ink, last row of the cell
    EXPECT_EQ(PixelAt(surface, 6, 5), 0x000040u);  // after the ink, inside the advance
    EXPECT_EQ(PixelAt(surface, 8, 5), 0u);         // past the advance
    EXPECT_EQ(PixelAt(surface, 4, 10), 0u);        // below the cell
}

TEST(SurfaceTest, TransparentTextKeepsWhatIsUnderItAndAClipKeepsEverythingOutside) {
    text::ScopedFixedFonts fonts;
    fonts.Backend().SetMetrics(L'b', {0, 4, 4});
    auto font = text::CreateFont({"face", 4});
    text::Surface surface;
    ASSERT_TRUE(surface.Create(8, 4));
    std::fill(surface.GetPixels(), surface.GetPixels() + 32, 0x123456u);
    surface.SelectFont(font.get());
    surface.SetTextColor(0xFFFFFF);
    EXPECT_EQ(surface.SetBkMode(BK_TRANSPARENT), BK_OPAQUE);
    const text::ClipRect clip{0, 0, 2, 4};
    ASSERT_TRUE(surface.TextOut(0, 0, L"bb", &clip));
    EXPECT_EQ(PixelAt(surface, 1, 3), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(surface, 2, 0), 0x123456u);  // clipped
    EXPECT_EQ(PixelAt(surface, 5, 0), 0x123456u);  // the second glyph, clipped
}

TEST(SurfaceTest, GlyphsPastTheEdgesAreCutAndAMissingGlyphStopsTheText) {
    text::ScopedFixedFonts fonts;
    fonts.Backend().SetMissing(L'?');
    auto font = text::CreateFont({"face", 4});
    text::Surface surface;
    ASSERT_TRUE(surface.Create(4, 4));
    surface.SelectFont(font.get());
    surface.SetTextColor(0xFFFFFF);
    EXPECT_TRUE(surface.TextOut(-3, -2, L"xxxx"));
    EXPECT_TRUE(surface.TextOut(3, 3, L"x"));
    EXPECT_FALSE(surface.TextOut(0, 0, L"x?x"));
    text::TextSize size;
    EXPECT_FALSE(surface.GetTextExtent(L"?", &size));
}

TEST(SurfaceTest, ExtentsAndWidthsComeFromTheGlyphsAndEightBitTextIsConverted) {
    text::ScopedFixedFonts fonts;
    fonts.Backend().SetMetrics(L'\x0416', {-1, 9, 6});  // Cyrillic Zhe, byte 0xC6 of code page 1251
    auto font = text::CreateFont({"face", 10});
    text::Surface surface;
    ASSERT_TRUE(surface.Create(4, 4));
    surface.SelectFont(font.get());

    text::TextSize size;
    ASSERT_TRUE(surface.GetTextExtent(1251, "\xC6\xC6", &size));
    EXPECT_EQ(size.cx, 12);
    EXPECT_EQ(size.cy, 10);
    text::ABCWidths abc;
    ASSERT_TRUE(surface.GetCharABCWidths(L'\x0416', &abc));
    EXPECT_FLOAT_EQ(abc.a, -1.0f);
    EXPECT_FLOAT_EQ(abc.b, 9.0f);
    EXPECT_FLOAT_EQ(abc.c, -2.0f);  // advance - A - B
}

}  // namespace
