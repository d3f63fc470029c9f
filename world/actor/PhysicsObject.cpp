/*
 * Knock-back for an actor. IncreaseExternalForce runs the whole push step by step up front and
 * checks each point it reaches against the world. A blocked point resets everything, so no slide
 * happens. Otherwise the total offset goes to two ease-outs, one for x and one for y, that Update
 * advances. GetXMovement and GetYMovement then report how far the last step moved; the offset's z
 * is only kept as the last position.
 */
#include "world/actor/PhysicsObject.h"

#include <cmath>

#include "world/actor/ActorWorld.h"

namespace {
constexpr float kStopped = 0.001f;
constexpr int kMaxPushSteps = 100;
constexpr float kPushSlideSeconds = 2.0f;
}  // namespace

void CEaseOutInterpolation::Initialize() { *this = CEaseOutInterpolation(); }

bool CEaseOutInterpolation::Setup(float start, float end, float duration) {
    // Setup picks velocity 2Δ/d and acceleration -2Δ/d², where Δ = end - start. The speed then
    // falls to zero at the duration and the value reaches end there: start 0, end 100, d 2 give
    // velocity 100 and acceleration -50.
    if (std::fabs(duration) < 1.1920929e-7f) duration = 0.01f;
    m_value = m_startValue = m_previousValue = start;
    m_remainingTime = duration;
    const float distance = 2.0f * (end - start);
    m_velocity = distance / duration;
    m_acceleration = distance / (duration * duration) - 2.0f * (distance / duration) / duration;
    return true;
}

// Velocity is updated before value, one Euler step per call; from the call on which time runs out,
// the change reported is zero.
void CEaseOutInterpolation::Interpolate(float elapsed) {
    m_previousValue = m_value;
    m_remainingTime -= elapsed;
    m_velocity += m_acceleration * elapsed;
    m_value += m_velocity * elapsed;
    if (m_remainingTime <= 0.0f) {
        m_value = 0.0f;
        m_previousValue = 0.0f;
    }
}

void CPhysicsObject::Initialize() {
    m_direction = m_acceleration = m_velocity = m_lastPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_mass = 1.0f;
    m_friction = 0.3f;
    m_xEase.Initialize();
    m_yEase.Initialize();
}

void CPhysicsObject::IncreaseExternalForce(const D3DXVECTOR3& start, float force) {
    const float a = force / m_mass;
    m_acceleration = m_direction * a;
    m_velocity = m_acceleration;

    D3DXVECTOR3 offset(0.0f, 0.0f, 0.0f);
    // Velocity is distance per step, not per second. Example: direction (1,0,0), force 1 and mass
    // 1 move 0.7, 0.4, then 0.1; x then reverses and is zeroed, so the offset is 1.2 after four
    // steps.
    for (int step = 0; step < kMaxPushSteps; ++step) {
        Step(offset);
        if (ActorWorld::IsPhysicalCollision(start + offset)) {
            Initialize();
            return;
        }
        if (std::fabs(m_velocity.x) < kStopped && std::fabs(m_velocity.y) < kStopped &&
            std::fabs(m_velocity.z) < kStopped) {
            break;
        }
    }
    SetLastPosition(offset, kPushSlideSeconds);
    if (m_owner) {
        if (IObjectManager* manager = IObjectManager::GetObjectManager()) manager->ResolveActorCollision(m_owner);
    }
}

void CPhysicsObject::Step(D3DXVECTOR3& offset) {
    // Friction acts once any axis has stopped (with a ground-plane push z has from the start).
    const bool anyStopped =
        std::fabs(m_velocity.x) < kStopped || std::fabs(m_velocity.y) < kStopped || std::fabs(m_velocity.z) < kStopped;
    // The deceleration is the friction itself scaled by the direction, which is not normalized. An
    // axis whose direction times velocity drops under the threshold is zeroed for good, whether
    // through a stop, a reversal or a zero direction.
    const float a = (anyStopped ? -(m_friction * m_mass) : 0.0f) / m_mass;
    m_acceleration = m_direction * a;
    m_velocity += m_acceleration;
    float* velocity[3] = {&m_velocity.x, &m_velocity.y, &m_velocity.z};
    float* direction[3] = {&m_direction.x, &m_direction.y, &m_direction.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (*direction[axis] * *velocity[axis] < kStopped) {
            *velocity[axis] = 0.0f;
            *direction[axis] = 0.0f;
        }
    }
    offset += m_velocity;
}

void CPhysicsObject::Update(float elapsed) {
    if (m_xEase.isPlaying()) m_xEase.Interpolate(elapsed);
    if (m_yEase.isPlaying()) m_yEase.Interpolate(elapsed);
}

void CPhysicsObject::SetLastPosition(const D3DXVECTOR3& offset, float duration) {
    m_lastPosition = offset;
    m_xEase.Setup(0.0f, offset.x, duration);
    m_yEase.Setup(0.0f, offset.y, duration);
}

bool CPhysicsObject::IsPushing() const {
    return D3DXVec3Length(&m_velocity) != 0.0f || m_xEase.isPlaying() || m_yEase.isPlaying();
}
