// The script module "skill". Methods that name a skill index answer a RuntimeError with their
// own text when the table has no record for it (the icon getters answer "" or 0 instead);
// unreadable arguments raise the bad-argument TypeError. Nothing here talks to the server.
#include "client/player/PythonSkillModule.h"

#include <Python.h>

#include <cmath>
#include <string>
#include <tuple>

#include "client/player/PythonItemModule.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Log.h"
#include "engine/base/Poly.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/script/PythonArguments.h"

namespace {

using SRecord = CPythonSkill::SSkillRecord;

// GetNeedCharacterLevel treats this stat point type as the character level.
constexpr uint8_t kPointLevel = 1;

// Returns a new Python 2 int reference, which the module methods hand back directly.
PyObject* Int(long value) { return PyInt_FromLong(value); }

// Returns null when the singleton is absent or the index has no record. A negative index converts
// to a large uint32, so -1 looks up 4294967295.
SRecord* FindRecord(int index) {
    CPythonSkill* skills = CPythonSkill::InstancePtr();
    SRecord* record = nullptr;
    if (!skills || !skills->GetSkillData(static_cast<uint32_t>(index), &record)) return nullptr;
    return record;
}

SRecord* FindRecordByName(const std::string& name) {
    CPythonSkill* skills = CPythonSkill::InstancePtr();
    SRecord* record = nullptr;
    if (!skills || !skills->GetSkillDataByName(name, &record)) return nullptr;
    return record;
}

// Overloads picked by the element types of WithSkill's tuple, so an int argument reads with
// TupleGetInt and a float argument with TupleGetFloat.
bool ReadArgument(PyObject* args, int at, int& value) { return TupleGetInt(args, at, value); }
bool ReadArgument(PyObject* args, int at, float& value) { return TupleGetFloat(args, at, value); }

// The answer for the skill of the first argument and the further arguments of the types Extra
// (an integer, a skill power): the bad-argument error when one does not read, the method's text
// (with "%d" for the index) when the table has no record.
template <typename... Extra, typename Answer>
PyObject* WithSkill(PyObject* args, const char* missing, Answer answer) {
    int index = 0;
    std::tuple<Extra...> extra;
    int at = 1;
    // The && fold runs left to right and short-circuits, and at++ numbers the elements from 1. For
    // WithSkill<int, float>, the int is read at position 1 and the float at 2.
    const auto readExtra = [&](auto&... values) { return (ReadArgument(args, at++, values) && ...); };
    // Arguments are checked before the lookup, so bad arguments raise the TypeError even when the
    // skill is unknown.
    if (!TupleGetInt(args, 0, index) || !std::apply(readExtra, extra)) return ReportBadArgument();
    SRecord* record = FindRecord(index);
    // missing must hold exactly one %d, which receives the index.
    if (!record) return RaiseRuntimeError(missing, index);
    // The answer receives the record and the extras it read, and its PyObject goes back to Python
    // as is.
    return std::apply([&](auto&... values) { return answer(*record, values...); }, extra);
}

PyObject* BuildImage(CGraphicImage* image) {
    // A null image returns the int 0 instead of a handle.
    if (!image) return Int(0);
    return BuildHandle(CScriptHandleTable::Add(image));
}

PyObject* BuildInstance(CGraphicImage* image) {
    // Each call creates and registers a new instance, even for a null image. The module maps
    // DeleteIconInstance to itemDeleteIconInstance.
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetImagePointer(image);
    return BuildHandle(CScriptHandleTable::Add<CGraphicImageInstance>(instance));
}

// A grade argument clamped to the three named grades.
size_t ClampGrade(int grade) {
    // Out-of-range grades are clamped, not rejected: -1 gives grade 0 and 7 gives grade 2.
    if (grade < 0) return 0;
    if (grade > 2) return 2;
    return static_cast<size_t>(grade);
}

// The main player's slot of the record's required skill, when the skill names one the table
// and the player both have.
bool FindRequiredSlot(const SRecord& record, uint32_t& slot) {
    // A required level of 0 means no requirement. A required name missing from the table, or a
    // skill the player has no slot for, is also reported as none.
    if (record.requiredSkillLevel == 0) return false;
    SRecord* required = FindRecordByName(record.requiredSkillName);
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    return required && player && player->FindSkillSlotIndexBySkillIndex(required->index, &slot);
}

// False when the required skill is held below its level at the normal grade.
bool MeetsRequirement(const SRecord& record) {
    uint32_t slot = 0;
    // With nothing the player can be checked against, the requirement counts as met.
    if (!FindRequiredSlot(record, slot)) return true;
    const CPythonPlayer& player = CPythonPlayer::Instance();
    // Any grade above the normal one meets the requirement, whatever the level.
    if (player.GetSkillGrade(slot) > 0) return true;
    return player.GetSkillLevel(slot) >= static_cast<int32_t>(record.requiredSkillLevel);
}

// ---------------------------------------------------------------------------------------------
// Registration of key files

PyObject* skillSetPathName(PyObject*, PyObject* args) {
    const char* path = nullptr;
    if (!TupleGetString(args, 0, path)) return ReportBadArgument();
    // The path is ignored when the singleton is absent.
    if (CPythonSkill* skills = CPythonSkill::InstancePtr()) skills->SetPathName(path);
    return ReturnNone();
}

PyObject* skillRegisterSkill(PyObject*, PyObject* args) {
    int index = 0;
    const char* file = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, file)) return ReportBadArgument();
    CPythonSkill* skills = CPythonSkill::InstancePtr();
    if (!skills) return ReturnNone();
    // The prefix from SetPathName is joined with no separator, so "skill/" plus "fire.txt" gives
    // "skill/fire.txt".
    const std::string path = skills->GetPathName() + file;
    // An index that already has a record still returns None, because RegisterSkill keeps the
    // earlier record and reports true.
    if (!skills->RegisterSkill(static_cast<uint32_t>(index), path.c_str()))
        return RaiseRuntimeError("skill.RegisterSkill - Failed to find skill data file : %d, %s", index, path.c_str());
    return ReturnNone();
}

