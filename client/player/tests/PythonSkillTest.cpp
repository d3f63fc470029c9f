// The skill record's answers, its formulas and its affect descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "client/base/AppModuleValues.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Locale.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

using SSkillRecord = CPythonSkill::SSkillRecord;

// Sets the default code page for one test and puts the old one back.
class ScopedCodePage {
public:
    // Saves the current default before setting the new one, so the destructor can put it back.
    explicit ScopedCodePage(uint32_t codePage) : m_previous(GetDefaultCodePage()) { SetDefaultCodePage(codePage); }
    ~ScopedCodePage() { SetDefaultCodePage(m_previous); }

private:
    uint32_t m_previous;
};

// A record with one affect holding the text and both formulas, as the description tests need.
SSkillRecord WithAffect(const std::string& text, const std::string& minFormula, const std::string& maxFormula) {
    SSkillRecord record;
    record.affects.push_back({text, minFormula, maxFormula});
    return record;
}

// The record's own range counts until MELEE_ATTACK or CHARGE_ATTACK makes it MELEE_TARGET_RANGE,
// and PASSIVE makes CanUseSkill refuse.
TEST(PythonSkillTest, AttributeQueriesAndTheirExceptions) {
    SSkillRecord record;
    record.range = 900;
    EXPECT_EQ(record.GetTargetRange(), 900u);
    EXPECT_TRUE(record.CanUseSkill());
    record.attributes = CPythonSkill::SKILL_ATTRIBUTE_MELEE_ATTACK | CPythonSkill::SKILL_ATTRIBUTE_PASSIVE;
    EXPECT_EQ(record.GetTargetRange(), CPythonSkill::MELEE_TARGET_RANGE);
    EXPECT_FALSE(record.CanUseSkill());
    record.attributes = CPythonSkill::SKILL_ATTRIBUTE_CHARGE_ATTACK;
    EXPECT_EQ(record.GetTargetRange(), CPythonSkill::MELEE_TARGET_RANGE);

    // ARROW sets the sword's bit, so the bow's sub-type is refused; without the limitation
    // every weapon is fine, and a sub-type past the bits never is.
    uint32_t arrow = 0;
    ASSERT_TRUE(CPythonSkill::FindNeedWeapon("ARROW", arrow));
    record.needWeapons = arrow;
    // Without WEAPON_LIMITATION, sub-type 6 passes even though its bit is not in the mask.
    EXPECT_TRUE(record.CanUseWeaponType(6));
    record.attributes = CPythonSkill::SKILL_ATTRIBUTE_WEAPON_LIMITATION;
    EXPECT_FALSE(record.CanUseWeaponType(6));
    EXPECT_TRUE(record.CanUseWeaponType(0));
    EXPECT_FALSE(record.CanUseWeaponType(40));
    EXPECT_FALSE(record.IsNeedBow());
    record.needWeapons |= CPythonSkill::SKILL_NEED_WEAPON_BOW;
    EXPECT_TRUE(record.IsNeedBow());
}

// The grade motions are 60, 85, 110 and 135. With the upgrade switch off, every grade gives the
// record's 60. With it on, grades 2 and 3 give their own, and -1 and 4, outside the grades, fall
// back to 60. The switch is shared app state, so the old value is put back.
TEST(PythonSkillTest, GradeMotionsFollowTheUpgradeSwitch) {
    SSkillRecord record;
    record.motionIndex = 60;
    for (uint16_t grade = 0; grade < CPythonSkill::SKILL_EFFECT_COUNT; ++grade)
        record.grades[grade].motionIndex = static_cast<uint16_t>(60 + 25 * grade);
    SAppModuleValues& values = GetAppModuleValues();
    const int saved = values.skillEffectUpgradeEnable;
    values.skillEffectUpgradeEnable = 0;
    EXPECT_EQ(record.GetSkillMotionIndex(2), 60);
    values.skillEffectUpgradeEnable = 1;
    EXPECT_EQ(record.GetSkillMotionIndex(2), 110);
    EXPECT_EQ(record.GetSkillMotionIndex(3), 135);
    EXPECT_EQ(record.GetSkillMotionIndex(-1), 60);
    EXPECT_EQ(record.GetSkillMotionIndex(4), 60);
    values.skillEffectUpgradeEnable = saved;
}

