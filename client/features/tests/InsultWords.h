#pragma once
// Generated word lists and chat lines for the insult checker's tests and benchmark: words of
// 2 to 12 bytes, ASCII letters in both cases or two-byte CP949 characters, and lines that mix
// free text with words of the list.
#include <cstdint>
#include <string>
#include <vector>

namespace insulttest {

class Generator {
public:
    explicit Generator(uint32_t seed) : m_state(seed) {}

    uint32_t Next() { return m_state = m_state * 1664525u + 1013904223u; }
    uint32_t Below(uint32_t bound) { return (Next() >> 8) % bound; }

    // Half the words ASCII, half CP949 (lead 0xB0-0xC8, trail 0xA1-0xFE).
    std::string Word() {
        const uint32_t length = 2 + Below(11);
        std::string word;
        if (Below(2) == 0) {
            while (word.size() < length) word.push_back(static_cast<char>((Below(2) ? 'a' : 'A') + Below(26)));
        } else {
            while (word.size() + 1 < length) {
                word.push_back(static_cast<char>(0xB0 + Below(25)));
                word.push_back(static_cast<char>(0xA1 + Below(94)));
            }
            if (word.empty()) word = "zz";
        }
        return word;
    }

    std::vector<std::string> Words(uint32_t count) {
        std::vector<std::string> words;
        for (uint32_t i = 0; i < count; ++i) words.push_back(Word());
        return words;
    }

    // A line of `length` bytes: spaces, letters, two-byte characters and now and then a word.
    std::string Line(const std::vector<std::string>& words, size_t length) {
        std::string line;
        while (line.size() < length) {
            const uint32_t pick = Below(16);
            if (pick == 0 && !words.empty()) {
                line += words[Below(static_cast<uint32_t>(words.size()))];
            } else if (pick < 4) {
                line.push_back(' ');
            } else if (pick < 10) {
                line.push_back(static_cast<char>('a' + Below(26)));
            } else {
                line.push_back(static_cast<char>(0xB0 + Below(25)));
                line.push_back(static_cast<char>(0xA1 + Below(94)));
            }
        }
        line.resize(length);
        return line;
    }

private:
    uint32_t m_state;
};

}  // namespace insulttest
