#pragma once
// The skill table: one record per skill index, filled from the locale's "SkillDesc.txt" and
// "SkillTable.txt" and from per-skill key files (PythonSkillFiles.cpp). A record answers what
// the skill needs and allows, and evaluates its formulas for a skill power against the main
// player's points. Texts are kept as the files' bytes, in the locale's code page.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Singleton.h"

class CGraphicImage;
class CPoly;
class CTextFileLoader;

class CPythonSkill : public CSingleton<CPythonSkill> {
public:
    enum ESkillType : uint8_t {
        SKILL_TYPE_NONE = 0,
        SKILL_TYPE_ACTIVE = 1,
        SKILL_TYPE_SUPPORT = 2,
        SKILL_TYPE_GUILD = 3,
        SKILL_TYPE_HORSE = 4,
        SKILL_TYPE_MAX_NUM = 5,
    };

    // Three grades have names and icons; four carry their own motion, 25 motions apart.
    static constexpr size_t SKILL_GRADE_COUNT = 3;
    static constexpr size_t SKILL_EFFECT_COUNT = 4;
    static constexpr uint16_t SKILL_GRADEGAP = 25;

    enum ESkillAttribute : uint32_t {
        SKILL_ATTRIBUTE_NEED_TARGET = 0x1,
        SKILL_ATTRIBUTE_TOGGLE = 0x2,
        SKILL_ATTRIBUTE_WEAPON_LIMITATION = 0x4,
        SKILL_ATTRIBUTE_MELEE_ATTACK = 0x8,
        SKILL_ATTRIBUTE_USE_HP = 0x10,
        SKILL_ATTRIBUTE_CAN_CHANGE_DIRECTION = 0x20,
        SKILL_ATTRIBUTE_STANDING_SKILL = 0x40,
        SKILL_ATTRIBUTE_ONLY_FOR_ALLIANCE = 0x80,
        SKILL_ATTRIBUTE_CAN_USE_FOR_ME = 0x100,
        SKILL_ATTRIBUTE_NEED_CORPSE = 0x200,
        SKILL_ATTRIBUTE_FAN_RANGE = 0x400,
        SKILL_ATTRIBUTE_CAN_USE_IF_NOT_ENOUGH = 0x800,
        SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE = 0x1000,
        SKILL_ATTRIBUTE_NEED_POISON_BOTTLE = 0x2000,
        SKILL_ATTRIBUTE_ATTACK_SKILL = 0x4000,
        SKILL_ATTRIBUTE_TIME_INCREASE_SKILL = 0x8000,
        SKILL_ATTRIBUTE_CHARGE_ATTACK = 0x10000,
        SKILL_ATTRIBUTE_PASSIVE = 0x20000,
        SKILL_ATTRIBUTE_CANNOT_LEVEL_UP = 0x40000,
        SKILL_ATTRIBUTE_ONLY_FOR_GUILD_WAR = 0x80000,
        SKILL_ATTRIBUTE_MOVING_SKILL = 0x100000,
        SKILL_ATTRIBUTE_HORSE_SKILL = 0x200000,
        SKILL_ATTRIBUTE_CIRCLE_RANGE = 0x400000,
        SKILL_ATTRIBUTE_SEARCH_TARGET = 0x800000,
    };

    // A need-weapon bit is 1 shifted by the weapon's item sub-type.
    enum ESkillNeedWeapon : uint32_t {
        SKILL_NEED_WEAPON_SWORD = 0x1,
        SKILL_NEED_WEAPON_DAGGER = 0x2,
        SKILL_NEED_WEAPON_BOW = 0x4,
        SKILL_NEED_WEAPON_TWO_HANDED = 0x8,
        SKILL_NEED_WEAPON_BELL = 0x10,
        SKILL_NEED_WEAPON_FAN = 0x20,
        SKILL_NEED_WEAPON_MOUNT_SPEAR = 0x100,
        SKILL_NEED_WEAPON_CLAW = 0x200,
        SKILL_NEED_WEAPON_EMPTY_HAND = 0x800,
    };

    // Which names a formula's variables are looked up in: the general table, or the tables
    // that read the lower and the upper end of an attack range.
    enum EPointTable : int {
        POINT_TABLE_GENERAL = 0,
        POINT_TABLE_MINIMUM = 1,
        POINT_TABLE_MAXIMUM = 2,
    };

    // The melee range of MELEE_ATTACK and CHARGE_ATTACK skills, whatever their range says.
    static constexpr uint32_t MELEE_TARGET_RANGE = 170;
    // The folder the data's icon names are relative to (a pack path).
    static constexpr const char* UI_FOLDER = "d:/dorn work/ui/";
    // Affect descriptions outside the right-to-left layout are cut to this many bytes.
    static constexpr size_t AFFECT_DESCRIPTION_MAX_LENGTH = 64;

    struct SSkillGrade {
        std::string name;
        CGraphicImage* iconImage = nullptr;  // not referenced: the resource manager owns it
        uint16_t motionIndex = 0;
    };

