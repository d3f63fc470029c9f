// The HandShake phase: the server's clock echoed back, the key agreement that sets up the
// session cipher, the packet that switches it on, the pack keys; and the time sync the server
// repeats later.
#include <cstring>

#include "client/protocol/Handshake.h"
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"

// Handles at most one complete packet per call and returns false when none is ready.
bool CPythonNetworkStream::HandShakePhase() {
    uint8_t header = 0;
    if (!CheckPacket(header)) return false;
    // The packet is taken only after CheckPacket has reported a complete one, and each handler
    // reads from this reader.
    CPacketReader packet = TakePacket();
    switch (header) {
        case HEADER_GC_PING:
            return RecvPingPacket(packet);
        case HEADER_GC_HYBRIDCRYPT_KEYS:
            return RecvHybridCryptKeyPacket(packet);
        case HEADER_GC_HYBRIDCRYPT_SDB:
            return RecvHybridCryptSDBPacket(packet);
        case HEADER_GC_KEY_AGREEMENT_COMPLETED:
            return RecvKeyAgreementCompletedPacket(packet);
        case HEADER_GC_KEY_AGREEMENT:
            return RecvKeyAgreementPacket(packet);
        case HEADER_GC_PHASE:
            // A phase packet that RecvPhasePacket refuses is treated like an unknown header.
            if (RecvPhasePacket(packet)) return true;
            break;
        case HEADER_GC_BINDUDP:
            return true;  // accepted and dropped
        case HEADER_GC_HANDSHAKE:
            return RecvHandshakeEchoPacket(packet);
        default:
            break;
    }
    // Unknown headers and refused phase packets both end here, with the header passed on.
    return RecvErrorPacket(header);
}

bool CPythonNetworkStream::RecvHandshakeEchoPacket(CPacketReader& packet) {
    SHandshakePacket handshake;
    if (!ReadHandshakePacket(packet, handshake)) return false;
    // The received packet's raw bytes are stored before the answer is built, so the record holds
    // the server's packet, not the reply.
    std::memcpy(m_handshakeRecord, m_packet.data(), sizeof m_handshakeRecord);
    if (!AnswerHandshake(*this, handshake)) return false;
    // The frame clock restarts with the server's.
    if (CTimer* timer = CTimer::InstancePtr()) timer->ResetTime();
    return true;
}

bool CPythonNetworkStream::RecvHandshakePacket(CPacketReader& packet) {
    SHandshakePacket handshake;
    if (!ReadHandshakePacket(packet, handshake)) return false;
    TraceFormat("HANDSHAKE RECV %u %d", handshake.time, handshake.delta);
    // The server's time plus its delta becomes the reference, paired with the local clock read on
    // the next line.
    m_timeSyncServerTime = handshake.time + static_cast<uint32_t>(handshake.delta);
    m_timeSyncLocalTime = GetAppMilliseconds();
    const SHandshakePacket answer = MakeHandshakeAnswer(handshake);
    TraceFormat("HANDSHAKE SEND %u", answer.time);
    // The answer goes out under the time-sync header, with sequencing on.
    return SendPacket(*this, BuildHandshakePacket(answer, HEADER_CG_TIME_SYNC), ESequence::With);
}

bool CPythonNetworkStream::RecvHandshakeOKPacket(CPacketReader& packet) {
    (void)packet;
    // Unsigned subtraction keeps the elapsed time correct across a wrap of the local counter. For
    // example, a reference of 10000, a local 500 when sent and a local 620 at OK give 120 elapsed
    // and a server clock of 10120.
    const uint32_t elapsed = GetAppMilliseconds() - m_timeSyncLocalTime;
    SetServerMilliseconds(m_timeSyncServerTime + elapsed);
    TraceFormat("HANDSHAKE OK RECV %u %u", m_timeSyncServerTime, elapsed);
    return true;
}

bool CPythonNetworkStream::RecvKeyAgreementPacket(CPacketReader& packet) {
    return AnswerKeyAgreement(*this, packet, "CPythonNetworkStream::RecvKeyAgreementPacket");
}

bool CPythonNetworkStream::RecvKeyAgreementCompletedPacket(CPacketReader& packet) {
    return ::RecvKeyAgreementCompletedPacket(*this, packet);
}

bool CPythonNetworkStream::RecvHybridCryptKeyPacket(CPacketReader& packet) { return RecvHybridCryptKeys(packet); }

bool CPythonNetworkStream::RecvHybridCryptSDBPacket(CPacketReader& packet) {
    return RecvHybridCryptSupplementaryData(packet);
}
