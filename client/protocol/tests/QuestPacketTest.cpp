// The quest packets over the quest list and the event sets (the flags that choose the fields,
// the script text and its "[DESTROY_ALL]", the confirmation question), and the quest requests
// as bytes on a loopback server, sent whether or not a main character stands in the world.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonEventManager.h"
#include "client/features/PythonQuest.h"
#include "client/protocol/tests/GameTestWorld.h"

namespace {

using namespace protocoltest;
using testsupport::GameServerDriver;

// 0x51 with the fields its flags select, written by the caller.
Bytes QuestInfo(uint16_t index, uint8_t flags) {
    Bytes bytes(0x51);
    bytes.U16(0).U16(index).U8(flags);
    return bytes;
}

PacketBytes Script(uint8_t skin, const std::string& text) {
    return Bytes(0x2D).U16(0).U8(skin).U16(0).Text(text, text.size() + 1).StateSize();
}

class QuestPacketTest : public GameWorldTest {
protected:
    void TearDown() override { m_events.Destroy(); }
    const CPythonQuest::SQuestRecord* Quest(int position) {
        CPythonQuest::SQuestRecord* record = nullptr;
        return m_quests.GetQuest(position, &record) ? record : nullptr;
    }

    CPythonQuest m_quests;
    CPythonEventManager m_events;
};

TEST_F(QuestPacketTest, FlagsChooseTheFieldsAndTheChange) {
    // A new quest with every field.
    EXPECT_EQ(Frame({QuestInfo(7, 0x7F)
                         .U8(1)
                         .Text(std::string(40, 't'), 31)  // no terminator: 30 characters kept
                         .Text("Clock", 17)
                         .I32(60)
                         .Text("Wolves", 17)
                         .I32(3)
                         .Text("icon.tga", 25)
                         .StateSize()}),
              "[('GAME', 'RefreshQuest')]");
    ASSERT_EQ(m_quests.GetQuestCount(), 1);
    EXPECT_EQ(Quest(0)->index, 7);
    EXPECT_EQ(Quest(0)->title, std::string(30, 't'));
    EXPECT_EQ(Quest(0)->clockName, "Clock");
    EXPECT_EQ(Quest(0)->clockValue, 60);
    EXPECT_EQ(Quest(0)->counterName, "Wolves");
    EXPECT_EQ(Quest(0)->counterValue, 3);
    EXPECT_EQ(Quest(0)->iconFileName, "icon.tga");

    // An update names only the counter value: the texts stay.
    Frame({QuestInfo(7, 0x20).I32(9).StateSize()});
    EXPECT_EQ(Quest(0)->counterValue, 9);
    EXPECT_EQ(Quest(0)->title, std::string(30, 't'));

    // An update of an index without a quest makes the quest.
    Frame({QuestInfo(8, 0x10).Text("Bears", 17).StateSize()});
    ASSERT_EQ(m_quests.GetQuestCount(), 2);
    EXPECT_EQ(Quest(1)->index, 8);
    EXPECT_EQ(Quest(1)->counterName, "Bears");
    EXPECT_EQ(Quest(1)->title, "");

    // Begin flag 0: the quest ends, and the list is still refreshed.
    EXPECT_EQ(Frame({QuestInfo(7, 0x01).U8(0).StateSize()}), "[('GAME', 'RefreshQuest')]");
    ASSERT_EQ(m_quests.GetQuestCount(), 1);
    EXPECT_EQ(Quest(0)->index, 8);
}

TEST_F(QuestPacketTest, TheStatedSizeBoundsTheFields) {
    // The flags ask for a title the packet does not hold: refused, the next packet is not
    // taken into the quest list.
    Bytes shortOne = QuestInfo(3, 0x02);
    shortOne.Text("Tit", 4);
    EXPECT_EQ(Frame({shortOne.StateSize(), HitCount(5)}), "[]");
    EXPECT_EQ(m_quests.GetQuestCount(), 0);
    // Bytes past the chosen fields are consumed with the packet.
    EXPECT_EQ(Frame({QuestInfo(3, 0x20).I32(1).Zeros(5).StateSize(), HitCount(5)}),
              "[('GAME', 'RefreshHitCount', 5), ('GAME', 'RefreshQuest'), ('GAME', 'RefreshHitCount', 5)]");
    EXPECT_EQ(m_quests.GetQuestCount(), 1);
}

TEST_F(QuestPacketTest, ScriptTexts) {
    EXPECT_EQ(Frame({Script(2, "[DESTROY_ALL]")}), "[('GAME', 'HideAllQuestWindow')]");
    // Only the exact text hides the windows: a longer one is an event script.
    EXPECT_EQ(Frame({Script(2, "[DESTROY_ALL]Hello")}), "[('GAME', 'OpenQuestWindow', 2, 0)]");
    ASSERT_NE(m_events.GetEventSet(0), nullptr);
    // A stated size of 5 is refused before any text: the frame ends there.
    EXPECT_EQ(Frame({Bytes(0x2D).U16(5).U8(1).U8(0), HitCount(4)}), "[]");
    EXPECT_EQ(Frame({}), "[('GAME', 'RefreshHitCount', 4)]");
}

TEST_F(QuestPacketTest, ConfirmationQuestion) {
    EXPECT_EQ(Frame({Bytes(0x2E).Text(std::string(70, 'q'), 65).U32(30).U32(1234)}),
              "[('GAME', 'BINARY_OnQuestConfirm', '" + std::string(64, 'q') + "', 30, 1234)]");
}

class QuestSenderTest : public GameSenderWorldTest {};

TEST_F(QuestSenderTest, RequestsAreWholePackets) {
    IGameSenders* senders = IGameSenders::InstancePtr();
    ASSERT_EQ(senders, &m_stream);
    PacketBytes input = Bytes(0x1E).Text(std::string(64, 'x'), 65);
    ExpectRequests({
        {"answer", [&] { EXPECT_TRUE(senders->SendScriptAnswerPacket(3)); }, {0x1D, 3}},
        {"button", [&] { EXPECT_TRUE(senders->SendScriptButtonPacket(0x0A0B0C0D)); }, {0x42, 0x0D, 0x0C, 0x0B, 0x0A}},
        {"input", [&] { EXPECT_TRUE(m_stream.SendQuestInputStringPacket(std::string(80, 'x').c_str())); }, input},
        {"confirm", [&] { EXPECT_TRUE(m_stream.SendQuestConfirmPacket(1, 0x01020304)); }, {0x1F, 1, 4, 3, 2, 1}},
    });
    m_stream.ToggleGameDebugInfo();
    EXPECT_EQ(TakeCalls(m_host), "[('GAME', 'ToggleDebugInfo')]");
}

}  // namespace
