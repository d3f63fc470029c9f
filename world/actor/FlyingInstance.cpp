/*
 * Flies a single projectile. Create sets the target and launches it through Start, which orients
 * the projectile from its data, may scatter it, and spawns the attached effects with their trails;
 * AimAtTarget then turns it towards the target. Each Update may steer it with UpdateHoming, adds
 * acceleration and gravity to the velocity, and moves the projectile and its attached effects. It
 * then tests in order for range used up, the target reached within the bomb range, another actor
 * crossed, and the ground or a placed object. Hits pass through OnHit, which either bursts and
 * flies on while pierces remain or stops, and Stop and Bomb place the data's bomb effect.
 * Instances come from a shared pool, and Delete runs Clear before giving one back, so a reused
 * instance starts with no effects, traces or hit actors.
 */
#include "world/actor/FlyingInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/effect/RotationArc.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/FlyTerrain.h"
#include "world/actor/FlyTrace.h"
#include "world/actor/FlyingData.h"
#include "world/actor/FlyingManager.h"
#include "world/actor/MotionEvent.h"

namespace {

constexpr float kTwoPi = 6.283185307f;
// Raised aim of a projectile that keeps its flight parallel to the ground.
constexpr float kParallelAimRise = 50.0f;
// Radii of the moving sphere against actors and against the background.
constexpr float kActorHitRadius = 10.0f;
constexpr float kBackgroundHitRadius = 1.0f;

// Seconds from the timer, or the application clock in seconds when no timer exists; the start
// time, homing delay and effect age all read this one clock.
float CurrentSecond() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentSecond() : static_cast<float>(GetAppMilliseconds()) / 1000.0f;
}

// With no timer the step is 0, so Update moves nothing that frame.
float ElapsedSecond() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetElapsedSecond() : 0.0f;
}

// Turns the vector by the quaternion's rotation; the normal transform ignores translation, so only
// direction and length pass through.
D3DXVECTOR3 Rotated(const D3DXVECTOR3& vector, const D3DXQUATERNION& rotation) {
    D3DXMATRIX matrix;
    D3DXMatrixRotationQuaternion(&matrix, &rotation);
    D3DXVECTOR3 result;
    D3DXVec3TransformNormal(&result, &vector, &matrix);
    return result;
}

// The D3DX product, standing for the first rotation followed by the second; the order matters
// because quaternion products do not commute.
D3DXQUATERNION Then(const D3DXQUATERNION& first, const D3DXQUATERNION& second) {
    D3DXQUATERNION result;
    D3DXQuaternionMultiply(&result, &first, &second);
    return result;
}

// The squared distance from the point to the segment from a to b.
float SquaredDistanceToSegment(const D3DXVECTOR3& point, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 ab = b - a;
    const D3DXVECTOR3 ap = point - a;
    const float lengthSq = D3DXVec3LengthSq(&ab);
    // t is where the point projects along ab, as a fraction; a zero-length segment takes t = 0 and
    // measures to a. Example: a=(0,0,0), b=(10,0,0) and point (5,3,0) give t=0.5, closest (5,0,0)
    // and 9; point (-4,3,0) gives t=-0.4, clamped to 0, and 25.
    float t = lengthSq > 0.0f ? D3DXVec3Dot(&ap, &ab) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const D3DXVECTOR3 closest = a + ab * t;
    const D3DXVECTOR3 miss = point - closest;
    return D3DXVec3LengthSq(&miss);
}

// Hands every object of a range query to the functor until it answers true.
template <typename TFunctor>
class CRangeTester final : public SpherePackCallback {
public:
    explicit CRangeTester(TFunctor& functor) : m_functor(functor) {}
    // Once one object has matched, later nodes are ignored even though the range test keeps
    // calling; null nodes and nodes without a user object are skipped.
    void OnRange(const D3DXVECTOR3&, float, SpherePack* node, Frustum::ViewState) override {
        if (m_found || !node) return;
        auto* object = static_cast<CGraphicObjectInstance*>(node->GetUserData());
        if (object && m_functor(*object)) m_found = true;
    }
    bool IsFound() const { return m_found; }

private:
    TFunctor& m_functor;
    bool m_found = false;
};

template <typename TFunctor>
bool RangeTest(const D3DXVECTOR3& centre, float radius, TFunctor functor) {
    // Without a culling manager nothing is searched and the answer is false.
    CCullingManager* culling = CCullingManager::InstancePtr();
    if (!culling) return false;
    CRangeTester<TFunctor> tester(functor);
    culling->GetSpherePackFactory().RangeTest(centre, radius, &tester);
    return tester.IsFound();
}

}  // namespace

