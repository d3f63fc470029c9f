// The actor's lifecycle, identity and state: construction, reuse through Destroy, the type and
// state queries and their setters.
#include "world/actor/ActorInstance.h"

#include <array>

#include "engine/base/Log.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/WeaponTrace.h"

namespace {
// Races above the four playable classes in their two sexes are transformations.
constexpr uint32_t kLastPlayableRace = 8;

// Searched one by one by IsGrowingPetRace, so the order of the entries does not matter.
constexpr std::array<uint32_t, 12> kGrowingPetRaces = {34036, 34037, 34041, 34042, 34045, 34046,
                                                       34049, 34050, 34053, 34054, 34064, 34065};
}  // namespace

// The physics object gets its back pointer before the field reset, which calls physics.Initialize.
CActorInstance::CActorInstance() {
    physics.SetActorInstance(this);
    __InitializeActorInstance();
}

// Running Destroy here releases traces, effects, the tree and the attribute instance whether or
// not the owner already called Destroy.
CActorInstance::~CActorInstance() { Destroy(); }

// Everything the actor holds is released first, because __InitializeActorInstance only overwrites
// fields: run earlier, it would null the tree and horse pointers and drop what they point to
// without freeing it.
void CActorInstance::Destroy() {
    ReleaseFlyTargets();
    hitVictims.clear();
    queuedMotions.clear();
    __ReleaseAttributeInstance();
    ClearAttachingEffect();
    CGraphicObjectInstance::Clear();
    __ReleaseWeaponTraces();
    DestroyTree();
    __InitializeActorInstance();
}

// Sets every field to its fresh value and frees nothing; weaponTraces and attributeInstance are
// not touched here, so callers release those first.
void CActorInstance::__InitializeActorInstance() {
    flyEventHandler = nullptr;
    flyTarget.Clear();
    savedFlyTarget.Clear();
    flyTargetQueue.clear();

    queuedMotions.clear();
    playingMotion = SPlayingMotion{};
    m_wcurMotionMode = MOTION_MODE_GENERAL;

    bodySpheres.clear();
    defendingSpheres.clear();
    attackEventArea.sendFlag = 1;
    attackEventArea.skillIndex = 0;
    attackEventArea.motionKey = 0;
    attackEventArea.endTime = 0.0f;
    attackEventArea.event = nullptr;
    attackEventArea.spheres.clear();
    attackEventArea.hitMap.clear();
    physics.Initialize();

    comboStep = 0;
    actorType = INSTANCE_TYPE_PLAYER;
    race = 0;
    shape = 0;
    hair = 0;
    comboInputReserved = false;
    comboInputDeferred = false;
    comboType = 0;
    attackDirection = 0.0f;

    m_pkCurRaceData = nullptr;
    m_pkCurRaceMotionData = nullptr;

    immuneUntil = 0.0f;
    hidden = false;
    resistsKnockDown = false;
    stunned = false;
    fainted = false;
    deathPending = false;
    dead = false;
    walking = false;
    mainActor = false;
    hitEffect = 0;

    fishingPoint = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    fishingEffect = -1;

    worldPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    frameMovement = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    collisionStale = false;
    shakeUntil = 0;

    traceLengthRatio = 1.0f;
    moveSpeedRatio = 1.0f;
    attackSpeedRatio = 1.0f;

    currentRotation = sourceRotation = targetRotation = 0.0f;
    rotationBlendEndTime = rotationBlendStartTime = rotationBlendDuration = 0.0f;
    advancingRotation = xTilt = yTilt = 0.0f;
    attackerTime = 0.0f;

    renderMode = RENDER_MODE_NORMAL;
    addColor = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    alpha = 0.0f;

    // With all parts at 0, GetPartIndex reports 0 for each part until an item is attached.
    for (uint32_t& vnum : partItems) vnum = 0;
    attachedEffects.clear();
    partEffectsCreated = false;
    materialColor = 0xFFFFFFFF;

    pixelPositionCache = pendingPosition = destination = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    attackStartPosition = hitPositionCache = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    hitVictims.clear();
    horse = nullptr;
    tree = nullptr;
    vid = 0;
    attackerVid = 0;
    bodyCollisionOff = false;

    alphaFadeStartTime = alphaFadeSource = alphaFadeDuration = alphaFadeDestination = 0.0f;
    alphaFadeSavedMode = RENDER_MODE_NORMAL;
    alphaFadeActive = false;

    eventHandler = nullptr;

    ReleaseFlyTargets();
}

