// What the player's input and the network ask of a fighting character: reach and attack and
// skill permissions, the target searches in front of it, projectile targets, starting attacks,
// and the small life events (stun, death, revival, hiding).
#include <cmath>

#include "client/character/ActorInstanceBackground.h"
#include "client/character/InstanceAttackRules.h"
#include "client/character/InstanceBase.h"
#include "engine/base/Random.h"
#include "engine/script/AbstractPlayer.h"
#include "world/map/MapManager.h"

using namespace InstanceEffectRules;

namespace {

constexpr float kCloseDistance = 150.0f;
constexpr float kFlyPositionDistance = 8000.0f;
constexpr float kFlyPositionSpread = 10.0f;  // degrees either side
constexpr uint8_t kSafeZoneAttribute = 4;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr uint32_t kBowDistancePoint = 34;  // the player's point that lengthens its bow shots

// Measures only the ground plane, so height never counts: (0,0,0) and (3,4,900) are 5 apart.
// std::hypot also avoids overflowing the squares of large coordinates.
float GroundDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reach and permissions

bool CInstanceBase::IsWithinAttackDistance(CInstanceBase& other) {
    // The main instance's bow reaches farther by the player's bow distance; without a player
    // every bow reaches the plain range.
    float bowBonus = 0.0f;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    // Only the main instance gets the bow bonus, and the player's status is read again on every
    // call.
    if (player && IsMainInstance()) bowBonus = static_cast<float>(player->GetStatus(kBowDistancePoint));
    const float reach =
        InstanceAttackRules::GetAttackReach(other.GetVirtualNumber(), other.IsNPC(), IsBowMode(), bowBonus);
    // The answer comes from the two actors' target spheres measured against this reach, not from
    // the centre distance that GroundDistance gives.
    return m_actor.IsWithinTargetSpheres(other.m_actor, reach);
}

bool CInstanceBase::IsCloseToPixelPosition(const D3DXVECTOR3& position) {
    // The test is inclusive and ignores z. A point 90 along x and 120 along y is exactly 150 away
    // and still counts as close.
    return GroundDistance(GetPixelPosition(), position) <= kCloseDistance;
}

bool CInstanceBase::CanAttack() {
    // A rider below mount level 2 cannot attack. CanUseSkill also refuses at level 2, so a level-2
    // rider may attack but not use skills.
    if (IsMountingHorse() && GetMountLevel() < 2) return false;
    if (IsWeddingDress() || IsHandModeWeapon()) return false;
    return m_actor.CanAttack();
}

bool CInstanceBase::CanUseSkill() {
    // A polymorphed character may still attack, through InputAttack's normal attack, but never use
    // a skill.
    if (IsPoly() || IsWeddingDress() || IsHandModeWeapon()) return false;
    if (IsMountingHorse() && GetMountLevel() <= 2) return false;
    return m_actor.CanUseSkill();
}

bool CInstanceBase::CanStartSkillMotion() const { return CanAct() && !IsUsingEmotionOrAttack(); }

bool CInstanceBase::IsInSafe() {
    CMapManager* map = CActorInstanceBackground::GetMapManager();
    // Without a map manager the character is reported as outside the safe zone.
    if (!map) return false;
    const D3DXVECTOR3 position = GetPixelPosition();
    return map->isAttrOn(position.x, position.y, kSafeZoneAttribute);
}

bool CInstanceBase::CanPickInstance() {
    if (!m_actor.IsShow()) return false;
    if (IsDoor() && IsDead()) return false;
    // A player character under any of these affects cannot be picked. Other races are not checked
    // for them.
    if (IsPC() && (IsAffect(AFFECT_INVISIBILITY) || IsAffect(20) || IsAffect(29))) return false;
    return !IsDead();
}

bool CInstanceBase::IsTargetableInstance() const { return IsStone() || IsAttackableDoor() || IsEnemy() || IsPC(); }

// The other instance is ignored; the decision rests on this actor alone.
bool CInstanceBase::CanChangeTarget(CInstanceBase&) { return m_actor.CanChangeTarget(); }

// ---------------------------------------------------------------------------------------------
// Target searches

void CInstanceBase::__GatherTargets(float reach, std::vector<CInstanceBase*>& instances,
                                    std::vector<InstanceAttackRules::SCandidate>& candidates) {
    std::vector<CInstanceBase*> all;
    // Without a lister nothing is gathered, so every search below finds nothing.
    if (ms_instanceLister) ms_instanceLister(all);
    const D3DXVECTOR3 here = GetPixelPosition();
    for (CInstanceBase* other : all) {
        // Null entries, this instance itself and anything IsAttackableInstance rejects never
        // become candidates.
        if (!other || other == this || !IsAttackableInstance(*other)) continue;
        const D3DXVECTOR3 there = other->GetPixelPosition();
        InstanceAttackRules::SCandidate candidate;
        candidate.distance = GroundDistance(here, there);
        // This is the rotation this character would need to face the other. The rules functions
        // compare it with a facing direction.
        candidate.rotationTowards = GetRotationOfVector(there.x - here.x, there.y - here.y);
        candidate.withinReach = m_actor.IsWithinTargetSpheres(other->m_actor, reach);
        // instances and candidates grow together, so index i in one matches index i in the other.
        // This lets the indices returned by InstanceAttackRules map back to instances.
        instances.push_back(other);
        candidates.push_back(candidate);
    }
}

bool CInstanceBase::FindNearestTarget(float maxDistance, CInstanceBase** target) {
    std::vector<CInstanceBase*> instances;
    std::vector<InstanceAttackRules::SCandidate> candidates;
    __GatherTargets(maxDistance, instances, candidates);
    const int found = InstanceAttackRules::FindNearest(candidates, maxDistance, GetRotation());
    // FindNearest signals that nothing qualified with a negative index.
    if (found < 0) return false;
    // The target may be null when the caller only needs to know whether something qualifies.
    if (target) *target = instances[static_cast<size_t>(found)];
    return true;
}

bool CInstanceBase::FindTargetsInSight(float range, CInstanceBase& reference, std::vector<CInstanceBase*>* targets) {
    // targets is appended to, never cleared, so the result is also true when it already held
    // entries.
    if (!targets) return false;
    std::vector<CInstanceBase*> instances;
    std::vector<InstanceAttackRules::SCandidate> candidates;
    __GatherTargets(range, instances, candidates);
    const D3DXVECTOR3 here = GetPixelPosition(), there = reference.GetPixelPosition();
    // The sight cone is centred on the direction towards the reference instance, not on this
    // character's own facing.
    const float towards = GetRotationOfVector(there.x - here.x, there.y - here.y);
    for (size_t index : InstanceAttackRules::FindInSight(candidates, towards)) targets->push_back(instances[index]);
    return !targets->empty();
}

bool CInstanceBase::FindTargetsInRange(float range, std::vector<CInstanceBase*>* targets) {
    if (!targets) return false;
    std::vector<CInstanceBase*> instances;
    std::vector<InstanceAttackRules::SCandidate> candidates;
    __GatherTargets(range, instances, candidates);
    for (size_t index : InstanceAttackRules::FindInRange(candidates)) targets->push_back(instances[index]);
    return !targets->empty();
}

void CInstanceBase::GetRandomFlyPosition(CInstanceBase& other, D3DXVECTOR3* position) {
    if (!position) return;
    const D3DXVECTOR3 here = GetPixelPosition(), there = other.GetPixelPosition();
    const float rotation =
        GetRotationOfVector(there.x - here.x, there.y - here.y) + RandomFloat(-kFlyPositionSpread, kFlyPositionSpread);
    const float radians = rotation * kDegreesToRadians;
    // In pixels rotation 0 points along +y and 90 along +x.
    position->x = here.x + kFlyPositionDistance * std::sin(radians);
    // Example: a rotation of 90 gives sin 1 and cos 0, so the point lands 8000 along +x with y
    // unchanged.
    position->y = here.y + kFlyPositionDistance * std::cos(radians);
    // The height is the ground under this character, not under the far point.
    position->z = __GetBackgroundHeight(here.x, here.y);
}

// ---------------------------------------------------------------------------------------------
// Projectile targets

void CInstanceBase::SetFlyTarget(CInstanceBase& other) { m_actor.SetFlyTarget(CFlyTarget(&other.m_actor)); }

void CInstanceBase::SetFlyTarget(const D3DXVECTOR3& pixelPosition) {
    // The pixel y is negated for the actor. Pixel (100, 200, 5) becomes (100, -200, 5).
    m_actor.SetFlyTarget(CFlyTarget(D3DXVECTOR3(pixelPosition.x, -pixelPosition.y, pixelPosition.z)));
}

void CInstanceBase::AddFlyTarget(const D3DXVECTOR3& pixelPosition) {
    // The actor aims at world positions.
    m_actor.AddFlyTarget(CFlyTarget(D3DXVECTOR3(pixelPosition.x, -pixelPosition.y, pixelPosition.z)));
}

void CInstanceBase::AddFlyTargetInstance(CInstanceBase& other) { m_actor.AddFlyTarget(CFlyTarget(&other.m_actor)); }

// ---------------------------------------------------------------------------------------------
// Attacks

bool CInstanceBase::InputAttack(float rotation) {
    // An attack is refused while dead, stunned, knocked down or using a skill. Nothing changes on
    // refusal.
    if (IsDead() || IsStun() || IsKnockDown() || m_actor.IsUsingSkill()) return false;
    if (IsWalking()) StopWalking(0.15f);
    m_isMovingByState = false;
    // A polymorphed character gets a single normal attack; every other character gets a combo
    // attack.
    return IsPoly() ? m_actor.InputNormalAttack(rotation) : m_actor.InputComboAttack(rotation);
}

bool CInstanceBase::InputAttackToPosition(const D3DXVECTOR3& pixelPosition) {
    const D3DXVECTOR3 here = GetPixelPosition();
    // The attack faces from this character's pixel position towards the point.
    return InputAttack(GetRotationOfVector(pixelPosition.x - here.x, pixelPosition.y - here.y));
}

// This starts an attack towards the other instance, so it fails whenever InputAttack refuses.
bool CInstanceBase::TurnToInstance(CInstanceBase& other) { return InputAttackToPosition(other.GetPixelPosition()); }

// Unlike InputAttack, this and RunComboAttack check nothing before starting the motion.
void CInstanceBase::RunNormalAttack(float rotation) {
    if (IsWalking()) StopWalking(0.15f);
    m_isMovingByState = false;
    m_actor.NormalAttack(rotation, 0.1f);
}

void CInstanceBase::RunComboAttack(float rotation, uint32_t comboIndex) {
    if (IsWalking()) StopWalking(0.15f);
    m_isMovingByState = false;
    m_actor.ComboAttack(comboIndex, rotation, 0.1f);
}

// ---------------------------------------------------------------------------------------------
// Life events

void CInstanceBase::Stun() {
    StopAndNotify();
    m_actor.Stun();
    // AttachSpecialEffect returns without attaching while the character is invisible, so an
    // invisible stunned character shows no stun effect.
    AttachSpecialEffect(EFFECT_STUN);
}

void CInstanceBase::Die() {
    __DetachHorseSaddle();
    // This is tested before ClearAffects, which would otherwise remove the spawn affect this check
    // relies on.
    if (IsAffect(AFFECT_SPAWN)) AttachSpecialEffect(EFFECT_SPAWN_DISAPPEAR);
    ClearAffects();
    // Both markers are removed through DetachOnceEffect, so they can be shown again after Revive.
    HideSelectionMarker();
    HideTargetMarker();
    m_actor.Die();
}

void CInstanceBase::Revive() {
    m_isMovingByState = false;
    m_actor.ClearStateFlags();
    // This re-attaches the saddle that Die detached.
    __AttachHorseSaddle();
}

void CInstanceBase::Hide() {
    // The alpha is set at once and the blend aims at the same value, so the change is immediate.
    m_actor.SetAlphaValue(0.0f);
    m_actor.BlendAlphaValue(0.0f, 0.1f);
}

void CInstanceBase::Show() {
    m_actor.SetAlphaValue(1.0f);
    m_actor.BlendAlphaValue(1.0f, 0.1f);
}
