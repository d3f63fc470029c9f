// What a sequence of server packets does to the game stream over loopback: the phase it ends
// in, the script callbacks it makes (recorded by Python objects) and the bytes the client
// answers with. Later phases add their rows; the connection hooks, direct enter and the phase
// window slots follow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/protocol/tests/ProtocolTestSupport.h"
#include "client/protocol/tests/ScriptRecorder.h"
#include "tests/support/FakeGameServer.h"

namespace {

using protocoltest::TakeCalls;
using protocoltest::TestNetworkStream;
using testsupport::FakePeer;
using testsupport::GameServerCore;
using testsupport::GameServerDriver;
using testsupport::PacketBytes;

// The fixture runs the recorder script in a host that has the nettest module. The fake server's
// driver calls m_stream.Process while it waits, so the client answers within each Send or ReadAll.
class PhaseSequenceTest : public ::testing::Test {
protected:
    // Every test needs the recorder windows and a listening peer, so a failure here stops the test
    // before any stream work.
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(protocoltest::kRecorderScript, "recorder.py"));
        ASSERT_TRUE(m_server.Peer().IsListening());
    }

    bool Connect() { return protocoltest::ConnectToServer(m_stream, m_server); }
    // StepUntil processes the stream until the predicate holds, and its result tells whether it
    // ever did.
    bool StepUntil(const std::function<bool()>& done) { return protocoltest::StepUntil(m_stream, done); }

    testsupport::ScriptHost m_host{{protocoltest::initnettest}};
    TestNetworkStream m_stream;
    GameServerDriver m_server{[this] { m_stream.Process(); }};
};

TEST_F(PhaseSequenceTest, ServerSequences) {
    struct SCase {
        const char* name;
        std::vector<PacketBytes> packets;
        const char* phase;
        const char* calls;
        PacketBytes clientBytes;
    };
    const PacketBytes phase1 = GameServerCore::Phase(1);
    // In the echo case the client sends 0xFF, the handle 0x01020304 little-endian, 0x1450 (5200,
    // the time 5000 plus 100) and four zero bytes. The case "no ping answer offline" shows a ping
    // before any phase packet gets no 0xFE reply.
    const SCase cases[] = {
        {"phase 0 asks for the login phase",
         {GameServerCore::Phase(0)},
         "OffLine",
         "[('handler', 'SetLoginPhase')]",
         {}},
        {"phase 1", {phase1}, "HandShake", "[('LOGIN', 'OnHandShake')]", {}},
        // Without a cipher the password login is refused and the connection closed.
        {"phase 2 on a plain session",
         {GameServerCore::Phase(2)},
         "Login",
         "[('LOGIN', 'OnLoginStart'), ('handler', 'SetLoginPhase')]",
         {}},
        {"phase 3 without an empire",
         {GameServerCore::Phase(3)},
         "Select",
         "[('handler', 'SetSelectEmpirePhase')]",
         {}},
        {"phase 4", {GameServerCore::Phase(4)}, "Loading", "[]", {}},
        {"phase 5 asks for the status at the first refresh step",
         {GameServerCore::Phase(5)},
         "Game",
         "[('GAME', 'RefreshStatus')]",
         {}},
        {"phase 6 changes nothing", {GameServerCore::Phase(6)}, "OffLine", "[]", {}},
        {"phase 255 changes nothing", {GameServerCore::Phase(255)}, "OffLine", "[]", {}},
        {"re-entry", {phase1, phase1}, "HandShake", "[('LOGIN', 'OnHandShake'), ('LOGIN', 'OnHandShake')]", {}},
        {"ping", {phase1, GameServerCore::Ping()}, "HandShake", "[('LOGIN', 'OnHandShake')]", {0xFE}},
        {"echo",
         {phase1, GameServerCore::Handshake(0x01020304, 5000, 100)},
         "HandShake",
         "[('LOGIN', 'OnHandShake')]",
         {0xFF, 4, 3, 2, 1, 0x50, 0x14, 0, 0, 0, 0, 0, 0}},
        {"server 0xFE is dropped", {phase1, PacketBytes(7, 0xFE)}, "HandShake", "[('LOGIN', 'OnHandShake')]", {}},
        {"no ping answer offline",
         {GameServerCore::Ping(), GameServerCore::Phase(2)},
         "Login",
         "[('LOGIN', 'OnLoginStart'), ('handler', 'SetLoginPhase')]",
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from OffLine so the phase packets are judged from the same phase.
        m_stream.SetOffLinePhase();
        ASSERT_TRUE(Connect());
        // The calls made while connecting are dropped so only the case's packets are compared.
        TakeCalls(m_host);
        for (const PacketBytes& packet : c.packets) ASSERT_TRUE(m_server.Send(packet));
        const PacketBytes clientBytes = m_server.ReadAll(40);
        EXPECT_EQ(m_stream.GetPhaseName(), c.phase);
        EXPECT_EQ(TakeCalls(m_host), c.calls);
        EXPECT_EQ(clientBytes, c.clientBytes);
        // Disconnecting lets the next case connect afresh.
        m_stream.Disconnect();
    }
}

// After the peer closes, the handler is asked for the login phase, but the stream still names the
// phase it was in.
TEST_F(PhaseSequenceTest, RemoteCloseAsksForTheLoginPhaseAndKeepsThePhase) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(1)));
    ASSERT_TRUE(StepUntil([&] { return m_stream.GetPhaseName() == "HandShake"; }));
    TakeCalls(m_host);
    m_server.Peer().CloseConnection();
    ASSERT_TRUE(StepUntil([&] { return !m_stream.IsOnline(); }));
    EXPECT_EQ(TakeCalls(m_host), "[('handler', 'SetLoginPhase')]");
    EXPECT_EQ(m_stream.GetPhaseName(), "HandShake");
}

