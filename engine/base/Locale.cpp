/*
 * Keeps the process-wide default code page and font face, and picks a face per code page by asking
 * the font query whether the preferred or fallback face is installed. Also maps code pages to font
 * character sets and decodes the "-cs" command-line token. The face search can run at once or
 * later: g_faceToFind marks a pending search that GetDefaultFontFace runs on its first call. Every
 * setter clears the flag, so a face stored directly is never overwritten later.
 */
#include "engine/base/Locale.h"

#include "engine/base/Constants.h"
#include "platform/os/CodePage.h"
#include "platform/os/FontQuery.h"

namespace {

uint32_t g_defaultCodePage = 0;
// SetDefaultCodePageFindingFaceLater left the default code page's face to find.
bool g_faceToFind = false;

std::string& DefaultFontFace() {
    static std::string face;
    return face;
}

struct FontFaces {
    const char* preferred;
    const char* fallback;
};

// Code pages without an entry of their own, 0 included, get the same face for both.
FontFaces GetFontFaces(uint32_t codePage) {
    switch (codePage) {
        case 874:
        case 1256:
        case 1258:
            return {"Tahoma", "Tahoma"};
        case 932:  // "ＭＳ Ｐゴシック"
            return {"\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "MS PGothic"};
        case 936:  // "宋体"
            return {"\xcb\xce\xcc\xe5", "SimSun"};
        case 949:  // "굴림체"
            return {"\xb1\xbc\xb8\xb2\xc3\xbc", "GulimChe"};
        case 950:  // "細明體"
            return {"\xb2\xd3\xa9\xfa\xc5\xe9", "MingLiU"};
        default:
            return {"Arial", "Arial"};
    }
}

// The face name is in the code page's bytes, so it is converted to UTF-8 for the query, which also
// takes the character set the face must cover.
bool IsFaceInstalled(uint32_t codePage, const char* face) {
    return os::GetFontQuery().IsFontFaceInstalled(os::MultiByteToUtf8(codePage, face),
                                                  GetCharsetFromCodePage(codePage));
}

}  // namespace

bool SetDefaultCodePage(uint32_t codePage) {
    g_defaultCodePage = codePage;
    // Cleared before the search because FindDefaultFontFace falls back to GetDefaultFontFace,
    // which would otherwise start a search of its own.
    g_faceToFind = false;
    const std::string face = FindDefaultFontFace(codePage);
    // When no face is found, the stored face stays as it was.
    if (face.empty()) return false;
    SetDefaultFontFace(face);
    return true;
}

uint32_t GetDefaultCodePage() { return g_defaultCodePage; }

void SetDefaultCodePageFindingFaceLater(uint32_t codePage) {
    g_defaultCodePage = codePage;
    g_faceToFind = true;
}

void SetDefaultFontFace(std::string_view face) {
    g_faceToFind = false;
    DefaultFontFace().assign(face);
}

const std::string& GetDefaultFontFace() {
    if (g_faceToFind) {
        // Cleared first: the search falls back to the stored face, read through here.
        g_faceToFind = false;
        const std::string face = FindDefaultFontFace(g_defaultCodePage);
        if (!face.empty()) DefaultFontFace().assign(face);
    }
    return DefaultFontFace();
}

uint8_t GetCharsetFromCodePage(uint32_t codePage) {
    // Only the low 16 bits are compared, so 65536 + 932 gives the same set as 932.
    switch (static_cast<uint16_t>(codePage)) {
        case 874:
            return 222;
        case 932:
            return 128;
        case 936:
            return 134;
        case 949:
            return 129;
        case 950:
            return 136;
        case 1250:
            return 238;
        case 1251:
            return 204;
        case 1253:
            return 161;
        case 1254:
            return 162;
        case 1255:
            return 177;
        case 1256:
            return 178;
        case 1257:
            return 186;
        case 1258:
            return 163;
        default:
            return 1;
    }
}

const char* GetPreferredFontFace(uint32_t codePage) { return GetFontFaces(codePage).preferred; }

const char* GetFallbackFontFace(uint32_t codePage) { return GetFontFaces(codePage).fallback; }

std::string FindDefaultFontFace(uint32_t codePage) {
    const FontFaces faces = GetFontFaces(codePage);
    if (IsFaceInstalled(codePage, faces.preferred)) return faces.preferred;
    if (IsFaceInstalled(codePage, faces.fallback)) return faces.fallback;
    return GetDefaultFontFace();
}

int Base64CharValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return BASE64_PADDING;
    return BASE64_SKIP;
}

void AppendCharToText(std::string& text, uint8_t byte) {
    if (byte != 0) text += static_cast<char>(byte);
}

std::string DecodeCommandLineToken(std::string_view token) {
    std::string text;
    // Bytes past the limit are dropped, and AppendCharToText drops zero bytes, so the cap counts
    // only kept bytes. The cast keeps the low 8 bits of each shifted value.
    const auto append = [&text](unsigned value) {
        if (text.size() < COMMAND_LINE_TOKEN_MAX_LENGTH) AppendCharToText(text, static_cast<uint8_t>(value));
    };
    unsigned group[4];
    size_t count = 0;
    for (size_t i = 0; i < token.size(); ++i) {
        const int value = Base64CharValue(token[i]);
        // Skipped characters do not fill the group, but they still count in the remaining length
        // tested below.
        if (value == BASE64_SKIP) continue;
        group[count++] = static_cast<unsigned>(value);
        if (count < 4) continue;
        count = 0;
        const unsigned a = group[0], b = group[1], c = group[2], d = group[3];
        // A group with four or more raw characters after it is a middle group. Example: "QUJD"
        // gives 16, 20, 9, 3, then (16<<2)|(20>>4) = 65, (20<<4)|(9>>2) = 322, kept as 66, and
        // (9<<6)|3 = 579, kept as 67.
        if (token.size() - i - 1 >= 4) {
            append((a << 2) | (b >> 4));
            append((b << 4) | (c >> 2));
            append((c << 6) | d);
            continue;
        }
        // The last group: a padding mark ends the text.
        if (b == BASE64_PADDING) {
            append(a << 2);
            break;
        }
        append((a << 2) | (b >> 4));
        if (c == BASE64_PADDING) {
            append(b << 4);
            break;
        }
        append((b << 4) | (c >> 2));
        if (d == BASE64_PADDING) {
            append(c << 6);
            break;
        }
        append((c << 6) | d);
        break;
    }
    // Positions count kept bytes only, so a dropped zero byte shifts the position of every later
    // byte.
    for (size_t j = 0; j < text.size(); ++j) {
        text[j] = static_cast<char>(static_cast<uint8_t>(text[j]) ^
                                    static_cast<uint8_t>(j + constants::kCommandLineTokenXorOffset));
        if (text[j] == '\0') {
            text.resize(j);
            break;
        }
    }
    return text;
}
