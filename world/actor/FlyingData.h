#pragma once
// The description of one kind of projectile, read from a fly script: how fast it flies and how
// far, how it turns towards its target, what it hits, the effect it bursts into and the effects
// (with their trails) that travel with it. Loaded once per file by the flying manager and shared
// by every projectile of that kind.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "platform/d3d8/D3DX8Math.h"

class CTextFileLoader;

// One effect travelling with the projectile. A key the script leaves out reads as zero.
struct SFlyAttachData {
    enum EType : uint32_t { TYPE_NONE = 0, TYPE_EFFECT = 1 };
    enum EFlyType : uint32_t {
        FLY_TYPE_FIXED = 1,   // on the projectile, turning with its flight but not its spin
        FLY_TYPE_OFFSET = 2,  // at a fixed distance round the flight axis
        FLY_TYPE_SINE = 3,    // swinging across the flight axis
        FLY_TYPE_DAMPED = 4,  // swinging out once and settling back
    };

    uint32_t type = TYPE_NONE;
    uint32_t flyType = 0;
    std::string fileName;
    bool hasTail = false;
    uint32_t tailColor = 0;      // ARGB
    float tailLength = 0.0f;     // seconds a trail point lives
    float tailSize = 0.0f;       // half-width
    bool tailShapeRect = false;  // the trail keeps its width
    float roll = 0.0f;           // degrees round the flight axis
    float distance = 0.0f;
    float period = 0.0f;  // seconds
    float amplitude = 0.0f;
};

class CFlyingData {
public:
    CFlyingData();
    virtual ~CFlyingData();
    CFlyingData(const CFlyingData&) = delete;
    CFlyingData& operator=(const CFlyingData&) = delete;

    static CFlyingData* New();
    // Clears the data and gives it back to the pool.
    static void Delete(CFlyingData* data);
    static void DestroyPool();

    // Clears, then reads the script through the packs. False when it cannot be read or lacks
    // "initialvelocity" or "range"; what was read before the fault stays.
    bool LoadScriptFile(const char* fileName);
    // Every field to its default, no attachments, no bomb effect.
    void Clear();
    // Keeps the name; a non-empty one is registered with the effect manager (when there is
    // one) and its id kept; an empty one means no bomb.
    void SetBombEffect(const char* fileName);

    uint32_t GetAttachDataCount() const { return static_cast<uint32_t>(m_attachData.size()); }
    // Null past the last record.
    const SFlyAttachData* GetAttachData(uint32_t index) const;

    const std::string& GetFileName() const { return m_fileName; }
    bool IsSpreading() const { return m_spreading; }
    bool IsMaintainParallel() const { return m_maintainParallel; }
    float GetInitialVelocity() const { return m_initialVelocity; }
    float GetConeAngle() const { return m_coneAngle; }
    float GetRollAngle() const { return m_rollAngle; }
    const D3DXVECTOR3& GetAngularVelocity() const { return m_angularVelocity; }
    float GetGravity() const { return m_gravity; }
    float GetBombRange() const { return m_bombRange; }
    const std::string& GetBombEffectFileName() const { return m_bombEffectFileName; }
    uint32_t GetBombEffectID() const { return m_bombEffectId; }
    bool IsHoming() const { return m_homing; }
    float GetHomingMaxAngle() const { return m_homingMaxAngle; }
    float GetHomingStartTime() const { return m_homingStartTime; }
    bool IsHitOnBackground() const { return m_hitOnBackground; }
    bool IsHitOnAnotherMonster() const { return m_hitOnAnotherMonster; }
    int32_t GetPierceCount() const { return m_pierceCount; }
    float GetMinimumCollisionRadius() const { return m_minimumCollisionRadius; }
    float GetRange() const { return m_range; }
    const D3DXVECTOR3& GetAcceleration() const { return m_acceleration; }

private:
    // The root keys; false when a required one is missing.
    bool LoadRootKeys(const CTextFileLoader& loader);
    // Every "attachdata" group in file order.
    void LoadAttachGroups(CTextFileLoader& loader);
    // A name relative to the script's folder made whole.
    std::string InScriptFolder(const std::string& name) const;

    static inline CDynamicPool<CFlyingData> ms_pool;

    std::string m_fileName;
    bool m_spreading = false;
    bool m_maintainParallel = false;
    float m_initialVelocity = 200.0f;
    float m_coneAngle = 0.0f;
    float m_rollAngle = 0.0f;
    D3DXVECTOR3 m_angularVelocity{0.0f, 0.0f, 0.0f};
    float m_gravity = 0.0f;
    float m_bombRange = 10.0f;
    std::string m_bombEffectFileName;
    uint32_t m_bombEffectId = 0;
    bool m_homing = false;
    float m_homingMaxAngle = 3.0f;
    float m_homingStartTime = 0.0f;
    bool m_hitOnBackground = false;
    bool m_hitOnAnotherMonster = false;
    int32_t m_pierceCount = 0;
    float m_minimumCollisionRadius = 0.0f;
    float m_range = 500.0f;
    D3DXVECTOR3 m_acceleration{0.0f, 0.0f, 0.0f};
    std::vector<SFlyAttachData> m_attachData;
};
