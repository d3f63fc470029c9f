// Built-in Korean texts stand in the sources as their code page 949 bytes, escaped, with the
// readable text in a comment beside them: a UTF-8 Hangul literal would reach the logs and the
// screen as the wrong bytes. Tests may write Hangul in their own literals (to make 949 bytes
// from it), so only the code outside the tests folders is read.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The code point of the UTF-8 sequence at the text's position, and its length; 0 for a byte
// that starts no sequence.
char32_t DecodeUtf8(const std::string& text, size_t at, size_t* length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (count == 1 || at + count > text.size()) {
        *length = 1;
        return 0;
    }
    char32_t code = lead & (0x7F >> count);
    for (size_t i = 1; i < count; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
    *length = count;
    return code;
}

bool IsHangul(char32_t code) {
    return (code >= 0x1100 && code <= 0x11FF) || (code >= 0x3130 && code <= 0x318F) ||
           (code >= 0xA960 && code <= 0xA97F) || (code >= 0xAC00 && code <= 0xD7FF);
}

bool HasHangul(const std::string& text) {
    for (size_t at = 0, length = 0; at < text.size(); at += length)
        if (IsHangul(DecodeUtf8(text, at, &length))) return true;
    return false;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The 1-based lines of the source text whose string or character literals hold Hangul; comments
// are skipped, raw strings and digit separators (1'000) are understood.
std::vector<int> HangulLiteralLines(const std::string& source) {
    std::vector<int> lines;
    int line = 1;
    const auto report = [&](int at, const std::string& literal) {
        if (HasHangul(literal) && (lines.empty() || lines.back() != at)) lines.push_back(at);
    };
    size_t i = 0;
    const size_t n = source.size();
    while (i < n) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (source.compare(i, 2, "//") == 0) {
            while (i < n && source[i] != '\n') ++i;
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            for (; i < stop; ++i)
                if (source[i] == '\n') ++line;
        } else if (c == 'R' && i + 1 < n && source[i + 1] == '"' &&
                   (i == 0 || !IsWordChar(source[i - 1]) || source[i - 1] == '8' || source[i - 1] == 'u' ||
                    source[i - 1] == 'U' || source[i - 1] == 'L')) {
            const size_t open = source.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const size_t end = source.find(close, open);
            const size_t stop = end == std::string::npos ? n : end + close.size();
            const int start = line;
            const std::string literal = source.substr(i, stop - i);
            for (char k : literal)
                if (k == '\n') ++line;
            report(start, literal);
            i = stop;
        } else if (c == '"' || (c == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(source[i - 1]))))) {
            size_t end = i + 1;
            while (end < n && source[end] != c && source[end] != '\n') end += source[end] == '\\' ? 2 : 1;
            report(line, source.substr(i, end - i));
            i = end + 1;
        } else {
            ++i;
        }
    }
    return lines;
}

TEST(SourceTextTest, HangulIsFoundInLiteralsOnly) {
    struct SCase {
        const char* name;
        const char* source;
        std::vector<int> lines;
    };
    const SCase cases[] = {
        {"string", "int a;\nLog(\"\xED\x95\x9C %d\", 1);\n", {2}},
        {"character", "char c = '\xED\x95\x9C';\n", {1}},
        {"raw string", "auto s = R\"x(\n)\" \xED\x95\x9C)x\";\nint b;\n", {1}},
        {"after an escaped quote", "Log(\"\\\"\xED\x95\x9C\");\n", {1}},
        {"949 bytes escaped", "// \"\xED\x95\x9C\"\nLog(\"\\xC7\\xD1\");\n", {}},
        {"line comment", "Log(\"a\");  // \"\xED\x95\x9C\"\n", {}},
        {"block comment", "/* '\xED\x95\x9C'\n \"\xED\x95\x9C\" */ Log(\"a\");\n", {}},
        {"digit separator", "int k = 1'000; // '\xED\x95\x9C'\n", {}},
        {"other letters", "Log(\"\xC3\xA9\xE5\xAE\x8B\");\n", {}},
    };
    for (const SCase& c : cases) EXPECT_EQ(HangulLiteralLines(c.source), c.lines) << c.name;
}

TEST(SourceTextTest, NoHangulLiteralsOutsideTheTests) {
    const fs::path root = TORVA2_SOURCE_ROOT;
    size_t files = 0;
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = entry->path().filename().string();
        if (entry->is_directory()) {
            // Build folders, hidden folders and the tests' own sources are not read.
            if (name.rfind("build", 0) == 0 || name.rfind('.', 0) == 0 || name == "tests")
                entry.disable_recursion_pending();
            continue;
        }
        const std::string extension = entry->path().extension().string();
        if (extension != ".cpp" && extension != ".h" && extension != ".c" && extension != ".cc") continue;
        std::ifstream file(entry->path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        ++files;
        for (int line : HangulLiteralLines(text.str()))
            ADD_FAILURE() << fs::relative(entry->path(), root).string() << ":" << line
                          << ": Hangul in a literal; write its code page 949 bytes escaped";
    }
    EXPECT_GT(files, 100u) << "the source tree was not found at " << root;
}

}  // namespace
