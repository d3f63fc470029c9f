// The actor's attacks: normal attacks, combo chains driven by the player's input windows, and
// what the current motion says about attacking.
#include "engine/base/Log.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceMotionData.h"

namespace {
// Without combo input data a motion takes the next input past this share of its length.
constexpr float kLateInputShare = 0.9f;
}  // namespace

// Fails when the race has no normal attack for the current motion mode. Otherwise it turns toward
// direction, plays the attack once at the attack speed and records where the attack began.
bool CActorInstance::NormalAttack(float direction, float blendTime) {
    uint16_t motion = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetNormalAttackIndex(m_wcurMotionMode, &motion)) return false;
    BlendRotation(direction, blendTime);
    SetAdvancingRotation(direction);
    InterceptOnceMotion(motion, 0.1f, 0, attackSpeedRatio);
    __OnAttack(motion);
    SetAttackingPixelPosition(GetPixelPositionRef());
    return true;
}

// Unlike NormalAttack, the motion comes from the caller, as __RunNextCombo supplies it from the
// combo table, and the call always succeeds.
bool CActorInstance::ComboAttack(uint32_t motion, float direction, float blendTime) {
    BlendRotation(direction, blendTime);
    SetAdvancingRotation(direction);
    InterceptOnceMotion(motion, blendTime, 0, attackSpeedRatio);
    __OnAttack(motion);
    SetAttackingPixelPosition(GetPixelPositionRef());
    return true;
}

bool CActorInstance::InputNormalAttack(float direction) {
    // Input is taken while waiting, or late in a motion whose attack data has motion type 1: with
    // a 1.0 s motion, only after 0.9 s.
    bool allowed = __GetCurrentMotionType() == CRaceMotionData::MOTION_TYPE_WAIT;
    if (!allowed && m_pkCurRaceMotionData && m_pkCurRaceMotionData->m_MotionAttackData.motionType == 1)
        allowed = __GetMotionTime() > m_pkCurRaceMotionData->GetMotionDuration() * kLateInputShare;
    if (!allowed) return false;
    attackDirection = direction;
    return NormalAttack(direction, 0.1f);
}

void CActorInstance::__RunNextCombo() {
    // comboStep counts from 1. It is truncated to 16 bits, and a truncated value of 0 is logged
    // and refused.
    ++comboStep;
    const uint16_t comboIndex = static_cast<uint16_t>(comboStep);
    // Bows, bare hands and riders have one combo table each.
    const uint16_t type = IsBowMode() || IsHandMode() || horse ? 0 : comboType;
    if (comboIndex == 0) {
        TraceError("CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d)", type, comboIndex);
        return;
    }
    const CRaceData::TComboData* combo = nullptr;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode, type, &combo) || !combo) {
        TraceError(
            "CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d) - "
            "m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode=%d, &pComboData) == NULL",
            type, comboIndex, m_wcurMotionMode);
        return;
    }
    // Step n plays entry n-1, so a four-entry table accepts steps 1 to 4 and logs any later step.
    const uint32_t arrayIndex = comboIndex - 1u;
    if (arrayIndex >= combo->size()) {
        TraceError(
            "CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d) - (dwComboArrayIndex=%d) >= "
            "(pComboData->ComboIndexVector.size()=%d)",
            type, comboIndex, static_cast<int>(arrayIndex), static_cast<int>(combo->size()));
        return;
    }
    // Only the low 16 bits of the table entry are the motion. When mounted and the last entry has
    // played, the step resets to 1, so with four entries the order runs 1, 2, 3, 4, 2, 3, 4.
    ComboAttack((*combo)[arrayIndex] & 0xFFFF, attackDirection, 0.1f);
    // A mounted combo keeps cycling through its table from the second entry.
    if (comboIndex == combo->size() && horse) comboStep = 1;
}

bool CActorInstance::InputComboAttack(float direction) {
    attackDirection = direction;
    // While an input is reserved, further input is refused until ProcessComboAttack plays it.
    if (comboInputReserved) return false;
    // The first input of a chain starts it at once.
    if (comboStep == 0) {
        __RunNextCombo();
        return true;
    }
    const float motionTime = __GetMotionTime();
    // Three windows in motion time: with pre 0.3, direct 0.5 and limit 0.8, input at 0.4 is
    // reserved, at 0.6 plays at once, and at 0.9 is refused.
    if (m_pkCurRaceMotionData && m_pkCurRaceMotionData->HasComboInputData()) {
        if (motionTime > m_pkCurRaceMotionData->GetInputLimitTime()) {
            // A bow takes a late input once the current shot is over.
            if (IsBowMode()) comboInputDeferred = true;
            return false;
        }
        if (motionTime > m_pkCurRaceMotionData->GetDirectInputTime()) {
            __RunNextCombo();
            return true;
        }
        if (motionTime > m_pkCurRaceMotionData->GetPreInputTime()) comboInputReserved = true;
        return false;
    }
    // Motions without combo input data take the next step only past 90 percent of their length.
    if (m_pkCurRaceMotionData && motionTime > m_pkCurRaceMotionData->GetMotionDuration() * kLateInputShare) {
        __RunNextCombo();
        return true;
    }
    return false;
}

void CActorInstance::ProcessComboAttack() {
    // comboStep 0 means no chain is running: a reserved input is dropped, and a deferred bow input
    // starts a new chain unless a skill is in use.
    if (comboStep == 0) {
        comboInputReserved = false;
        if (!IsUsingSkill() && comboInputDeferred) __RunNextCombo();
        comboInputDeferred = false;
        return;
    }
    // Without motion data the chain ends and the reservation is dropped.
    if (!m_pkCurRaceMotionData) {
        TraceError("Attacking motion data is NULL! : %d\n", static_cast<int>(comboStep));
        comboStep = 0;
        comboInputReserved = false;
        return;
    }
    // A reserved input plays as soon as the motion passes its direct input time.
    if (comboInputReserved && __GetMotionTime() > m_pkCurRaceMotionData->GetDirectInputTime()) {
        __RunNextCombo();
        comboInputReserved = false;
    }
}

// Logs and refuses when no motion data is set.
bool CActorInstance::__CanAttack() const {
    if (!m_pkCurRaceMotionData) {
        TraceError("CActorInstance::__CanAttack() - m_pkCurRaceMotionData==NULL");
        return false;
    }
    return m_pkCurRaceMotionData->HasAttackingData();
}

bool CActorInstance::__CanNextComboAttack() const {
    if (!m_pkCurRaceMotionData) {
        TraceError("CActorInstance::__CanNextComboAttack() - m_pkCurRaceMotionData==NULL");
        return false;
    }
    return m_pkCurRaceMotionData->HasComboInputData();
}
