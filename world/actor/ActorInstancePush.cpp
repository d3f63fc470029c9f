// The actor pushed by its physics object: the slide of a push or knock-back, added to the frame's
// movement, and the knock-back's path tested against the world before it starts.
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorWorld.h"

namespace {
// The knock-back path is tested at this many points, one hundredth of the way apart.
constexpr int kKnockBackPathPoints = 100;
constexpr float kKnockBackSlideSeconds = 1.0f;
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
    // CActorInstance::IsUsingSkill, CActorInstance::InterceptOnceMotion, CActorInstance::PushOnceMotion:
    // unless in a skill motion, a knock-back of more than 150 units (truncated, in the ground plane)
    // plays MOTION_DAMAGE_FLYING once and reserves MOTION_STAND_UP (blend 0.1, speed 1.0); they
    // come with the motion code.
}

void CActorInstance::GetBlendingPosition(D3DXVECTOR3* position) const {
    *position = worldPosition;
    if (!physics.IsPushing()) return;
    D3DXVECTOR3 offset;
    physics.GetLastPosition(&offset);
    *position += offset;
}
