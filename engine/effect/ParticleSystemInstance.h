#pragma once
// The running form of one particle element of an effect: it runs the emission cycles, gives
// birth to particles, moves them each frame and draws each as one to three textured quads.
//
// Particles are kept in one list per texture frame, so each texture is set once per draw; a
// particle whose frame changed during an update waits in a staging list until the walk over
// the lists is done. An element without textures keeps one list: its particles live and die,
// nothing is drawn. Births per update never exceed the room below the element's maximum.
#include <cstdint>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/effect/EffectElementBaseInstance.h"

class CEmitterProperty;
class CGraphicImageInstance;
class CParticleInstance;
class CParticleProperty;
class CParticleSystemData;

class CParticleSystemInstance final : public CEffectElementBaseInstance {
public:
    // Pooled: New takes one, Delete destroys it and gives it back; DestroySystem (shutdown)
    // deletes every one the pool made.
    static CParticleSystemInstance* New();
    static void Delete(CParticleSystemInstance* instance);
    static void DestroySystem();
    static uint32_t GetPoolCreatedCount();

    CParticleSystemInstance() = default;
    ~CParticleSystemInstance() override;

    // Births for `elapsed` seconds at the cycle time; answers how many were born.
    uint32_t EmitParticles(float elapsed);

    int32_t GetLiveCount() const { return m_liveCount; }
    int32_t GetLoopsLeft() const { return m_loopsLeft; }
    float GetEmissionRemainder() const { return m_emissionRemainder; }
    // Particles showing texture frame f (f below the texture count, or 0 without textures).
    const std::vector<CParticleInstance*>* GetParticlesOfFrame(uint32_t frame) const;
    uint32_t GetTextureCount() const { return static_cast<uint32_t>(m_textures.size()); }

protected:
    void OnBindData(const CEffectElementBase* data) override;
    void OnInitialize() override;
    void OnDestroy() override;
    bool OnUpdate(float elapsedSeconds) override;
    void OnRender() override;

private:
    using TParticleList = std::vector<CParticleInstance*>;

    void ReleaseAll();
    // Lists that hold particles by frame; as many again serve as staging.
    uint32_t FrameListCount() const { return static_cast<uint32_t>(m_lists.size() / 2); }
    void BirthOne(CParticleInstance* particle, float elapsed, float life, float emittingSize,
                  const D3DXVECTOR3& direction, float velocityFactor, const D3DXVECTOR2& size,
                  const D3DXVECTOR3& elementPosition, float yaw);
    void DrawParticle(CParticleInstance* particle, const D3DXMATRIX* matrix);

    float m_emissionRemainder = 0.0f;
    int32_t m_liveCount = 0;
    int32_t m_loopsLeft = 0;
    std::vector<TParticleList> m_lists;
    std::vector<CGraphicImageInstance*> m_textures;
    const CParticleSystemData* m_data = nullptr;
    const CParticleProperty* m_particleProperty = nullptr;
    const CEmitterProperty* m_emitterProperty = nullptr;

    static CDynamicPool<CParticleSystemInstance> ms_pool;
};
