// The scripts' warp over the background fixture's maps: the background is made anew, the camera
// centred on the local position and the map name shown, also for a position no map holds.
#include <gtest/gtest.h>

#include <string>

#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/tests/BackgroundFixture.h"
#include "client/protocol/tests/GamePackets.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "client/protocol/tests/ScriptRecorder.h"
#include "tests/support/FakeApplication.h"

namespace {

class CCentreApplication final : public testsupport::FakeApplication {
public:
    // Counts every centring and keeps only the last position, so a test can check that one warp
    // centred the camera exactly once and where.
    void SetCenterPosition(float x, float y, float z) override {
        centre = D3DXVECTOR3(x, y, z);
        ++centred;
    }
    D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
    int centred = 0;
};

class GameWarpTest : public backgroundtest::BackgroundFixture {
protected:
    void SetUp() override {
        BackgroundFixture::SetUp();
        // A fatal failure in the background fixture's own SetUp leaves no usable background, so
        // the recorder script is not started and the test body fails on its own.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(protocoltest::kRecorderScript, "recorder.py"));
    }

    CCentreApplication m_application;
    testsupport::ScriptHost m_host{{protocoltest::initnettest}};
    protocoltest::TestNetworkStream m_stream;
};

TEST_F(GameWarpTest, AWarpWhereNoMapLiesStillCentresAndNamesTheMap) {
    // No map of the fixture holds (-100, 100), so the warp logs NOT_FOUND_GLOBAL_POSITION, centres
    // on the global coordinates unchanged and shows an empty map name.
    m_stream.Warp(-100, 100);
    EXPECT_NE(Errors().find("NOT_FOUND_GLOBAL_POSITION(-100, 100)"), std::string::npos) << Errors();
    EXPECT_EQ(m_application.centred, 1);
    EXPECT_FLOAT_EQ(m_application.centre.x, -100.0f);
    EXPECT_FLOAT_EQ(m_application.centre.y, 100.0f);
    EXPECT_EQ(protocoltest::TakeCalls(m_host), "[('GAME', 'ShowMapName', '', -100, 100)]");
}

TEST_F(GameWarpTest, AWarpLoadsTheMapAndCentresOnTheLocalPosition) {
    m_stream.Warp(100, 100);
    ASSERT_TRUE(m_background->IsMapReady());
    int32_t x = 100, y = 100;
    // The expected centre comes from the background's own conversion, so the test holds whatever
    // offset the loaded map gives to the global (100, 100).
    m_background->GlobalPositionToLocalPosition(x, y);
    EXPECT_FLOAT_EQ(m_application.centre.x, static_cast<float>(x));
    EXPECT_FLOAT_EQ(m_application.centre.y, static_cast<float>(y));
    EXPECT_EQ(protocoltest::TakeCalls(m_host), "[('GAME', 'ShowMapName', '" + m_background->GetWarpMapName() + "', " +
                                                   std::to_string(x) + ", " + std::to_string(y) + ")]");
}

// Guild lands: every land goes to the mini map, the main character's own also to the map.
TEST_F(GameWarpTest, TheOwnGuildsLandIsMarkedOnTheMap) {
    // A local character manager whose main instance, VID 1, belongs to guild 7; the lands below
    // are matched against that guild.
    CPythonCharacterManager characters;
    CInstanceBase* main = characters.RegisterInstance(1);
    ASSERT_NE(main, nullptr);
    main->SetGuild(7, 0);
    ASSERT_TRUE(characters.SetMainInstance(1));
    m_stream.Warp(100, 100);
    ASSERT_TRUE(m_background->IsMapReady());
    m_stream.SetGamePhase();
    protocoltest::Bytes lands(0x82);
    lands.U16(0);
    // Three lands of the same area for guilds 3, 7 and 0; only guild 7's matches the main
    // instance, so the map counts one guild area.
    for (uint32_t guild : {3u, 7u, 0u}) lands.U32(1).I32(100).I32(100).I32(500).I32(500).U32(guild);
    ASSERT_TRUE(m_stream.Feed(lands.StateSize()));
    m_stream.OnProcess();
    EXPECT_EQ(Map().GetGuildAreaCount(), 1u);
    // A list without lands clears them.
    ASSERT_TRUE(m_stream.Feed(protocoltest::Bytes(0x82).U16(3)));
    m_stream.OnProcess();
    EXPECT_EQ(Map().GetGuildAreaCount(), 0u);
}

}  // namespace
