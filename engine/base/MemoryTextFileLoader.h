#pragma once
// The line and token splitter behind every text data file. Lines break at CR or LF, and two
// break bytes in a row count as one break, so a blank line written as LF LF vanishes (the data
// files rely on it); a byte of 0x80 or more always takes the byte after it along, so the
// second byte of a double-byte character never breaks a line.
#include <cstddef>
#include <string>
#include <vector>

class CMemoryTextFileLoader {
public:
    CMemoryTextFileLoader() = default;
    virtual ~CMemoryTextFileLoader() = default;

    // Replaces the lines by those of the text. The text after the last break is a line even
    // when empty, so an empty text gives one empty line.
    void Bind(size_t length, const void* text);
    size_t GetLineCount() const { return m_lines.size(); }
    // Valid until the next Bind; an index at or past the count gives an empty line.
    const std::string& GetLineString(size_t index) const;

    // Tokens separated by any of the separators; a token that starts with a double quote runs
    // to the next one (quotes dropped, "" is an empty token). True when at least one token was
    // found and no quote was left open.
    bool SplitLine(size_t index, std::vector<std::string>& tokens, const char* separators) const;
    // The same tokens; 0 on success, -1 when the line holds no token, -2 when a quote is not
    // closed (the open token is not added).
    int SplitLineWithCode(size_t index, std::vector<std::string>& tokens, const char* separators) const;
    // Fields between tabs, empty ones included, except an empty field after a last tab.
    // False for an empty line.
    bool SplitLineByTab(size_t index, std::vector<std::string>& fields) const;

private:
    std::vector<std::string> m_lines;
};
