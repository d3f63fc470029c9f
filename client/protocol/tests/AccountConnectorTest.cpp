// The authentication connection: its two chains fed without a socket, and over loopback with
// the fake authentication server the login, the hand-over of the login key to the game stream
// and the callbacks (recorded by a Python object).
#include <Python.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/base/LocaleService.h"
#include "client/protocol/AccountConnector.h"
#include "client/protocol/ClientKey.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "engine/base/Random.h"
#include "engine/base/VaskPackManager.h"
#include "tests/support/FakeAuthServer.h"
#include "tests/support/ScriptHost.h"

namespace {

using protocoltest::Concat;
using protocoltest::Contains;
using protocoltest::Field;
using protocoltest::LE32;
using protocoltest::TestNetworkStream;
using testsupport::AuthServerDriver;
using testsupport::ClientPacket;
using testsupport::GameServerCore;
using testsupport::GameServerDriver;
using testsupport::PacketBytes;

// Exposes OnConnectSuccess and a Feed that puts bytes straight into the receive buffer, so the
// chains can run without a socket; Feed returns what FeedReceived returns, which the chain test
// asserts is true.
class TestAccountConnector : public CAccountConnector {
public:
    using CAccountConnector::OnConnectSuccess;
    bool Feed(const PacketBytes& bytes) { return FeedReceived(bytes.data(), bytes.size()); }
};

// A Python-callable function that takes any one object ("O") and sets it as the handler of
// CAccountConnector::Instance(). On a parse failure it returns nullptr, which Python reports as
// the raised argument error.
PyObject* SetConnectorHandler(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, "O", &object)) return nullptr;
    CAccountConnector::Instance().SetHandler(object);
    Py_RETURN_NONE;
}

