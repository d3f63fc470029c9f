#pragma once
// Little-endian loads and stores, and a reader that walks a byte range and refuses to step past
// its end (big-endian fields, as some file formats store them, are read through it as well). Records of files and
// messages are read field by field through these, never by casting a raw buffer to a structure.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t LoadLE16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }

inline uint32_t LoadLE32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void StoreLE16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreLE32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// Each read either takes the whole field and advances, or answers false and changes nothing.
class CByteReader {
public:
    CByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_size - m_position; }
    // The byte at the position (null for an empty range).
    const uint8_t* Current() const { return m_data ? m_data + m_position : nullptr; }

    bool ReadU8(uint8_t& value) {
        if (Remaining() < 1) return false;
        value = m_data[m_position++];
        return true;
    }
    bool ReadU16(uint16_t& value) {
        if (Remaining() < 2) return false;
        value = LoadLE16(m_data + m_position);
        m_position += 2;
        return true;
    }
    bool ReadU32(uint32_t& value) {
        if (Remaining() < 4) return false;
        value = LoadLE32(m_data + m_position);
        m_position += 4;
        return true;
    }
    bool ReadI32(int32_t& value) {
        uint32_t bits;
        if (!ReadU32(bits)) return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool ReadI16(int16_t& value) {
        uint16_t bits;
        if (!ReadU16(bits)) return false;
        value = static_cast<int16_t>(bits);
        return true;
    }
    bool ReadU16BE(uint16_t& value) {
        if (Remaining() < 2) return false;
        value = static_cast<uint16_t>((m_data[m_position] << 8) | m_data[m_position + 1]);
        m_position += 2;
        return true;
    }
    bool ReadU32BE(uint32_t& value) {
        uint16_t high = 0, low = 0;
        if (Remaining() < 4) return false;
        ReadU16BE(high);
        ReadU16BE(low);
        value = (static_cast<uint32_t>(high) << 16) | low;
        return true;
    }
    bool ReadU64(uint64_t& value) {
        uint32_t low = 0, high = 0;
        if (Remaining() < 8) return false;
        ReadU32(low);
        ReadU32(high);
        value = (static_cast<uint64_t>(high) << 32) | low;
        return true;
    }
    // An IEEE-754 single stored little-endian.
    bool ReadF32(float& value) {
        uint32_t bits;
        if (!ReadU32(bits)) return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool ReadBytes(void* destination, size_t count) {
        if (Remaining() < count) return false;
        if (count > 0) std::memcpy(destination, m_data + m_position, count);
        m_position += count;
        return true;
    }
    bool Skip(size_t count) {
        if (Remaining() < count) return false;
        m_position += count;
        return true;
    }
    // Moves to a position from the start; the end itself is a position, past it is refused.
    bool Seek(size_t position) {
        if (position > m_size) return false;
        m_position = position;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};
