/*
 * Login-phase readers shared by the mark-server clients: each takes one whole packet out of the
 * stream's receive buffer, then answers it, passes it to the shared handshake code, or returns its
 * value. False means the packet was not there whole or the step failed.
 */
#include "client/protocol/GuildMarkProtocol.h"

#include "client/protocol/Handshake.h"
#include "client/protocol/PacketView.h"
#include "client/protocol/ProtocolHeaders.h"
#include "engine/base/NetworkStream.h"

bool RecvMarkHandshake(CNetworkStream& stream, uint32_t handle, uint32_t randomKey) {
    // The 13 handshake bytes are dropped unread; the login carries only the caller's handle and
    // key, 9 bytes with its header.
    if (!stream.SkipRecvBytes(kHandshakePacketSize)) return false;
    CPacketWriter login(HEADER_MARK_CG_LOGIN);
    login.U32(handle).U32(randomKey);
    return SendPacket(stream, login, ESequence::Without);
}

bool RecvMarkPing(CNetworkStream& stream) {
    if (!stream.SkipRecvBytes(1)) return false;
    return SendPacket(stream, CPacketWriter(HEADER_CG_PONG),
                      stream.IsCipherActive() ? ESequence::With : ESequence::Without);
}

bool RecvMarkKeyAgreement(CNetworkStream& stream, const char* owner) {
    uint8_t bytes[kKeyAgreementPacketSize];
    if (!stream.Recv(sizeof bytes, bytes)) return false;
    CPacketReader packet(bytes, sizeof bytes);
    return AnswerKeyAgreement(stream, packet, owner);
}

bool RecvMarkKeyAgreementCompleted(CNetworkStream& stream) {
    uint8_t bytes[4];
    if (!stream.Recv(sizeof bytes, bytes)) return false;
    CPacketReader packet(bytes, sizeof bytes);
    return RecvKeyAgreementCompletedPacket(stream, packet);
}

bool RecvMarkPhase(CNetworkStream& stream, uint8_t& phase) {
    uint8_t bytes[2];
    if (!stream.Recv(sizeof bytes, bytes)) return false;
    // Byte 0 is the header and is not checked here.
    phase = bytes[1];
    return true;
}