// A variable packet stating 2 bytes is a refused frame, and the client ends the connection the
// same way as a remote close.
TEST_F(PhaseSequenceTest, ARefusedFrameClosesLikeARemoteClose) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_server.Send(GameServerCore::Variable(0x04, 2, {})));
    ASSERT_TRUE(StepUntil([&] { return !m_stream.IsOnline(); }));
    EXPECT_EQ(TakeCalls(m_host), "[('handler', 'SetLoginPhase')]");
}

// With the peer no longer listening, the connect fails and only the login window hears of it.
TEST_F(PhaseSequenceTest, AFailedConnectTellsTheLoginWindow) {
    m_server.Peer().StopListening();
    m_stream.ConnectGameServer(FakePeer::kHost, m_server.Peer().GetPort());
    ASSERT_TRUE(StepUntil([&] { return TakeCalls(m_host) == "[('LOGIN', 'OnConnectFailure')]"; }));
}

TEST_F(PhaseSequenceTest, DirectEnterConnectsToTheSlotsServer) {
    m_stream.m_accountSlots[4].address = 0x0100007F;  // 127.0.0.1
    m_stream.m_accountSlots[4].port = m_server.Peer().GetPort();
    // Slot 5 and slot -1 hold no server, so DirectEnter neither connects nor brings a connection
    // to the peer within 50.
    for (int slot : {5, -1}) {
        m_stream.DirectEnter(slot);
        EXPECT_FALSE(m_stream.IsOnline());
        EXPECT_FALSE(m_server.Peer().Accept({}, 50));
    }
    m_stream.DirectEnter(4);
    ASSERT_TRUE(m_server.Accept());
    ASSERT_TRUE(StepUntil([&] { return m_stream.IsOnline(); }));
    // In direct enter the login window hears nothing of the handshake, and Select asks for
    // Loading.
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(1)));
    // In direct enter, Select without an empire asks the handler for Loading rather than for the
    // empire or character choice.
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(3)));
    ASSERT_TRUE(StepUntil([&] { return m_stream.GetPhaseName() == "Select"; }));
    EXPECT_EQ(TakeCalls(m_host), "[('handler', 'SetLoadingPhase')]");
}

// Unlike a plain connect, a failed direct enter goes to the handler for the login phase.
TEST_F(PhaseSequenceTest, AFailedDirectEnterAsksForTheLoginPhase) {
    m_stream.m_accountSlots[0].address = 0x0100007F;
    m_stream.m_accountSlots[0].port = m_server.Peer().GetPort();
    m_server.Peer().StopListening();
    m_stream.DirectEnter(0);
    ASSERT_TRUE(StepUntil([&] { return TakeCalls(m_host) == "[('handler', 'SetLoginPhase')]"; }));
}

// Slots 7 and -1 are out of range and change nothing. Clearing slot 1 with a window it does not
// hold changes nothing either, so the LOGIN recorder in slot 1 still hears the handshake.
TEST_F(PhaseSequenceTest, PhaseWindowSlots) {
    ASSERT_TRUE(
        m_host.Run("other = Recorder('OTHER')\n"
                   "nettest.SetPhaseWindow(7, other)\n"
                   "nettest.SetPhaseWindow(-1, other)\n"
                   "nettest.ClearPhaseWindow(1, other)\n"  // not the window it holds
                   "nettest.ClearPhaseWindow(-1, windows[1])\n"));
    m_stream.SetHandShakePhase();
    EXPECT_EQ(TakeCalls(m_host), "[('LOGIN', 'OnHandShake')]");
    ASSERT_TRUE(m_host.Run("nettest.ClearPhaseWindow(1, windows[1])\n"));
    m_stream.SetHandShakePhase();
    EXPECT_EQ(TakeCalls(m_host), "[]");
    // A window the scripts drop hears nothing more.
    ASSERT_TRUE(m_host.Run("nettest.SetPhaseWindow(1, other)\ndel other\n"));
    m_stream.SetHandShakePhase();
    EXPECT_EQ(TakeCalls(m_host), "[]");
}

// Two process steps after StartGame still give a single SetGamePhase call.
TEST_F(PhaseSequenceTest, StartGameAsksTheHandlerOnce) {
    m_stream.StartGame();
    EXPECT_TRUE(m_stream.OnProcess());
    EXPECT_TRUE(m_stream.OnProcess());
    EXPECT_EQ(TakeCalls(m_host), "[('handler', 'SetGamePhase')]");
}

// With an empire ID set, Select asks for the character choice; the "phase 3 without an empire"
// case asks for the empire instead.
TEST_F(PhaseSequenceTest, SelectWithAnEmpireAsksForTheCharacters) {
    m_stream.m_empireID = 2;
    m_stream.SetSelectPhase();
    EXPECT_EQ(TakeCalls(m_host), "[('handler', 'SetSelectCharacterPhase')]");
}

}  // namespace
