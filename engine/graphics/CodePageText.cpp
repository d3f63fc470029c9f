/*
 * Converts between 8-bit code-page text and wide strings, finds and reads the in-text markers that
 * switch code page, and handles code page 1258 here with tables while every other code page goes
 * to the os layer. Decoding holds one pending character so that a following tone byte can replace
 * it with a precomposed letter. Encoding splits each precomposed letter back into a base byte and
 * a tone byte. Both directions search the same composition table.
 */
#include "engine/graphics/CodePageText.h"

#include "platform/os/CodePage.h"

namespace {

constexpr uint32_t kCp1258 = 1258;

// Bytes 0x80-0xFF of code page 1258.
constexpr char16_t kCp1258High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x008A, 0x2039, 0x0152,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x009A, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD,
    0x00CE, 0x00CF, 0x0110, 0x00D1, 0x0309, 0x00D3, 0x00D4, 0x01A0, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0301, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4,
    0x01A1, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF,
};

// The five tone marks in the order of the composition table's columns, with their bytes.
constexpr wchar_t kToneMarks[5] = {0x0301, 0x0300, 0x0309, 0x0303, 0x0323};
// Indexed by the same column as kToneMarks, so the encoder writes the byte of column i for a match
// in letters[i].
constexpr char kToneBytes[5] = {'\xEC', '\xCC', '\xD2', '\xDE', '\xF2'};

// baseByte is what the encoder writes for the base letter, in place of its code point.
struct Composition {
    wchar_t base;
    char baseByte;
    wchar_t letters[5];  // base + each tone mark, as canonical composition makes it
};

// Searched linearly in both directions; the first row whose base or letter matches wins.
constexpr Composition kCompositions[24] = {
    {0x0041, '\x41', {0x00C1, 0x00C0, 0x1EA2, 0x00C3, 0x1EA0}},
    {0x0061, '\x61', {0x00E1, 0x00E0, 0x1EA3, 0x00E3, 0x1EA1}},
    {0x0102, '\xC3', {0x1EAE, 0x1EB0, 0x1EB2, 0x1EB4, 0x1EB6}},
    {0x0103, '\xE3', {0x1EAF, 0x1EB1, 0x1EB3, 0x1EB5, 0x1EB7}},
    {0x00C2, '\xC2', {0x1EA4, 0x1EA6, 0x1EA8, 0x1EAA, 0x1EAC}},
    {0x00E2, '\xE2', {0x1EA5, 0x1EA7, 0x1EA9, 0x1EAB, 0x1EAD}},
    {0x0045, '\x45', {0x00C9, 0x00C8, 0x1EBA, 0x1EBC, 0x1EB8}},
    {0x0065, '\x65', {0x00E9, 0x00E8, 0x1EBB, 0x1EBD, 0x1EB9}},
    {0x00CA, '\xCA', {0x1EBE, 0x1EC0, 0x1EC2, 0x1EC4, 0x1EC6}},
    {0x00EA, '\xEA', {0x1EBF, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EC7}},
    {0x0049, '\x49', {0x00CD, 0x00CC, 0x1EC8, 0x0128, 0x1ECA}},
    {0x0069, '\x69', {0x00ED, 0x00EC, 0x1EC9, 0x0129, 0x1ECB}},
    {0x004F, '\x4F', {0x00D3, 0x00D2, 0x1ECE, 0x00D5, 0x1ECC}},
    {0x006F, '\x6F', {0x00F3, 0x00F2, 0x1ECF, 0x00F5, 0x1ECD}},
    {0x00D4, '\xD4', {0x1ED0, 0x1ED2, 0x1ED4, 0x1ED6, 0x1ED8}},
    {0x00F4, '\xF4', {0x1ED1, 0x1ED3, 0x1ED5, 0x1ED7, 0x1ED9}},
    {0x01A0, '\xD5', {0x1EDA, 0x1EDC, 0x1EDE, 0x1EE0, 0x1EE2}},
    {0x01A1, '\xF5', {0x1EDB, 0x1EDD, 0x1EDF, 0x1EE1, 0x1EE3}},
    {0x0055, '\x55', {0x00DA, 0x00D9, 0x1EE6, 0x0168, 0x1EE4}},
    {0x0075, '\x75', {0x00FA, 0x00F9, 0x1EE7, 0x0169, 0x1EE5}},
    {0x01AF, '\xDD', {0x1EE8, 0x1EEA, 0x1EEC, 0x1EEE, 0x1EF0}},
    {0x01B0, '\xFD', {0x1EE9, 0x1EEB, 0x1EED, 0x1EEF, 0x1EF1}},
    {0x0059, '\x59', {0x00DD, 0x1EF2, 0x1EF6, 0x1EF8, 0x1EF4}},
    {0x0079, '\x79', {0x00FD, 0x1EF3, 0x1EF7, 0x1EF9, 0x1EF5}},
};

