// The handshake over loopback against the fake game server: the clock echo and time sync, the
// key agreement with its plain answer, the cipher switched on by 0xFA, the sequence byte where
// it belongs, and the agreements the client refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/protocol/tests/ProtocolTestSupport.h"
#include "engine/base/Timer.h"
#include "platform/os/ByteReader.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/FakeGameServer.h"

namespace {

using protocoltest::TestNetworkStream;
using testsupport::ClientPacket;
using testsupport::GameServerCore;
using testsupport::GameServerDriver;
using testsupport::PacketBytes;

// The three fields that follow the header byte in a handshake packet from the client.
struct SHandshakeFields {
    uint32_t handshake = 0;
    uint32_t time = 0;
    int32_t delta = 0;
};

// Skips the header byte, then reads the handshake ID, the time and the signed delta. A packet
// shorter than 13 bytes fails the check and leaves the remaining fields at 0.
SHandshakeFields Fields(const ClientPacket& packet) {
    SHandshakeFields fields;
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    EXPECT_TRUE(reader.Skip(1) && reader.ReadU32(fields.handshake) && reader.ReadU32(fields.time) &&
                reader.ReadI32(fields.delta));
    return fields;
}

class HandshakeTest : public ::testing::Test {
protected:
    // The app clock is set up before connecting. Sequence mode is switched on in both the client
    // and the fake server core, and the core then checks the sequence byte wherever one must
    // follow.
    void SetUp() override {
        InitAppClock();
        ASSERT_TRUE(m_server.Peer().IsListening());
        ASSERT_TRUE(protocoltest::ConnectToServer(m_stream, m_server));
        m_stream.EnableSequence(true);
        m_server.Core().SetSequenceMode(true);
    }

    bool StepUntil(const std::function<bool()>& done) { return protocoltest::StepUntil(m_stream, done); }

    TestNetworkStream m_stream;
    // The driver calls m_stream.Process() while it waits, so the client keeps running between the
    // server's steps. m_stream is declared first, so it is constructed before this lambda can use
    // it.
    GameServerDriver m_server{[this] { m_stream.Process(); }};
};

TEST_F(HandshakeTest, TheEchoAdvancesTheTimeByTwiceTheDelta) {
    struct SCase {
        uint32_t time;
        int32_t delta;
        uint32_t echoed;
        uint32_t serverClock;
    };
    // The echoed time is time + 2 × delta: 5000 + 200 = 5200, and 0xFFFFFFF0 + 32 wraps to 16. The
    // server clock is expected near time + delta, so 5100 in the second case.
    const SCase cases[] = {{777, 0, 777, 777}, {5000, 100, 5200, 5100}, {0xFFFFFFF0u, 16, 16, 0}};
    // Phase(1) puts the client in the HandShake phase that the last assertion names.
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(1)));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(m_server.Send(GameServerCore::Handshake(42, c.time, c.delta)));
        ClientPacket echo;
        ASSERT_TRUE(m_server.Expect(echo)) << m_server.Core().Error();
        EXPECT_EQ(echo.header, 0xFF);
        const SHandshakeFields fields = Fields(echo);
        EXPECT_EQ(fields.handshake, 42u);
        EXPECT_EQ(fields.time, c.echoed);
        EXPECT_EQ(fields.delta, 0);
        // No sequence byte follows the echo.
        EXPECT_TRUE(m_server.ExpectSilence(5));
        // The wrapped case expects server clock 0 and skips the clock check.
        if (c.serverClock != 0) {
            EXPECT_GE(GetServerMilliseconds(), c.serverClock);
            // The window of 2000 ms allows for time passing in the loopback steps.
            EXPECT_LT(GetServerMilliseconds(), c.serverClock + 2000);
        }
    }
    EXPECT_EQ(m_stream.GetPhaseName(), "HandShake");
}

TEST_F(HandshakeTest, TheTimeSyncAnswerCarriesASequenceByte) {
    // The request goes straight to the handler with no phase packet first. The answer comes back
    // as 0xFC, not the 0xFF echo, with the same time of 5000 + 2 × 100.
    const PacketBytes request = GameServerCore::Handshake(9, 5000, 100);
    CPacketReader reader(request.data(), request.size());
    ASSERT_TRUE(m_stream.RecvHandshakePacket(reader));
    ClientPacket answer;
    ASSERT_TRUE(m_server.Expect(answer)) << m_server.Core().Error();  // the core checks the sequence byte
    EXPECT_EQ(answer.header, 0xFC);
    const SHandshakeFields fields = Fields(answer);
    EXPECT_EQ(fields.handshake, 9u);
    EXPECT_EQ(fields.time, 5200u);
    EXPECT_EQ(fields.delta, 0);
    EXPECT_TRUE(m_server.ExpectSilence(5));

    const PacketBytes done = GameServerCore::HandshakeOK();
    CPacketReader doneReader(done.data(), done.size());
    EXPECT_TRUE(m_stream.RecvHandshakeOKPacket(doneReader));
    // After HandshakeOK, the server clock lies between 5100, the time plus one delta, and 2000 ms
    // past it.
    EXPECT_GE(GetServerMilliseconds(), 5100u);
    EXPECT_LT(GetServerMilliseconds(), 7100u);
}

