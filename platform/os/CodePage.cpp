/*
 * Converts text between Windows code pages, UTF-8 and one-code-point-per-element wide strings
 * through glibc iconv. Each entry point returns pure ASCII unchanged, then maps unsupported code
 * pages to 1252. UTF-8, and any code page iconv cannot open, is only cleaned of malformed
 * sequences. Other conversions use a per-thread cache of iconv descriptors and Convert, which puts
 * U+FFFD for undecodable input on the way to UTF-8 and "?" for unmappable characters on the way
 * out. CharLength and IsLeadByte step through double-byte text without converting it.
 */
#include "platform/os/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace os {
namespace {

// Code page used for any value IsCodePageSupported rejects, 0 included.
constexpr uint32_t kFallbackCodePage = 1252;
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr char32_t kReplacementCharacter = 0xFFFD;
// iconv_open reports failure as (iconv_t)-1, and Get compares against this value.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

uint32_t ResolveCodePage(uint32_t codePage) { return IsCodePageSupported(codePage) ? codePage : kFallbackCodePage; }

// ASCII bytes mean the same in every supported code page, so the callers return such input
// unchanged.
bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    }
    return true;
}

// Length of the well-formed UTF-8 sequence at offset (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when none starts there.
size_t Utf8SequenceLength(std::string_view text, size_t offset, char32_t* codePoint = nullptr) {
    // Every caller passes offset < size, so byte(0) is in range; left bounds the multi-byte cases.
    const size_t left = text.size() - offset;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[offset + i]); };
    const uint8_t first = byte(0);
    size_t length;
    char32_t value;
    char32_t minimum;
    // Example: "\xC3\xA9" takes the two-byte branch, and value = (0x03 << 6) | 0x29 = 0xE9, which
    // is at least 0x80, so 2 is returned. Lead bytes 0xC0, 0xC1 and 0xF5 and above fall to the
    // last branch.
    if (first < 0x80) {
        if (codePoint) *codePoint = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2, value = first & 0x1F, minimum = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, value = first & 0x0F, minimum = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, value = first & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid instead of being read past.
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Catches overlong three- and four-byte forms, for example E0 80 80 decodes to 0, below 0x800.
    // It also catches surrogates and F4 lead bytes that decode past U+10FFFF.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (codePoint) *codePoint = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Values that no UTF-8 sequence may carry become U+FFFD, so every wide input yields
    // well-formed UTF-8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 kept as it is where well formed, each stray byte replaced.
std::string CleanUtf8(std::string_view text, std::string_view replacement) {
    if (IsAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Bad bytes are replaced one at a time. E2 82 followed by 'A' gives two replacements and then
    // 'A', because 82 starts no sequence either.
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += replacement;
            i += 1;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// iconv descriptors are costly to open and the text layer converts every frame, so each
// thread keeps the ones it opened. A descriptor is not shared between threads.
class DescriptorCache {
public:
    // Runs when the thread's storage is destroyed and closes every descriptor this thread opened.
    ~DescriptorCache() {
        for (const Entry& entry : m_entries) iconv_close(entry.descriptor);
    }

    // The descriptor between the code page and UTF-8, or kNoDescriptor when glibc lacks it.
    iconv_t Get(uint32_t codePage, bool toUtf8) {
        // Searches linearly by code page and direction. A failed open is not stored, so it is
        // tried again on the next call.
        for (const Entry& entry : m_entries) {
            if (entry.codePage == codePage && entry.toUtf8 == toUtf8) return entry.descriptor;
        }
        // "CP" plus at most ten decimal digits and the terminator fit in 16 bytes.
        char name[16];
        std::snprintf(name, sizeof(name), "CP%u", static_cast<unsigned>(codePage));
        const iconv_t descriptor = toUtf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
        if (descriptor == kNoDescriptor) return kNoDescriptor;
        m_entries.push_back({codePage, toUtf8, descriptor});
        return descriptor;
    }

private:
    struct Entry {
        uint32_t codePage;
        bool toUtf8;
        iconv_t descriptor;
    };
    std::vector<Entry> m_entries;
};

// Destroyed at thread exit, which closes that thread's descriptors.
thread_local DescriptorCache t_descriptors;

// Runs one conversion, replacing what cannot be converted. skip tells how many input bytes
// an undecodable or unmappable character at the front of the rest takes.
template <typename SkipFn>
std::string Convert(iconv_t descriptor, std::string_view input, std::string_view replacement, SkipFn skip) {
    // Output passes through a 1 KiB stack buffer that is appended after every iconv call, so E2BIG
    // only means "call again".
    std::string out;
    out.reserve(input.size() * 2);
    char buffer[1024];
    // iconv takes a non-const char** for its input but only reads through it.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    // Resets shift state that a cached descriptor may still carry from an earlier conversion on
    // this thread.
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    // One iconv call; with flush true no input is passed, so the converter emits what it holds.
    // errno is read before append can change it, and 0 means success.
    const auto drain = [&](bool flush) {
        char* produced = buffer;
        size_t room = sizeof(buffer);
        const size_t result = flush ? iconv(descriptor, nullptr, nullptr, &produced, &room)
                                    : iconv(descriptor, &in, &inLeft, &produced, &room);
        const int error = errno;
        out.append(buffer, static_cast<size_t>(produced - buffer));
        return result == static_cast<size_t>(-1) ? error : 0;
    };
    while (inLeft > 0) {
        const int error = drain(false);
        // On E2BIG the full buffer was already appended, so the loop resumes where iconv stopped.
        if (error == 0 || error == E2BIG) continue;
        // A character some converters still hold back (1255, 1258 combine marks) comes first.
        while (drain(true) == E2BIG) {
        }
        // Exactly one replacement is written for each failure point.
        out += replacement;
        if (error == EILSEQ) {
            // On EILSEQ, iconv leaves in at the offending bytes, and skip tells how many to step
            // over.
            const size_t count = skip(std::string_view(in, inLeft));
            in += count;
            inLeft -= count;
        } else {
            break;  // EINVAL: the text ends inside a character
        }
    }
    // Emits any held character and the code page's return-to-initial-state bytes.
    while (drain(true) == E2BIG) {
    }
    return out;
}

// Each malformed byte becomes one U+FFFD, matching CleanUtf8's byte-at-a-time stepping.
std::u32string Utf8ToCodePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        const size_t length = Utf8SequenceLength(utf8, i, &c);
        out += length ? c : kReplacementCharacter;
        i += length ? length : 1;
    }
    return out;
}

}  // namespace

