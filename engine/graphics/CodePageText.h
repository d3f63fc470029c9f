#pragma once
// Code-page text as the text layout and the editor turn it into wide characters: the markers
// with which one 8-bit string switches code page midway ("@" and four decimal digits; 9999 for
// UTF-8), and the conversions, which for code page 1258 (Vietnamese) join base letters and tone
// marks into precomposed letters and split them again.
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t CODE_PAGE_MARKER_LENGTH = 5;

// The offset of the first marker in the text that has at least one byte after it, or the
// text's size when there is none.
size_t FindCodePageMarker(std::string_view text);
// Whether the text starts with "@" and four decimal digits.
bool IsCodePageMarker(std::string_view text);
// The four digits as a number, 9999 giving 65001; the text must start with a marker.
uint32_t GetCodePageFromMarker(std::string_view text);

// Code page 1258 through the conversions below, every other one through the system's.
std::wstring ConvertToWide(uint32_t codePage, std::string_view text);
std::string ConvertToNarrow(uint32_t codePage, std::wstring_view text);

// Windows code page 1258 (bytes it leaves undefined map to the characters of the same value);
// a tone byte after a base letter makes the precomposed letter, after anything else it is
// dropped, and at the start it stands as the combining mark.
std::wstring ConvertCp1258ToWide(std::string_view text);
// A precomposed Vietnamese letter becomes its base letter's byte and the tone byte; Đ, đ, the
// curly double quotes and the dong sign have bytes of their own; other characters below U+0100
// become the byte of the same value; the rest are dropped.
std::string ConvertWideToCp1258(std::wstring_view text);
