/*
 * Tests conversion between code-page bytes, UTF-8 and wide strings, together with the fallbacks:
 * undecodable input becomes U+FFFD, unencodable characters become '?', and unsupported code pages
 * convert as 1252. Each RoundTrip case is driven through all four directions, so every row must be
 * exactly invertible. The file also checks lead-byte classification and the byte length of the
 * character at a given offset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/CodePage.h"

namespace {

// One lossless case: the same text as code-page bytes, as UTF-8 and as wide characters.
struct RoundTrip {
    uint32_t codePage;
    std::string bytes;
    std::string utf8;
    std::wstring wide;
};

TEST(CodePage, RoundTrips) {
    // The last case checks that empty input gives empty output in every direction.
    for (const RoundTrip& c : std::vector<RoundTrip>{
             {949, "ID \xb1\xbc\xb8\xb2\xc3\xbc!", "ID \xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4!",
              L"ID \xAD74\xB9BC\xCCB4!"},
             // a Hangul syllable whose second byte is "A"
             {949, "\x81\x41", "\xea\xb0\x82", L"\xAC02"},
             {1252, "caf\xe9 \x80 \x9f", "caf\xc3\xa9 \xe2\x82\xac \xc5\xb8", L"caf\xE9 \x20AC \x178"},
             {1251, "\xcc\xe8\xf0", "\xd0\x9c\xd0\xb8\xd1\x80", L"\x41C\x438\x440"},
             {874, "\xa1", "\xe0\xb8\x81", L"\xE01"},
             // second bytes that are "\" and "|" in ASCII
             {932, "\x95\x5c|\x81\x7c", "\xe8\xa1\xa8|\xef\xbc\x8d", L"\x8868|\xFF0D"},
             {950, "\xb3\x5c", "\xe8\xa8\xb1", L"\x8A31"},
             {os::CP_UTF8, "a\xf0\x9f\x99\x82", "a\xf0\x9f\x99\x82", L"a\x1F642"},
             {1252, "", "", L""}}) {
        // One loop covers every code page, so failures are tagged with the page being converted.
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(os::MultiByteToUtf8(c.codePage, c.bytes), c.utf8);
        // Converting back must give the original bytes exactly, so no case may rely on a
        // replacement or a '?'.
        EXPECT_EQ(os::Utf8ToMultiByte(c.codePage, c.utf8), c.bytes);
        EXPECT_EQ(os::MultiByteToWide(c.codePage, c.bytes), c.wide);
        EXPECT_EQ(os::WideToMultiByte(c.codePage, c.wide), c.bytes);
    }
}

TEST(CodePage, UndecodableBytesBecomeTheReplacementCharacter) {
    const std::string r = "\xef\xbf\xbd";
    EXPECT_EQ(os::MultiByteToUtf8(949, "a\xb1"), "a" + r);          // lead byte at the end
    EXPECT_EQ(os::MultiByteToUtf8(932, "\x81 a"), r + " a");        // bad second byte keeps what follows
    EXPECT_EQ(os::MultiByteToUtf8(1252, "x\x81y"), "x" + r + "y");  // unassigned in 1252
    // The lone lead byte before '(' gives one replacement and leaves '(' intact, while the encoded
    // surrogate gives three replacements, one per byte.
    EXPECT_EQ(os::MultiByteToUtf8(os::CP_UTF8, "\xc3(\xed\xa0\x80"), r + "(" + r + r + r);  // surrogate
    // The wide conversion uses the same replacement character.
    EXPECT_EQ(os::MultiByteToWide(949, "\xb1"), std::wstring(L"\xFFFD"));
}

TEST(CodePage, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(os::Utf8ToMultiByte(1252,
                                  "a\xed\x95\x9c"
                                  "b"),
              "a?b");  // Hangul in 1252
    EXPECT_EQ(os::Utf8ToMultiByte(949,
                                  "\xe0\xb8\x81"
                                  "c"),
              "?c");  // Thai in 949
    EXPECT_EQ(os::Utf8ToMultiByte(949,
                                  "\xff"
                                  "d"),
              "?d");  // not UTF-8 at all
    // A lone surrogate and a value above U+10FFFF are each unencodable and each become a single
    // '?'.
    EXPECT_EQ(os::WideToMultiByte(1252, std::wstring(L"x") + wchar_t(0xD800) + wchar_t(0x110000)), "x??");
}

TEST(CodePage, CombiningCodePagesKeepOrderAndFlushTheLastCharacter) {
    // 1258 holds a base letter back in case a tone mark follows.
    EXPECT_EQ(os::MultiByteToUtf8(1258, "Vi\xea\xf2t"), "Vi\xe1\xbb\x87t");
    // With nothing after it, the held-back letter is flushed at the end of input rather than lost.
    EXPECT_EQ(os::MultiByteToUtf8(1258, "Vi\xea"), "Vi\xc3\xaa");
    // The held letter is flushed before the replacement for the bad byte that follows, so output
    // keeps input order.
    EXPECT_EQ(os::MultiByteToUtf8(1258, "\xea\x81"), "\xc3\xaa\xef\xbf\xbd");
}

TEST(CodePage, UnsupportedCodePagesConvertAs1252) {
    // Reporting a page as unsupported does not stop conversion: the checks below show such pages
    // use the 1252 mapping.
    EXPECT_FALSE(os::IsCodePageSupported(0));
    EXPECT_FALSE(os::IsCodePageSupported(437));
    EXPECT_TRUE(os::IsCodePageSupported(1258));
    EXPECT_EQ(os::MultiByteToUtf8(0, "\xe9"), "\xc3\xa9");
    EXPECT_EQ(os::Utf8ToMultiByte(437, "\xc3\xa9"), "\xe9");
}

TEST(CodePage, EverySupportedCodePageKeepsAscii) {
    // ASCII text skips the converter, which is only right if the converter keeps it too.
    std::string ascii;
    // Every ASCII character except NUL, which would end the expected text early in some callers.
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    for (uint32_t codePage :
         {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 65001u}) {
        SCOPED_TRACE(codePage);
        // The trailing non-ASCII character forces the converter instead of the ASCII shortcut.
        // Only the ASCII prefix is compared, because what the extra character becomes depends on
        // the page.
        EXPECT_EQ(os::MultiByteToUtf8(codePage, ascii + "\x80").substr(0, ascii.size()), ascii);
        EXPECT_EQ(os::Utf8ToMultiByte(codePage, ascii + "\xe2\x82\xac").substr(0, ascii.size()), ascii);
    }
}

TEST(CodePage, LeadBytesOfTheDoubleByteCodePages) {
    struct Case {
        uint32_t codePage;
        uint8_t byte;
        bool lead;
    };
    for (const Case& c : {Case{932, 0x80, false}, Case{932, 0x81, true}, Case{932, 0x9F, true}, Case{932, 0xA0, false},
                          Case{932, 0xDF, false}, Case{932, 0xE0, true}, Case{932, 0xFC, true}, Case{932, 0xFD, false},
                          Case{936, 0x81, true}, Case{949, 0xFE, true}, Case{949, 0xFF, false}, Case{950, 0x80, false},
                          Case{950, 0xA4, true}, Case{1252, 0xB1, false}, Case{65001, 0xC3, false}}) {
        // Cases sit on both sides of each range edge; for example 932 treats 0x81 and 0x9F as
        // leads but not 0x80 or 0xA0. Single-byte pages and UTF-8 have no lead bytes.
        EXPECT_EQ(os::IsLeadByte(c.codePage, c.byte), c.lead) << c.codePage << " " << int(c.byte);
    }
    EXPECT_TRUE(os::IsDoubleByteCodePage(950));
    EXPECT_FALSE(os::IsDoubleByteCodePage(1252));
}

TEST(CodePage, CharacterLengths) {
    struct Case {
        uint32_t codePage;
        std::string text;
        size_t offset;
        size_t length;
    };
    // A lead byte followed by NUL. It is built with an explicit length because a literal would
    // stop at the NUL.
    const std::string nulPair("\xb1\0", 2);
    for (const Case& c :
         {Case{949,
               "\xb1\xbc"
               "a",
               0, 2},
          Case{949,
               "\xb1\xbc"
               "a",
               2, 1},
          Case{949, "a\xb1", 1, 1}, Case{949, nulPair, 0, 1}, Case{949, "ab", 2, 0}, Case{949, "ab", 9, 0},
          Case{932, "\x95\x5c", 0, 2}, Case{932, "\xa0\x5c", 0, 1}, Case{1252, "\xe9\xe9", 0, 1},
          Case{65001, "\xe2\x82\xac", 0, 3}, Case{65001, "\xf0\x9f\x99\x82", 0, 4}, Case{65001, "\xe2\x82", 0, 1},
          Case{65001, "\x82", 0, 1}}) {
        // A lead byte at the end or before NUL counts as one byte, a truncated or stray UTF-8 byte
        // counts as one, and an offset at or past the end gives 0.
        EXPECT_EQ(os::CharLength(c.codePage, c.text, c.offset), c.length) << c.codePage << " at " << c.offset;
    }
}

}  // namespace