// The table is loaded at start-up and lives until shutdown.
PyObject* skillNoEffect(PyObject*, PyObject*) { return ReturnNone(); }

// ---------------------------------------------------------------------------------------------
// Names and descriptions

PyObject* skillGetSkillName(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return ReportBadArgument();
    int grade = -1;
    // The result of this read is ignored. A grade outside 0 to SKILL_GRADE_COUNT - 1, including
    // the starting -1, returns the base name.
    TupleGetInt(args, 1, grade);
    SRecord* record = FindRecord(index);
    if (!record) return RaiseRuntimeError("skill.GetSkillName - Failed to find skill by %d", index);
    if (grade >= 0 && grade < static_cast<int>(CPythonSkill::SKILL_GRADE_COUNT))
        return Py_BuildValue("s", record->grades[grade].name.c_str());
    return Py_BuildValue("s", record->name.c_str());
}

PyObject* skillGetSkillDescription(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillDescription - Failed to find skill by %d",
                     [](SRecord& r) { return Py_BuildValue("s", r.description.c_str()); });
}

PyObject* skillGetSkillType(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillType - Failed to find skill by %d", [](SRecord& r) { return Int(r.type); });
}

PyObject* skillGetSkillConditionDescriptionCount(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillConditionDescriptionCount - Failed to find skill by %d",
                     [](SRecord& r) { return Int(static_cast<long>(r.conditions.size())); });
}

PyObject* skillGetSkillConditionDescription(PyObject*, PyObject* args) {
    return WithSkill<int>(args, "skill.GetSkillConditionDescription() - Failed to find skill by %d",
                          [](SRecord& r, int i) {
                              // The cast turns a negative index into a huge value, so it also
                              // returns None instead of reading outside the vector.
                              if (static_cast<uint32_t>(i) >= r.conditions.size()) return ReturnNone();
                              return Py_BuildValue("s", r.conditions[static_cast<size_t>(i)].c_str());
                          });
}

PyObject* skillGetSkillAffectDescriptionCount(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillAffectDescriptionCount - Failed to find skill by %d",
                     [](SRecord& r) { return Int(static_cast<long>(r.affects.size())); });
}

