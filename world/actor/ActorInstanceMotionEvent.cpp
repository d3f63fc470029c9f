// The timed events of the current motion: each fires when the frame counter reaches its frame,
// and the actor shows an effect, shakes the screen near the player, opens an attack area, plays
// a sound, shoots a projectile, hides or shows itself, jumps at its target or puts an effect on
// it.
#include <cmath>

#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "engine/sound/SoundManager.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/FlyingInstance.h"
#include "world/actor/FlyingManager.h"
#include "world/actor/GameEventManager.h"
#include "world/actor/RaceMotionData.h"

namespace {

// How far before its target a warp event lands the actor.
constexpr float kWarpDistance = 270.0f;
// The farther landing distance, used by the MOTION_EVENT_TYPE_WOLFMAN_NEW1 event in place of
// kWarpDistance.
constexpr float kLongWarpDistance = 450.0f;

// Every effect created here gets zero rotation, so its orientation comes only from a placement
// matrix or from attachment.
const D3DXVECTOR3 kNoRotation(0.0f, 0.0f, 0.0f);

// A pure translation. It is put leftmost in the products below, so under the D3DX row-vector order
// the offset is applied in the space of the matrices to its right.
D3DXMATRIX Translation(const D3DXVECTOR3& position) {
    D3DXMATRIX matrix;
    D3DXMatrixTranslation(&matrix, position.x, position.y, position.z);
    return matrix;
}

// A new effect of the id, placed by the matrix; nothing without an effect manager.
void CreatePlacedEffect(uint32_t effectId, const D3DXVECTOR3& position, const D3DXMATRIX& placement) {
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;
    const uint32_t index = effects->CreateEffect(effectId, position, kNoRotation);
    // If the new instance cannot be selected, the effect keeps the position it was created with
    // and gets no placement.
    if (effects->SelectEffectInstance(index)) effects->SetEffectInstanceGlobalMatrix(placement);
}

}  // namespace

// Walks the current motion's event list and fires, in list order, each event whose frame equals
// the frame counter. Unreadable entries are skipped. The match is exact, so an event whose frame
// the counter never lands on does not fire.
void CActorInstance::__ProcessMotionEvents() {
    if (!m_pkCurRaceMotionData) return;
    const CRaceMotionData& motion = *m_pkCurRaceMotionData;
    for (uint32_t i = 0; i < motion.GetMotionEventDataCount(); ++i) {
        const NMotionEvent::SMotionEventData* event = nullptr;
        if (!motion.GetMotionEventDataPointer(i, &event) || !event) continue;
        if (event->dwFrame != playingMotion.frameCounter) continue;
        __FireMotionEvent(playingMotion.frameCounter, i, *event);
        // An event may end the motion the list belongs to.
        if (m_pkCurRaceMotionData != &motion) return;
    }
}

// The frame and index are accepted but unused; only the event record decides what happens.
void CActorInstance::__FireMotionEvent(uint32_t /*frame*/, uint32_t /*eventIndex*/,
                                       const NMotionEvent::SMotionEventData& event) {
    using namespace NMotionEvent;
    // Each record is read as the type it was made as; a record of another kind under a type
    // does nothing.
    switch (event.iType) {
        case MOTION_EVENT_TYPE_EFFECT:
            if (auto* effect = dynamic_cast<const SMotionEventDataEffect*>(&event)) __FireEffectEvent(*effect);
            break;
        case MOTION_EVENT_TYPE_SCREEN_WAVING:
            if (auto* waving = dynamic_cast<const SMotionEventDataScreenWaving*>(&event))
                if (CGameEventManager* manager = CGameEventManager::InstancePtr())
                    manager->ProcessEventScreenWaving(this, *waving);
            break;
        case MOTION_EVENT_TYPE_SPECIAL_ATTACKING:
            if (auto* attack = dynamic_cast<const SMotionEventDataAttack*>(&event)) __SetSplashArea(*attack);
            break;
        case MOTION_EVENT_TYPE_SOUND:
            if (auto* sound = dynamic_cast<const SMotionEventDataSound*>(&event)) {
                // Each played sound's file name is traced before playing, even when there is no
                // sound manager.
                TracenFormat("PLAY SOUND: %s", sound->strSoundFileName.c_str());
                if (CSoundManager* sounds = CSoundManager::InstancePtr())
                    sounds->PlaySound3D(worldPosition.x, worldPosition.y, worldPosition.z, sound->strSoundFileName, 1);
            }
            break;
        case MOTION_EVENT_TYPE_FLY:
            if (auto* fly = dynamic_cast<const SMotionEventDataFly*>(&event)) __FireFlyEvent(*fly);
            break;
        case MOTION_EVENT_TYPE_CHARACTER_SHOW:
            __ShowEvent();
            break;
        case MOTION_EVENT_TYPE_CHARACTER_HIDE:
            __HideEvent();
            break;
        case MOTION_EVENT_TYPE_WARP:
            // Lands 270 units short of the target; the wolfman case below uses 450.
            __FireWarpEvent(kWarpDistance);
            break;
        case MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
            if (auto* effect = dynamic_cast<const SMotionEventDataEffectToTarget*>(&event))
                __FireEffectToTargetEvent(*effect);
            break;
        case MOTION_EVENT_TYPE_WOLFMAN_NEW1:
            __FireWarpEvent(kLongWarpDistance);
            break;
        default:
            break;
    }
}

