// The actor's projectile targets, and the actor as a projectile's target.
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceMotionData.h"

// The first target becomes current. While it is valid, later targets wait in the queue, which
// __MotionEndProcess takes one per loop of a looping shot.
void CActorInstance::AddFlyTarget(const CFlyTarget& target) {
    if (flyTarget.IsValid())
        flyTargetQueue.push_back(target);
    else
        flyTarget = target;
}

// Also clears the target saved during a looping shot, so nothing is restored when the motion ends.
void CActorInstance::ClearFlyTarget() {
    flyTarget.Clear();
    savedFlyTarget.Clear();
    flyTargetQueue.clear();
}

// Gives the zero vector when there is no valid target.
void CActorInstance::GetFlyTargetPosition(D3DXVECTOR3* position) {
    *position = flyTarget.IsValid() ? flyTarget.GetFlyTargetPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CActorInstance::LookAtFlyTarget() {
    if (!flyTarget.IsObject()) return;
    const D3DXVECTOR3& target = flyTarget.GetFlyTargetPosition();
    LookAt(target.x, target.y);
}

// False when no motion data is bound, or when the current motion has any fly, warp or
// effect-to-target event.
bool CActorInstance::CanChangeTarget() const {
    if (!m_pkCurRaceMotionData) return false;
    const uint32_t count = m_pkCurRaceMotionData->GetMotionEventDataCount();
    for (uint32_t i = 0; i < count; ++i) {
        const NMotionEvent::SMotionEventData* event = nullptr;
        if (!m_pkCurRaceMotionData->GetMotionEventDataPointer(i, &event) || !event) continue;
        switch (event->iType) {
            case NMotionEvent::MOTION_EVENT_TYPE_FLY:
            case NMotionEvent::MOTION_EVENT_TYPE_WARP:
            case NMotionEvent::MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
                return false;
            default:
                break;
        }
    }
    return true;
}

// This overload ignores the fly target and gives the centre of the actor's bounding sphere,
// discarding the radius.
void CActorInstance::GetFlyTargetPosition(D3DXVECTOR3& position) {
    float radius = 0.0f;
    GetBoundingSphere(position, radius);
}
