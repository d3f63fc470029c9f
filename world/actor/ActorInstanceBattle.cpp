// How an actor's attacks find their victims, the weapon samples of an attacking motion and the
// spheres of an attack motion event, and what a hit does to both actors.
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/BossRace.h"
#include "world/actor/CollisionDetection.h"
#include "world/actor/RaceMotionData.h"

namespace {

// currentRotation is kept in degrees and converted with these factors.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// Squared reach of the weapon samples, and of a boss's; squared reach of an attack event.
constexpr float kWeaponReachSquared = 90000.0f;
// These are 300 and 500 units, squared; the event reach is 1000 units, squared.
constexpr float kBossWeaponReachSquared = 250000.0f;
constexpr float kEventReachSquared = 1000000.0f;
constexpr float kWeaponCapsuleRadius = 20.0f;
// Victims one hit window or one event takes at most when its own limit does not count.
constexpr size_t kDefaultHitLimit = 16;
constexpr uint32_t kShakeMilliseconds = 100;
// How long after being struck an actor can still be knocked back by the same attacker.
constexpr float kPushAfterAttackSeconds = 3.0f;
// A building's or door's hit effect shows this far in front of the attacker.
constexpr float kFrontEffectDistance = 30.0f;

// Without a timer both helpers return 0, so immunity checks and the weapon's frame window then see
// zero time.
float ApplicationSeconds() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentSecond() : 0.0f;
}

float FrameSeconds() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetElapsedSecond() : 0.0f;
}

D3DXVECTOR3 Midpoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return (a + b) * 0.5f; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Finding victims

bool CActorInstance::TestAttackCollision(CActorInstance& victim) {
    // Dead victims are skipped, as are victims whose immunity ends later than the current
    // application second.
    if (victim.IsDead()) return false;
    if (victim.immuneUntil > ApplicationSeconds()) return false;
    // Both tests run before the results are combined, so one call can hit through the attack event
    // and the weapon samples alike.
    const bool eventHit = __TestAttackEvent(victim);
    const bool weaponHit = __TestMotionHitData(victim);
    return eventHit || weaponHit;
}

bool CActorInstance::IsWithinTargetSpheres(CActorInstance& other, float distance) const {
    // Measures from this actor's position to the centre of each defending sphere of other. Being
    // within the sphere radius plus distance counts.
    for (const SCollisionSphereGroup& group : other.defendingSpheres)
        for (const SMovingSphere& sphere : group.spheres) {
            const D3DXVECTOR3 offset = worldPosition - sphere.position;
            if (D3DXVec3Length(&offset) < sphere.radius + distance) return true;
        }
    return false;
}

