#pragma once
// The locale's code page and the font face that suits it, the character set fonts are made
// with, and the decoder of the "-cs" command-line token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Stores the code page and finds a face for it (FindDefaultFontFace); when one is found it
// becomes the default face and the answer is true, otherwise false.
bool SetDefaultCodePage(uint32_t codePage);
// Stores the code page and leaves the face to find (as SetDefaultCodePage finds it) until
// GetDefaultFontFace first asks, so that start-up does not wait for the font configuration.
void SetDefaultCodePageFindingFaceLater(uint32_t codePage);
// 0 until start-up sets it.
uint32_t GetDefaultCodePage();
void SetDefaultFontFace(std::string_view face);
const std::string& GetDefaultFontFace();

// The font character set of a code page, compared as a 16-bit value (1, the default set,
// for code pages without their own).
uint8_t GetCharsetFromCodePage(uint32_t codePage);
// The face a code page asks for first (its own script's name in that code page's bytes) and
// the one it falls back to (the Latin name).
const char* GetPreferredFontFace(uint32_t codePage);
const char* GetFallbackFontFace(uint32_t codePage);
// The preferred face when it is installed for the code page's character set, else the
// fallback face when it is, else the stored default face (empty before one is set).
std::string FindDefaultFontFace(uint32_t codePage);

// The decoded "-cs" token is at most this long, whatever the token.
constexpr size_t COMMAND_LINE_TOKEN_MAX_LENGTH = 255;
constexpr int BASE64_PADDING = 64;
constexpr int BASE64_SKIP = -1;

// 0-63 for the standard Base64 alphabet, BASE64_PADDING for "=", BASE64_SKIP for the rest.
int Base64CharValue(char c);
// Appends the byte, unless it is zero (the text behaves as a zero-terminated one).
void AppendCharToText(std::string& text, uint8_t byte);
// Base64 with stray characters skipped, decoded zero bytes dropped, then unscrambled with
// the byte position; the text ends where an unscrambled byte is zero.
std::string DecodeCommandLineToken(std::string_view token);
