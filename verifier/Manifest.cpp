#include "verifier/Manifest.h"

#include <cstring>

#include "verifier/ManifestRules.h"

bool ManifestCursor::Read(void* out, size_t count) {
    if (count > m_bytes.size() - m_position) return false;
    if (count > 0) std::memcpy(out, m_bytes.data() + m_position, count);
    m_position += count;
    return true;
}

template <typename T>
bool ManifestCursor::ReadLittleEndian(T& value) {
    uint8_t bytes[sizeof(T)];
    if (!Read(bytes, sizeof(bytes))) return false;
    value = 0;
    for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
    return true;
}

bool ManifestCursor::ReadU16(uint16_t& value) { return ReadLittleEndian(value); }
bool ManifestCursor::ReadU32(uint32_t& value) { return ReadLittleEndian(value); }
bool ManifestCursor::ReadU64(uint64_t& value) { return ReadLittleEndian(value); }

namespace {

bool ReadHeader(ManifestCursor& cursor, uint32_t& count) {
    uint32_t magic = 0, version = 0, stamp = 0;
    return cursor.ReadU32(magic) && cursor.ReadU32(version) && cursor.ReadU32(stamp) && cursor.ReadU32(count) &&
           magic == kManifestMagic && version == kManifestVersion && stamp >= kMinManifestStamp && count >= 1 &&
           count <= kMaxManifestEntries;
}

bool ReadEntry(ManifestCursor& cursor, std::set<std::string>& listed, ManifestEntry& entry, std::string& error) {
    uint16_t length = 0;
    if (!cursor.ReadU16(length) || length == 0 || length > kMaxManifestPathLength) {
        error = "Longitud de ruta no valida.";
        return false;
    }
    entry.path.resize(length);
    if (!cursor.Read(entry.path.data(), length) || !CanBeListed(entry.path) || !cursor.ReadU64(entry.size) ||
        !cursor.Read(entry.digest.data(), entry.digest.size()) || !listed.insert(entry.path).second) {
        error = "Entrada del manifiesto no valida.";
        return false;
    }
    return true;
}

}  // namespace

bool ParseManifest(std::span<const uint8_t> bytes, std::vector<ManifestEntry>& entries, std::set<std::string>& listed,
                   std::string& error) {
    entries.clear();
    listed.clear();
    ManifestCursor cursor(bytes);
    uint32_t count = 0;
    if (!ReadHeader(cursor, count)) {
        error = "Version o cabecera del manifiesto no valida.";
        return false;
    }
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ManifestEntry entry;
        if (!ReadEntry(cursor, listed, entry, error)) return false;
        entries.push_back(std::move(entry));
    }
    bool complete = cursor.AtEnd();
    for (const char* required : kRequiredManifestEntries) complete = complete && listed.count(required) != 0;
    if (!complete) {
        error = "Manifiesto incompleto o con datos adicionales.";
        return false;
    }
    return true;
}
