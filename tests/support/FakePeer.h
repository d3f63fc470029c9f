#pragma once
// A server on 127.0.0.1 for connection tests: it listens on a free port, takes one client,
// reads and writes raw bytes, and runs the server's side of the session cipher (the polarity
// opposite to the client's), so the protocol fakes built on it speak what the client speaks.
// Tests run client and peer on one thread: every wait is bounded, and a wait can run a step
// (usually the client's Process) on each turn so the client keeps moving meanwhile.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/SessionCipher.h"
#include "platform/os/Socket.h"

namespace testsupport {

class FakePeer {
public:
    using Step = std::function<void()>;
    static constexpr int kTimeoutMilliseconds = 5000;
    static constexpr const char* kHost = "127.0.0.1";

    // Listens at once; IsListening tells whether that worked.
    FakePeer();
    bool IsListening() const { return m_listener.IsOpen(); }
    uint16_t GetPort() const { return m_listener.GetLocalPort(); }

    // Takes the waiting client (replacing an earlier one, whose connection closes).
    bool Accept(const Step& step = {}, int timeoutMilliseconds = kTimeoutMilliseconds);
    bool IsConnected() const { return m_connection.IsOpen(); }
    // Closes the client's connection; the client sees the peer close. The cipher is reset.
    void CloseConnection();
    // Closes the listener: later connects to the port are refused.
    void StopListening() { m_listener.Close(); }

    // Reads exactly count bytes, deciphered when the cipher is on (a frame of known length).
    bool ReadFrame(size_t count, std::vector<uint8_t>& bytes, const Step& step = {},
                   int timeoutMilliseconds = kTimeoutMilliseconds);
    // Reads one byte and checks it is the next byte of the shared sequence table (the peer
    // counts from the table's start on each new connection).
    bool ReadSequenceByte(const Step& step = {}, int timeoutMilliseconds = kTimeoutMilliseconds);
    // What has arrived by now, deciphered when the cipher is on; false when the client closed
    // the connection or it failed.
    bool ReadAvailable(std::vector<uint8_t>& bytes);
    // Writes every byte, enciphered when the cipher is on.
    bool Write(const void* bytes, size_t count, const Step& step = {}, int timeoutMilliseconds = kTimeoutMilliseconds);
    bool Write(const std::vector<uint8_t>& bytes, const Step& step = {}) {
        return Write(bytes.data(), bytes.size(), step);
    }

    // The server's side of the key agreement: its public data, then the client's.
    bool BeginKeyAgreement(std::vector<uint8_t>& publicData);
    bool CompleteKeyAgreement(const void* clientData, size_t length);
    // From here on, what the peer writes is enciphered and what it reads deciphered.
    bool ActivateCipher();
    bool IsCipherActive() const { return m_cipher.IsActivated(); }

private:
    os::Socket m_listener;
    os::Socket m_connection;
    SessionCipher m_cipher;
    uint32_t m_sequenceIndex = 0;
};

// A listener whose queue of waiting connections is full, so a further connect to its port
// stays under way (the system drops the request) until the caller gives up.
class UnansweredListener {
public:
    UnansweredListener();
    bool IsReady() const { return m_isReady; }
    uint16_t GetPort() const { return m_listener.GetLocalPort(); }

private:
    os::Socket m_listener;
    std::vector<os::Socket> m_queued;
    bool m_isReady = false;
};

}  // namespace testsupport
