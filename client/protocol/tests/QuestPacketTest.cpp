// The quest requests as bytes on a loopback server: the dialog's answer and the quest button's
// click, sent whether or not a main character stands in the world.
#include <gtest/gtest.h>

#include "client/protocol/tests/GameTestWorld.h"

namespace {

using namespace protocoltest;
using testsupport::GameServerDriver;

class QuestSenderTest : public GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        ASSERT_TRUE(ConnectToServer(m_stream, m_server));
    }

    GameServerDriver m_server{[this] { m_stream.Process(); }};
};

TEST_F(QuestSenderTest, AnswersAndButtonClicksAreWholePackets) {
    IGameSenders* senders = IGameSenders::InstancePtr();
    ASSERT_EQ(senders, &m_stream);
    EXPECT_TRUE(senders->SendScriptAnswerPacket(3));
    EXPECT_TRUE(senders->SendScriptButtonPacket(0x0A0B0C0D));
    EXPECT_EQ(m_server.ReadAll(5), (PacketBytes{0x1D, 3, 0x42, 0x0D, 0x0C, 0x0B, 0x0A}));
}

}  // namespace
