#pragma once
// Values of initialisation files ("[section]" lines, then "key=value" lines), in place of the
// system's private-profile lookup.
// Keeps: sections and keys matched without regard to ASCII case, the first matching section
//   and the first matching key winning, blanks and tabs around names and values dropped, one
//   pair of equal quotes (' or ") around a value removed, values cut to the caller's length,
//   lines ended by CR, LF or both.
// Does not keep: writing, listing sections or keys, default values, the registry mapping of
//   some file names, files in UTF-16, or a cache: every lookup reads the file again.
#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The value of the key in the section of an initialisation text; false (value empty) when
// the section or the key is not there. A line without "=" is a key with an empty value.
bool FindProfileString(std::string_view text, std::string_view section, std::string_view key, std::string& value);

// The same read from a file, at most maxLength bytes of the value; "" when the file, the
// section or the key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key, const std::string& path,
                                    size_t maxLength);

}  // namespace os
