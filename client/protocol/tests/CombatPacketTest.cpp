// The Game phase's fighting packets over a scene of characters: skill levels, the target board,
// damage numbers, affects, PVP and duels, fly targets, special effects, the damage ranking and
// skill motions; and the fighting requests as bytes on a loopback server.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/base/PythonSystem.h"
#include "client/character/InstanceBase.h"
#include "client/protocol/tests/GameTestWorld.h"

namespace {

using namespace protocoltest;
using charactertest::kMonsterRace;

// kMonster is added with type 0, kNpc with type 1 and kPlayer with type 6.
constexpr uint32_t kMonster = 100, kNpc = 101, kPlayer = 102;

// Header 0x3F, VID, HP percentage, then 500 and 1000, which come back as the last two
// SetHPTargetBoard arguments.
PacketBytes Target(uint32_t vid, uint8_t percentage = 50) {
    return Bytes(0x3F).U32(vid).U8(percentage).I32(500).I32(1000);
}
// Header 0x87, VID, a byte 1, then the signed damage value.
PacketBytes Damage(uint32_t vid, int32_t damage) { return Bytes(0x87).U32(vid).U8(1).I32(damage); }
PacketBytes Pvp(uint32_t a, uint32_t b, uint8_t mode) { return Bytes(0x29).U32(a).U32(b).U8(mode); }
// A 25-byte name, bytes 1 and 2, the 25-byte text "second", the score, then the category: 57 bytes
// per entry.
Bytes& RankingEntry(Bytes& bytes, const char* name, uint8_t category, uint32_t score) {
    return bytes.Text(name, 25).U8(1).U8(2).Text("second", 25).U32(score).U8(category);
}

class CombatPacketTest : public GameWorldTest {
protected:
    // Only kPlayer gets additional information, under the name "Rival".
    void AddCharacters() {
        AddMain();
        Frame({CharacterAdd(kMonster, 0, kMonsterRace, 500, 700), CharacterAdd(kNpc, 1, kMonsterRace, 600, 700)});
        Frame({CharacterAdd(kPlayer, 6, kMonsterRace, 700, 700), AdditionalInfo({kPlayer, "Rival"})});
        ASSERT_NE(Instance(kPlayer), nullptr);
    }
};

// Each of the 255 entries is two bytes and a 32-bit value; entry 225 sets 2 in its first byte but
// level 0, so slot 7 stays empty.
TEST_F(CombatPacketTest, SupportSkillsOfLevelZeroAreSkipped) {
    Bytes levels(0x4C);
    for (uint32_t i = 0; i < 255; ++i) levels.U8(i == 225 ? 2 : 0).U8(0).U32(0);
    Frame({levels});
    EXPECT_EQ(m_player.GetSkillIndex(7), 0u);

    Bytes learnt(0x4C);
    // With first byte 1 and level 22, entry 225 lands in slot 7 with grade 1 and level 22 - 19 =
    // 3.
    for (uint32_t i = 0; i < 255; ++i) learnt.U8(i == 225 ? 1 : 0).U8(i == 225 ? 22 : 0).U32(0);
    Frame({learnt});
    EXPECT_EQ(m_player.GetSkillIndex(7), 225u);
    EXPECT_EQ(m_player.GetSkillLevel(7), 3);  // counted from the grade's start, 19
    EXPECT_EQ(m_player.GetSkillGrade(7), 1u);
    // A later empty frame, run with 300, brings the skill and status refreshes.
    EXPECT_EQ(Frame({}, 300), "[('GAME', 'RefreshSkill'), ('GAME', 'RefreshStatus')]");
}

TEST_F(CombatPacketTest, TargetBoard) {
    AddCharacters();
    struct SCase {
        const char* name;
        PacketBytes packet;
        const char* calls;
    };
    // The rows share one board: monsters and players open it, while an ordinary NPC, an unknown
    // VID or an NPC's drop information close it; the drop-information call repeats the packet's
    // second field, the race.
    const SCase cases[] = {
        {"a monster", Target(kMonster), "[('GAME', 'SetHPTargetBoard', 100, 50, 500, 1000)]"},
        {"a player", Target(kPlayer, 7), "[('GAME', 'SetHPTargetBoard', 102, 7, 500, 1000)]"},
        {"an ordinary NPC", Target(kNpc), "[('GAME', 'CloseTargetBoard')]"},
        {"nobody", Target(999), "[('GAME', 'CloseTargetBoard')]"},
        {"drop information of a monster", Bytes(0x3A).U32(kMonster).U32(kMonsterRace).U32(27001).U8(3),
         "[('GAME', 'BINARY_AddTargetMonsterDropInfo', 101, 27001, 3), "
         "('GAME', 'BINARY_RefreshTargetMonsterDropInfo', 101)]"},
        {"drop information of an NPC", Bytes(0x3A).U32(kNpc).U32(1).U32(2).U8(3), "[('GAME', 'CloseTargetBoard')]"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Frame({c.packet}), c.calls);
    }
}

TEST_F(CombatPacketTest, ADeadMonsterLeavesTheBoardAndTheTarget) {
    // Damage numbers are queued only while the config's showDamage is on.
    CPythonSystem system;
    system.GetConfig().showDamage = true;
    AddCharacters();
    Frame({Target(kPlayer)});
    // Packet 0x0E with the monster's VID marks it dead.
    Frame({Bytes(0x0E).U32(kMonster)});
    ASSERT_TRUE(Instance(kMonster)->IsDead());
    // A dead monster's target and drop packets give no call, so the player's board stays.
    EXPECT_EQ(Frame({Target(kMonster), Bytes(0x3A).U32(kMonster).U32(1).U32(2).U8(3)}), "[]");
    // The player is still the target the damage numbers compare with; -1 shows nothing.
    Frame({Damage(kPlayer, 30), Damage(kPlayer, -1), Damage(kMonster, 0)});
    EXPECT_EQ(Instance(kPlayer)->GetDamageQueueLength(), 1u);
    EXPECT_EQ(Instance(kMonster)->GetDamageQueueLength(), 1u);
}

TEST_F(CombatPacketTest, AffectsAndTheCompanionTime) {
    // Header 0x7E adds affect 128 for VID 7 with value 5 and duration 3600; 0x7F with the same
    // pair removes it.
    EXPECT_EQ(Frame({Bytes(0x7E).U32(7).U8(128).I32(5).U32(0).I32(3600).U32(0), Bytes(0x7F).U32(7).U8(128)}),
              "[('GAME', 'BINARY_NEW_AddAffect', 7, 128, 5, 3600), ('GAME', 'BINARY_NEW_RemoveAffect', 7, 128)]");
    // The fake application's server time stamp is 0.
    EXPECT_EQ(m_player.GetStatus(129), 3600);
}

TEST_F(CombatPacketTest, PvpModes) {
    AddCharacters();
    struct SCase {
        uint8_t mode;
        uint32_t a, b;
        bool pair, challenge, revenge, cantFight;
    };
    // The rows run in order on shared state: mode 1 from the player marks a challenge, 2 drops the
    // pair, 3 marks revenge, 0 keeps the pair with no flag, mode 1 from the main character marks
    // can't-fight, and 2 and 4 leave no pair; each mode refreshes both boards.
    const SCase cases[] = {
        {1, kPlayer, kMainVID, true, true, false, false},   {2, kPlayer, kMainVID, false, false, false, false},
        {3, kPlayer, kMainVID, true, false, true, false},   {0, kPlayer, kMainVID, true, false, false, false},
        {1, kMainVID, kPlayer, true, false, false, true},   {2, kMainVID, kPlayer, false, false, false, false},
        {4, kMainVID, kPlayer, false, false, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(Frame({Pvp(c.a, c.b, c.mode)}), "[('GAME', 'RefreshTargetBoardByVID', " + std::to_string(c.a) +
                                                      "), ('GAME', 'RefreshTargetBoardByVID', " + std::to_string(c.b) +
                                                      ")]");
        EXPECT_EQ(CInstanceBase::FindPVPKey(c.a, c.b), c.pair);
        EXPECT_EQ(m_player.IsChallengeInstance(kPlayer), c.challenge);
        EXPECT_EQ(m_player.IsRevengeInstance(kPlayer), c.revenge);
        EXPECT_EQ(m_player.IsCantFightInstance(kPlayer), c.cantFight);
    }
}

TEST_F(CombatPacketTest, DuelStart) {
    // Without a main character the packet is passed over and the stream goes on.
    EXPECT_EQ(Frame({Bytes(0x28).U16(0).U32(kPlayer).StateSize(), HitCount(5)}), "[('GAME', 'RefreshHitCount', 5)]");
    AddCharacters();
    // A duel packet with no VIDs closes the board and sets duel mode 1 on the main character.
    EXPECT_EQ(Frame({Bytes(0x28).U16(0).StateSize()}), "[('GAME', 'CloseTargetBoard')]");
    EXPECT_EQ(Instance(kMainVID)->GetDuelMode(), 1u);
    // With VIDs listed, the mode becomes 2, and the main character is paired with the monster.
    Frame({Bytes(0x28).U16(0).U32(kPlayer).U32(kMonster).StateSize()});
    EXPECT_EQ(Instance(kMainVID)->GetDuelMode(), 2u);
    EXPECT_TRUE(CInstanceBase::FindDUELKey(kMainVID, kMonster));
}

TEST_F(CombatPacketTest, FlyTargetOfVidZeroIsTheGroundRaised) {
    AddCharacters();
    // Target VID 0 means a ground point: (300, 400) becomes (300, -400) with y negated, and z is
    // the ground 0 raised by 60.
    Frame({Bytes(0x47).U32(kPlayer).U32(0).I32(300).I32(400)});
    D3DXVECTOR3 point;
    Instance(kPlayer)->GetGraphicThingInstanceRef().GetFlyTargetPosition(&point);
    // No terrain under the scene: the ground is at 0.
    EXPECT_EQ(point, D3DXVECTOR3(300.0f, -400.0f, 60.0f));
    // A real VID makes the target an object instead of a point.
    Frame({Bytes(0x47).U32(kPlayer).U32(kMonster).I32(0).I32(0)});
    EXPECT_TRUE(Instance(kPlayer)->GetGraphicThingInstanceRef().IsFlyTargetObject());
    // A shooter that is not there is logged; the stream goes on.
    EXPECT_EQ(Frame({Bytes(0x45).U32(999).U32(0).I32(0).I32(0), HitCount(6)}), "[('GAME', 'RefreshHitCount', 6)]");
}

TEST_F(CombatPacketTest, UnknownSpecialEffectsAndSkillsArePassedOver) {
    AddCharacters();
    // Effect 30 and skill 9999 give no call, and the hit count after them is still handled.
    EXPECT_EQ(Frame({Bytes(0x72).U8(30).U32(kPlayer), Bytes(0x93).U32(9999).U32(kPlayer).U32(40), HitCount(7)}),
              "[('GAME', 'RefreshHitCount', 7)]");
}

TEST_F(CombatPacketTest, SkillMotionGrades) {
    // Grade boundaries: levels 0-17 give 0, 18-30 give 1, 31-39 give 2, and 40 and above give 3.
    const std::pair<uint32_t, int> cases[] = {{0, 0}, {17, 0}, {18, 1}, {30, 1}, {31, 2}, {39, 2}, {40, 3}, {99, 3}};
    for (const auto& [level, grade] : cases)
        EXPECT_EQ(CPythonNetworkStream::GetSkillMotionGrade(level), grade) << level;
}

TEST_F(CombatPacketTest, RankingAndChestLists) {
    Bytes ranking(0xF6);
    // Size placeholder, filled by StateSize after the last byte.
    ranking.U16(0);
    // The second call argument counts within a category: Ana and Bo in category 1 become 1 and 2,
    // and Cy starts category 2 again at 1.
    RankingEntry(ranking, "Ana", 1, 900);
    RankingEntry(ranking, "Bo", 1, 800);
    RankingEntry(ranking, "Cy", 2, 700);
    // One byte is less than a 57-byte entry, so it is ignored, and the refresh and open calls
    // still follow.
    ranking.U8(0xEE).StateSize();  // a stray byte short of an entry
    EXPECT_EQ(Frame({ranking}),
              "[('GAME', 'BINARY_DamageTopAddMember', 1, 1, 'Ana', 1, 2, 'second', 900), "
              "('GAME', 'BINARY_DamageTopAddMember', 1, 2, 'Bo', 1, 2, 'second', 800), "
              "('GAME', 'BINARY_DamageTopAddMember', 2, 1, 'Cy', 1, 2, 'second', 700), "
              "('GAME', 'BINARY_DamageTopRefresh'), ('GAME', 'BINARY_DamageTopOpen')]");
    // The chest's fields come back unchanged in the add call, followed by a refresh for chest 50.
    EXPECT_EQ(Frame({Bytes(0xDB).U16(0).U32(50).U8(1).U8(2).U32(27001).U8(4).StateSize()}),
              "[('GAME', 'BINARY_AddChestDropInfo', 50, 1, 2, 27001, 4), ('GAME', 'BINARY_RefreshChestDropInfo', 50)]");
}

class CombatSenderTest : public GameSenderWorldTest {};

TEST_F(CombatSenderTest, RequestBytes) {
    // Guarded: nothing without a main character.
    EXPECT_EQ(Sent([&] { m_stream.SendAttackPacket(1, 2); }), PacketBytes{});
    AddMain();
    Frame({CharacterAdd(kMonster, 0, kMonsterRace, 500, 700)});
    // Numbers go out little-endian, so 0x0A0B is sent as 0B 0A and 0x0102 as 02 01; fly-targeting
    // floats are cut toward zero, 10.9 to 10 and -3.7 to -3; SetTarget on the player also sends a
    // target request.
    ExpectRequests({
        {"attack", [&] { m_stream.SendAttackPacket(1, 0x0A0B); }, PacketBytes{0xE1, 1, 0x0B, 0x0A, 0, 0}},
        {"skill", [&] { m_stream.SendUseSkillPacket(3, 4); }, Bytes(0xE9).U32(3).U32(4)},
        {"target", [&] { m_stream.SendTargetPacket(9); }, Bytes(0x3D).U32(9)},
        {"fly targeting, truncated", [&] { m_stream.SendFlyTargetingPacket(5, D3DXVECTOR3(10.9f, -3.7f, 0.0f)); },
         Bytes(0x33).U32(5).I32(10).I32(-3)},
        {"added fly target", [&] { m_stream.SendAddFlyTargetingPacket(5, D3DXVECTOR3(1.0f, 2.0f, 0.0f)); },
         Bytes(0x35).U32(5).I32(1).I32(2)},
        {"shoot", [&] { m_stream.SendShootPacket(7); }, PacketBytes{0x36, 7}},
        {"group match", [&] { m_stream.Group_Match(1, 2); }, PacketBytes{0x20, 1, 2}},
        {"chest drop information", [&] { m_stream.SendChestDropInfo(0x0102); }, PacketBytes{0xD7, 2, 1}},
        {"the player's target", [&] { m_player.SetTarget(kMonster, true); }, Bytes(0x3D).U32(kMonster)},
    });
}

}  // namespace
