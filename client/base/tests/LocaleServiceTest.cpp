/*
 * Tests the locale service, whose state is global: the code page, locale name and path read from
 * the first line of "locale.cfg" in the current folder, a forced locale, tables chosen by the
 * locale, and localized texts looked up in "torva2client.dat". Because that state outlives a test,
 * the fixture resets it before and after each one by loading a known file from an empty folder of
 * its own. Each test then works in the fixture's temporary folder, which is made current.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/base/LocaleService.h"
#include "tests/support/TempFolder.h"

using testsupport::ScopedCurrentFolder;
using testsupport::TempFolder;

namespace {

// Each test starts in an empty current folder with the default locale.
class LocaleServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Forcing first and then loading "0 949 dorn" puts back both the forced path and the code page
    // read from the file. The scoped folder change ends with this method, so the fixture's own
    // folder is current again afterwards.
    void Reset() {
        LocaleService_ForceSetLocale("dorn", "locale/dorn");
        TempFolder empty;
        ScopedCurrentFolder inside(empty.Path());
        ASSERT_TRUE(empty.Write("locale.cfg", "0 949 dorn\n"));
        LocaleService_LoadConfig();
    }

    // Declared before `current`, so the folder exists before it is made current; members are
    // destroyed in reverse order, which leaves the folder before it is removed.
    TempFolder folder;
    ScopedCurrentFolder current{folder.Path()};
};

// The fixture's folder has no "locale.cfg", so loading keeps what Reset set, and that default
// counts as a European locale.
TEST_F(LocaleServiceTest, DefaultsStayWithoutTheFile) {
    LocaleService_LoadConfig();
    EXPECT_EQ(LocaleService_GetCodePage(), 949u);
    EXPECT_STREQ(LocaleService_GetLocaleName(), "dorn");
    EXPECT_STREQ(LocaleService_GetLocalePath(), "locale/dorn");
    EXPECT_STREQ(LocaleService_GetName(), "EUROPE");
    EXPECT_TRUE(IsEuropeLocale());
}

// The cases must run in this order. The fourth keeps the name "de" left by the third, and the
// fifth and sixth keep the code page 1256 left by the fourth. The path is always "locale/" plus
// the name, and "DORN" counts as the dorn locale just as "dorn" does.
TEST_F(LocaleServiceTest, FirstLineGivesCodePageNameAndPath) {
    struct Case {
        const char* text;
        uint32_t codePage;
        const char* name;
        bool dorn;
    } cases[] = {
        {"10000 1252 dorn\n", 1252, "dorn", true},
        {"10002 1250 DORN", 1250, "DORN", true},
        {"  1\t949\t de \r\nignored 1 xx\n", 949, "de", false},
        {"10000 1256\n", 1256, "de", false},       // no name: the one before stays
        {"bad 1252 fr\n", 1256, "de", false},      // nothing read
        {"\n10000 1252 fr\n", 1256, "de", false},  // only the first line counts
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(folder.Write("locale.cfg", c.text));
        LocaleService_LoadConfig();
        EXPECT_EQ(LocaleService_GetCodePage(), c.codePage) << c.text;
        EXPECT_STREQ(LocaleService_GetLocaleName(), c.name) << c.text;
        EXPECT_EQ(std::string(LocaleService_GetLocalePath()), std::string("locale/") + c.name) << c.text;
        EXPECT_EQ(IsDornLocale(), c.dorn) << c.text;
        EXPECT_EQ(IsKALUMENMode(), c.dorn) << c.text;
    }
}

// Forcing sets the name and path directly, with no file read.
TEST_F(LocaleServiceTest, ForcedLocaleReplacesNameAndPath) {
    LocaleService_ForceSetLocale("ae", "custom/ae");
    EXPECT_STREQ(LocaleService_GetLocaleName(), "ae");
    EXPECT_STREQ(LocaleService_GetLocalePath(), "custom/ae");
    EXPECT_FALSE(IsDornLocale());
}

// Skill power and guild level experience come from tables chosen by the locale, so the default and
// "de" give different values for the same index. Indexes outside a table, such as -1, skill 42 or
// guild level 21, answer zero.
TEST_F(LocaleServiceTest, TablesFollowTheLocale) {
    EXPECT_EQ(LocaleService_GetSkillPower(41), 150);
    EXPECT_EQ(LocaleService_GetSkillPower(1), 5);
    EXPECT_EQ(LocaleService_GetSkillPower(42), 0);
    EXPECT_EQ(LocaleService_GetSkillPower(50), 0);
    EXPECT_EQ(LocaleService_GetSkillPower(-1), 0);
    EXPECT_EQ(LocaleService_GetGuildLevelExperience(1), 15000u);
    EXPECT_EQ(LocaleService_GetGuildLevelExperience(20), 42000000u);
    EXPECT_EQ(LocaleService_GetGuildLevelExperience(21), 0u);
    EXPECT_EQ(LocaleService_GetGuildLevelExperience(-1), 0u);

    LocaleService_ForceSetLocale("de", "locale/de");
    EXPECT_EQ(LocaleService_GetSkillPower(41), 125);
    EXPECT_EQ(LocaleService_GetSkillPower(22), 54);
    EXPECT_EQ(LocaleService_GetGuildLevelExperience(1), 6000u);
    EXPECT_EQ(LocaleService_GetGuildLevelExperience(20), 16800000u);
}

// The lookup order shown: the locale's section of the file, then a built-in text, then section
// "en", then the key itself. WARN_NO_TNL exists in "en", yet index 4 gives the built-in text,
// since that comes first. The path "LOCALE/de" still selects "[de]". With "fr", which has no
// section, APP_NAME falls to its built-in text and GREETING to "en".
TEST_F(LocaleServiceTest, LocalizedTextsAreLookedUpInOrder) {
    ASSERT_TRUE(folder.Write("torva2client.dat",
                             "[de]\nAPP_NAME=Torva Zwei\nGREETING=Hallo\n"
                             "[en]\nGREETING=Hello\nFAREWELL=Bye\nWARN_NO_TNL=No T&L\n"));
    LocaleService_ForceSetLocale("de", "LOCALE/de");                     // the prefix goes without regard to case
    EXPECT_EQ(GetLocalizedString(1, "APP_NAME"), "Torva Zwei");          // the locale's section
    EXPECT_EQ(GetLocalizedString(4, "WARN_NO_TNL"), "IDS_WARN_NO_TNL");  // then the built-in text
    EXPECT_EQ(GetLocalizedString(0, "FAREWELL"), "Bye");                 // then section "en"
    EXPECT_EQ(GetLocalizedString(0, "MISSING"), "MISSING");              // then the key
    EXPECT_STREQ(GetLocalizedText(0, "GREETING"), "Hallo");

    LocaleService_ForceSetLocale("fr", "locale/fr");
    EXPECT_EQ(GetLocalizedString(1, "APP_NAME"), "Torva 2");
    EXPECT_EQ(GetLocalizedString(0, "GREETING"), "Hello");
    EXPECT_STREQ(GetPossessiveSuffix(), "'s");
}

// A rewritten file is seen by the next lookup. A pointer handed out earlier still points at its
// own text after a new one is stored, and asking for an equal text returns the pointer already
// given.
TEST_F(LocaleServiceTest, HandedOutTextsStayValid) {
    ASSERT_TRUE(folder.Write("torva2client.dat", "[en]\nK=first\n"));
    const char* first = GetLocalizedText(0, "K");
    ASSERT_TRUE(folder.Write("torva2client.dat", "[en]\nK=second\n"));
    const char* second = GetLocalizedText(0, "K");
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(second, "second");
    EXPECT_EQ(GetLocalizedText(0, "K"), second);  // an equal text is kept once
}

}  // namespace
