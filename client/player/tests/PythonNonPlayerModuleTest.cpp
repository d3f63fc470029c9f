/*
 * Checks the script module over the monster table. The fixture fills a CPythonNonPlayer from a mob
 * proto written by the table tool, then imports the module into a script host. Each test evaluates
 * a Python expression and compares its printed result. The tests cover lookups by vnum, the empty
 * answers for unknown vnums, None for bad arguments, LoadNonPlayerData adding records from packed
 * files, and the exported constants. A last test runs with no table at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonNonPlayerModule.h"
#include "engine/base/LZObject.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/ScriptHost.h"
#include "tools/tables/MobProtoWriter.h"

using testsupport::ScriptHost;

namespace {

// Gives the encoded records as a string, so the same bytes can be handed to PackedFiles or,
// through data() and size(), to ReadNonPlayerData.
std::string File(const std::vector<tablestool::SMobRecord>& records) {
    const std::vector<uint8_t> bytes = tablestool::WriteMobProto(records);
    return std::string(bytes.begin(), bytes.end());
}

// The module over a table loaded with a wolf and a stone; "locale/x/more" in the packs adds one.
class NonPlayerModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        tablestool::SMobRecord wolf;
        wolf.vnum = 101;
        wolf.name = "Wolf";
        wolf.rank = CPythonNonPlayer::KNIGHT;
        wolf.level = 12;
        wolf.exp = 3000000000u;  // past the scripts' 32-bit int
        wolf.maxHP = 800;
        wolf.raceFlags = 0x21;
        wolf.st = 30;
        wolf.dx = 40;
        wolf.damageMin = 15;
        wolf.damageMax = 25;
        wolf.clickEventType = CPythonNonPlayer::ON_CLICK_EVENT_BATTLE;
        wolf.damageMultiply = 1.5f;
        tablestool::SMobRecord stone;
        stone.vnum = 8001;
        stone.name = "Metin";
        stone.type = TMobTable::kTypeStone;
        const std::string file = File({wolf, stone});
        // The table must already be filled when the module is imported, so the import comes after
        // the read.
        ASSERT_TRUE(table.ReadNonPlayerData(file.data(), file.size(), "mob_proto"));
        ASSERT_TRUE(host.Run("import nonplayer as n\n"));
    }

    // lzo is declared before table, so it is built first and outlives the table.
    CLZO lzo;
    CPythonNonPlayer table;
    // The "more" file holds a new vnum 102 and a repeat of 101, which shows that loading adds
    // records without replacing them. "broken" holds only four bytes, so its load is refused.
    testsupport::PackedFiles packs{
        {{"locale/x/more", File({{.vnum = 102, .name = "Bear"}, {.vnum = 101, .name = "Not"}})},
         {"locale/x/broken", "TMPT"}}};
    ScriptHost host{initnonplayer};
};

TEST_F(NonPlayerModuleTest, RecordsByVnum) {
    // raceFlags 0x21 prints as 33. The exp of three billion comes back whole instead of wrapping
    // to a negative 32-bit value.
    EXPECT_EQ(host.Eval("(n.GetMonsterName(101), n.GetEventType(101), n.GetMonsterMaxHP(101), "
                        "n.GetMonsterRaceFlag(101), n.GetMonsterLevel(101), n.GetMonsterDamage(101), "
                        "n.GetMonsterExp(101), n.GetMonsterDamageMultiply(101), n.GetMonsterST(101), "
                        "n.GetMonsterDX(101), n.IsMonsterStone(101), n.IsMonsterStone(8001))"),
              "('Wolf', 1, 800, 33, 12, (15, 25), 3000000000, 1.5, 30, 40, 0, 1)");
}

TEST_F(NonPlayerModuleTest, UnknownVnumsAndBadArguments) {
    // Vnum 5 has no record, so the calls give the empty string, 0, (0, 0) and 0.0. A vnum of -1
    // also answers 0.
    EXPECT_EQ(host.Eval("(n.GetMonsterName(5), n.GetEventType(5), n.GetMonsterDamage(5), "
                        "n.GetMonsterDamageMultiply(5), n.IsMonsterStone(5), n.GetMonsterExp(-1))"),
              "('', 0, (0, 0), 0.0, 0, 0)");
    // A missing or wrong argument answers None without an error.
    EXPECT_EQ(host.Eval("(n.GetMonsterName(), n.GetMonsterLevel('x'), n.GetMonsterDamage(None), "
                        "n.LoadNonPlayerData(5))"),
              "(None, None, None, None)");
}

TEST_F(NonPlayerModuleTest, LoadNonPlayerDataAddsWithoutClearing) {
    // LoadNonPlayerData answers None even when it succeeds. Bear appears, and vnum 101 keeps
    // 'Wolf' instead of the file's 'Not'.
    EXPECT_EQ(host.Eval("(n.LoadNonPlayerData('locale/x/more'), n.GetMonsterName(102), n.GetMonsterName(101))"),
              "(None, 'Bear', 'Wolf')");
    // A refused file and a path missing from the packs both answer None, and neither raises.
    EXPECT_EQ(host.Eval("(n.LoadNonPlayerData('locale/x/broken'), n.LoadNonPlayerData('locale/x/none'))"),
              "(None, None)");
    // The three records are Wolf, Metin and Bear, so neither failed load added anything.
    EXPECT_EQ(table.GetRecordCount(), 3u);
}

TEST_F(NonPlayerModuleTest, Constants) {
    EXPECT_EQ(host.Eval("(n.ON_CLICK_EVENT_NONE, n.ON_CLICK_EVENT_BATTLE, n.ON_CLICK_EVENT_SHOP, "
                        "n.ON_CLICK_EVENT_TALK, n.ON_CLICK_EVENT_VEHICLE)"),
              "(0, 1, 2, 3, 4)");
    EXPECT_EQ(host.Eval("(n.PAWN, n.S_PAWN, n.KNIGHT, n.S_KNIGHT, n.BOSS, n.KING)"), "(0, 1, 2, 3, 4, 5)");
}

// Without any CPythonNonPlayer the module still imports, and its calls answer None.
TEST(NonPlayerModuleWithoutTableTest, AnswersNone) {
    ScriptHost host{initnonplayer};
    ASSERT_TRUE(host.Run("import nonplayer as n\n"));
    EXPECT_EQ(host.Eval("(n.GetMonsterName(1), n.LoadNonPlayerData('x'))"), "(None, None)");
}

}  // namespace
