#pragma once
// One running effect: a placed object that holds one running element per element of its
// effect data (particle systems, then meshes, then lights), places them all with one global
// matrix, advances them by the real time passed since its last update, draws them under one
// set of blend states, and plays the effect's timed sounds frame by frame. It stays alive
// while any element still runs; its owner (the effect manager, or the caller of an
// unregistered instance) gives it back once it is dead.
//
// The placed-object position is kept but does not move the elements: only the global matrix
// places them.
#include <cstdint>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/sound/SoundScript.h"

class CEffectData;
class CEffectMeshInstance;
class CLightInstance;
class CParticleSystemInstance;

class CEffectInstance final : public CGraphicObjectInstance {
public:
    static constexpr uint32_t kType = 0x1CFA97C6;

    // Pooled: New takes one, Delete clears it and gives it back. DestroySystem (shutdown)
    // deletes every effect instance the pool made, then every particle system, particle, mesh
    // and light instance of the element pools.
    static CEffectInstance* New();
    static void Delete(CEffectInstance* instance);
    static void DestroySystem();
    static uint32_t GetPoolCreatedCount();

    CEffectInstance();
    ~CEffectInstance() override;

    uint32_t GetType() const override { return kType; }
    // The data's sphere, moved by the global matrix's translation.
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override;

    // Alive, timed from now, one running element per element of the data; registers the
    // culling sphere when the data's radius is above 0. A null data leaves the instance dead.
    void BindEffectData(CEffectData* data);
    void SetGlobalMatrix(const D3DXMATRIX& matrix) { m_globalMatrix = matrix; }
    const D3DXMATRIX& GetGlobalMatrix() const { return m_globalMatrix; }
    bool IsAlive() const { return m_isAlive; }
    CEffectData* GetEffectData() const { return m_effectData; }
    // Every element stops: particle systems emit no more, meshes and lights end.
    void Deactivate();
    // Plays the sounds due at this sound step at the global matrix's translation, then counts
    // the step.
    void UpdateSound();
    uint32_t GetSoundFrame() const { return m_soundFrame; }
    // Every element back to its pool, the members to their reset values, the placement reset.
    void Clear();

    uint32_t GetParticleSystemCount() const { return static_cast<uint32_t>(m_particleSystems.size()); }
    uint32_t GetMeshCount() const { return static_cast<uint32_t>(m_meshes.size()); }
    uint32_t GetLightCount() const { return static_cast<uint32_t>(m_lights.size()); }
    CParticleSystemInstance* GetParticleSystem(uint32_t index) const;
    CEffectMeshInstance* GetMesh(uint32_t index) const;
    CLightInstance* GetLight(uint32_t index) const;

    // Instances of one effect sort next to each other: the order of their data's addresses.
    bool operator<(const CEffectInstance& other) const;

protected:
    void OnRender() override;
    bool OnBlendRender() override { return false; }
    void OnRenderToShadowMap() override {}
    bool OnRenderShadow() override { return false; }
    void OnRenderPCBlocker() override {}
    void OnUpdate() override;
    void OnUpdateCollisionData(const TCollisionShapeDataVector*) override {}
    void OnUpdateHeightInstance(CAttributeInstance*) override {}
    bool OnGetObjectHeight(float, float, float*) override { return false; }

private:
    void ReleaseElements();
    static float Now();

    bool m_isAlive = false;
    uint32_t m_soundFrame = 0;
    D3DXMATRIX m_globalMatrix;
    CEffectData* m_effectData = nullptr;
    std::vector<CParticleSystemInstance*> m_particleSystems;
    std::vector<CEffectMeshInstance*> m_meshes;
    std::vector<CLightInstance*> m_lights;
    const TSoundDataVector* m_soundList = nullptr;
    float m_boundingRadius = 0.0f;
    D3DXVECTOR3 m_boundingCentre{0.0f, 0.0f, 0.0f};
    float m_lastUpdateTime = 0.0f;  // application seconds

    static CDynamicPool<CEffectInstance> ms_pool;
};
