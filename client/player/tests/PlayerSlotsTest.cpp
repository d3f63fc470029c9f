// The player's skill slots, party, target and modes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "client/base/LocaleService.h"
#include "client/player/PythonSkill.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "world/actor/tests/ActorTestSupport.h"

namespace playertest {
namespace {

// A "SkillDesc.txt" line: index, type, name and (column 10) attributes.
std::string SkillLine(uint32_t index, const char* type, const char* attributes = "") {
    // Ten tabs precede the attributes, so they land in column 10 counting from zero, followed by
    // one trailing empty column.
    return std::to_string(index) + "\t" + type + "\tskill\t\t\t\t\t\t\t\t" + attributes + "\t\n";
}

class PlayerSlotsTest : public PlayerTest {
protected:
    PlayerSlotsTest() {
        // Registers toggle skill 19, active skill 3 and support skill 121 before any test sets a
        // slot.
        const std::string desc = SkillLine(19, "active", "TOGGLE") + SkillLine(3, "active") + SkillLine(121, "support");
        EXPECT_TRUE(m_skills.RegisterSkillDescFromMemory(desc.data(), desc.size()));
    }

    // A new frame of the fixture's clocks, the player updated.
    void PlayerFrame() {
        // One fixed clock step; Update then runs the player's per-frame work, such as the compass
        // and stamina drain.
        Tick();
        m_player.Update();
    }

