/*
 * Looks up one value in the text of an initialisation file line by line, without building any
 * table. FindProfileString walks the lines with NextLine and trims each one. It tracks whether it
 * is inside the wanted section and stops at the first matching key. GetPrivateProfileString reads
 * the whole file first and cuts the value to the caller's length.
 */
#include "platform/os/ProfileString.h"

#include "platform/os/File.h"

namespace os {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char LowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerASCII(a[i]) != LowerASCII(b[i])) return false;
    return true;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The next line of the text (without its end) and the text after it.
std::string_view NextLine(std::string_view& text) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    // For "a\r\nb" the line is "a" and only "\r" is dropped, leaving "\nb"; the next call yields
    // an empty line, which the caller skips.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

}  // namespace

bool FindProfileString(std::string_view text, std::string_view section, std::string_view key, std::string& value) {
    value.clear();
    bool inSection = false;
    bool sectionSeen = false;
    while (!text.empty()) {
        const std::string_view line = Trim(NextLine(text));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (sectionSeen) return false;  // only the first section of that name counts
            const size_t close = line.find(']');
            // A header "[ en ]" gives " en ", trimmed to "en"; without "]" the rest of the line
            // after "[" is the name.
            inSection = EqualNoCase(Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)), section);
            sectionSeen = inSection;
            continue;
        }
        // Key lines before the first header, or in any other section, are passed over.
        if (!inSection) continue;
        const size_t equals = line.find('=');
        // For "k = 1" the key is "k" and the value "1"; without "=" the whole line is the key and
        // the value stays empty.
        if (!EqualNoCase(Trim(line.substr(0, equals)), key)) continue;
        if (equals != std::string_view::npos) value = Unquote(Trim(line.substr(equals + 1)));
        return true;
    }
    return false;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key, const std::string& path,
                                    size_t maxLength) {
    std::string text, value;
    if (!ReadFileBytes(path, text) || !FindProfileString(text, section, key, value)) return {};
    if (value.size() > maxLength) value.resize(maxLength);
    return value;
}

}  // namespace os
