#pragma once
// String helpers that step through text by whole characters of a code page, so that the
// second byte of a double-byte character is never taken for a separator or for white space.
// Every helper stops at a zero byte as well as at the given length.
#include <cstddef>
#include <cstdint>

// The first character within length that is the single byte given; double-byte characters
// are passed over whole and never match. Null when there is none or the text is null.
// Steps in the default code page.
const char* LocaleString_FindByte(const char* text, size_t length, char byte);

// Overwrites trailing single-byte white space (line feeds and carriage returns included) with
// zeros, stopping at a double-byte character or any other byte; returns the length that
// remains. Steps in the default code page.
size_t LocaleString_TrimRight(char* text, size_t length);

// The first character that is not single-byte white space, or the end of the string. Passes
// at most LOCALE_STRING_SKIP_LIMIT characters; reaching the limit is logged.
constexpr size_t LOCALE_STRING_SKIP_LIMIT = 9216;
const char* LocaleString_Skip(uint32_t codePage, const char* text);
