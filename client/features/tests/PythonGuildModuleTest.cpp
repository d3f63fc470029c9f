// The "guild" module from a script: the guild record, members, grades, comments and enemies as
// the guild windows read them, the placeholders of what is not there, mark ids and their image
// files, the scripts' skill-index map and skill slots outside the twelve levels, missing arguments.
#include <gtest/gtest.h>

#include <string>

#include "client/base/LocaleService.h"
#include "client/features/GuildMarkManager.h"
#include "client/features/PythonGuild.h"
#include "client/features/PythonGuildModule.h"
#include "client/player/PythonPlayer.h"
#include "tests/support/ScriptHost.h"

namespace {

using Member = CPythonGuild::SGuildMemberData;

// Every member gets job 2, which GetMemberData returns as its fourth field, after pid, name and
// grade.
Member MakeMember(uint32_t pid, const char* name, uint8_t grade, uint8_t level, uint32_t offer) {
    Member member;
    member.pid = pid;
    member.name = name;
    member.grade = grade;
    member.job = 2;
    member.level = level;
    member.offerExp = offer;
    return member;
}

struct Case {
    std::string expression;
    std::string result;
};

// guild, marks and player are declared before host, so they exist before the script host starts
// and outlive it.
class GuildModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Run("import guild as g\n"));
        CPythonGuild::SGuildInfo& info = guild.GetGuildInfoRef();
        info.guildID = 40;
        std::snprintf(info.name, sizeof info.name, "Ravens");
        info.masterPID = 7;
        info.memberCount = 2;
        info.maxMemberCount = 32;
        info.money = 5000;
        info.hasLand = 1;
        guild.EnableGuild();
        guild.SetGuildEXP(3, 1000);
        // Grade 1 carries AUTH_ADD_MEMBER | AUTH_NOTICE, 1 | 4 = 5, which GetGradeData(1) returns
        // beside the name.
        guild.SetGradeData(1, {CPythonGuild::AUTH_ADD_MEMBER | CPythonGuild::AUTH_NOTICE, "Leader"});
        guild.SetGradeData(2, {0, "Member"});
        guild.RegisterMember(MakeMember(7, "Ana", 1, 30, 200));
        guild.RegisterMember(MakeMember(9, "Bo", 2, 10, 50));
        guild.RegisterMember(MakeMember(11, "Cy", 5, 20, 0));  // a grade the guild does not have
        guild.RegisterComment(3, "Ana", "Hello");
        guild.RegisterGuildName(41, "Wolves");
        guild.RegisterGuildName(42, "Bears");
        guild.AddEnemyGuild(41);
        guild.AddEnemyGuild(43);  // not named
        CPythonGuild::SGuildSkillData& skills = guild.GetGuildSkillData();
        skills.skillPoint = 4;
        skills.skillLevel[0] = 2;
        skills.skillLevel[11] = 9;
        skills.guildPoint = 60;
        skills.maxGuildPoint = 90;
        // The prefix becomes part of each image file name, as in 'mark/10_1.tga'.
        marks.SetMarkPathPrefix("10");
        // Guild 40 gets mark id 1281; guild 41 has none and maps to -1.
        ASSERT_TRUE(marks.AddMarkIDByGuildID(40, 1281));
    }
    // Destroy runs after each test so module state does not carry into the next; the last skill
    // case shows it zeroes the guild id, the enable flag and the skill map.
    void TearDown() override { EXPECT_EQ(Eval("g.Destroy()"), "None"); }
    static std::string Eval(const std::string& expression) { return testsupport::EvalOutcome(expression); }
    static void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    }

    CPythonGuild guild;
    CGuildMarkManager marks;
    CPythonPlayer player;
    testsupport::ScriptHost host{initguild};
};

