#pragma once
// How the network actor target reads its input, shared with the seed generator that writes
// inputs in the same shape: an operation byte (modulo the count), then its fields. Numbers are
// little-endian; an input that runs out reads zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace networkactorsfuzz {

enum EOperation : uint8_t {
    OP_APPEND,    // vid, race pick (u8; 6 and up: u32 race), type, x, y, rotation, mount pick,
                  // affects (2 x u32), state flags (u8), armor, weapon (u32), hair (u8), move and
                  // attack speed (u16), level (u32)
    OP_UPDATE,    // vid, armor, weapon (u32), hair (u8), sash (u32), arrow type (u8), move and
                  // attack speed (u16), level (u32), PK mode, guild, role, state flags (u8),
                  // affects (2 x u32)
    OP_MOVE,      // vid, command time (u32), x, y, rotation, function, argument (u8), duration (u32)
    OP_REMOVE,    // vid
    OP_SYNC,      // vid, x, y
    OP_ATTACKER,  // attacker vid, vid
    OP_MAIN,      // vid
    OP_PASS,      // the visibility pass
    OP_FRAME,     // milliseconds (u16, modulo 2000), then the character manager's frame
    OP_DESTROY,   // both managers emptied
    kOperationCount,
};

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_offset >= m_size; }
    uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
    // Any bit pattern: NaN and infinities too.
    float F32() {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A few VIDs, so that calls meet the same records.
    uint32_t Vid() { return U8() % 16; }
    // A flag byte: odd takes any 32-bit value, even a 16-bit one times 4 (within view of the
    // origin more often than not).
    int32_t Coordinate() {
        if (U8() & 1) return static_cast<int32_t>(U32());
        return static_cast<int32_t>(static_cast<int16_t>(U16())) * 4;
    }

private:
    uint64_t Read(size_t bytes) {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes && m_offset < m_size; ++i)
            value |= static_cast<uint64_t>(m_data[m_offset++]) << (8 * i);
        return value;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

}  // namespace networkactorsfuzz
