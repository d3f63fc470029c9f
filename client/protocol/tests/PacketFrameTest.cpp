// The frame check and the phase-independent dispatch, fed without a socket: zero bytes ahead of
// a packet, packets that wait for their rest, unknown headers, refused sizes, and a refused or
// unhandled packet that is consumed alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/protocol/tests/ProtocolTestSupport.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/FakeGameServer.h"

namespace {

using protocoltest::Concat;
using protocoltest::QuitPosted;
using protocoltest::TestNetworkStream;
using testsupport::GameServerCore;

// Streams that end in Login log in by key: a password login would need the cipher.
constexpr uint32_t kLoginKey = 1;

TEST(PacketFrameTest, ZeroBytesAheadOfAPacketAreSkipped) {
    TestNetworkStream stream;
    stream.SetLoginKey(kLoginKey);
    ASSERT_TRUE(stream.Feed({0, 0, 0, 0xFD, 2}));
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetPhaseName(), "Login");
    EXPECT_EQ(stream.GetRecvBufferSize(), 0);
    // Only zero bytes: nothing is framed and they are gone.
    ASSERT_TRUE(stream.Feed({0, 0}));
    uint8_t header = 0xAA;
    EXPECT_FALSE(stream.CheckPacket(header));
    EXPECT_EQ(header, 0xAA);
    EXPECT_EQ(stream.GetRecvBufferSize(), 0);
}

TEST(PacketFrameTest, AVariablePacketWaitsForItsRestThenGoesAlone) {
    TestNetworkStream stream;
    stream.SetLoginKey(kLoginKey);
    // Header 0x04 is variable; its stated size is 9, and 6 bytes are there.
    ASSERT_TRUE(stream.Feed({0x04, 9, 0, 1, 2, 3}));
    uint8_t header = 0;
    EXPECT_FALSE(stream.CheckPacket(header));
    EXPECT_EQ(stream.GetRecvBufferSize(), 6);
    ASSERT_TRUE(stream.Feed({4, 5, 6, 0xFD, 2}));
    ASSERT_TRUE(stream.CheckPacket(header));
    EXPECT_EQ(header, 0x04);
    EXPECT_EQ(stream.GetRecvBufferSize(), 11);  // the check consumes nothing

    // OffLine has no case for it: logged, and exactly that packet is consumed.
    testsupport::ErrorStreamCapture errors;
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_NE(errors.Text().find("Phase OffLine does not handle this header (header: 4"), std::string::npos);
    EXPECT_EQ(stream.GetRecvBufferSize(), 2);
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetPhaseName(), "Login");
}

TEST(PacketFrameTest, AFixedPacketWaitsForItsSize) {
    TestNetworkStream stream;
    ASSERT_TRUE(stream.Feed({0xFD}));
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetRecvBufferSize(), 1);
    EXPECT_EQ(stream.GetPhaseName(), "OffLine");
    ASSERT_TRUE(stream.Feed({1}));
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetPhaseName(), "HandShake");
}

TEST(PacketFrameTest, AnUnknownHeaderEndsTheClientEvenOffLine) {
    TestNetworkStream stream;
    testsupport::ErrorStreamCapture errors;
    ASSERT_TRUE(stream.Feed({0x0C, 0xFD, 2}));
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_TRUE(QuitPosted());
    EXPECT_NE(errors.Text().find("Unknown packet header: 12"), std::string::npos);
    EXPECT_EQ(stream.GetRecvBufferSize(), 0);
    EXPECT_EQ(stream.GetPhaseName(), "OffLine");
}

TEST(PacketFrameTest, VariableSizesTheBufferCanNeverFrameAreRefused) {
    constexpr size_t kCapacity = 64;
    struct SCase {
        uint16_t stated;
        bool refused;
    };
    const SCase cases[] = {{0, true}, {2, true}, {3, false}, {kCapacity, false}, {kCapacity + 1, true}, {0xFFFF, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stated);
        TestNetworkStream stream(kCapacity);
        testsupport::ErrorStreamCapture errors;
        ASSERT_TRUE(stream.Feed(GameServerCore::Variable(0x04, c.stated, {})));
        EXPECT_EQ(stream.OnProcess(), !c.refused);
        EXPECT_FALSE(QuitPosted());
        if (c.refused) {
            EXPECT_NE(errors.Text().find("CPythonNetworkStream::CheckPacket: refused frame [header 4 size"),
                      std::string::npos);
            EXPECT_EQ(stream.GetRecvBufferSize(), 0);
        } else {
            // Waits (more bytes to come) or is consumed as a whole packet of 3 bytes.
            EXPECT_EQ(stream.GetRecvBufferSize(), c.stated == 3 ? 0 : 3);
        }
    }
}

TEST(PacketFrameTest, APackKeyPacketOfSevenBytesIsWhole) {
    TestNetworkStream stream;
    stream.SetLoginKey(kLoginKey);
    testsupport::ErrorStreamCapture errors;
    ASSERT_EQ(GameServerCore::HybridCrypt(0x98, {}).size(), 7u);
    ASSERT_TRUE(stream.Feed(
        Concat({GameServerCore::Phase(1), GameServerCore::HybridCrypt(0x98, {}), GameServerCore::Phase(2)})));
    ASSERT_TRUE(stream.OnProcess());
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetRecvBufferSize(), 2);
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetPhaseName(), "Login");
    EXPECT_EQ(errors.Text().find("does not handle"), std::string::npos);
}

TEST(PacketFrameTest, AHandlerThatRefusesItsPacketLosesOnlyThatPacket) {
    TestNetworkStream stream;
    stream.SetLoginKey(kLoginKey);
    // A pack-key packet shorter than its own head: the handler refuses it.
    ASSERT_TRUE(stream.Feed(
        Concat({GameServerCore::Phase(1), GameServerCore::Variable(0x99, 5, {0, 0}), GameServerCore::Phase(2)})));
    ASSERT_TRUE(stream.OnProcess());
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetRecvBufferSize(), 2);
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetPhaseName(), "Login");
}

TEST(PacketFrameTest, OnePacketPerFrameOutsideTheGame) {
    TestNetworkStream stream;
    ASSERT_TRUE(stream.Feed({0xFD, 1, 0xFD, 2}));
    EXPECT_TRUE(stream.OnProcess());
    EXPECT_EQ(stream.GetPhaseName(), "HandShake");
    EXPECT_EQ(stream.GetRecvBufferSize(), 2);
}

TEST(PacketFrameTest, FeedRefusesWhatDoesNotFit) {
    TestNetworkStream stream(4);
    EXPECT_TRUE(stream.Feed({0, 0, 0}));
    EXPECT_FALSE(stream.Feed({0, 0}));
    EXPECT_EQ(stream.GetRecvBufferSize(), 3);
    uint8_t header = 0;
    EXPECT_FALSE(stream.CheckPacket(header));  // the zero bytes are dropped, making room again
    EXPECT_TRUE(stream.Feed({0xFD, 2}));
}

}  // namespace
