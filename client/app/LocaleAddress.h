#pragma once
// Locale address files ("app.LoadLocaleAddr"): a short text enciphered with the locale address
// key.
#include <string>

// The text of a locale address file: the file deciphered with the locale address key, its first
// 32-bit little-endian word the length of the text that follows (cut to what the file holds).
// False for a file too short to hold the length.
bool DecipherLocaleAddress(const std::string& file, std::string& text);
