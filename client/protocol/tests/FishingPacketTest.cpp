// Fishing notices over the characters on screen and the main character's catch, the fish-box
// and attendance mini games as game window calls, and their requests as bytes.
#include <gtest/gtest.h>

#include "client/protocol/tests/GameTestWorld.h"
#include "world/actor/ItemManager.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

using namespace protocoltest;

constexpr uint32_t kOtherVID = 2;

PacketBytes Fishing(uint8_t subHeader, uint32_t value, uint8_t direction = 0) {
    return Bytes(0x59).U8(subHeader).U32(value).U8(direction);
}

class FishingPacketTest : public GameWorldTest {
protected:
    void AddItem(uint32_t vnum, const char* name, uint8_t type) {
        SItemTable record = itemtest::MakeRecord(vnum, name);
        record.bType = type;
        CItemManager::Instance().MakeItemData(vnum)->SetItemTableData(record);
    }
};

TEST_F(FishingPacketTest, NoticesNeedTheirCharacterButTheCatchNotice) {
    // No character on screen: even a failure says nothing.
    EXPECT_EQ(Frame({Fishing(4, kMainVID), Fishing(0, kMainVID, 18)}), "[]");
    // The catch notice names an item, not a character.
    EXPECT_EQ(Frame({Fishing(5, 0)}), "[('GAME', 'OnFishingNotifyUnknown')]");
    AddItem(27803, "Carp", 12);
    AddItem(27990, "Boot", 3);
    EXPECT_EQ(Frame({Fishing(5, 27803)}), "[]") << "no main character";
    AddMain();
    Frame({CharacterAdd(kOtherVID, 6, charactertest::kMonsterRace, 500, 0), AdditionalInfo({kOtherVID, "Other"})});
    EXPECT_EQ(Frame({Fishing(5, 27803), Fishing(5, 27990), Fishing(5, 1)}),
              "[('GAME', 'OnFishingSuccess', 1, 'Carp'), ('GAME', 'OnFishingSuccess', 0, 'Boot')]");
    // Another character's failure plays on it alone; the main character's reaches the window.
    EXPECT_EQ(Frame({Fishing(4, kOtherVID)}), "[]");
    EXPECT_EQ(Frame({Fishing(4, kMainVID)}), "[('GAME', 'OnFishingFailure')]");
    // The start turns the character to the direction in steps of 5 degrees.
    Frame({Fishing(0, kOtherVID, 18)});
    EXPECT_FLOAT_EQ(Instance(kOtherVID)->GetGraphicThingInstanceRef().GetTargetRotation(), 90.0f);
}

TEST_F(FishingPacketTest, FishBoxEvents) {
    EXPECT_EQ(Frame({Bytes(0xDF).U8(0).U32(1).U32(2), Bytes(0xDF).U8(1).U32(3).U32(4)}),
              "[('GAME', 'MiniGameFishUse', 1, 2), ('GAME', 'MiniGameFishAdd', 3, 4)]");
    EXPECT_EQ(Frame({Bytes(0xDF).U8(2).U32(5).U32(6), Bytes(0xDF).U8(3).U32(7).U32(8)}),
              "[('GAME', 'MiniGameFishReward', 5), ('GAME', 'MiniGameFishEvent', 7, 8)]");
    EXPECT_EQ(Frame({Bytes(0xDF).U8(4).U32(1).U32(1)}), "[]");
}

TEST_F(FishingPacketTest, Attendance) {
    EXPECT_EQ(Frame({Bytes(0xE1).U8(2).U8(5)}), "[('GAME', 'MiniGameAttendanceSetData', 2, 5)]");
    const std::string eventCalls =
        "('GAME', 'MiniGameAttendanceEvent', 1), ('GAME', 'MiniGameAttendanceSetData', 1, 10), "
        "('GAME', 'MiniGameAttendanceSetData', 2, 20), ('GAME', 'MiniGameAttendanceSetData', 3, 30)";
    // Size 7: no reward, the four calls.
    EXPECT_EQ(Frame({Bytes(0xE2).U16(7).U8(1).U8(10).U8(20).U8(30)}), "[" + eventCalls + "]");
    EXPECT_EQ(Frame({Bytes(0xE2).U16(0).U8(1).U8(10).U8(20).U8(30).U8(1).U32(50).U32(2).StateSize()}),
              "[" + eventCalls + "]");
    // Part of a reward left over: refused, with no call.
    EXPECT_EQ(Frame({Bytes(0xE2).U16(0).U8(1).U8(10).U8(20).U8(30).U8(1).U32(50).StateSize()}), "[]");
}

class FishingSenderTest : public GameSenderWorldTest {};

TEST_F(FishingSenderTest, Requests) {
    // The fishing and attendance requests are not guarded.
    ExpectRequests({
        {"cast 0", [&] { EXPECT_TRUE(m_stream.SendFishingPacket(0)); }, {0xDE, 0}},
        {"cast 357", [&] { EXPECT_TRUE(m_stream.SendFishingPacket(357)); }, {0xDE, 71}},
        {"cast -7", [&] { EXPECT_TRUE(m_stream.SendFishingPacket(-7)); }, {0xDE, 0xFF}},
        {"attendance", [&] { m_stream.SendAttendanceGetReward(); }, {0xDC}},
        {"fish box unguarded", [&] { EXPECT_TRUE(m_stream.SendUseFishBox(1, 2)); }, {}},
    });
    AddMain();
    ExpectRequests({
        {"fish box use", [&] { EXPECT_TRUE(m_stream.SendUseFishBox(3, 0x0102)); }, {0xDB, 0, 3, 2, 1}},
        {"fish box add", [&] { EXPECT_TRUE(m_stream.SendAddFishBox(4)); }, {0xDB, 1, 4}},
    });
}

}  // namespace