PyObject* skillGetSkillAffectDescription(PyObject*, PyObject* args) {
    return WithSkill<int, float>(args, "skill.GetSkillAffectDescription - Failed to find skill by %d",
                                 [](SRecord& r, int i, float power) {
                                     // Returns None when GetAffectDescription gives null. The
                                     // power comes from the script.
                                     const char* text = r.GetAffectDescription(static_cast<uint32_t>(i), power);
                                     return text ? Py_BuildValue("s", text) : ReturnNone();
                                 });
}

// ---------------------------------------------------------------------------------------------
// Formulas and limits

PyObject* skillGetSkillCoolTime(PyObject*, PyObject* args) {
    // Each of these formula getters evaluates the record's formula at the given power and returns
    // the value as a Python int.
    return WithSkill<float>(args, "skill.GetSkillCoolTime - Failed to find skill by %d",
                            [](SRecord& r, float p) { return Int(r.GetSkillCoolTime(p)); });
}

PyObject* skillGetSkillNeedSP(PyObject*, PyObject* args) {
    return WithSkill<float>(args, "skill.GetSkillNeedSP Failed to find skill by %d",
                            [](SRecord& r, float p) { return Int(r.GetNeedSP(p)); });
}

PyObject* skillGetSkillContinuationSP(PyObject*, PyObject* args) {
    return WithSkill<float>(args, "skill.GetSkillContinuationSP - Failed to find skill by %d",
                            [](SRecord& r, float p) { return Int(r.GetContinuationSP(p)); });
}

PyObject* skillGetDuration(PyObject*, PyObject* args) {
    return WithSkill<float>(args, "skill.GetDuration - Failed to find skill by %d",
                            [](SRecord& r, float p) { return Int(r.GetDuration(p)); });
}

PyObject* skillGetSkillMaxLevel(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillMaxLevel - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.maxLevel); });
}

PyObject* skillGetSkillLevelUpPoint(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillLevelUpPoint - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.levelUpPoint); });
}

PyObject* skillGetSkillLevelLimit(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillLevelLimit - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.levelLimit); });
}

PyObject* skillIsToggleSkill(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.IsToggleSkill - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.IsToggleSkill()); });
}

PyObject* skillIsUseHPSkill(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.IsUseHPSkill - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.IsUseHPSkill()); });
}

PyObject* skillIsStandingSkill(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.IsStandingSkill - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.IsStandingSkill()); });
}

PyObject* skillCanUseSkill(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.CanUseSkill - Failed to find skill by %d",
                     [](SRecord& r) { return Int(r.CanUseSkill()); });
}

// ---------------------------------------------------------------------------------------------
// Requirements

PyObject* skillIsSkillRequirement(PyObject*, PyObject* args) {
    // Returns the required level only when the required skill is in the table and in the player's
    // slots, and 0 otherwise. An unknown name is also logged. The player's level is not compared
    // here; MeetsRequirement does that.
    return WithSkill(args, "skill.IsSkillRequirement - Failed to find skill by %d", [](SRecord& r) {
        if (r.requiredSkillLevel == 0) return Int(0);
        SRecord* required = FindRecordByName(r.requiredSkillName);
        if (!required) {
            TraceError("skill.IsSkillRequirement - Failed to find skill : [%u/%s] can't find [%s]", r.index,
                       r.name.c_str(), r.requiredSkillName.c_str());
            return Int(0);
        }
        uint32_t slot = 0;
        CPythonPlayer* player = CPythonPlayer::InstancePtr();
        if (!player || !player->FindSkillSlotIndexBySkillIndex(required->index, &slot)) return Int(0);
        return Int(static_cast<long>(r.requiredSkillLevel));
    });
}

PyObject* skillGetSkillRequirementData(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillRequirementData - Failed to find skill by %d", [](SRecord& r) {
        SRecord* required = FindRecordByName(r.requiredSkillName);
        if (!required) return Py_BuildValue("si", "None", 0);
        const int point = required->levelUpPoint ? required->levelUpPoint : 1;
        // Converts the required level to points, rounding up. Level 17 with a levelUpPoint of 5
        // gives ceil(3.4) = 4, and a levelUpPoint of 0 counts as 1.
        const int level = static_cast<int>(std::ceil(static_cast<float>(r.requiredSkillLevel) / point));
        return Py_BuildValue("si", r.requiredSkillName.c_str(), level);
    });
}

