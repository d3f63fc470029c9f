// The 255 skill slots, the skill map that finds a skill's slot, and the affects that switch
// toggle skills on and off.
#include <iterator>

#include "client/base/LocaleService.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/script/PythonCall.h"

namespace {

// Levels above this get no power lookup; SetSkillLevel zeroes their powers and logs an error
// instead.
constexpr uint32_t kMaxSkillLevel = 40;

// Zero without a timer, which makes elapsed cool times and cool-time checks measure from second 0.
float CurrentSecond() { return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentSecond() : 0.0f; }

// Null when there is no skill table or the index is unknown, so callers must check before reading
// the record.
CPythonSkill::SSkillRecord* FindSkill(uint32_t skillIndex) {
    CPythonSkill* skills = CPythonSkill::InstancePtr();
    CPythonSkill::SSkillRecord* record = nullptr;
    return skills && skills->GetSkillData(skillIndex, &record) ? record : nullptr;
}

}  // namespace

// The map keeps the latest slot for each skill index. Moving a skill to another slot repoints its
// entry, but the old slot still holds the index in the status table.
void CPythonPlayer::SetSkill(uint32_t slot, uint32_t skillIndex) {
    if (slot >= kSkillSlotCount) return;
    m_status.skills[slot].skillIndex = skillIndex;
    m_skillSlots[skillIndex] = slot;
}

// Each slot getter below answers 0 for a slot at or past kSkillSlotCount instead of reading
// outside the table.
uint32_t CPythonPlayer::GetSkillIndex(uint32_t slot) const {
    return slot < kSkillSlotCount ? m_status.skills[slot].skillIndex : 0;
}

uint32_t CPythonPlayer::GetSkillGrade(uint32_t slot) const {
    return slot < kSkillSlotCount ? m_status.skills[slot].grade : 0;
}

int32_t CPythonPlayer::GetSkillLevel(uint32_t slot) const {
    return slot < kSkillSlotCount ? m_status.skills[slot].level : 0;
}

float CPythonPlayer::GetSkillCurrentEfficientPercentage(uint32_t slot) const {
    return slot < kSkillSlotCount ? m_status.skills[slot].currentPower : 0.0f;
}

float CPythonPlayer::GetSkillNextEfficientPercentage(uint32_t slot) const {
    return slot < kSkillSlotCount ? m_status.skills[slot].nextPower : 0.0f;
}

float CPythonPlayer::GetSkillCoolTime(uint32_t slot) const {
    return slot < kSkillSlotCount ? m_status.skills[slot].coolTime : 0.0f;
}

float CPythonPlayer::GetSkillElapsedCoolTime(uint32_t slot) const {
    // This can exceed the cool time once the skill is ready, and callers compare the two.
    return slot < kSkillSlotCount ? CurrentSecond() - m_status.skills[slot].lastUseTime : 0.0f;
}

// This answers from the map (the latest SetSkill), while the method below scans the status table
// and answers the lowest matching slot.
bool CPythonPlayer::GetSkillSlotIndex(uint32_t skillIndex, uint32_t* slot) const {
    const auto found = m_skillSlots.find(skillIndex);
    if (found == m_skillSlots.end()) return false;
    *slot = found->second;
    return true;
}

bool CPythonPlayer::FindSkillSlotIndexBySkillIndex(uint32_t skillIndex, uint32_t* slot) const {
    for (uint32_t i = 0; i < kSkillSlotCount; ++i) {
        if (m_status.skills[i].skillIndex != skillIndex) continue;
        *slot = i;
        return true;
    }
    return false;
}

void CPythonPlayer::SetSkillLevel(uint32_t skillIndex, uint32_t grade, uint32_t level) {
    uint32_t slot = 0;
    if (!GetSkillSlotIndex(skillIndex, &slot) || slot >= kSkillSlotCount) return;
    TSkillSlot& skill = m_status.skills[slot];
    // Each grade counts its levels from its own start.
    static constexpr uint32_t kGradeStart[] = {0, 19, 29, 39};
    // For example, grade 2 with level 33 stores level 33 - 29 = 4. A grade above
    // SKILL_GRADE_PERFECT_MASTER leaves grade and level as they were, but the powers are still
    // updated.
    if (grade <= SKILL_GRADE_PERFECT_MASTER) {
        skill.grade = grade;
        skill.level = static_cast<int32_t>(level - kGradeStart[grade]);
    }
    if (level > kMaxSkillLevel) {
        skill.currentPower = 0.0f;
        skill.nextPower = 0.0f;
        TraceError("CPythonPlayer::SetSkillLevel(SlotIndex=%u, SkillLevel=%u)", slot, level);
        return;
    }
    const int power = static_cast<int>(level);
    // The locale's power is a percentage; dividing by 100 stores a fraction for both the current
    // level and the next one.
    skill.currentPower = static_cast<float>(LocaleService_GetSkillPower(power)) / 100.0f;
    skill.nextPower = static_cast<float>(LocaleService_GetSkillPower(power + 1)) / 100.0f;
}

void CPythonPlayer::SetSkillLevelWithoutGrade(uint32_t slot, uint32_t level) {
    if (slot >= kSkillSlotCount) return;
    // A grade with all bits set marks a level stored without a grade.
    m_status.skills[slot].grade = 0xFFFFFFFFu;
    m_status.skills[slot].level = static_cast<int32_t>(level);
}

