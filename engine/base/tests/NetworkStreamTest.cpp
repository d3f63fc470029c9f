/*
 * Tests CNetworkStream over a real socket to a FakePeer: the send buffer's reserved free byte,
 * peeking and consuming received bytes, how connects end in the hooks, the sequence byte table,
 * and the stream cipher after a key agreement. Queued bytes leave and received bytes arrive only
 * inside Process, so the fixture steps the stream in loops while the peer reads or writes.
 * TestStream counts each hook call and defers OnProcess to a per-test handler. The process-wide
 * calendar source and name resolver are reset after the tests that replace them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/NetworkStream.h"
#include "platform/os/Clock.h"
#include "platform/os/Socket.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/FakePeer.h"

namespace {

using testsupport::FakePeer;
using Bytes = std::vector<uint8_t>;

// A stream that counts its hooks and runs the test's packet handler in OnProcess.
class TestStream : public CNetworkStream {
public:
    // Each counter is bumped by one hook, so a test can tell which way a connection ended and that
    // it ended only once.
    int successes = 0, failures = 0, remoteDisconnects = 0;
    std::function<bool()> onProcess;

protected:
    void OnConnectSuccess() override { ++successes; }
    void OnConnectFailure() override { ++failures; }
    void OnRemoteDisconnect() override { ++remoteDisconnects; }
    // With no handler set, Process keeps the connection open. A handler that returns false ends
    // the connection as a remote disconnect.
    bool OnProcess() override { return onProcess ? onProcess() : true; }
};

Bytes Pattern(size_t count, uint8_t seed) {
    Bytes bytes(count);
    // The i * 31 term repeats every 256 bytes, so the i >> 9 term adds 1 per 512 bytes. For
    // example, byte 512 is seed + 1 while byte 0 is seed, so a chunk delivered at the wrong offset
    // shows up.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 9));
    return bytes;
}

class NetworkStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_peer.IsListening());
        m_stream.SetRecvBufferSize(4096);
        m_stream.SetSendBufferSize(4096);
    }
    void TearDown() override { os::SetCalendarSource({}); }

    // Steps the stream (a frame every millisecond) until done holds; false after 5 seconds.
    bool ProcessUntil(const std::function<bool()>& done) {
        // This wall-clock limit makes a stream that never reaches the condition fail the test
        // instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            m_stream.Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Connects to the peer and lets both sides see the connection.
    bool Connect() {
        // ConnectToHost only starts the connect. The peer must accept before Process can see the
        // socket online and call OnConnectSuccess.
        if (!m_stream.ConnectToHost(FakePeer::kHost, m_peer.GetPort())) return false;
        if (!m_peer.Accept()) return false;
        return ProcessUntil([&] { return m_stream.IsOnline(); });
    }
    // Runs both sides' key agreement, the stream's through its hooks; the ciphers stay off.
    bool Agree() {
        Bytes serverData;
        if (!m_peer.BeginKeyAgreement(serverData)) return false;
        Bytes clientData(256);
        size_t length = clientData.size();
        // BeginKeyAgreement returns the size of its data and writes the same size into length;
        // both must be 256 for this peer.
        if (m_stream.BeginKeyAgreement(clientData.data(), length) != 256 || length != 256) return false;
        if (!m_stream.CompleteKeyAgreement(256, serverData.data(), serverData.size())) return false;
        return m_peer.CompleteKeyAgreement(clientData.data(), clientData.size());
    }
    bool AgreeAndActivate() { return Agree() && m_stream.ActivateCipher() && m_peer.ActivateCipher(); }
    // What the peer receives of the stream's next count bytes, stepping the stream meanwhile.
    Bytes PeerReads(size_t count) {
        Bytes bytes;
        // ReadFrame runs the callback while it waits, so the stream keeps flushing its queue
        // during the read.
        EXPECT_TRUE(m_peer.ReadFrame(count, bytes, [&] { m_stream.Process(); }));
        return bytes;
    }

    FakePeer m_peer;
    TestStream m_stream;
};

TEST_F(NetworkStreamTest, SendKeepsOneByteOfTheBufferFree) {
    TestStream stream;
    // A zero-length send fails, even on a stream whose buffer sizes were never set.
    EXPECT_FALSE(stream.Send(0, ""));
    stream.SetSendBufferSize(10);
    const Bytes bytes = Pattern(10, 1);
    // A 10-byte buffer holds at most 9 pending bytes, and the failed 10-byte send leaves nothing
    // queued.
    EXPECT_FALSE(stream.CanSend(10));
    EXPECT_FALSE(stream.Send(10, bytes.data()));
    EXPECT_EQ(stream.GetSendPendingSize(), 0);
    EXPECT_TRUE(stream.CanSend(9));
    EXPECT_TRUE(stream.Send(9, bytes.data()));
    EXPECT_EQ(stream.GetSendPendingSize(), 9);
    // With 9 bytes pending only the reserved byte is free, so even 1 more byte is refused.
    EXPECT_FALSE(stream.Send(1, bytes.data()));
}

// A packet made of several parts fits whole exactly when CanSend holds for their sum.
TEST_F(NetworkStreamTest, CanSendOfTheWholePacketCoversEveryPart) {
    TestStream stream;
    stream.SetSendBufferSize(20);
    ASSERT_TRUE(stream.Send(5, Pattern(5, 0).data()));
    // The 20-byte buffer minus the reserved byte leaves 19, and 5 of those are in use: 14 more
    // fit, but 15 do not.
    EXPECT_TRUE(stream.CanSend(7 + 7));
    EXPECT_FALSE(stream.CanSend(7 + 8));
    EXPECT_TRUE(stream.Send(7, Pattern(7, 0).data()));
    EXPECT_TRUE(stream.Send(7, Pattern(7, 0).data()));
    EXPECT_FALSE(stream.Send(1, Pattern(1, 0).data()));
}

TEST_F(NetworkStreamTest, BuffersNeverShrink) {
    TestStream stream;
    stream.SetSendBufferSize(4096);
    stream.SetSendBufferSize(1024);
    // The smaller size is ignored, so 4096 - 1 bytes still fit.
    EXPECT_TRUE(stream.CanSend(4095));
}

TEST_F(NetworkStreamTest, QueuedBytesLeaveAtTheNextProcess) {
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_stream.successes, 1);
    const Bytes packet = Pattern(300, 7);
    ASSERT_TRUE(m_stream.Send(packet.size(), packet.data()));
    Bytes early;
    // Send only queues, so before the next Process the peer has nothing to read.
    ASSERT_TRUE(m_peer.ReadAvailable(early));
    EXPECT_TRUE(early.empty());
    EXPECT_EQ(PeerReads(packet.size()), packet);
    EXPECT_EQ(m_stream.GetSendPendingSize(), 0);
}

TEST_F(NetworkStreamTest, PeekRecvAndSkipConsumeOnlyWhatIsThere) {
    ASSERT_TRUE(Connect());
    const Bytes sent = Pattern(7, 3);
    ASSERT_TRUE(m_peer.Write(sent));
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.GetRecvBufferSize() == 7; }));

    uint8_t out[8] = {};
    // Peek fails when it asks for more than is buffered. It also consumes nothing, so Recv below
    // returns the same four bytes.
    EXPECT_FALSE(m_stream.Peek(8, out));
    ASSERT_TRUE(m_stream.Peek(4, out));
    EXPECT_EQ(Bytes(out, out + 4), Bytes(sent.begin(), sent.begin() + 4));
    ASSERT_TRUE(m_stream.Recv(4, out));
    EXPECT_EQ(Bytes(out, out + 4), Bytes(sent.begin(), sent.begin() + 4));
    EXPECT_TRUE(m_stream.HasRecvBytes(3));
    EXPECT_FALSE(m_stream.HasRecvBytes(4));
    // Three bytes remain, so each request for four fails and consumes nothing.
    EXPECT_FALSE(m_stream.Peek(4, out));
    EXPECT_FALSE(m_stream.Recv(4, out));
    EXPECT_FALSE(m_stream.SkipRecvBytes(4));
    ASSERT_TRUE(m_stream.Recv(3, out));
    EXPECT_EQ(Bytes(out, out + 3), Bytes(sent.begin() + 4, sent.end()));
    EXPECT_EQ(m_stream.GetRecvBufferSize(), 0);

    // Consumed bytes make room again: the buffer refills from its start.
    const Bytes more = Pattern(4000, 9);
    ASSERT_TRUE(m_peer.Write(more));
    // The 4000 bytes fit in the 4096-byte buffer only because the first 7 were consumed.
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.GetRecvBufferSize() == 4000; }));
    ASSERT_TRUE(m_stream.SkipRecvBytes(3999));
    ASSERT_TRUE(m_stream.Recv(1, out));
    EXPECT_EQ(out[0], more.back());
}

TEST_F(NetworkStreamTest, FullReceiveBufferWaitsUntilBytesAreConsumed) {
    TestStream stream;
    stream.SetRecvBufferSize(16);
    ASSERT_TRUE(stream.ConnectToHost(FakePeer::kHost, m_peer.GetPort()));
    ASSERT_TRUE(m_peer.Accept());
    const Bytes sent = Pattern(40, 5);
    ASSERT_TRUE(m_peer.Write(sent));
    Bytes received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < sent.size() && std::chrono::steady_clock::now() < end) {
        stream.Process();
        // The 40 bytes arrive in pieces as Recv frees room. The buffer never holds more than 16,
        // and a full buffer does not end the connection.
        ASSERT_LE(stream.GetRecvBufferSize(), 16);
        uint8_t byte;
        if (stream.Recv(1, &byte)) received.push_back(byte);
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(stream.remoteDisconnects, 0);
}

TEST_F(NetworkStreamTest, ConnectToIPTakesTheFirstOctetFromTheLowestByte) {
    ASSERT_TRUE(m_stream.ConnectToIP(0x0100007F, m_peer.GetPort()));
    EXPECT_TRUE(m_peer.Accept());
    EXPECT_TRUE(ProcessUntil([&] { return m_stream.IsOnline(); }));
}

// On Linux a refused connect polls writable; it must still end as a failed connect.
TEST_F(NetworkStreamTest, RefusedConnectCallsTheFailureHookOnly) {
    const uint16_t port = m_peer.GetPort();
    m_peer.StopListening();
    // The result is not checked here, because the refusal shows up during Process.
    m_stream.ConnectToHost(FakePeer::kHost, port);
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.failures + m_stream.successes > 0; }));
    EXPECT_EQ(m_stream.failures, 1);
    EXPECT_EQ(m_stream.successes, 0);
    EXPECT_FALSE(m_stream.IsOnline());
    m_stream.Process();
    EXPECT_EQ(m_stream.failures, 1);
    EXPECT_EQ(m_stream.remoteDisconnects, 0);
}

TEST_F(NetworkStreamTest, UnresolvableHostFailsAtOnce) {
    os::SetNameResolver([](const char*, uint32_t&) { return false; });
    // A name that does not resolve makes ConnectToHost return false and call OnConnectFailure at
    // once, without a Process.
    EXPECT_FALSE(m_stream.ConnectToHost("nowhere.invalid", 13000));
    os::SetNameResolver({});
    EXPECT_EQ(m_stream.failures, 1);
}

// The limit is counted in whole calendar seconds: the connect fails at the first Process
// after more than three of them, whatever limit a caller might have wanted.
TEST_F(NetworkStreamTest, ConnectThatIsNeverAnsweredFailsAfterThreeSeconds) {
    testsupport::UnansweredListener silent;
    ASSERT_TRUE(silent.IsReady());
    int64_t now = 1000;
    // The stream reads whole seconds from this fake calendar, which stays at now until the test
    // changes it.
    os::SetCalendarSource([&] { return now; });
    ASSERT_TRUE(m_stream.ConnectToHost(FakePeer::kHost, silent.GetPort()));
    // The connect started at 1000, so it is still waited on up to 1003, three whole seconds later.
    for (now = 1000; now <= 1003; ++now) {
        m_stream.Process();
        EXPECT_EQ(m_stream.failures, 0) << now;
    }
    // 1004 is four seconds after the start, more than three, so this Process fails the connect.
    now = 1004;
    m_stream.Process();
    EXPECT_EQ(m_stream.failures, 1);
    EXPECT_EQ(m_stream.successes, 0);
    // The failure hook runs only once; a later Process does not repeat it.
    m_stream.Process();
    EXPECT_EQ(m_stream.failures, 1);
}

TEST_F(NetworkStreamTest, PeerCloseEndsInRemoteDisconnect) {
    ASSERT_TRUE(Connect());
    m_peer.CloseConnection();
    // The peer's close is seen during Process and ends in OnRemoteDisconnect, not in
    // OnConnectFailure.
    ASSERT_TRUE(ProcessUntil([&] { return !m_stream.IsOnline(); }));
    EXPECT_EQ(m_stream.remoteDisconnects, 1);
    EXPECT_EQ(m_stream.failures, 0);
}

TEST_F(NetworkStreamTest, HandlerRefusalEndsInRemoteDisconnect) {
    ASSERT_TRUE(Connect());
    m_stream.onProcess = [] { return false; };
    // One Process runs the handler. Its false result closes the socket and calls
    // OnRemoteDisconnect.
    m_stream.Process();
    EXPECT_FALSE(m_stream.IsOnline());
    EXPECT_EQ(m_stream.remoteDisconnects, 1);
    Bytes rest;
    EXPECT_FALSE(m_peer.ReadFrame(1, rest));  // the client closed its end
}

TEST_F(NetworkStreamTest, DisconnectCallsNoHook) {
    ASSERT_TRUE(Connect());
    // A local Disconnect goes offline at once and calls no hook, neither now nor at the next
    // Process.
    m_stream.Disconnect();
    EXPECT_FALSE(m_stream.IsOnline());
    m_stream.Process();
    EXPECT_EQ(m_stream.remoteDisconnects + m_stream.failures, 0);
}

// What the peer receives for count calls of SendSequence.
Bytes SequenceBytes(TestStream& stream, FakePeer& peer, size_t count) {
    // Each call queues one table byte, and ReadFrame keeps stepping the stream until count bytes
    // have arrived.
    for (size_t i = 0; i < count; ++i) EXPECT_TRUE(stream.SendSequence());
    Bytes bytes;
    EXPECT_TRUE(peer.ReadFrame(count, bytes, [&] { stream.Process(); }));
    return bytes;
}

TEST_F(NetworkStreamTest, SequenceRunsThroughTheTableWrapsAndRestartsOnClear) {
    const auto& table = constants::GetSequenceTable();
    // The buffer has room for the whole table in one pass, beyond the reserved byte.
    m_stream.SetSendBufferSize(table.size() + 16);
    ASSERT_TRUE(Connect());
    // The sequence is off after construction: SendSequence succeeds but queues nothing.
    ASSERT_TRUE(m_stream.SendSequence());
    EXPECT_EQ(m_stream.GetSendPendingSize(), 0);  // off after construction

    m_stream.EnableSequence(true);
    // After table.size() calls the position wraps, so the next two bytes repeat the start of the
    // table.
    EXPECT_EQ(SequenceBytes(m_stream, m_peer, table.size()), Bytes(table.begin(), table.end()));
    EXPECT_EQ(SequenceBytes(m_stream, m_peer, 2), Bytes(table.begin(), table.begin() + 2));

    // Disconnect resets the position to the start of the table but keeps the sequence enabled, as
    // the reconnect shows.
    m_stream.Disconnect();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(SequenceBytes(m_stream, m_peer, 3), Bytes(table.begin(), table.begin() + 3));
}

TEST_F(NetworkStreamTest, SequenceAdvancesEvenWhenItsByteDoesNotFit) {
    const auto& table = constants::GetSequenceTable();
    // The two entries must differ so that the check on table[2] can tell a skipped entry from a
    // resent one.
    ASSERT_NE(table[1], table[2]);
    TestStream stream;
    // A 2-byte buffer holds one pending byte, so the second SendSequence finds no room.
    stream.SetSendBufferSize(2);
    stream.EnableSequence(true);
    ASSERT_TRUE(stream.ConnectToHost(FakePeer::kHost, m_peer.GetPort()));
    ASSERT_TRUE(m_peer.Accept());
    EXPECT_TRUE(stream.SendSequence());
    EXPECT_FALSE(stream.SendSequence());  // table[1] is skipped
    EXPECT_TRUE(m_peer.ReadSequenceByte([&] { stream.Process(); }));
    // This call sends table[2], because the failed call had already used up table[1].
    EXPECT_TRUE(stream.SendSequence());
    Bytes third;
    ASSERT_TRUE(m_peer.ReadFrame(1, third, [&] { stream.Process(); }));
    EXPECT_EQ(third[0], table[2]);
}

TEST_F(NetworkStreamTest, CipheredBytesCrossBothWays) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AgreeAndActivate());
    EXPECT_TRUE(m_stream.IsCipherActive());

    const Bytes up = Pattern(500, 1);
    ASSERT_TRUE(m_stream.Send(200, up.data()));
    ASSERT_TRUE(m_stream.Send(300, up.data() + 200));
    // Both sends come out as one continuous enciphered stream, which the peer deciphers back to
    // the 500 original bytes.
    EXPECT_EQ(PeerReads(up.size()), up);

    const Bytes down = Pattern(700, 2);
    ASSERT_TRUE(m_peer.Write(down.data(), 123));
    // The 700 bytes arrive in two writes of 123 and 577 bytes, and deciphering carries on across
    // them.
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.GetRecvBufferSize() == 123; }));
    ASSERT_TRUE(m_peer.Write(down.data() + 123, down.size() - 123));
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.GetRecvBufferSize() == 700; }));
    Bytes received(700);
    ASSERT_TRUE(m_stream.Recv(received.size(), received.data()));
    EXPECT_EQ(received, down);
}

// The packet that switches the cipher on and the first enciphered bytes after it arrive in
// one read; the handler switches the cipher on after reading the packet.
TEST_F(NetworkStreamTest, BytesThatArriveWithTheCipherSwitchAreDeciphered) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Agree());

    const Bytes switchPacket = {0xFA, 0, 0, 0};
    const Bytes after = Pattern(64, 4);
    ASSERT_TRUE(m_peer.Write(switchPacket));
    ASSERT_TRUE(m_peer.ActivateCipher());
    ASSERT_TRUE(m_peer.Write(after));

    Bytes handled;
    m_stream.onProcess = [&] {
        // This waits until the switch packet and the 64 bytes after it are both buffered. Those
        // bytes were therefore received before ActivateCipher and must be deciphered where they
        // lie.
        if (m_stream.GetRecvBufferSize() < static_cast<int>(switchPacket.size() + after.size())) return true;
        Bytes packet(4);
        EXPECT_TRUE(m_stream.Recv(4, packet.data()));
        EXPECT_EQ(packet, switchPacket);
        // The cipher is switched on between two Recv calls, so only the bytes after the packet get
        // deciphered.
        EXPECT_TRUE(m_stream.ActivateCipher());
        handled.resize(after.size());
        EXPECT_TRUE(m_stream.Recv(handled.size(), handled.data()));
        return true;
    };
    ASSERT_TRUE(ProcessUntil([&] { return !handled.empty(); }));
    EXPECT_EQ(handled, after);

    // A second switch changes nothing.
    EXPECT_TRUE(m_stream.ActivateCipher());
    const Bytes later = Pattern(32, 6);
    ASSERT_TRUE(m_peer.Write(later));
    m_stream.onProcess = {};
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.GetRecvBufferSize() == 32; }));
    Bytes received(32);
    ASSERT_TRUE(m_stream.Recv(received.size(), received.data()));
    EXPECT_EQ(received, later);
}

TEST_F(NetworkStreamTest, CipherDoesNotSwitchOnWithoutAKeyAgreement) {
    // The error stream is captured so the test can check that ActivateCipher reports its failure
    // under its own name.
    testsupport::ErrorStreamCapture errors;
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_stream.ActivateCipher());
    EXPECT_FALSE(m_stream.IsCipherActive());
    EXPECT_NE(errors.Text().find("CNetworkStream::ActivateCipher"), std::string::npos);
}

// A send the socket takes only in part: the rest goes out in later frames as it was
// enciphered the first time, and the peer deciphers the whole.
TEST_F(NetworkStreamTest, PartlySentEncipheredPacketArrivesWhole) {
    // 8 << 20 is 8388608 bytes, large enough that the first Process sends only part of it. The
    // buffer gets one extra byte because of the reserved free byte.
    constexpr size_t kSize = 8 << 20;
    m_stream.SetSendBufferSize(kSize + 1);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AgreeAndActivate());
    const Bytes packet = Pattern(kSize, 8);
    ASSERT_TRUE(m_stream.Send(packet.size(), packet.data()));
    m_stream.Process();
    const int leftAfterFirst = m_stream.GetSendPendingSize();
    EXPECT_GT(leftAfterFirst, 0);
    EXPECT_LT(leftAfterFirst, static_cast<int>(kSize));
    // A send that would block leaves the stream online, with its remaining bytes still queued.
    m_stream.Process();  // the peer reads nothing yet: this send would block
    EXPECT_TRUE(m_stream.IsOnline());
    EXPECT_EQ(PeerReads(kSize), packet);
    EXPECT_EQ(m_stream.GetSendPendingSize(), 0);
}

// Bytes queued before the cipher comes on but not yet sent go out enciphered; bytes
// already handed to the socket are not touched again.
TEST_F(NetworkStreamTest, QueuedBytesTakeTheirFormAtTheirFirstSend) {
    ASSERT_TRUE(Connect());
    const Bytes plain = Pattern(10, 1);
    ASSERT_TRUE(m_stream.Send(plain.size(), plain.data()));
    // Before any key agreement, bytes go out plain.
    EXPECT_EQ(PeerReads(plain.size()), plain);

    ASSERT_TRUE(Agree());
    const Bytes queued = Pattern(20, 2);
    ASSERT_TRUE(m_stream.Send(queued.size(), queued.data()));
    // The 20 queued bytes were not yet sent, so they are enciphered when the next Process sends
    // them.
    ASSERT_TRUE(m_stream.ActivateCipher());
    ASSERT_TRUE(m_peer.ActivateCipher());
    EXPECT_EQ(PeerReads(queued.size()), queued);
}

TEST_F(NetworkStreamTest, ClearResetsTheCipher) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(AgreeAndActivate());
    // Disconnect turns the cipher off, so the fresh peer, which has no key agreement, reads the
    // next bytes plain.
    m_stream.Disconnect();
    EXPECT_FALSE(m_stream.IsCipherActive());
    FakePeer fresh;
    ASSERT_TRUE(m_stream.ConnectToHost(FakePeer::kHost, fresh.GetPort()));
    ASSERT_TRUE(fresh.Accept());
    ASSERT_TRUE(ProcessUntil([&] { return m_stream.IsOnline(); }));
    const Bytes plain = Pattern(16, 3);
    ASSERT_TRUE(m_stream.Send(plain.size(), plain.data()));
    Bytes received;
    ASSERT_TRUE(fresh.ReadFrame(plain.size(), received, [&] { m_stream.Process(); }));
    EXPECT_EQ(received, plain);
}

}  // namespace
