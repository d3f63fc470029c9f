// The actor's facing: a current rotation that blends towards a target along the shorter arc,
// and the advancing rotation its root motion moves along. A rider turns its horse first.
#include <cmath>

#include "world/actor/ActorAngles.h"
#include "world/actor/ActorInstance.h"

namespace {
constexpr float kLookAtBlendTime = 0.3f;
}

// A rider passes the turn to its horse before its own check; the source is wrapped with fmod, so
// 370 becomes 10 while -30 stays -30.
void CActorInstance::BlendRotation(float rotation, float blendTime) {
    if (horse) horse->BlendRotation(rotation, blendTime);
    if (currentRotation == rotation) return;
    sourceRotation = std::fmod(currentRotation, 360.0f);
    targetRotation = rotation;
    rotationBlendDuration = blendTime;
    rotationBlendStartTime = GetLocalTime();
    rotationBlendEndTime = rotationBlendStartTime + blendTime;
}

void CActorInstance::UpdateRotation() {
    if (horse) horse->UpdateRotation();

    const float now = GetLocalTime();
    if (now < rotationBlendEndTime) {
        // For example, start 2.0, duration 0.3 and now 2.15 give t = 0.5; the advancing rotation
        // follows the facing, on the horse too.
        const float t = (now - rotationBlendStartTime) / rotationBlendDuration;
        currentRotation = GetInterpolatedDegree(sourceRotation, targetRotation, t);
        advancingRotation = currentRotation;
        if (horse) horse->advancingRotation = currentRotation;
    } else {
        currentRotation = targetRotation;
    }

    // Any tilt set by SetXYRotation is applied together with the facing.
    if (xTilt != 0.0f || yTilt != 0.0f)
        CGraphicObjectInstance::SetRotation(xTilt, yTilt, currentRotation);
    else
        CGraphicObjectInstance::SetRotation(currentRotation);
}

void CActorInstance::SetRotation(float rotation) {
    if (horse) horse->SetRotation(rotation);
    currentRotation = sourceRotation = targetRotation = rotation;
    // Source and target both hold the new value, so the next UpdateRotation keeps it instead of
    // resuming an older blend.
    rotationBlendDuration = rotationBlendStartTime = rotationBlendEndTime = 0.0f;
    collisionStale = true;
}

void CActorInstance::SetAdvancingRotation(float rotation) {
    if (horse) horse->SetAdvancingRotation(rotation);
    advancingRotation = rotation;
}

void CActorInstance::SetXYRotation(float x, float y) {
    xTilt = x;
    yTilt = y;
}

void CActorInstance::LookAt(float x, float y) {
    // The facing turns towards the point over 0.3 seconds.
    BlendRotation(GetDegreeBetweenPoints(worldPosition.x, worldPosition.y, x, y), kLookAtBlendTime);
}

void CActorInstance::LookAtActor(CActorInstance& other) { LookAt(other.worldPosition.x, other.worldPosition.y); }
