// Server commands as the game window hears them: offered to the scripts first, then carried
// out by name (any case) with exact sub-commands, quoted texts and counted arguments.
#include <gtest/gtest.h>

#include <string>

#include "client/protocol/tests/ProtocolTestSupport.h"
#include "client/protocol/tests/ScriptRecorder.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using protocoltest::QuitPosted;
using protocoltest::TakeCalls;
using protocoltest::TestNetworkStream;

// Each test runs the recorder script in a host that can import nettest, so the handler and the
// seven phase windows record every call; the game window sits at index 5 of that list.
class ServerCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(protocoltest::kRecorderScript, "recorder.py"));
        // The game window lets every command through to the client.
        ASSERT_TRUE(m_host.Run("windows[5].answers['BINARY_ServerCommand_Run'] = 0\n"));
    }
    // The game window's calls for a command, without its offer to the scripts.
    std::string Run(const char* command) {
        m_stream.ServerCommand(command);
        // TakeCalls also empties the list, so each Run sees only its own command's calls.
        std::string calls = TakeCalls(m_host);
        const std::string offer = "('GAME', 'BINARY_ServerCommand_Run', '" + std::string(command) + "')";
        const size_t at = calls.find(offer);
        // The offer is erased together with the ", " after it when more calls follow: for gift,
        // "[OFFER, ('GAME', 'Gift_Show')]" loses the offer plus two characters and becomes
        // "[('GAME', 'Gift_Show')]"; when the offer is alone only the closing bracket follows, the
        // size test fails and "[OFFER]" becomes "[]".
        if (at != std::string::npos) calls.erase(at, offer.size() + (calls.size() > at + offer.size() + 1 ? 2 : 0));
        return calls;
    }

    // initnettest is handed to the host so that the recorder script's import nettest finds its
    // module.
    testsupport::ScriptHost m_host{{protocoltest::initnettest}};
    TestNetworkStream m_stream;
};

// Names match in any case (gift, GIFT, Cube), sub-commands do not (cube OPEN); a wrong argument
// count gives no call at all, and some calls take only part of their arguments, as r_list skips
// its second number and RegisterStroke its third.
TEST_F(ServerCommandTest, CommandsByName) {
    struct SCase {
        const char* command;
        const char* calls;
    };
    const SCase cases[] = {
        {"gift", "[('GAME', 'Gift_Show')]"},
        {"GIFT", "[('GAME', 'Gift_Show')]"},
        {"cube open 3", "[('GAME', 'BINARY_Cube_Open', 3)]"},
        {"cube OPEN 3", "[]"},  // sub-commands are exact
        {"Cube close", "[('GAME', 'BINARY_Cube_Close')]"},
        {"cube info 1 2 3", "[('GAME', 'BINARY_Cube_UpdateInfo', 1, 2, 3)]"},
        {"cube info 1 2", "[]"},
        {"cube success 4 5", "[('GAME', 'BINARY_Cube_Succeed', 4, 5)]"},
        {"cube r_list 7 8 \"a b\"", "[('GAME', 'BINARY_Cube_ResultList', 7, 'a b')]"},
        {"cube m_info 7 8 x", "[('GAME', 'BINARY_Cube_MaterialInfo', 7, 8, 'x')]"},
        {"AttrTransfer success", "[('GAME', 'BINARY_AttrTransfer_Success')]"},
        {"ObserverCount 12", "[('GAME', 'BINARY_BettingGuildWar_UpdateObserverCount', 12)]"},
        {"ObserverCount 1 2", "[]"},
        {"usercount 3", "[('GAME', 'BINARY_UpdateUserCount', 3)]"},
        {"OfflineShopCount 9", "[('GAME', 'BINARY_UpdateOfflineShopCount', 9)]"},
        {"ObserverMode 1", "[('GAME', 'BINARY_BettingGuildWar_SetObserverMode', 1)]"},
        {"RegisterStroke 1 2 3", "[('GAME', 'RegisterStroke', 1, 2)]"},
        {"cards open 2", "[('GAME', 'BINARY_Cards_Open', 2)]"},
        {"cards info 1 2 3 4 5 6 7 8 9 10 11 12",
         "[('GAME', 'BINARY_Cards_UpdateInfo', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)]"},
        {"cards finfo 1 2 3 4 5 6 7", "[('GAME', 'BINARY_Cards_FieldUpdateInfo', 1, 2, 3, 4, 5, 6, 7)]"},
        {"cards reward 1 2 3 4 5 6 7", "[('GAME', 'BINARY_Cards_PutReward', 1, 2, 3, 4, 5, 6, 7)]"},
        {"cards reward 1 2", "[]"},
        {"cards icon", "[('GAME', 'BINARY_Cards_ShowIcon')]"},
        {"mobile_auth", "[('GAME', 'OnMobileAuthority')]"},
        {"messenger_auth \"Ann Lee\"", "[('GAME', 'OnMessengerAddFriendQuestion', 'Ann Lee')]"},
        {"setblockmode 6", "[('GAME', 'OnBlockMode', 6)]"},
        {"ObserverTeamInfo 1 2", "[]"},
        {"BettingMoney 5", "[]"},
        {"clap 100", "[]"},  // no character on screen
        {"     ", "[]"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Run(c.command), c.calls);
    }
    // None of these commands may post the quit message; QuitPosted empties the queue while it
    // checks.
    EXPECT_FALSE(QuitPosted());
}

