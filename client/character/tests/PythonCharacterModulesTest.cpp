// The chr and chrmgr modules through the script host, over the fixture race's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManagerModule.h"
#include "client/character/PythonCharacterModule.h"
#include "client/character/tests/InstanceTestSupport.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"
#include "world/actor/RaceData.h"

namespace instancetest {
namespace {

class CharacterModulesTest : public InstanceTest {
protected:
    // The import runs once per test, so every Eval and Run after it can use chr and the alias m.
    CharacterModulesTest() { EXPECT_TRUE(m_host.Run("import chr, chrmgr as m\n")); }
    // Name tables, the effect table and the direction-line flag are static, so any test that
    // registers colors, effects or bones, or toggles lines, would leak that state into later tests
    // without this reset.
    ~CharacterModulesTest() override {
        InstanceNameRules::ResetTables();
        CInstanceBase::ClearEffectTable();
        CActorInstance::ShowDirectionLine(false);
    }

    // repr() of the answer and the error it left pending.
    static std::string Eval(const std::string& expression) { return testsupport::EvalOutcome(expression); }

    // The host is built with the init functions of both modules, and it lives as long as the
    // fixture.
    testsupport::ScriptHost m_host{initchr, initchrmgr};
};

// No SelectRace has run in this host, so each race-data call returns None and leaves a
// RuntimeError pending, as the expected Eval string shows: repr first, then the pending error.
TEST_F(CharacterModulesTest, RaceDataMethodsNeedASelectedRace) {
    const char* const calls[] = {
        "m.SetShapeModel(0, 'a.gr2')",
        "m.AppendShapeSkin(0, 0, 'a.dds', 'b.dds')",
        "m.LoadRaceData('shape.msm')",
        "m.LoadLocalRaceData('shape.msm')",
        "m.RegisterAttachingBoneName(1, 'bone')",
        "m.RegisterMotionMode(1)",
        "m.SetMotionRandomWeight(1, 1, 0, 50)",
        "m.RegisterNormalAttack(1, 13)",
        "m.ReserveComboAttack(1, 2)",
        "m.RegisterComboAttack(1, 0, 14)",
        "m.ReserveComboAttackNew(1, 0, 2)",
        "m.RegisterComboAttackNew(1, 0, 0, 14)",
        "m.RegisterMotionData(1, 1, 'wait.msa')",
        "m.RegisterCacheMotionData(1, 1, 'wait.msa', 50)",
    };
    // Streaming the call into the failure message names the expression that broke.
    for (const char* call : calls)
        EXPECT_EQ(Eval(call), "None <exceptions.RuntimeError: RaceData has not selected!>") << call;
}

// Unlike the race-data case, the expected string has no repr part: these calls raise a TypeError
// for wrong argument types or counts instead of returning a value.
TEST_F(CharacterModulesTest, ChrmgrAnswersBadArgumentsWithATypeError) {
    const char* const calls[] = {
        "m.SetShapeModel('x')",
        "m.SetPathName()",
        "m.CreateRace('x')",
        "m.SelectRace()",
        "m.RegisterMotionData(1, 1, 'f', 'x')",
        "m.RegisterRaceName(1)",
        "m.RegisterRaceSrcName(1, 2)",
        "m.RegisterEffect(1, 'b')",
        "m.SetDustGap('x')",
        "m.RegisterTitleName('x', 'y')",
        "m.RegisterNameColor(1, 2, 3)",
        "m.RegisterTitlePrestigeColor(None)",
    };
    for (const char* call : calls) EXPECT_EQ(Eval(call), "<exceptions.TypeError>") << call;
}

TEST_F(CharacterModulesTest, TheFixtureRaceBuiltThroughChrmgr) {
    const std::string folder = kFolder;
    // The order matters: SetPathName comes first because LoadRaceData prefixes file names with it
    // (see the error text below), and CreateRace then SelectRace must come before any race-data
    // call, as the first test shows.
    ASSERT_TRUE(m_host.Run("m.SetPathName('" + folder +
                           "')\n"
                           "m.RegisterRaceName(7, '#" +
                           folder +
                           "')\n"
                           "m.CreateRace(7)\n"
                           "m.SelectRace(7)\n"
                           "m.LoadRaceData('shape.msm')\n"
                           "m.RegisterAttachingBoneName(1, 'equip_right')\n"
                           "m.RegisterMotionMode(chr.MOTION_MODE_GENERAL)\n"
                           "m.RegisterMotionData(chr.MOTION_MODE_GENERAL, chr.MOTION_WAIT, 'wait.msa', 250)\n"
                           "m.RegisterCacheMotionData(chr.MOTION_MODE_GENERAL, chr.MOTION_RUN, 'run.msa')\n"
                           "m.RegisterNormalAttack(chr.MOTION_MODE_GENERAL, chr.MOTION_NORMAL_ATTACK)\n"
                           "m.ReserveComboAttack(chr.MOTION_MODE_GENERAL, 1)\n"
                           "m.RegisterComboAttack(chr.MOTION_MODE_GENERAL, 0, chr.MOTION_COMBO_ATTACK_1)\n"
                           "m.SetMotionRandomWeight(chr.MOTION_MODE_GENERAL, chr.MOTION_WAIT, 0, 100)\n"));
    // Race 7, selected by the script, is read back through the C++ manager to confirm the script
    // calls reached it.
    CRaceData* race = m_races.GetSelectedRaceDataPointer();
    ASSERT_NE(race, nullptr);
    const char* bone = nullptr;
    EXPECT_TRUE(race->GetAttachingBoneName(1, &bone));
    EXPECT_STREQ(bone, "equip_right");
    CRaceData::SMotionModeData* mode = nullptr;
    ASSERT_TRUE(race->GetMotionModeDataPointer(MOTION_MODE_GENERAL, &mode));
    // WAIT came from RegisterMotionData and RUN from RegisterCacheMotionData; both end up in the
    // same motion map.
    EXPECT_EQ(mode->MotionVectorMap.count(MOTION_WAIT), 1u);
    EXPECT_EQ(mode->MotionVectorMap.count(MOTION_RUN), 1u);
    uint16_t attack = 0;
    EXPECT_TRUE(race->GetNormalAttackIndex(MOTION_MODE_GENERAL, &attack));
    EXPECT_EQ(attack, MOTION_NORMAL_ATTACK);
    // A motion that was never registered has no weight to set.
    EXPECT_EQ(Eval("m.SetMotionRandomWeight(chr.MOTION_MODE_GENERAL, chr.MOTION_DEAD, 0, 50)"),
              "None <exceptions.RuntimeError: Failed to SetMotionRandomWeight>");
    // All three parts of the tuple are evaluated. A missing .msm file only logs an error.
    // SetRaceHeight with a single argument returns None with no pending error, unlike the chrmgr
    // calls that raise.
    EXPECT_EQ(Eval("(m.LoadRaceData('missing.msm'), chr.SetRaceHeight(7, 150.0), chr.SetRaceHeight(8))"),
              "(None, None, None)");
    // The logged path is the SetPathName folder joined to the file name.
    EXPECT_NE(m_errors.Text().find("Failed to load race data : " + folder + "missing.msm"), std::string::npos);
    EXPECT_EQ(m_races.GetRaceHeight(7), 150.0f);
    // A non-numeric race still raises a TypeError, so only a short argument list is tolerated.
    EXPECT_EQ(Eval("chr.SetRaceHeight('x')"), "<exceptions.TypeError>");
}

// Out-of-range name-color indexes (41, -1) and effect numbers (-1, and 317, one past EFFECT_HEALER
// at 316) are ignored and return None. The effect numbers also log an error.
TEST_F(CharacterModulesTest, TablesRefuseIndexesOutsideThem) {
    EXPECT_EQ(Eval("(m.RegisterNameColor(7, 255, 0, 0), m.RegisterNameColor(41, 1, 2, 3), "
                   "m.RegisterNameColor(-1, 1, 2, 3), m.RegisterTitleColor(9, 1, 2, 3), "
                   "m.RegisterTitlePrestigeColor(20, 1, 2, 3), m.RegisterEffect(-1, '', 'a.mse'), "
                   "m.RegisterCacheEffect(317, '', 'a.mse'), m.RegisterEffect(5, 'bone', 'a.mse'))"),
              "(None, None, None, None, None, None, None, None)");
    // The 0–255 channels become 0.0–1.0 floats with alpha 1: 255, 0, 0 gives 1.0, 0.0, 0.0, 1.0.
    EXPECT_EQ(InstanceNameRules::GetIndexedNameColor(7), (InstanceNameRules::SColor{1.0f, 0.0f, 0.0f, 1.0f}));
    // An index that was refused keeps the default white.
    EXPECT_EQ(InstanceNameRules::GetIndexedNameColor(41), InstanceNameRules::kWhite);
    const std::string errors = m_errors.Text();
    EXPECT_NE(errors.find("effect number out of range [-1]"), std::string::npos);
    EXPECT_NE(errors.find("effect number out of range [317]"), std::string::npos);
    // Effect 5 was in range, so its bone name is stored.
    EXPECT_EQ(CInstanceBase::GetEffectBone(5), "bone");

    // SetDustGap and SetHorseDustGap are only checked to run without raising.
    ASSERT_TRUE(
        m_host.Run("m.RegisterTitleName(3, 'Fair')\nm.RegisterTitlePrestigeName(2, 'Baron')\n"
                   "m.SetDustGap(250)\nm.SetHorseDustGap(300)\n"));
    EXPECT_EQ(InstanceNameRules::GetTitleName(3), "Fair");
    EXPECT_EQ(InstanceNameRules::GetPrestigeName(2), "Baron");
}

TEST_F(CharacterModulesTest, DirectionLinesToggleFromShown) {
    // The flag is set to hidden first so the outcome of each toggle is known.
    CActorInstance::ShowDirectionLine(false);
    ASSERT_TRUE(m_host.Run("m.ToggleDirectionLine()\n"));
    EXPECT_TRUE(CActorInstance::IsShowDirectionLine());
    ASSERT_TRUE(m_host.Run("m.ToggleDirectionLine()\n"));
    EXPECT_FALSE(CActorInstance::IsShowDirectionLine());
}

TEST_F(CharacterModulesTest, ChrRacesAndMethodsThatDoNothing) {
    // Sex follows the race number, so races 0–9 give the listed pattern.
    EXPECT_EQ(Eval("[chr.RaceToSex(r) for r in range(10)]"), "[1, 0, 1, 0, 0, 1, 0, 1, 1, 0]");
    // A bad argument to RaceToJob gives None, and the Eval string shows no pending error with it.
    EXPECT_EQ(Eval("([chr.RaceToJob(r) for r in (0, 5, 8, 9)], chr.RaceToJob('x'))"), "([0, 1, 4, 0], None)");
    // Every one of these returns None, even when given bad or missing arguments.
    EXPECT_EQ(Eval("(chr.Refresh(), chr.AttachEffectByID(1, 'a', 2, 3), chr.AttachEffectByName(1, 'b'), "
                   "chr.LookAt(1, 2), chr.SetMoveSpeed('x'), chr.SetAttackSpeed())"),
              "(None, None, None, None, None, None)");
}

TEST_F(CharacterModulesTest, PetNamesOf4To12BytesAreRequested) {
    // The recorder collects what the module sends for as long as it exists.
    testsupport::RecordingGameSenders senders;
    // Names of 3 and 13 bytes are dropped without sending anything. Only the 4-byte and 12-byte
    // names go out, as the sent list shows.
    EXPECT_EQ(Eval("[chr.RequestPetName(n) for n in ('abc', 'abcd', 'x' * 12, 'x' * 13)]"), "[None, None, None, None]");
    EXPECT_EQ(senders.sent, (std::vector<std::string>{"pet name abcd", "pet name " + std::string(12, 'x')}));
}

TEST_F(CharacterModulesTest, ConstantCountsAndValues) {
    ASSERT_TRUE(m_host.Run("import chrmgr as chrmgr_\n"));
    // Counts the module attributes whose names start in upper case and whose values are ints, so
    // adding or removing a constant changes these totals.
    EXPECT_EQ(Eval("len([k for k in dir(chrmgr_) if k[0].isupper() and isinstance(getattr(chrmgr_, k), int)])"), "74");
    EXPECT_EQ(Eval("len([k for k in dir(chr) if k[0].isupper() and isinstance(getattr(chr, k), int)])"), "170");
    EXPECT_EQ(Eval("(m.NAMECOLOR_MOB, m.NAMECOLOR_EXTRA, m.EFFECT_DUST, m.EFFECT_HEALER, m.EFEKT_BOSSA)"),
              "(7, 31, 0, 316, 313)");
    EXPECT_EQ(Eval("(chr.PLAYER_NAME_MAX_LEN, chr.MOTION_SPAWN, chr.MOTION_DIG, chr.MOTION_MODE_BOW_SPECIAL, "
                   "chr.DIR_NORTHWEST, chr.INSTANCE_TYPE_PLAYER, chr.PART_SASH, chr.AFFECT_BLEEDING, "
                   "chr.NEW_AFFECT_ATT_SPEED_SLOW)"),
              "(12, 25, 329, 19, 7, 6, 5, 44, 558)");
}

}  // namespace
}  // namespace instancetest
