// The Game dispatcher on a clock the test moves: the budget of three packets a frame and the
// burst that drains at once, the packets that end a call, a refused packet, headers without a
// game handler, and the deferred refreshes of the game window (order, 300 ms spacing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/protocol/tests/GamePackets.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "client/protocol/tests/ScriptRecorder.h"
#include "platform/os/Clock.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using protocoltest::Bytes;
using protocoltest::Concat;
using protocoltest::HitCount;
using protocoltest::QuickSlotDel;
using protocoltest::TakeCalls;
using protocoltest::TestNetworkStream;
using testsupport::GameServerCore;

class GamePhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::SetMillisecondSource([this] { return m_now; });
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(protocoltest::kRecorderScript, "recorder.py"));
        m_stream.SetGamePhase();
        // The first refresh step: the status the entry asked for.
        m_stream.OnProcess();
        ASSERT_EQ(TakeCalls(m_host), "[('GAME', 'RefreshStatus')]");
    }
    void TearDown() override { os::SetMillisecondSource(nullptr); }

    // One frame, the clock moved first.
    std::string Frame(uint32_t milliseconds = 0) {
        m_now += milliseconds;
        m_stream.OnProcess();
        return TakeCalls(m_host);
    }
    static std::string HitCalls(std::initializer_list<int> vids) {
        std::string calls;
        for (int vid : vids)
            calls +=
                (calls.empty() ? "" : ", ") + std::string("('GAME', 'RefreshHitCount', ") + std::to_string(vid) + ")";
        return "[" + calls + "]";
    }

    uint32_t m_now = 100000;
    testsupport::ScriptHost m_host{{protocoltest::initnettest}};
    TestNetworkStream m_stream{16384, 4096};
};

TEST_F(GamePhaseTest, ThreePacketsAFrameWhileLittleWaits) {
    ASSERT_TRUE(m_stream.Feed(Concat({HitCount(1), HitCount(2), HitCount(3), HitCount(4), HitCount(5)})));
    EXPECT_EQ(Frame(), HitCalls({1, 2, 3}));
    EXPECT_EQ(Frame(), HitCalls({4, 5}));
}

TEST_F(GamePhaseTest, ABurstOfTenThousandBytesDrainsInOneFrame) {
    std::vector<uint8_t> burst;
    for (uint32_t vid = 0; burst.size() < 10000; ++vid) {
        const std::vector<uint8_t> packet = HitCount(vid);
        burst.insert(burst.end(), packet.begin(), packet.end());
    }
    ASSERT_TRUE(m_stream.Feed(burst));
    Frame();
    EXPECT_EQ(m_stream.GetRecvBufferSize(), 0);
}

TEST_F(GamePhaseTest, APhasePacketEndsTheCallWithoutRefresh) {
    ASSERT_TRUE(m_stream.Feed(Concat({QuickSlotDel(1), GameServerCore::Phase(5), HitCount(7)})));
    EXPECT_EQ(Frame(400), "[]");
    EXPECT_EQ(m_stream.GetRecvBufferSize(), 9);  // the hit count waits for the next call
    EXPECT_EQ(Frame(), "[('GAME', 'RefreshHitCount', 7), ('GAME', 'RefreshInventory'), ('GAME', 'RefreshStatus')]");
}

TEST_F(GamePhaseTest, ARefusedPacketIsLoggedWithThePhaseAndTheRestFollows) {
    // A compass packet of sub-header 1 without its destination is refused.
    const std::vector<uint8_t> badCompass = Bytes(0x6E).U16(4).U8(1);
    testsupport::ErrorStreamCapture errors;
    ASSERT_TRUE(m_stream.Feed(Concat({QuickSlotDel(1), badCompass, HitCount(3), HitCount(4), HitCount(5)})));
    // The refresh step still runs in the frame of the refusal.
    EXPECT_EQ(Frame(400), "[('GAME', 'RefreshInventory')]");
    EXPECT_NE(errors.Text().find("Phase Game does not handle this header (header: 110"), std::string::npos)
        << errors.Text();
    EXPECT_EQ(Frame(), HitCalls({3, 4, 5}));
}

