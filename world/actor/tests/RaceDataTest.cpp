// Race data: the race data file's edge cases, motion registration, keys with their fallback,
// combo tables and a reused race data.
#include <gtest/gtest.h>

#include <string>

#include "engine/effect/EffectData.h"
#include "engine/effect/EffectManager.h"
#include "engine/model/GraphicThing.h"
#include "world/actor/MotionEvent.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/tests/RaceTestSupport.h"

namespace {

// Every Read serves the race text under this exact path and loads it from there.
const char* const kRaceFile = "d:/dorn work/monster/wolf/wolf.msm";

class RaceDataTest : public racetest::RaceFilesTest {
protected:
    ~RaceDataTest() override { CRaceData::Delete(m_race); }

    // Appends the race file to any extra entries, serves them all, creates a race data only if
    // none is held yet, then loads. A held object is reused, so tests that need a fresh one Delete
    // it and null m_race first.
    bool Read(const std::string& text, testsupport::PackedFiles::TEntries more = {}) {
        more.push_back({kRaceFile, text});
        Serve(more);
        if (!m_race) m_race = CRaceData::New();
        return m_race->LoadRaceData(kRaceFile);
    }

    // Null until the first Read or New; the destructor hands it back with Delete.
    CRaceData* m_race = nullptr;
};

// Wraps body in a "Group ShapeDataNN" block: ShapeEntry(3, "X") gives "Group
// ShapeData03\n{\nX}\n". %02u only sets a minimum width, so 120 gives "ShapeData120".
std::string ShapeEntry(unsigned index, const std::string& body) {
    char name[32];
    std::snprintf(name, sizeof name, "ShapeData%02u", index);
    return std::string("Group ") + name + "\n{\n" + body + "}\n";
}

TEST_F(RaceDataTest, SmokeEffectsAreRegisteredWithTheEffectManager) {
    CEffectManager effects;
    ASSERT_TRUE(Read("SmokeFileName 2 \"d:\\dorn work\\effect\\Smoke0.mse\"\n",
                     {{"d:/dorn work/effect/smoke0.mse", "BoundingSphereRadius 1\n"}}));
    // The file name was given with backslashes and a capital S; its ID matches the lower-case,
    // slash form, so names are normalised before the ID is taken.
    const uint32_t id = NMotionEvent::GetFileNameID("d:/dorn work/effect/smoke0.mse");
    EXPECT_EQ(m_race->GetSmokeEffectID(2), id);
    EXPECT_TRUE(effects.GetEffectData(id, nullptr));

    // A fresh race data for the failing load, so slot 2 from the first load cannot leak in.
    CRaceData::Delete(m_race);
    m_race = nullptr;
    // A smoke file that is not served fails the whole load, leaves its slot at 0 and logs the
    // effect path.
    EXPECT_FALSE(Read("SmokeFileName 1 \"d:/dorn work/effect/missing.mse\"\n"));
    EXPECT_EQ(m_race->GetSmokeEffectID(1), 0u);
    EXPECT_NE(m_errors.Text().find("CRaceData::RegisterEffect2(d:/dorn work/effect/missing.mse) ERROR"),
              std::string::npos);
    // The local effect manager and the effect system are torn down at the end.
    effects.Destroy();
    CEffectData::DestroySystem();
}

TEST_F(RaceDataTest, RootKeysAndSmokeEffects) {
    ASSERT_TRUE(
        Read("BaseModelFileName \"d:/dorn work/monster/wolf/wolf.gr2\"\n"
             "TreeFileName \"D:\\Dorn Work\\Tree\\Pine.spt\"\nSmokeBoneName \"Bip01\"\n"
             "MotionListFileName \"list.txt\"\n"
             "SmokeFileName 0 \"d:/dorn work/effect/smoke0.mse\" 3 \"d:\\dorn work\\effect\\Smoke3.mse\"\n"));
    // The tree file name is stored lower-cased with forward slashes.
    EXPECT_STREQ(m_race->GetTreeFileName(), "d:/dorn work/tree/pine.spt");
    EXPECT_TRUE(m_race->IsTree());
    EXPECT_STREQ(m_race->GetSmokeBoneName(), "Bip01");
    EXPECT_STREQ(m_race->GetMotionListFileName(), "list.txt");
    EXPECT_EQ(m_race->GetSmokeEffectID(0), NMotionEvent::GetFileNameID("d:/dorn work/effect/smoke0.mse"));
    EXPECT_EQ(m_race->GetSmokeEffectID(3), NMotionEvent::GetFileNameID("d:/dorn work/effect/smoke3.mse"));
    // Slots never set read 0; slot 4 is out of range and logs an error naming it, so valid slots
    // here run 0 to 3.
    EXPECT_EQ(m_race->GetSmokeEffectID(1), 0u);
    EXPECT_EQ(m_race->GetSmokeEffectID(4), 0u);
    EXPECT_NE(m_errors.Text().find("CRaceData::GetSmokeEffectID(eSmoke=4)"), std::string::npos);

    // Each list fails the load with its own line: an odd argument count, and slot numbers outside
    // 0 to 3, negative ones included.
    struct Case {
        const char* list;
        const char* line;
    } cases[] = {{"0 \"a.mse\" 1", "SmokeFileName ArgCount[3]%2==0"},
                 {"4 \"a.mse\"", "SmokeFileName SmokeNum[4] OUT OF RANGE"},
                 {"-1 \"a.mse\"", "SmokeFileName SmokeNum[-1] OUT OF RANGE"}};
    for (const Case& c : cases) {
        CRaceData::Delete(m_race);
        m_race = nullptr;
        EXPECT_FALSE(Read(std::string("SmokeFileName ") + c.list + "\n")) << c.list;
        EXPECT_NE(m_errors.Text().find(c.line), std::string::npos) << c.line;
        EXPECT_EQ(m_race->GetSmokeEffectID(0), 0u);
    }
    // A path that is not served fails to load.
    EXPECT_FALSE(m_race->LoadRaceData("d:/dorn work/nothing.msm"));
}

TEST_F(RaceDataTest, ShapeEntries) {
    const std::string group =
        "Group ShapeData\n{\nPathName \"p/\"\nShapeDataCount 4\n" +
        ShapeEntry(0,
                   "ShapeIndex 0\nModel \"body.gr2\"\nSourceSkin \"a/b.dds\"\n"
                   "SourceSkin2 \"s2.dds\"\nTargetSkin2 \"t2.dds\"\n") +
        ShapeEntry(1, "SpecialPath \"q/\"\nModel \"no_index.gr2\"\n") +
        ShapeEntry(2,
                   "ShapeIndex 2\nLocal_Model \"x/robe.gr2\"\nLocal_SourceSkin \"r.dds\"\nLocal_TargetSkin "
                   "\"x/r2.dds\"\nSourceSkin \"s.dds\"\nTargetSkin \"t.dds\"\n") +
        ShapeEntry(3, "ShapeIndex 3\n") + ShapeEntry(4, "ShapeIndex 4\nModel \"past_count.gr2\"\n") +
        "Group ShapeData003\n{\nShapeIndex 9\nModel \"not_an_index_name.gr2\"\n}\n}\n";
    ASSERT_TRUE(Read(group));
    // Only entries 0 and 2 are kept: 1 has no ShapeIndex, 3 has no model, 4 lies past the count of
    // 4, and ShapeData003's three-digit name is not a two-digit entry name.
    EXPECT_EQ(m_race->GetShapeDataCount(), 2u);
    const CRaceData::SShapeData* shape0 = m_race->GetShapeDataPointer(0);
    ASSERT_NE(shape0, nullptr);
    EXPECT_EQ(shape0->m_stModelFileName, "p/body.gr2");  // entry 1's special path came later
    // "sourceskin" without "targetskin" adds nothing; the second pair still counts.
    ASSERT_EQ(shape0->m_kVct_kSkin.size(), 1u);
    // The source comes out with a backslash after the path, while the target keeps "p/" as
    // written.
    EXPECT_EQ(shape0->m_kVct_kSkin[0].m_stSrcFileName, "p\\s2.dds");
    EXPECT_EQ(shape0->m_kVct_kSkin[0].m_stDstFileName, "p/t2.dds");
    // Entry 1 has no index and is skipped, but its special path holds for entry 2.
    const CRaceData::SShapeData* shape2 = m_race->GetShapeDataPointer(2);
    ASSERT_NE(shape2, nullptr);
    // Local_Model is taken as written, without the path name.
    EXPECT_EQ(shape2->m_stModelFileName, "x/robe.gr2");
    ASSERT_EQ(shape2->m_kVct_kSkin.size(), 2u);
    // The Local pair comes first and is not prefixed.
    EXPECT_EQ(shape2->m_kVct_kSkin[0].m_stSrcFileName, "r.dds");
    EXPECT_EQ(shape2->m_kVct_kSkin[0].m_stDstFileName, "x/r2.dds");
    // The plain pair of entry 2 gets the special path "q/" left by entry 1, again joined with a
    // backslash.
    EXPECT_EQ(shape2->m_kVct_kSkin[1].m_stSrcFileName, "q\\s.dds");
    EXPECT_EQ(m_race->GetShapeDataPointer(3), nullptr);  // no model
    EXPECT_EQ(m_race->GetShapeDataPointer(4), nullptr);  // past the count
    EXPECT_EQ(m_race->GetShapeDataPointer(9), nullptr);

    // Without a path name the group adds nothing; a count of 2^31 walks only what is there.
    CRaceData::Delete(m_race);
    m_race = nullptr;
    ASSERT_TRUE(
        Read("Group ShapeData\n{\nShapeDataCount 1\n" + ShapeEntry(0, "ShapeIndex 0\nModel \"b.gr2\"\n") + "}\n"));
    // The load succeeds, but without a PathName the group adds no shapes.
    EXPECT_EQ(m_race->GetShapeDataCount(), 0u);
    // This Read reuses the same race data. The count is 2147483648, yet only the two entries
    // present are read, and the one named 120 is stored under its ShapeIndex 5.
    ASSERT_TRUE(Read("Group ShapeData\n{\nPathName \"p/\"\nShapeDataCount 2147483648\n" +
                     ShapeEntry(0, "ShapeIndex 0\nModel \"b.gr2\"\n") +
                     ShapeEntry(120, "ShapeIndex 5\nModel \"c.gr2\"\n") + "}\n"));
    EXPECT_EQ(m_race->GetShapeDataCount(), 2u);
    ASSERT_NE(m_race->GetShapeDataPointer(5), nullptr);
    EXPECT_EQ(m_race->GetShapeDataPointer(5)->m_stModelFileName, "p/c.gr2");
}

TEST_F(RaceDataTest, HairEntriesNeedAllThreeKeys) {
    ASSERT_TRUE(
        Read("Group HairData\n{\nPathName \"h/\"\nHairDataCount 3\n"
             "Group HairData00\n{\nHairIndex 1\nModel \"hair.gr2\"\nSourceSkin \"s.dds\"\nTargetSkin \"t.dds\"\n}\n"
             "Group HairData01\n{\nHairIndex 2\nModel \"hair2.gr2\"\nSourceSkin \"s.dds\"\n}\n"
             "Group HairData02\n{\nSpecialPath \"k/\"\nModel \"hair3.gr2\"\n}\n}\n"));
    // Only HairData00 is kept: HairData01 lacks a TargetSkin and HairData02 lacks a HairIndex.
    EXPECT_EQ(m_race->GetHairDataCount(), 1u);
    const CRaceData::SShapeData* hair = m_race->GetHairDataPointer(1);
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->m_stModelFileName, "h/hair.gr2");
    EXPECT_EQ(hair->m_kVct_kSkin[0].m_stDstFileName, "h/t.dds");
    // An index 0 lookup returns null without logging, while index 2, whose entry was dropped, logs
    // an error line.
    EXPECT_EQ(m_race->GetHairDataPointer(0), nullptr);
    EXPECT_EQ(m_errors.Text().find("Hair number 0 is not exist."), std::string::npos);
    EXPECT_EQ(m_race->GetHairDataPointer(2), nullptr);
    EXPECT_NE(m_errors.Text().find("Hair number 2 is not exist."), std::string::npos);
}