    struct SAffectDescription {
        std::string text;  // with "%.0f" style places for the two values
        std::string minFormula;
        std::string maxFormula;
    };

    struct SNewAffect {
        std::string text;
        std::string formula;
    };

    struct SStatRequirement {
        uint8_t pointType = 0;
        uint8_t value = 0;
    };

    struct SSkillRecord {
        uint8_t type = SKILL_TYPE_ACTIVE;
        uint32_t index = 0;
        uint8_t maxLevel = 20;
        uint8_t levelUpPoint = 1;
        uint8_t levelLimit = 0;
        uint32_t noMotion = 0;  // 1 when "SkillDesc.txt" gave an empty motion column
        std::string name;
        std::string iconFileName;  // key files only
        std::string description;
        std::vector<std::string> conditions;
        std::vector<SAffectDescription> affects;
        std::vector<SNewAffect> newAffects;              // no reader fills it
        std::vector<SStatRequirement> statRequirements;  // no reader fills it
        std::string coolTimeFormula;
        std::string targetCountFormula;
        std::string motionLoopCountFormula;
        std::string needSPFormula;
        std::string continuationSPFormula;
        std::string durationFormula;
        uint32_t attributes = 0;
        uint32_t needWeapons = 0;
        uint32_t range = 0;
        uint16_t motionIndex = 0;
        uint16_t motionIndexForMe = 0;    // key files only
        uint32_t requiredSkillLevel = 0;  // no reader fills the three required-skill fields
        std::string requiredSkillName;
        uint8_t requiredLevel = 0;
        SSkillGrade grades[SKILL_EFFECT_COUNT];
        CGraphicImage* iconImage = nullptr;  // not referenced: the resource manager owns it

        bool IsNeedTarget() const { return Has(SKILL_ATTRIBUTE_NEED_TARGET); }
        bool IsToggleSkill() const { return Has(SKILL_ATTRIBUTE_TOGGLE); }
        bool IsUseHPSkill() const { return Has(SKILL_ATTRIBUTE_USE_HP); }
        bool CanChangeDirection() const { return Has(SKILL_ATTRIBUTE_CAN_CHANGE_DIRECTION); }
        bool IsStandingSkill() const { return Has(SKILL_ATTRIBUTE_STANDING_SKILL); }
        bool IsOnlyForAlliance() const { return Has(SKILL_ATTRIBUTE_ONLY_FOR_ALLIANCE); }
        bool CanUseForMe() const { return Has(SKILL_ATTRIBUTE_CAN_USE_FOR_ME); }
        bool IsNeedCorpse() const { return Has(SKILL_ATTRIBUTE_NEED_CORPSE); }
        bool IsFanRange() const { return Has(SKILL_ATTRIBUTE_FAN_RANGE); }
        bool CanUseIfNotEnough() const { return Has(SKILL_ATTRIBUTE_CAN_USE_IF_NOT_ENOUGH); }
        bool IsNeedEmptyBottle() const { return Has(SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE); }
        bool IsNeedPoisonBottle() const { return Has(SKILL_ATTRIBUTE_NEED_POISON_BOTTLE); }
        bool IsAttackSkill() const { return Has(SKILL_ATTRIBUTE_ATTACK_SKILL); }
        bool IsTimeIncreaseSkill() const { return Has(SKILL_ATTRIBUTE_TIME_INCREASE_SKILL); }
        bool IsChargeSkill() const { return Has(SKILL_ATTRIBUTE_CHARGE_ATTACK); }
        bool CanUseSkill() const { return !Has(SKILL_ATTRIBUTE_PASSIVE); }
        bool IsOnlyForGuildWar() const { return Has(SKILL_ATTRIBUTE_ONLY_FOR_GUILD_WAR); }
        bool IsMovingSkill() const { return Has(SKILL_ATTRIBUTE_MOVING_SKILL); }
        bool IsHorseSkill() const { return Has(SKILL_ATTRIBUTE_HORSE_SKILL); }
        bool IsCircleRange() const { return Has(SKILL_ATTRIBUTE_CIRCLE_RANGE); }
        bool IsAutoSearchTarget() const { return Has(SKILL_ATTRIBUTE_SEARCH_TARGET); }

        // Any weapon when the skill has no weapon limitation; a sub-type past the bit width
        // has no bit and is refused.
        bool CanUseWeaponType(uint32_t subType) const;
        bool IsNeedBow() const;
        uint32_t GetTargetRange() const;
        uint8_t GetMaxLevel() const { return maxLevel; }
        uint8_t GetLevelUpPoint() const { return levelUpPoint; }
        // The grade's motion while the scripts have the skill-effect upgrade on and the grade
        // is 0 to 3; the base motion otherwise (grade -1 asks for it).
        uint16_t GetSkillMotionIndex(int grade = -1) const;

        // The formulas for a skill power; an empty or broken formula gives 0. Results beyond
        // the integer's range give its nearest limit.
        uint32_t GetSkillCoolTime(float skillPower) const;
        uint32_t GetTargetCount(float skillPower) const;
        uint32_t GetMotionLoopCount(float skillPower) const;
        int32_t GetNeedSP(float skillPower) const;
        uint32_t GetContinuationSP(float skillPower) const;
        uint32_t GetDuration(float skillPower) const;

