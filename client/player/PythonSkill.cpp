/*
 * Implements the skill table's lookups, its name tables, formula evaluation and the text of affect
 * descriptions. Records live in a map keyed by skill index, and the lookups hand out pointers into
 * it. A formula string is parsed by CPoly. Each of its variables is bound either to the skill
 * power or to a main-player point found through one of three name tables, and the record getters
 * saturate the result into an integer. Affect descriptions are printed into one static string,
 * either through a float-only formatter or by replacing "%.0f" places, chosen by the code page.
 */
#include "client/player/PythonSkill.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "client/base/AppModuleValues.h"
#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/Poly.h"
#include "engine/script/AbstractPlayer.h"

namespace {

// A name and its value, searched linearly; several names may share one value.
struct SNamedValue {
    std::string_view name;
    uint32_t value;
};

// Matched exactly, so callers pass lower case; every character class and "passive" map to the
// active type.
constexpr SNamedValue kSkillTypes[] = {
    {"none", CPythonSkill::SKILL_TYPE_NONE},       {"active", CPythonSkill::SKILL_TYPE_ACTIVE},
    {"support", CPythonSkill::SKILL_TYPE_SUPPORT}, {"guild", CPythonSkill::SKILL_TYPE_GUILD},
    {"horse", CPythonSkill::SKILL_TYPE_HORSE},     {"warrior", CPythonSkill::SKILL_TYPE_ACTIVE},
    {"assassin", CPythonSkill::SKILL_TYPE_ACTIVE}, {"sura", CPythonSkill::SKILL_TYPE_ACTIVE},
    {"shaman", CPythonSkill::SKILL_TYPE_ACTIVE},   {"wolfman", CPythonSkill::SKILL_TYPE_ACTIVE},
    {"passive", CPythonSkill::SKILL_TYPE_ACTIVE},
};

// The order here does not matter to JoinAttributeNames, which sorts by name.
constexpr SNamedValue kAttributes[] = {
    {"NEED_TARGET", CPythonSkill::SKILL_ATTRIBUTE_NEED_TARGET},
    {"TOGGLE", CPythonSkill::SKILL_ATTRIBUTE_TOGGLE},
    {"WEAPON_LIMITATION", CPythonSkill::SKILL_ATTRIBUTE_WEAPON_LIMITATION},
    {"MELEE_ATTACK", CPythonSkill::SKILL_ATTRIBUTE_MELEE_ATTACK},
    {"USE_HP", CPythonSkill::SKILL_ATTRIBUTE_USE_HP},
    {"CAN_CHANGE_DIRECTION", CPythonSkill::SKILL_ATTRIBUTE_CAN_CHANGE_DIRECTION},
    {"STANDING_SKILL", CPythonSkill::SKILL_ATTRIBUTE_STANDING_SKILL},
    {"ONLY_FOR_ALLIANCE", CPythonSkill::SKILL_ATTRIBUTE_ONLY_FOR_ALLIANCE},
    {"CAN_USE_FOR_ME", CPythonSkill::SKILL_ATTRIBUTE_CAN_USE_FOR_ME},
    {"NEED_CORPSE", CPythonSkill::SKILL_ATTRIBUTE_NEED_CORPSE},
    {"FAN_RANGE", CPythonSkill::SKILL_ATTRIBUTE_FAN_RANGE},
    {"CAN_USE_IF_NOT_ENOUGH", CPythonSkill::SKILL_ATTRIBUTE_CAN_USE_IF_NOT_ENOUGH},
    {"NEED_EMPTY_BOTTLE", CPythonSkill::SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE},
    {"NEED_POISON_BOTTLE", CPythonSkill::SKILL_ATTRIBUTE_NEED_POISON_BOTTLE},
    {"ATTACK_SKILL", CPythonSkill::SKILL_ATTRIBUTE_ATTACK_SKILL},
    {"TIME_INCREASE_SKILL", CPythonSkill::SKILL_ATTRIBUTE_TIME_INCREASE_SKILL},
    {"CHARGE_ATTACK", CPythonSkill::SKILL_ATTRIBUTE_CHARGE_ATTACK},
    {"PASSIVE", CPythonSkill::SKILL_ATTRIBUTE_PASSIVE},
    {"CANNOT_LEVEL_UP", CPythonSkill::SKILL_ATTRIBUTE_CANNOT_LEVEL_UP},
    {"ONLY_FOR_GUILD_WAR", CPythonSkill::SKILL_ATTRIBUTE_ONLY_FOR_GUILD_WAR},
    {"MOVING_SKILL", CPythonSkill::SKILL_ATTRIBUTE_MOVING_SKILL},
    {"HORSE_SKILL", CPythonSkill::SKILL_ATTRIBUTE_HORSE_SKILL},
    {"CIRCLE_RANGE", CPythonSkill::SKILL_ATTRIBUTE_CIRCLE_RANGE},
    {"SEARCH_TARGET", CPythonSkill::SKILL_ATTRIBUTE_SEARCH_TARGET},
};

// "DOUBLE_SWORD" shares the dagger's bit and "ARROW" the sword's.
constexpr SNamedValue kNeedWeapons[] = {
    {"SWORD", CPythonSkill::SKILL_NEED_WEAPON_SWORD},
    {"DAGGER", CPythonSkill::SKILL_NEED_WEAPON_DAGGER},
    {"BOW", CPythonSkill::SKILL_NEED_WEAPON_BOW},
    {"TWO_HANDED", CPythonSkill::SKILL_NEED_WEAPON_TWO_HANDED},
    {"DOUBLE_SWORD", CPythonSkill::SKILL_NEED_WEAPON_DAGGER},
    {"BELL", CPythonSkill::SKILL_NEED_WEAPON_BELL},
    {"FAN", CPythonSkill::SKILL_NEED_WEAPON_FAN},
    {"ARROW", CPythonSkill::SKILL_NEED_WEAPON_SWORD},
    {"WEAPON_MOUNT_SPEAR", CPythonSkill::SKILL_NEED_WEAPON_MOUNT_SPEAR},
    {"CLAW", CPythonSkill::SKILL_NEED_WEAPON_CLAW},
    {"EMPTY_HAND", CPythonSkill::SKILL_NEED_WEAPON_EMPTY_HAND},
};

struct SIconFolder {
    std::string_view typeText;
    const char* folder;
};

// Matched exactly and case-sensitively against the type text; the shared types sit under one
// "common/" parent.
constexpr SIconFolder kIconFolders[] = {
    {"WARRIOR", "warrior"},        {"ASSASSIN", "assassin"},  {"SURA", "sura"},
    {"SHAMAN", "shaman"},          {"WOLFMAN", "wolfman"},    {"PASSIVE", "passive"},
    {"SUPPORT", "common/support"}, {"GUILD", "common/guild"}, {"HORSE", "common/horse"},
};

// Formula variables to the main player's point types. "MinMWEP" and "MaxMWEP" read the same
// points as "MinWEP" and "MaxWEP", not those of "minmwep" and "maxmwep".
constexpr SNamedValue kGeneralPoints[] = {
    {"chain", 0},     {"LV", 1},
    {"Level", 1},     {"lv", 1},
    {"MaxHP", 6},     {"maxhp", 6},
    {"MaxSP", 8},     {"maxsp", 8},
    {"STR", 12},      {"str", 12},
    {"CON", 13},      {"con", 13},
    {"DEX", 14},      {"dex", 14},
    {"INT", 15},      {"iq", 15},
    {"ATKSPD", 17},   {"DefencePower", 20},
    {"DEF", 20},      {"odef", 20},
    {"MWEP", 22},     {"MagicAttackPower", 22},
    {"MinATK", 29},   {"AttackPower", 29},
    {"AtkMin", 29},   {"minatk", 29},
    {"MaxATK", 30},   {"AtkMax", 30},
    {"maxatk", 30},   {"MinMWEP", 200},
    {"MinWEP", 200},  {"minmtk", 200},
    {"minwep", 200},  {"MaxMWEP", 201},
    {"MaxWEP", 201},  {"maxmtk", 201},
    {"maxwep", 201},  {"minmwep", 202},
    {"maxmwep", 203}, {"HR", 204},
    {"ar", 204},
};

// The lower-end names of a range: "atk", "mtk" and "wep" read the minimum points, while the
// remaining names read the same points as in kMaximumPoints.
constexpr SNamedValue kMinimumPoints[] = {
    {"atk", 29}, {"mtk", 200}, {"wep", 200}, {"lv", 1}, {"ar", 204}, {"iq", 15}, {"str", 12}, {"dex", 14}, {"con", 13},
};

constexpr SNamedValue kMaximumPoints[] = {
    {"atk", 30}, {"mtk", 201}, {"wep", 201}, {"lv", 1}, {"ar", 204}, {"iq", 15}, {"str", 12}, {"dex", 14}, {"con", 13},
};

// Room for any float value in any conversion the descriptions may hold (at most two-digit
// widths and precisions).
constexpr size_t kNumberTextSize = 512;

// Linear scan; the first entry with the name wins, and value is left untouched when none matches.
template <size_t N>
bool FindNamed(const SNamedValue (&table)[N], std::string_view name, uint32_t& value) {
    for (const SNamedValue& entry : table) {
        if (entry.name == name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// The map sorts the entries by name, and a name listed twice keeps its first value. Every name
// whose bit is set is printed, so shared bits show twice: need-weapon bits 0x2 give
// "DAGGER|DOUBLE_SWORD".
template <size_t N>
std::string JoinSetNames(const SNamedValue (&table)[N], uint32_t bits) {
    std::map<std::string_view, uint32_t> sorted;  // string_view orders by unsigned bytes
    for (const SNamedValue& entry : table) sorted.emplace(entry.name, entry.value);
    std::string joined;
    for (const auto& [name, bit] : sorted) {
        if ((bits & bit) == 0) continue;
        if (!joined.empty()) joined += '|';
        joined += name;
    }
    return joined;
}

// A formula's value as an integer: NaN gives 0, values past the range its nearest limit.
template <typename TInteger>
TInteger ToSaturatedInteger(float value) {
    // NaN would make both comparisons below false and the cast undefined, so it is caught first.
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(static_cast<double>(value));
    // Truncation is toward zero and the limits are compared in double: for uint32_t, -3.7
    // truncates to -3 and returns 0, 5e9 returns 4294967295, and 41.9 returns 41.
    if (truncated <= static_cast<double>(std::numeric_limits<TInteger>::min()))
        return std::numeric_limits<TInteger>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<TInteger>::max()))
        return std::numeric_limits<TInteger>::max();
    return static_cast<TInteger>(truncated);
}

// The value of a formula of the record, 0 for an empty one.
float EvaluateRecordFormula(float skillPower, const std::string& formula) {
    // Record formulas always read the general point table.
    return CPythonSkill::EvaluateFormula(skillPower, formula, CPythonSkill::POINT_TABLE_GENERAL);
}

// A printf float conversion at the text's start ("%" already consumed): flags, a width and a
// precision of at most two digits each, an optional length letter, and f, F, e, E, g, G, a or
// A. Its length and the conversion without the length letter, or 0 when it is none.
size_t ReadFloatConversion(std::string_view text, std::string& conversion) {
    // The conversion is rebuilt from the accepted characters only: for "5.1f rest" it reads "5",
    // ".1" and "f", returns 4 and leaves "%5.1f". Flags may repeat any number of times.
    size_t at = 0;
    conversion = "%";
    while (at < text.size() && std::string_view("-+ #0").find(text[at]) != std::string_view::npos)
        conversion += text[at++];
    auto readDigits = [&]() {
        size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            conversion += text[at++];
            ++digits;
        }
        return digits;
    };
    // Three or more digits refuse the conversion, so "%123f" stays literal text.
    if (readDigits() > 2) return 0;
    if (at < text.size() && text[at] == '.') {
        conversion += text[at++];
        if (readDigits() > 2) return 0;
    }
    // A length letter is skipped rather than copied, since the value passed is a double: "%Lf"
    // becomes "%f".
    if (at < text.size() && (text[at] == 'l' || text[at] == 'L')) ++at;
    if (at >= text.size() || std::string_view("fFeEgGaA").find(text[at]) == std::string_view::npos) return 0;
    conversion += text[at++];
    return at;
}

}  // namespace

