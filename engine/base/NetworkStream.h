#pragma once
// One TCP connection of the client, stepped once per frame by Process from the main loop.
// Received bytes wait in the receive buffer until the derived class reads whole packets with
// Peek and Recv in OnProcess; packets built with Send wait in the send buffer until the next
// Process (or FlushSendBuffer). Once the session cipher is switched on, received bytes are
// deciphered in place as they arrive and queued bytes are enciphered in place, each exactly
// once, just before their first send attempt. Nothing here blocks or waits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/NetworkAddress.h"
#include "engine/base/SessionCipher.h"
#include "platform/os/Socket.h"

class CNetworkStream {
public:
    // Seconds ConnectToHost and ConnectToIP give a connect before it counts as failed.
    static constexpr int kConnectLimitSeconds = 3;

    CNetworkStream();
    virtual ~CNetworkStream();
    CNetworkStream(const CNetworkStream&) = delete;
    CNetworkStream& operator=(const CNetworkStream&) = delete;

    // Buffers never shrink: a size not above the current one keeps the buffer as it is.
    void SetRecvBufferSize(size_t size);
    void SetSendBufferSize(size_t size);

    // Closes any connection, then starts a connect that must complete within limitSeconds of
    // calendar time. True while it is under way; on failure OnConnectFailure has been called.
    bool Connect(const CNetworkAddress& address, int limitSeconds);
    // As Connect with kConnectLimitSeconds; a host that gives no address fails the same way.
    bool ConnectToHost(const char* host, int port);
    // The address with its first octet in the lowest byte.
    bool ConnectToIP(uint32_t ip, int port);
    // Closes the connection without calling any of the On... hooks.
    void Disconnect();
    // Closes the socket and resets the cipher, the buffers' positions, the deadline and the
    // sequence position; nothing when no socket is open.
    void Clear();
    bool IsOnline() const { return m_isOnline; }

    // One frame: completes a connect or fails it at the deadline; when connected, sends what
    // is queued, receives what arrived, then OnProcess. Errors end in OnRemoteDisconnect and
    // Clear.
    void Process();

    // Receiving: the unread bytes.
    int GetRecvBufferSize() const { return static_cast<int>(m_recvWritePos - m_recvReadPos); }
    bool HasRecvBytes(size_t count) const { return m_recvWritePos - m_recvReadPos >= count; }
    // Copies count unread bytes without consuming them; false when fewer are there.
    bool Peek(size_t count, void* bytes) const;
    bool PeekData(size_t count, void* bytes) const { return Peek(count, bytes); }
    // Copies and consumes count bytes; false, consuming nothing, when fewer are there.
    bool Recv(size_t count, void* bytes);
    bool RecvData(size_t count, void* bytes) { return Recv(count, bytes); }
    bool SkipRecvBytes(size_t count);
    void ClearRecvBuffer();
    // The unread bytes in place (GetRecvBufferSize of them); valid until the next receive or
    // consume. Null when the buffer has no room at all.
    const uint8_t* GetRecvBytes() const { return m_recvBuffer.empty() ? nullptr : m_recvBuffer.data() + m_recvReadPos; }
    size_t GetRecvBufferCapacity() const { return m_recvBuffer.size(); }
    // Takes bytes as if the socket had just delivered them: appended after the unread ones and
    // deciphered when the cipher is on. False, taking nothing, when they do not fit. This is how
    // tests and fuzz targets hand a stream its input without a socket.
    bool FeedReceived(const void* bytes, size_t count);

    // Sending. One byte of the send buffer always stays free: Send needs count + 1 free bytes.
    // A packet built from several Sends fits whole when CanSend holds for the sum of its parts.
    bool CanSend(size_t count) const;
    bool Send(size_t count, const void* bytes);
    bool SendData(size_t count, const void* bytes) { return Send(count, bytes); }
    // With the sequence on, every client packet is followed by the next byte of the shared
    // sequence table; off after construction.
    void EnableSequence(bool enabled) { m_isSequenceEnabled = enabled; }
    bool IsSequenceEnabled() const { return m_isSequenceEnabled; }
    bool SendSequence();
    int GetSendPendingSize() const { return static_cast<int>(m_sendWritePos - m_sendSentPos); }
    void CompactSendBuffer();
    // Enciphers (with the cipher on) and sends the queued bytes now. False when the send
    // fails, also when it would block (the bytes then stay queued).
    bool FlushSendBuffer();

    // The session cipher, driven by the handshake of the protocol.
    size_t BeginKeyAgreement(void* buffer, size_t& length);
    bool CompleteKeyAgreement(size_t agreedLength, const void* peerData, size_t peerLength);
    // Switches the cipher on for both directions. Unread bytes that came in with the packet
    // that asked for it were already enciphered by the peer and are deciphered now. False
    // (and the cipher stays off) when no key agreement has completed.
    bool ActivateCipher();
    bool IsCipherActive() const { return m_cipher.IsActivated(); }

protected:
    virtual void OnConnectSuccess();
    virtual void OnConnectFailure();
    virtual void OnRemoteDisconnect();
    virtual void OnDisconnect();
    virtual bool OnProcess();

private:
    enum class FlushResult { Sent, WouldBlock, Failed };
    FlushResult SendFromBuffer();
    bool RecvFromSocket();
    // Moves the unread bytes to the buffer's start.
    void CompactRecvBuffer();

    os::Socket m_socket;
    bool m_isOnline = false;
    int64_t m_connectLimitTime = 0;
    CNetworkAddress m_address;

    std::vector<uint8_t> m_recvBuffer;
    size_t m_recvReadPos = 0;
    size_t m_recvWritePos = 0;

    std::vector<uint8_t> m_sendBuffer;
    size_t m_sendSentPos = 0;
    size_t m_sendWritePos = 0;
    // Bytes before this position have had their send attempt or been enciphered already.
    size_t m_sendSealedPos = 0;

    SessionCipher m_cipher;

    uint32_t m_sequenceIndex = 0;
    bool m_isSequenceEnabled = false;
};
