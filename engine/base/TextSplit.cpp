/*
 * Splits text into tokens in three ways. Command-line arguments use double quotes that switch
 * quoting on and off. Separator-delimited tokens let a leading quote run to the next quote.
 * Delimiter pieces are the text between occurrences of a multi-character delimiter.
 * SplitQuotedTokens is ScanQuotedTokens with trailing separators counted as a failure.
 */
#include "engine/base/TextSplit.h"

namespace {

bool IsCommandLineSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> arguments;
    size_t pos = 0;
    while (true) {
        while (pos < text.size() && IsCommandLineSeparator(text[pos])) ++pos;
        // Only separators are left, so no empty argument is added for trailing blanks, and an
        // empty or all-blank text gives no arguments.
        if (pos >= text.size()) break;
        std::string argument;
        bool quoted = false;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            // A quote only switches the mode and is never copied, so a"b c"d becomes the single
            // argument ab cd.
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && IsCommandLineSeparator(c)) {
                break;
            } else {
                argument += c;
            }
        }
        // Pushed even when empty, which is how "" alone becomes an empty argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

bool SplitQuotedTokens(std::string_view text, std::string_view separators, std::vector<std::string>& tokens) {
    return ScanQuotedTokens(text, separators, tokens, false) == 0;
}

int ScanQuotedTokens(std::string_view text, std::string_view separators, std::vector<std::string>& tokens,
                     bool separatorsMayTrail) {
    tokens.clear();
    tokens.reserve(10);
    size_t pos = 0;
    while (true) {
        const size_t start = text.find_first_not_of(separators, pos);
        // Gives -1 both for a text without any token and when only separators follow the last
        // token; tokens already gathered stay in the vector.
        if (start == std::string_view::npos) return -1;
        if (text[start] == '"') {
            const size_t close = text.find('"', start + 1);
            // An unclosed quote returns before its token is added.
            if (close == std::string_view::npos) return -2;
            tokens.emplace_back(text.substr(start + 1, close - start - 1));
            // The scan resumes right after the closing quote, so text that follows it with no
            // separator starts a new token: "ab"cd gives ab and cd.
            pos = close + 1;
        } else {
            size_t end = text.find_first_of(separators, start);
            if (end == std::string_view::npos) end = text.size();
            tokens.emplace_back(text.substr(start, end - start));
            pos = end;
        }
        // Without separatorsMayTrail, success needs the text to end exactly at a token; "a b "
        // gives -1 with a and b kept.
        if (pos >= text.size()) return 0;
        if (separatorsMayTrail && text.find_first_not_of(separators, pos) == std::string_view::npos) return 0;
    }
}

int SplitStringByDelimiter(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces,
                           bool keepEmpty) {
    if (text.empty() || delimiter.empty() || text.find(delimiter) == std::string_view::npos) return 0;
    const auto add = [&](std::string_view piece) {
        if (!piece.empty() || keepEmpty) pieces.emplace_back(piece);
    };
    int count = 0;
    size_t start = 0;
    size_t found;
    while ((found = text.find(delimiter, start)) != std::string_view::npos) {
        add(text.substr(start, found - start));
        ++count;
        start = found + delimiter.size();
    }
    // The piece after the last delimiter is empty when the text ends with the delimiter. For
    // "a,,b" split on "," the count is 2 and the pieces are a and b, or a, an empty piece and b
    // with keepEmpty.
    add(start < text.size() ? text.substr(start) : std::string_view());
    // The count is of delimiters found, not of pieces appended.
    return count;
}