CFlyingInstance::CFlyingInstance() = default;

CFlyingInstance::~CFlyingInstance() = default;

CFlyingInstance* CFlyingInstance::New() { return ms_pool.Alloc(); }

// Null is ignored; Clear runs first so effects and traces are released before the slot can be
// reused.
void CFlyingInstance::Delete(CFlyingInstance* instance) {
    if (!instance) return;
    instance->Clear();
    ms_pool.Free(instance);
}

void CFlyingInstance::DestroyPool() { ms_pool.Destroy(); }

uint32_t CFlyingInstance::GetAttachedEffectIndex(uint32_t index) const {
    return index < m_attachedEffects.size() ? m_attachedEffects[index].effectIndex : 0;
}

const CFlyTrace* CFlyingInstance::GetAttachedTrace(uint32_t index) const {
    return index < m_attachedEffects.size() ? m_attachedEffects[index].trace : nullptr;
}

void CFlyingInstance::Create(CFlyingData* data, const D3DXVECTOR3& start, const CFlyTarget& target, bool applyDamage) {
    // Target and damage flag are set before Start, and AimAtTarget runs after it because aiming
    // reads the data and the base velocity that Start sets.
    m_target = target;
    m_applyDamage = applyDamage;
    Start(data, start);
    AimAtTarget();
}

void CFlyingInstance::Start(CFlyingData* data, const D3DXVECTOR3& start) {
    m_data = data;
    D3DXQuaternionIdentity(&m_orientation);
    m_position = start;
    m_alive = true;
    m_startTime = CurrentSecond();

    // The data's roll angle, less 90 degrees, is used as yaw and its cone angle as roll, both in
    // degrees.
    D3DXQuaternionRotationYawPitchRoll(&m_orientation, D3DXToRadian(data->GetRollAngle() - 90.0f), 0.0f,
                                       D3DXToRadian(data->GetConeAngle()));
    // Spreading scatters the launch: two angles within ±60 degrees are averaged into a turn about
    // Z, and a random turn about -Y in [0, 2π) follows. Both come before the data orientation.
    if (data->IsSpreading()) {
        const float a1 = RandomFloat(-D3DX_PI / 3.0f, D3DX_PI / 3.0f);
        const float a2 = RandomFloat(-D3DX_PI / 3.0f, D3DX_PI / 3.0f);
        const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
        const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
        D3DXQUATERNION q1, q2;
        D3DXQuaternionRotationAxis(&q1, &up, (a1 + a2) / 2.0f);
        D3DXQuaternionRotationAxis(&q2, &back, RandomFloat(0.0f, kTwoPi));
        m_orientation = Then(Then(q1, q2), m_orientation);
    }

    // Flight starts along -Y, the forward axis that AimAlong rotates from; the acceleration stays
    // unrotated until AimAlong turns it.
    m_baseVelocity = D3DXVECTOR3(0.0f, -data->GetInitialVelocity(), 0.0f);
    m_velocity = m_baseVelocity;
    m_acceleration = data->GetAcceleration();
    m_remainingRange = data->GetRange();
    D3DXQuaternionIdentity(&m_spin);

    // Without an effect manager no attached effects are recorded, so later updates and Clear have
    // nothing to move or destroy.
    if (CEffectManager* effects = CEffectManager::InstancePtr()) {
        for (uint32_t i = 0; i < data->GetAttachDataCount(); ++i) {
            const SFlyAttachData& attach = *data->GetAttachData(i);
            if (attach.type != SFlyAttachData::TYPE_EFFECT) continue;
            // Under the normalised name, as the effect was registered.
            const uint32_t id = NMotionEvent::GetFileNameID(attach.fileName);
            // Each effect record gets its own free slot; the attach index is kept so later frames
            // can read the record's placement rules.
            const uint32_t index = effects->GetEmptyIndex();
            CFlyTrace* trace = nullptr;
            if (attach.hasTail) {
                trace = CFlyTrace::New();
                trace->Create(attach);
            }
            effects->CreateEffectInstance(index, id);
            m_attachedEffects.push_back(SAttachedEffect{i, index, trace});
        }
    }
    // Places the effects before the first frame, using this frame's elapsed time for the first
    // spin step.
    UpdateAttachedEffects(ElapsedSecond());
    m_remainingPierceCount = data->GetPierceCount();
}