bool CActorInstance::__TestMotionHitData(CActorInstance& victim) {
    const bool boss = IsBossRace(victim.race);
    const float distanceSquared = GetSquaredDistance(worldPosition, victim.worldPosition);
    // A boss is tested out to 500 units and anyone else to 300, before any motion data is read.
    if (!(distanceSquared < kWeaponReachSquared || (boss && distanceSquared < kBossWeaponReachSquared))) return false;

    if (!m_pkCurRaceMotionData || !m_pkCurRaceMotionData->HasAttackingData()) return false;
    const NRaceData::SMotionAttackData& attack = m_pkCurRaceMotionData->m_MotionAttackData;
    const float motionTime = __GetMotionTime();
    bool inWindow = false;
    // The motion must be strictly inside at least one hit window. The loop below then tests every
    // hit entry, not just the open one.
    for (const NRaceData::SHitData& hit : attack.hitData)
        if (motionTime > hit.attackingStartTime && motionTime < hit.attackingEndTime) inWindow = true;
    if (!inWindow) return false;

    const float clock = GetLocalTime();
    const float frameTime = FrameSeconds();
    D3DXMATRIX turn;
    // This matrix turns the weapon samples by currentRotation about Z and moves them to the
    // actor's world position.
    D3DXMatrixRotationZ(&turn, currentRotation * kDegreesToRadians);
    turn._41 = worldPosition.x;
    turn._42 = worldPosition.y;
    turn._43 = worldPosition.z;

    for (const NRaceData::SHitData& hit : attack.hitData) {
        // Each hit entry keeps its own map from victim to the local time after which that victim
        // may be hit again.
        std::map<CActorInstance*, float>& victims = hitVictims[&hit];
        const auto known = victims.find(&victim);
        // A combo step hits a victim once per motion; a normal attack again after its re-hit time.
        if (known != victims.end() && (attack.motionType == 2 || known->second > clock)) continue;

        // The weapon samples of the last frame interval, in time order.
        const auto first = hit.hitPositions.lower_bound(motionTime - frameTime);
        // Samples are keyed by motion time: at 1.0 s with a 0.033 s frame, the samples from 0.967
        // s to 1.0 s inclusive are swept.
        const auto last = hit.hitPositions.upper_bound(motionTime);
        for (auto sample = first; sample != last; ++sample) {
            const D3DXVECTOR3& tip = sample->second.v3LastPosition;  // the first point
            const D3DXVECTOR3& base = sample->second.v3Position;     // the second point
            // The weapon's reach stretches with the trace length on the ground plane only.
            const D3DXVECTOR3 start(base.x + (tip.x - base.x) * traceLengthRatio,
                                    base.y + (tip.y - base.y) * traceLengthRatio, tip.z);
            // start stretches from base toward tip by traceLengthRatio: base x 0, tip x 10 and
            // ratio 1.5 give x 15, while z stays at the tip's.
            D3DXVECTOR3 capsuleStart, capsuleEnd;
            D3DXVec3TransformCoord(&capsuleStart, &start, &turn);
            D3DXVec3TransformCoord(&capsuleEnd, &base, &turn);

            for (const SCollisionSphereGroup& group : victim.defendingSpheres)
                for (const SMovingSphere& sphere : group.spheres) {
                    if (!DetectCollisionCapsuleSphere(capsuleStart, capsuleEnd, kWeaponCapsuleRadius, sphere)) continue;

                    const bool hadVictims = !victims.empty();
                    // The victim is recorded before the limit test, so a victim refused for the
                    // limit is not retried until its re-hit time.
                    victims[&victim] = clock + attack.invisibleTime;
                    const size_t limit =
                        attack.motionType == 1 || attack.motionType == 2 ? kDefaultHitLimit : attack.hitLimitCount;
                    if (hadVictims && victims.size() > limit) return false;

                    // Against a boss, the hit point is halfway to the struck sphere rather than to
                    // the boss's position.
                    const D3DXVECTOR3 hitPosition =
                        boss ? Midpoint(worldPosition, sphere.position) : Midpoint(worldPosition, victim.worldPosition);
                    // The first overlapping sphere ends the whole test. Weapon hits always pass
                    // send flag 1.
                    __ProcessSucceedingAttacking(attack, victim, hitPosition, playingMotion.skillIndex, 1);
                    return true;
                }
        }
    }
    return false;
}

void CActorInstance::__SetSplashArea(const NMotionEvent::SMotionEventDataAttack& event) {
    // The area keeps a pointer to the event, so the event must outlive the area. The hit map is
    // emptied so each victim can be struck once by this event.
    attackEventArea.sendFlag = event.isEnableHitProcess;
    attackEventArea.skillIndex = playingMotion.skillIndex;
    attackEventArea.motionKey = playingMotion.motionKey;
    attackEventArea.endTime = GetLocalTime() + event.fDurationTime;
    attackEventArea.event = &event;
    attackEventArea.hitMap.clear();

    // The 630 offset turns local offsets into world axes. At rotation 0, sine is -1 and cosine 0,
    // so a local (x, y) lands at world (-x, y) from the actor.
    const float theta = (630.0f - currentRotation) * kDegreesToRadians;
    const float sine = std::sin(theta);
    const float cosine = std::cos(theta);
    attackEventArea.spheres.clear();
    for (const NRaceData::SSphereData& local : event.CollisionData.spheres) {
        const D3DXVECTOR3& p = local.v3Position;
        SMovingSphere sphere;
        sphere.position = D3DXVECTOR3(p.x * sine + worldPosition.x + p.y * cosine,
                                      p.x * cosine + worldPosition.y - p.y * sine, p.z + worldPosition.z);
        sphere.lastPosition = sphere.position;
        sphere.radius = local.radius;
        attackEventArea.spheres.push_back(sphere);
    }
}