// The method table ends with the all-null entry that Python's module setup needs to find its end.
PyMethodDef g_authTestMethods[] = {
    {"SetHandler", SetConnectorHandler, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Registers the "authtest" module; the fixture passes this to its ScriptHost so the handler script
// can import it.
void initauthtest() { Py_InitModule("authtest", g_authTestMethods); }

// Any attribute the connector looks up on the handler comes back as a lambda that appends (name,
// *args) to calls. Names that start with "__" raise AttributeError instead of being recorded.
// TakeCalls compares the repr of that list, for example "[('OnExit',)]".
const char* const kHandlerScript =
    "import authtest\n"
    "calls = []\n"
    "class Handler(object):\n"
    "    def __getattr__(self, method):\n"
    "        if method.startswith('__'): raise AttributeError(method)\n"
    "        return lambda *args: calls.append((method,) + args)\n"
    "handler = Handler()\n"
    "authtest.SetHandler(handler)\n";

// Appends each word of the current client key in little-endian order. The tests compare the login
// packets against this and check it is not 16 zero bytes, so a key has to have been drawn first.
PacketBytes ClientKeyBytes() {
    PacketBytes bytes;
    for (uint32_t word : GetClientKey()) bytes = Concat({bytes, LE32(word)});
    return bytes;
}

// The handshake chain, one Process per frame: the bytes left after each frame.
TEST(AccountConnectorChainTest, OnePacketPerStepAndFrame) {
    struct SCase {
        const char* name;
        PacketBytes bytes;
        std::vector<int> remaining;
        uint32_t state;  // after the last frame
    };
    const PacketBytes ping = GameServerCore::Ping();
    const PacketBytes failure = PacketBytes{0x07, 'x', 0, 0, 0, 0, 0, 0, 0, 0};
    const SCase cases[] = {
        {"two pings take two frames", Concat({ping, ping}), {1, 0}, CAccountConnector::STATE_HANDSHAKE},
        {"the phase step comes before the ping's",
         Concat({GameServerCore::Phase(1), ping}),
         {0},
         CAccountConnector::STATE_HANDSHAKE},
        {"a phase behind a ping waits a frame",
         Concat({ping, GameServerCore::Phase(1)}),
         {2, 0},
         CAccountConnector::STATE_HANDSHAKE},
        {"a header the chain does not know blocks the rest",
         Concat({failure, ping}),
         {11, 11},
         CAccountConnector::STATE_HANDSHAKE},
        {"a lone zero byte blocks the handshake chain", Concat({{0}, ping}), {2}, CAccountConnector::STATE_HANDSHAKE},
        {"pack keys below their head close",
         GameServerCore::Variable(0x98, 5, {0, 0}),
         {0},
         CAccountConnector::STATE_NONE},
        {"0xFA before a key agreement closes",
         GameServerCore::KeyAgreementCompleted(),
         {0},
         CAccountConnector::STATE_NONE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestAccountConnector connector;
        connector.OnConnectSuccess();
        ASSERT_TRUE(connector.Feed(c.bytes));
        for (int remaining : c.remaining) {
            connector.Process();
            EXPECT_EQ(connector.GetRecvBufferSize(), remaining);
        }
        EXPECT_EQ(connector.GetState(), c.state);
    }
}

// The seed is fixed so the key drawn under "english" is repeatable. Connect goes to port 1; only
// the client key is checked, not whether the connection comes up. Under "dorn" the key stays as it
// was, and each Connect under "english" draws a different one. The test ends back in "dorn", the
// locale the fixture's login test also switches to after its handshake.
TEST(AccountConnectorChainTest, TheClientKeyIsDrawnOutsideTheMakersLocale) {
    SetRandomSeed(12345);
    CAccountConnector connector;
    const ClientKey before = GetClientKey();
    LocaleService_ForceSetLocale("dorn", "locale/dorn");
    connector.Connect("127.0.0.1", 1, "127.0.0.1", 1);
    EXPECT_EQ(GetClientKey(), before);
    LocaleService_ForceSetLocale("english", "locale/english");
    connector.Connect("127.0.0.1", 1, "127.0.0.1", 1);
    const ClientKey drawn = GetClientKey();
    EXPECT_NE(drawn, before);
    connector.Connect("127.0.0.1", 1, "127.0.0.1", 1);
    EXPECT_NE(GetClientKey(), drawn);
    LocaleService_ForceSetLocale("dorn", "locale/dorn");
}

class AccountConnectorTest : public ::testing::Test {
protected:
    // Sequence mode is turned on for both client objects and both fake servers' cores, so each
    // client/server pair runs in the same mode. The connector and the game stream get the same
    // login info because the key login is checked against the same name.
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kHandlerScript, "handler.py"));
        ASSERT_TRUE(m_auth.Peer().IsListening());
        ASSERT_TRUE(m_game.Peer().IsListening());
        m_connector.EnableSequence(true);
        m_auth.Core().SetSequenceMode(true);
        m_stream.EnableSequence(true);
        m_game.Core().SetSequenceMode(true);
        m_connector.SetLoginInfo("hero", "secret");
        m_stream.SetLoginInfo("hero", "secret");
    }

    // Steps the connector (its own Process, which runs the chains) until done answers true.
    bool StepUntil(const std::function<bool()>& done) {
        return protocoltest::StepUntil([this] { m_connector.Process(); }, done);
    }
    // Reads the repr of the Python list, or "?" if it cannot be evaluated, then empties it with
    // del calls[:] so the next case starts with an empty list.
    std::string TakeCalls() {
        const std::string calls = m_host.Eval("calls").value_or("?");
        m_host.Run("del calls[:]\n");
        return calls;
    }
    // Connects to the fake server and runs the handshake up to the enciphered session.
    bool ConnectAndHandshake(AuthServerDriver& auth) {
        return m_connector.Connect(testsupport::FakePeer::kHost, m_game.Peer().GetPort(), testsupport::FakePeer::kHost,
                                   auth.Peer().GetPort()) &&
               auth.Accept() &&
               StepUntil([&] { return m_connector.GetState() == CAccountConnector::STATE_HANDSHAKE; }) &&
               auth.RunAuthHandshake();
    }
    bool ConnectAndHandshake() { return ConnectAndHandshake(m_auth); }

    // Members are built in declaration order: the script host with "authtest" before any script
    // runs, and m_connector and m_stream before the drivers whose step lambdas call them.
    // Destruction runs in the reverse order.
    testsupport::ScriptHost m_host{{initauthtest}};
    CVaskPackManager m_packs;
    TestNetworkStream m_stream;
    TestAccountConnector m_connector;
    AuthServerDriver m_auth{[this] { m_connector.Process(); }};
    GameServerDriver m_game{[this] { m_stream.Process(); }};
};

