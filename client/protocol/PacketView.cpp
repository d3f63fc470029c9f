/*
 * Implements the bounded text reads and the packet writer. A writer keeps up to 64 bytes inline
 * and moves to its vector when a write would pass that, wiping the inline copy. SendPacket checks
 * room for the whole packet before queueing anything.
 */
#include "client/protocol/PacketView.h"

#include <cstring>

#include "client/protocol/SecureWipe.h"
#include "engine/base/NetworkStream.h"

bool CPacketReader::ReadText(size_t width, std::string& text) {
    if (Remaining() < width) return false;
    const char* field = reinterpret_cast<const char*>(Current());
    // A width of 8 holding "ab", a zero, then anything gives "ab"; with no zero all 8 bytes are
    // kept, and width 0 gives an empty text.
    const void* end = width > 0 ? std::memchr(field, 0, width) : nullptr;
    text.assign(field, end ? static_cast<const char*>(end) - field : width);
    return Skip(width);
}

void CPacketWriter::Append(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    // 60 inline bytes plus 10 more exceed 64, so Reserve(70) moves the 60 to the vector before the
    // 10 are added.
    if (!m_isSpilled && m_size + count <= kInlineCapacity) {
        if (bytes)
            std::memcpy(m_inline + m_size, bytes, count);
        else
            std::memset(m_inline + m_size, 0, count);
    } else {
        if (!m_isSpilled) Reserve(m_size + count);
        if (bytes)
            m_spill.insert(m_spill.end(), bytes, bytes + count);
        else
            m_spill.insert(m_spill.end(), count, 0);
    }
    m_size += count;
}

CPacketWriter& CPacketWriter::Reserve(size_t size) {
    if (m_isSpilled) {
        m_spill.reserve(size);
    } else if (size > kInlineCapacity) {
        m_spill.reserve(size);
        m_spill.assign(m_inline, m_inline + m_size);
        // The inline copy is wiped once moved, leaving one copy of any secret.
        SecureWipe(m_inline, m_size);
        m_isSpilled = true;
    }
    return *this;
}

CPacketWriter& CPacketWriter::U8(uint8_t value) {
    Append(&value, 1);
    return *this;
}

CPacketWriter& CPacketWriter::U16(uint16_t value) {
    uint8_t bytes[2];
    StoreLE16(bytes, value);
    return Bytes(bytes, sizeof bytes);
}

CPacketWriter& CPacketWriter::U32(uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    return Bytes(bytes, sizeof bytes);
}

CPacketWriter& CPacketWriter::Bytes(const void* bytes, size_t count) {
    // A null source writes nothing, unlike Append's zero fill.
    if (bytes) Append(static_cast<const uint8_t*>(bytes), count);
    return *this;
}

CPacketWriter& CPacketWriter::Text(std::string_view text, size_t width) {
    if (width == 0) return *this;
    // Width 4 with "hello" writes "hel" and one zero; width 0 writes nothing.
    const size_t count = text.size() < width - 1 ? text.size() : width - 1;
    Bytes(text.data(), count);
    Append(nullptr, width - count);
    return *this;
}

CPacketWriter& CPacketWriter::FullText(std::string_view text, size_t width) {
    // Width 4 with "hello" writes "hell" with no terminator; a shorter text is padded with zeros.
    const size_t count = text.size() < width ? text.size() : width;
    Bytes(text.data(), count);
    Append(nullptr, width - count);
    return *this;
}

CPacketWriter& CPacketWriter::Zeros(size_t count) {
    Append(nullptr, count);
    return *this;
}

void CPacketWriter::Wipe() {
    SecureWipe(m_inline, sizeof m_inline);
    // The whole inline array is wiped, whether used or not.
    if (m_isSpilled) SecureWipe(m_spill.data(), m_spill.size());
}

bool SendPacket(CNetworkStream& stream, const CPacketWriter& packet, ESequence sequence) {
    const bool withSequence = sequence == ESequence::With && stream.IsSequenceEnabled();
    // Room for the packet and its sequence byte is checked together, so neither is queued alone.
    if (!stream.CanSend(packet.Size() + (withSequence ? 1 : 0))) return false;
    if (!stream.Send(packet.Size(), packet.Data())) return false;
    return !withSequence || stream.SendSequence();
}
