/*
 * Checks the locale helpers: the charset and font face tables keyed by code page, the process
 * default code page and face with their dependence on an installed os::IFontQuery, and
 * DecodeCommandLineToken. The default code page and face are process state, so TearDown clears the
 * query, the face and the code page after every test. Tests that install a query keep the query
 * object alive for as long as it is set. Tokens are built with support scrambling plus Base64,
 * which the decoder undoes.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/Locale.h"
#include "platform/os/CodePage.h"
#include "platform/os/FontQuery.h"
#include "tests/support/CommandLineToken.h"

namespace {

using testsupport::EncodeBase64;
using testsupport::ScrambleCommandLineText;

// The inverse of DecodeCommandLineToken, valid only for texts whose scrambled form has no zero
// byte.
std::string EncodeToken(const std::string& text) {
    const std::string scrambled = ScrambleCommandLineText(text);
    EXPECT_EQ(scrambled.find('\0'), std::string::npos) << "the decoder drops zero bytes; choose another text";
    return EncodeBase64(scrambled);
}

class LocaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The query objects live in the test body and are gone by now, so the hook is cleared
        // before any reset that could consult it.
        os::SetFontQuery(nullptr);
        SetDefaultFontFace("");
        SetDefaultCodePage(0);
        SetDefaultFontFace("");
    }
};

TEST_F(LocaleTest, CharsetsByCodePage) {
    struct Case {
        uint32_t codePage;
        uint8_t charset;
    };
    for (const Case& c :
         {Case{874, 222}, Case{932, 128}, Case{936, 134}, Case{949, 129}, Case{950, 136}, Case{1250, 238},
          Case{1251, 204}, Case{1252, 1}, Case{1253, 161}, Case{1254, 162}, Case{1255, 177}, Case{1256, 178},
          Case{1257, 186}, Case{1258, 163}, Case{65001, 1}, Case{0, 1}, Case{0x10000 + 949, 129}}) {
        EXPECT_EQ(GetCharsetFromCodePage(c.codePage), c.charset) << c.codePage;
    }
}

TEST_F(LocaleTest, FaceNamesReadInTheirOwnCodePage) {
    struct Case {
        uint32_t codePage;
        std::string preferredUtf8;
        std::string fallback;
    };
    for (const Case& c :
         {Case{932, "\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf",
               "MS PGothic"},
          Case{936, "\xe5\xae\x8b\xe4\xbd\x93", "SimSun"},
          Case{949, "\xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4", "GulimChe"},
          Case{950, "\xe7\xb4\xb0\xe6\x98\x8e\xe9\xab\x94", "MingLiU"}, Case{874, "Tahoma", "Tahoma"},
          Case{1256, "Tahoma", "Tahoma"}, Case{1258, "Tahoma", "Tahoma"}, Case{1252, "Arial", "Arial"},
          Case{1251, "Arial", "Arial"}}) {
        // The preferred face is stored in the code page's own multibyte bytes, so it is compared
        // after conversion to UTF-8; on the single-byte pages it equals the fallback.
        EXPECT_EQ(os::MultiByteToUtf8(c.codePage, GetPreferredFontFace(c.codePage)), c.preferredUtf8) << c.codePage;
        EXPECT_EQ(GetFallbackFontFace(c.codePage), c.fallback) << c.codePage;
    }
}

TEST_F(LocaleTest, DefaultFaceFollowsWhatIsInstalled) {
    // The default table knows the Latin names only.
    EXPECT_TRUE(SetDefaultCodePage(1252));
    EXPECT_EQ(GetDefaultCodePage(), 1252u);
    EXPECT_EQ(GetDefaultFontFace(), "Arial");
    EXPECT_TRUE(SetDefaultCodePage(949));
    // With no query installed, the default face is the fallback name for the code page.
    EXPECT_EQ(GetDefaultFontFace(), "GulimChe");

    const os::TableFontQuery korean({"\xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4"});
    os::SetFontQuery(&korean);
    EXPECT_EQ(FindDefaultFontFace(949), GetPreferredFontFace(949));
    EXPECT_TRUE(SetDefaultCodePage(949));
    // Once the preferred face is reported installed, the stored default becomes that face in its
    // code-page bytes, not in UTF-8.
    EXPECT_EQ(GetDefaultFontFace(), "\xb1\xbc\xb8\xb2\xc3\xbc");

    // Nothing installed: the stored face is kept, and with none stored the code page fails.
    const os::TableFontQuery none({});
    os::SetFontQuery(&none);
    // When nothing is installed, the stored face is returned as it is, even for another code page.
    EXPECT_EQ(FindDefaultFontFace(1252), "\xb1\xbc\xb8\xb2\xc3\xbc");
    SetDefaultFontFace("");
    EXPECT_FALSE(SetDefaultCodePage(1251));
    // The code page is recorded even though SetDefaultCodePage reports failure.
    EXPECT_EQ(GetDefaultCodePage(), 1251u);
    EXPECT_EQ(GetDefaultFontFace(), "");
}

// Counts the questions it answers from its table.
class CountingFontQuery final : public os::IFontQuery {
public:
    explicit CountingFontQuery(std::vector<std::string> faces) : m_table(std::move(faces)) {}
    bool IsFontFaceInstalled(std::string_view faceUtf8, uint8_t charset) const override {
        ++asked;
        return m_table.IsFontFaceInstalled(faceUtf8, charset);
    }
    mutable int asked = 0;

private:
    os::TableFontQuery m_table;
};

TEST_F(LocaleTest, AFaceLeftToFindIsFoundWhenFirstAskedFor) {
    const CountingFontQuery korean({"\xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4"});
    os::SetFontQuery(&korean);
    SetDefaultCodePageFindingFaceLater(949);
    EXPECT_EQ(GetDefaultCodePage(), 949u);
    // Setting the code page this way asks the query nothing yet.
    EXPECT_EQ(korean.asked, 0);
    EXPECT_EQ(GetDefaultFontFace(), "\xb1\xbc\xb8\xb2\xc3\xbc");
    EXPECT_EQ(GetDefaultFontFace(), "\xb1\xbc\xb8\xb2\xc3\xbc");
    // The first read of the face asks once, and later reads reuse the answer.
    EXPECT_EQ(korean.asked, 1);

    // Nothing installed: the stored face stays, as SetDefaultCodePage keeps it.
    const CountingFontQuery none({});
    os::SetFontQuery(&none);
    SetDefaultCodePageFindingFaceLater(1251);
    EXPECT_EQ(GetDefaultCodePage(), 1251u);
    EXPECT_EQ(GetDefaultFontFace(), "\xb1\xbc\xb8\xb2\xc3\xbc");

    // A face set, or a code page set at once, meanwhile is not replaced by the one left to find.
    os::SetFontQuery(&korean);
    SetDefaultCodePageFindingFaceLater(949);
    SetDefaultFontFace("Tahoma");
    EXPECT_EQ(GetDefaultFontFace(), "Tahoma");
    // The search left pending here is dropped by the direct SetDefaultCodePage below, which takes
    // the fallback because no query is set; restoring the query afterwards does not bring the
    // pending search back.
    SetDefaultCodePageFindingFaceLater(949);
    os::SetFontQuery(nullptr);
    EXPECT_TRUE(SetDefaultCodePage(1252));
    os::SetFontQuery(&korean);
    EXPECT_EQ(GetDefaultFontFace(), "Arial");
}

TEST_F(LocaleTest, Base64Alphabet) {
    EXPECT_EQ(Base64CharValue('A'), 0);
    // The standard order: 26 upper-case letters from 0, then lower case, so 'z' is 26 + 25 = 51,
    // then digits from 52.
    EXPECT_EQ(Base64CharValue('z'), 51);
    EXPECT_EQ(Base64CharValue('0'), 52);
    EXPECT_EQ(Base64CharValue('+'), 62);
    EXPECT_EQ(Base64CharValue('/'), 63);
    EXPECT_EQ(Base64CharValue('='), BASE64_PADDING);
    EXPECT_EQ(Base64CharValue(' '), BASE64_SKIP);
    EXPECT_EQ(Base64CharValue('-'), BASE64_SKIP);
    std::string text = "a";
    // A zero character is not appended, so only 'b' reaches the text.
    AppendCharToText(text, 0);
    AppendCharToText(text, 'b');
    EXPECT_EQ(text, "ab");
}

TEST_F(LocaleTest, TokenRoundTrips) {
    // Lengths 1 to 4 leave each possible remainder of a 3-byte Base64 group, and the last text
    // uses high bytes.
    for (const std::string text : {"x", "ab", "abc", "abcd", "--channel=3 --login=player", "\xb1\xbc\xb8\xb2"}) {
        EXPECT_EQ(DecodeCommandLineToken(EncodeToken(text)), text) << text;
    }
    EXPECT_EQ(DecodeCommandLineToken(""), "");
}

TEST_F(LocaleTest, TokenSkipsStrayCharacters) {
    const std::string token = EncodeToken("stray characters");
    std::string spaced;
    // Adds a space and a newline after characters 0, 3, 6 and so on, all of which the decoder must
    // skip.
    for (size_t i = 0; i < token.size(); ++i) spaced += token.substr(i, 1) + ((i % 3 == 0) ? " \n" : "");
    EXPECT_EQ(DecodeCommandLineToken(spaced), "stray characters");
    EXPECT_EQ(DecodeCommandLineToken(token + "\n"), "stray characters");
    // An incomplete group at the end is dropped.
    EXPECT_EQ(DecodeCommandLineToken(EncodeToken("abc") + "QU"), "abc");
}

TEST_F(LocaleTest, TokenEndsAtAZeroByte) {
    // Every scrambled byte is non-zero, but the third unscrambles to zero.
    EXPECT_EQ(DecodeCommandLineToken(EncodeBase64(ScrambleCommandLineText(std::string("ok\0tail", 7)))), "ok");
    // A decoded zero byte is dropped before unscrambling, as if it had never been there.
    const std::string withZero =
        ScrambleCommandLineText("ab") + std::string(1, '\0') + ScrambleCommandLineText("abcd").substr(2);
    EXPECT_EQ(DecodeCommandLineToken(EncodeBase64(withZero)), "abcd");
}

TEST_F(LocaleTest, TokenIsBoundedTo255Bytes) {
    std::string text;
    // Any character equal to the low byte of its position plus the XOR offset is replaced with
    // '#', so no scrambled byte is zero and EncodeToken accepts all 400 bytes.
    for (size_t j = 0; j < 400; ++j) {
        char c = static_cast<char>('a' + j % 26);
        if (static_cast<uint8_t>(c) == static_cast<uint8_t>(j + constants::kCommandLineTokenXorOffset)) c = '#';
        text += c;
    }
    const std::string decoded = DecodeCommandLineToken(EncodeToken(text));
    // The decoder stops at the limit and keeps the leading bytes.
    EXPECT_EQ(decoded.size(), COMMAND_LINE_TOKEN_MAX_LENGTH);
    EXPECT_EQ(decoded, text.substr(0, COMMAND_LINE_TOKEN_MAX_LENGTH));
}

}  // namespace
