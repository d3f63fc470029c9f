#pragma once
// The handshake packets every connection of the service exchanges (game, authentication and
// guild-mark streams alike): the clock echo, the key-agreement answer, the packet that switches
// the session cipher on, and the pack-key packets' payload.
#include <cstdint>
#include <span>

#include "client/protocol/PacketView.h"

class CNetworkStream;

// 13 bytes: header, the exchange's identifier (returned unchanged), server milliseconds, delta.
struct SHandshakePacket {
    uint32_t handshake = 0;
    uint32_t time = 0;
    int32_t delta = 0;
};

bool ReadHandshakePacket(CPacketReader& packet, SHandshakePacket& handshake);
// The answer: time advanced by twice the delta, delta 0 (32-bit wrap-around).
SHandshakePacket MakeHandshakeAnswer(const SHandshakePacket& received);
CPacketWriter BuildHandshakePacket(const SHandshakePacket& handshake, uint8_t header);

// The echo of the handshake phase: sets the server clock to time + delta and queues the answer
// 0xFF without a sequence byte. False when it does not fit the send buffer.
bool AnswerHandshake(CNetworkStream& stream, const SHandshakePacket& received);

// The server's key agreement 0xFB: agrees and queues the client's answer 0xFB without a sequence
// byte; the cipher stays off until 0xFA. A second agreement while the cipher is on, data longer
// than its field, or an agreement that fails closes the connection (false). `owner` names the
// caller in the log line.
bool AnswerKeyAgreement(CNetworkStream& stream, CPacketReader& packet, const char* owner);

// 0xFA: switches the cipher on; without a completed key agreement the stream refuses, and the
// connection is closed (false).
bool RecvKeyAgreementCompletedPacket(CNetworkStream& stream, CPacketReader& packet);

// The payload of a pack-key packet 0x98 or 0x99 (after its 7-byte head; may be empty).
bool ReadHybridCryptPayload(CPacketReader& packet, std::span<const uint8_t>& payload);
// The payloads handed to the pack manager: 0x98's pack keys, 0x99's supplementary data. False
// for a packet shorter than its head.
bool RecvHybridCryptKeys(CPacketReader& packet);
bool RecvHybridCryptSupplementaryData(CPacketReader& packet);
