#pragma once
// The push that knocks an actor back. The whole path is simulated at once against the world;
// the actor then slides to its end with an ease-out on each ground axis.
#include "platform/d3d8/D3DX8Math.h"

class CActorInstance;

// A value that starts fast and slows to a stop at its end over a duration.
class CEaseOutInterpolation {
public:
    virtual ~CEaseOutInterpolation() = default;

    void Initialize();
    // A duration too small to divide by becomes 0.01 s. Always true.
    bool Setup(float start, float end, float duration);
    // Advances by the elapsed seconds; once no time remains, value and previous value are 0.
    void Interpolate(float elapsed);
    bool isPlaying() const { return m_remainingTime > 0.0f; }
    float GetValue() const { return m_value; }
    // How far the last step moved.
    float GetChangingValue() const { return m_value - m_previousValue; }

private:
    float m_remainingTime = 0.0f;
    float m_value = 0.0f;
    float m_velocity = 0.0f;
    float m_acceleration = 0.0f;
    float m_startValue = 0.0f;
    float m_previousValue = 0.0f;
};

class CPhysicsObject {
public:
    CPhysicsObject() { Initialize(); }
    virtual ~CPhysicsObject() = default;

    void SetActorInstance(CActorInstance* owner) { m_owner = owner; }
    // No push: zero motion, mass 1, friction 0.3, both ease-outs stopped.
    void Initialize();
    void SetDirection(const D3DXVECTOR3& direction) { m_direction = direction; }
    // Simulates a push of the force from the start point along the direction; a blocked point
    // anywhere on the path cancels it. Otherwise the slide over 2 s starts and the object manager
    // is asked to resolve the owner's overlaps.
    void IncreaseExternalForce(const D3DXVECTOR3& start, float force);
    void Update(float elapsed);
    // Slides by the offset over the duration.
    void SetLastPosition(const D3DXVECTOR3& offset, float duration);
    void GetLastPosition(D3DXVECTOR3* offset) const { *offset = m_lastPosition; }
    float GetXMovement() const { return m_xEase.GetChangingValue(); }
    float GetYMovement() const { return m_yEase.GetChangingValue(); }
    bool IsPushing() const;

private:
    void Step(D3DXVECTOR3& offset);

    // The slide, read every frame, first.
    CEaseOutInterpolation m_xEase;
    CEaseOutInterpolation m_yEase;
    float m_mass = 1.0f;
    float m_friction = 0.3f;
    D3DXVECTOR3 m_direction{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_acceleration{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_lastPosition{0.0f, 0.0f, 0.0f};
    CActorInstance* m_owner = nullptr;
};
