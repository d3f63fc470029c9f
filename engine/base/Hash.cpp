/*
 * CRC-32 helpers built on UpdateCRC32 with the usual 0xFFFFFFFF start and final inversion, file
 * variants reading through the platform file, and the pack-name hash. A file that cannot be opened
 * or read gives 0, the same value an empty file yields.
 */
#include "engine/base/Hash.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/base/CRC32.h"
#include "engine/base/FilePath.h"
#include "platform/os/File.h"

uint32_t GetCRC32(const void* data, size_t length) { return ~UpdateCRC32(0xFFFFFFFFu, data, length); }

uint32_t GetStringCRC32(const char* text) { return GetCRC32(text, std::strlen(text)); }

uint32_t GetCaseCRC32(const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        // Subtracting 32 maps "a"-"z" to "A"-"Z", so "Abc" and "ABC" give one CRC.
        crc = UpdateCRC32Byte(crc, (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 32) : byte);
    }
    return ~crc;
}

uint32_t GetFileCRC32(const char* fileName) {
    if (!fileName) return 0;
    os::File file;
    if (!file.Open(GetLocalFilePath(fileName), os::FileAccess::Read, os::FileCreation::OpenExisting)) return 0;
    return GetFileHandleCRC32(file);
}

uint32_t GetFileHandleCRC32(const os::File& file) {
    if (!file.IsOpen()) return 0;
    uint8_t buffer[16384];
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t offset = 0;
    // Reads by explicit offset in 16 KiB pieces until a read returns 0 bytes; any failed read
    // discards the partial CRC and returns 0.
    for (size_t count = 0;; offset += count) {
        if (!file.ReadSome(buffer, sizeof(buffer), offset, count)) return 0;
        if (count == 0) break;
        crc = UpdateCRC32(crc, buffer, count);
    }
    return ~crc;
}

uint32_t GetFileSizeByName(const char* fileName) {
    if (!fileName) return 0;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(GetLocalFilePath(fileName), error);
    // Sizes of 4 GiB or more keep only their low 32 bits.
    return error ? 0 : static_cast<uint32_t>(size);
}

uint32_t PackNameHash(std::string_view text) {
    uint32_t hash = 0;
    for (char c : text) hash = (hash * 16777619u) ^ static_cast<uint8_t>(c);
    return hash;
}
