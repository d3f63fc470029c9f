#pragma once
// What each fuzz folder's seed generator (fuzz/Seeds.cpp) writes its corpora with. The seeds are
// made by code, from the same writers the tests use or as annotated bytes, so every input of a
// corpus has a source a reader can follow; nothing of unknown origin is checked in. The build
// runs each generator into its build folder, and the replays and tools/fuzz read them there.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using SeedBytes = std::vector<uint8_t>;

class SeedCorpora {
public:
    // The corpora go to subfolders of the folder, one per corpus.
    explicit SeedCorpora(std::string folder) : m_folder(std::move(folder)) {}

    // Writes one seed; a corpus's folder is emptied before its first seed goes in.
    void Add(const std::string& corpus, const std::string& name, std::span<const uint8_t> bytes);
    void Add(const std::string& corpus, const std::string& name, std::string_view text);

    bool Failed() const { return m_failed; }

private:
    std::string m_folder;
    std::vector<std::string> m_started;
    bool m_failed = false;
};

// The generator's main: the one argument is the folder; the answer is 0 when every seed was
// written (failures are told on the error stream).
int RunSeedGenerator(int argc, char** argv, void (*write)(SeedCorpora&));

// The bytes of a text (a string_view literal may hold zero bytes: "\x00a"sv).
SeedBytes Bytes(std::string_view text);
// Standard Base64, the form inputs found by fuzzing are recorded in; other characters are
// skipped.
SeedBytes FromBase64(std::string_view text);
// The parts one after the other.
SeedBytes Join(std::initializer_list<std::span<const uint8_t>> parts);
// Little-endian words.
SeedBytes LE16(uint16_t value);
SeedBytes LE32(uint32_t value);

}  // namespace testsupport