CPythonSkill::CPythonSkill() = default;

CPythonSkill::~CPythonSkill() = default;

void CPythonSkill::ClearSkillTable() { m_skillData.clear(); }

// On a miss the output pointer is not written.
bool CPythonSkill::GetSkillData(uint32_t skillIndex, SSkillRecord** record) {
    auto found = m_skillData.find(skillIndex);
    if (found == m_skillData.end()) return false;
    *record = &found->second;
    return true;
}

// A linear scan in index order, so when two records share a name the lower index answers.
bool CPythonSkill::GetSkillDataByName(std::string_view name, SSkillRecord** record) {
    for (auto& [index, data] : m_skillData) {
        if (data.name == name) {
            *record = &data;
            return true;
        }
    }
    return false;
}

// The output is written only on a match; every table value is a skill type and fits in uint8_t.
bool CPythonSkill::FindSkillType(std::string_view lowerCaseName, uint8_t& type) {
    uint32_t value = 0;
    if (!FindNamed(kSkillTypes, lowerCaseName, value)) return false;
    type = static_cast<uint8_t>(value);
    return true;
}

bool CPythonSkill::FindAttribute(std::string_view name, uint32_t& bit) { return FindNamed(kAttributes, name, bit); }

bool CPythonSkill::FindNeedWeapon(std::string_view name, uint32_t& bit) { return FindNamed(kNeedWeapons, name, bit); }