TEST_F(ServerCommandTest, WrongCountsAndUnknownNamesAreLogged) {
    struct SCase {
        const char* command;
        const char* line;
    };
    const SCase cases[] = {
        {"ObserverCount 1 2", "(c_szCommand=ObserverCount 1 2) - Strange Parameter Count : 3"},
        {"BettingMoney", "(c_szCommand=BettingMoney) - Strange Parameter Count : 1"},
        {"cube r_list 1", "(c_szCommand=cube r_list 1) - Strange Parameter Count : 5"},
        {"StoneDetect 100 2", "(c_szCommand=StoneDetect 100 2) - Strange Parameter Count : 3"},
        {"dance8 100", "Unknown Server Command dance8 100 | dance8"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case has its own capture; an unknown name is logged with the whole line and then
        // the name alone.
        testsupport::ErrorStreamCapture errors;
        Run(c.command);
        EXPECT_NE(errors.Text().find(c.line), std::string::npos) << errors.Text();
    }
}

TEST_F(ServerCommandTest, QuitInAnyCase) {
    for (const char* command : {"quit", "QUIT"}) {
        // Each turn's QuitPosted drains the queue, so the uppercase command must post its own quit
        // message to pass.
        SCOPED_TRACE(command);
        m_stream.ServerCommand(command);
        EXPECT_TRUE(QuitPosted());
    }
}

TEST_F(ServerCommandTest, ComboSetsTheStreamsFlag) {
    // The flag follows the number: 1 sets it and 0 clears it, with the name in either case.
    m_stream.ServerCommand("combo 1");
    EXPECT_TRUE(m_stream.IsComboFlag());
    m_stream.ServerCommand("COMBO 0");
    EXPECT_FALSE(m_stream.IsComboFlag());
}

TEST_F(ServerCommandTest, AScriptThatClaimsACommandKeepsItFromRunning) {
    // A true answer claims the command: only the offer is recorded and quit is never carried out,
    // unlike with the 0 answer set in SetUp.
    ASSERT_TRUE(m_host.Run("windows[5].answers['BINARY_ServerCommand_Run'] = True\n"));
    m_stream.ServerCommand("quit");
    EXPECT_EQ(TakeCalls(m_host), "[('GAME', 'BINARY_ServerCommand_Run', 'quit')]");
    EXPECT_FALSE(QuitPosted());
}

TEST_F(ServerCommandTest, WithoutAGameWindowTheParserWindowIsAsked) {
    // Clearing the GAME slot leaves the parser window to be asked; its answer 1 claims gift, so no
    // Gift_Show follows the offer.
    ASSERT_TRUE(
        m_host.Run("parser = Recorder('PARSER', {'BINARY_ServerCommand_Run': 1})\n"
                   "nettest.SetServerCommandParserWindow(parser)\n"
                   "nettest.ClearPhaseWindow(5, windows[5])\n"));
    m_stream.ServerCommand("gift");
    EXPECT_EQ(TakeCalls(m_host), "[('PARSER', 'BINARY_ServerCommand_Run', 'gift')]");
    // ConsoleEnable never reaches the scripts.
    m_stream.ServerCommand("consoleenable");
    EXPECT_EQ(TakeCalls(m_host), "[]");
}

}  // namespace
