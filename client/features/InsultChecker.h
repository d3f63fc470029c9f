#pragma once
// The forbidden-word list of the chat: whether a text holds one of the words, and the text with
// every occurrence starred out. A word matches by byte prefix, ASCII letters compared without
// case (no other byte is ever folded); at each place the first listed word that matches wins.
// The text is walked character by character in the locale's code page (two-byte characters
// whole, so a word never starts on a trailing byte); the walk stops at `length` or at the first
// zero byte, whichever comes first, and nothing before or past that is read or written.
//
// The words are indexed by their first two folded bytes (one-byte words apart), so a place is
// tried only against the few words that can start there; the plain scan over every word is kept
// as the reference the tests and the fuzz target compare with.
#include <cstdint>
#include <string>
#include <vector>

class CInsultChecker {
public:
    CInsultChecker() = default;
    virtual ~CInsultChecker() = default;

    void Clear();
    // An empty word is ignored; duplicates are kept.
    void AppendInsult(const std::string& word);
    size_t GetInsultCount() const { return m_words.size(); }

    void FilterInsult(char* text, uint32_t length);
    bool IsInsultIn(const char* text, uint32_t length);

    // The same answers by trying every word at every place.
    void FilterInsultByScan(char* text, uint32_t length) const;
    bool IsInsultInByScan(const char* text, uint32_t length) const;

private:
    static constexpr uint32_t kNoWord = UINT32_MAX;

    // The length of the word matching at offset, 0 for none.
    size_t MatchIndexed(const char* text, size_t end, size_t offset) const;
    size_t MatchByScan(const char* text, size_t end, size_t offset) const;
    bool WordAt(uint32_t word, const char* text, size_t end, size_t offset) const;
    void BuildIndex();

    // The words folded, back to back; word i is m_bytes[m_starts[i] .. m_starts[i + 1]).
    std::string m_bytes;
    std::vector<uint32_t> m_starts{0};
    std::vector<std::string> m_words;  // as given, in list order

    // Words of two bytes or more by a hash of their first two folded bytes: the bucket of key k
    // is m_bucketWords[m_bucketStarts[k] .. m_bucketStarts[k + 1]), in list order.
    std::vector<uint32_t> m_bucketStarts;
    std::vector<uint32_t> m_bucketWords;
    // The first one-byte word of each folded byte.
    std::vector<uint32_t> m_singleByteWord;
    bool m_indexReady = false;
};