// The column of a tone mark, or -1.
int ToneIndex(wchar_t character) {
    for (int i = 0; i < 5; ++i) {
        if (kToneMarks[i] == character) return i;
    }
    return -1;
}

// A base without a row comes back unchanged, so a tone mark after a non-base, or after an already
// composed letter, is lost rather than stacked. `tone` must be 0..4, as ToneIndex gives for a
// found mark.
wchar_t Compose(wchar_t base, int tone) {
    for (const Composition& composition : kCompositions) {
        if (composition.base == base) return composition.letters[tone];
    }
    return base;
}

// Bytes below 0x80 keep their own value; byte 0xFF reads entry 127, the table's last.
wchar_t Cp1258ByteToWide(uint8_t byte) { return byte < 0x80 ? byte : kCp1258High[byte - 0x80]; }

}  // namespace

// Example: "@1258x" (size 6) is found at 0 because 0 + 5 < 6, while "@1258" alone (size 5) runs no
// iteration and returns 5.
size_t FindCodePageMarker(std::string_view text) {
    for (size_t i = 0; i + CODE_PAGE_MARKER_LENGTH < text.size(); ++i) {
        if (IsCodePageMarker(text.substr(i))) return i;
    }
    return text.size();
}

bool IsCodePageMarker(std::string_view text) {
    if (text.size() < CODE_PAGE_MARKER_LENGTH || text[0] != '@') return false;
    for (size_t i = 1; i < CODE_PAGE_MARKER_LENGTH; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

uint32_t GetCodePageFromMarker(std::string_view text) {
    uint32_t codePage = 0;
    // Digits are not checked here, and the loop stops at the text's end, so a short text gives a
    // partial number. Example: "@1258" builds 1, 12, 125, 1258.
    for (size_t i = 1; i < CODE_PAGE_MARKER_LENGTH && i < text.size(); ++i) {
        codePage = codePage * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    // Only 9999 is remapped; every other number passes through as it is.
    return codePage == 9999 ? os::CP_UTF8 : codePage;
}

std::wstring ConvertToWide(uint32_t codePage, std::string_view text) {
    if (codePage == kCp1258) return ConvertCp1258ToWide(text);
    return os::MultiByteToWide(codePage, text);
}

std::string ConvertToNarrow(uint32_t codePage, std::wstring_view text) {
    if (codePage == kCp1258) return ConvertWideToCp1258(text);
    return os::WideToMultiByte(codePage, text);
}

// Trace for a base byte then a tone byte: the base becomes pending, the tone maps to a mark in
// column i, pending becomes that row's letters[i], and nothing is appended until the next non-tone
// byte or the end.
std::wstring ConvertCp1258ToWide(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    bool hasPending = false;
    wchar_t pending = 0;
    for (char byte : text) {
        const wchar_t character = Cp1258ByteToWide(static_cast<uint8_t>(byte));
        const int tone = ToneIndex(character);
        // With nothing pending (the first byte), a tone falls through and becomes pending itself,
        // so it reaches the output as the bare mark.
        if (hasPending && tone >= 0) {
            pending = Compose(pending, tone);
            continue;
        }
        if (hasPending) wide += pending;
        pending = character;
        hasPending = true;
    }
    // Flushes the last character, which the loop holds back in case a tone follows.
    if (hasPending) wide += pending;
    return wide;
}

// Order matters: a base letter reaches the base lookup before the below-0x100 test, so it is
// written as its row's baseByte rather than its own value.
std::string ConvertWideToCp1258(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t character : text) {
        bool composed = false;
        for (const Composition& composition : kCompositions) {
            // The !composed test ends the inner loop after a match and the break below ends the
            // outer one, so each character writes at most one pair.
            for (int tone = 0; tone < 5 && !composed; ++tone) {
                if (composition.letters[tone] != character) continue;
                narrow += composition.baseByte;
                narrow += kToneBytes[tone];
                composed = true;
            }
            if (composed) break;
        }
        if (composed) continue;
        switch (character) {
            case 0x0110:
                narrow += '\xD0';
                continue;
            case 0x0111:
                narrow += '\xF0';
                continue;
            case 0x201C:
            case 0x201D:
                narrow += '\x22';
                continue;
            case 0x20AB:
                narrow += '\xFE';
                continue;
            default:
                break;
        }
        bool isBase = false;
        for (const Composition& composition : kCompositions) {
            if (composition.base == character) {
                narrow += composition.baseByte;
                isBase = true;
                break;
            }
        }
        if (isBase) continue;
        if (character >= 0 && character < 0x100) narrow += static_cast<char>(character);
    }
    return narrow;
}