// The handshake runs under "english" so a client key is drawn. The locale is switched to "dorn"
// before the login, and the login packet must still carry that key after 0xED, a 31-byte name
// field and a 17-byte password field.
TEST_F(AccountConnectorTest, LoginHandsTheKeyToTheGameStream) {
    SetRandomSeed(777);
    LocaleService_ForceSetLocale("english", "locale/english");
    ASSERT_TRUE(ConnectAndHandshake());
    LocaleService_ForceSetLocale("dorn", "locale/dorn");
    ClientPacket login;
    ASSERT_TRUE(m_auth.RunLogin(login)) << m_auth.Core().Error();
    EXPECT_EQ(login.bytes, Concat({{0xED}, Field("hero", 31), Field("secret", 17), ClientKeyBytes()}));
    EXPECT_NE(ClientKeyBytes(), PacketBytes(16, 0));
    EXPECT_EQ(m_connector.GetState(), CAccountConnector::STATE_AUTH);

    // A pack name without its zero is cut at the field; the pack does not exist and stays closed.
    ASSERT_TRUE(m_auth.Send(AuthServerDriver::PackRegistration(std::string(256, 'p'), 1)));
    ASSERT_TRUE(m_auth.Send(GameServerCore::HybridCrypt(0x98, {0, 0, 0, 0})));
    ASSERT_TRUE(m_auth.Send(AuthServerDriver::AuthSuccess(0xABCD1234, 1)));
    ASSERT_TRUE(StepUntil([&] { return !m_connector.IsOnline(); }));
    ASSERT_TRUE(m_game.Accept());
    EXPECT_EQ(m_connector.GetState(), CAccountConnector::STATE_NONE);
    EXPECT_EQ(m_stream.GetLoginKey(), 0xABCD1234u);
    EXPECT_EQ(TakeCalls(), "[]");

    // The game stream logs in by key, with the same client key, and no password.
    ASSERT_TRUE(protocoltest::StepUntil(m_stream, [&] { return m_stream.IsOnline(); }));
    ASSERT_TRUE(m_game.RunHandshake());
    ASSERT_TRUE(m_game.Send(GameServerCore::Phase(2)));
    ClientPacket keyLogin;
    ASSERT_TRUE(m_game.Expect(keyLogin)) << m_game.Core().Error();
    EXPECT_EQ(keyLogin.bytes, Concat({{0x6D}, Field("hero", 31), LE32(0xABCD1234), ClientKeyBytes()}));
}

// The game port is 1 and only the key agreement runs, not the full auth handshake. After
// Phase(10), up to 40 bytes are read from the client, "secret" must not appear among them, and the
// connector closes.
TEST_F(AccountConnectorTest, NoPasswordOnAPlainSession) {
    ASSERT_TRUE(
        m_connector.Connect(testsupport::FakePeer::kHost, 1, testsupport::FakePeer::kHost, m_auth.Peer().GetPort()));
    ASSERT_TRUE(m_auth.Accept());
    ASSERT_TRUE(StepUntil([&] { return m_connector.GetState() == CAccountConnector::STATE_HANDSHAKE; }));
    ASSERT_TRUE(m_auth.RunKeyAgreement());
    ASSERT_TRUE(m_auth.Send(GameServerCore::Phase(10)));
    const PacketBytes bytes = m_auth.ReadAll(40);
    EXPECT_FALSE(Contains(bytes, "secret"));
    EXPECT_FALSE(m_connector.IsOnline());
    EXPECT_EQ(m_connector.GetState(), CAccountConnector::STATE_NONE);
}

