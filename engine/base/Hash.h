#pragma once
// The checksums and hashes that name things across the engine: the standard CRC-32 of
// resources, packs, pack entries, effects and group-file keys; its case-insensitive form for
// names compared without regard to case; and the string hash of the pack manager's maps.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace os {
class File;
}

// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320, initial value and final
// XOR 0xFFFFFFFF). The empty range gives 0.
uint32_t GetCRC32(const void* data, size_t length);
// GetCRC32 of the text without its terminator; the type ids of resource classes.
uint32_t GetStringCRC32(const char* text);
// The same CRC with ASCII a-z taken as A-Z; no other byte changes.
uint32_t GetCaseCRC32(const void* data, size_t length);

// CRC-32 of a whole file; 0 when it cannot be opened or read.
uint32_t GetFileCRC32(const char* fileName);
// CRC-32 of everything in an open file, from its first byte whatever its position; 0 when
// it cannot be read.
uint32_t GetFileHandleCRC32(const os::File& file);
// The file's size (its low 32 bits); 0 when it cannot be found.
uint32_t GetFileSizeByName(const char* fileName);

// h = (h * 16777619) XOR byte for every byte, from h = 0 (the FNV-1 prime, not its basis).
uint32_t PackNameHash(std::string_view text);
