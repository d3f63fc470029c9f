/*
 * Decides whether a motion event's screen shake reaches the screen. The actor's world position is
 * measured against the centre, which is set once per update, and only a shake within the event's
 * range starts the screen's waving effect.
 */
#include "world/actor/GameEventManager.h"

#include "world/actor/ActorInstance.h"
#include "world/actor/MotionEvent.h"

CGameEventManager::CGameEventManager() = default;

CGameEventManager::~CGameEventManager() = default;

// The y is negated on the way in, so the stored centre is in world space and compares directly
// with actor positions.
void CGameEventManager::SetCenterPosition(float x, float y, float z) { m_centerPosition = D3DXVECTOR3(x, -y, z); }

void CGameEventManager::ProcessEventScreenWaving(CActorInstance* actor,
                                                 const NMotionEvent::SMotionEventDataScreenWaving& event) {
    if (!actor) return;
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    actor->GetPosition(&position);
    ProcessEventScreenWaving(position, event);
}

void CGameEventManager::ProcessEventScreenWaving(const D3DXVECTOR3& actorPosition,
                                                 const NMotionEvent::SMotionEventDataScreenWaving& event) {
    const D3DXVECTOR3 offset = actorPosition - m_centerPosition;
    // In floating point: a range squared does not fit 32 bits for ranges past 46340.
    const float range = static_cast<float>(event.iAffectingRange);
    // Squared lengths are compared, so no square root is taken. A negative range squares to a
    // positive number and acts like its absolute value.
    if (D3DXVec3LengthSq(&offset) > range * range) return;
    SetScreenEffectWaving(event.fDurationTime, event.iPower);
}