// Clearing the vector after deleting keeps a second Destroy, such as the destructor's after an
// explicit one, from deleting the same traces twice.
void CActorInstance::__ReleaseWeaponTraces() {
    for (CWeaponTrace* trace : weaponTraces) CWeaponTrace::Delete(trace);
    weaponTraces.clear();
}

void CActorInstance::SetAttackerVID(uint32_t attacker) {
    attackerVid = attacker;
    // The local time of the hit is kept beside the attacker's vid.
    attackerTime = GetLocalTime();
}

// An index of PART_MAX_NUM or more logs an error and returns 0, the same value an empty part
// gives.
uint32_t CActorInstance::GetPartIndex(uint32_t part) const {
    if (part >= CRaceData::PART_MAX_NUM) {
        TraceError("CActorInstance::GetPartIndex(dwPartIndex=%d/CRaceData::PART_MAX_NUM=%d)", static_cast<int>(part),
                   static_cast<int>(CRaceData::PART_MAX_NUM));
        return 0;
    }
    return partItems[part];
}

bool CActorInstance::IsPoly() const {
    // A player of race 9 counts as transformed; race 8 does not.
    return actorType == INSTANCE_TYPE_POLY || (actorType == INSTANCE_TYPE_PLAYER && race > kLastPlayableRace);
}

bool CActorInstance::IsGrowingPetRace() const {
    for (uint32_t petRace : kGrowingPetRaces)
        if (race == petRace) return true;
    return false;
}

// A dead actor, one whose next hit kills it, or one being pushed does not take new movement.
bool CActorInstance::IsResistingMovement() const { return dead || deathPending || physics.IsPushing(); }

bool CActorInstance::CanAct() const { return !dead && !deathPending && !fainted && !stunned; }

// A moving horse counts first; otherwise any nonzero component of this frame's movement makes the
// actor moving.
bool CActorInstance::IsMoving() const {
    if (horse && horse->IsMoving()) return true;
    return frameMovement.x != 0.0f || frameMovement.y != 0.0f || frameMovement.z != 0.0f;
}

void CActorInstance::SetStun(bool stun) {
    stunned = stun;
    // Stop runs with a 0.15 blend whether the stun is being set or cleared.
    Stop(0.15f);
}

// Leaves hidden, immuneUntil and the motion untouched; only the state flags return to false.
void CActorInstance::ClearStateFlags() {
    stunned = false;
    fainted = false;
    deathPending = false;
    dead = false;
    walking = false;
    mainActor = false;
    resistsKnockDown = false;
    bodyCollisionOff = false;
}

// Follows horse links until an actor with no horse; the chain must end for the loop to stop.
CActorInstance& CActorInstance::__GetRootActor() {
    CActorInstance* actor = this;
    while (actor->horse) actor = actor->horse;
    return *actor;
}

const CActorInstance& CActorInstance::__GetRootActor() const {
    const CActorInstance* actor = this;
    while (actor->horse) actor = actor->horse;
    return *actor;
}

uint16_t CActorInstance::__GetCurrentMotionIndex() const {
    // Bits 8 to 23 of the key: 0x00123456 gives 0x1234.
    return static_cast<uint16_t>((playingMotion.motionKey >> 8) & 0xFFFF);
}

uint32_t CActorInstance::__GetCurrentMotionType() const {
    // Without bound motion data this reports MOTION_TYPE_NONE rather than reading through a null
    // pointer.
    return m_pkCurRaceMotionData ? m_pkCurRaceMotionData->m_eType
                                 : static_cast<uint32_t>(CRaceMotionData::MOTION_TYPE_NONE);
}

float CActorInstance::__GetMotionTime() const {
    // Local time 5, start 3 and speed ratio 1.5 give a motion time of 3.
    return (GetLocalTime() - playingMotion.startTime) * playingMotion.speedRatio;
}
