// The channel-status checker through its script module, against the fake status endpoint over
// loopback; the states reach a Python handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/protocol/ServerStateChecker.h"
#include "client/protocol/ServerStateCheckerModule.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "tests/support/FakeAuthServer.h"
#include "tests/support/ScriptHost.h"

namespace {

using testsupport::PacketBytes;
using testsupport::StatusEndpoint;

// The handler records each NotifyChannelState call as a (channel, state) tuple in the module-level
// list calls, and Create registers it with the module, so Calls() later reads back that list's
// Python repr.
const char* const kHandlerScript =
    "import ServerStateChecker\n"
    "calls = []\n"
    "class Handler(object):\n"
    "    def NotifyChannelState(self, channel, state): calls.append((channel, state))\n"
    "handler = Handler()\n"
    "ServerStateChecker.Create(handler)\n";

class ServerStateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kHandlerScript, "handler.py"));
        // The checker's requests go to this fake peer, so every test needs it listening before a
        // channel names its port.
        ASSERT_TRUE(m_endpoint.Peer().IsListening());
    }

    // The host is placed between single quotes as it stands, so it must not itself hold a quote.
    void AddChannel(int channel, const std::string& host, int port) {
        ASSERT_TRUE(m_host.Run("ServerStateChecker.AddChannel(" + std::to_string(channel) + ", '" + host + "', " +
                               std::to_string(port) + ")\n"));
    }
    // The endpoint's own port, as the first channel gives it.
    int Port() { return m_endpoint.Peer().GetPort(); }
    void Update() { m_host.Run("ServerStateChecker.Update()\n"); }
    std::string Calls() { return m_host.Eval("calls").value_or("?"); }
    // Updates until the checker is idle again (or the time-out).
    void UpdateUntilIdle() {
        protocoltest::StepUntil([this] { Update(); }, [this] { return m_checker.GetChannelCount() == 0; });
    }
    // The script call starts the request; AcceptRequest is handed Update so the checker keeps
    // being stepped while the endpoint waits to take its request.
    bool Request() {
        return m_host.Run("ServerStateChecker.Request()\n") && m_endpoint.AcceptRequest([this] { Update(); });
    }

    // The module's script calls act on this instance, as the channel counts checked below show; it
    // is built before the script host, which is built before the endpoint.
    CServerStateChecker m_checker;
    testsupport::ScriptHost m_host{{initServerStateChecker}};
    StatusEndpoint m_endpoint;
};

TEST_F(ServerStateCheckerTest, Replies) {
    struct SCase {
        const char* name;
        std::vector<PacketBytes> writes;
        const char* calls;
    };
    // The reply carries ports in 16 bits, so the endpoint's port is narrowed to match.
    const int16_t port = static_cast<int16_t>(Port());
    // The reply lists three (port, state) pairs. Port 13002 matches channel 3, giving (3, 2). The
    // endpoint's port matches channels 1 and 2, yet only (1, 5) is expected. Port 777 matches no
    // channel and is dropped. The calls follow the reply's order.
    const PacketBytes reply = StatusEndpoint::Reply(3, {{13002, 2}, {port, 5}, {777, 1}});
    const SCase cases[] = {
        {"two channels on one port, an unknown port", {reply}, "[(3, 2), (1, 5)]"},
        {"a reply split in three",
         {{reply.begin(), reply.begin() + 3}, {reply.begin() + 3, reply.begin() + 7}, {reply.begin() + 7, reply.end()}},
         "[(3, 2), (1, 5)]"},
        {"an empty list", {StatusEndpoint::Reply(0, {})}, "[]"},
        {"a stray byte ahead of the reply", {{0x01}, reply}, "[(3, 2), (1, 5)]"},
        {"a negative count is refused", {StatusEndpoint::Reply(-1, {})}, "[]"},
        {"a count the buffer cannot hold is refused", {StatusEndpoint::Reply(340, {})}, "[]"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is emptied in place, so the handler's calls still names the same object.
        ASSERT_TRUE(m_host.Run("del calls[:]\n"));
        // The checker empties its channel list once it is idle, as checked at the end of each
        // case, so every case adds its three channels again.
        AddChannel(1, testsupport::FakePeer::kHost, Port());
        AddChannel(2, testsupport::FakePeer::kHost, Port());
        AddChannel(3, testsupport::FakePeer::kHost, 13002);
        ASSERT_TRUE(Request());
        for (const PacketBytes& bytes : c.writes) {
            ASSERT_TRUE(m_endpoint.Peer().Write(bytes));
            // Five updates after each piece give the checker the steps to read it before the next
            // piece is written.
            for (int i = 0; i < 5; ++i) Update();
        }
        UpdateUntilIdle();
        EXPECT_EQ(m_checker.GetChannelCount(), 0u);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(ServerStateCheckerTest, NothingToAskOrNoWayToAsk) {
    // An empty list asks nothing.
    ASSERT_TRUE(m_host.Run("ServerStateChecker.Request()\n"));
    // With no channels, Request opens no connection, so the peer sees nothing within its 50
    // time-out.
    EXPECT_FALSE(m_endpoint.Peer().Accept({}, 50));
    // A connect that cannot start reports 0 for every channel and keeps the list.
    AddChannel(4, "", Port());
    AddChannel(5, testsupport::FakePeer::kHost, 13002);
    ASSERT_TRUE(m_host.Run("ServerStateChecker.Request()\n"));
    EXPECT_EQ(Calls(), "[(4, 0), (5, 0)]");
    EXPECT_EQ(m_checker.GetChannelCount(), 2u);
    ASSERT_TRUE(m_host.Run("ServerStateChecker.Initialize()\n"));
    EXPECT_EQ(m_checker.GetChannelCount(), 0u);
    // Missing arguments: nothing is added.
    EXPECT_TRUE(m_host.Run("ServerStateChecker.AddChannel(1)\n"));
    EXPECT_EQ(m_checker.GetChannelCount(), 0u);
}

}  // namespace