void CFlyingInstance::AimAtTarget() {
    D3DXVECTOR3 target = m_target.GetFlyTargetPosition();
    if (m_data->IsMaintainParallel()) target.z += kParallelAimRise;
    D3DXVECTOR3 direction = target - m_position;
    D3DXVec3Normalize(&direction, &direction);
    AimAlong(direction);
}

void CFlyingInstance::AimAlong(const D3DXVECTOR3& direction) {
    D3DXQUATERNION arc;
    // The arc takes the forward axis -Y onto the direction and is applied after the current
    // orientation. Velocity and acceleration are rebuilt from the base values, so any earlier
    // change to them is replaced.
    ComputeRotationArc(&arc, D3DXVECTOR3(0.0f, -1.0f, 0.0f), direction);
    m_orientation = Then(m_orientation, arc);
    m_velocity = Rotated(m_baseVelocity, m_orientation);
    m_acceleration = Rotated(m_data->GetAcceleration(), m_orientation);
}

void CFlyingInstance::UpdateHoming(const D3DXVECTOR3& target) {
    D3DXVECTOR3 toTarget = target - m_position;
    D3DXVec3Normalize(&toTarget, &toTarget);
    D3DXVECTOR3 heading;
    D3DXVec3Normalize(&heading, &m_velocity);
    const D3DXVECTOR3 difference = heading - toTarget;
    // Already on course: a squared gap under 0.001 between unit headings (about 0.03 apart) needs
    // no turn.
    if (D3DXVec3LengthSq(&difference) < 0.001f) return;

    D3DXQUATERNION turn;
    ComputeRotationArc(&turn, heading, toTarget);
    const float maxAngle = m_data->GetHomingMaxAngle();
    // A maximum over 180 degrees sets no limit, and the full turn is taken in one frame.
    if (maxAngle > 180.0f) {
        m_velocity = Rotated(m_velocity, turn);
        m_acceleration = Rotated(m_acceleration, turn);
        m_orientation = Then(turn, m_orientation);
        return;
    }
    // The turn is held to the largest one a frame allows.
    const float c = std::cos(D3DXToRadian(maxAngle));
    const float s = std::sin(D3DXToRadian(maxAngle));
    // A turn of almost half a circle gives no usable axis from the arc, so a turn about Z of the
    // limited size is used instead.
    if (turn.w <= -0.9999f) {
        turn = D3DXQUATERNION(0.0f, 0.0f, s, c);
    } else if (turn.w <= c && turn.w <= 0.9999f) {
        const float scale = s / std::sqrt(1.0f - turn.w * turn.w);
        turn = D3DXQUATERNION(turn.x * scale, turn.y * scale, turn.z * scale, c);
    }
    m_velocity = Rotated(m_velocity, turn);
    m_acceleration = Rotated(m_acceleration, turn);
    m_orientation = Then(m_orientation, turn);
}