const char* CPythonSkill::FindIconFolder(std::string_view typeText) {
    for (const SIconFolder& entry : kIconFolders) {
        if (entry.typeText == typeText) return entry.folder;
    }
    return nullptr;
}

std::string CPythonSkill::JoinAttributeNames(uint32_t bits) { return JoinSetNames(kAttributes, bits); }

std::string CPythonSkill::JoinNeedWeaponNames(uint32_t bits) { return JoinSetNames(kNeedWeapons, bits); }

// An unknown table answers false and leaves value alone; a known one always sets value, to the
// player's point when the name is found and a player exists, and to 0 otherwise.
bool CPythonSkill::GetPointValue(std::string_view name, float& value, int table) {
    uint32_t pointType = 0;
    bool found = false;
    switch (table) {
        case POINT_TABLE_GENERAL:
            found = FindNamed(kGeneralPoints, name, pointType);
            break;
        case POINT_TABLE_MINIMUM:
            found = FindNamed(kMinimumPoints, name, pointType);
            break;
        case POINT_TABLE_MAXIMUM:
            found = FindNamed(kMaximumPoints, name, pointType);
            break;
        default:
            return false;
    }
    value = 0.0f;
    // A miss is still accepted for names starting with "JeungJi", which then read 0: "JeungJiX"
    // answers true with 0.
    if (!found) return name.starts_with("JeungJi");
    // Before the player exists every point reads 0.
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr())
        value = static_cast<float>(player->GetStatus(pointType));
    return true;
}