// No formula gives 0. With power 3, k*2+1 gives 7. SkillPoint names the power too, so 0.5*10 gives
// 5. k/2 gives 1.5, cut to 1.
TEST(PythonSkillTest, FormulasTakeThePowerAndSaturate) {
    SSkillRecord record;
    EXPECT_EQ(record.GetSkillCoolTime(5.0f), 0u);  // no formula
    record.coolTimeFormula = "k*2+1";
    record.durationFormula = "SkillPoint*10";
    record.targetCountFormula = "k/2";
    EXPECT_EQ(record.GetSkillCoolTime(3.0f), 7u);
    EXPECT_EQ(record.GetDuration(0.5f), 5u);
    EXPECT_EQ(record.GetTargetCount(3.0f), 1u);  // 1.5 truncated

    // Results out of an integer's range give its limit; a formula that does not parse, 0.
    const struct {
        const char* formula;
        uint32_t unsignedValue;
        int32_t signedValue;
    } cases[] = {
        {"-5", 0, -5},
        {"100000*100000", std::numeric_limits<uint32_t>::max(), std::numeric_limits<int32_t>::max()},
        {"0-100000*100000", 0, std::numeric_limits<int32_t>::min()},
        {"4294967295.0*2", std::numeric_limits<uint32_t>::max(), std::numeric_limits<int32_t>::max()},
        {"3*(", 0, 0},
    };
    // The continuation SP is unsigned and the need SP signed. -5 gives 0 and -5. Ten billion, or
    // 4294967295.0 doubled, gives each type's maximum. Minus ten billion gives 0 and the signed
    // minimum. The unparsable 3*( gives 0 for both.
    for (const auto& c : cases) {
        record.continuationSPFormula = c.formula;
        record.needSPFormula = c.formula;
        EXPECT_EQ(record.GetContinuationSP(1.0f), c.unsignedValue) << c.formula;
        EXPECT_EQ(record.GetNeedSP(1.0f), c.signedValue) << c.formula;
    }
}

// The general table knows MinMWEP but not mtk, which only the minimum and maximum tables know; 3
// is no table at all.
TEST(PythonSkillTest, PointNamesOfTheThreeTables) {
    float value = -1.0f;
    EXPECT_TRUE(CPythonSkill::GetPointValue("MinMWEP", value, CPythonSkill::POINT_TABLE_GENERAL));
    EXPECT_TRUE(CPythonSkill::GetPointValue("mtk", value, CPythonSkill::POINT_TABLE_MINIMUM));
    EXPECT_FALSE(CPythonSkill::GetPointValue("mtk", value, CPythonSkill::POINT_TABLE_GENERAL));
    EXPECT_FALSE(CPythonSkill::GetPointValue("lv", value, 3));
    // Names are matched exactly; a "JeungJi" name is known and reads 0.
    EXPECT_FALSE(CPythonSkill::GetPointValue("Lv", value, CPythonSkill::POINT_TABLE_GENERAL));
    value = -1.0f;
    EXPECT_TRUE(CPythonSkill::GetPointValue("JeungJiSpeed", value, CPythonSkill::POINT_TABLE_MAXIMUM));
    EXPECT_EQ(value, 0.0f);

    // The unknown variable counts as 0 and is reported on the error stream, so with k = 2 the sum
    // is 2. The JeungJi name reads 0 without a report.
    testsupport::ErrorStreamCapture errors;
    EXPECT_EQ(CPythonSkill::EvaluateFormula(2.0f, "k+JeungJiSpeed+Unknown", CPythonSkill::POINT_TABLE_GENERAL), 2.0f);
    EXPECT_NE(errors.Text().find("CPythonSkill::EvaluateFormula: unknown variable [Unknown]"), std::string::npos);
    EXPECT_EQ(errors.Text().find("JeungJiSpeed"), std::string::npos);
}

TEST(PythonSkillTest, VariablesReadTheMainPlayersPoints) {
    CPythonPlayer player;
    player.SetStatus(CPythonPlayer::POINT_LEVEL, 30);
    player.SetStatus(CPythonPlayer::POINT_ST, 40);
    player.SetStatus(CPythonPlayer::POINT_DX, 50);
    player.SetStatus(CPythonPlayer::POINT_IQ, 60);
    player.SetWeaponPower(100, 150, 200, 260, 7);
    // The derived points differ from each other, so a wrong table entry shows.
    const float minWeapon = static_cast<float>(player.GetStatus(200));
    const float minMagicWeapon = static_cast<float>(player.GetStatus(202));
    const float maxWeapon = static_cast<float>(player.GetStatus(201));
    const float hitRate = static_cast<float>(player.GetStatus(204));
    ASSERT_NE(minWeapon, minMagicWeapon);
    ASSERT_NE(minWeapon, maxWeapon);
    ASSERT_NE(hitRate, 0.0f);

    // ar is the hit rate over 100 and HR is the hit rate itself. MinMWEP and minmwep read
    // different points, and mtk is the minimum or maximum weapon depending on the table. With
    // level 30 and k = 3, lv*2+k gives 63. SkillPoint is k and JeungJiA is 0, giving 3. An unknown
    // table gives 0.
    const struct {
        const char* formula;
        int table;
        float expected;
    } cases[] = {
        {"ar", CPythonSkill::POINT_TABLE_GENERAL, hitRate / 100.0f},
        {"HR", CPythonSkill::POINT_TABLE_GENERAL, hitRate},
        {"ar", CPythonSkill::POINT_TABLE_MAXIMUM, hitRate / 100.0f},
        {"MinMWEP", CPythonSkill::POINT_TABLE_GENERAL, minWeapon},
        {"minmwep", CPythonSkill::POINT_TABLE_GENERAL, minMagicWeapon},
        {"MaxMWEP", CPythonSkill::POINT_TABLE_GENERAL, maxWeapon},
        {"mtk", CPythonSkill::POINT_TABLE_MINIMUM, minWeapon},
        {"mtk", CPythonSkill::POINT_TABLE_MAXIMUM, maxWeapon},
        {"lv*2+k", CPythonSkill::POINT_TABLE_GENERAL, 63.0f},
        {"SkillPoint+JeungJiA", CPythonSkill::POINT_TABLE_GENERAL, 3.0f},
        {"str", 3, 0.0f},  // no such table
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CPythonSkill::EvaluateFormula(3.0f, c.formula, c.table), c.expected) << c.formula;

    // With k = 0.5, ar*100+k is the hit rate plus 0.5, printed rounded down as the hit rate
    // itself. The empty maximum prints 0.
    SSkillRecord record = WithAffect("Hit %.0f-%.0f", "ar*100+k", "");
    EXPECT_EQ(std::string(record.GetAffectDescription(0, 0.5f)),
              "Hit " + std::to_string(static_cast<int>(hitRate)) + "-0");
}

