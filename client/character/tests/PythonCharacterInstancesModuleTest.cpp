// The chr and chrmgr methods that work on characters, through the script host, over the
// character manager and the fixture race.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/character/PythonCharacterManager.h"
#include "client/character/PythonCharacterManagerModule.h"
#include "client/character/PythonCharacterModule.h"
#include "client/character/tests/InstanceTestSupport.h"
#include "tests/support/ScriptHost.h"
#include "world/actor/tests/ActorScene.h"

namespace instancetest {
namespace {

// The host is built with both module initialisers, and each test imports chr and chrmgr (as m).
// Script calls then act on m_manager, which the tests inspect directly.
class CharacterInstancesModuleTest : public InstanceTest {
protected:
    CharacterInstancesModuleTest() { EXPECT_TRUE(m_host.Run("import chr, chrmgr as m\n")); }
    ~CharacterInstancesModuleTest() override {
        // The manager is reset first, so it is gone before ResetTables runs and before the host is
        // torn down. Without this, member order would destroy the host first.
        m_manager.reset();
        InstanceNameRules::ResetTables();
    }

    // repr() of the answer and the error it left pending.
    static std::string Eval(const std::string& expression) { return testsupport::EvalOutcome(expression); }

    // Declared before m_host, so the manager exists when the host is built and the import runs.
    std::unique_ptr<CPythonCharacterManager> m_manager = std::make_unique<CPythonCharacterManager>();
    testsupport::ScriptHost m_host{initchr, initchrmgr};
};

// With no instance at VID 9 and nothing selected, getters answer fixed defaults such as -100
// positions, a 'None' name by VID, 0 for GetName and -1 picks. Setters return None. SetMovingSpeed
// raises RuntimeError when there is no main character or when the speed is negative.
TEST_F(CharacterInstancesModuleTest, WithoutAnInstanceEachMethodAnswersItsDefault) {
    const struct {
        const char* call;
        const char* outcome;
    } cases[] = {
        {"chr.GetVirtualNumber(9)", "6"},
        {"chr.GetInstanceType(9)", "6"},
        {"chr.GetPixelPosition(9)", "(-100, -100, -100)"},
        {"chr.GetNameByVID(9)", "'None'"},
        {"chr.GetGuildID(9)", "0"},
        {"chr.HasInstance(9)", "0"},
        {"chr.IsEnemy(9)", "0"},
        {"chr.IsStone(9)", "0"},
        {"chr.GetProjectPosition(9, 100)", "(-100, -100)"},
        {"chr.GetRotation()", "0.0"},
        {"chr.GetRace()", "0"},
        {"chr.GetName()", "0"},
        {"chr.GetBoundBoxOnlyXY()", "(0.0, 0.0, 0.0, 0.0)"},
        {"chr.testGetPKData()", "(0, 4)"},
        {"chr.Pick()", "-1"},
        {"m.GetPickedVID()", "-1"},
        {"m.IsPossibleEmoticon(-1)", "0"},
        {"(chr.SetRace(0), chr.Hide(), chr.SetRotation(10.0), chr.FaintTest(), chr.Select(9), chr.Unselect(9))",
         "(None, None, None, None, None, None)"},
        {"m.GetVIDInfo(9)", "'VID 9 (isRegistered=0, isAlive=0, isDead=0) '"},
        {"m.SetMovingSpeed(50)", "None <exceptions.RuntimeError: MainCharacter has not selected!>"},
        {"m.SetMovingSpeed(-1)", "None <exceptions.RuntimeError: MovingSpeed < 0>"},
    };
    // Eval gives the repr plus any pending error, so a raising call prints as "None <exception>".
    for (const auto& c : cases) EXPECT_EQ(Eval(c.call), c.outcome) << c.call;
}

// Calls with the wrong count or types of arguments: the eleven in `silent` return None with no
// error pending, while the six in `raising` leave a TypeError.
TEST_F(CharacterInstancesModuleTest, BadArgumentsAnswerNoneButForFourTypeErrors) {
    const char* const silent[] = {
        "chr.CreateInstance('x')",      "chr.CreateInstance(5, [1])",
        "chr.SelectInstance()",         "chr.SetRace('x')",
        "chr.SetPixelPosition(1)",      "chr.PushOnceMotion(1, 'x')",
        "chr.GetPixelPosition()",       "chr.SetRotation('x')",
        "chr.SetAddRenderMode(1, 1.0)", "chr.testSetAddRenderMode(1)",
        "chr.GetProjectPosition(1)",
    };
    for (const char* call : silent) EXPECT_EQ(Eval(call), "None") << call;
    const char* const raising[] = {
        "chr.SetRaceHeight('x')",
        "chr.WeaponTraceSetTexture(1)",
        "chr.MoveToDestPosition(1, 2)",
        "chr.testSetRideMan('a', 1)",
        "m.SetAffect(1, 2)",
        "m.ShowPointEffect('x', 1)",
    };
    for (const char* call : raising) EXPECT_EQ(Eval(call), "<exceptions.TypeError>") << call;
}

// A script builds race 7 from the fixture folder with a motion mode, wait, walk and run motions, a
// dust effect and a PC name colour. It then makes VID 5 at (100, 200), names it, gives it the race
// and turns it.
TEST_F(CharacterInstancesModuleTest, AScriptBuildsARaceMakesACharacterAndMovesIt) {
    const std::string folder = kFolder;
    ASSERT_TRUE(m_host.Run("m.SetPathName('" + folder + "')\n" + "m.RegisterRaceName(7, '#" + folder + "')\n" +
                           "m.CreateRace(7)\n"
                           "m.SelectRace(7)\n"
                           "m.LoadRaceData('shape.msm')\n"
                           "m.RegisterMotionMode(chr.MOTION_MODE_GENERAL)\n"
                           "m.RegisterMotionData(chr.MOTION_MODE_GENERAL, chr.MOTION_WAIT, 'wait.msa')\n"
                           "m.RegisterMotionData(chr.MOTION_MODE_GENERAL, chr.MOTION_WALK, 'run.msa')\n"
                           "m.RegisterMotionData(chr.MOTION_MODE_GENERAL, chr.MOTION_RUN, 'run.msa')\n"
                           "m.RegisterEffect(m.EFFECT_DUST, '', 'd:/dorn work/effect/dust.mse')\n"
                           "m.RegisterNameColor(m.NAMECOLOR_PC, 10, 20, 30)\n"
                           "chr.CreateInstance(5, {'x': 100, 'y': 200})\n"
                           "chr.SelectInstance(5)\n"
                           "chr.SetNameString('Walker')\n"
                           "chr.SetRace(7)\n"
                           "chr.SetRotation(90.0)\n"));
    CInstanceBase* instance = m_manager->GetInstancePtr(5);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetRace(), 7u);
    // The instance holds the script's angle plus 180: 90 reads as 270 here but as 90 through
    // chr.GetRotation.
    EXPECT_FLOAT_EQ(instance->GetRotation(), 270.0f);
    EXPECT_EQ(Eval("(chr.GetName(), chr.GetRace(), chr.GetNameByVID(5), chr.HasInstance(5), chr.GetRotation())"),
              "('Walker', 7, 'Walker', 1, 90.0)");
    EXPECT_EQ(Eval("chr.GetPixelPosition(5)[:2]"), "(100.0, 200.0)");
    EXPECT_EQ(Eval("m.GetVIDInfo(5)"), "'VID 5 (isRegistered=1, isAlive=1, isDead=0) pos=(100, 200)'");