// An empty formula answers 0 before any parsing; otherwise a fresh CPoly is parsed on every call.
float CPythonSkill::EvaluateFormula(float skillPower, std::string_view formula, int table) {
    if (formula.empty()) return 0.0f;
    CPoly poly;
    poly.SetExpression(formula);
    return EvaluateFormula(skillPower, poly, table);
}

float CPythonSkill::EvaluateFormula(float skillPower, CPoly& formula, int table) {
    // Tables outside the three known ones give 0 before the formula is analysed.
    if (table < POINT_TABLE_GENERAL || table > POINT_TABLE_MAXIMUM) return 0.0f;
    if (!formula.Analyze()) return 0.0f;
    // Every variable the parser found gets a value before Eval. "SkillPoint" and "k" are taken
    // before any table, and an unknown name keeps the 0 that GetPointValue wrote.
    for (int i = 0; i < formula.GetVarCount(); ++i) {
        const std::string name = formula.GetVarName(i);
        float value = 0.0f;
        if (name == "SkillPoint" || name == "k") {
            value = skillPower;
        } else if (!GetPointValue(name, value, table)) {
            // A name no table knows reads 0, as "JeungJi" names do, but is told.
            TraceError("CPythonSkill::EvaluateFormula: unknown variable [%s]", name.c_str());
        } else if (name == "ar") {
            // The player's "ar" point is in hundredths: a point of 250 enters the formula as 2.5.
            value /= 100.0f;
        }
        formula.SetVariable(name, value);
    }
    return formula.Eval();
}

