#pragma once
// The installation manifest "lumo.manifest": a header (magic "LUMF", version 1, stamp, entry
// count) and entries of path, size and SHA-256 digest, all little-endian, nothing after the
// last entry. Its signature "lumo.manifest.sig" lies beside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

inline constexpr const char* kManifestFileName = "lumo.manifest";
inline constexpr const char* kManifestSignatureFileName = "lumo.manifest.sig";
inline constexpr uint64_t kMaxManifestSize = 8388608;
inline constexpr uint64_t kMaxManifestSignatureSize = 512;
inline constexpr uint32_t kManifestMagic = 0x464D554C;  // "LUMF" read as a little-endian word
inline constexpr uint32_t kManifestVersion = 1;
inline constexpr uint32_t kMinManifestStamp = 2026092701;
inline constexpr uint32_t kMaxManifestEntries = 10000;
inline constexpr size_t kManifestDigestSize = 32;

struct ManifestEntry {
    std::string path;
    uint64_t size = 0;
    std::array<uint8_t, kManifestDigestSize> digest{};
};

// Checks the header and every entry, that nothing follows the last entry and that the required
// entries are listed. Fills entries in manifest order and listed with their paths. On failure
// the error holds the text for the user and the outputs are partial.
bool ParseManifest(std::span<const uint8_t> bytes, std::vector<ManifestEntry>& entries, std::set<std::string>& listed,
                   std::string& error);
