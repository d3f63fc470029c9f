/*
 * Does the socket work behind FakePeer in bounded turns: every wait polls its socket for up to 5
 * ms, then runs the caller's step, so a client on the same thread keeps moving until the goal or
 * the time limit is reached. Accept resets the cipher and the sequence count for each new
 * connection. Reads and writes pass through the cipher once ActivateCipher succeeds, which needs
 * BeginKeyAgreement and CompleteKeyAgreement first. UnansweredListener fills a zero-backlog
 * listener with connects until one stays under way.
 */
#include "tests/support/FakePeer.h"

#include <chrono>

#include "engine/base/Constants.h"

namespace testsupport {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;
// How long one turn of a wait looks at the socket before running the step again.
constexpr int kTurnMilliseconds = 5;

// Runs turns until done answers true or the time is up. Real time, whatever clock the test
// has put in place of the engine's.
bool WaitUntil(const std::function<bool()>& done, const FakePeer::Step& step, int timeoutMilliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (true) {
        // done is checked before the clock, so a goal already met succeeds even with a time limit
        // of 0.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        if (step) step();
    }
}

// Moves count bytes in turns of transfer (one receive or send from position done); false
// when a transfer fails or the time is up first.
bool MoveAll(size_t count, const std::function<os::SocketResult(size_t done, size_t& moved)>& transfer,
             const FakePeer::Step& step, int timeoutMilliseconds) {
    size_t done = 0;
    bool failed = false;
    const bool finished = WaitUntil(
        [&] {
            // After a failure the transfer is not called again; returning true ends the wait
            // early, and failed then decides the result. A closed connection counts as a failure.
            if (done < count && !failed) {
                size_t moved = 0;
                const os::SocketResult result = transfer(done, moved);
                if (result == os::SocketResult::Done) done += moved;
                failed = result == os::SocketResult::Failed || result == os::SocketResult::Closed;
            }
            return done == count || failed;
        },
        step, timeoutMilliseconds);
    // A count of 0 succeeds at once without calling transfer.
    return finished && !failed;
}

}  // namespace

// Port 0 lets the system pick a free port; a failed Listen shows only through IsListening.
FakePeer::FakePeer() { m_listener.Listen(kLoopback, 0, 16); }

bool FakePeer::Accept(const Step& step, int timeoutMilliseconds) {
    if (!m_listener.IsOpen()) return false;
    // A new connection starts plain and counts the sequence table from its start.
    m_cipher.Reset();
    m_sequenceIndex = 0;
    return WaitUntil(
        [&] {
            // The wait only bounds the turn; Accept is tried whatever it returned.
            m_listener.WaitReadable(kTurnMilliseconds);
            return m_listener.Accept(m_connection) == os::SocketResult::Done;
        },
        step, timeoutMilliseconds);
}

void FakePeer::CloseConnection() {
    m_connection.Close();
    m_cipher.Reset();
}

bool FakePeer::ReadFrame(size_t count, std::vector<uint8_t>& bytes, const Step& step, int timeoutMilliseconds) {
    bytes.assign(count, 0);
    return MoveAll(
        count,
        [&](size_t done, size_t& moved) {
            m_connection.WaitReadable(kTurnMilliseconds);
            const os::SocketResult result = m_connection.Receive(bytes.data() + done, count - done, moved);
            // Only the bytes just received are deciphered, at their position, so a frame arriving
            // in pieces is deciphered once, in order.
            if (result == os::SocketResult::Done && m_cipher.IsActivated())
                m_cipher.Decrypt(bytes.data() + done, moved);
            return result;
        },
        step, timeoutMilliseconds);
}

bool FakePeer::ReadSequenceByte(const Step& step, int timeoutMilliseconds) {
    std::vector<uint8_t> byte;
    if (!ReadFrame(1, byte, step, timeoutMilliseconds)) return false;
    // The index advances even on a mismatch and wraps at the table's size.
    const uint8_t expected = constants::GetSequenceTable()[m_sequenceIndex];
    m_sequenceIndex = (m_sequenceIndex + 1) % constants::kSequenceTableSize;
    return byte[0] == expected;
}

bool FakePeer::ReadAvailable(std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t chunk[4096];
    while (true) {
        size_t moved = 0;
        const os::SocketResult result = m_connection.Receive(chunk, sizeof(chunk), moved);
        // WouldBlock means nothing more for now. On a close or failure the bytes already collected
        // stay in bytes, but the result is false.
        if (result == os::SocketResult::WouldBlock) return true;
        if (result != os::SocketResult::Done) return false;
        if (m_cipher.IsActivated()) m_cipher.Decrypt(chunk, moved);
        bytes.insert(bytes.end(), chunk, chunk + moved);
    }
}

bool FakePeer::Write(const void* bytes, size_t count, const Step& step, int timeoutMilliseconds) {
    // A copy is enciphered once, whole, so the caller's buffer stays plain and a partial send
    // resumes without enciphering again.
    std::vector<uint8_t> out(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    if (m_cipher.IsActivated()) m_cipher.Encrypt(out.data(), out.size());
    return MoveAll(
        count,
        [&](size_t done, size_t& moved) {
            m_connection.WaitWritable(kTurnMilliseconds);
            return m_connection.Send(out.data() + done, count - done, moved);
        },
        step, timeoutMilliseconds);
}

bool FakePeer::BeginKeyAgreement(std::vector<uint8_t>& publicData) {
    publicData.assign(SessionCipher::kPublicDataLength, 0);
    size_t length = publicData.size();
    // A zero result is taken as failure; length comes back as the data's real size and trims the
    // buffer.
    if (m_cipher.BeginKeyAgreement(publicData.data(), length) == 0) return false;
    publicData.resize(length);
    return true;
}

bool FakePeer::CompleteKeyAgreement(const void* clientData, size_t length) {
    return m_cipher.CompleteKeyAgreement(false, SessionCipher::kAgreedValueLength, clientData, length);
}

bool FakePeer::ActivateCipher() {
    // Refuses until a key agreement has produced ciphers.
    if (!m_cipher.HasCiphers()) return false;
    m_cipher.SetActivated(true);
    return true;
}

// With a backlog of 0 the system keeps one finished connection waiting; once that one is
// there, the next request is dropped and its connect stays under way.
UnansweredListener::UnansweredListener() {
    if (!m_listener.Listen(kLoopback, 0, 0)) return;
    const uint16_t port = m_listener.GetLocalPort();
    // Each connect that finishes takes one place in the queue. The first one still under way after
    // 200 ms marks the listener ready. If none stays under way within 8 attempts, or a socket
    // fails, IsReady stays false.
    for (int attempt = 0; attempt < 8 && !m_isReady; ++attempt) {
        os::Socket client;
        if (!client.Open()) return;
        const os::SocketResult result = client.Connect(kLoopback, port);
        if (result == os::SocketResult::Failed) return;
        const bool finished = result == os::SocketResult::Done || client.WaitWritable(200);
        // Finished and pending sockets alike are kept, so their places stay taken for the
        // listener's lifetime.
        m_queued.push_back(std::move(client));
        if (!finished) m_isReady = true;
    }
}

}  // namespace testsupport
