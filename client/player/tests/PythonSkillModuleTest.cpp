// The "skill" module from Python 2.7 scripts, one table of calls per family of methods. Each
// call's outcome is its repr() and the error it raised (RuntimeErrors with their text).
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/PythonSkillModule.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/script/ScriptHandle.h"
#include "tests/support/ScriptCases.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TempFolder.h"

namespace {

using SRecord = CPythonSkill::SSkillRecord;

// Index 0 is the skill's own icon, and 1 to 3 are the icons of grades 0 to 2. TearDown drops the
// script handles of exactly these names.
const char* const kImages[] = {"skill/icon.sub", "skill/g0.sub", "skill/g1.sub", "skill/g2.sub"};

// SetUp registers four skills from key text, then edits each stored record in place through the
// reference Add returns, so the scripts see fields the short key text never sets. The host is
// declared last, so it is built after the resource manager, skill table and player that the
// scripts read.
class SkillModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets GetResourcePointer turn each ".sub" name in kImages into a sub-image.
        resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
        // Slash: the plain active skill with names, texts, formulas and icons.
        SRecord& slash = Add(1, "Slash");
        slash.iconFileName = "skill/x/slash.sub";
        slash.description = "Cuts.";
        slash.conditions = {"c0", "c1"};
        // One affect whose text takes the minimum and the maximum: with k = 3.0 the formulas give
        // 3 and 6, so it reads "Hit 3-6".
        slash.affects = {{"Hit %.0f-%.0f", "k", "k*2"}};
        // As traced in Formulas: the cool time is 10-4 = 6, the need SP is 3*2 = 6 and the
        // duration is 0.5*100 = 50. No continuation-SP formula is set, so that value reads 0.
        slash.coolTimeFormula = "10-k";
        slash.needSPFormula = "k*2";
        slash.durationFormula = "k*100";
        slash.maxLevel = 40;
        slash.levelUpPoint = 2;
        // These two bits make IsToggleSkill and IsStandingSkill answer 1, while IsUseHPSkill
        // answers 0.
        slash.attributes = CPythonSkill::SKILL_ATTRIBUTE_TOGGLE | CPythonSkill::SKILL_ATTRIBUTE_STANDING_SKILL;
        slash.iconImage = Image(0);
        // Grades 0 to 2 get the names g0 to g2, the images kImages[1] to kImages[3], and the
        // motion indexes 60 to 62 that GetGradeData reports.
        for (int grade = 0; grade < 3; ++grade) {
            slash.grades[grade].name = "g" + std::to_string(grade);
            slash.grades[grade].iconImage = Image(grade + 1);
            slash.grades[grade].motionIndex = static_cast<uint16_t>(60 + grade);
        }
        // Guard: needs Slash at level 10 and character level 30; a new affect with a random range.
        SRecord& guard = Add(2, "Guard");
        guard.requiredSkillLevel = 10;
        guard.requiredSkillName = "Slash";
        // One stat requirement, stat 1 at 30, so GetNeedCharacterLevel(2) reports 30. In the
        // requirement test, player status 1 at 30 passes while 29 does not.
        guard.statRequirements = {{1, 30}};
        // With k = 2.0, the random term's bounds 2 and 5 give the range 4.0 to 10.0 that
        // GetNewAffectData reports.
        guard.newAffects = {{"Def", "irandom(2, 5)*k"}};
        // Lost: its required skill is not in the table.
        SRecord& lost = Add(3, "Lost");
        lost.requiredSkillLevel = 5;
        lost.requiredSkillName = "Nothing";
        // Passive makes CanUseSkill(4) answer 0, and with the level-up bit CanLevelUpSkill(4, 0)
        // answers 0 too.
        Add(4, "Aura").attributes =
            CPythonSkill::SKILL_ATTRIBUTE_PASSIVE | CPythonSkill::SKILL_ATTRIBUTE_CANNOT_LEVEL_UP;
        ASSERT_TRUE(host.Run("import skill as s\n"));
    }
    // The handles go before the resource map is destroyed, so none outlives the image it names.
    // The skill table is cleared as well, since its records point at those images.
    void TearDown() override {
        for (const char* name : kImages) CScriptHandleTable::RemoveObject(CGraphicImage::Find(name));
        skills.ClearSkillTable();
        resources.__DestroyResourceMap();
    }

    // Builds a minimal active-skill key text with the given name and the common icon file name,
    // registers it under the index, and hands back the stored record for the caller to fill. Every
    // skill therefore has the same icon name.
    SRecord& Add(uint32_t index, const std::string& name) {
        const std::string file = "type\tactive\nname\t\"" + name + "\"\niconfilename\t\"skill/x/slash.sub\"\n";
        EXPECT_TRUE(skills.RegisterSkillFromMemory(index, "key.txt", file.data(), file.size()));
        SRecord* record = nullptr;
        EXPECT_TRUE(skills.GetSkillData(index, &record));
        return *record;
    }
    // Returns the resource manager's image for kImages[i], cast to the image type the records
    // hold.
    CGraphicImage* Image(int i) { return static_cast<CGraphicImage*>(resources.GetResourcePointer(kImages[i])); }
    // The handle the scripts get for an image.
    std::string Handle(int i) { return std::to_string(CScriptHandleTable::Add(Image(i))) + "L"; }

    // Every case table here runs through RunScriptCases under the one name
    // skill.IsSkillRequirement. Only the case for skill 3 sets the third field, with that
    // function's message.
    static void RunCases(const SScriptCase* cases, size_t count) {
        RunScriptCases(cases, count, "skill.IsSkillRequirement");
    }

    CResourceManager resources;
    CPythonSkill skills;
    // The player whose skill slots, skill levels and status the requirement checks read; only
    // RequirementsWithTheirDefaults changes it.
    CPythonPlayer player;
    testsupport::ScriptHost host{initskill};
};

