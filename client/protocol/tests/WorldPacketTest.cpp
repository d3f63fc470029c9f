// The world information packets over the mini map, the atlas and the background's target
// markers (moving marks in hundreds of units, way points with and without a character, the NPC
// list and guild lands by their size), the single values and the equipment view as game window
// calls, and the target information, pet name and version report requests as bytes.
#include <gtest/gtest.h>

#include <string>

#include "client/character/PythonBackground.h"
#include "client/features/PythonMiniMap.h"
#include "client/features/tests/MiniMapFakes.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "platform/os/Process.h"

namespace {

using namespace protocoltest;

PacketBytes MovingMark(uint8_t header, uint32_t id, uint16_t x, uint16_t y) {
    return Bytes(header).U32(id).U16(x).U16(y);
}

PacketBytes WayPoint(uint32_t id, const std::string& name, uint32_t vid, uint8_t type) {
    return Bytes(0x7D).U32(id).Text(name, 33).U32(vid).U8(type);
}

Bytes& NPC(Bytes& bytes, uint8_t type, const std::string& name, int32_t x, int32_t y) {
    return bytes.U8(type).Text(name, 25).I32(x).I32(y);
}

Bytes& Land(Bytes& bytes, uint32_t guild, int32_t x, int32_t y) {
    return bytes.U32(99).I32(x).I32(y).I32(1000).I32(2000).U32(guild);
}

class WorldPacketTest : public GameWorldTest {
protected:
    minimaptest::FakeCharacters m_characters;
    minimaptest::FakeWorld m_mapWorld;
    CPythonMiniMap m_miniMap{m_characters, m_mapWorld};
    CPythonBackground m_background;
};

TEST_F(WorldPacketTest, MovingMarksAreInHundredsOfUnits) {
    Frame({MovingMark(0x60, 3, 120, 45)});
    ASSERT_EQ(m_miniMap.GetMovingMarks().count(3), 1u);
    EXPECT_FLOAT_EQ(m_miniMap.GetMovingMarks().at(3).targetX, 12000.0f);
    EXPECT_FLOAT_EQ(m_miniMap.GetMovingMarks().at(3).targetY, 4500.0f);
    Frame({MovingMark(0x62, 3, 1, 2)});
    EXPECT_FLOAT_EQ(m_miniMap.GetMovingMarks().at(3).targetX, 100.0f);
    EXPECT_FLOAT_EQ(m_miniMap.GetMovingMarks().at(3).targetY, 200.0f);
    Frame({MovingMark(0x61, 3, 0, 0)});
    EXPECT_EQ(m_miniMap.GetMovingMarks().count(3), 0u);
}

TEST_F(WorldPacketTest, WayPointsOfType1HaveNoTargetEffect) {
    EXPECT_EQ(Frame({WayPoint(1, std::string(40, 'w'), 9, 1), WayPoint(2, "Guard", 9, 2)}),
              "[('GAME', 'BINARY_OpenAtlasWindow'), ('GAME', 'BINARY_OpenAtlasWindow')]");
    ASSERT_EQ(m_miniMap.GetWayPoints().size(), 2u);
    EXPECT_EQ(m_miniMap.GetWayPoints()[0].name, std::string(32, 'w'));
    EXPECT_EQ(m_miniMap.GetWayPoints()[0].vid, 0u);
    EXPECT_EQ(m_miniMap.GetWayPoints()[1].vid, 9u);
    EXPECT_EQ(m_background.GetVIDMarkers().count(1), 0u);
    ASSERT_EQ(m_background.GetVIDMarkers().count(2), 1u);
    EXPECT_EQ(m_background.GetVIDMarkers().at(2), 9u);
    // Deleting takes the way point and its effect.
    Frame({Bytes(0x7C).U32(2)});
    EXPECT_EQ(m_miniMap.GetWayPoints().size(), 1u);
    EXPECT_EQ(m_background.GetVIDMarkers().count(2), 0u);
}

TEST_F(WorldPacketTest, TheNPCListIsReadByItsSize) {
    Bytes list(0x73);
    list.U16(0).U16(50);  // a count the size does not hold
    NPC(list, 1, std::string(30, 'n'), 100, 200);
    NPC(list, 3, "Village Gate", 300, 400);
    EXPECT_EQ(Frame({list.StateSize(), HitCount(7)}), "[('GAME', 'RefreshHitCount', 7)]");
    ASSERT_EQ(m_miniMap.GetAtlasNPCMarks().size(), 1u);
    EXPECT_EQ(m_miniMap.GetAtlasNPCMarks()[0].name, std::string(24, 'n'));
    ASSERT_EQ(m_miniMap.GetAtlasWarpMarks().size(), 1u);
    EXPECT_EQ(m_miniMap.GetAtlasWarpMarks()[0].name, "Village");
    // Part of an entry: refused, the marks stay.
    Bytes broken(0x73);
    broken.U16(0).U16(0).Zeros(10);
    EXPECT_EQ(Frame({broken.StateSize()}), "[]");
    EXPECT_EQ(m_miniMap.GetAtlasNPCMarks().size(), 1u);
}

TEST_F(WorldPacketTest, GuildLands) {
    Bytes lands(0x82);
    lands.U16(0);
    Land(lands, 0, 10, 20);
    Land(lands, 7, 30, 40);
    Frame({lands.StateSize()});
    ASSERT_EQ(m_miniMap.GetGuildAreas().size(), 2u);
    EXPECT_EQ(m_miniMap.GetGuildAreas()[1].guildID, 7u);
    EXPECT_EQ(m_miniMap.GetGuildAreas()[1].x, 30);
    EXPECT_EQ(m_miniMap.GetGuildAreas()[1].height, 2000);
    // Part of a land: refused, the lands stay.
    Bytes broken(0x82);
    broken.U16(0).Zeros(30);
    EXPECT_EQ(Frame({broken.StateSize(), HitCount(7)}), "[]");
    EXPECT_EQ(m_miniMap.GetGuildAreas().size(), 2u);
    // Size 3 clears them.
    EXPECT_EQ(Frame({Bytes(0x82).U16(3), HitCount(7)}),
              "[('GAME', 'RefreshHitCount', 7), ('GAME', 'RefreshHitCount', 7)]");
    EXPECT_TRUE(m_miniMap.GetGuildAreas().empty());
}

TEST_F(WorldPacketTest, SingleValues) {
    EXPECT_EQ(Frame({Bytes(0x79).U8(4), Bytes(0x83).Text(std::string(30, 'l'), 25).U8(2), Bytes(0x84).U8(80)}),
              "[('GAME', 'BINARY_OnChannelPacket', 4), ('GAME', 'BINARY_LoverInfo', '" + std::string(24, 'l') +
                  "', 2), ('GAME', 'BINARY_UpdateLovePoint', 80)]");
}

TEST_F(WorldPacketTest, TheEquipmentViewReportsElevenEntries) {
    Bytes view(0x63);
    view.U32(42);
    view.U32(11010).U8(1).U32(1).U32(2).U32(3);
    for (int j = 0; j < 7; ++j) view.U8(j + 1).U16(static_cast<uint16_t>(-10 * j));
    view.Zeros(38 * 10);
    ASSERT_TRUE(m_stream.Feed(view));
    m_stream.OnProcess();
    EXPECT_EQ(m_host.Eval("len(calls)").value_or("?"), "122");
    EXPECT_EQ(m_host.Eval("calls[:3]").value_or("?"),
              "[('GAME', 'OpenEquipmentDialog', 42), ('GAME', 'SetEquipmentDialogItem', 42, 0, 11010, 1), "
              "('GAME', 'SetEquipmentDialogSocket', 42, 0, 0, 1)]");
    EXPECT_EQ(m_host.Eval("calls[11]").value_or("?"), "('GAME', 'SetEquipmentDialogAttr', 42, 0, 6, 7, -60)");
    EXPECT_EQ(m_host.Eval("calls[12]").value_or("?"), "('GAME', 'SetEquipmentDialogItem', 42, 1, 0, 0)");
    TakeCalls(m_host);
}

class WorldSenderTest : public GameSenderWorldTest {};

TEST_F(WorldSenderTest, Requests) {
    // The version report names the running program's file: this test's.
    const std::string program = os::GetProgramPath();
    ASSERT_NE(program.rfind('/'), std::string::npos) << program;
    Bytes report(0xFD);
    report.Text(program.substr(program.rfind('/') + 1), 33).Text("Sun Sep 27 16:08:06 2026", 33);
    ExpectRequests({
        {"target info", [&] { EXPECT_TRUE(m_stream.SendTargetInfoLoad(0x01020304)); }, {0x3B, 4, 3, 2, 1}},
        {"pet name", [&] { EXPECT_TRUE(m_stream.SendRequestPetNamePacket(std::string(20, 'p').c_str())); },
         Bytes(0x93).Text(std::string(12, 'p'), 13)},
        {"version report", [&] { EXPECT_TRUE(m_stream.SendClientReportPacket()); }, report},
    });
}

// A report the send buffer cannot hold with its sequence byte leaves nothing behind, not even
// the sequence byte.
TEST(VersionReportTest, AReportThatDoesNotFitQueuesNothing) {
    TestNetworkStream stream(4096, 68);  // room for the 67 bytes, not for the sequence byte
    stream.EnableSequence(true);
    EXPECT_FALSE(stream.SendClientReportPacket());
    EXPECT_TRUE(stream.CanSend(67));
}

}  // namespace
