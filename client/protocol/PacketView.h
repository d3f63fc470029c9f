#pragma once
// How handlers see packets. A dispatcher copies exactly one framed packet out of the receive
// buffer and consumes it before the handler runs, so a handler reads a copy that nothing else
// touches (a handler may reconnect, disconnect or switch the cipher on) through a bounded
// reader. Client packets are built field by field and queued whole, or not at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/ByteReader.h"

class CNetworkStream;

class CPacketReader : public CByteReader {
public:
    using CByteReader::CByteReader;

    // A fixed-width text field of width bytes: the text ends at its first zero byte or at the
    // field's end. Consumes the whole field.
    bool ReadText(size_t width, std::string& text);
    // The same into a buffer of N bytes: at most N - 1 characters, always terminated.
    template <size_t N>
    bool ReadText(size_t width, char (&text)[N]) {
        std::string value;
        if (!ReadText(width, value)) return false;
        const size_t count = value.size() < N - 1 ? value.size() : N - 1;
        value.copy(text, count);
        text[count] = '\0';
        return true;
    }
};

// Most requests are short: their bytes stay inside the writer, and only a longer one spills to
// the heap, so the per-frame answers (the pong) allocate nothing.
class CPacketWriter {
public:
    explicit CPacketWriter(uint8_t header) { U8(header); }

    CPacketWriter& U8(uint8_t value);
    CPacketWriter& U16(uint16_t value);
    CPacketWriter& U32(uint32_t value);
    CPacketWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    CPacketWriter& Bytes(const void* bytes, size_t count);
    // A fixed-width text field: at most width - 1 characters, then zero bytes to the width.
    CPacketWriter& Text(std::string_view text, size_t width);
    // The same where a text of width characters fills the field, without a terminator.
    CPacketWriter& FullText(std::string_view text, size_t width);
    CPacketWriter& Zeros(size_t count);

    const uint8_t* Data() const { return m_isSpilled ? m_spill.data() : m_inline; }
    size_t Size() const { return m_size; }
    // For packets that carry a password: room for the whole packet first, so no copy of the
    // secret is left behind by a growing buffer, and a zeroing the compiler keeps at the end.
    CPacketWriter& Reserve(size_t size);
    void Wipe();

private:
    static constexpr size_t kInlineCapacity = 64;
    // Appends count bytes, copies of bytes or zeros when bytes is null.
    void Append(const uint8_t* bytes, size_t count);

    uint8_t m_inline[kInlineCapacity];
    std::vector<uint8_t> m_spill;  // every byte, once the packet outgrew the inline ones
    bool m_isSpilled = false;
    size_t m_size = 0;
};

enum class ESequence { Without, With };

// Queues the packet and, with ESequence::With while the stream's sequence is on, its sequence
// byte; nothing at all unless both fit. The result is whether they were queued.
bool SendPacket(CNetworkStream& stream, const CPacketWriter& packet, ESequence sequence);