TEST_F(RaceDataTest, AttachingDataFailsTheFileAndAReusedRaceStartsClean) {
    ASSERT_TRUE(
        Read("SmokeBoneName \"Bip01\"\nSmokeFileName 1 \"s.mse\"\n"
             "Group AttachingData\n{\nAttachingDataCount 1\nGroup AttachingData00\n{\n"
             "AttachingDataType 3\nIsAttaching 1\nAttachingModelIndex 0\nAttachingBoneName \"b\"\n"
             "ObjectScriptName \"o.txt\"\n}\n}\n"));
    // State set after the load, so the reset below can be checked against something.
    m_race->SetRace(101);
    m_race->RegisterMotionMode(1);
    m_race->RegisterNormalAttack(1, 13);
    m_race->RegisterAttachingBoneName(0, "equip_right");
    EXPECT_EQ(m_race->GetAttachingDataCount(), 1u);

    // Back to the pool and out again: the same object, with nothing of its last race.
    CRaceData* used = m_race;
    // Delete returns the object to a pool and New hands the same one back, so New must clear every
    // field.
    CRaceData::Delete(m_race);
    m_race = CRaceData::New();
    ASSERT_EQ(m_race, used);
    EXPECT_EQ(m_race->GetRace(), 0u);
    EXPECT_EQ(m_race->GetAttachingDataCount(), 0u);
    EXPECT_STREQ(m_race->GetSmokeBoneName(), "");
    // After the reset the motion list name is "motlist.txt" rather than empty.
    EXPECT_STREQ(m_race->GetMotionListFileName(), "motlist.txt");
    EXPECT_EQ(m_race->GetSmokeEffectID(1), 0u);
    CRaceData::TMotionModeDataIterator modes;
    EXPECT_FALSE(m_race->CreateMotionModeIterator(modes));
    uint16_t attack = 0;
    EXPECT_FALSE(m_race->GetNormalAttackIndex(1, &attack));
    const char* bone = nullptr;
    EXPECT_FALSE(m_race->GetAttachingBoneName(0, &bone));

    // Attaching records that fail fail the file.
    EXPECT_FALSE(Read("Group AttachingData\n{\nAttachingDataCount 2\n}\n"));
}

