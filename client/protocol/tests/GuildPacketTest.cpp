// The Game phase's guild and party packets over the guild data, the messenger and the player's
// party; and the guild and party requests as bytes, with the comment refresh's throttle.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/features/PythonGuild.h"
#include "client/features/PythonMessenger.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "platform/os/Clock.h"

namespace {

using namespace protocoltest;

// Starts a packet with header 0x4B, a 16-bit field written as 0 and the given sub-header byte;
// every caller ends the chain with StateSize() before the packet is framed.
Bytes Guild(uint8_t subHeader) {
    Bytes bytes(0x4B);
    bytes.U16(0).U8(subHeader);
    return bytes;
}

// Appends one member record: pid, grade, the fixed bytes 0, 1, 30 and 500, then a flag that is 1
// only when a name follows in a 25-byte text field. It returns the same Bytes so several records
// chain into one list.
Bytes& Member(Bytes& bytes, uint32_t pid, uint8_t grade, const char* name) {
    bytes.U32(pid).U8(grade).U8(0).U8(1).U8(30).U32(500).U8(name ? 1 : 0);
    if (name) bytes.Text(name, 25);
    return bytes;
}

class GuildPacketTest : public GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        m_player.SetName("Hero");
    }
    // Returns null when the guild holds no member with that pid, so a test can assert a removal as
    // well as read a member's fields.
    const CPythonGuild::SGuildMemberData* FindMember(uint32_t pid) {
        const CPythonGuild::SGuildMemberData* member = nullptr;
        return m_guild.GetMemberDataPtrByID(pid, &member) ? member : nullptr;
    }

    // The guild store the assertions read back after each frame.
    CPythonGuild m_guild;
    CPythonMessenger m_messenger;
};

TEST_F(GuildPacketTest, MemberListWithAndWithoutNames) {
    Bytes list = Guild(2);
    Member(list, 10, 1, "Hero");
    // Thirty characters go into the 25-byte field, and the stored name is 24 of them.
    Member(list, 11, 2, std::string(30, 'n').c_str());  // a name that fills its field
    Member(list, 12, 3, nullptr);
    EXPECT_EQ(Frame({list.StateSize()}),
              "[('GAME', 'RefreshTargetBoardByName', 'Hero'), ('GAME', 'RefreshTargetBoardByName', '" +
                  std::string(24, 'n') + "'), ('GAME', 'RefreshTargetBoardByName', '')]");
    // Member 12 came without a name, so its stored name is empty.
    ASSERT_NE(FindMember(12), nullptr);
    EXPECT_EQ(FindMember(12)->name, "");
    EXPECT_EQ(FindMember(11)->name, std::string(24, 'n'));
    // Again without names: the known names stay.
    Bytes again = Guild(2);
    // Member 11 is sent again with grade 4 and no name: the grade changes and the name from the
    // first list stays.
    Member(again, 11, 4, nullptr);
    Frame({again.StateSize()});
    EXPECT_EQ(FindMember(11)->name, std::string(24, 'n'));
    EXPECT_EQ(FindMember(11)->grade, 4);
    // An empty frame with 300 as its second argument brings out the refresh calls that the two
    // lists left waiting.
    EXPECT_EQ(Frame({}, 300),
              "[('GAME', 'RefreshCharacter'), ('GAME', 'RefreshMessenger'), ('GAME', 'RefreshGuildInfoPage'), "
              "('GAME', 'RefreshGuildMemberPage')]");
}