TEST_F(SkillModuleTest, NamesAndGrades) {
    // Each case pairs a script expression with its outcome: the repr, then any error. A missing
    // skill gives None with a RuntimeError naming the index, and a wrong argument count or type
    // gives a TypeError alone. Type 1 comes from the active type in the key text, and the level
    // limit was never set, so it reads 0.
    const SScriptCase cases[] = {
        {"len([n for n in dir(s) if type(getattr(s, n)) is int])", "10", nullptr},
        {"(s.SKILL_TYPE_HORSE, s.SKILL_GRADE_STEP_COUNT, s.SKILL_GRADEGAP, s.SKILL_EFFECT_COUNT)", "(4, 20, 25, 4)",
         nullptr},
        // Grades 0..2 have their own names; any other grade gives the skill's.
        {"(s.GetSkillName(1), s.GetSkillName(1, 5), s.GetSkillName(1, -1), s.GetSkillName(1, 1))",
         "('Slash', 'Slash', 'Slash', 'g1')", nullptr},
        {"s.GetSkillName(9)", "None <exceptions.RuntimeError: skill.GetSkillName - Failed to find skill by 9>",
         nullptr},
        {"s.GetSkillName()", "<exceptions.TypeError>", nullptr},
        {"s.GetSkillName('x')", "<exceptions.TypeError>", nullptr},
        {"(s.GetSkillType(1), s.GetSkillMaxLevel(1), s.GetSkillLevelUpPoint(1), s.GetSkillLevelLimit(1))",
         "(1, 40, 2, 0)", nullptr},
        {"s.GetSkillType(-1)", "None <exceptions.RuntimeError: skill.GetSkillType - Failed to find skill by -1>",
         nullptr},
        {"(s.IsToggleSkill(1), s.IsStandingSkill(1), s.IsUseHPSkill(1), s.CanUseSkill(1), s.CanUseSkill(4))",
         "(1, 1, 0, 1, 0)", nullptr},
        // The grade's motion index; grades past 2, negative ones included, are refused.
        {"(s.GetGradeData(1, 0), s.GetGradeData(1, 2))", "(60, 62)", nullptr},
        {"s.GetGradeData(1, 3)", "None <exceptions.RuntimeError: Strange grade index [3]>", nullptr},
        {"s.GetGradeData(1, -1)", "None <exceptions.RuntimeError: Strange grade index [-1]>", nullptr},
        {"s.GetGradeData(9, 0)", "None <exceptions.RuntimeError: skill.GetGradeData - Failed to find skill by 9>",
         nullptr},
        {"s.GetGradeData(1)", "<exceptions.TypeError>", nullptr},
        // The table stays: the two loaders have no effect.
        {"(s.LoadSkillData(), s.ClearSkillData(), s.GetSkillName(1))", "(None, None, 'Slash')", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(SkillModuleTest, Descriptions) {
    // Condition index 1 of the two gives 'c1', while index 2 past the end and index -1 give None
    // with no error. Any affect index but 0 behaves the same way. The affect text is filled in
    // with k = 3.0.
    const SScriptCase cases[] = {
        {"(s.GetSkillDescription(1), s.GetSkillConditionDescriptionCount(1), s.GetSkillAffectDescriptionCount(1))",
         "('Cuts.', 2, 1)", nullptr},
        {"(s.GetSkillConditionDescription(1, 1), s.GetSkillConditionDescription(1, 2), "
         "s.GetSkillConditionDescription(1, -1))",
         "('c1', None, None)", nullptr},
        {"s.GetSkillConditionDescription(9, 0)",
         "None <exceptions.RuntimeError: skill.GetSkillConditionDescription() - Failed to find skill by 9>", nullptr},
        {"(s.GetSkillAffectDescription(1, 0, 3.0), s.GetSkillAffectDescription(1, 1, 3.0), "
         "s.GetSkillAffectDescription(1, -1, 3.0))",
         "('Hit 3-6', None, None)", nullptr},
        {"s.GetSkillAffectDescription(1, 0)", "<exceptions.TypeError>", nullptr},
        {"s.GetSkillDescription(9)",
         "None <exceptions.RuntimeError: skill.GetSkillDescription - Failed to find skill by 9>", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(SkillModuleTest, Formulas) {
    // A missing skill raises the same kind of RuntimeError from each formula getter, and
    // GetDuration without its power is a TypeError.
    const SScriptCase cases[] = {
        {"(s.GetSkillCoolTime(1, 4.0), s.GetSkillNeedSP(1, 3.0), s.GetSkillContinuationSP(1, 3.0), "
         "s.GetDuration(1, 0.5))",
         "(6, 6, 0, 50)", nullptr},
        {"s.GetSkillNeedSP(9, 1.0)", "None <exceptions.RuntimeError: skill.GetSkillNeedSP Failed to find skill by 9>",
         nullptr},
        {"s.GetSkillCoolTime(9, 1.0)",
         "None <exceptions.RuntimeError: skill.GetSkillCoolTime - Failed to find skill by 9>", nullptr},
        {"s.GetDuration(1)", "<exceptions.TypeError>", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(SkillModuleTest, IconsAndInstances) {
    // The "L" is the suffix Python 2 puts on the repr of a long.
    const std::string icon = Handle(0);
    const std::string grade0 = Handle(1);
    const std::string grade2 = Handle(3);
    // Grades -3 and 0 give grade 0's image; grades 2 and 7 give grade 2's.
    const std::string clamped = "(" + grade0 + ", " + grade0 + ", " + grade2 + ", " + grade2 + ")";
    // A missing skill gives an empty icon name and handle 0 from both image getters with no error,
    // while the instance getters raise.
    const SScriptCase cases[] = {
        {"(s.GetIconName(1), s.GetIconName(9), s.GetIconImage(9), s.GetIconImageNew(9, 0))",
         "('skill/x/slash.sub', '', 0, 0)", nullptr},
        {"s.GetIconImage(1)", icon.c_str(), nullptr},
        // The grade is clamped to 0..2.
        {"(s.GetIconImageNew(1, -3), s.GetIconImageNew(1, 0), s.GetIconImageNew(1, 2), s.GetIconImageNew(1, 7))",
         clamped.c_str(), nullptr},
        {"s.GetIconInstance(9)", "None <exceptions.RuntimeError: skill.GetIconInstance - Failed to find skill by 9>",
         nullptr},
        {"s.GetIconInstanceNew(9, 0)",
         "None <exceptions.RuntimeError: skill.GetIconInstanceNew - Failed to find skill by 9>", nullptr},
        {"s.GetIconImageNew(1)", "<exceptions.TypeError>", nullptr},
        // An instance goes back once; its handle then names nothing.
        {"[s.DeleteIconInstance(h) for h in (s.GetIconInstance(1), s.GetIconInstanceNew(1, 9))]", "[None, None]",
         nullptr},
        {"s.DeleteIconInstance(s.GetIconInstance(1)) or s.DeleteIconInstance(s.GetIconInstance(1))", "None", nullptr},
        {"s.DeleteIconInstance(0)", "<exceptions.TypeError>", nullptr},
    };
    RunCases(cases, std::size(cases));
    // A handle kept in a script variable shows what the one-line cases cannot: after it is
    // deleted, the same handle is refused with a TypeError.
    ASSERT_TRUE(host.Run("h = s.GetIconInstanceNew(1, 7)\ns.DeleteIconInstance(h)\n"));
    EXPECT_EQ(testsupport::EvalOutcome("s.DeleteIconInstance(h)"), "<exceptions.TypeError>");
}

// Skill 3 names a skill missing from the table, so its check answers 0 with a message instead of
// raising. Slash levels up from 39 but not from its maximum of 40. Aura answers 0 to
// CanLevelUpSkill while IsLevelUpSkill answers 1.
TEST_F(SkillModuleTest, RequirementsWithTheirDefaults) {
    // Without the required skill in a slot the requirement holds and counts 0.
    const SScriptCase before[] = {
        {"(s.IsSkillRequirement(2), s.CheckRequirementSueccess(2), s.IsSkillRequirement(1))", "(0, 1, 0)", nullptr},
        {"(s.GetSkillRequirementData(2), s.GetSkillRequirementData(3), s.GetSkillRequirementData(1))",
         "(('Slash', 5), ('None', 0), ('None', 0))", nullptr},
        {"s.IsSkillRequirement(3)", "0",
         "skill.IsSkillRequirement - Failed to find skill : [3/Lost] can't find [Nothing]"},
        {"(s.GetSkillRequireStatCount(1), s.GetSkillRequireStatCount(2), s.GetNeedCharacterLevel(2), "
         "s.GetNeedCharacterLevel(1))",
         "(0, 1, 30, 0)", nullptr},
        {"(s.GetSkillRequireStatData(2, 0), s.GetSkillRequireStatData(2, 1), s.GetSkillRequireStatData(2, -1))",
         "((1, 30), (0, 0), (0, 0))", nullptr},
        {"(s.CanLevelUpSkill(1, 39), s.CanLevelUpSkill(1, 40), s.CanLevelUpSkill(4, 0), s.IsLevelUpSkill(4))",
         "(1, 0, 0, 1)", nullptr},
        {"s.CanLevelUpSkill(9, 0)", "None <exceptions.RuntimeError: skill.CanLevelUpSkill - Failed to find skill by 9>",
         nullptr},
        {"s.IsSkillRequirement(9)",
         "None <exceptions.RuntimeError: skill.IsSkillRequirement - Failed to find skill by 9>", nullptr},
        {"s.CheckRequirementSueccess(9)",
         "None <exceptions.RuntimeError: skill.CheckRequirementSueccess - Failed to find skill by 9>", nullptr},
        {"s.CanLevelUpSkill(2)", "<exceptions.TypeError>", nullptr},
    };
    RunCases(before, std::size(before));

    // Slash held at level 3: the requirement fails; at level 12, or mastered, it holds and the
    // character level decides.
    player.SetSkill(4, 1);
    player.SetSkillLevel(1, 0, 3);
    player.SetStatus(1, 30);
    // With Slash at 3, below the 10 required, IsSkillRequirement returns that 10 and both checks
    // fail.
    const SScriptCase low[] = {
        {"(s.IsSkillRequirement(2), s.CheckRequirementSueccess(2), s.CanLevelUpSkill(2, 0))", "(10, 0, 0)", nullptr},
    };
    RunCases(low, std::size(low));
    // With the second argument at 1, the same level 3 passes, and status 1 at 30 then lets skill 2
    // level up.
    player.SetSkillLevel(1, 1, 3);
    EXPECT_EQ(testsupport::EvalOutcome("(s.CheckRequirementSueccess(2), s.CanLevelUpSkill(2, 0))"), "(1, 1)");
    // At level 12 the skill requirement passes, but status 1 at 29 is below the 30 needed, so the
    // level-up is refused.
    player.SetSkillLevel(1, 0, 12);
    player.SetStatus(1, 29);
    EXPECT_EQ(testsupport::EvalOutcome("(s.CheckRequirementSueccess(2), s.CanLevelUpSkill(2, 0))"), "(1, 0)");
}

TEST_F(SkillModuleTest, NewAffects) {
    // Skill 1 exists but has no new affects, so index 0 there is a strange index rather than a
    // missing skill. The expected text keeps the message's leading space.
    const SScriptCase cases[] = {
        {"(s.GetNewAffectDataCount(1), s.GetNewAffectDataCount(2))", "(0, 1)", nullptr},
        // The random function at its lower and at its upper bound.
        {"s.GetNewAffectData(2, 0, 2.0)", "('Def', 4.0, 10.0)", nullptr},
        {"s.GetNewAffectData(1, 0, 2.0)",
         "None <exceptions.RuntimeError:  skill.GetNewAffectData - Strange AffectIndex 0>", nullptr},
        {"s.GetNewAffectData(2, -1, 2.0)",
         "None <exceptions.RuntimeError:  skill.GetNewAffectData - Strange AffectIndex -1>", nullptr},
        {"s.GetNewAffectData(9, 0, 2.0)",
         "None <exceptions.RuntimeError: skill.GetNewAffectData - Failed to find skill by 9>", nullptr},
        {"s.GetNewAffectData(2, 0)", "<exceptions.TypeError>", nullptr},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(SkillModuleTest, KeyFilesAndTheDump) {
    // The path in the error is the SetPathName prefix joined to the file name, and the SetPathName
    // call itself returns None.
    const SScriptCase cases[] = {
        {"(s.SetPathName('d:/skills/'), s.RegisterSkill(7, 'missing.txt'))",
         "(None, None) <exceptions.RuntimeError: skill.RegisterSkill - Failed to find skill data file : 7, "
         "d:/skills/missing.txt>",
         nullptr},
        {"s.RegisterSkill(7)", "<exceptions.TypeError>", nullptr},
        {"s.SetPathName(3)", "<exceptions.TypeError>", nullptr},
    };
    RunCases(cases, std::size(cases));
    // TEST() writes test.txt into the current folder. The folder is switched only inside the
    // block, and the file's text must match MakeTestDump.
    testsupport::TempFolder folder;
    {
        testsupport::ScopedCurrentFolder current(folder.Path());
        EXPECT_EQ(testsupport::EvalOutcome("s.TEST()"), "None");
    }
    EXPECT_EQ(folder.Read("test.txt"), skills.MakeTestDump());
}

}  // namespace
