/*
 * Tests the os socket wrapper over the loopback interface: a non-blocking connect, bytes sent both
 * ways, polling one or several sockets, a peer that closes, a refused connect, dotted address
 * parsing and name resolution. Pair builds the connected listener, client and accepted server that
 * most tests start from. Every wait is bounded at 2000 ms, so a socket that never becomes ready
 * fails the test instead of hanging it. The name test swaps in its own resolver and puts the
 * system one back before its checks.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/os/Socket.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// A connected pair over loopback: a client that connected without blocking and the server's
// accepted end.
struct Pair {
    // The listener stays open for the Pair's lifetime; server receives the end the listener
    // accepts.
    os::Socket listener, client, server;

    bool Make() {
        // The listener's port is not fixed here but read back with GetLocalPort, with a backlog of
        // 4.
        if (!listener.Listen(kLoopback, 0, 4) || !client.Open()) return false;
        // A non-blocking connect may still be under way when it returns, so only Failed ends the
        // setup here.
        if (client.Connect(kLoopback, listener.GetLocalPort()) == os::SocketResult::Failed) return false;
        // Accept is called only once the listener polls readable, that is, once the client's
        // connection is waiting.
        if (!listener.WaitReadable(2000) || listener.Accept(server) != os::SocketResult::Done) return false;
        // Writable alone does not show the connect worked; a ConnectError of 0 confirms it
        // completed.
        return client.WaitWritable(2000) && client.ConnectError() == 0;
    }
};

TEST(SocketTest, LoopbackConnectionCarriesBytesBothWaysAndReportsTheClose) {
    Pair pair;
    ASSERT_TRUE(pair.Make());

    size_t moved = 0;
    char buffer[16] = {};
    // Nothing has been sent yet, so the non-blocking receive must answer WouldBlock rather than
    // wait.
    EXPECT_EQ(pair.client.Receive(buffer, sizeof(buffer), moved), os::SocketResult::WouldBlock);

    ASSERT_EQ(pair.client.Send("hello", 5, moved), os::SocketResult::Done);
    EXPECT_EQ(moved, 5u);
    ASSERT_TRUE(pair.server.WaitReadable(2000));
    bool readable = false, writable = false;
    // Poll reports both states at once: the server has the five bytes to read and, with nothing
    // sent, room to write.
    ASSERT_TRUE(pair.server.Poll(readable, writable));
    EXPECT_TRUE(readable);
    EXPECT_TRUE(writable);
    ASSERT_EQ(pair.server.Receive(buffer, sizeof(buffer), moved), os::SocketResult::Done);
    EXPECT_EQ(std::string(buffer, moved), "hello");

    pair.server.Close();
    ASSERT_TRUE(pair.client.WaitReadable(2000));
    // Once the peer has closed, the socket polls readable and Receive reports Closed instead of a
    // count of bytes.
    EXPECT_EQ(pair.client.Receive(buffer, sizeof(buffer), moved), os::SocketResult::Closed);
}

// Only the socket with bytes waiting polls readable; a closed socket in the list never polls
// ready; nothing ready ends on the time-out with 0.
TEST(SocketTest, PollOverSeveralSocketsFindsTheReadyOnes) {
    Pair quiet, talking;
    ASSERT_TRUE(quiet.Make());
    ASSERT_TRUE(talking.Make());
    os::Socket closed;
    // closed was never opened; the first poll, with a time-out of 0, returns at once and finds
    // nothing ready.
    os::PollEntry entries[3] = {{&quiet.server}, {&talking.server}, {&closed, true}};
    EXPECT_EQ(os::PollSockets(entries, 3, 0), 0);

    size_t moved = 0;
    ASSERT_EQ(talking.client.Send("x", 1, moved), os::SocketResult::Done);
    // Only talking.server has a byte waiting, so exactly one entry is ready.
    ASSERT_EQ(os::PollSockets(entries, 3, 2000), 1);
    EXPECT_FALSE(entries[0].readable);
    EXPECT_TRUE(entries[1].readable);
    EXPECT_FALSE(entries[1].writable);  // not asked for
    EXPECT_FALSE(entries[2].readable || entries[2].writable);

    entries[0].wantWrite = true;
    // Asking quiet.server for writing as well makes it ready too, since its send buffer is empty,
    // so the count becomes 2.
    EXPECT_EQ(os::PollSockets(entries, 3, 2000), 2);
    EXPECT_TRUE(entries[0].writable);
}

// The process must survive writing to a connection the peer has closed.
TEST(SocketTest, SendingToAClosedPeerFailsWithoutASignal) {
    Pair pair;
    ASSERT_TRUE(pair.Make());
    pair.server.Close();
    // Chunks of 4096 bytes are sent up to 100 times, with a short wait between them so the peer's
    // refusal can come back; the first sends are taken locally and only later ones fail. Without
    // the signal being kept off, a write to a connection the peer reset raises SIGPIPE, which ends
    // the process.
    const std::string bytes(4096, 'x');
    os::SocketResult result = os::SocketResult::Done;
    for (int i = 0; i < 100 && result != os::SocketResult::Failed; ++i) {
        size_t moved = 0;
        result = pair.client.Send(bytes.data(), bytes.size(), moved);
        pair.client.WaitReadable(10);
    }
    EXPECT_EQ(result, os::SocketResult::Failed);
}

// A refused connect polls writable on Linux; ConnectError tells it apart from a connected one.
TEST(SocketTest, RefusedConnectIsReportedThroughConnectError) {
    os::Socket listener;
    // A port that surely has no listener: one is opened on a free port and closed again at once.
    ASSERT_TRUE(listener.Listen(kLoopback, 0, 1));
    const uint16_t port = listener.GetLocalPort();
    listener.Close();

    os::Socket client;
    ASSERT_TRUE(client.Open());
    const os::SocketResult result = client.Connect(kLoopback, port);
    // On loopback the refusal can come back before Connect returns, and then errno already holds
    // ECONNREFUSED.
    if (result == os::SocketResult::Failed) {
        EXPECT_EQ(errno, ECONNREFUSED);
        return;
    }
    ASSERT_TRUE(client.WaitWritable(2000));
    bool readable = false, writable = false;
    ASSERT_TRUE(client.Poll(readable, writable));
    EXPECT_TRUE(writable);
    // A refused connect also polls writable, so only ConnectError shows the difference from a
    // finished connect.
    EXPECT_EQ(client.ConnectError(), ECONNREFUSED);
}

TEST(SocketTest, ClosedSocketNeitherPollsNorConnects) {
    os::Socket socket;
    bool readable = true, writable = true;
    // A socket that was never opened makes Poll fail and clears both flags, which began as true.
    EXPECT_FALSE(socket.Poll(readable, writable));
    EXPECT_FALSE(readable);
    EXPECT_FALSE(writable);
    EXPECT_EQ(socket.Connect(kLoopback, 1), os::SocketResult::Failed);
}

TEST(SocketTest, DottedAddressesParseAndNothingElseDoes) {
    const struct {
        const char* text;
        bool parses;
        uint32_t address;
    } cases[] = {
        {"127.0.0.1", true, 0x7F000001},
        {"10.20.30.40", true, 0x0A141E28},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"1host.example", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(os::ParseIPv4Address(c.text, address), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
    uint32_t address = 0;
    // Null text fails as well, instead of being read.
    EXPECT_FALSE(os::ParseIPv4Address(nullptr, address));
}

TEST(SocketTest, NamesResolveThroughTheSystemOrAReplacedResolver) {
    uint32_t address = 0;
    // localhost goes through the system's resolver and must give the loopback address.
    ASSERT_TRUE(os::ResolveIPv4Address("localhost", address));
    EXPECT_EQ(address, kLoopback);

    std::string asked;
    // The replacement gets the name as asked and writes its own address, so the call never reaches
    // the system.
    os::SetNameResolver([&](const char* name, uint32_t& result) {
        asked = name;
        result = 0x01020304;
        return true;
    });
    EXPECT_TRUE(os::ResolveIPv4Address("game.example", address));
    // An empty function puts the system resolver back, so later tests do not get the replacement.
    os::SetNameResolver({});
    EXPECT_EQ(asked, "game.example");
    EXPECT_EQ(address, 0x01020304u);
}

}  // namespace
