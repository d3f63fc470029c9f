/*
 * Parses the first line of the locale settings text with small scanners. Each one consumes what it
 * reads from the string_view, so successive calls walk the line from left to right.
 */
#include "client/base/LocaleConfig.h"

#include "engine/base/Utils.h"

namespace {

void SkipSpaces(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
}

// A decimal integer after optional white space and sign, kept to 32 bits; false without a digit.
bool ScanInt(std::string_view& text, int32_t& value) {
    SkipSpaces(text);
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    uint32_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = magnitude * 10 + static_cast<uint32_t>(text[i] - '0');
    // The magnitude wraps modulo 2^32 and is negated in unsigned arithmetic. For "-5", 0 - 5 gives
    // 4294967291, which casts back to -5.
    value = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
    text.remove_prefix(i);
    return true;
}

// A word after optional white space; false when none is left.
bool ScanWord(std::string_view& text, std::string& word) {
    SkipSpaces(text);
    size_t length = 0;
    while (length < text.size() && !IsSpace(text[length])) ++length;
    if (length == 0) return false;
    word.assign(text.substr(0, length));
    text.remove_prefix(length);
    return true;
}

}  // namespace

bool ReadLocaleConfig(std::string_view text, uint32_t& codePage, std::string& name) {
    std::string_view line = text.substr(0, kMaxLocaleConfigLength);
    // With no newline, find gives npos and substr keeps the whole text, which is already capped.
    line = line.substr(0, line.find('\n'));
    int32_t unused = 0, readCodePage = 0;
    if (!ScanInt(line, unused) || !ScanInt(line, readCodePage)) return false;
    codePage = static_cast<uint32_t>(readCodePage);
    // The name is optional: a failed ScanWord leaves it as it was, and the result stays true.
    ScanWord(line, name);
    return true;
}