TEST_F(RaceDataTest, MotionsKeysAndFallbacks) {
    // Serves a motion script and the model it names, so motion data can load without disk files.
    Serve({{"d:/dorn work/m/wait.msa", racetest::MotionScript("d:/dorn work/m/wait.gr2")},
           {"d:/dorn work/m/wait.gr2", racetest::MotionModelFile()}});
    m_race = CRaceData::New();
    // Modes are registered out of order on purpose; the iterator later walks them in ascending
    // order.
    m_race->RegisterMotionMode(1);
    m_race->RegisterMotionMode(10);
    m_race->RegisterMotionMode(3);
    m_race->RegisterMotionMode(12);
    // Registering returns the graphic thing for the motion file; loading it yields one motion.
    CGraphicThing* thing = m_race->RegisterMotionData(10, 7, "d:/dorn work/m/wait.msa", 40);
    ASSERT_NE(thing, nullptr);
    thing->Load();
    EXPECT_EQ(thing->GetMotionCount(), 1);
    // Two registrations of mode 1, motion 2 give sub-indices 0 and 1, with weights 60 and 30.
    ASSERT_NE(m_race->RegisterMotionData(1, 2, "d:/dorn work/m/wait.msa", 60), nullptr);
    ASSERT_NE(m_race->RegisterMotionData(1, 2, "d:/dorn work/m/wait.msa", 30), nullptr);
    // A second registration of a mode keeps its motions.
    m_race->RegisterMotionMode(1);

    // GetMotionKey tries the mode's own motion first, then a fallback: mode 12 looks in 10, any
    // other mode in 1. The key uses sub-index 0.
    struct Case {
        uint16_t mode, motion;
        bool found;
        uint32_t key;
    } cases[] = {
        {12, 7, true, CRaceData::MakeMotionKey(10, 7, 0)},  // riding mode: horse
        {3, 2, true, CRaceData::MakeMotionKey(1, 2, 0)},    // any other: general
        {10, 7, true, CRaceData::MakeMotionKey(10, 7, 0)},  // its own
        {12, 2, false, 0},                                  // horse lacks it
        {3, 7, false, 0},                                   // general lacks it
        {5, 2, false, 0},                                   // no such mode
    };
    for (const Case& c : cases) {
        uint32_t key = 0;
        EXPECT_EQ(m_race->GetMotionKey(c.mode, c.motion, &key), c.found) << c.mode << " " << c.motion;
        if (c.found) {
            EXPECT_EQ(key, c.key) << c.mode << " " << c.motion;
        }
    }
    // The mode fills the top byte, the motion index the next 16 bits and the sub-index the low
    // byte: 0x0A, 0x1234 and 0x05 give 0x0A123405.
    EXPECT_EQ(CRaceData::MakeMotionKey(10, 0x1234, 5), 0x0A123405u);

    CRaceMotionData* motion = nullptr;
    // Sub-index 1 exists from the second registration; 2 does not.
    ASSERT_TRUE(m_race->GetMotionDataPointerByKey(CRaceData::MakeMotionKey(1, 2, 1), &motion));
    EXPECT_EQ(motion->m_eType, CRaceMotionData::MOTION_TYPE_MOVE);
    EXPECT_FALSE(m_race->GetMotionDataPointerByKey(CRaceData::MakeMotionKey(1, 2, 2), &motion));
    const CRaceData::TMotionVector* motions = nullptr;
    ASSERT_TRUE(m_race->GetMotionVectorPointer(1, 2, &motions));
    // The vector keeps registration order, so entry 0 holds the first weight, 60.
    EXPECT_EQ((*motions)[0].byPercentage, 60);
    EXPECT_TRUE(m_race->SetMotionRandomWeight(1, 2, 1, 70));
    EXPECT_EQ((*motions)[1].byPercentage, 70);
    // A sub-index past the end, a mode with no motions and a motion index with no entry all fail;
    // the last logs its index.
    EXPECT_FALSE(m_race->SetMotionRandomWeight(1, 2, 2, 70));
    EXPECT_FALSE(m_race->SetMotionRandomWeight(4, 2, 0, 70));
    EXPECT_FALSE(m_race->SetMotionRandomWeight(1, 9, 0, 70));
    EXPECT_NE(m_errors.Text().find("wMotionIndex=9, wMotionSubIndex=0, byPercentage=70) - Find Motion(wMotionIndex=9) "
                                   "FAILED"),
              std::string::npos);

    // Modes walk in ascending order.
    CRaceData::TMotionModeDataIterator mode;
    ASSERT_TRUE(m_race->CreateMotionModeIterator(mode));
    std::vector<uint16_t> order = {mode->first};
    while (m_race->NextMotionModeIterator(mode)) order.push_back(mode->first);
    EXPECT_EQ(order, (std::vector<uint16_t>{1, 3, 10, 12}));

    // A script that fails and a mode not registered are both refused with their lines.
    EXPECT_EQ(m_race->RegisterMotionData(1, 3, "d:/dorn work/m/none.msa", 10), nullptr);
    EXPECT_NE(
        m_errors.Text().find("CRaceData::RegisterMotionData - LoadMotionData(c_szFileName=d:/dorn work/m/none.msa) "
                             "ERROR"),
        std::string::npos);
    // Mode 7 was never registered.
    EXPECT_EQ(m_race->RegisterMotionData(7, 3, "d:/dorn work/m/wait.msa", 10), nullptr);
    EXPECT_NE(m_errors.Text().find("Failed getting motion mode data!"), std::string::npos);
}

