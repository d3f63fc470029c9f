// Server commands that act on characters on screen: the stone detector finds its character and
// its effect by distance, emotions and pair emotions reach the characters that exist.
#include <gtest/gtest.h>

#include <string>

#include "client/character/tests/CharacterWorld.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using charactertest::CCharacterWorld;
using protocoltest::TestNetworkStream;

// Each test starts in a ready character world holding one monster instance, the one the commands
// name as 100; no instance 101 exists unless a test makes it.
class ServerCommandCharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_world.IsReady());
        ASSERT_NE(
            m_world.Manager().CreateInstance(CCharacterWorld::Info(100, charactertest::kMonsterRace, 0, 500, 700)),
            nullptr);
    }

    CCharacterWorld m_world;
    // The stream never connects: ServerCommand is called on it directly, with no packet and no
    // socket.
    TestNetworkStream m_stream;
};

TEST_F(ServerCommandCharacterTest, TheStoneDetectorNeedsItsCharacterAndADistanceOfZeroToThree) {
    struct SCase {
        const char* command;
        const char* refusal;  // null: the effect is made
    };
    const SCase cases[] = {
        {"StoneDetect 100 2 90", nullptr},
        {"StoneDetect 101 2 90", "(c_szCommand=StoneDetect 101 2 90) - Not Exist Instance"},
        {"StoneDetect 100 4 90", "(c_szCommand=StoneDetect 100 4 90) - Strange Distance"},
        {"StoneDetect 100 -1 90", "(c_szCommand=StoneDetect 100 -1 90) - Strange Distance"},
    };
    // Each case gets its own error capture, so a refusal logged by one command cannot satisfy the
    // next case's search.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        testsupport::ErrorStreamCapture errors;
        m_stream.ServerCommand(c.command);
        const std::string log = errors.Text();
        if (c.refusal) {
            EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
        } else {
            // A made effect leaves no mark in the log, so success is judged by the absence of both
            // refusals; distances 4 and -1 show the accepted range is 0 to 3.
            EXPECT_EQ(log.find("Not Exist Instance"), std::string::npos) << log;
            EXPECT_EQ(log.find("Strange Distance"), std::string::npos) << log;
        }
    }
}

TEST_F(ServerCommandCharacterTest, EmotionsLookTheirCharactersUpAndCountTheirArguments) {
    // A second instance, 101, lets the pair emotion slap find both of its characters.
    ASSERT_NE(m_world.Manager().CreateInstance(CCharacterWorld::Info(101, charactertest::kMonsterRace, 0, 600, 700)),
              nullptr);
    testsupport::ErrorStreamCapture errors;
    // clap 555 and kiss 100 555 name a missing character yet must not be logged as unknown
    // commands; kiss 100 lacks its partner, and its logged count of 2 is the command name plus one
    // id.
    for (const char* command : {"clap 100", "JOY 100", "clap 555", "slap 100 101", "kiss 100 555", "kiss 100"}) {
        SCOPED_TRACE(command);
        m_stream.ServerCommand(command);
        m_world.Tick(50);
    }
    const std::string log = errors.Text();
    EXPECT_EQ(log.find("Unknown Server Command"), std::string::npos) << log;
    EXPECT_NE(log.find("(c_szCommand=kiss 100) - Strange Parameter Count : 2"), std::string::npos) << log;
}

TEST_F(ServerCommandCharacterTest, StaminaCommandsReachThePlayer) {
    CPythonPlayer player;
    m_stream.ServerCommand("StartStaminaConsume 10 500");
    // StartStaminaConsume's second number becomes the stamina point (10 500 sets 500), and
    // StopStaminaConsume's only number sets it as well.
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_STAMINA), 500);
    m_stream.ServerCommand("StopStaminaConsume 320");
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_STAMINA), 320);
    m_stream.ServerCommand("StopStaminaConsume");  // wrong count: refused, nothing changes
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_STAMINA), 320);
}

}  // namespace
