// The race manager: registrations, on-demand loads through the race folders, "#" races and
// motion lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/tests/RaceTestSupport.h"

namespace {

const char* const kFolder = "d:/dorn work/r/";
const uint32_t kRace = 7;

// Each test starts from an empty manager. The base fixture serves files through Serve and collects
// error text in m_errors.
class RaceManagerTest : public racetest::RaceFilesTest {
protected:
    // Destroy releases the races loaded so far. The tests also call it between cases, because
    // registered names and heights survive it and a race that is already loaded would otherwise be
    // returned again.
    ~RaceManagerTest() override { m_races.Destroy(); }

    // A "#" race whose folder holds the race file, the motion list and the motions it names.
    CRaceData* LoadListRace(const std::string& motionList) {
        // The motion model is served together with eight scripts that all point at it, so any
        // motion line in a list finds its script. The long script name checks that long names are
        // accepted.
        testsupport::PackedFiles::TEntries entries = {{std::string(kFolder) + "shape.msm", "SmokeBoneName \"Bip01\"\n"},
                                                      {std::string(kFolder) + "motlist.txt", motionList},
                                                      {"d:/dorn work/r/m.gr2", racetest::MotionModelFile()}};
        for (const char* motion : {"wait.msa", "walk.msa", "a.msa", "b.msa", "d1.msa", "d2.msa", "spawn.msa",
                                   "long_name__________________________________________________________________________"
                                   "_________________.msa"})
            entries.push_back({std::string(kFolder) + motion, racetest::MotionScript("d:/dorn work/r/m.gr2")});
        Serve(entries);
        // Registering loads nothing. The first GetRaceDataPointer reads the race from the folder
        // after the "#".
        m_races.RegisterRaceName(kRace, (std::string("#") + kFolder).c_str());
        CRaceData* race = nullptr;
        // This is EXPECT and not ASSERT because an ASSERT cannot leave a helper that returns a
        // value. Callers check the null result instead.
        EXPECT_TRUE(m_races.GetRaceDataPointer(kRace, &race));
        return race;
    }

    // The sub-motions of a general-mode motion as (script file, percentage).
    static std::vector<std::pair<std::string, int>> Motions(CRaceData* race, uint16_t motionIndex) {
        std::vector<std::pair<std::string, int>> found;
        const CRaceData::TMotionVector* motions = nullptr;
        // Mode 1 is the general mode. An index the mode lacks gives an empty list, which the tests
        // use to show that a line was skipped.
        if (!race->GetMotionVectorPointer(1, motionIndex, &motions)) return found;
        for (const CRaceData::SMotion& motion : *motions)
            found.push_back({motion.pMotionData->GetSoundScriptFileName(), motion.byPercentage});
        return found;
    }

    // The motion indexes the general mode holds.
    static std::vector<uint16_t> MotionIndexes(CRaceData* race) {
        std::vector<uint16_t> indexes;
        CRaceData::SMotionModeData* mode = nullptr;
        if (race->GetMotionModeDataPointer(1, &mode))
            for (const auto& [index, motions] : mode->MotionVectorMap) indexes.push_back(index);
        return indexes;
    }

    // Gives the expected sound script for a script under kFolder. For example, "wait" gives
    // "sound/r/wait.mss": the path below the work folder, with .mss in place of .msa.
    static std::string Sound(const char* script) { return std::string("sound/r/") + script + ".mss"; }