// Phase(10) and AuthSuccess arrive in one send. Once STATE_AUTH is reached, the 6 bytes left in
// the buffer are the unread result, and one more Process handles it. With 0 as its second
// argument, rather than the 1 in the first test, it ends in the OnLoginFailure call shown and goes
// offline.
TEST_F(AccountConnectorTest, AResultBehindThePhaseWaitsForTheAuthenticationChain) {
    ASSERT_TRUE(ConnectAndHandshake());
    ASSERT_TRUE(m_auth.Send(Concat({GameServerCore::Phase(10), AuthServerDriver::AuthSuccess(5, 0)})));
    ASSERT_TRUE(StepUntil([&] { return m_connector.GetState() == CAccountConnector::STATE_AUTH; }));
    EXPECT_TRUE(m_connector.IsOnline());
    EXPECT_EQ(m_connector.GetRecvBufferSize(), 6);
    m_connector.Process();
    EXPECT_FALSE(m_connector.IsOnline());
    EXPECT_EQ(TakeCalls(), "[('OnLoginFailure', 'BESAMEKEY')]");
}

// calls is the expected repr of the recorded list after act, and online is whether the connector
// should still be connected. The first case sets the handler to None, so the same AuthSuccess(5,
// 0) that gives a failure callback at 838 is recorded here as nothing.
TEST_F(AccountConnectorTest, Callbacks) {
    struct SCase {
        const char* name;
        std::function<void(AuthServerDriver&)> act;
        const char* calls;
        bool online;
    };
    const SCase cases[] = {
        {"refused without a handler: closed silently",
         [&](AuthServerDriver& auth) {
             m_host.Run("authtest.SetHandler(None)\n");
             auth.Send(AuthServerDriver::AuthSuccess(5, 0));
         },
         "[]", false},
        {"second factor and a failure keep the connection",
         [&](AuthServerDriver& auth) {
             auth.Send(
                 Concat({GameServerCore::LoginFailure("BADPW"), GameServerCore::MatrixCard(0x0A0B0C0D, 0x01020304),
                         AuthServerDriver::MatrixQuiz("QUIZ"), AuthServerDriver::PasspodRequest()}));
         },
         "[('OnLoginFailure', 'BADPW'), ('OnMatrixCard', 10, 11, 12, 13, 1, 2, 3, 4), "
         "('BINARY_OnTalikoMatrixQuiz', 'QUIZ'), ('BINARY_OnNEWMORVATPasspodRequest',)]",
         true},
        {"a close after the China matrix-card answer ends the scripts",
         [&](AuthServerDriver& auth) {
             // The nine-digit answer goes out as 0x6C and a 9-byte field holding only its first
             // eight digits.
             ClientPacket answer;
             EXPECT_TRUE(m_connector.SendChinaMatrixCardPacket("123456789"));
             EXPECT_TRUE(auth.Expect(answer));
             EXPECT_EQ(answer.bytes, Concat({{0x6C}, Field("12345678", 9)}));
             auth.Peer().CloseConnection();
         },
         "[('OnExit',)]", false},
        {"a close without it is silent", [](AuthServerDriver& auth) { auth.Peer().CloseConnection(); }, "[]", false},
    };
    // Each case resets the handler, uses its own fake server in sequence mode and logs in again.
    // It clears the calls made so far, then steps until both the calls and the online state match.
    // StepUntil's result is ignored because the EXPECTs after it report any mismatch. Disconnect
    // lets the next case reuse m_connector.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_host.Run("authtest.SetHandler(handler)\n"));
        AuthServerDriver auth{[this] { m_connector.Process(); }};
        auth.Core().SetSequenceMode(true);
        m_connector.SetLoginInfo("hero", "secret");
        ASSERT_TRUE(ConnectAndHandshake(auth));
        ClientPacket login;
        ASSERT_TRUE(auth.RunLogin(login));
        TakeCalls();
        c.act(auth);
        std::string calls;
        StepUntil([&] {
            calls = m_host.Eval("calls").value_or("?");
            return calls == c.calls && m_connector.IsOnline() == c.online;
        });
        EXPECT_EQ(TakeCalls(), c.calls);
        EXPECT_EQ(m_connector.IsOnline(), c.online);
        m_connector.Disconnect();
    }
}

}  // namespace