void CFlyingInstance::UpdateAttachedEffects(float elapsed) {
    // The spin grows each frame by the angular velocity, in degrees per second, times elapsed; y
    // is used as yaw, x as pitch and z as roll.
    const D3DXVECTOR3& angular = m_data->GetAngularVelocity();
    D3DXQUATERNION increment;
    D3DXQuaternionRotationYawPitchRoll(&increment, D3DXToRadian(elapsed * angular.y), D3DXToRadian(elapsed * angular.x),
                                       D3DXToRadian(elapsed * angular.z));
    m_spin = Then(m_spin, increment);
    // spun is the spin followed by the flight orientation, so effects turn about the projectile's
    // own axes.
    const D3DXQUATERNION spun = Then(m_spin, m_orientation);
    const float age = CurrentSecond() - m_startTime;

    CEffectManager* effects = CEffectManager::InstancePtr();
    for (const SAttachedEffect& attached : m_attachedEffects) {
        const SFlyAttachData& attach = *m_data->GetAttachData(attached.attachIndex);
        const float roll = D3DXToRadian(attach.roll);
        // How far the effect sits from the flight axis; a period of 0 or less swings nothing.
        float offset = 0.0f;
        switch (attach.flyType) {
            case SFlyAttachData::FLY_TYPE_OFFSET:
                offset = attach.distance;
                break;
            case SFlyAttachData::FLY_TYPE_SINE:
                // Example: amplitude 20, period 2 and age 0.5 give 20·sin(π/2) = 20.
                if (attach.period > 0.0f) offset = attach.amplitude * std::sin(age * kTwoPi / attach.period);
                break;
            case SFlyAttachData::FLY_TYPE_DAMPED:
                if (attach.period > 0.0f) {
                    const float t = age / attach.period;
                    // t·e^-t rises from 0, peaks at t = 1 (amplitude·0.368) and fades back towards
                    // 0.
                    offset = attach.amplitude * std::exp(-t) * t;
                }
                break;
            default:
                break;
        }
        D3DXMATRIX matrix;
        // Any type whose value lies from OFFSET to DAMPED takes this path. The offset lies in the
        // local XZ plane at the record's roll: roll 0 pushes along -Z and roll 90 along -X, before
        // spun turns it into world space.
        if (attach.flyType >= SFlyAttachData::FLY_TYPE_OFFSET && attach.flyType <= SFlyAttachData::FLY_TYPE_DAMPED) {
            const D3DXVECTOR3 shift =
                Rotated(D3DXVECTOR3(-std::sin(roll) * offset, 0.0f, -std::cos(roll) * offset), spun);
            D3DXMatrixRotationQuaternion(&matrix, &spun);
            matrix._41 = m_position.x + shift.x;
            matrix._42 = m_position.y + shift.y;
            matrix._43 = m_position.z + shift.z;
        } else {
            // Fixed, and the types no rule places: on the projectile, without its spin.
            D3DXMatrixRotationQuaternion(&matrix, &m_orientation);
            matrix._41 = m_position.x;
            matrix._42 = m_position.y;
            matrix._43 = m_position.z;
        }
        if (effects && effects->SelectEffectInstance(attached.effectIndex))
            effects->SetEffectInstanceGlobalMatrix(matrix);
        // The trail follows the effect's placed position, not the projectile's centre.
        if (attached.trace) attached.trace->UpdateNewPosition(D3DXVECTOR3(matrix._41, matrix._42, matrix._43));
    }
}

bool CFlyingInstance::Update() {
    if (!m_alive) return false;
    const float elapsed = ElapsedSecond();

    // Homing starts only after the data's delay from launch and only for an object target, so a
    // position target is not steered.
    if (m_data->IsHoming() && CurrentSecond() > m_startTime + m_data->GetHomingStartTime() && m_target.IsObject())
        UpdateHoming(m_target.GetFlyTargetPosition());

    const D3DXVECTOR3 from = m_position;
    m_velocity += m_acceleration * elapsed;
    m_velocity.z += m_data->GetGravity() * elapsed;
    const D3DXVECTOR3 move = m_velocity * elapsed;
    const float moved = D3DXVec3Length(&move);
    // The test radius is at least twice the step: a 15-unit step gives 30 unless the data's
    // minimum is larger.
    const float radius = std::max(2.0f * moved, m_data->GetMinimumCollisionRadius());
    // Range is spent by the distance actually flown, gravity included.
    m_remainingRange -= moved;
    m_position += move;
    UpdateAttachedEffects(elapsed);

    // A range that is not a number ends the flight as well.
    if (!(m_remainingRange >= 0.0f)) {
        if (m_eventHandler) m_eventHandler->OnExplodingOutOfRange();
        Stop(false);
        return false;
    }

    // The outcomes are tested in order and the first one ends the frame: target, then another
    // actor, then background.
    const float bombRangeSq = m_data->GetBombRange() * m_data->GetBombRange();
    if (m_target.IsObject()) {
        // The target counts as reached when it lies within the bomb range of the segment just
        // flown, so a fast step cannot skip past it. m_targetHit limits damage and the event to
        // the first reach while a piercing projectile flies on.
        if (!m_targetHit && bombRangeSq > SquaredDistanceToSegment(m_target.GetFlyTargetPosition(), from, m_position)) {
            m_targetHit = true;
            if (m_applyDamage) m_target.GetFlyTarget()->OnShootDamage();
            if (m_eventHandler) m_eventHandler->OnExplodingAtTarget(m_skillIndex);
            return OnHit();
        }
    } else if (m_target.IsPosition()) {
        // A position target stops with a burst and sends no event to the handler.
        if (bombRangeSq > SquaredDistanceToSegment(m_target.GetFlyTargetPosition(), from, m_position)) {
            Stop(true);
            return false;
        }
    }

    if (m_data->IsHitOnAnotherMonster()) {
        CActorInstance* victim = FindActorHit(from, radius);
        // insert reports false for an actor already hit, so each actor counts as a hit once at
        // most.
        if (victim && m_hitActors.insert(victim).second) {
            if (m_eventHandler) m_eventHandler->OnExplodingAtAnotherTarget(m_skillIndex, victim->GetVirtualID());
            return OnHit();
        }
    }

    // A projectile that passes every test keeps flying.
    if (!m_data->IsHitOnBackground()) return true;
    if (!IsBackgroundHit(from, radius)) return true;
    if (m_eventHandler) m_eventHandler->OnExplodingAtBackground();
    Stop(true);
    return false;
}