TEST_F(GuildPacketTest, RemovalOfTheMainPlayerDeletesTheGuild) {
    Bytes list = Guild(2);
    Member(list, 10, 1, "Hero");
    Member(list, 11, 2, "Ana");
    // The list makes pid 10 a member. The sub-header 8 packet then gives guild ID 77, which the
    // next line checks as enabling the guild.
    Frame({list.StateSize(),
           Guild(8).U16(2).U16(10).U32(77).U32(10).U32(0).U8(1).Text("Keep", 13).U32(0).U8(0).StateSize()});
    ASSERT_TRUE(m_guild.IsGuildEnable());
    AddMain();
    // The account slot takes the name "Hero" so the character update's guild ID 77 lands in it, as
    // the assertion below checks.
    m_stream.m_accountSlots[0].name = "Hero";
    Frame({CharacterUpdate(true, kMainVID, 77, 0, 1)});
    ASSERT_EQ(m_stream.m_accountSlots[0].guildID, 77u);
    EXPECT_EQ(Frame({Guild(5).U32(11).StateSize()}), "[('GAME', 'RefreshTargetBoardByName', 'Ana')]");
    EXPECT_EQ(FindMember(11), nullptr);
    // This flushes the refreshes left by the first removal, so the next frame shows only the calls
    // of the main player's removal.
    Frame({}, 300);
    // Removing pid 10, the main player, deletes the whole guild and resets the account slot's
    // guild ID to 0.
    EXPECT_EQ(Frame({Guild(5).U32(10).StateSize()}), "[('GAME', 'DeleteGuild'), ('GAME', 'RefreshTargetBoard')]");
    EXPECT_FALSE(m_guild.IsGuildEnable());
    EXPECT_EQ(m_stream.m_accountSlots[0].guildID, 0u);
}

TEST_F(GuildPacketTest, GradesCommentsAndWars) {
    // "123456789" goes into a 9-byte grade-name field and is stored as its first 8 characters. The
    // writer of 25 'w' in a 25-byte field is stored as 24.
    Frame({Guild(3).U8(2).U8(1).Text("Leader", 9).U8(15).U8(2).Text("123456789", 9).U8(1).StateSize(),
           Guild(9).U8(1).U32(5).Text(std::string(25, 'w'), 25).Text("hello", 51).StateSize()});
    const CPythonGuild::SGuildGradeData* grade = nullptr;
    ASSERT_TRUE(m_guild.GetGradeDataPtr(2, &grade));
    EXPECT_EQ(grade->name, "12345678");
    ASSERT_EQ(m_guild.GetGuildBoardCommentVector().size(), 1u);
    EXPECT_EQ(m_guild.GetGuildBoardCommentVector()[0].writer, std::string(24, 'w'));
    EXPECT_EQ(m_guild.GetGuildBoardCommentVector()[0].comment, "hello");

    // With last byte 6, the war packet fills enemy slot 0 with guild 9. With last byte 7, it ends
    // the war and clears the slot to 0.
    EXPECT_EQ(Frame({Guild(15).U32(1).U32(9).U8(0).U8(6).StateSize()}), "[('GAME', 'BINARY_GuildWar_OnStart', 1, 9)]");
    EXPECT_EQ(m_guild.GetEnemyGuildID(0), 9u);
    EXPECT_EQ(Frame({Guild(15).U32(1).U32(9).U8(0).U8(7).StateSize()}), "[('GAME', 'BINARY_GuildWar_OnEnd', 1, 9)]");
    EXPECT_EQ(m_guild.GetEnemyGuildID(0), 0u);
    // Counts beyond the packet, a cut entry and sub-header 4 with a payload: read inside the packet.
    // A refused packet ends its frame; the next one goes on.
    EXPECT_EQ(Frame({Guild(4).U32(1).StateSize(), HitCount(1), Guild(3).U8(200).U8(1).StateSize(), HitCount(2)}),
              "[('GAME', 'RefreshHitCount', 1)]");
    EXPECT_EQ(Frame({}), "[('GAME', 'RefreshHitCount', 2)]");
}