bool CActorInstance::__TestAttackEvent(CActorInstance& victim) {
    const NMotionEvent::SMotionEventDataAttack* event = attackEventArea.event;
    if (!event) return false;
    if (!(GetSquaredDistance(worldPosition, victim.worldPosition) < kEventReachSquared)) return false;
    const float clock = GetLocalTime();
    // The area is live until endTime in local time, and a victim already in hitMap is never struck
    // again by the same event.
    if (!(attackEventArea.endTime > clock)) return false;
    if (attackEventArea.hitMap.count(&victim)) return false;
    // An event whose attack type is 1 (aimed at the fly target) still tests every victim; only
    // the fly target's own projectile path singles one out.

    bool met = false;
    D3DXVECTOR3 hitPosition(0.0f, 0.0f, 0.0f);
    // The first overlap between a placed sphere and a defending sphere gives the hit point, their
    // midpoint, and ends all three loops.
    for (const SMovingSphere& placed : attackEventArea.spheres) {
        for (const SCollisionSphereGroup& group : victim.defendingSpheres) {
            for (const SMovingSphere& sphere : group.spheres)
                if (DetectCollisionDynamicSphere(placed, sphere)) {
                    hitPosition = Midpoint(placed.position, sphere.position);
                    met = true;
                    break;
                }
            if (met) break;
        }
        if (met) break;
    }
    if (!met) return false;

    attackEventArea.hitMap[&victim] = clock + event->AttackData.invisibleTime;
    // A hit limit count of 0 means 16. As with weapon hits, the victim is recorded before the
    // limit is checked.
    const size_t limit = event->AttackData.hitLimitCount ? event->AttackData.hitLimitCount : kDefaultHitLimit;
    if (attackEventArea.hitMap.size() > limit) return false;

    SetAttackingPixelPosition(GetPixelPositionRef());
    __ProcessSucceedingAttacking(event->AttackData, victim, hitPosition, attackEventArea.skillIndex,
                                 attackEventArea.sendFlag);
    return true;
}

// ---------------------------------------------------------------------------------------------
// What a hit does