TEST_F(GamePhaseTest, HeadersWithoutAGameHandlerAreLoggedAndPassedOver) {
    testsupport::ErrorStreamCapture errors;
    // 0x71 is a Loading packet, 0x06 has no handler in any phase that runs here.
    ASSERT_TRUE(m_stream.Feed(Concat({Bytes(0x71).Zeros(45), Bytes(0x06).Zeros(336), HitCount(9)})));
    EXPECT_EQ(Frame(), HitCalls({9}));
    // "처리되지 않은 패킷 헤더 %d, state %s" in code page 949.
    const std::string unprocessed =
        "\xC3\xB3\xB8\xAE\xB5\xC7\xC1\xF6 \xBE\xCA\xC0\xBA \xC6\xD0\xC5\xB6 \xC7\xEC\xB4\xF5 ";
    EXPECT_NE(errors.Text().find(unprocessed + "113, state Game"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find(unprocessed + "6, state Game"), std::string::npos) << errors.Text();
}

TEST_F(GamePhaseTest, InventoryRefreshesComeOncePerThreeHundredMilliseconds) {
    ASSERT_TRUE(m_stream.Feed(QuickSlotDel(1)));
    EXPECT_EQ(Frame(400), "[('GAME', 'RefreshInventory')]");
    ASSERT_TRUE(m_stream.Feed(QuickSlotDel(2)));
    EXPECT_EQ(Frame(100), "[]");
    ASSERT_TRUE(m_stream.Feed(QuickSlotDel(3)));
    EXPECT_EQ(Frame(100), "[]");
    EXPECT_EQ(Frame(99), "[]");
    EXPECT_EQ(Frame(1), "[('GAME', 'RefreshInventory')]");
    EXPECT_EQ(Frame(1000), "[]");
}

TEST_F(GamePhaseTest, TheFifteenRefreshesInTheirOrder) {
    m_stream.__RefreshGuildWindowGradePage();
    m_stream.__RefreshGuildWindowSkillPage();
    m_stream.__RefreshGuildWindowMemberPageGradeComboBox();
    m_stream.__RefreshGuildWindowMemberPage();
    m_stream.__RefreshGuildWindowBoardPage();
    m_stream.__RefreshGuildWindowInfoPage();
    m_stream.__RefreshMessengerWindow();
    m_stream.__RefreshStatus();
    m_stream.__RefreshMallWindow();
    m_stream.__RefreshSafeboxWindow();
    m_stream.__RefreshSkillWindow();
    m_stream.__RefreshExchangeWindow();
    m_stream.__RefreshInventoryWindow();
    m_stream.__RefreshEquipmentWindow();
    m_stream.__RefreshCharacterWindow();
    EXPECT_EQ(Frame(300),
              "[('GAME', 'RefreshCharacter'), ('GAME', 'RefreshEquipment'), ('GAME', 'RefreshInventory'), "
              "('GAME', 'RefreshExchange'), ('GAME', 'RefreshSkill'), ('GAME', 'RefreshSafebox'), "
              "('GAME', 'RefreshMall'), ('GAME', 'RefreshStatus'), ('GAME', 'RefreshMessenger'), "
              "('GAME', 'RefreshGuildInfoPage'), ('GAME', 'RefreshGuildBoardPage'), "
              "('GAME', 'RefreshGuildMemberPage'), ('GAME', 'RefreshGuildMemberPageGradeComboBox'), "
              "('GAME', 'RefreshGuildSkillPage'), ('GAME', 'RefreshGuildGradePage')]");
}

TEST_F(GamePhaseTest, FlagsSetInAnotherPhaseWaitForTheGamePhase) {
    m_stream.SetOffLinePhase();
    m_stream.__RefreshSkillWindow();
    EXPECT_EQ(Frame(400), "[]");
    m_stream.SetGamePhase();
    EXPECT_EQ(Frame(), "[('GAME', 'RefreshSkill'), ('GAME', 'RefreshStatus')]");
}

TEST_F(GamePhaseTest, LoadingHandsTheGameDispatcherWhatItHasNoCaseFor) {
    m_stream.SetLoadingPhase();
    TakeCalls(m_host);
    testsupport::MainCharacterRecord main;
    main.vid = 1;
    main.name = "Hero";
    main.x = 7;
    main.y = 8;
    // An item set, then the main character: both handled in one frame, the second by Loading.
    const std::vector<uint8_t> itemSet = Bytes(0x15).U8(1).U16(3).Zeros(55);
    ASSERT_TRUE(m_stream.Feed(Concat({itemSet, GameServerCore::MainCharacter(0x71, main), HitCount(2)})));
    EXPECT_EQ(Frame(), "[]");  // the game dispatcher stopped before the main character
    EXPECT_EQ(Frame(), "[('LOAD', 'LoadData', 7, 8)]");
    // Called from Loading the budget never stops the game dispatcher.
    ASSERT_TRUE(m_stream.Feed(Concat({HitCount(3), HitCount(4), HitCount(5), HitCount(6)})));
    std::string calls = HitCalls({2, 3, 4, 5, 6});
    calls.insert(calls.size() - 1, ", ('GAME', 'RefreshInventory')");
    EXPECT_EQ(Frame(300), calls);
}

TEST_F(GamePhaseTest, TheServerChangeConnectsInDirectEnterAndDropsWhatFollowed) {
    testsupport::GameServerDriver first{[this] { m_stream.Process(); }};
    testsupport::GameServerDriver second{[this] { m_stream.Process(); }};
    ASSERT_TRUE(protocoltest::ConnectToServer(m_stream, first));
    const std::vector<uint8_t> warp = Bytes(0x41).I32(1000).I32(2000).U32(0x0100007F).U16(second.Peer().GetPort());
    ASSERT_TRUE(first.Send(Concat({warp, HitCount(5)})));
    ASSERT_TRUE(second.Accept());
    ASSERT_TRUE(protocoltest::StepUntil(m_stream, [&] { return m_stream.IsOnline(); }));
    EXPECT_EQ(TakeCalls(m_host), "[]");  // nothing after the server change was dispatched
    EXPECT_EQ(m_stream.GetRecvBufferSize(), 0);
    // Direct enter: the login window hears nothing of the new handshake.
    ASSERT_TRUE(second.Send(GameServerCore::Phase(1)));
    ASSERT_TRUE(protocoltest::StepUntil(m_stream, [&] { return m_stream.GetPhaseName() == "HandShake"; }));
    EXPECT_EQ(TakeCalls(m_host), "[]");
}

}  // namespace
