#pragma once
// Code-page text, in place of the system's multi-byte/wide conversions and its double-byte
// lead-byte and character-stepping tests.
// Keeps: the Windows code pages the client shows text in (874, 932, 936, 949, 950, 1250-1258)
// and UTF-8 (65001); undecodable bytes become U+FFFD, unmappable characters become '?'.
// Does not keep: best-fit mappings, the other system code pages, or "wide" as UTF-16: a wide
// string here holds one code point per element (wchar_t is 32-bit on Linux).
// Code pages outside that list (0 included, the value before start-up sets one) convert as 1252.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

constexpr uint32_t CP_UTF8 = 65001;

// True for the code pages listed above; every other one is converted as 1252.
bool IsCodePageSupported(uint32_t codePage);

std::string MultiByteToUtf8(uint32_t codePage, std::string_view text);
std::string Utf8ToMultiByte(uint32_t codePage, std::string_view utf8);
std::wstring MultiByteToWide(uint32_t codePage, std::string_view text);
std::string WideToMultiByte(uint32_t codePage, std::wstring_view text);

// True when the byte starts a two-byte character of a double-byte code page
// (932: 0x81-0x9F and 0xE0-0xFC; 936, 949, 950: 0x81-0xFE); always false for other code pages.
bool IsLeadByte(uint32_t codePage, uint8_t byte);
bool IsDoubleByteCodePage(uint32_t codePage);

// Bytes of the character that starts at offset: 2 for a lead byte with a non-zero byte after
// it, else 1 (a lead byte at the end stands alone); for UTF-8 the length of a valid sequence,
// 1 for a byte that starts none. 0 at or past the end.
size_t CharLength(uint32_t codePage, std::string_view text, size_t offset);

}  // namespace os