// Lists the four double-byte pages, 874 and UTF-8; the default accepts 1250 through 1258
// inclusive.
bool IsCodePageSupported(uint32_t codePage) {
    switch (codePage) {
        case 874:
        case 932:
        case 936:
        case 949:
        case 950:
        case CP_UTF8:
            return true;
        default:
            return codePage >= 1250 && codePage <= 1258;
    }
}

std::string MultiByteToUtf8(uint32_t codePage, std::string_view text) {
    // Every supported code page keeps ASCII as it is.
    if (IsAscii(text)) return std::string(text);
    codePage = ResolveCodePage(codePage);
    if (codePage == CP_UTF8) return CleanUtf8(text, kReplacementUtf8);
    const iconv_t descriptor = t_descriptors.Get(codePage, true);
    // Without a glibc converter, bytes survive only where they happen to form valid UTF-8.
    if (descriptor == kNoDescriptor) return CleanUtf8(text, kReplacementUtf8);
    // Steps one byte per undecodable byte, so each bad byte gives one U+FFFD.
    return Convert(descriptor, text, kReplacementUtf8, [](std::string_view) { return size_t{1}; });
}

std::string Utf8ToMultiByte(uint32_t codePage, std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    codePage = ResolveCodePage(codePage);
    if (codePage == CP_UTF8) return CleanUtf8(utf8, "?");
    const iconv_t descriptor = t_descriptors.Get(codePage, false);
    if (descriptor == kNoDescriptor) return CleanUtf8(utf8, "?");
    // A whole well-formed character with no mapping becomes a single '?', while a malformed byte
    // is skipped alone.
    return Convert(descriptor, utf8, "?", [](std::string_view rest) {
        const size_t length = Utf8SequenceLength(rest, 0);
        return length ? length : size_t{1};
    });
}

std::wstring MultiByteToWide(uint32_t codePage, std::string_view text) {
    // Decoding goes through UTF-8 so every code page shares one path. The result has one wchar_t
    // per code point.
    const std::u32string points = Utf8ToCodePoints(MultiByteToUtf8(codePage, text));
    return std::wstring(points.begin(), points.end());
}

std::string WideToMultiByte(uint32_t codePage, std::wstring_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    // Each wchar_t is taken as a code point; out-of-range values and surrogates become U+FFFD
    // before the code-page conversion.
    for (wchar_t c : text) AppendUtf8(utf8, static_cast<char32_t>(c));
    return Utf8ToMultiByte(codePage, utf8);
}

bool IsDoubleByteCodePage(uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The ranges differ between pages, so the code page passed must be the text's own.
bool IsLeadByte(uint32_t codePage, uint8_t byte) {
    switch (codePage) {
        case 932:
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950:
            return byte >= 0x81 && byte <= 0xFE;
        default:
            return false;
    }
}

// Always returns at least 1 inside the text, so callers advance. In 932, "\x82\xA0" gives 2, while
// "\x82" at the end or "\x82\0" gives 1, so the terminator is not swallowed.
size_t CharLength(uint32_t codePage, std::string_view text, size_t offset) {
    if (offset >= text.size()) return 0;
    if (codePage == CP_UTF8) {
        const size_t length = Utf8SequenceLength(text, offset);
        return length ? length : 1;
    }
    if (IsLeadByte(codePage, static_cast<uint8_t>(text[offset])) && offset + 1 < text.size() &&
        text[offset + 1] != '\0') {
        return 2;
    }
    return 1;
}

}  // namespace os