// Sub-types 32 and up are refused before shifting, since the shift would pass the width of the
// 32-bit mask. Sub-type 2 tests bit 0x4, the bow bit.
bool CPythonSkill::SSkillRecord::CanUseWeaponType(uint32_t subType) const {
    if (!Has(SKILL_ATTRIBUTE_WEAPON_LIMITATION)) return true;
    if (subType >= 32) return false;
    return (needWeapons & (1u << subType)) != 0;
}

bool CPythonSkill::SSkillRecord::IsNeedBow() const {
    return Has(SKILL_ATTRIBUTE_WEAPON_LIMITATION) && (needWeapons & SKILL_NEED_WEAPON_BOW) != 0;
}

uint32_t CPythonSkill::SSkillRecord::GetTargetRange() const {
    if (Has(SKILL_ATTRIBUTE_MELEE_ATTACK) || Has(SKILL_ATTRIBUTE_CHARGE_ATTACK)) return MELEE_TARGET_RANGE;
    return range;
}

// The range check keeps grade inside grades, which holds SKILL_EFFECT_COUNT entries.
uint16_t CPythonSkill::SSkillRecord::GetSkillMotionIndex(int grade) const {
    if (grade >= 0 && grade < static_cast<int>(SKILL_EFFECT_COUNT) && GetAppModuleValues().skillEffectUpgradeEnable)
        return grades[grade].motionIndex;
    return motionIndex;
}

uint32_t CPythonSkill::SSkillRecord::GetSkillCoolTime(float skillPower) const {
    return ToSaturatedInteger<uint32_t>(EvaluateRecordFormula(skillPower, coolTimeFormula));
}

uint32_t CPythonSkill::SSkillRecord::GetTargetCount(float skillPower) const {
    return ToSaturatedInteger<uint32_t>(EvaluateRecordFormula(skillPower, targetCountFormula));
}

uint32_t CPythonSkill::SSkillRecord::GetMotionLoopCount(float skillPower) const {
    return ToSaturatedInteger<uint32_t>(EvaluateRecordFormula(skillPower, motionLoopCountFormula));
}

// The only signed getter: a negative formula gives a negative SP, where the unsigned getters give
// 0.
int32_t CPythonSkill::SSkillRecord::GetNeedSP(float skillPower) const {
    return ToSaturatedInteger<int32_t>(EvaluateRecordFormula(skillPower, needSPFormula));
}

uint32_t CPythonSkill::SSkillRecord::GetContinuationSP(float skillPower) const {
    return ToSaturatedInteger<uint32_t>(EvaluateRecordFormula(skillPower, continuationSPFormula));
}

