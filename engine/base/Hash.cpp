#include "engine/base/Hash.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/base/CRC32.h"
#include "engine/base/FilePath.h"

uint32_t GetCRC32(const void* data, size_t length) { return ~UpdateCRC32(0xFFFFFFFFu, data, length); }

uint32_t GetStringCRC32(const char* text) { return GetCRC32(text, std::strlen(text)); }

uint32_t GetCaseCRC32(const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = bytes[i];
        crc = UpdateCRC32Byte(crc, (byte >= 'a' && byte <= 'z') ? static_cast<uint8_t>(byte - 32) : byte);
    }
    return ~crc;
}

uint32_t GetFileCRC32(const char* fileName) {
    if (!fileName) return 0;
    std::FILE* file = std::fopen(GetLocalFilePath(fileName).c_str(), "rb");
    if (!file) return 0;
    const uint32_t crc = GetFileHandleCRC32(file);
    std::fclose(file);
    return crc;
}

uint32_t GetFileHandleCRC32(std::FILE* file) {
    if (!file || std::fseek(file, 0, SEEK_SET) != 0) return 0;
    uint8_t buffer[16384];
    uint32_t crc = 0xFFFFFFFFu;
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) crc = UpdateCRC32(crc, buffer, count);
    if (std::ferror(file)) return 0;
    return ~crc;
}

uint32_t GetFileSizeByName(const char* fileName) {
    if (!fileName) return 0;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(GetLocalFilePath(fileName), error);
    return error ? 0 : static_cast<uint32_t>(size);
}

uint32_t PackNameHash(std::string_view text) {
    uint32_t hash = 0;
    for (char c : text) hash = (hash * 16777619u) ^ static_cast<uint8_t>(c);
    return hash;
}
