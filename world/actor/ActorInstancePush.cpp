// The actor pushed by its physics object: the slide of a push or knock-back, added to the frame's
// movement, and the knock-back's path tested against the world before it starts.
#include <cmath>

#include "world/actor/ActorInstance.h"
#include "world/actor/ActorWorld.h"

namespace {
// The knock-back path is tested at this many points, one hundredth of the way apart.
constexpr int kKnockBackPathPoints = 100;
constexpr float kKnockBackSlideSeconds = 1.0f;
// Knock-backs farther than this (whole units in the ground plane) knock the actor down.
constexpr float kKnockDownDistance = 150.0f;
}  // namespace

void CActorInstance::UpdatePushPhysics() {
    // The model's frame time, which stands still during a hit-stop.
    physics.Update(GetSecondElapsed());
    frameMovement.x += physics.GetXMovement();
    frameMovement.y += physics.GetYMovement();
}

void CActorInstance::SlideToPosition(const D3DXVECTOR3& position, float duration) {
    physics.SetLastPosition(D3DXVECTOR3(position.x - worldPosition.x, position.y - worldPosition.y, 0.0f), duration);
}

void CActorInstance::KnockBackToPosition(float x, float y) {
    if (resistsKnockDown) return;
    const D3DXVECTOR3 target(x, -y, worldPosition.z);
    D3DXVECTOR3 step = (target - worldPosition) * 0.01f;
    step.z = 0.0f;
    // Without a world to test the path against, nobody is knocked back.
    if (!IPhysicsWorld::GetPhysicsWorld()) return;

    D3DXVECTOR3 point = worldPosition;
    for (int i = 0; i < kKnockBackPathPoints; ++i) {
        if (ActorWorld::IsPhysicalCollision(point)) {
            physics.Initialize();
            return;
        }
        point += step;
    }
    SlideToPosition(target, kKnockBackSlideSeconds);
    if (IsUsingSkill()) return;
    // A far knock-back throws the actor off its feet; it gets up where it lands.
    const float distance = std::hypot(target.x - worldPosition.x, target.y - worldPosition.y);
    if (std::trunc(distance) > kKnockDownDistance) {
        InterceptOnceMotion(MOTION_DAMAGE_FLYING, 0.1f, 0, 1.0f);
        PushOnceMotion(MOTION_STAND_UP, 0.1f, 1.0f);
    }
}

void CActorInstance::GetBlendingPosition(D3DXVECTOR3* position) const {
    *position = worldPosition;
    if (!physics.IsPushing()) return;
    D3DXVECTOR3 offset;
    physics.GetLastPosition(&offset);
    *position += offset;
}