TEST(PythonSkillTest, AffectDescriptionsNeverUseTheTextAsFormat) {
    // Code page 949 takes the general path, not the right-to-left one tested below.
    ScopedCodePage codePage(949);
    const std::string longText(100, 'a');
    const struct {
        const char* text;
        const char* minFormula;
        const char* maxFormula;
        std::string expected;
    } cases[] = {
        // With "%.0f" in the text both values are rounded down; an empty formula prints 0 and
        // a negative value prints its size.
        {"Damage %.0f-%.0f", "12.7", "20.2", "Damage 12-20"},
        {"Heal %.0f-%.0f", "0-7.5", "", "Heal 7-0"},
        // Other float conversions keep the fraction unless "%.0f" is there too.
        {"Speed %.1f%%", "1.5", "", "Speed 1.5%"},
        {"Up %.1f, %.0f", "1.5", "2.5", "Up 1.0, 2"},
        {"%5.2e|%-6g|%+F", "1.5", "2.5", "1.50e+00|2.5   |%+F"},
        // A "%" that is no float conversion, or one past the two values, stays as written.
        {"50% chance", "1", "2", "50% chance"},
        {"%s and %n and %d and %x", "1", "2", "%s and %n and %d and %x"},
        {"%.0f %.0f %.0f", "1", "2", "1 2 %.0f"},
        {"%100f %.100f", "1", "2", "%100f %.100f"},
        {"50%", "1", "2", "50%"},
        {longText.c_str(), "1", "2", std::string(CPythonSkill::AFFECT_DESCRIPTION_MAX_LENGTH, 'a')},
    };
    // Each text is checked at k = 1.0. The expectations show that %s, %n, %d and %x come out as
    // written, a third %.0f has no value, widths of 100 are left alone, and the output stops at
    // AFFECT_DESCRIPTION_MAX_LENGTH characters.
    for (const auto& c : cases) {
        const SSkillRecord record = WithAffect(c.text, c.minFormula, c.maxFormula);
        const char* text = record.GetAffectDescription(0, 1.0f);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(std::string(text), c.expected) << c.text;
        // Only index 0 has an affect, so index 1 gives a null pointer.
        EXPECT_EQ(record.GetAffectDescription(1, 1.0f), nullptr);
    }
}

TEST(PythonSkillTest, RightToLeftDescriptionsReplaceOnlyTheirPlaces) {
    // Under code page 1256, only the %.0f places are filled, in order, with k = 2: 2*2+0.9 = 4.9
    // prints 4 and 2*3 prints 6. %s and %% stay, the third %.0f has no value, and the 80-character
    // lead is kept whole.
    ScopedCodePage codePage(1256);
    const std::string longText = std::string(80, 'b') + " %.0f %s %% %.0f %.0f";
    const SSkillRecord record = WithAffect(longText, "k*2+0.9", "k*3");
    EXPECT_EQ(std::string(record.GetAffectDescription(0, 2.0f)), std::string(80, 'b') + " 4 %s %% 6 %.0f");
    // A text with no %.0f place comes back unchanged, %% included.
    const SSkillRecord noPlace = WithAffect("%d%%", "1", "2");
    EXPECT_EQ(std::string(noPlace.GetAffectDescription(0, 2.0f)), "%d%%");
}

TEST(PythonSkillTest, TextHelpers) {
    // Replacements are not scanned again. In aaa the first aa becomes a and the last a is left,
    // giving aa. An empty pattern changes nothing.
    EXPECT_EQ(ReplaceAllText("atk*atk", "atk", "minatk"), "minatk*minatk");
    EXPECT_EQ(ReplaceAllText("aaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } lists[] = {
        {"A|B", {"A", "B"}}, {"||A|||B|", {"A", "B"}}, {"\"A|B\"|C", {"A|B", "C"}}, {"A|\"B", {"A"}}, {"", {}},
    };
    // Empty tokens between bars are dropped, and quotes keep a bar inside one token. An unclosed
    // quote drops the rest of the list.
    for (const auto& list : lists) EXPECT_EQ(SplitSkillList(list.text), list.tokens) << list.text;
}

}  // namespace
