// The guild data: members sorted by grade with their sums, registering a member again, the
// enemy slots, guild names, grades and comments, the main player, and what Destroy keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/features/PythonGuild.h"
#include "client/player/PythonPlayer.h"

namespace {

using Member = CPythonGuild::SGuildMemberData;

// Builds a member record. The job is derived from the pid, so pid 2 always gets job 2, and the
// offer defaults to 0.
Member MakeMember(uint32_t pid, const char* name, uint8_t grade, uint8_t level, uint32_t offer = 0) {
    Member member;
    member.pid = pid;
    member.name = name;
    member.grade = grade;
    member.job = static_cast<uint8_t>(pid % 4);
    member.level = level;
    member.offerExp = offer;
    return member;
}

// Walks indexes from 0 until GetMemberDataPtr fails, so it returns the pids in the guild's stored
// order and stops at the first index that has no member.
std::vector<uint32_t> PidsInOrder(const CPythonGuild& guild) {
    std::vector<uint32_t> pids;
    const Member* member = nullptr;
    for (uint32_t i = 0; guild.GetMemberDataPtr(i, &member); ++i) pids.push_back(member->pid);
    return pids;
}

// Each step registers one member, then checks the order and all three sums, so a wrong value
// points to the registration that caused it.
TEST(PythonGuildTest, RegisterMemberSortsByGradeAndSums) {
    struct Step {
        Member member;
        std::vector<uint32_t> pids;  // by grade afterwards
        uint32_t levelSum, levelAverage, offerSum;
    };
    // Sums after each step: levels 10, then 10 + 15 = 25 with the average 25 / 2 = 12 in integers,
    // then 32 with 32 / 3 = 10. Registering pid 2 again with level 20 and offer 5 replaces its 15
    // and 50, which gives 10 + 7 + 20 = 37, 37 / 3 = 12 and 100 + 0 + 5 = 105.
    const std::vector<Step> steps = {
        {MakeMember(1, "Ana", 3, 10, 100), {1}, 10, 10, 100},
        {MakeMember(2, "Bo", 1, 15, 50), {2, 1}, 25, 12, 150},
        {MakeMember(3, "Cy", 2, 7), {2, 3, 1}, 32, 10, 150},
        // Again with another grade, name and job: moves, keeps name and job, sums again.
        {MakeMember(2, "Renamed", 4, 20, 5), {3, 1, 2}, 37, 12, 105},
    };
    CPythonGuild guild;
    for (const Step& step : steps) {
        guild.RegisterMember(step.member);
        EXPECT_EQ(PidsInOrder(guild), step.pids) << step.member.pid;
        EXPECT_EQ(guild.GetGuildMemberLevelSummary(), step.levelSum);
        EXPECT_EQ(guild.GetGuildMemberLevelAverage(), step.levelAverage);
        EXPECT_EQ(guild.GetGuildExperienceSummary(), step.offerSum);
    }
    const Member* bo = nullptr;
    // The record of pid 2 keeps the name from its first registration, while the grade comes from
    // the second.
    ASSERT_TRUE(guild.GetMemberDataPtrByID(2, &bo));
    EXPECT_EQ(bo->name, "Bo");
    EXPECT_EQ(bo->job, 2);
    EXPECT_EQ(bo->grade, 4);
    EXPECT_TRUE(guild.GetMemberDataPtrByName("Bo", &bo));
    // Name lookup matches exactly, so "bo" does not find "Bo".
    EXPECT_FALSE(guild.GetMemberDataPtrByName("bo", &bo));
    // Three members fill indexes 0 to 2, so index 3 fails.
    EXPECT_FALSE(guild.GetMemberDataPtr(3, &bo));
}

// ChangeGuildMemberGrade changes the grade in place but not the order, and an unknown pid changes
// nothing.
TEST(PythonGuildTest, GradeChangesWaitForTheNextRegistrationToSort) {
    CPythonGuild guild;
    guild.RegisterMember(MakeMember(1, "Ana", 1, 10));
    guild.RegisterMember(MakeMember(2, "Bo", 2, 10));
    guild.ChangeGuildMemberGrade(1, 5);
    guild.ChangeGuildMemberGrade(99, 0);
    EXPECT_EQ(PidsInOrder(guild), std::vector<uint32_t>({1, 2}));
    guild.RegisterMember(MakeMember(3, "Cy", 3, 10));
    // Registering Cy sorts again and uses Ana's new grade 5, which gives Bo 2, Cy 3, Ana 5.
    EXPECT_EQ(PidsInOrder(guild), std::vector<uint32_t>({2, 3, 1}));
    guild.RemoveMember(3);
    EXPECT_EQ(PidsInOrder(guild), std::vector<uint32_t>({2, 1}));
    // 30 is the three levels of 10, summed when Cy was registered.
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), 30u);  // not recomputed on removal
}

