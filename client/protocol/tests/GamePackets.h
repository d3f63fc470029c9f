#pragma once
// Server packets of the Game phase as the tests write them, byte by byte from the protocol's
// layouts: a little builder and the packets several tests share.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/FakeGameServer.h"

namespace protocoltest {

using testsupport::PacketBytes;

class Bytes {
public:
    explicit Bytes(uint8_t header) { m_bytes.push_back(header); }
    Bytes& U8(uint32_t value) {
        m_bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Bytes& U16(uint32_t value) { return U8(value).U8(value >> 8); }
    Bytes& U32(uint32_t value) { return U16(value).U16(value >> 16); }
    Bytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    Bytes& F32(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return U32(bits);
    }
    Bytes& Zeros(size_t count) {
        m_bytes.insert(m_bytes.end(), count, 0);
        return *this;
    }
    // A fixed-width text field, the text bytes as they are (no terminator added).
    Bytes& Text(const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) m_bytes.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    // The total size written into bytes 1-2 of a variable packet.
    Bytes& StateSize() {
        m_bytes[1] = static_cast<uint8_t>(m_bytes.size());
        m_bytes[2] = static_cast<uint8_t>(m_bytes.size() >> 8);
        return *this;
    }
    operator PacketBytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    PacketBytes m_bytes;
};

// 0xE0: the hit count of a VID; its handler calls the game window's "RefreshHitCount"(vid), so
// a test sees which of them were handled.
inline PacketBytes HitCount(uint32_t vid, uint32_t count = 1) { return Bytes(0xE0).U32(vid).U32(count); }
// 0x1D: a quick slot deleted; it asks for the inventory refresh.
inline PacketBytes QuickSlotDel(uint8_t slot) { return Bytes(0x1D).U8(slot); }

// 0x01: a character added at a global position.
inline PacketBytes CharacterAdd(uint32_t vid, uint8_t type, uint16_t race, int32_t x, int32_t y, uint32_t level = 1,
                                float rotation = 0.0f) {
    return Bytes(0x01)
        .U32(vid)
        .U32(level)
        .U32(0)
        .F32(rotation)
        .I32(x)
        .I32(y)
        .I32(0)
        .U8(type)
        .U16(race)
        .U8(100)
        .U8(100)
        .U8(0)
        .U32(0)
        .U32(0);
}

// 0x88: a player's or NPC's additional information.
struct SAdditionalInfo {
    uint32_t vid = 0;
    std::string name;
    uint16_t body = 0, weapon = 0, hair = 0, sash = 0, arrow = 0;
    uint8_t empire = 1;
    uint32_t guild = 0;
    uint32_t level = 1;
    int16_t alignment = 0, prestige = 0;
    uint8_t pkMode = 0;
    uint32_t mount = 0;
    uint8_t extraB = 0;
    uint32_t extraA = 0;
};
inline PacketBytes AdditionalInfo(const SAdditionalInfo& info) {
    return Bytes(0x88)
        .U32(info.vid)
        .Text(info.name, 25)
        .U16(info.body)
        .U16(info.weapon)
        .U16(0)
        .U16(info.hair)
        .U16(info.sash)
        .U16(info.arrow)
        .U8(info.empire)
        .U32(info.guild)
        .U32(info.level)
        .U16(static_cast<uint16_t>(info.alignment))
        .U16(static_cast<uint16_t>(info.prestige))
        .U8(info.pkMode)
        .U32(info.mount)
        .U8(info.extraB)
        .U32(info.extraA);
}

// 0x13 (with a level) or 0x75 (without): a character's update.
inline PacketBytes CharacterUpdate(bool withLevel, uint32_t vid, uint32_t guild, int16_t alignment, uint32_t level,
                                   uint16_t body = 0) {
    Bytes bytes(withLevel ? 0x13 : 0x75);
    bytes.U32(vid).U16(body).U16(0).U16(0).U16(0).U16(0).U16(0).U8(100).U8(100).U8(0).U32(0).U32(0).U32(guild);
    bytes.U16(static_cast<uint16_t>(alignment)).U16(0);
    if (withLevel) bytes.U32(level);
    return bytes.U8(0).U32(0).U8(0).U32(0);
}

}  // namespace protocoltest
