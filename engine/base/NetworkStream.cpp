/*
 * Drives one connection through polling. Connect starts the socket, and each Process first turns a
 * pending connect into online or a failure, then flushes the send buffer, fills the receive buffer
 * and calls OnProcess. The receive buffer has read and write positions and is compacted before
 * each fill. The send buffer has sent, sealed and write positions, kept in the order sent ≤ sealed
 * ≤ write: bytes before sealed are final, enciphered when the cipher is on. Clear returns all of
 * this to its start state and runs only while a socket is open.
 */
#include "engine/base/NetworkStream.h"

#include <cstdio>
#include <cstring>

#include "engine/base/Constants.h"
#include "engine/base/Log.h"
#include "platform/os/Clock.h"

namespace {

// The one place the stream takes the sequence table it shares with the servers.
uint8_t SequenceTableByte(uint32_t index) { return constants::GetSequenceTable()[index]; }

}  // namespace

CNetworkStream::CNetworkStream() = default;

CNetworkStream::~CNetworkStream() { Clear(); }

void CNetworkStream::SetRecvBufferSize(size_t size) {
    // resize keeps the existing bytes, so a queued packet survives growing the buffer.
    if (size > m_recvBuffer.size()) m_recvBuffer.resize(size);
}

void CNetworkStream::SetSendBufferSize(size_t size) {
    if (size > m_sendBuffer.size()) m_sendBuffer.resize(size);
}

bool CNetworkStream::Connect(const CNetworkAddress& address, int limitSeconds) {
    // Clearing first closes any earlier connection and drops its buffered bytes and cipher.
    Clear();
    m_address = address;
    if (m_socket.Open()) {
        const os::SocketResult result = m_socket.Connect(address.GetIP(), address.GetPort());
        // WouldBlock means the connect is still under way; Process finishes it. With the clock at
        // 1000 and a limit of 3, Process fails it once the clock passes 1003.
        if (result == os::SocketResult::Done || result == os::SocketResult::WouldBlock) {
            m_connectLimitTime = os::GetCalendarSeconds() + limitSeconds;
            return true;
        }
        Tracen("error != WSAEWOULDBLOCK");
    }
    Clear();
    OnConnectFailure();
    return false;
}

bool CNetworkStream::ConnectToHost(const char* host, int port) {
    CNetworkAddress address;
    if (!address.Set(host, port)) {
        // Clearing here closes an earlier connection so the failure is not reported while it stays
        // open.
        Clear();
        OnConnectFailure();
        return false;
    }
    return Connect(address, kConnectLimitSeconds);
}

bool CNetworkStream::ConnectToIP(uint32_t ip, int port) {
    char host[16];
    std::snprintf(host, sizeof(host), "%d.%d.%d.%d", static_cast<int>(ip & 0xFF), static_cast<int>((ip >> 8) & 0xFF),
                  static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 24) & 0xFF));
    return ConnectToHost(host, port);
}

void CNetworkStream::Disconnect() {
    if (m_socket.IsOpen()) Clear();
}

void CNetworkStream::Clear() {
    // With no socket open, the positions and cipher are left untouched, so bytes given through
    // FeedReceived survive a Clear.
    if (!m_socket.IsOpen()) return;
    m_cipher.Reset();
    m_socket.Close();
    m_isOnline = false;
    m_connectLimitTime = 0;
    m_recvReadPos = m_recvWritePos = 0;
    m_sendSentPos = m_sendWritePos = m_sendSealedPos = 0;
    m_sequenceIndex = 0;
}

void CNetworkStream::Process() {
    if (!m_socket.IsOpen()) return;
    bool readable = false, writable = false;
    // A failed poll skips this frame without closing anything.
    if (!m_socket.Poll(readable, writable)) return;

    if (!m_isOnline) {
        if (writable) {
            // A refused connect polls writable too: only a clean result counts as connected.
            if (m_socket.ConnectError() == 0) {
                m_isOnline = true;
                OnConnectSuccess();
            } else {
                Clear();
                OnConnectFailure();
            }
        } else if (os::GetCalendarSeconds() > m_connectLimitTime) {
            Clear();
            OnConnectFailure();
        }
        return;  // no data moves in the frame the connect completes
    }

    // Sending comes before receiving. A send that would block is not an error, and its bytes stay
    // queued for the next frame.
    if (writable && GetSendPendingSize() > 0 && SendFromBuffer() == FlushResult::Failed) {
        // The hook runs before Clear, so it still sees the open socket and the buffers.
        OnRemoteDisconnect();
        Clear();
        return;
    }
    if (readable && !RecvFromSocket()) {
        OnRemoteDisconnect();
        Clear();
        return;
    }
    // A false answer from the derived class ends the connection the same way a socket error does.
    if (!OnProcess()) {
        OnRemoteDisconnect();
        Clear();
    }
}

bool CNetworkStream::Peek(size_t count, void* bytes) const {
    if (!HasRecvBytes(count)) return false;
    if (count > 0) std::memcpy(bytes, m_recvBuffer.data() + m_recvReadPos, count);
    return true;
}

bool CNetworkStream::Recv(size_t count, void* bytes) {
    if (!Peek(count, bytes)) return false;
    m_recvReadPos += count;
    return true;
}

bool CNetworkStream::SkipRecvBytes(size_t count) {
    if (!HasRecvBytes(count)) return false;
    m_recvReadPos += count;
    return true;
}

void CNetworkStream::ClearRecvBuffer() { m_recvReadPos = m_recvWritePos = 0; }

// The strict "<" keeps one byte free: with 8 bytes and the write position at 5, CanSend(2) holds
// but CanSend(3) does not. With no buffer, nothing can be sent.
bool CNetworkStream::CanSend(size_t count) const { return count < m_sendBuffer.size() - m_sendWritePos; }

