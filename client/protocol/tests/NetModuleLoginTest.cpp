// A script that plays the client with the module "net" alone: it logs in through the fake
// authentication and game servers, selects its character, loads, enters Game and talks, while
// its handler and phase windows record every callback. The test steps both connections and the
// fake servers; the script only reacts to its callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/protocol/AccountConnector.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "engine/base/VaskPackManager.h"
#include "tests/support/FakeAuthServer.h"
#include "tests/support/ScriptHost.h"

namespace {

using protocoltest::Concat;
using protocoltest::TestNetworkStream;
using testsupport::AuthServerDriver;
using testsupport::ClientPacket;
using testsupport::GameServerCore;
using testsupport::GameServerDriver;
using testsupport::PacketBytes;

// The script under test: the net module's recorders, logging in as hero.
const std::string kLoginScript = std::string(protocoltest::kNetRecorderScript) + "net.SetLoginInfo('hero', 'secret')\n";

class NetModuleLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_auth.Peer().IsListening());
        ASSERT_TRUE(m_game.Peer().IsListening());
        m_auth.Core().SetSequenceMode(true);
        m_game.Core().SetSequenceMode(true);
        ASSERT_TRUE(m_host.Run(kLoginScript, "login.py"));
    }
    // One turn of the client: both connections' frames.
    void StepClient() {
        m_connector.Process();
        m_stream.Process();
    }
    bool StepUntil(const std::function<bool()>& done) {
        return protocoltest::StepUntil([this] { StepClient(); }, done);
    }
    std::string TakeCalls() {
        const std::string calls = m_host.Eval("calls").value_or("?");
        m_host.Run("del calls[:]\n");
        return calls;
    }

    testsupport::ScriptHost m_host{{initnet}};
    CVaskPackManager m_packs;
    TestNetworkStream m_stream;
    CAccountConnector m_connector;
    AuthServerDriver m_auth{[this] { StepClient(); }};
    GameServerDriver m_game{[this] { StepClient(); }};
};

TEST_F(NetModuleLoginTest, AScriptLogsInSelectsLoadsEntersAndTalks) {
    ASSERT_TRUE(m_host.Run("net.ConnectToAccountServer('127.0.0.1', " + std::to_string(m_game.Peer().GetPort()) +
                           ", '127.0.0.1', " + std::to_string(m_auth.Peer().GetPort()) + ")\n"));
    ASSERT_TRUE(m_auth.Accept());
    ASSERT_TRUE(StepUntil([&] { return m_connector.GetState() == CAccountConnector::STATE_HANDSHAKE; }));
    ASSERT_TRUE(m_auth.RunAuthHandshake());
    ClientPacket login;
    ASSERT_TRUE(m_auth.RunLogin(login)) << m_auth.Core().Error();
    EXPECT_EQ(login.header, 0xED);
    ASSERT_TRUE(m_auth.Send(AuthServerDriver::AuthSuccess(0xABCD1234, 1)));

    // The key goes to the game stream, which connects and logs in by key.
    ASSERT_TRUE(m_game.Accept());
    ASSERT_TRUE(StepUntil([&] { return m_stream.IsOnline(); }));
    EXPECT_EQ(m_host.Eval("net.IsConnect()"), "1");
    ASSERT_TRUE(m_game.RunHandshake()) << m_game.Core().Error();
    ASSERT_TRUE(m_game.Send(GameServerCore::Phase(2)));
    ClientPacket packet;
    ASSERT_TRUE(m_game.Expect(packet)) << m_game.Core().Error();
    EXPECT_EQ(packet.header, 0x6D);

    // The character list, then Select: the script picks slot 0.
    testsupport::AccountSlotRecord first;
    first.id = 7;
    first.name = "Ann";
    ASSERT_TRUE(m_game.Send(GameServerCore::Empire(1)));
    ASSERT_TRUE(m_game.Send(GameServerCore::CharacterList(0x20, {first})));
    ASSERT_TRUE(m_game.Send(GameServerCore::Phase(3)));
    ASSERT_TRUE(m_game.Expect(packet)) << m_game.Core().Error();
    EXPECT_EQ(packet.bytes, (PacketBytes{0x06, 0}));
    EXPECT_EQ(m_host.Eval("net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)"), "Ann");

    // Loading: the load window hears of the map and the script enters the game.
    testsupport::MainCharacterRecord main;
    main.vid = 42;
    main.name = "Ann";
    main.x = 1200;
    main.y = -300;
    main.empire = 1;
    ASSERT_TRUE(m_game.Send(GameServerCore::Phase(4)));
    ASSERT_TRUE(m_game.Send(GameServerCore::MainCharacter(0x71, main)));
    ASSERT_TRUE(m_game.Expect(packet)) << m_game.Core().Error();
    EXPECT_EQ(packet.bytes, PacketBytes{0x0A});
    ASSERT_TRUE(m_game.Send(GameServerCore::Phase(5)));
    ASSERT_TRUE(StepUntil([&] { return m_stream.GetPhaseName() == "Game"; }));
    EXPECT_EQ(m_host.Eval("(net.GetMainActorVID(), net.GetMainActorEmpire(), net.GetEmpireID())"), "(42, 1, 1)");

    // The client's version report, once the main character is known.
    ASSERT_TRUE(m_game.Expect(packet)) << m_game.Core().Error();
    EXPECT_EQ(packet.bytes.size(), 67u);

    // Talk, with its sequence byte behind it.
    ASSERT_TRUE(m_host.Run("net.SendChatPacket('hello')\n"));
    const PacketBytes talk = Concat({{0xE7, 10, 0, 0}, {'h', 'e', 'l', 'l', 'o', 0}});
    // The talk reaches the server a few client steps later: read until it is whole.
    PacketBytes sent;
    for (int step = 0; step < 500 && sent.size() < talk.size() + 1; ++step) {
        const PacketBytes more = m_game.ReadAll(1);
        sent.insert(sent.end(), more.begin(), more.end());
    }
    ASSERT_EQ(sent.size(), talk.size() + 1);
    EXPECT_EQ(PacketBytes(sent.begin(), sent.end() - 1), talk);

    // Every callback of the way, the connector's handler silent on a good login.
    EXPECT_EQ(TakeCalls(),
              "[('LOGIN', 'OnHandShake'), ('LOGIN', 'OnLoginStart'), ('SELECT', 'Refresh'), "
              "('handler', 'SetSelectCharacterPhase'), ('LOAD', 'LoadData', 1200, -300), ('handler', 'SetGamePhase'), "
              "('GAME', 'RefreshStatus')]");
}

}  // namespace
