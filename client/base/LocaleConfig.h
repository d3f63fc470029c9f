#pragma once
// "locale.cfg": one line of an unused number, the code page and the locale name, separated by
// white space.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Only the first line is read, and at most this many bytes of the file.
inline constexpr size_t kMaxLocaleConfigLength = 254;

// Takes the values as far as the text's first line gives them: both numbers or neither, then the
// name when one follows; what is not given keeps its value. True when the code page was read.
bool ReadLocaleConfig(std::string_view text, uint32_t& codePage, std::string& name);