void CPythonPlayer::SetSkillCoolTime(uint32_t slot, float coolTime, float lastUseTime) {
    if (slot >= kSkillSlotCount) return;
    m_status.skills[slot].coolTime = coolTime;
    m_status.skills[slot].lastUseTime = lastUseTime;
}

void CPythonPlayer::ActivavteSkill(uint32_t slot) {
    if (slot >= kSkillSlotCount) {
        TraceError("CPythonPlayer::ActivavteSkill(dwSlotIndex=%u/%u) - OUT OF RANGE", slot, kSkillSlotCount);
        return;
    }
    // Sets the flag that IsSkillActive reads, then tells the game window, if there is one, to
    // light up the slot.
    m_status.skills[slot].active = 1;
    if (m_gameWindow.Get()) __RunGameWindowMethod("ActivateSkillSlot", BuildIntArgs(static_cast<int>(slot)));
}

void CPythonPlayer::DeactivavteSkill(uint32_t slot) {
    if (slot >= kSkillSlotCount) {
        TraceError("CPythonPlayer::DeactivavteSkill(dwSlotIndex=%u/%u) - OUT OF RANGE", slot, kSkillSlotCount);
        return;
    }
    m_status.skills[slot].active = 0;
    if (m_gameWindow.Get()) __RunGameWindowMethod("DeactivateSkillSlot", BuildIntArgs(static_cast<int>(slot)));
}

bool CPythonPlayer::IsSkillActive(uint32_t slot) const {
    return slot < kSkillSlotCount && m_status.skills[slot].active != 0;
}

bool CPythonPlayer::IsSkillCoolTime(uint32_t slot) const {
    // With the check off, no slot is ever cooling. For example, a cool time of 5 with the last use
    // at 10 and now at 13 gives 3 < 5, so the skill is still cooling.
    if (m_coolTimeCheck == 0 || slot >= kSkillSlotCount) return false;
    const TSkillSlot& skill = m_status.skills[slot];
    return CurrentSecond() - skill.lastUseTime < skill.coolTime;
}

void CPythonPlayer::ClearSkillDict() {
    m_skillSlots.clear();
    m_isOpenPrivateShop = false;
    m_isObserverMode = false;
    m_isConsumingStamina = false;
    m_currentStamina = 0.0f;
    m_staminaPerSecond = 0.0f;
    m_mobileFlag = 0;
    m_hitCounts.clear();
    m_attendanceRewards.clear();
    // Clears the auto-attack target too, so __UpdateAutoAttack stops reserving attacks.
    __ClearAutoAttackTargetActorID();
}

void CPythonPlayer::ClearSkillSlots(bool all) {
    for (auto entry = m_skillSlots.begin(); entry != m_skillSlots.end();) {
        // Without all, the active skills go, judged by the slot numbered like the entry's key; a
        // key past the slots reads nothing and its entry stays.
        bool remove = all;
        if (!remove && entry->first < kSkillSlotCount) {
            const CPythonSkill::SSkillRecord* skill = FindSkill(m_status.skills[entry->first].skillIndex);
            remove = skill && skill->type == CPythonSkill::SKILL_TYPE_ACTIVE;
        }
        entry = remove ? m_skillSlots.erase(entry) : std::next(entry);
    }
    // Every slot is reset whatever `all` says, with the next-level power starting at 0.05.
    for (TSkillSlot& skill : m_status.skills) {
        skill = TSkillSlot{};
        skill.nextPower = 0.05f;
    }
    // After the reset, the game window is asked to re-check its buttons.
    if (m_gameWindow.Get()) __RunGameWindowMethod("BINARY_CheckGameButton", BuildEmptyArgs());
}

bool CPythonPlayer::AffectIndexToSkillIndex(uint32_t affect, uint32_t* skillIndex) const {
    const auto found = m_affectSkills.find(affect);
    if (found == m_affectSkills.end()) return false;
    *skillIndex = found->second;
    return true;
}

// The window hears of the affect first. Only an affect tied to a toggle skill that has a mapped
// slot also lights that slot.
void CPythonPlayer::SetAffect(uint32_t affect) {
    if (m_gameWindow.Get()) __RunGameWindowMethod("SetAffect", BuildIntArgs(static_cast<int>(affect)));
    uint32_t skillIndex = 0, slot = 0;
    const CPythonSkill::SSkillRecord* skill = nullptr;
    if (AffectIndexToSkillIndex(affect, &skillIndex) && (skill = FindSkill(skillIndex)) && skill->IsToggleSkill() &&
        GetSkillSlotIndex(skillIndex, &slot))
        ActivavteSkill(slot);
}

// The same chain as SetAffect, ending in switching the slot off.
void CPythonPlayer::ResetAffect(uint32_t affect) {
    if (m_gameWindow.Get()) __RunGameWindowMethod("ResetAffect", BuildIntArgs(static_cast<int>(affect)));
    uint32_t skillIndex = 0, slot = 0;
    const CPythonSkill::SSkillRecord* skill = nullptr;
    if (AffectIndexToSkillIndex(affect, &skillIndex) && (skill = FindSkill(skillIndex)) && skill->IsToggleSkill() &&
        GetSkillSlotIndex(skillIndex, &slot))
        DeactivavteSkill(slot);
}

// Only the window is told; the skill slots' active flags are left as they are.
void CPythonPlayer::ClearAffects() {
    if (m_gameWindow.Get()) __RunGameWindowMethod("ClearAffects", BuildEmptyArgs());
}