    CRaceManager m_races;
};

// Each kept name carries trailing characters that the reader cuts off. WAIT3 is expected at index
// 1, where the plain WAIT line lands in the other tests.
TEST_F(RaceManagerTest, MotionNamesWithTrailingCharactersCut) {
    CRaceData* race = LoadListRace(
        "GENERAL WAIT3 wait.msa 40\nGENERAL COMBO_ATTACK12 a.msa 10\nGENERAL SPECIAL12 b.msa 20\n"
        "GENERAL X a.msa 30\nGENERAL XY a.msa 30\nGENERAL wait a.msa 30\nGENERAL SKILL5 b.msa 50\n");
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(Motions(race, 1), (std::vector<std::pair<std::string, int>>{{Sound("wait"), 40}}));
    EXPECT_EQ(Motions(race, 15), (std::vector<std::pair<std::string, int>>{{Sound("a"), 10}}));
    EXPECT_EQ(Motions(race, 34), (std::vector<std::pair<std::string, int>>{{Sound("b"), 20}}));
    EXPECT_EQ(Motions(race, 175), (std::vector<std::pair<std::string, int>>{{Sound("b"), 50}}));
    // One and two letters and a lower-case name are skipped; the normal attack is 13.
    EXPECT_EQ(MotionIndexes(race), (std::vector<uint16_t>{1, 15, 34, 175}));
    uint16_t attack = 0;
    ASSERT_TRUE(race->GetNormalAttackIndex(1, &attack));
    // A normal attack index is reported even though no line in the list names one.
    EXPECT_EQ(attack, 13);
}

// Index 25 holds the spawn motion. When no SPAWN line exists, the reader fills it from the last
// damage line read. In the first case that is d2.msa, and its percentage is 70, not the 30 on the
// damage line.
TEST_F(RaceManagerTest, SpawnFallsBackToTheLastDamageFile) {
    struct Case {
        const char* what;
        const char* list;
        std::vector<std::pair<std::string, int>> spawn;
    };
    const Case cases[] = {
        {"two damage lines, no spawn",
         "G FRONT_DAMAGE d1.msa 20\nG FRONT_DAMAGE1 d2.msa 30\nG WAIT wait.msa 70\n",
         {{Sound("d2"), 70}}},
        {"spawn before damage", "G SPAWN spawn.msa 100\nG FRONT_DAMAGE d1.msa 20\n", {{Sound("spawn"), 100}}},
        {"no damage, no spawn", "G WAIT wait.msa 70\n", {}},
    };
    for (const Case& c : cases) {
        // Drops the race loaded in the previous round. Without this, the lookup would return that
        // race instead of reading this case's list.
        m_races.Destroy();
        CRaceData* race = LoadListRace(c.list);
        ASSERT_NE(race, nullptr) << c.what;
        // A SPAWN line read before a damage line keeps its own script at 100. With no damage and
        // no spawn line, index 25 stays empty.
        EXPECT_EQ(Motions(race, 25), c.spawn) << c.what;
        CRaceMotionData* spawn = nullptr;
        if (!c.spawn.empty()) {
            ASSERT_TRUE(race->GetMotionDataPointer(1, 25, 0, &spawn));
            // A spawn motion is expected to be an event-type motion, whether the list names it or
            // it is filled in.
            EXPECT_EQ(spawn->m_eType, CRaceMotionData::MOTION_TYPE_EVENT);
        }
    }
}

TEST_F(RaceManagerTest, EmptyAndShortLinesAndLongTokens) {
    // A list with nothing but a line break (a file of no bytes cannot be read at all).
    CRaceData* race = LoadListRace("\r\n");
    ASSERT_NE(race, nullptr);
    // An empty list still yields a general mode and a normal attack index, so these lookups
    // succeed even though there are no motions.
    EXPECT_TRUE(MotionIndexes(race).empty());
    CRaceData::SMotionModeData* mode = nullptr;
    EXPECT_TRUE(race->GetMotionModeDataPointer(1, &mode));
    uint16_t attack = 0;
    EXPECT_TRUE(race->GetNormalAttackIndex(1, &attack));

    // A line that stops short keeps the fields the line before gave; tokens may be long.
    m_races.Destroy();
    const std::string longName =
        "long_name___________________________________________________________________________________________";
    // WALK gives only its name, so it takes wait.msa and 40 from the WAIT line. RUN names a script
    // but no percentage, so it keeps 40.
    race = LoadListRace("GENERAL WAIT wait.msa 40\nGENERAL WALK\nGENERAL RUN " + longName + ".msa\n");
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(Motions(race, 2), (std::vector<std::pair<std::string, int>>{{Sound("wait"), 40}}));
    EXPECT_EQ(Motions(race, 3), (std::vector<std::pair<std::string, int>>{{Sound(longName.c_str()), 40}}));
}

// Each race number picks one of these search orders, and the table pins the boundaries. For
// example, 1300 and 1701 search monster first while 1500 searches monster2 first, and 20043 is
// guild-first while 20044 is npc-first.
TEST_F(RaceManagerTest, FolderOrderByRaceNumber) {
    const std::vector<std::string> npcFirst = {"npc", "npc_mount", "npc_pet", "npc2", "monster", "monster2", "guild"};
    const std::vector<std::string> monster2First = {"monster2", "monster", "npc",  "npc_mount",
                                                    "npc_pet",  "npc2",    "guild"};
    const std::vector<std::string> monsterFirst = {"monster", "monster2", "npc",  "npc_mount",
                                                   "npc_pet", "npc2",     "guild"};
    const std::vector<std::string> high = {"npc2", "npc", "npc_mount", "npc_pet", "monster", "monster2", "guild"};
    std::vector<std::string> pet = {"npc_pet"};
    // The pet order is npc_pet followed by the whole high order, so npc_pet appears twice.
    pet.insert(pet.end(), high.begin(), high.end());
    const std::vector<std::string> guildFirst = {"guild", "npc", "npc_mount", "npc_pet", "npc2", "monster", "monster2"};
    const struct {
        uint32_t race;
        const std::vector<std::string>& folders;
    } cases[] = {{34010, pet},         {34066, high},         {30001, high},         {1500, monster2First},
                 {1300, monsterFirst}, {1701, monsterFirst},  {14500, guildFirst},   {20043, guildFirst},
                 {20044, npcFirst},    {9001, npcFirst},      {8507, monster2First}, {8510, monster2First},
                 {8600, monsterFirst}, {3000, monster2First}, {2000, monsterFirst},  {0, monsterFirst}};
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& folder : c.folders) expected.push_back("d:/dorn work/" + folder + "/");
        // Each folder comes back as a full path under "d:/dorn work/" with a trailing slash.
        EXPECT_EQ(CRaceManager::__GetRaceFolders(c.race), expected) << c.race;
    }
}

