// What the bound motion data says the actor is doing, as the collision tests ask it.
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceMotionData.h"

namespace {
// Attacking motion types of a motion's attacking data.
constexpr uint32_t kNormalAttackMotion = 1;
constexpr uint32_t kComboAttackMotion = 2;
}  // namespace

bool CActorInstance::__IsAttacking() const {
    if (!m_pkCurRaceMotionData) return false;
    const uint32_t type = m_pkCurRaceMotionData->m_MotionAttackData.motionType;
    return type == kNormalAttackMotion || type == kComboAttackMotion || m_pkCurRaceMotionData->HasAttackEvent();
}

bool CActorInstance::IsWaiting() const { return __GetCurrentMotionType() == CRaceMotionData::MOTION_TYPE_WAIT; }
