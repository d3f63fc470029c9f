#pragma once
// What a projectile aims at: an object (an actor) or a fixed point. Every object keeps the set of
// targets aiming at it, so that when it goes away each target turns into a point target at the
// object's last known position and a projectile in flight still has somewhere to fly.
//
// The set holds raw pointers: a copied target registers itself, a moved one is copied (the move
// is deliberately not defaulted), and a target must not be relocated by its container without
// its copy constructor (std::vector and std::deque use it).
#include <cstdint>
#include <set>

#include "platform/d3d8/D3DX8Math.h"

class CFlyTarget;

// Anything a projectile can aim at.
class IFlyTargetableObject {
public:
    IFlyTargetableObject() = default;
    IFlyTargetableObject(const IFlyTargetableObject&) = delete;
    IFlyTargetableObject& operator=(const IFlyTargetableObject&) = delete;
    // Releases every target still aiming here (they keep their last point).
    virtual ~IFlyTargetableObject();

    // The world point a projectile flies to.
    virtual void GetFlyTargetPosition(D3DXVECTOR3& position) = 0;
    // A projectile hit the object.
    virtual void OnShootDamage() = 0;

    // Every target aiming here becomes a point target at its last position; the set empties.
    void ReleaseFlyTargets();
    size_t GetFlyTargetCount() const { return m_targets.size(); }

private:
    friend class CFlyTarget;
    void AddFlyTarget(CFlyTarget* target) { m_targets.insert(target); }
    void RemoveFlyTarget(CFlyTarget* target) { m_targets.erase(target); }

    std::set<CFlyTarget*> m_targets;
};

class CFlyTarget {
public:
    enum EType : uint32_t {
        TYPE_NONE = 0,
        TYPE_OBJECT = 1,
        TYPE_POSITION = 2,
    };

    CFlyTarget() = default;
    explicit CFlyTarget(const D3DXVECTOR3& position);
    // Null gives a target of no type.
    explicit CFlyTarget(IFlyTargetableObject* object);
    CFlyTarget(const CFlyTarget& other);
    CFlyTarget& operator=(const CFlyTarget& other);
    virtual ~CFlyTarget();

    // No type and no object.
    void Clear();
    // An object target asks its object and keeps the answer.
    const D3DXVECTOR3& GetFlyTargetPosition();
    bool IsObject() const { return m_type == TYPE_OBJECT; }
    bool IsPosition() const { return m_type == TYPE_POSITION; }
    bool IsValid() const { return m_type != TYPE_NONE; }
    EType GetType() const { return m_type; }
    IFlyTargetableObject* GetFlyTarget() const { return m_object; }
    // The object went away: a point target at the last known position.
    void ReleaseObject();

private:
    void Leave();
    void Join(IFlyTargetableObject* object);

    EType m_type = TYPE_NONE;
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    IFlyTargetableObject* m_object = nullptr;
};

// Told what an actor's projectiles do; every operation does nothing unless overridden.
class IFlyEventHandler {
public:
    virtual ~IFlyEventHandler() = default;
    // A motion that uses the fly target started.
    virtual void OnSetFlyTarget() {}
    // A fly motion event made a projectile.
    virtual void OnShoot(uint32_t /*skillIndex*/) {}
    virtual void OnExplodingOutOfRange() {}
    virtual void OnExplodingAtBackground() {}
    virtual void OnExplodingAtAnotherTarget(uint32_t /*projectileIndex*/, uint32_t /*victimVid*/) {}
    virtual void OnExplodingAtTarget(uint32_t /*projectileIndex*/) {}
};
