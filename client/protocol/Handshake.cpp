/*
 * Handshake replies shared by every connection: each function reads one packet through a
 * CPacketReader and queues an answer or changes the stream's clock or cipher. The cipher takes two
 * calls in order: AnswerKeyAgreement agrees while the cipher is off, and
 * RecvKeyAgreementCompletedPacket then switches it on.
 */
#include "client/protocol/Handshake.h"

#include "client/protocol/ProtocolHeaders.h"
#include "engine/base/Log.h"
#include "engine/base/NetworkStream.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"

bool ReadHandshakePacket(CPacketReader& packet, SHandshakePacket& handshake) {
    // The header byte is read only to step past it.
    uint8_t header = 0;
    return packet.ReadU8(header) && packet.ReadU32(handshake.handshake) && packet.ReadU32(handshake.time) &&
           packet.ReadI32(handshake.delta);
}

SHandshakePacket MakeHandshakeAnswer(const SHandshakePacket& received) {
    SHandshakePacket answer = received;
    // Delta is added twice in unsigned arithmetic, so a negative delta works too: time 1000 with
    // delta -3 gives 994.
    answer.time = received.time + 2u * static_cast<uint32_t>(received.delta);
    answer.delta = 0;
    return answer;
}

CPacketWriter BuildHandshakePacket(const SHandshakePacket& handshake, uint8_t header) {
    CPacketWriter packet(header);
    packet.U32(handshake.handshake).U32(handshake.time).I32(handshake.delta);
    return packet;
}

bool AnswerHandshake(CNetworkStream& stream, const SHandshakePacket& received) {
    TraceFormat("HANDSHAKE RECV %u %d", received.time, received.delta);
    // The clock is set to time plus one delta, 1005 for time 1000 and delta 5, while the answer
    // carries 1010.
    SetServerMilliseconds(received.time + static_cast<uint32_t>(received.delta));
    const SHandshakePacket answer = MakeHandshakeAnswer(received);
    TraceFormat("HANDSHAKE SEND %u", answer.time);
    return SendPacket(stream, BuildHandshakePacket(answer, HEADER_CG_HANDSHAKE), ESequence::Without);
}

bool AnswerKeyAgreement(CNetworkStream& stream, CPacketReader& packet, const char* owner) {
    uint8_t header = 0;
    uint16_t agreedLength = 0, dataLength = 0;
    uint8_t data[kKeyAgreementDataSize];
    // A packet too short for its fields fails without closing the connection; only the checks
    // below close it.
    if (!packet.ReadU8(header) || !packet.ReadU16(agreedLength) || !packet.ReadU16(dataLength) ||
        !packet.ReadBytes(data, sizeof data))
        return false;
    TraceFormat("KEY_AGREEMENT RECV %u", dataLength);
    // A new agreement under a running cipher would swap the keys mid-stream.
    if (stream.IsCipherActive()) {
        TraceError("%s: key agreement refused while the session is enciphered", owner);
        stream.Disconnect();
        return false;
    }
    // dataLength only bounds how much of the fixed data field is used; the field itself is always
    // read whole.
    if (dataLength > sizeof data) {
        TraceError("%s: key agreement data too long [%u]", owner, dataLength);
        stream.Disconnect();
        return false;
    }
    // The answer always sends this whole zeroed field, with ownLength telling how much of it is
    // used.
    uint8_t ownData[kKeyAgreementDataSize] = {};
    size_t ownLength = sizeof ownData;
    const size_t agreed = stream.BeginKeyAgreement(ownData, ownLength);
    if (agreed == 0 || !stream.CompleteKeyAgreement(agreedLength, data, dataLength)) {
        TraceError("%s: key agreement failed [agreed length %u, data length %u]", owner, agreedLength, dataLength);
        stream.Disconnect();
        return false;
    }
    CPacketWriter answer(HEADER_CG_KEY_AGREEMENT);
    answer.U16(static_cast<uint16_t>(agreed)).U16(static_cast<uint16_t>(ownLength)).Bytes(ownData, sizeof ownData);
    if (!SendPacket(stream, answer, ESequence::Without)) return false;
    TraceFormat("KEY_AGREEMENT SEND %u", static_cast<unsigned>(ownLength));
    return true;
}

bool RecvKeyAgreementCompletedPacket(CNetworkStream& stream, CPacketReader& packet) {
    // The 4-byte packet carries nothing used; only its size is checked.
    if (!packet.Skip(4)) return false;
    Tracen("KEY_AGREEMENT_COMPLETED RECV");
    if (!stream.ActivateCipher()) {
        stream.Disconnect();
        return false;
    }
    return true;
}

bool ReadHybridCryptPayload(CPacketReader& packet, std::span<const uint8_t>& payload) {
    if (!packet.Skip(kHybridCryptHeadSize)) return false;
    // The span points into the packet's bytes and stays valid only while they live.
    payload = std::span<const uint8_t>(packet.Current(), packet.Remaining());
    return true;
}

bool RecvHybridCryptKeys(CPacketReader& packet) {
    std::span<const uint8_t> payload;
    if (!ReadHybridCryptPayload(packet, payload)) return false;
    // Without a pack manager the payload is dropped, yet the packet still counts as read.
    if (CVaskPackManager* packs = CVaskPackManager::InstancePtr())
        packs->RetrieveHybridCryptPackKeys(payload.data(), static_cast<uint32_t>(payload.size()));
    return true;
}

bool RecvHybridCryptSupplementaryData(CPacketReader& packet) {
    std::span<const uint8_t> payload;
    if (!ReadHybridCryptPayload(packet, payload)) return false;
    if (CVaskPackManager* packs = CVaskPackManager::InstancePtr())
        packs->RetrieveHybridCryptPackSupplementaryData(payload.data(), static_cast<uint32_t>(payload.size()));
    return true;
}
