// Where the actor is: its world position, the pixel positions handed to the character instance
// (y negated against the world) and the horse it rides.
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorTreeForest.h"

namespace {
D3DXVECTOR3 ToPixel(const D3DXVECTOR3& world) { return D3DXVECTOR3(world.x, -world.y, world.z); }
}  // namespace

void CActorInstance::SetPixelPosition(const D3DXVECTOR3& pixelPosition) { SetPosition(ToPixel(pixelPosition)); }

void CActorInstance::SetPosition(const D3DXVECTOR3& position) {
    if (tree && position != worldPosition) {
        if (IActorTreeForest* forest = IActorTreeForest::GetActorTreeForest()) forest->MoveActorTree(tree, position);
    }
    if (horse) horse->SetPosition(position);
    worldPosition = position;
    collisionStale = true;
}

const D3DXVECTOR3& CActorInstance::GetPixelPositionRef() {
    pixelPositionCache = ToPixel(worldPosition);
    return pixelPositionCache;
}

const D3DXVECTOR3& CActorInstance::GetHitPixelPosition() {
    D3DXVECTOR3 position = worldPosition;
    if (physics.IsPushing()) {
        D3DXVECTOR3 offset;
        physics.GetLastPosition(&offset);
        position += offset;
    }
    hitPositionCache = ToPixel(position);
    return hitPositionCache;
}

D3DXVECTOR3& CActorInstance::GetMovementVectorRef() { return __GetRootActor().frameMovement; }

void CActorInstance::BlockMovement() {
    CActorInstance& mover = horse ? *horse : *this;
    mover.frameMovement = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CActorInstance::SetMount(CActorInstance* mount) {
    // An actor cannot ride itself: the horse chain would never end.
    if (mount == this) return;
    horse = mount;
    if (!horse) return;
    horse->SetPixelPosition(GetPixelPositionRef());
    horse->SetRotation(currentRotation);
    horse->SetAdvancingRotation(currentRotation);
}