TEST_F(GuildModuleTest, TheGuildWindowsReadTheRecordMembersAndGrades) {
    // Level 3 with 1000 experience expects the pair (1000, remaining), and the remaining part is
    // computed from LocaleService_GetGuildLevelExperience(3) instead of being written as a number.
    const std::string experience =
        "(1000, " + std::to_string(static_cast<long>(LocaleService_GetGuildLevelExperience(3)) - 1000) + ")";
    // The level summary is 30 + 10 + 20 = 60 and the average is 60 / 3 = 20, taken over all three
    // registered members. The experience summary is 200 + 50 + 0 = 250, while GetGuildMemberCount
    // reports the record's 2 and 32. Enemy slot 1 holds guild 43, which has no name, so it reads
    // ''. GetGradeName(257) gives '?' and does not wrap to grade 1.
    Check({
        {"(g.AUTH_ADD_MEMBER, g.AUTH_REMOVE_MEMBER, g.AUTH_NOTICE, g.AUTH_SKILL, g.ENEMY_GUILD_SLOT_MAX_COUNT)",
         "(1, 2, 4, 8, 6)"},
        {"(g.IsGuildEnable(), g.GetGuildID(), g.HasGuildLand(), g.GetGuildMoney(), g.GetGuildLevel())",
         "(1, 40, 1, 5000, 3)"},
        {"g.GetGuildExperience()", experience},
        {"(g.GetGuildMemberCount(), g.GetGuildMemberLevelSummary(), g.GetGuildMemberLevelAverage())",
         "((2, 32), 60, 20)"},
        {"(g.GetGuildExperienceSummary(), g.GetGuildSkillPoint(), g.GetDragonPowerPoint())", "(250, 4, (60, 90))"},
        // The own guild's name comes from the record, whatever the name map holds.
        {"(g.GetGuildName(), g.GetGuildName(41), g.GetGuildName(40), g.GetGuildMasterName())",
         "('Ravens', 'Wolves', 'Noname', 'Ana')"},
        {"[g.GetEnemyGuildName(i) for i in (0, 1, 2, 5, 6, -1)]", "['Wolves', '', '', '', '', '']"},
        {"g.GetEnemyGuildName()", "''"},
        {"(g.GetGuildBoardCommentCount(), g.GetGuildBoardCommentData(0), g.GetGuildBoardCommentData(1))",
         "(1, (3, 'Ana', 'Hello'), (0, 'Noname', 'Noname'))"},
        {"(g.GetGradeData(1), g.GetGradeData(3), g.GetGradeName(2), g.GetGradeName(257))",
         "(('Leader', 5), ('?', 0), 'Member', '?')"},
        {"(g.GetMemberCount(), g.GetMemberData(0), g.GetMemberData(2))",
         "(3, (7, 'Ana', 1, 2, 30, 200, 0), (11, 'Cy', 5, 2, 20, 0, 0))"},
        {"(g.GetMemberData(3), g.GetMemberData(-1))", "((-1, '', 0, 0, 0, 0, 0), (-1, '', 0, 0, 0, 0, 0))"},
        {"[g.MemberIndexToPID(i) for i in (0, 1, 3, -1)]", "[7, 9, -1, -1]"},
        {"[g.IsMember(i) for i in (0, 2, 3, -1)]", "[1, 1, 0, 0]"},
        {"(g.IsMemberByName('Bo'), g.IsMemberByName('bo'), g.IsMemberByName(''))", "(1, 0, 0)"},
        {"(g.GetGuildName('x'), g.GetMemberData(), g.IsMemberByName(3), g.GetGradeName())", "(None, None, None, None)"},
    });
    guild.SetGuildEXP(20, 5);
    Check({{"g.GetGuildExperience()", "(0, 0)"}});
}

// Ana's grade holds 5, and an authority b counts only if all its bits are in 5: 0, 1, 4 and 5
// pass, while 2 and 3 (5 & 3 = 1) fail.
TEST_F(GuildModuleTest, TheMainPlayerNeedsEveryBitOfItsGrade) {
    Check({{"g.MainPlayerHasAuthority(0)", "0"}});  // the main player is not listed
    // The main player is matched to a member by name, so naming the player Ana gives it grade 1.
    player.SetName("Ana");
    Check({
        {"[g.MainPlayerHasAuthority(b) for b in (0, 1, 4, 5, 2, 3)]", "[1, 1, 1, 1, 0, 0]"},
        {"g.MainPlayerHasAuthority()", "None"},
    });
    // A grade with no data grants nothing, not even b = 0, which passed for Ana.
    player.SetName("Cy");  // listed with a grade the guild does not have
    Check({{"g.MainPlayerHasAuthority(0)", "0"}});
}

// The expected reads put id 0 in image 0, 1281 in image 1 and 6399 in image 4; 6400 and the
// negative ids, even -1280, get an empty name.
TEST_F(GuildModuleTest, MarkIdsNameTheirImageAndSlot) {
    Check({
        {"(g.GuildIDToMarkID(40), g.GuildIDToMarkID(41))", "(1281, -1)"},
        {"(g.GetMarkIndexByMarkID(1281), g.GetMarkImageFilenameByMarkID(1281))", "(1, 'mark/10_1.tga')"},
        {"(g.GetMarkImageFilenameByMarkID(0), g.GetMarkImageFilenameByMarkID(6399))",
         "('mark/10_0.tga', 'mark/10_4.tga')"},
        // Outside the five images, below them included, there is no file.
        {"[g.GetMarkImageFilenameByMarkID(m) for m in (6400, -1, -1280, -1281)]", "['', '', '', '']"},
        {"(g.GetMarkImageFilenameByMarkID(), g.GuildIDToMarkID())", "(None, None)"},
    });
}

// GetGuildSkillLevel indexes the twelve levels directly, so 12, -1 and 100000 read 0. The vnums
// given slots 12 and -1 (152 and 153) read level 0, 154 maps to slot 0 and reads 2, and 151 maps
// to slot 11 and reads 9. The unmapped vnum 999 gives index 0 and level 0.
TEST_F(GuildModuleTest, SkillLevelsComeFromTheScriptsSlotMapAndStayInsideTheTwelve) {
    Check({
        {"[g.GetGuildSkillLevel(s) for s in (0, 11, 1, 12, -1, 100000)]", "[2, 9, 0, 0, 0, 0]"},
        // The first slot given to a vnum stays.
        {"(g.SetSkillIndex(151, 11), g.SetSkillIndex(151, 0), g.GetSkillIndex(151))", "(None, None, 11)"},
        {"(g.SetSkillIndex(152, 12), g.SetSkillIndex(153, -1), g.SetSkillIndex(154, 0))", "(None, None, None)"},
        {"[g.GetSkillLevel(v) for v in (151, 152, 153, 154, 999)]", "[9, 0, 0, 2, 0]"},
        {"[g.GetSkillMaxLevelNew(v) for v in (151, 999)]", "[9, 0]"},
        {"(g.GetSkillIndex(999), g.GetSkillLevel(), g.SetSkillIndex(1))", "(0, None, None)"},
        {"(g.Destroy(), g.GetSkillIndex(151), g.GetSkillLevel(151), g.GetGuildID(), g.IsGuildEnable())",
         "(None, 0, 0, 0, 0)"},
    });
}

}  // namespace
