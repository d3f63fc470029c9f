#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/os/ProfileString.h"
#include "tests/support/TempFolder.h"

namespace {

struct LookupCase {
    const char* text;
    const char* section;
    const char* key;
    bool found;
    const char* value;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << "[" << c.section << "] " << c.key; }

class ProfileLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookupTest, FindsTheValue) {
    const LookupCase& c = GetParam();
    std::string value = "stale";
    EXPECT_EQ(os::FindProfileString(c.text, c.section, c.key, value), c.found);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLookupTest,
    ::testing::Values(LookupCase{"[de]\nAPP_NAME=Torva\n", "de", "APP_NAME", true, "Torva"},
                      // Sections and keys without case; blanks around names and values dropped; CR LF lines.
                      LookupCase{"[ De ]\r\n\t app_name \t=  Torva 2 \r\n", "dE", "App_Name", true, "Torva 2"},
                      // One pair of equal quotes goes; unequal or single quotes stay.
                      LookupCase{"[en]\na=\"quoted\"\nb='single'\nc=\"open\nd=\"x'\ne=\"\"\n", "en", "a", true,
                                 "quoted"},
                      LookupCase{"[en]\nb='single'\n", "en", "b", true, "single"},
                      LookupCase{"[en]\nc=\"open\n", "en", "c", true, "\"open"},
                      LookupCase{"[en]\nd=\"x'\n", "en", "d", true, "\"x'"},
                      LookupCase{"[en]\ne=\"\"\n", "en", "e", true, ""},
                      // The value runs to the end of the line, "=" included.
                      LookupCase{"[en]\nk=a=b ; c\n", "en", "k", true, "a=b ; c"},
                      // The first matching key wins, and only the first section of a name counts.
                      LookupCase{"[en]\nk=one\nk=two\n", "en", "k", true, "one"},
                      LookupCase{"[en]\nx=1\n[fr]\nk=fr\n[en]\nk=later\n", "en", "k", false, ""},
                      // Keys of another section, or before any section, are not found.
                      LookupCase{"k=top\n[fr]\nk=fr\n[en]\nj=1\n", "en", "k", false, ""},
                      LookupCase{"[fr]\nk=fr\n", "en", "k", false, ""},
                      // A line without "=" is a key with an empty value; an unclosed section name still counts.
                      LookupCase{"[en]\nbare\n", "en", "bare", true, ""},
                      LookupCase{"[en\nk=v\n", "en", "k", true, "v"}, LookupCase{"", "en", "k", false, ""}));

TEST(ProfileStringTest, ReadsTheFileEachTimeAndCutsTheValue) {
    testsupport::TempFolder folder;
    const std::string path = folder / "texts.dat";
    EXPECT_EQ(os::GetPrivateProfileString("en", "k", path, 511), "");  // no file
    ASSERT_TRUE(folder.Write("texts.dat", "[en]\nk=" + std::string(600, 'x') + "\n"));
    EXPECT_EQ(os::GetPrivateProfileString("en", "k", path, 511), std::string(511, 'x'));
    ASSERT_TRUE(folder.Write("texts.dat", "[en]\nk=changed\n"));
    EXPECT_EQ(os::GetPrivateProfileString("EN", "K", path, 511), "changed");
}

}  // namespace
