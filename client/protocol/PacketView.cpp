#include "client/protocol/PacketView.h"

#include <cstring>

#include "client/protocol/SecureWipe.h"
#include "engine/base/NetworkStream.h"

bool CPacketReader::ReadText(size_t width, std::string& text) {
    if (Remaining() < width) return false;
    const char* field = reinterpret_cast<const char*>(Current());
    const void* end = width > 0 ? std::memchr(field, 0, width) : nullptr;
    text.assign(field, end ? static_cast<const char*>(end) - field : width);
    return Skip(width);
}

CPacketWriter& CPacketWriter::U8(uint8_t value) {
    m_bytes.push_back(value);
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
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    if (count > 0) m_bytes.insert(m_bytes.end(), first, first + count);
    return *this;
}

CPacketWriter& CPacketWriter::Text(std::string_view text, size_t width) {
    if (width == 0) return *this;
    const size_t count = text.size() < width - 1 ? text.size() : width - 1;
    Bytes(text.data(), count);
    m_bytes.insert(m_bytes.end(), width - count, 0);
    return *this;
}

void CPacketWriter::Wipe() { SecureWipe(m_bytes.data(), m_bytes.size()); }

bool SendPacket(CNetworkStream& stream, const CPacketWriter& packet, ESequence sequence) {
    const bool withSequence = sequence == ESequence::With && stream.IsSequenceEnabled();
    if (!stream.CanSend(packet.Size() + (withSequence ? 1 : 0))) return false;
    if (!stream.Send(packet.Size(), packet.Data())) return false;
    return !withSequence || stream.SendSequence();
}
