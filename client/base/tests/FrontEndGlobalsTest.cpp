/*
 * Checks the front end's global helpers: font file names, where an italic variant is added only
 * when the name carries a size after a colon, guild symbol paths with numbers padded to three
 * digits, the slot type to item window mapping, and the float square root.
 */
#include <gtest/gtest.h>

#include "client/base/FrontEndGlobals.h"

namespace {

TEST(FrontEndGlobalsTest, ItalicFontOnlyForNamesWithASize) {
    SetDefaultFontName("Tahoma:12");
    EXPECT_EQ(GetDefaultFontFileName(), "Tahoma:12.fnt");
    EXPECT_EQ(GetDefaultItalicFontFileName(), "Tahoma:12i.fnt");
    EXPECT_TRUE(IsDefaultFontNameChanged());
    SetDefaultFontName("Gulim");
    EXPECT_EQ(GetDefaultFontFileName(), "Gulim.fnt");
    EXPECT_EQ(GetDefaultItalicFontFileName(), "Gulim.fnt");
}

TEST(FrontEndGlobalsTest, GuildSymbolFileNames) {
    EXPECT_EQ(GetGuildSymbolFileName(7), "mark/10/007.jpg");
    SetGuildSymbolPath("22");
    EXPECT_EQ(GetGuildSymbolPath(), "mark/22/");
    EXPECT_EQ(GetGuildSymbolFileName(7), "mark/22/007.jpg");
    EXPECT_EQ(GetGuildSymbolFileName(12345), "mark/22/12345.jpg");
    // The first check of this test expects "mark/10/" before any set, so the path is put back to
    // "10" for whatever runs next.
    SetGuildSymbolPath("10");
}

TEST(FrontEndGlobalsTest, SlotTypesToItemWindows) {
    const struct {
        uint8_t slot, window;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {10, 0}, {11, 5}, {13, 0}, {14, 0}, {200, 0}, {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(SlotTypeToInvenType(c.slot), c.window) << int(c.slot);
}

TEST(FrontEndGlobalsTest, SquareRoot) {
    EXPECT_EQ(SquareRoot(16.0f), 4.0f);
    EXPECT_EQ(SquareRoot(2.0f), 1.41421354f);
}

}  // namespace