    // Turning: 0 sets 180 but blends to 0.
    ASSERT_TRUE(m_host.Run("chr.SetRotation(0.0)\n"));
    EXPECT_FLOAT_EQ(instance->GetRotation(), 180.0f);
    ASSERT_TRUE(m_host.Run("chr.BlendRotation(90.0, 0.5)\n"));
    EXPECT_FLOAT_EQ(instance->GetGraphicThingInstanceRef().GetTargetRotation(), 270.0f);
    ASSERT_TRUE(m_host.Run("chr.BlendRotation(0.0, 0.5)\n"));
    EXPECT_FLOAT_EQ(instance->GetGraphicThingInstanceRef().GetTargetRotation(), 0.0f);

    // Sets the position with z 5, then plays the wait motion once on the selected instance.
    ASSERT_TRUE(m_host.Run("chr.SetPixelPosition(300, 400, 5)\nchr.PushOnceMotion(chr.MOTION_WAIT)\n"));
    EXPECT_EQ(Eval("chr.GetPixelPosition(5)"), "(300.0, 400.0, 5.0)");
    EXPECT_EQ(Eval("m.SetMovingSpeed(-1)"), "None <exceptions.RuntimeError: MovingSpeed < 0>");
    EXPECT_EQ(Eval("m.SetMovingSpeed(150)"), "None");
    // A speed of 150 becomes a ratio of 1.5, that is 150 over 100.
    EXPECT_FLOAT_EQ(instance->GetMoveSpeedRatio(), 1.5f);

    // After deletion nothing is selected, so GetName falls back to 0.
    EXPECT_EQ(Eval("(chr.DeleteInstance(5), chr.HasInstance(5), chr.GetName())"), "(None, 0, 0)");
}

TEST_F(CharacterInstancesModuleTest, RenderModesByVidAndPointEffectIndexes) {
    ASSERT_TRUE(
        m_host.Run("chr.CreateInstance(3, {})\n"
                   "chr.testSetAddRenderMode(3, 0x00336699)\n"));
    // The low three bytes of 0x00336699 become the add colour's red, green and blue over 255, with
    // alpha 1.
    CInstanceBase* instance = m_manager->GetInstancePtr(3);
    ASSERT_NE(instance, nullptr);
    const D3DXCOLOR color = ActorInstanceTestAccess::GetAddColor(instance->GetGraphicThingInstanceRef());
    EXPECT_EQ(color, D3DXCOLOR(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f));
    // Indexes 255 and -1 return None and register nothing, so index 254 still has id 0.
    EXPECT_EQ(Eval("(m.RegisterPointEffect(255, 'a.mse'), m.RegisterPointEffect(-1, 'a.mse'))"), "(None, None)");
    EXPECT_EQ(m_manager->GetPointEffectID(254), 0u);
}

}  // namespace
}  // namespace instancetest