PyObject* skillGetSkillRequireStatCount(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetSkillRequireStatCount - Failed to find skill by %d",
                     [](SRecord& r) { return Int(static_cast<long>(r.statRequirements.size())); });
}

PyObject* skillGetSkillRequireStatData(PyObject*, PyObject* args) {
    return WithSkill<int>(args, "skill.GetSkillRequireStatData - Failed to find skill by %d", [](SRecord& r, int i) {
        // A negative or too large index returns (0, 0) instead of raising.
        if (static_cast<uint32_t>(i) >= r.statRequirements.size()) return Py_BuildValue("ii", 0, 0);
        const CPythonSkill::SStatRequirement& stat = r.statRequirements[static_cast<size_t>(i)];
        return Py_BuildValue("ii", stat.pointType, stat.value);
    });
}

PyObject* skillCanLevelUpSkill(PyObject*, PyObject* args) {
    return WithSkill<int>(args, "skill.CanLevelUpSkill - Failed to find skill by %d", [](SRecord& r, int level) {
        // Returns 0 at the first failed check, in this order: the level is at or above maxLevel,
        // the skill requirement is unmet, a stat is below its minimum, or the cannot-level-up
        // attribute is set.
        if (level >= r.maxLevel) return Int(0);
        if (!MeetsRequirement(r)) return Int(0);
        IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
        for (const CPythonSkill::SStatRequirement& stat : r.statRequirements) {
            // Without an IAbstractPlayer every stat reads 0, so any stat requirement above 0
            // fails.
            const int32_t value = player ? player->GetStatus(stat.pointType) : 0;
            if (value < stat.value) return Int(0);
        }
        return Int((r.attributes & CPythonSkill::SKILL_ATTRIBUTE_CANNOT_LEVEL_UP) ? 0 : 1);
    });
}

PyObject* skillIsLevelUpSkill(PyObject*, PyObject* args) {
    // Returns 1 for every known skill.
    return WithSkill(args, "skill.IsLevelUpSkill - Failed to find skill by %d", [](SRecord&) { return Int(1); });
}

PyObject* skillCheckRequirementSueccess(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.CheckRequirementSueccess - Failed to find skill by %d",
                     [](SRecord& r) { return Int(MeetsRequirement(r)); });
}

PyObject* skillGetNeedCharacterLevel(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetNeedCharacterLevel - Failed to find skill by %d", [](SRecord& r) {
        // Returns the value of the first requirement whose point type is kPointLevel, or 0 when
        // there is none.
        for (const CPythonSkill::SStatRequirement& stat : r.statRequirements)
            if (stat.pointType == kPointLevel) return Int(stat.value);
        return Int(0);
    });
}

// ---------------------------------------------------------------------------------------------
// Icons

PyObject* skillGetIconName(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return ReportBadArgument();
    SRecord* record = FindRecord(index);
    // An unknown skill returns an empty string instead of raising.
    return Py_BuildValue("s", record ? record->iconFileName.c_str() : "");
}

PyObject* skillGetIconImage(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return ReportBadArgument();
    SRecord* record = FindRecord(index);
    // Returns 0 for an unknown skill or a null image, and an image handle otherwise.
    return record ? BuildImage(record->iconImage) : Int(0);
}

PyObject* skillGetIconImageNew(PyObject*, PyObject* args) {
    int index = 0;
    int grade = 0;
    // Both arguments are required, and the grade is clamped, not checked.
    if (!TupleGetInt(args, 0, index) || !TupleGetInt(args, 1, grade)) return ReportBadArgument();
    SRecord* record = FindRecord(index);
    return record ? BuildImage(record->grades[ClampGrade(grade)].iconImage) : Int(0);
}

PyObject* skillGetIconInstance(PyObject*, PyObject* args) {
    // Unlike GetIconImage, an unknown skill raises here.
    return WithSkill(args, "skill.GetIconInstance - Failed to find skill by %d",
                     [](SRecord& r) { return BuildInstance(r.iconImage); });
}