void CActorInstance::__ProcessSucceedingAttacking(const NRaceData::SAttackData& data, CActorInstance& victim,
                                                  const D3DXVECTOR3& hitPosition, uint32_t skillIndex,
                                                  uint32_t sendFlag) {
    // Hitting type 0 does nothing at all: no stiffening, push, effect, reaction or __OnHit.
    if (data.hittingType == 0) return;

    // Hit-stop: both models pause.
    SetMotionDelay(data.stiffenTime);

    // The push runs along the ground from the attack start, with its y negated, to the victim; z
    // is zeroed before normalising.
    if (__CanPushDestActor(victim) && data.externalForce > 0.0f) {
        const D3DXVECTOR3 from(attackStartPosition.x, -attackStartPosition.y, attackStartPosition.z);
        D3DXVECTOR3 direction(victim.worldPosition.x - from.x, victim.worldPosition.y - from.y, 0.0f);
        D3DXVec3Normalize(&direction, &direction);
        victim.physics.SetDirection(direction);
        victim.physics.IncreaseExternalForce(victim.worldPosition, data.externalForce);
    }

    // Immunity is granted only by skills or by the main actor; TestAttackCollision then ignores
    // the victim until it ends.
    if (skillIndex != 0 || mainActor) victim.immuneUntil = ApplicationSeconds() + data.invisibleTime;

    victim.SetMotionDelay(data.stiffenTime);

    const bool boss = IsBossRace(victim.race);
    // A boss's effect sits at the hit point, anyone else's at the victim's position.
    const D3DXVECTOR3 effectBase = boss ? hitPosition : victim.worldPosition;
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (hitEffect && effects) {
        if (victim.IsBuilding() || victim.IsDoor()) {
            D3DXVECTOR3 toward = effectBase - worldPosition;
            D3DXVec3Normalize(&toward, &toward);
            effects->CreateEffect(hitEffect, worldPosition + toward * kFrontEffectDistance,
                                  D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        } else {
            // The effect turns about Z toward the attacker. With the attacker at the origin, a
            // base 10 units along y gives 0 degrees, and 10 units along x gives -90.
            const float facing =
                std::atan2(worldPosition.x - effectBase.x, effectBase.y - worldPosition.y) * kRadiansToDegrees;
            effects->CreateEffect(hitEffect, effectBase, D3DXVECTOR3(0.0f, 0.0f, facing));
        }
    }

    // Buildings show no reaction and stones and doors only shake. A victim that resists knock-down
    // takes a damage reaction even from a knock-down blow.
    if (!victim.IsBuilding()) {
        if (victim.IsStone() || victim.IsDoor())
            victim.__ProcessShakeReaction();
        else if (data.hittingType == 2 || victim.resistsKnockDown)
            victim.__ProcessDamageReaction(*this);
        else if (data.hittingType == 1)
            victim.__ProcessKnockDownReaction(*this);
        else
            TraceError("ProcessSucceedingAttacking: Unknown AttackingData.iHittingType %d",
                       static_cast<int>(data.hittingType));
    }

    __OnHit(skillIndex, victim, sendFlag);
}

bool CActorInstance::__CanPushDestActor(CActorInstance& victim) const {
    // Buildings, doors, stones, NPCs and bosses are never pushed; a victim about to die is pushed
    // by anyone.
    if (victim.IsBuilding() || victim.IsDoor() || victim.IsStone() || victim.IsNPC()) return false;
    if (IsBossRace(victim.race)) return false;
    // For example, a victim struck by this actor at local time 10.0 s can be pushed by it up to
    // 13.0 s.
    if (victim.deathPending) return true;
    // Only the actor's latest attacker pushes it, and only for a while.
    return vid == victim.attackerVid && victim.GetLocalTime() - victim.attackerTime <= kPushAfterAttackSeconds;
}

bool CActorInstance::__IsHitFromBehind(const CActorInstance& attacker) const {
    // The sum is the cosine of the angle between the two headings. Rotations 0 and 90 give 0,
    // which still counts as behind, while 0 and 180 give -1.
    const float mine = currentRotation * kDegreesToRadians;
    const float theirs = attacker.currentRotation * kDegreesToRadians;
    // Both facing the same way: the blow comes from behind.
    return std::sin(mine) * std::sin(theirs) + std::cos(mine) * std::cos(theirs) >= 0.0f;
}

void CActorInstance::__ProcessDamageReaction(CActorInstance& attacker) {
    // A knocked-down actor ignores the hit, a dying one dies, and one in an emotion or attack only
    // shakes.
    if (IsKnockDown()) return;
    if (deathPending) {
        Die();
        return;
    }
    Shake(kShakeMilliseconds);
    if (IsUsingEmotionOrAttack()) return;

    bool started = false;
    // When hit from behind, the back damage motion is tried first; if it cannot start, the front
    // one is tried. Only a started motion queues the return to waiting.
    if (__IsHitFromBehind(attacker)) started = InterceptOnceMotion(MOTION_DAMAGE_BACK, 0.1f, 0, 1.0f);
    if (!started) started = InterceptOnceMotion(MOTION_DAMAGE, 0.1f, 0, 1.0f);
    if (started) PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

void CActorInstance::__ProcessKnockDownReaction(CActorInstance& attacker) {
    const uint32_t type = __GetCurrentMotionType();
    // Ignored while already down or getting up; an actor using a skill only shakes.
    if (type == CRaceMotionData::MOTION_TYPE_KNOCKDOWN || type == CRaceMotionData::MOTION_TYPE_STANDUP) return;
    Shake(kShakeMilliseconds);
    if (IsUsingSkill()) return;

    uint32_t standUp = MOTION_STAND_UP;
    bool started = false;
    if (__IsHitFromBehind(attacker)) {
        started = InterceptOnceMotion(MOTION_DAMAGE_FLYING_BACK, 0.1f, 0, 1.0f);
        if (started) standUp = MOTION_STAND_UP_BACK;
    }
    if (!started) started = InterceptOnceMotion(MOTION_DAMAGE_FLYING, 0.1f, 0, 1.0f);

    // The flying motion is started before the death check, so a dying actor falls and no stand-up
    // is queued.
    if (deathPending) {
        // The actor dies lying where it fell.
        dead = true;
        return;
    }
    // The stand-up matches the direction of the fall, and the looping wait follows it.
    if (!started) return;
    PushOnceMotion(standUp, 0.1f, 1.0f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

void CActorInstance::__ProcessShakeReaction() {
    if (deathPending)
        Die();
    else
        Shake(kShakeMilliseconds);
}

// Works like a damage reaction without the back variant, and also ignores actors that are down or
// getting up.
void CActorInstance::OnShootDamage() {
    if (deathPending) {
        Die();
        return;
    }
    Shake(kShakeMilliseconds);
    const uint32_t type = __GetCurrentMotionType();
    if (IsUsingEmotionOrAttack() || type == CRaceMotionData::MOTION_TYPE_KNOCKDOWN ||
        type == CRaceMotionData::MOTION_TYPE_STANDUP)
        return;
    if (InterceptOnceMotion(MOTION_DAMAGE, 0.1f, 0, 1.0f)) PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}