CActorInstance* CFlyingInstance::FindActorHit(const D3DXVECTOR3& from, float radius) const {
    // The sphere sweeps from the last position to the current one; candidates come from a range
    // query of the given radius around from.
    SMovingSphere sphere;
    sphere.lastPosition = from;
    sphere.position = m_position;
    sphere.radius = kActorHitRadius;
    CActorInstance* hit = nullptr;
    RangeTest(from, radius, [&](CGraphicObjectInstance& object) {
        if (object.GetType() != CActorInstance::ID) return false;
        CActorInstance& actor = static_cast<CActorInstance&>(object);
        // The owner and non-actors are passed over. The first actor whose body the sphere touches
        // ends the search, so when several are touched the range query's order decides.
        if (&actor == m_owner || !actor.TestBodyCollision(sphere)) return false;
        hit = &actor;
        return true;
    });
    return hit;
}

bool CFlyingInstance::IsBackgroundHit(const D3DXVECTOR3& from, float radius) const {
    CFlyingManager* manager = CFlyingManager::InstancePtr();
    IFlyTerrain* terrain = manager ? manager->GetTerrain() : nullptr;
    // The terrain is sampled at y negated; a position below the ground height there is a hit
    // before any object is checked.
    if (terrain && terrain->GetTerrainHeight(m_position.x, -m_position.y) > m_position.z) return true;

    SMovingSphere sphere;
    sphere.lastPosition = from;
    sphere.position = m_position;
    sphere.radius = kBackgroundHitRadius;
    // Placed objects are tested with the 1-unit sphere, while actors are left to FindActorHit.
    return RangeTest(from, radius, [&sphere](CGraphicObjectInstance& object) {
        return object.GetType() != CActorInstance::ID && object.CollisionDynamicSphere(sphere);
    });
}

bool CFlyingInstance::OnHit() {
    // Example: a pierce count of 2 bursts and flies on at the first two hits; the third hit stops
    // it with a burst.
    if (m_remainingPierceCount > 0) {
        --m_remainingPierceCount;
        Bomb();
        return true;
    }
    Stop(true);
    return false;
}

void CFlyingInstance::Stop(bool bomb) {
    // m_alive makes Stop act once, so its burst is placed at most once.
    if (!m_alive) return;
    m_alive = false;
    if (bomb) Bomb();
}

void CFlyingInstance::Bomb() {
    // An id of 0 or no effect manager places nothing.
    const uint32_t id = m_data ? m_data->GetBombEffectID() : 0;
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!id || !effects) return;
    const uint32_t index = effects->GetEmptyIndex();
    effects->CreateEffectInstance(index, id);
    if (!effects->SelectEffectInstance(index)) return;
    D3DXMATRIX matrix;
    // The burst takes the position only, without the flight orientation.
    D3DXMatrixTranslation(&matrix, m_position.x, m_position.y, m_position.z);
    effects->SetEffectInstanceGlobalMatrix(matrix);
}

void CFlyingInstance::Render() {
    if (!m_alive) return;
    for (const SAttachedEffect& attached : m_attachedEffects)
        if (attached.trace) attached.trace->Render();
}

void CFlyingInstance::Clear() {
    CEffectManager* effects = CEffectManager::InstancePtr();
    // Effect instances and traces are released before the list that names them is cleared.
    for (const SAttachedEffect& attached : m_attachedEffects) {
        if (effects) effects->DestroyEffectInstance(attached.effectIndex);
        CFlyTrace::Delete(attached.trace);
    }
    m_attachedEffects.clear();
    m_target.Clear();
    m_id = 0;
    m_data = nullptr;
    D3DXQuaternionIdentity(&m_orientation);
    m_startTime = 0.0f;
    m_alive = false;
    m_applyDamage = false;
    m_remainingPierceCount = 0;
    m_skillIndex = 0;
    // Every field goes back to its initial value so a pooled instance starts like a new one.
    m_position = m_velocity = m_baseVelocity = m_acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_remainingRange = 0.0f;
    D3DXQuaternionIdentity(&m_spin);
    m_eventHandler = nullptr;
    m_owner = nullptr;
    m_targetHit = false;
    m_hitActors.clear();
}