TEST_F(GuildPacketTest, Party) {
    AddMain();
    // An info packet for VID 5 before 0x4E has added that VID gives no calls.
    EXPECT_EQ(Frame({Bytes(0x4F).U32(5).U8(1).U8(50).Zeros(14)}), "[]");  // not a member
    EXPECT_EQ(Frame({Bytes(0x4E).U32(5).Text("Ana", 25), Bytes(0x5B).U32(5).U32(40)}),
              "[('GAME', 'AddPartyMember', 5, 'Ana'), ('GAME', 'LinkPartyMember', 5, 40)]");
    // Once VID 5 is linked to 40, its info update also refreshes the target board of VID 40.
    EXPECT_EQ(Frame({Bytes(0x4F).U32(5).U8(1).U8(50).U16(3).Zeros(12)}),
              "[('GAME', 'UpdatePartyMemberInfo', 5), ('GAME', 'RefreshTargetBoardByVID', 40)]");
    // Unlinking with VID 40 unlinks member 5. Unlinking with the main VID unlinks every member.
    EXPECT_EQ(Frame({Bytes(0x5C).U32(5).U32(40), Bytes(0x5C).U32(5).U32(kMainVID)}),
              "[('GAME', 'UnlinkPartyMember', 5), ('GAME', 'UnlinkAllPartyMember')]");
}

class GuildSenderTest : public GameSenderWorldTest {
protected:
    void SetUp() override {
        GameSenderWorldTest::SetUp();
        // The senders read m_now as their millisecond clock, so the throttle test sets time by
        // hand. TearDown removes the source so later tests use the real clock.
        os::SetMillisecondSource([this] { return m_now; });
    }
    void TearDown() override { os::SetMillisecondSource(nullptr); }
    // 0xFFFFFF00 is 256 before the wrap. Adding 200 gives 0xFFFFFFC8, and adding 800 more wraps to
    // 0x2E8 (744).
    uint32_t m_now = 0xFFFFFF00;  // the clock wraps between the requests
};

TEST_F(GuildSenderTest, RequestBytes) {
    // A grade name is held to 8 characters in its 9-byte field. The comment request carries the
    // length 3 for "hi" plus its terminating zero.
    ExpectRequests({
        {"add member", [&] { m_stream.SendGuildAddMemberPacket(7); }, PacketBytes{0x50, 0, 7, 0, 0, 0}},
        {"grade name", [&] { m_stream.SendGuildChangeGradeNamePacket(2, "LongerName"); },
         Bytes(0x50).U8(2).U8(2).Text("LongerNa", 9)},
        {"comment", [&] { m_stream.SendGuildPostCommentPacket("hi"); }, PacketBytes{0x50, 5, 3, 'h', 'i', 0}},
        {"use skill", [&] { m_stream.SendGuildUseSkillPacket(1, 2); }, Bytes(0x50).U8(9).U32(1).U32(2)},
        {"withdraw", [&] { m_stream.SendGuildWithdrawMoneyPacket(9); }, Bytes(0x50).U8(14).U32(9)},
        {"make guild", [&] { m_stream.SendAnswerMakeGuildPacket("Guild"); }, Bytes(0x51).Text("Guild", 13)},
        {"party invite", [&] { m_stream.SendPartyInvitePacket(3); }, Bytes(0x48).U32(3)},
        {"party state", [&] { m_stream.SendPartySetStatePacket(3, 1, 2); }, Bytes(0x4B).U32(3).U8(1).U8(2)},
        {"party skill", [&] { m_stream.SendPartyUseSkillPacket(4, 5); }, Bytes(0x4C).U8(4).U32(5)},
        {"party parameter", [&] { m_stream.SendPartyParameterPacket(1); }, PacketBytes{0x4E, 1}},
    });
}

TEST_F(GuildSenderTest, CommentRefreshesAtMostOnceASecond) {
    const PacketBytes refresh{0x50, 7};
    EXPECT_EQ(Sent([&] { m_stream.SendGuildRefreshCommentsPacket(1); }), refresh);
    m_now += 200;
    // Only 200 ms after the first refresh, the call sends nothing and still returns true.
    EXPECT_EQ(Sent([&] { EXPECT_TRUE(m_stream.SendGuildRefreshCommentsPacket(1)); }), PacketBytes{});
    m_now += 800;
    // 1000 ms after the first refresh, and across the clock's wrap, the refresh goes again.
    EXPECT_EQ(Sent([&] { m_stream.SendGuildRefreshCommentsPacket(1); }), refresh);
}

}  // namespace
