// The real client's script against the sample server program: the module "net" alone, in the
// script test host, logs in (once with a wrong password), selects, loads, enters Game, talks and
// asks to quit, while its handlers record every callback.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "client/protocol/AccountConnector.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "engine/base/VaskPackManager.h"
#include "tests/support/BackgroundProgram.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TempFolder.h"

namespace {

// The net module's recorders; the game window claims the server's commands.
const std::string kClientScript =
    std::string(protocoltest::kNetRecorderScript) +
    "windows[net.PHASE_WINDOW_GAME].reactions['BINARY_ServerCommand_Run'] = lambda: True\n";

class SampleServerScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_folder.Write("settings.txt", "sequence_mode 1\n"));
        ASSERT_TRUE(
            m_server.Start(TORVA2_SAMPLE_SERVER, {"--settings", m_folder / "settings.txt"}, m_folder / "log.txt"));
        unsigned mark = 0;
        ASSERT_EQ(std::sscanf(m_server.FirstLine().c_str(), "auth %u game %u mark %u", &m_authPort, &m_gamePort, &mark),
                  3)
            << m_server.FirstLine();
        ASSERT_TRUE(m_host.Run(kClientScript, "login.py"));
    }

    bool LogIn(const std::string& password) {
        return m_host.Run("net.SetLoginInfo('sample', '" + password + "')\n") &&
               m_host.Run("net.ConnectToAccountServer('127.0.0.1', " + std::to_string(m_gamePort) + ", '127.0.0.1', " +
                          std::to_string(m_authPort) + ")\n");
    }
    // Steps both connections until done answers true; false after the time-out.
    bool StepUntil(const std::function<bool()>& done) {
        return protocoltest::StepUntil(
            [this] {
                m_connector.Process();
                m_stream.Process();
            },
            done);
    }
    bool Called(const std::string& call) {
        return m_host.Eval("str(calls)").value_or("").find(call) != std::string::npos;
    }
    bool Logged(const std::string& line) const { return m_folder.Read("log.txt").find(line) != std::string::npos; }

    testsupport::ScriptHost m_host{{initnet}};
    CVaskPackManager m_packs;
    protocoltest::TestNetworkStream m_stream;
    CAccountConnector m_connector;
    testsupport::TempFolder m_folder;
    testsupport::BackgroundProgram m_server;
    unsigned m_authPort = 0, m_gamePort = 0;
};

TEST_F(SampleServerScriptTest, TheScriptIsRefusedThenLogsInPlaysAndIsToldToQuit) {
    ASSERT_TRUE(LogIn("wrong"));
    ASSERT_TRUE(StepUntil([&] { return Called("('connector', 'OnLoginFailure', 'WRONGPWD')"); }))
        << *m_host.Eval("calls") << m_folder.Read("log.txt") << m_connector.GetState();
    EXPECT_TRUE(Logged("login sample refused")) << m_folder.Read("log.txt");

    ASSERT_TRUE(LogIn("sample"));
    ASSERT_TRUE(StepUntil([&] { return m_stream.GetPhaseName() == "Game"; }))
        << *m_host.Eval("calls") << m_folder.Read("log.txt");
    EXPECT_EQ(m_host.Eval("net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME)"), "Ayla");
    EXPECT_NE(m_host.Eval("net.GetMainActorVID()"), "0");
    // The map loads where the sample map's start point is.
    EXPECT_TRUE(Called("('LOAD', 'LoadData', 17600, 12800)")) << *m_host.Eval("calls");
    EXPECT_TRUE(Called("('handler', 'SetGamePhase')")) << *m_host.Eval("calls");

    ASSERT_TRUE(m_host.Run("net.SendChatPacket('hello')\n"));
    EXPECT_TRUE(StepUntil([&] { return Logged("chat Ayla : hello"); })) << m_folder.Read("log.txt");
    ASSERT_TRUE(m_host.Run("net.SendChatPacket('/quit')\n"));
    EXPECT_TRUE(StepUntil([&] { return Called("('GAME', 'BINARY_ServerCommand_Run', 'quit')"); }))
        << *m_host.Eval("calls");

    EXPECT_EQ(m_server.Stop(SIGTERM), 0);
}

}  // namespace
