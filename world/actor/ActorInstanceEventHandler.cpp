// How the actor reports to its event sink: each wrapper fills the state from the pixel position
// and the rotation that event carries.
#include <cmath>

#include "world/actor/ActorInstance.h"

namespace {
// The farthest point a move report names; a farther destination is reported this far along the
// way, so the peer never sees a jump across the map.
constexpr float kMaxMovingReportDistance = 1000.0f;

// A handler with empty bodies, so reports can always be made without a null check when no handler
// is set.
class CEmptyActorEventHandler : public CActorInstance::IEventHandler {
public:
    void OnSyncing(const CActorInstance::SActorState&) override {}
    void OnWaiting(const CActorInstance::SActorState&) override {}
    void OnMoving(const CActorInstance::SActorState&) override {}
    void OnMove(const CActorInstance::SActorState&) override {}
    void OnStop(const CActorInstance::SActorState&) override {}
    void OnWarp(const CActorInstance::SActorState&) override {}
    void OnSetAffect(uint32_t) override {}
    void OnResetAffect(uint32_t) override {}
    void OnClearAffects() override {}
    void OnAttack(const CActorInstance::SActorState&, uint32_t) override {}
    void OnUseSkill(const CActorInstance::SActorState&, uint32_t, uint32_t) override {}
    void OnHit(uint32_t, CActorInstance*, uint32_t) override {}
    void OnChangeShape() override {}
};
}  // namespace

CActorInstance::IEventHandler* CActorInstance::IEventHandler::GetEmptyPtr() {
    // A function-local static: one shared instance, built on the first call.
    static CEmptyActorEventHandler empty;
    return &empty;
}

CActorInstance::IEventHandler& CActorInstance::__GetEventHandler() {
    // An owner that forgot its handler loses the reports instead of crashing.
    return eventHandler ? *eventHandler : *IEventHandler::GetEmptyPtr();
}

// Every state report takes its position from GetPixelPositionRef; only the rotation passed in
// differs between events.
void CActorInstance::__FillState(SActorState* state, float rotation) {
    state->position = GetPixelPositionRef();
    state->rotation = rotation;
}

void CActorInstance::__OnWaiting() {
    SActorState state;
    __FillState(&state, advancingRotation);
    __GetEventHandler().OnWaiting(state);
}

// Reports the destination rather than the current place, limited to 1000 units away. Example: from
// (0, 0, 0) towards (3000, 4000, 0) the distance is 5000, so (600, 800, 0) is reported.
void CActorInstance::__OnMoving() {
    SActorState state;
    __FillState(&state, advancingRotation);
    const D3DXVECTOR3 here = state.position;
    const float dx = destination.x - here.x;
    const float dy = destination.y - here.y;
    // The distance test uses only x and y, while the shortened point is taken along the full 3D
    // direction.
    if (dx * dx + dy * dy > kMaxMovingReportDistance * kMaxMovingReportDistance) {
        D3DXVECTOR3 direction = destination - here;
        D3DXVec3Normalize(&direction, &direction);
        state.position = here + direction * kMaxMovingReportDistance;
    } else {
        state.position = destination;
    }
    __GetEventHandler().OnMoving(state);
}

void CActorInstance::__OnMove() {
    SActorState state;
    __FillState(&state, advancingRotation);
    __GetEventHandler().OnMove(state);
}

void CActorInstance::__OnStop() {
    SActorState state;
    __FillState(&state, advancingRotation);
    __GetEventHandler().OnStop(state);
}

void CActorInstance::__OnWarp() {
    SActorState state;
    __FillState(&state, advancingRotation);
    __GetEventHandler().OnWarp(state);
}

void CActorInstance::__OnSetAffect(uint32_t affect) { __GetEventHandler().OnSetAffect(affect); }

void CActorInstance::__OnResetAffect(uint32_t affect) { __GetEventHandler().OnResetAffect(affect); }

void CActorInstance::__OnClearAffects() { __GetEventHandler().OnClearAffects(); }

// Attacks report the target rotation; every other state report uses the advancing rotation.
void CActorInstance::__OnAttack(uint32_t motionIndex) {
    SActorState state;
    __FillState(&state, targetRotation);
    __GetEventHandler().OnAttack(state, motionIndex);
}

void CActorInstance::__OnUseSkill(uint32_t skillMotionIndex, uint32_t loopCount, bool moving) {
    SActorState state;
    __FillState(&state, advancingRotation);
    // Use while moving is flagged by adding 0x10 to the loop count: loop count 2 while moving is
    // sent as 0x12.
    __GetEventHandler().OnUseSkill(state, skillMotionIndex, moving ? loopCount + 0x10 : loopCount);
}

void CActorInstance::__OnHit(uint32_t skillIndex, CActorInstance& victim, uint32_t sendFlag) {
    __GetEventHandler().OnHit(skillIndex, &victim, sendFlag);
}
