/*
 * Parses a manifest from bytes: a header of four 32-bit values, then count entries of path length,
 * path, size and digest. The header's magic, version, stamp and entry count are validated, and
 * each path must be listable and unique. Trailing bytes, or a missing required entry, reject the
 * whole manifest.
 */
#include "verifier/Manifest.h"

#include "platform/os/ByteReader.h"
#include "verifier/ManifestRules.h"

namespace {

bool ReadHeader(CByteReader& cursor, uint32_t& count) {
    uint32_t magic = 0, version = 0, stamp = 0;
    // All four values are read before any is validated. The count must be between 1 and
    // kMaxManifestEntries.
    return cursor.ReadU32(magic) && cursor.ReadU32(version) && cursor.ReadU32(stamp) && cursor.ReadU32(count) &&
           magic == kManifestMagic && version == kManifestVersion && stamp >= kMinManifestStamp && count >= 1 &&
           count <= kMaxManifestEntries;
}

bool ReadEntry(CByteReader& cursor, std::set<std::string>& listed, ManifestEntry& entry, std::string& error) {
    uint16_t length = 0;
    // Empty paths and paths longer than kMaxManifestPathLength are refused before anything is
    // allocated.
    if (!cursor.ReadU16(length) || length == 0 || length > kMaxManifestPathLength) {
        error = "Longitud de ruta no valida.";
        return false;
    }
    entry.path.resize(length);
    if (!cursor.ReadBytes(entry.path.data(), length) || !CanBeListed(entry.path) || !cursor.ReadU64(entry.size) ||
        !cursor.ReadBytes(entry.digest.data(), entry.digest.size()) || !listed.insert(entry.path).second) {
        error = "Entrada del manifiesto no valida.";
        return false;
    }
    return true;
}

}  // namespace

bool ParseManifest(std::span<const uint8_t> bytes, std::vector<ManifestEntry>& entries, std::set<std::string>& listed,
                   std::string& error) {
    // Both outputs are cleared first. On failure they keep the entries read before the bad one.
    entries.clear();
    listed.clear();
    CByteReader cursor(bytes.data(), bytes.size());
    uint32_t count = 0;
    if (!ReadHeader(cursor, count)) {
        error = "Version o cabecera del manifiesto no valida.";
        return false;
    }
    // The header check has already bounded count, which limits this reservation.
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ManifestEntry entry;
        if (!ReadEntry(cursor, listed, entry, error)) return false;
        entries.push_back(std::move(entry));
    }
    // Leftover bytes, or any required entry not listed, make the manifest incomplete.
    bool complete = cursor.Remaining() == 0;
    for (const char* required : kRequiredManifestEntries) complete = complete && listed.count(required) != 0;
    if (!complete) {
        error = "Manifiesto incompleto o con datos adicionales.";
        return false;
    }
    return true;
}