    CPythonSkill m_skills;
};

TEST_F(PlayerSlotsTest, SetSkillLevelCountsEachGradeFromItsStart) {
    struct Case {
        uint32_t grade, level;
        uint32_t storedGrade;
        int32_t storedLevel;
        bool powers;
    };
    // Each grade counts its level from the grade's first level: grade 1 at 25 stores 6, grade 2 at
    // 35 stores 6, grade 3 at 40 stores 1. Level 41 stores 12 under grade 2 with zero powers. The
    // unknown grade 7 leaves the stored 2 and 12.
    const Case cases[] = {
        {0, 5, 0, 5, true},   {1, 25, 1, 6, true},   {2, 35, 2, 6, true},
        {3, 40, 3, 1, true},  {2, 41, 2, 12, false},  // past 40: grade and level kept, no powers
        {7, 10, 2, 12, true},                         // an unknown grade leaves grade and level
    };
    m_player.SetSkill(4, 3);
    for (const Case& c : cases) {
        m_player.SetSkillLevel(3, c.grade, c.level);
        EXPECT_EQ(m_player.GetSkillGrade(4), c.storedGrade) << c.level;
        EXPECT_EQ(m_player.GetSkillLevel(4), c.storedLevel) << c.level;
        // The expected percentages are LocaleService_GetSkillPower of the given level and of the
        // next level, each divided by 100.
        const float current = c.powers ? LocaleService_GetSkillPower(static_cast<int>(c.level)) / 100.0f : 0.0f;
        const float next = c.powers ? LocaleService_GetSkillPower(static_cast<int>(c.level) + 1) / 100.0f : 0.0f;
        EXPECT_FLOAT_EQ(m_player.GetSkillCurrentEfficientPercentage(4), current) << c.level;
        EXPECT_FLOAT_EQ(m_player.GetSkillNextEfficientPercentage(4), next) << c.level;
    }
    // The level-41 case logs this line with the slot and the level.
    EXPECT_NE(m_errors.Text().find("CPythonPlayer::SetSkillLevel(SlotIndex=4, SkillLevel=41)"), std::string::npos);
    // A skill without a slot, and slots past the end, change and answer nothing.
    m_player.SetSkillLevel(99, 0, 1);
    m_player.SetSkill(255, 3);
    // Slot 255 is past the end: it stores nothing and answers 0. Skill 3 is still found in slot 4.
    EXPECT_EQ(m_player.GetSkillIndex(255), 0u);
    uint32_t slot = 0;
    ASSERT_TRUE(m_player.GetSkillSlotIndex(3, &slot));
    EXPECT_EQ(slot, 4u);
}

TEST_F(PlayerSlotsTest, AffectsEighteenAndThirtyFiveToggleSkillNineteen) {
    m_player.SetSkill(6, 19);
    m_player.SetSkill(7, 3);
    // Affects 18 and 35 each switch the active state of toggle skill 19 in slot 6 on when set and
    // off when reset.
    for (uint32_t affect : {18u, 35u}) {
        m_player.SetAffect(affect);
        EXPECT_TRUE(m_player.IsSkillActive(6)) << affect;
        m_player.ResetAffect(affect);
        EXPECT_FALSE(m_player.IsSkillActive(6)) << affect;
    }
    m_player.SetAffect(16);  // skill 3 is no toggle skill
    EXPECT_FALSE(m_player.IsSkillActive(7));
    // Slot 300 exceeds 255: it is logged as out of range and changes nothing.
    m_player.ActivavteSkill(300);
    EXPECT_NE(m_errors.Text().find("CPythonPlayer::ActivavteSkill(dwSlotIndex=300/255) - OUT OF RANGE"),
              std::string::npos);
}

TEST_F(PlayerSlotsTest, ClearingTheSlotsKeepsOnlyTheOtherSkillsUnlessAll) {
    m_player.SetSkill(3, 121);   // support, in slot 3 (the slot its entry's key... is 121)
    m_player.SetSkill(19, 19);   // active: key 19 reads slot 19
    m_player.SetSkill(121, 3);   // key 3 reads slot 3, which holds the support skill
    m_player.SetSkill(10, 300);  // a key past the slots reads nothing
    // A partial clear drops the lookup for active skill 19, while those for 3 and 300 still
    // succeed. The full clear below removes them too.
    m_player.ClearSkillSlots(false);
    uint32_t slot = 0;
    EXPECT_FALSE(m_player.GetSkillSlotIndex(19, &slot));
    EXPECT_TRUE(m_player.GetSkillSlotIndex(3, &slot));
    EXPECT_TRUE(m_player.GetSkillSlotIndex(300, &slot));
    EXPECT_EQ(m_player.GetSkillIndex(19), 0u);
    EXPECT_FLOAT_EQ(m_player.GetSkillNextEfficientPercentage(19), 0.05f);
    m_player.ClearSkillSlots(true);
    EXPECT_FALSE(m_player.GetSkillSlotIndex(3, &slot));
    EXPECT_FALSE(m_player.GetSkillSlotIndex(300, &slot));
}

TEST_F(PlayerSlotsTest, CoolTimeFollowsTheGameClock) {
    m_player.SetSkill(2, 3);
    const float now = m_timer->GetCurrentSecond();
    m_player.SetSkillCoolTime(2, 0.05f, now);
    EXPECT_TRUE(m_player.IsSkillCoolTime(2));
    // A fixed step is about 16.5 ms (60 steps make 990 ms), so two steps make 33 ms, still under
    // 0.05 s, and four make 66 ms, past it.
    for (int frame = 0; frame < 2; ++frame) Tick();  // two fixed steps: still cooling
    EXPECT_TRUE(m_player.IsSkillCoolTime(2));
    for (int frame = 0; frame < 2; ++frame) Tick();  // past 0.05 s
    EXPECT_FALSE(m_player.IsSkillCoolTime(2));
    m_player.SetSkillCoolTime(2, 10.0f, m_timer->GetCurrentSecond());
    EXPECT_TRUE(m_player.IsSkillCoolTime(2));
    // The first toggle returns 0 and turns cool times off: the 10 s cool time no longer counts.
    // The second returns 1.
    EXPECT_EQ(m_player.ToggleCoolTime(), 0u);
    EXPECT_FALSE(m_player.IsSkillCoolTime(2));
    EXPECT_EQ(m_player.ToggleCoolTime(), 1u);
    EXPECT_FALSE(m_player.IsSkillCoolTime(300));
}

TEST_F(PlayerSlotsTest, Party) {
    m_player.AppendPartyMember(1, "Ana");
    m_player.AppendPartyMember(2, "Bo");
    // A repeated pid does not replace the existing record, so pid 1 stays "Ana".
    m_player.AppendPartyMember(1, "Other");  // the first record stays
    m_player.LinkPartyMember(1, 501);
    m_player.LinkPartyMember(2, 502);
    m_player.LinkPartyMember(3, 503);
    m_player.UpdatePartyMemberInfo(2, 1, 80);
    // Affect slot 6 is stored; slot 7 is logged as a strange index, and unknown pid 9 as not
    // found.
    m_player.UpdatePartyMemberAffect(2, 6, 44);
    m_player.UpdatePartyMemberAffect(2, 7, 45);
    m_player.UpdatePartyMemberAffect(9, 0, 46);
    CPythonPlayer::TPartyMemberInfo* member = nullptr;
    ASSERT_TRUE(m_player.GetPartyMemberPtr(2, &member));
    EXPECT_EQ(member->state, 1);
    EXPECT_EQ(member->hpPercentage, 80);
    EXPECT_EQ(member->affects[6], 44);
    const std::string log = m_errors.Text();
    EXPECT_NE(log.find(" CPythonPlayer::LinkPartyMember(dwPID=3, dwVID=503) - Failed to find party member"),
              std::string::npos);
    EXPECT_NE(log.find("(dwPID=2, byAffectSlotIndex=7, sAffectNumber=45) - Strange affect slot index"),
              std::string::npos);
    EXPECT_NE(log.find("(dwPID=9, byAffectSlotIndex=0, sAffectNumber=46) - Failed to find character"),
              std::string::npos);

    EXPECT_TRUE(m_player.IsPartyMemberByName("Ana"));
    // Name matching is case sensitive.
    EXPECT_FALSE(m_player.IsPartyMemberByName("ana"));
    EXPECT_TRUE(m_player.IsSamePartyMember(501, 502));
    EXPECT_FALSE(m_player.IsSamePartyMember(501, 777));
    uint32_t pid = 0;
    ASSERT_TRUE(m_player.PartyMemberVIDToPID(502, &pid));
    EXPECT_EQ(pid, 2u);
    // Unlinking removes the vid mapping, so vid 502 no longer counts as a party member;
    // RemovePartyMember and ExitParty drop the records themselves.
    m_player.UnlinkPartyMember(2);
    EXPECT_FALSE(m_player.IsPartyMemberByVID(502));
    m_player.RemovePartyMember(1);
    EXPECT_FALSE(m_player.IsPartyMemberByVID(501));
    m_player.ExitParty();
    EXPECT_FALSE(m_player.GetPartyMemberPtr(2, &member));
}

TEST_F(PlayerSlotsTest, TargetChangesWaitForTheLock) {
    CInstanceBase& main = MainCharacter(1);
    Character(2, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 100, 0);
    Character(3, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 200, 0);
    (void)main;
    m_player.SetTarget(2, false);
    EXPECT_EQ(m_player.GetTargetVID(), 2u);
    m_player.SetTarget(3, false);  // within the second: refused
    EXPECT_EQ(m_player.GetTargetVID(), 2u);
    // A non-forced change locks the target for 1000 ms: 60 steps (990 ms) still refuse, and the
    // 61st step (about 1006 ms) lets vid 3 in.
    for (int frame = 0; frame < 60; ++frame) Tick();  // 990 ms
    m_player.SetTarget(3, false);
    EXPECT_EQ(m_player.GetTargetVID(), 2u);
    Tick();
    m_player.SetTarget(3, false);
    EXPECT_EQ(m_player.GetTargetVID(), 3u);

    // Forced: taken at once, and the next change waits 2000 ms.
    m_player.SetTarget(2, true);
    EXPECT_EQ(m_player.GetTargetVID(), 2u);
    for (int frame = 0; frame < 62; ++frame) Tick();  // 1023 ms
    m_player.SetTarget(3, false);
    EXPECT_EQ(m_player.GetTargetVID(), 2u);
    // After 123 steps (about 2030 ms) the 2000 ms lock of the forced change has passed.
    for (int frame = 0; frame < 61; ++frame) Tick();  // 2000 ms and more
    m_player.SetTarget(3, false);
    EXPECT_EQ(m_player.GetTargetVID(), 3u);

    // The same target again only extends the lock by 1000 ms.
    for (int frame = 0; frame < 70; ++frame) Tick();
    m_player.SetTarget(3, false);
    m_player.SetTarget(2, false);
    EXPECT_EQ(m_player.GetTargetVID(), 3u);

    // A deleted target is let go.
    m_player.NotifyDeletingCharacterInstance(3);
    EXPECT_EQ(m_player.GetTargetVID(), 0u);
}

TEST_F(PlayerSlotsTest, ADeadCharacterIsNoTarget) {
    MainCharacter(1);
    CInstanceBase& wolf = Character(2, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 100, 0);
    m_player.SetTarget(2, true);
    // While the wolf lives, only the alive lookup returns it; once it is marked dead, only the
    // dead lookup does.
    EXPECT_EQ(m_player.GetAliveTargetInstancePtr(), &wolf);
    EXPECT_EQ(m_player.GetDeadTargetInstancePtr(), nullptr);
    CActorInstanceTestPeer::SetDead(wolf.GetGraphicThingInstanceRef());
    EXPECT_EQ(m_player.GetDeadTargetInstancePtr(), &wolf);
    m_player.NotifyCharacterUpdate(2);  // no longer pickable: let go
    EXPECT_EQ(m_player.GetTargetVID(), 0u);
    // Even a forced SetTarget refuses a dead character.
    m_player.SetTarget(2, true);
    EXPECT_EQ(m_player.GetTargetVID(), 0u);
}

TEST_F(PlayerSlotsTest, TheCompassTurnsOffWithinTenThousand) {
    MainCharacter(1, 0, 0, 0);
    // A distance of exactly 10000 from the origin keeps the compass on. (5000, 4999) is about 7070
    // away and turns it off.
    m_player.SetDestinationCompass(10000, 0);
    PlayerFrame();
    EXPECT_TRUE(m_player.IsDestinationCompassOn());
    m_player.SetDestinationCompass(5000, 4999);
    PlayerFrame();
    EXPECT_FALSE(m_player.IsDestinationCompassOn());
    // Far beyond 32 bits of distance: still on, not wrapped round to a short distance.
    m_player.SetDestinationCompass(2147483647, 2147483647);
    PlayerFrame();
    EXPECT_TRUE(m_player.IsDestinationCompassOn());
}

TEST_F(PlayerSlotsTest, StaminaDrainsOverTheFrames) {
    // Drains 60 per second from 1000, so 990 ms of frames leave about 940.6.
    m_player.StartStaminaConsume(60, 1000);
    EXPECT_EQ(m_player.GetStatus(CPythonPlayer::POINT_STAMINA), 1000);
    for (int frame = 0; frame < 60; ++frame) PlayerFrame();  // 990 ms
    EXPECT_NEAR(m_player.GetStatus(CPythonPlayer::POINT_STAMINA), 1000 - 60 * 0.99, 1.0);
    // Stopping sets the given value, 700, which holds on the next frame.
    m_player.StopStaminaConsume(700);
    PlayerFrame();
    EXPECT_EQ(m_player.GetStatus(CPythonPlayer::POINT_STAMINA), 700);
    // A drain past what an integer holds stays at its end instead of wrapping.
    m_player.StartStaminaConsume(4000000000u, 0);
    for (int frame = 0; frame < 60; ++frame) PlayerFrame();
    EXPECT_EQ(m_player.GetStatus(CPythonPlayer::POINT_STAMINA), std::numeric_limits<int32_t>::min());
}

TEST_F(PlayerSlotsTest, CountersAndSets) {
    m_player.SetHitCount(5, 1);
    m_player.SetHitCount(6, 2);
    // A later count for the same vid replaces the earlier one, and an unknown vid reads 0.
    m_player.SetHitCount(5, 3);
    EXPECT_EQ(m_player.GetHitCountByVID(5), 3u);
    EXPECT_EQ(m_player.GetHitCountByVID(7), 0u);
    m_player.RememberChallengeInstance(8);
    // Remembering vid 8 for revenge takes it out of the challenge set.
    m_player.RememberRevengeInstance(8);
    m_player.RememberCantFightInstance(9);
    EXPECT_FALSE(m_player.IsChallengeInstance(8));
    EXPECT_TRUE(m_player.IsRevengeInstance(8));
    // Clear drops the revenge entry but keeps the can't-fight one, which only ForgetInstance
    // removes.
    m_player.Clear();
    EXPECT_FALSE(m_player.IsRevengeInstance(8));
    EXPECT_TRUE(m_player.IsCantFightInstance(9));  // survives Clear
    m_player.ForgetInstance(9);
    EXPECT_FALSE(m_player.IsCantFightInstance(9));
}

}  // namespace
}  // namespace playertest