        // Affect description i with its two values; null for i at or past the count. The text
        // stays valid until the next call.
        const char* GetAffectDescription(uint32_t affectIndex, float skillPower) const;

    private:
        bool Has(uint32_t attribute) const { return (attributes & attribute) != 0; }
    };

    using TSkillDataMap = std::map<uint32_t, SSkillRecord>;

    CPythonSkill();
    ~CPythonSkill() override;

    // The readers (PythonSkillFiles.cpp). Each reads its file through the pack manager; the
    // FromMemory forms take the file's bytes instead, the name only naming it in log lines.
    // "SkillDesc.txt": false when the file cannot be read or a line gives more than four grade
    // motions (the records read before it stay).
    bool RegisterSkillDesc(const char* fileName);
    bool RegisterSkillDescFromMemory(const void* data, size_t size);
    // "SkillTable.txt" completes records "SkillDesc.txt" made; false only without the file.
    bool RegisterSkillTable(const char* fileName);
    bool RegisterSkillTableFromMemory(const char* fileName, const void* data, size_t size);
    // One skill's key file; an index already in the table keeps its record (and the answer is
    // still true when the file reads).
    bool RegisterSkill(uint32_t skillIndex, const char* fileName);
    bool RegisterSkillFromMemory(uint32_t skillIndex, const char* fileName, const void* data, size_t size);
    // Writes every record to "test.txt" in the current folder, one tab-separated line each.
    void Test() const;
    // The lines Test writes.
    std::string MakeTestDump() const;

    void ClearSkillTable();
    // The pointer stays valid until the table is cleared.
    bool GetSkillData(uint32_t skillIndex, SSkillRecord** record);
    // The first record in index order whose name is exactly the text.
    bool GetSkillDataByName(std::string_view name, SSkillRecord** record);
    const TSkillDataMap& GetSkillDataMap() const { return m_skillData; }

    // A prefix the scripts keep for the key files they register.
    void SetPathName(std::string_view pathName) { m_pathName.assign(pathName); }
    const std::string& GetPathName() const { return m_pathName; }

    // A formula for a skill power: "SkillPoint" and "k" take the power, other variables the
    // main player's points through the table's names ("ar" in hundredths). A formula that does
    // not parse gives 0. The CPoly form uses the evaluator as it was set up (random mode).
    static float EvaluateFormula(float skillPower, std::string_view formula, int table);
    static float EvaluateFormula(float skillPower, CPoly& formula, int table);
    // The main player's point of a variable name in a table (0 while there is no player);
    // a name starting with "JeungJi" gives 0. False for a name the table does not know.
    static bool GetPointValue(std::string_view name, float& value, int table);

    // The name tables.
    static bool FindSkillType(std::string_view lowerCaseName, uint8_t& type);
    static bool FindAttribute(std::string_view name, uint32_t& bit);
    static bool FindNeedWeapon(std::string_view name, uint32_t& bit);
    // The sub-folder of "skill/" for a "SkillDesc.txt" type text as written.
    static const char* FindIconFolder(std::string_view typeText);
    // The names whose bit is set, joined by '|' in ascending byte order of the names (both
    // names of a shared bit).
    static std::string JoinAttributeNames(uint32_t bits);
    static std::string JoinNeedWeaponNames(uint32_t bits);

private:
    // Fills a fresh record from a key file that has loaded; false, with a log line, when a
    // required key is missing or the type is unknown.
    static bool ReadSkillKeys(uint32_t skillIndex, const char* fileName, const CTextFileLoader& loader,
                              SSkillRecord& record);
    // One "SkillDesc.txt" line; false stops the file.
    bool ReadSkillDescLine(size_t line, const std::vector<std::string>& fields);
    void ReadSkillTableLine(const char* fileName, size_t line, const std::vector<std::string>& fields);

    TSkillDataMap m_skillData;
    std::string m_pathName;
};

// Tokens of a '|' list of "SkillDesc.txt": runs of '|' separate them; a token that starts with
// a double quote runs to the next one (quotes dropped), and a quote left open ends the list
// without its token.
std::vector<std::string> SplitSkillList(std::string_view text);
// Every non-overlapping occurrence of the pattern, scanned left to right, replaced; the
// replacements are not scanned again.
std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement);
// The affect description outside the right-to-left layout: the text with its float
// conversions filled with the minimum and then the maximum and "%%" made "%"; any other "%"
// (and a float conversion past the two values) stays as written, and the result is cut to
// AFFECT_DESCRIPTION_MAX_LENGTH bytes. The data never serves as a format.
std::string FormatAffectDescription(std::string_view text, double minimum, double maximum);
// The right-to-left layout: the first "%.0f" takes the minimum, the next one after it the
// maximum, both printed as "%.0f"; nothing else changes.
std::string ReplaceAffectValues(std::string_view text, double minimum, double maximum);
