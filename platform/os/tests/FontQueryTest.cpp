/*
 * Checks that the built-in font table matches face names ignoring ASCII case, and only whole
 * names, not prefixes. It also checks that a TableFontQuery installed through SetFontQuery
 * replaces the table until a null pointer restores the default.
 */
#include <gtest/gtest.h>

#include "platform/os/FontQuery.h"

namespace {

TEST(FontQuery, DefaultTableAnswersForItsFacesIgnoringAsciiCase) {
    const os::IFontQuery& query = os::GetFontQuery();
    EXPECT_TRUE(query.IsFontFaceInstalled("arial", 1));
    EXPECT_TRUE(query.IsFontFaceInstalled("GULIMCHE", 129));
    EXPECT_FALSE(query.IsFontFaceInstalled("Arial Black", 1));
    EXPECT_FALSE(query.IsFontFaceInstalled("\xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4", 129));
}

TEST(FontQuery, ReplacedAndRestored) {
    const os::TableFontQuery only({"Dejavu Sans"});
    os::SetFontQuery(&only);
    EXPECT_TRUE(os::GetFontQuery().IsFontFaceInstalled("DejaVu Sans", 0));
    EXPECT_FALSE(os::GetFontQuery().IsFontFaceInstalled("Arial", 0));
    os::SetFontQuery(nullptr);
    EXPECT_TRUE(os::GetFontQuery().IsFontFaceInstalled("Arial", 0));
}

}  // namespace
