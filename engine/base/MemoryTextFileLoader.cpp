/*
 * Bind copies the text into owned strings, one per line, so the buffer need not outlive the
 * loader. The getter and the splitters then read those lines by index. An index outside the lines
 * falls back to one shared empty string.
 */
#include "engine/base/MemoryTextFileLoader.h"

#include <string_view>

#include "engine/base/Log.h"
#include "engine/base/TextSplit.h"

namespace {

bool IsLineBreak(uint8_t byte) { return byte == '\n' || byte == '\r'; }

}  // namespace

void CMemoryTextFileLoader::Bind(size_t length, const void* text) {
    const uint8_t* bytes = static_cast<const uint8_t*>(text);
    m_lines.clear();
    m_lines.reserve(128);
    std::string line;
    size_t pos = 0;
    while (pos < length) {
        const uint8_t byte = bytes[pos];
        if (IsLineBreak(byte)) {
            m_lines.push_back(std::move(line));
            line.clear();
            // Any pair of break bytes (CR LF, LF LF, LF CR) is one break: "a\n\nb" gives "a" and
            // "b", while "a\n\n\nb" gives "a", "" and "b".
            pos += (pos + 1 < length && IsLineBreak(bytes[pos + 1])) ? 2 : 1;
        } else if (byte >= 0x80 && pos + 1 < length) {
            line.append(reinterpret_cast<const char*>(bytes + pos), 2);
            pos += 2;
        } else {
            line += static_cast<char>(byte);
            pos += 1;
        }
    }
    // "a\n" therefore gives "a" and an empty line.
    m_lines.push_back(std::move(line));
}

const std::string& CMemoryTextFileLoader::GetLineString(size_t index) const {
    // Being static, the empty string outlives every call, so returning a reference to it stays
    // valid.
    static const std::string empty;
    if (index >= m_lines.size()) {
        TraceError("CMemoryTextFileLoader::GetLineString: index %zu out of %zu lines", index, m_lines.size());
        return empty;
    }
    return m_lines[index];
}

bool CMemoryTextFileLoader::SplitLine(size_t index, std::vector<std::string>& tokens, const char* separators) const {
    return SplitLineWithCode(index, tokens, separators) == 0;
}

int CMemoryTextFileLoader::SplitLineWithCode(size_t index, std::vector<std::string>& tokens,
                                             const char* separators) const {
    // Null separators become an empty set.
    return ScanQuotedTokens(GetLineString(index), separators ? separators : "", tokens, true);
}

bool CMemoryTextFileLoader::SplitLineByTab(size_t index, std::vector<std::string>& fields) const {
    fields.clear();
    fields.reserve(10);
    const std::string_view line = GetLineString(index);
    if (line.empty()) return false;
    size_t pos = 0;
    while (true) {
        const size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) {
            fields.emplace_back(line.substr(pos));
            return true;
        }
        fields.emplace_back(line.substr(pos, tab - pos));
        pos = tab + 1;
        // A tab as the last byte ends the split without a trailing empty field: "a\tb\t" gives "a"
        // and "b", while "\t" alone gives one empty field.
        if (pos >= line.size()) return true;
    }
}