TEST_F(HandshakeTest, PlainUntilCompletionThenEncipheredWithSequencedPongs) {
    ASSERT_TRUE(m_server.RunKeyAgreement()) << m_server.Core().Error();  // the answer read as plain
    EXPECT_TRUE(m_server.ExpectSilence(5));                              // no sequence byte after the answer
    EXPECT_FALSE(m_stream.IsCipherActive());
    ASSERT_TRUE(m_server.Send(GameServerCore::Ping()));
    ClientPacket pong;
    ASSERT_TRUE(m_server.Expect(pong)) << m_server.Core().Error();
    EXPECT_EQ(pong.bytes, PacketBytes{0xFE});
    EXPECT_TRUE(m_server.ExpectSilence(5));  // no sequence byte while plain

    ASSERT_TRUE(m_server.Send(GameServerCore::KeyAgreementCompleted()));
    // The completion goes out plain. Only after it does the server switch on its own cipher, so
    // the ping below reaches the client enciphered.
    ASSERT_TRUE(m_server.Core().ActivateCipher());
    ASSERT_TRUE(m_server.Send(GameServerCore::Ping()));
    ASSERT_TRUE(m_server.Expect(pong)) << m_server.Core().Error();  // deciphered, sequence byte checked
    EXPECT_EQ(pong.bytes, PacketBytes{0xFE});
    EXPECT_TRUE(m_stream.IsCipherActive());
    EXPECT_TRUE(m_server.ExpectSilence(5));
}

TEST_F(HandshakeTest, CompletionAndAnEncipheredPhaseInOneReadEnterLogin) {
    ASSERT_TRUE(m_server.RunKeyAgreement()) << m_server.Core().Error();
    const PacketBytes completion = GameServerCore::KeyAgreementCompleted();
    ASSERT_TRUE(m_server.Core().ActivateCipher());
    // One write: one read on loopback.
    ASSERT_TRUE(
        m_server.Peer().Write(protocoltest::Concat({completion, m_server.Core().Seal(GameServerCore::Phase(2))})));
    EXPECT_TRUE(StepUntil([&] { return m_stream.GetPhaseName() == "Login"; }));
    EXPECT_TRUE(m_stream.IsOnline());
}

TEST_F(HandshakeTest, FedBytesAreDecipheredLikeReadOnes) {
    ASSERT_TRUE(m_server.RunHandshake()) << m_server.Core().Error();
    ASSERT_TRUE(StepUntil([&] { return m_stream.IsCipherActive(); }));
    // Bytes handed in with Feed pass through the same deciphering as bytes read from the socket,
    // and the next OnProcess acts on them.
    ASSERT_TRUE(m_stream.Feed(m_server.Core().Seal(GameServerCore::Phase(2))));
    EXPECT_TRUE(m_stream.OnProcess());
    EXPECT_EQ(m_stream.GetPhaseName(), "Login");
}

TEST_F(HandshakeTest, CompletionWithoutAnAgreementCloses) {
    testsupport::ErrorStreamCapture errors;
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(1)));
    // A completion with no agreement before it closes the connection and leaves the cipher off.
    ASSERT_TRUE(m_server.Send(GameServerCore::KeyAgreementCompleted()));
    EXPECT_TRUE(StepUntil([&] { return !m_stream.IsOnline(); }));
    EXPECT_FALSE(m_stream.IsCipherActive());
    EXPECT_NE(errors.Text().find("no key agreement has completed"), std::string::npos);
}

TEST_F(HandshakeTest, ASecondAgreementUnderTheCipherCloses) {
    ASSERT_TRUE(m_server.RunHandshake()) << m_server.Core().Error();
    ASSERT_TRUE(StepUntil([&] { return m_stream.IsCipherActive(); }));
    testsupport::ErrorStreamCapture errors;
    // Once the cipher is active, any new key agreement closes the session.
    ASSERT_TRUE(m_server.Send(GameServerCore::KeyAgreement(256, PacketBytes(256, 1))));
    EXPECT_TRUE(StepUntil([&] { return !m_stream.IsOnline(); }));
    EXPECT_NE(errors.Text().find("key agreement refused while the session is enciphered"), std::string::npos);
}

TEST_F(HandshakeTest, KeyAgreementDataLongerThanItsFieldCloses) {
    testsupport::ErrorStreamCapture errors;
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(1)));
    PacketBytes agreement = GameServerCore::KeyAgreement(256, PacketBytes(256, 1));
    // Setting bytes 3 and 4 both to 1 makes the length field 0x0101, which is 257, one more than
    // the 256 data bytes carried.
    agreement[3] = 0x01;  // data length 257
    agreement[4] = 0x01;
    ASSERT_TRUE(m_server.Send(agreement));
    EXPECT_TRUE(StepUntil([&] { return !m_stream.IsOnline(); }));
    EXPECT_NE(errors.Text().find("key agreement data too long [257]"), std::string::npos);
}

}  // namespace