PyObject* skillGetIconInstanceNew(PyObject*, PyObject* args) {
    return WithSkill<int>(args, "skill.GetIconInstanceNew - Failed to find skill by %d",
                          [](SRecord& r, int grade) { return BuildInstance(r.grades[ClampGrade(grade)].iconImage); });
}

// The grade's motion index.
PyObject* skillGetGradeData(PyObject*, PyObject* args) {
    return WithSkill<int>(args, "skill.GetGradeData - Failed to find skill by %d", [](SRecord& r, int grade) {
        // Unlike the icon getters, an out-of-range grade raises instead of being clamped. The
        // unsigned cast also catches negative grades.
        if (static_cast<uint32_t>(grade) >= CPythonSkill::SKILL_GRADE_COUNT)
            return RaiseRuntimeError("Strange grade index [%d]", grade);
        return Int(r.grades[grade].motionIndex);
    });
}

// ---------------------------------------------------------------------------------------------
// New affects

PyObject* skillGetNewAffectDataCount(PyObject*, PyObject* args) {
    return WithSkill(args, "skill.GetNewAffectDataCount - Failed to find skill by %d",
                     [](SRecord& r) { return Int(static_cast<long>(r.newAffects.size())); });
}

// The formula's range for a power: random functions at their lower, then their upper bound.
PyObject* skillGetNewAffectData(PyObject*, PyObject* args) {
    return WithSkill<int, float>(
        args, "skill.GetNewAffectData - Failed to find skill by %d", [](SRecord& r, int i, float power) {
            // A negative or too large index raises instead of returning None.
            if (i < 0 || static_cast<size_t>(i) >= r.newAffects.size())
                return RaiseRuntimeError(" skill.GetNewAffectData - Strange AffectIndex %d", i);
            const CPythonSkill::SNewAffect& affect = r.newAffects[static_cast<size_t>(i)];
            CPoly lower;
            CPoly upper;
            lower.SetExpression(affect.formula);
            lower.SetRandomMode(1);
            upper.SetExpression(affect.formula);
            upper.SetRandomMode(2);
            // Each bound is evaluated at the same power, but against its own point table, minimum
            // or maximum.
            const float minimum = CPythonSkill::EvaluateFormula(power, lower, CPythonSkill::POINT_TABLE_MINIMUM);
            const float maximum = CPythonSkill::EvaluateFormula(power, upper, CPythonSkill::POINT_TABLE_MAXIMUM);
            // Returns a tuple of the affect text and two floats.
            return Py_BuildValue("sff", affect.text.c_str(), minimum, maximum);
        });
}

PyObject* skillTEST(PyObject*, PyObject*) {
    // Writes the dump file only when the singleton exists. Either way the call returns None.
    if (CPythonSkill* skills = CPythonSkill::InstancePtr()) skills->Test();
    return ReturnNone();
}