// Seven distinct ids meet six slots, so 17 finds no place and adding 11 again changes nothing.
// Slot 6 is past the end and reads 0. Removing 13 empties slot 2, and the next guild added goes
// there.
TEST(PythonGuildTest, EnemySlotsHoldSixDistinctGuilds) {
    CPythonGuild guild;
    EXPECT_FALSE(guild.HasEnemyGuild());
    for (uint32_t id = 11; id <= 17; ++id) guild.AddEnemyGuild(id);
    guild.AddEnemyGuild(11);
    for (uint32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(guild.GetEnemyGuildID(slot), 11 + slot);
    EXPECT_EQ(guild.GetEnemyGuildID(6), 0u);
    guild.RemoveEnemyGuild(13);
    EXPECT_EQ(guild.GetEnemyGuildID(2), 0u);
    guild.AddEnemyGuild(17);  // takes the freed slot
    EXPECT_EQ(guild.GetEnemyGuildID(2), 17u);
    for (uint32_t id = 11; id <= 17; ++id) guild.RemoveEnemyGuild(id);
    EXPECT_FALSE(guild.HasEnemyGuild());
}

TEST(PythonGuildTest, NamesGradesAndCommentsAndWhatDestroyKeeps) {
    CPythonGuild guild;
    guild.RegisterGuildName(7, "First");
    // A second name for an id that is already known is ignored, so "First" stays.
    guild.RegisterGuildName(7, "Second");
    std::string name;
    // The same lookup is made through the IAbstractGuild interface and, on the next lookup,
    // directly on the guild.
    ASSERT_TRUE(static_cast<const IAbstractGuild&>(guild).GetGuildName(7, &name));
    EXPECT_EQ(name, "First");
    EXPECT_FALSE(guild.GetGuildName(8, &name));

    guild.SetGradeName(1, "nobody");  // no such grade: nothing
    EXPECT_FALSE(guild.HasGradeData(1));
    guild.SetGradeData(1, {CPythonGuild::AUTH_NOTICE, "Leader"});
    guild.SetGradeAuthority(1, CPythonGuild::AUTH_ADD_MEMBER | CPythonGuild::AUTH_SKILL);
    const CPythonGuild::SGuildGradeData* grade = nullptr;
    ASSERT_TRUE(guild.GetGradeDataPtr(1, &grade));
    // The expected flags are exactly the ones SetGradeAuthority set, while the name still comes
    // from SetGradeData.
    EXPECT_EQ(grade->authorityFlag, 9u);
    EXPECT_EQ(grade->name, "Leader");

    // An empty comment is not stored, so only "hello" counts.
    guild.RegisterComment(1, "Ana", "");
    guild.RegisterComment(2, "Ana", "hello");
    ASSERT_EQ(guild.GetGuildBoardCommentVector().size(), 1u);

    // The guild is filled with state of each kind before Destroy, so the checks after it show what
    // is cleared and what survives.
    guild.EnableGuild();
    guild.SetGuildEXP(0x12, 900);
    guild.GetGuildSkillData().skillPoint = 4;
    guild.AddEnemyGuild(3);
    guild.RegisterMember(MakeMember(1, "Ana", 1, 10));
    guild.Destroy();
    EXPECT_FALSE(guild.IsGuildEnable());
    EXPECT_FALSE(guild.GetGuildName(7, &name));
    EXPECT_EQ(guild.GetMemberCount(), 0u);
    EXPECT_FALSE(guild.HasGradeData(1));
    EXPECT_FALSE(guild.HasEnemyGuild());
    EXPECT_EQ(guild.GetGuildInfoRef().level, 0u);
    EXPECT_EQ(guild.GetGuildSkillData().skillPoint, 0);
    EXPECT_EQ(guild.GetGuildMemberLevelSummary(), 0u);
    // The board comments survive Destroy while everything else above is reset.
    EXPECT_EQ(guild.GetGuildBoardCommentVector().size(), 1u);
}

// IsMainPlayer compares a member's name with the name of the CPythonPlayer made in this test.
// Before that player exists, and for a pid with no member, it answers false.
TEST(PythonGuildTest, TheMainPlayerIsFoundByName) {
    CPythonGuild guild;
    guild.RegisterMember(MakeMember(1, "Ana", 1, 10));
    guild.RegisterMember(MakeMember(2, "Bo", 1, 10));
    EXPECT_FALSE(guild.IsMainPlayer(1));  // no player
    CPythonPlayer player;
    player.SetName("Bo");
    // Bo is pid 2, so only that pid matches the player's name.
    EXPECT_TRUE(guild.IsMainPlayer(2));
    EXPECT_FALSE(guild.IsMainPlayer(1));
    EXPECT_FALSE(guild.IsMainPlayer(3));
}

}  // namespace
