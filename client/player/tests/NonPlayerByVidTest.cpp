// The "nonplayer" lookups by VID: the character of the VID, found as the character manager
// finds it, and the monster record of its race.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonNonPlayerModule.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "tests/support/ScriptHost.h"
#include "tools/tables/MobProtoWriter.h"

namespace {

using namespace playertest;

class NonPlayerByVidTest : public PlayerTest {
protected:
    void SetUp() override {
        tablestool::SMobRecord wolf;
        wolf.vnum = instancetest::kMonsterRace;
        wolf.name = "Wolf";
        wolf.rank = CPythonNonPlayer::BOSS;
        wolf.level = 27;
        wolf.clickEventType = CPythonNonPlayer::ON_CLICK_EVENT_TALK;
        const std::vector<uint8_t> file = tablestool::WriteMobProto({wolf});
        ASSERT_TRUE(m_monsters.ReadNonPlayerData(file.data(), file.size(), "mob_proto"));
        ASSERT_TRUE(m_host.Run("import nonplayer as n\n"));
    }

    CPythonNonPlayer m_monsters;
    testsupport::ScriptHost m_host{initnonplayer};
};

TEST_F(NonPlayerByVidTest, TheRecordOfTheCharactersRace) {
    Character(7, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    Character(8, 1, CActorInstance::INSTANCE_TYPE_PLAYER);  // a race the table does not hold
    EXPECT_EQ(m_monsters.GetEventTypeByVID(7), CPythonNonPlayer::ON_CLICK_EVENT_TALK);
    EXPECT_EQ(m_host.Eval("(n.GetEventTypeByVID(7), n.GetLevelByVID(7), n.GetGradeByVID(7), n.GetRaceNumByVID(7))"),
              "(3, 27, 4, 101)");
    for (const char* vid : {"8", "9"}) {
        SCOPED_TRACE(vid);
        const std::string v(vid);
        EXPECT_EQ(m_host.Eval("(n.GetEventTypeByVID(" + v + "), n.GetLevelByVID(" + v + "), n.GetGradeByVID(" + v +
                              "), n.GetRaceNumByVID(" + v + "))"),
                  "(0, -1, -1, -1)");
    }
    // A character gone from the scene is no longer found.
    Remove(7);
    EXPECT_EQ(m_host.Eval("n.GetLevelByVID(7)"), "-1");
    EXPECT_EQ(m_host.Eval("n.GetRaceNumByVID()"), "None");
}

}  // namespace