uint32_t CPythonSkill::SSkillRecord::GetDuration(float skillPower) const {
    return ToSaturatedInteger<uint32_t>(EvaluateRecordFormula(skillPower, durationFormula));
}

const char* CPythonSkill::SSkillRecord::GetAffectDescription(uint32_t affectIndex, float skillPower) const {
    if (affectIndex >= affects.size()) return nullptr;
    const SAffectDescription& affect = affects[affectIndex];
    // Magnitudes are shown, so a formula giving -12.7 prints as 12.7 or 12.
    double minimum = std::fabs(EvaluateRecordFormula(skillPower, affect.minFormula));
    double maximum = std::fabs(EvaluateRecordFormula(skillPower, affect.maxFormula));

    // One text shared by every record, as the tooltips read it at once.
    static std::string s_text;
    // Code page 1256 takes the right-to-left layout, whose values are always floored before
    // printing.
    if (GetDefaultCodePage() == 1256) {
        s_text = ReplaceAffectValues(affect.text, std::floor(minimum), std::floor(maximum));
    } else {
        // Flooring keeps "%.0f" from rounding up: 12.7 prints 12, not 13. Once the text holds one
        // "%.0f", the floor applies to both values and to every conversion.
        if (affect.text.find("%.0f") != std::string::npos) {
            minimum = std::floor(minimum);
            maximum = std::floor(maximum);
        }
        s_text = FormatAffectDescription(affect.text, minimum, maximum);
    }
    return s_text.c_str();
}

// Each value is used at most once, minimum first. Example: "Attack +%d%%" has no float conversion,
// so the '%' before 'd' is copied as it is and "%%" becomes '%', giving "Attack +%d%".
std::string FormatAffectDescription(std::string_view text, double minimum, double maximum) {
    const double values[] = {minimum, maximum};
    size_t used = 0;
    std::string result;
    std::string conversion;
    char number[kNumberTextSize];
    // The loop stops once the output reaches the maximum length, but its last step may append a
    // whole number past it.
    for (size_t at = 0; at < text.size() && result.size() < CPythonSkill::AFFECT_DESCRIPTION_MAX_LENGTH;) {
        if (text[at] != '%') {
            result += text[at++];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '%') {
            result += '%';
            at += 2;
            continue;
        }
        // Once both values are used, a conversion is not even read and its '%' is copied as text.
        const size_t length = used < std::size(values) ? ReadFloatConversion(text.substr(at + 1), conversion) : 0;
        if (length == 0) {
            result += text[at++];
            continue;
        }
        // The conversion holds exactly one float directive built from checked pieces, so snprintf
        // reads only the one double passed.
        std::snprintf(number, sizeof number, conversion.c_str(), values[used++]);
        result += number;
        at += 1 + length;
    }
    // Trims what the last step added past the limit: 60 bytes plus a 10-byte number give 70, cut
    // to 64.
    if (result.size() > CPythonSkill::AFFECT_DESCRIPTION_MAX_LENGTH)
        result.resize(CPythonSkill::AFFECT_DESCRIPTION_MAX_LENGTH);
    return result;
}

// Everything but the first two places stays as written, including further "%.0f" places and any
// "%%".
std::string ReplaceAffectValues(std::string_view text, double minimum, double maximum) {
    static constexpr std::string_view kPlace = "%.0f";
    std::string result(text);
    size_t from = 0;
    for (double value : {minimum, maximum}) {
        const size_t at = result.find(kPlace, from);
        if (at == std::string::npos) break;
        char number[kNumberTextSize];
        std::snprintf(number, sizeof number, "%.0f", value);
        result.replace(at, kPlace.size(), number);
        // The next search starts after the inserted number, so the maximum fills the place after
        // the one the minimum took; with a single place only the minimum is printed.
        from = at + std::string_view(number).size();
    }
    return result;
}
