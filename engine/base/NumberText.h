#pragma once
// Numbers read from data text the way the C library's strtoll (base 10) and strtod read them
// in the "C" locale, whatever locale the process runs in: leading white space skipped, an
// optional sign, as many characters as form a number, the rest ignored, 0 when none do.
#include <cstdint>
#include <string_view>

// Saturates at the 64-bit limits.
int64_t StringToInt64(std::string_view text);
// Decimal and hexadecimal ("0x") forms, "inf", "infinity" and "nan"; beyond the double range
// the result is an infinity or 0.
double StringToDouble(std::string_view text);
