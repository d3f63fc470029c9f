/*
 * Finds chat text that holds listed words and stars those words out. AppendInsult folds each word
 * into one shared byte string. The first indexed call after a change builds buckets over it, and
 * MatchIndexed uses the buckets where MatchByScan tries every word. Both matchers feed the same
 * walk: at each character place the matcher gives a word length, StarOut overwrites that many
 * bytes with '*' and moves past them, and Finds stops at the first hit.
 */
#include "client/features/InsultChecker.h"

#include <cstring>
#include <string_view>

#include "engine/base/Locale.h"
#include "platform/os/CodePage.h"

namespace {

inline uint8_t Fold(char c) {
    const auto byte = static_cast<uint8_t>(c);
    // Only ASCII A-Z fold. Bytes of 0x80 and up, such as the parts of two-byte characters, compare
    // as they are.
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

// The bucket of a word's first two folded bytes: 4,096 buckets, so pairs may share one (the
// comparison of the whole word tells them apart).
constexpr uint32_t kBucketBits = 12;
constexpr uint32_t kBucketCount = 1u << kBucketBits;
inline uint32_t PairKey(uint8_t first, uint8_t second) {
    // Multiplies the 16-bit pair by an odd constant and keeps bits 4-15 of the product, giving a
    // key from 0 to 4,095.
    return ((static_cast<uint32_t>(first) << 8 | second) * 40503u >> 4) & (kBucketCount - 1);
}

// Where the text ends: at `length` or at its first zero.
size_t TextEnd(const char* text, uint32_t length) {
    if (!text) return 0;
    // memchr reads at most `length` bytes, so an unterminated buffer is not read past its end.
    const void* zero = std::memchr(text, 0, length);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
}

// Walks the characters; at each place match(offset) gives the length of the word found there
// (0 for none) and found(offset, length) answers whether the walk stops.
template <typename Match, typename Found>
void Walk(const char* text, size_t end, Match match, Found found) {
    const uint32_t codePage = GetDefaultCodePage();
    const std::string_view view(text, end);
    size_t offset = 0;
    while (offset < end) {
        const size_t matched = match(offset);
        if (matched) {
            if (found(offset, matched)) return;
            // The walk jumps the whole word, so matches never overlap. With the word "aa", the
            // text "aaa" stars only its first two bytes.
            offset += matched;
            continue;
        }
        // With no match the walk moves one character in the code page, so words are tried only
        // where a character starts.
        offset += os::CharLength(codePage, view, offset);
    }
}

template <typename Match>
void StarOut(char* text, uint32_t length, Match match) {
    const size_t end = TextEnd(text, length);
    Walk(
        text, end, [&](size_t offset) { return match(text, end, offset); },
        [&](size_t offset, size_t matched) {
            std::memset(text + offset, '*', matched);
            // False keeps the walk going, so every occurrence is starred.
            return false;
        });
}

template <typename Match>
bool Finds(const char* text, uint32_t length, Match match) {
    const size_t end = TextEnd(text, length);
    bool found = false;
    Walk(
        text, end, [&](size_t offset) { return match(text, end, offset); },
        [&](size_t, size_t) { return found = true; });
    return found;
}

}  // namespace

void CInsultChecker::Clear() {
    m_bytes.clear();
    // m_starts always opens with 0, so word i spans m_starts[i] to m_starts[i + 1].
    m_starts.assign(1, 0);
    m_words.clear();
    m_indexReady = false;
}

void CInsultChecker::AppendInsult(const std::string& word) {
    if (word.empty()) return;
    m_words.push_back(word);
    for (char c : word) m_bytes.push_back(static_cast<char>(Fold(c)));
    m_starts.push_back(static_cast<uint32_t>(m_bytes.size()));
    m_indexReady = false;
}

bool CInsultChecker::WordAt(uint32_t word, const char* text, size_t end, size_t offset) const {
    const size_t start = m_starts[word];
    const size_t length = m_starts[word + 1] - start;
    // A word longer than the bytes left cannot match. end - offset cannot underflow because the
    // walk keeps offset below end.
    if (length > end - offset) return false;
    const char* folded = m_bytes.data() + start;
    for (size_t i = 0; i < length; ++i)
        if (Fold(text[offset + i]) != static_cast<uint8_t>(folded[i])) return false;
    return true;
}

size_t CInsultChecker::MatchByScan(const char* text, size_t end, size_t offset) const {
    for (uint32_t word = 0; word < m_words.size(); ++word)
        if (WordAt(word, text, end, offset)) return m_starts[word + 1] - m_starts[word];
    return 0;
}

size_t CInsultChecker::MatchIndexed(const char* text, size_t end, size_t offset) const {
    const uint8_t first = Fold(text[offset]);
    // kNoWord is the largest value, so when no one-byte word starts with this byte the break below
    // never fires.
    const uint32_t single = m_singleByteWord[first];
    // A bucket key needs a second byte before end. At the last byte only a one-byte word can
    // match.
    if (offset + 1 < end) {
        const uint32_t key = PairKey(first, Fold(text[offset + 1]));
        for (uint32_t at = m_bucketStarts[key]; at < m_bucketStarts[key + 1]; ++at) {
            const uint32_t word = m_bucketWords[at];
            // Buckets are in list order. Say "a" is word 3: then bucket word 5, "ab", is not tried
            // and the answer is 1.
            if (word > single) break;  // the one-byte word comes first in the list
            if (WordAt(word, text, end, offset)) return m_starts[word + 1] - m_starts[word];
        }
    }
    return single == kNoWord ? 0 : 1;
}

void CInsultChecker::BuildIndex() {
    constexpr uint32_t kKeys = kBucketCount;
    m_singleByteWord.assign(256, kNoWord);
    m_bucketStarts.assign(kKeys + 1, 0);
    const auto words = static_cast<uint32_t>(m_words.size());
    for (uint32_t word = 0; word < words; ++word) {
        const uint32_t start = m_starts[word];
        const auto* folded = reinterpret_cast<const uint8_t*>(m_bytes.data() + start);
        if (m_starts[word + 1] - start == 1) {
            if (m_singleByteWord[folded[0]] == kNoWord) m_singleByteWord[folded[0]] = word;
        } else {
            // Counted at key + 1 so the running sum below turns the counts into bucket starts.
            ++m_bucketStarts[PairKey(folded[0], folded[1]) + 1];
        }
    }
    // After the running sum, entry k is where bucket k starts. Two words in bucket 0 and one in
    // bucket 1 turn [0, 2, 1] into [0, 2, 3].
    for (uint32_t key = 0; key < kKeys; ++key) m_bucketStarts[key + 1] += m_bucketStarts[key];
    m_bucketWords.assign(m_bucketStarts[kKeys], 0);
    // These are the next free slots. Filling them in word order keeps each bucket in list order,
    // which the break in MatchIndexed relies on.
    std::vector<uint32_t> fill(m_bucketStarts.begin(), m_bucketStarts.end() - 1);
    for (uint32_t word = 0; word < words; ++word) {
        const uint32_t start = m_starts[word];
        if (m_starts[word + 1] - start == 1) continue;
        const auto* folded = reinterpret_cast<const uint8_t*>(m_bytes.data() + start);
        m_bucketWords[fill[PairKey(folded[0], folded[1])]++] = word;
    }
    m_indexReady = true;
}

void CInsultChecker::FilterInsult(char* text, uint32_t length) {
    if (m_words.empty()) return;
    // Rebuilt on first use after any AppendInsult or Clear.
    if (!m_indexReady) BuildIndex();
    StarOut(text, length, [this](const char* t, size_t end, size_t offset) { return MatchIndexed(t, end, offset); });
}

bool CInsultChecker::IsInsultIn(const char* text, uint32_t length) {
    if (m_words.empty()) return false;
    if (!m_indexReady) BuildIndex();
    return Finds(text, length,
                 [this](const char* t, size_t end, size_t offset) { return MatchIndexed(t, end, offset); });
}

void CInsultChecker::FilterInsultByScan(char* text, uint32_t length) const {
    StarOut(text, length, [this](const char* t, size_t end, size_t offset) { return MatchByScan(t, end, offset); });
}

bool CInsultChecker::IsInsultInByScan(const char* text, uint32_t length) const {
    return Finds(text, length,
                 [this](const char* t, size_t end, size_t offset) { return MatchByScan(t, end, offset); });
}