TEST_F(RaceDataTest, ComboTablesAreBoundedBySixteenBitSteps) {
    m_race = CRaceData::New();
    EXPECT_TRUE(m_race->ReserveComboAttack(1, 0, 3));
    // The second reserve leaves the table of 3 in place, not one of 9.
    EXPECT_TRUE(m_race->ReserveComboAttack(1, 0, 9));  // an existing table stays
    // 0x10015 is stored as 0x15, keeping only its low 16 bits; index 3 is past a table of 3 and is
    // rejected with a log line.
    m_race->RegisterCombo(1, 0, 1, 0x10015);
    m_race->RegisterCombo(1, 0, 3, 14);
    m_race->RegisterCombo(1, 5, 0, 14);  // no table: nothing
    const CRaceData::TComboData* combo = nullptr;
    ASSERT_TRUE(m_race->GetComboDataPointer(1, 0, &combo));
    EXPECT_EQ(*combo, (CRaceData::TComboData{0, 0x15, 0}));
    EXPECT_NE(m_errors.Text().find("CRaceData::RegisterCombo - Strange combo index!"), std::string::npos);
    EXPECT_FALSE(m_race->GetComboDataPointer(1, 5, &combo));

    // 65535 is the largest count accepted. -1, 65536 and INT32_MAX are refused, and none of them
    // leaves a table behind.
    EXPECT_TRUE(m_race->ReserveComboAttack(2, 0, 65535));
    for (int32_t count : {-1, 65536, INT32_MAX}) {
        EXPECT_FALSE(m_race->ReserveComboAttack(3, 0, count)) << count;
        EXPECT_FALSE(m_race->GetComboDataPointer(3, 0, &combo));
    }
    EXPECT_NE(m_errors.Text().find("CRaceData::ReserveComboAttack: combo count out of range [mode 3 type 0 count -1]"),
              std::string::npos);
}

}  // namespace
