/*
 * Writes fuzz seed corpora to disk, one subfolder per corpus and one file per seed. The first seed
 * added to a corpus wipes and recreates its folder, and m_started remembers which corpora have
 * been started. A failed write is reported on stderr and sets m_failed, which RunSeedGenerator
 * turns into exit code 1. The free functions build byte vectors from text, Base64 and
 * little-endian words.
 */
#include "tests/support/SeedCorpora.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace testsupport {

namespace fs = std::filesystem;

void SeedCorpora::Add(const std::string& corpus, const std::string& name, std::span<const uint8_t> bytes) {
    const fs::path folder = fs::path(m_folder) / corpus;
    std::error_code error;
    // Errors from removing or creating the folder are swallowed here; a folder that could not be
    // made surfaces as the failed write below.
    if (std::find(m_started.begin(), m_started.end(), corpus) == m_started.end()) {
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        m_started.push_back(corpus);
    }
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // flush() fails when the file could not be opened or written.
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write the seed %s/%s\n", folder.c_str(), name.c_str());
        m_failed = true;
    }
}

void SeedCorpora::Add(const std::string& corpus, const std::string& name, std::string_view text) {
    Add(corpus, name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int RunSeedGenerator(int argc, char** argv, void (*write)(SeedCorpora&)) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        // Exit code 2 marks wrong usage, kept apart from 1, which marks a write failure.
        return 2;
    }
    SeedCorpora corpora(argv[1]);
    write(corpora);
    return corpora.Failed() ? 1 : 0;
}

SeedBytes Bytes(std::string_view text) { return SeedBytes(text.begin(), text.end()); }

SeedBytes FromBase64(std::string_view text) {
    SeedBytes bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        if (c >= '0' && c <= '9') value = c - '0' + 52;
        if (c == '+') value = 62;
        if (c == '/') value = 63;
        if (value < 0) continue;
        // "TWE=": T (19) and W (22) make 12 bits, and byte 77 is emitted with 4 bits left over. E
        // (4) then adds 6 more, and the low eight bits of the next shift give 97. '=' is skipped,
        // so the result is "Ma". High bits that shift out of `bits` were already emitted.
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

SeedBytes Join(std::initializer_list<std::span<const uint8_t>> parts) {
    SeedBytes joined;
    for (std::span<const uint8_t> part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// LE16(0x1234) gives {0x34, 0x12}.
SeedBytes LE16(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

SeedBytes LE32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

}  // namespace testsupport
