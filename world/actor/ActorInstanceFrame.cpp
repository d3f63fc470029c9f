// What the actor does every frame outside its motions: root motion, the transform with its
// shake and placed height data, the deform with the weapon traces.
#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/WeaponTrace.h"

namespace {
constexpr float kDegreesToRadians = 0.017453292f;

// A shake offset on one axis: an even first draw gives +, an odd one -, the second draw the size.
float ShakeOffset() {
    const bool negative = GenerateRandom() % 2 != 0;
    const float size = static_cast<float>(GenerateRandom() % 10);
    return negative ? -size : size;
}
}  // namespace

void CActorInstance::AccumulateMotionMovement() {
    if (tree) return;
    // A rider moves its horse, turned the way the rider faces.
    CActorInstance& mover = horse ? *horse : *this;
    const float rotation = horse ? currentRotation : advancingRotation;
    if (mover.__GetCurrentMotionIndex() == MOTION_WAIT) return;

    D3DXMATRIX matrix;
    D3DXMatrixRotationZ(&matrix, rotation * kDegreesToRadians);
    mover.GetRootMovement(&matrix, mover.GetSmoothedFrameTime(), 0);
    mover.frameMovement += D3DXVECTOR3(matrix._41, matrix._42, matrix._43);
}

void CActorInstance::Transform() {
    if (horse) {
        horse->Transform();
        const D3DXVECTOR3& horsePixel = horse->GetPixelPositionRef();
        worldPosition = D3DXVECTOR3(horsePixel.x, -horsePixel.y, horsePixel.z);
        collisionStale = true;
    }

    Update();

    worldPosition += frameMovement;
    frameMovement = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    CGraphicObjectInstance::SetPosition(worldPosition);
    CGraphicObjectInstance::Transform();

    UpdateDefendingPointInstance();

    // The shake moves only where the model is drawn; the next frame starts from the actor's place.
    if (shakeUntil != 0 && GetAppMilliseconds() > shakeUntil) {
        shakeUntil = 0;
    } else if (shakeUntil != 0) {
        D3DXVECTOR3 shaken = worldPosition;
        shaken.x += ShakeOffset();
        shaken.y += ShakeOffset();
        shaken.z += ShakeOffset();
        CGraphicObjectInstance::SetPosition(shaken);
        CGraphicObjectInstance::Transform();
    }

    CGraphicObjectInstance::UpdateBoundingSphere();

    if (attributeInstance && collisionStale) {
        collisionStale = false;
        CAttributeData* data = attributeInstance->GetAttributeData();
        UpdateCollisionData(data ? &data->GetCollisionData() : nullptr);
        attributeInstance->TransformHeightData(GetTransform());
        UpdateHeightInstance(attributeInstance);
    }
}

void CActorInstance::Deform() {
    CGraphicObjectInstance::Deform();
    for (CWeaponTrace* trace : weaponTraces) {
        trace->SetPosition(worldPosition.x, worldPosition.y, worldPosition.z);
        trace->SetRotation(currentRotation);
        trace->Update(traceLengthRatio);
    }
}

void CActorInstance::Shake(uint32_t milliseconds) { shakeUntil = GetAppMilliseconds() + milliseconds; }

void CActorInstance::OnUpdate() {
    CGraphicThingInstance::OnUpdate();
    __UpdateAttachingEffects();
    __UpdateAlphaFade();
}

// Actors never add to the ground height, not even buildings with height data of their own.
bool CActorInstance::OnGetObjectHeight(float /*x*/, float /*y*/, float* /*height*/) { return false; }