bool CNetworkStream::Send(size_t count, const void* bytes) {
    if (!CanSend(count)) return false;
    if (count > 0) std::memcpy(m_sendBuffer.data() + m_sendWritePos, bytes, count);
    m_sendWritePos += count;
    return true;
}

bool CNetworkStream::SendSequence() {
    // With the sequence off, this succeeds without sending and leaves the index as it is.
    if (!m_isSequenceEnabled) return true;
    const uint8_t value = SequenceTableByte(m_sequenceIndex);
    // After the last table byte, the index wraps to 0.
    m_sequenceIndex = (m_sequenceIndex + 1) % constants::kSequenceTableSize;
    return Send(1, &value);
}

void CNetworkStream::CompactSendBuffer() {
    const size_t pending = m_sendWritePos - m_sendSentPos;
    if (m_sendSentPos > 0 && pending > 0)
        std::memmove(m_sendBuffer.data(), m_sendBuffer.data() + m_sendSentPos, pending);
    // Sealed moves by the same amount, so the boundary stays on the same byte: sent 4, sealed 10,
    // write 12 become 0, 6 and 8.
    m_sendSealedPos -= m_sendSentPos;
    m_sendSentPos = 0;
    m_sendWritePos = pending;
}

bool CNetworkStream::FlushSendBuffer() { return SendFromBuffer() == FlushResult::Sent; }

CNetworkStream::FlushResult CNetworkStream::SendFromBuffer() {
    // Nothing is pending, which counts as sent.
    if (m_sendWritePos <= m_sendSentPos) return FlushResult::Sent;
    // A byte takes its final form before its first send attempt: bytes left over by a
    // partial send or a "would block" go out as they already are.
    if (m_cipher.IsActivated())
        m_cipher.Encrypt(m_sendBuffer.data() + m_sendSealedPos, m_sendWritePos - m_sendSealedPos);
    m_sendSealedPos = m_sendWritePos;

    size_t sent = 0;
    const os::SocketResult result =
        m_socket.Send(m_sendBuffer.data() + m_sendSentPos, m_sendWritePos - m_sendSentPos, sent);
    if (result == os::SocketResult::WouldBlock) return FlushResult::WouldBlock;
    if (result != os::SocketResult::Done) return FlushResult::Failed;
    // After a partial send, only the sent bytes advance; the rest is already sealed and goes out
    // unchanged next time.
    m_sendSentPos += sent;
    CompactSendBuffer();
    return FlushResult::Sent;
}

void CNetworkStream::CompactRecvBuffer() {
    if (m_recvReadPos == 0) return;
    const size_t unread = m_recvWritePos - m_recvReadPos;
    if (unread > 0) std::memmove(m_recvBuffer.data(), m_recvBuffer.data() + m_recvReadPos, unread);
    m_recvWritePos = unread;
    m_recvReadPos = 0;
}

bool CNetworkStream::FeedReceived(const void* bytes, size_t count) {
    CompactRecvBuffer();
    // Compacting first makes all the space after the unread bytes usable: a 16-byte buffer with 6
    // unread bytes at position 10 gets 10 free bytes.
    if (count > m_recvBuffer.size() - m_recvWritePos) return false;
    if (count == 0) return true;
    std::memcpy(m_recvBuffer.data() + m_recvWritePos, bytes, count);
    // Only the new bytes are deciphered; the unread ones were already deciphered when they came
    // in.
    if (m_cipher.IsActivated()) m_cipher.Decrypt(m_recvBuffer.data() + m_recvWritePos, count);
    m_recvWritePos += count;
    return true;
}

bool CNetworkStream::RecvFromSocket() {
    CompactRecvBuffer();
    const size_t free = m_recvBuffer.size() - m_recvWritePos;
    if (free == 0) return true;  // full: nothing is read until OnProcess consumes bytes

    size_t received = 0;
    const os::SocketResult result = m_socket.Receive(m_recvBuffer.data() + m_recvWritePos, free, received);
    if (result == os::SocketResult::WouldBlock) return true;
    // Any result other than Done or WouldBlock makes Process disconnect.
    if (result != os::SocketResult::Done) return false;
    if (m_cipher.IsActivated()) m_cipher.Decrypt(m_recvBuffer.data() + m_recvWritePos, received);
    m_recvWritePos += received;
    return true;
}

size_t CNetworkStream::BeginKeyAgreement(void* buffer, size_t& length) {
    return m_cipher.BeginKeyAgreement(buffer, length);
}

bool CNetworkStream::CompleteKeyAgreement(size_t agreedLength, const void* peerData, size_t peerLength) {
    return m_cipher.CompleteKeyAgreement(true, agreedLength, peerData, peerLength);
}

bool CNetworkStream::ActivateCipher() {
    if (!m_cipher.HasCiphers()) {
        TraceError("CNetworkStream::ActivateCipher: no key agreement has completed");
        return false;
    }
    // A second call does not decipher the unread bytes again.
    if (m_cipher.IsActivated()) return true;
    m_cipher.SetActivated(true);
    // The peer enciphers everything after the packet that switched the cipher on, and some of
    // it may have arrived in the same read: those unread bytes are still as they came.
    m_cipher.Decrypt(m_recvBuffer.data() + m_recvReadPos, m_recvWritePos - m_recvReadPos);
    return true;
}

void CNetworkStream::OnConnectSuccess() { Tracen("Succeed connecting."); }

void CNetworkStream::OnConnectFailure() { Tracen("Failed to connect."); }

void CNetworkStream::OnRemoteDisconnect() {}

void CNetworkStream::OnDisconnect() {}

// The default keeps the connection open.
bool CNetworkStream::OnProcess() { return true; }
