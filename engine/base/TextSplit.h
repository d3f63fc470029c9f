#pragma once
// Splitting of command lines and one-line texts into tokens.
#include <string>
#include <string_view>
#include <vector>

// Arguments of a command line. Blanks, tabs, CR and LF separate them; a double quote switches
// quoting on and off and is dropped, text right after a closing quote joins the same argument,
// nothing is escaped, and "" alone is an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Tokens separated by any of the separator characters; a token that starts with a double
// quote runs to the next double quote (quotes dropped) and the scan goes on after it.
// Empties the vector first. True when the text ends right after the last token; false when
// no token is left to find (so also after trailing separators) or a quote is not closed, in
// which case the open token is not added.
bool SplitQuotedTokens(std::string_view text, std::string_view separators, std::vector<std::string>& tokens);
// The scan behind SplitQuotedTokens and the line splitter of text data files: 0 when the text
// ends after a token (or, with separatorsMayTrail, only separators follow it), -1 when no
// token is left to find, -2 when a quote is not closed.
int ScanQuotedTokens(std::string_view text, std::string_view separators, std::vector<std::string>& tokens,
                     bool separatorsMayTrail);

// Appends the pieces of the text between the non-overlapping occurrences of the delimiter
// (before the first and after the last included), empty pieces only when keepEmpty is set.
// Returns the number of occurrences; 0, with nothing appended, for an empty text, an empty
// delimiter or a text without the delimiter.
int SplitStringByDelimiter(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces,
                           bool keepEmpty);
inline int SplitString(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces,
                       bool keepEmpty) {
    return SplitStringByDelimiter(text, delimiter, pieces, keepEmpty);
}
