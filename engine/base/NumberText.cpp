#include "engine/base/NumberText.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "engine/base/Utils.h"

namespace {

// Skips white space and a sign; answers whether the sign was a minus.
bool SkipSpaceAndSign(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) return text[pos++] == '-';
    return false;
}

// A number too large or too small for a double: through long double when that holds it,
// otherwise infinity or 0 by the sign of the exponent.
double OutOfRange(const char* first, const char* last, std::chars_format format) {
    long double wide = 0;
    if (std::from_chars(first, last, wide, format).ec == std::errc()) return static_cast<double>(wide);
    const char exponentMark = format == std::chars_format::hex ? 'p' : 'e';
    for (const char* p = first; p + 1 < last; ++p) {
        if ((*p | 0x20) == exponentMark) return p[1] == '-' ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return std::numeric_limits<double>::infinity();
}

}  // namespace

int64_t StringToInt64(std::string_view text) {
    size_t pos = 0;
    const bool negative = SkipSpaceAndSign(text, pos);
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        if (magnitude > (limit - digit) / 10) {
            return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        }
        magnitude = magnitude * 10 + digit;
    }
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

double StringToDouble(std::string_view text) {
    size_t pos = 0;
    const bool negative = SkipSpaceAndSign(text, pos);
    std::chars_format format = std::chars_format::general;
    if (text.size() - pos >= 2 && text[pos] == '0' && (text[pos + 1] | 0x20) == 'x') {
        format = std::chars_format::hex;
        pos += 2;  // "0x" without hex digits after it reads as 0, as strtod reads the "0"
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    double value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value, format);
    if (result.ec == std::errc::result_out_of_range)
        value = OutOfRange(first, last, format);
    else if (result.ec != std::errc())
        value = 0;
    return negative ? -value : value;
}