// The table ends with a null entry. LoadSkillData and ClearSkillData both map to skillNoEffect,
// and DeleteIconInstance reuses the item module's function.
PyMethodDef g_methods[] = {
    {"SetPathName", skillSetPathName, METH_VARARGS, nullptr},
    {"RegisterSkill", skillRegisterSkill, METH_VARARGS, nullptr},
    {"LoadSkillData", skillNoEffect, METH_VARARGS, nullptr},
    {"ClearSkillData", skillNoEffect, METH_VARARGS, nullptr},
    {"GetSkillName", skillGetSkillName, METH_VARARGS, nullptr},
    {"GetSkillDescription", skillGetSkillDescription, METH_VARARGS, nullptr},
    {"GetSkillType", skillGetSkillType, METH_VARARGS, nullptr},
    {"GetSkillConditionDescriptionCount", skillGetSkillConditionDescriptionCount, METH_VARARGS, nullptr},
    {"GetSkillConditionDescription", skillGetSkillConditionDescription, METH_VARARGS, nullptr},
    {"GetSkillAffectDescriptionCount", skillGetSkillAffectDescriptionCount, METH_VARARGS, nullptr},
    {"GetSkillAffectDescription", skillGetSkillAffectDescription, METH_VARARGS, nullptr},
    {"GetSkillCoolTime", skillGetSkillCoolTime, METH_VARARGS, nullptr},
    {"GetSkillNeedSP", skillGetSkillNeedSP, METH_VARARGS, nullptr},
    {"GetSkillContinuationSP", skillGetSkillContinuationSP, METH_VARARGS, nullptr},
    {"GetSkillMaxLevel", skillGetSkillMaxLevel, METH_VARARGS, nullptr},
    {"GetSkillLevelUpPoint", skillGetSkillLevelUpPoint, METH_VARARGS, nullptr},
    {"GetSkillLevelLimit", skillGetSkillLevelLimit, METH_VARARGS, nullptr},
    {"IsSkillRequirement", skillIsSkillRequirement, METH_VARARGS, nullptr},
    {"GetSkillRequirementData", skillGetSkillRequirementData, METH_VARARGS, nullptr},
    {"GetSkillRequireStatCount", skillGetSkillRequireStatCount, METH_VARARGS, nullptr},
    {"GetSkillRequireStatData", skillGetSkillRequireStatData, METH_VARARGS, nullptr},
    {"CanLevelUpSkill", skillCanLevelUpSkill, METH_VARARGS, nullptr},
    {"IsLevelUpSkill", skillIsLevelUpSkill, METH_VARARGS, nullptr},
    {"CheckRequirementSueccess", skillCheckRequirementSueccess, METH_VARARGS, nullptr},
    {"GetNeedCharacterLevel", skillGetNeedCharacterLevel, METH_VARARGS, nullptr},
    {"IsToggleSkill", skillIsToggleSkill, METH_VARARGS, nullptr},
    {"IsUseHPSkill", skillIsUseHPSkill, METH_VARARGS, nullptr},
    {"IsStandingSkill", skillIsStandingSkill, METH_VARARGS, nullptr},
    {"CanUseSkill", skillCanUseSkill, METH_VARARGS, nullptr},
    {"GetIconName", skillGetIconName, METH_VARARGS, nullptr},
    {"GetIconImage", skillGetIconImage, METH_VARARGS, nullptr},
    {"GetIconImageNew", skillGetIconImageNew, METH_VARARGS, nullptr},
    {"GetIconInstance", skillGetIconInstance, METH_VARARGS, nullptr},
    {"GetIconInstanceNew", skillGetIconInstanceNew, METH_VARARGS, nullptr},
    {"DeleteIconInstance", itemDeleteIconInstance, METH_VARARGS, nullptr},
    {"GetGradeData", skillGetGradeData, METH_VARARGS, nullptr},
    {"GetNewAffectDataCount", skillGetNewAffectDataCount, METH_VARARGS, nullptr},
    {"GetNewAffectData", skillGetNewAffectData, METH_VARARGS, nullptr},
    {"GetDuration", skillGetDuration, METH_VARARGS, nullptr},
    {"TEST", skillTEST, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initskill() {
    PyObject* module = Py_InitModule("skill", g_methods);
    // If the module cannot be created, the error is logged and no constants are added.
    if (!module) {
        TraceError("initskill: the module cannot be created");
        return;
    }
    const struct {
        const char* name;
        long value;
    } constants[] = {
        {"SKILL_TYPE_NONE", CPythonSkill::SKILL_TYPE_NONE},
        {"SKILL_TYPE_ACTIVE", CPythonSkill::SKILL_TYPE_ACTIVE},
        {"SKILL_TYPE_SUPPORT", CPythonSkill::SKILL_TYPE_SUPPORT},
        {"SKILL_TYPE_GUILD", CPythonSkill::SKILL_TYPE_GUILD},
        {"SKILL_TYPE_HORSE", CPythonSkill::SKILL_TYPE_HORSE},
        {"SKILL_TYPE_MAX_NUM", CPythonSkill::SKILL_TYPE_MAX_NUM},
        {"SKILL_GRADE_COUNT", CPythonSkill::SKILL_GRADE_COUNT},
        {"SKILL_GRADE_STEP_COUNT", 20},
        {"SKILL_GRADEGAP", CPythonSkill::SKILL_GRADEGAP},
        {"SKILL_EFFECT_COUNT", CPythonSkill::SKILL_EFFECT_COUNT},
    };
    // Failures of PyModule_AddIntConstant are not checked.
    for (const auto& constant : constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