TEST_F(RaceManagerTest, OnDemandLoadsSearchTheFoldersAndRetryInFull) {
    // orc.msm exists in both monster and monster2, so the folder order alone decides which copy a
    // race reads.
    Serve({{"d:/dorn work/npc_pet/pet/pet.msm", "SmokeBoneName \"pet\"\n"},
           {"d:/dorn work/monster/orc/orc.msm", "SmokeBoneName \"monster\"\n"},
           {"d:/dorn work/monster2/orc/orc.msm", "SmokeBoneName \"monster2\"\n"},
           {"d:/dorn work/monster/wolf/wolf2.msm", "SmokeBoneName \"wolf2\"\nMotionListFileName \"list.txt\"\n"},
           {"d:/dorn work/monster/wolf/list.txt", "GENERAL WAIT wait.msa 100\n"},
           {"d:/dorn work/monster/wolf/wait.msa", racetest::MotionScript("d:/dorn work/r/m.gr2")},
           {"d:/dorn work/r/m.gr2", racetest::MotionModelFile()}});
    m_races.RegisterRaceName(34010, "pet");
    m_races.RegisterRaceName(1500, "orc");
    m_races.RegisterRaceName(1300, "orc");
    m_races.RegisterRaceName(1301, "wolf2");
    // The source name gives the folder and the race name gives the .msm file inside it, so wolf2
    // is read from monster/wolf/wolf2.msm.
    m_races.RegisterRaceSrcName("wolf2", "wolf");
    const struct {
        uint32_t race;
        const char* from;
    } cases[] = {{34010, "pet"}, {1500, "monster2"}, {1300, "monster"}, {1301, "wolf2"}};
    for (const auto& c : cases) {
        CRaceData* race = nullptr;
        ASSERT_TRUE(m_races.GetRaceDataPointer(c.race, &race)) << c.race;
        EXPECT_STREQ(race->GetSmokeBoneName(), c.from) << c.race;
        // GetRace reports the number the race was requested under, even when two numbers share one
        // name.
        EXPECT_EQ(race->GetRace(), c.race);
    }
    CRaceData* wolf = nullptr;
    ASSERT_TRUE(m_races.GetRaceDataPointer(1301, &wolf));
    EXPECT_EQ(Motions(wolf, 1).size(), 1u);  // the named list, read from the source folder

    // No name, and no folder with the file: false without a line, and tried again in full.
    CRaceData* race = nullptr;
    EXPECT_FALSE(m_races.GetRaceDataPointer(99, &race));
    m_races.RegisterRaceName(2500, "bear");
    EXPECT_FALSE(m_races.GetRaceDataPointer(2500, &race));
    m_races.RegisterRaceName(2500, "other");  // the first name stays
    Serve({{"d:/dorn work/npc2/bear/bear.msm", "SmokeBoneName \"bear\"\n"}});
    // The failed lookup left nothing behind, so once bear.msm is served the same number loads it.
    // The folder search finds it under npc2.
    ASSERT_TRUE(m_races.GetRaceDataPointer(2500, &race));
    EXPECT_STREQ(race->GetSmokeBoneName(), "bear");
    // None of the failed lookups wrote to the error output.
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(RaceManagerTest, RegistrationsKeepTheFirst) {
    // CreateRace makes a race directly, with no files served.
    m_races.CreateRace(5);
    CRaceData* created = nullptr;
    ASSERT_TRUE(m_races.GetRaceDataPointer(5, &created));
    // A second CreateRace for the same number logs an error and keeps the first object, as the
    // pointer comparison below checks.
    m_races.CreateRace(5);
    EXPECT_NE(m_errors.Text().find("RaceManager::CreateRace : Race 5 already created"), std::string::npos);
    CRaceData* again = nullptr;
    ASSERT_TRUE(m_races.GetRaceDataPointer(5, &again));
    EXPECT_EQ(again, created);

    // Nothing is selected until SelectRace names a race that exists.
    EXPECT_EQ(m_races.GetSelectedRaceDataPointer(), nullptr);
    m_races.SelectRace(5);
    EXPECT_EQ(m_races.GetSelectedRaceDataPointer(), created);
    m_races.SelectRace(6);  // unknown: the selection stays
    EXPECT_EQ(m_races.GetSelectedRaceDataPointer(), created);

    // The first height set for a number wins, and a number with no height reads 0.
    m_races.SetRaceHeight(5, 180.0f);
    m_races.SetRaceHeight(5, 90.0f);
    EXPECT_FLOAT_EQ(m_races.GetRaceHeight(5), 180.0f);
    EXPECT_FLOAT_EQ(m_races.GetRaceHeight(6), 0.0f);

    // GetFullPath joins the set path and the name. The "./" name is returned unchanged.
    m_races.SetPathName("d:/dorn work/");
    EXPECT_STREQ(m_races.GetFullPath("pc/warrior"), "d:/dorn work/pc/warrior");
    EXPECT_STREQ(m_races.GetFullPath("./local"), "./local");

    // Destroy empties the races and the selection, not the names or heights.
    m_races.RegisterRaceName(8, "#d:/dorn work/r/");
    m_races.Destroy();
    EXPECT_EQ(m_races.GetSelectedRaceDataPointer(), nullptr);
    EXPECT_FLOAT_EQ(m_races.GetRaceHeight(5), 180.0f);
    CRaceData* race = nullptr;
    // Race 5 was created, not registered by name, so after Destroy there is nothing to load it
    // from.
    EXPECT_FALSE(m_races.GetRaceDataPointer(5, &race));
    Serve({{"d:/dorn work/r/shape.msm", "SmokeBoneName \"hash\"\n"}});
    ASSERT_TRUE(m_races.GetRaceDataPointer(8, &race));  // a "#" race without a motion list
    EXPECT_STREQ(race->GetSmokeBoneName(), "hash");
}

}  // namespace