void CActorInstance::__FireEffectEvent(const NMotionEvent::SMotionEventDataEffect& event) {
    // An independent effect is created once in world space, offset by v3EffectPosition in the
    // actor's space and placed by the actor's transform at that moment, so it stays behind when
    // the actor moves.
    if (event.isIndependent) {
        // Left where it was made.
        CreatePlacedEffect(event.dwEffectIndex, D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                           Translation(event.v3EffectPosition) * GetTransform());
        return;
    }
    if (event.isAttaching && !event.isFollowing) {
        // Placed on the bone once; it does not follow it afterwards.
        int32_t bone = 0;
        const D3DXMATRIX* boneMatrix = nullptr;
        // The bone is looked up on model part 0; an unknown bone or missing matrix means no effect
        // at all.
        if (!FindBoneIndex(0, event.strAttachingBoneName.c_str(), &bone) || !GetBoneMatrix(0, bone, &boneMatrix) ||
            !boneMatrix)
            return;
        // The offset is taken in bone space, then moved by the bone matrix, then by the actor's
        // transform.
        CreatePlacedEffect(event.dwEffectIndex, event.v3EffectPosition,
                           Translation(event.v3EffectPosition) * *boneMatrix * GetTransform());
        return;
    }
    // Follows the actor, or its bone when attaching.
    const char* bone = event.isAttaching ? event.strAttachingBoneName.c_str() : nullptr;
    // With a null bone name the effect is attached to the actor itself rather than to a bone.
    AttachEffectByID(0, bone, event.dwEffectIndex, &event.v3EffectPosition);
}

void CActorInstance::__FireFlyEvent(const NMotionEvent::SMotionEventDataFly& event) {
    // Without a valid target neither a projectile is made nor OnShoot is called.
    if (!flyTarget.IsValid()) return;
    D3DXVECTOR3 start = CGraphicObjectInstance::GetPosition() + event.v3FlyPosition;
    if (event.isAttaching) {
        int32_t bone = 0;
        const D3DXMATRIX* boneMatrix = nullptr;
        if (FindBoneIndex(0, event.strAttachingBoneName.c_str(), &bone) && GetBoneMatrix(0, bone, &boneMatrix) &&
            boneMatrix)
            start += D3DXVECTOR3(boneMatrix->_41, boneMatrix->_42, boneMatrix->_43);
    }
    // The skill index is read once so the projectile and OnShoot report the same value.
    const uint32_t skillIndex = playingMotion.skillIndex;
    if (CFlyingManager* flying = CFlyingManager::InstancePtr()) {
        if (CFlyingInstance* instance =
                flying->CreateFlyingInstanceFlyTarget(event.dwFlyIndex, start, flyTarget, true)) {
            instance->SetEventHandler(flyEventHandler);
            instance->SetOwner(this);
            instance->SetSkillIndex(skillIndex);
        }
    }
    // OnShoot runs even when no flying manager exists or the projectile could not be created.
    if (flyEventHandler) flyEventHandler->OnShoot(skillIndex);
}

void CActorInstance::__FireWarpEvent(float distance) {
    if (!flyTarget.IsValid()) return;
    const D3DXVECTOR3 target = flyTarget.GetFlyTargetPosition();
    D3DXVECTOR3 direction = target - worldPosition;
    D3DXVec3Normalize(&direction, &direction);
    // Example: actor at (0,0,0), target at (1000,0,0): direction becomes (1,0,0) and landing
    // (730,0,0) with the 270 distance.
    const D3DXVECTOR3 landing = target - direction * distance;
    // The block map is queried with y negated. If the landing cell is blocked the actor stays put
    // but still turns to the target and __OnWarp still runs.
    if (!ActorWorld::IsBlock(static_cast<int>(landing.x), static_cast<int>(-landing.y))) SetPosition(landing);
    LookAt(target.x, target.y);
    __OnWarp();
}

void CActorInstance::__FireEffectToTargetEvent(const NMotionEvent::SMotionEventDataEffectToTarget& event) {
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (event.isFishingEffect) {
        if (!effects) return;
        // A value of -1 marks no fishing effect; an existing one is deactivated so only the newest
        // remains. This path needs no target.
        if (fishingEffect != -1) effects->DeactivateEffectInstance(static_cast<uint32_t>(fishingEffect));
        fishingEffect = static_cast<int32_t>(effects->CreateEffect(event.dwEffectIndex, fishingPoint, kNoRotation));
        return;
    }
    if (!flyTarget.IsValid()) return;
    // A following effect is attached to the target only when it is an object and an actor;
    // otherwise, even when following, a one-off effect is created at the target's position plus
    // the offset.
    if (event.isFollowing && flyTarget.IsObject()) {
        if (auto* victim = dynamic_cast<CActorInstance*>(flyTarget.GetFlyTarget())) {
            victim->AttachEffectByID(0, nullptr, event.dwEffectIndex, &event.v3EffectPosition);
            return;
        }
    }
    if (effects)
        effects->CreateEffect(event.dwEffectIndex, flyTarget.GetFlyTargetPosition() + event.v3EffectPosition,
                              kNoRotation);
}

void CActorInstance::__ShowEvent() {
    // Showing restores the render mode kept by RestoreRenderMode and full opacity.
    hidden = false;
    RestoreRenderMode();
    alpha = 1.0f;
}

void CActorInstance::__HideEvent() {
    // Hiding draws the actor blended at zero alpha rather than skipping its render.
    hidden = true;
    renderMode = RENDER_MODE_BLEND;
    alpha = 0.0f;
}
