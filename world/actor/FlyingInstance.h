#pragma once
// One projectile in flight. Each frame it may turn towards its target (homing), accelerates,
// falls, moves its attached effects and trails, and tests the end of its flight: out of range,
// at its target, into another actor, into the ground or a placed object. Each outcome goes to
// the event handler, if there is one; a hit may burst into the data's bomb effect, and a
// piercing projectile flies on through as many hits as its data allow. Made and pooled by the
// flying manager.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "platform/d3d8/D3DX8Math.h"
#include "world/actor/FlyTarget.h"

class CActorInstance;
class CFlyingData;
class CFlyTrace;

class CFlyingInstance {
public:
    CFlyingInstance();
    virtual ~CFlyingInstance();
    CFlyingInstance(const CFlyingInstance&) = delete;
    CFlyingInstance& operator=(const CFlyingInstance&) = delete;

    static CFlyingInstance* New();
    // Clears the instance and gives it back to the pool.
    static void Delete(CFlyingInstance* instance);
    static void DestroyPool();

    // Launches from the start position along the data's orientation, then aims at the target.
    void Create(CFlyingData* data, const D3DXVECTOR3& start, const CFlyTarget& target, bool applyDamage);
    // One frame; false once the projectile is finished.
    bool Update();
    // The trails of the attached effects, while alive.
    void Render();
    // Attached effects and trails gone, every field reset, nothing hit.
    void Clear();

    // Set by whoever made the projectile.
    void SetEventHandler(IFlyEventHandler* handler) { m_eventHandler = handler; }
    void SetOwner(CActorInstance* owner) { m_owner = owner; }
    void SetSkillIndex(uint32_t skillIndex) { m_skillIndex = skillIndex; }
    IFlyEventHandler* GetEventHandler() const { return m_eventHandler; }
    CActorInstance* GetOwner() const { return m_owner; }
    uint32_t GetSkillIndex() const { return m_skillIndex; }
    void SetID(uint32_t id) { m_id = id; }
    uint32_t GetID() const { return m_id; }

    bool IsAlive() const { return m_alive; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetVelocity() const { return m_velocity; }
    const D3DXQUATERNION& GetOrientation() const { return m_orientation; }
    float GetRemainingRange() const { return m_remainingRange; }
    int32_t GetRemainingPierceCount() const { return m_remainingPierceCount; }
    const CFlyTarget& GetTarget() const { return m_target; }
    uint32_t GetAttachedEffectCount() const { return static_cast<uint32_t>(m_attachedEffects.size()); }
    // The effect instance index of an attached effect, 0 past the last.
    uint32_t GetAttachedEffectIndex(uint32_t index) const;
    // Its trail, or null.
    const CFlyTrace* GetAttachedTrace(uint32_t index) const;

private:
    struct SAttachedEffect {
        uint32_t attachIndex;  // record of the data
        uint32_t effectIndex;  // instance of the effect manager
        CFlyTrace* trace;      // or null
    };

    void Start(CFlyingData* data, const D3DXVECTOR3& start);
    void AimAtTarget();
    void AimAlong(const D3DXVECTOR3& direction);
    void UpdateHoming(const D3DXVECTOR3& target);
    // Moves every attached effect (and its trail) to the projectile, spin included.
    void UpdateAttachedEffects(float elapsed);
    // The end of a hit: flies on while it may still pierce (after a burst), else stops.
    bool OnHit();
    void Stop(bool bomb);
    // The bomb effect at the current position.
    void Bomb();
    // The actor the moving sphere touches, if any; never the owner.
    CActorInstance* FindActorHit(const D3DXVECTOR3& from, float radius) const;
    // Whether the ground or a placed object (not an actor) is in the way.
    bool IsBackgroundHit(const D3DXVECTOR3& from, float radius) const;

    static inline CDynamicPool<CFlyingInstance> ms_pool;

    uint32_t m_id = 0;
    CFlyingData* m_data = nullptr;
    D3DXQUATERNION m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_startTime = 0.0f;
    bool m_alive = false;
    bool m_applyDamage = false;
    int32_t m_remainingPierceCount = 0;
    uint32_t m_skillIndex = 0;
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_baseVelocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_acceleration{0.0f, 0.0f, 0.0f};
    float m_remainingRange = 0.0f;
    CFlyTarget m_target;
    D3DXQUATERNION m_spin{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<SAttachedEffect> m_attachedEffects;
    IFlyEventHandler* m_eventHandler = nullptr;
    CActorInstance* m_owner = nullptr;  // never hit by its own projectile
    bool m_targetHit = false;
    // Compared by address only, never followed.
    std::set<const CActorInstance*> m_hitActors;
};
