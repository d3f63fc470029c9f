#pragma once
// A particle element of an effect script (group "particle"): an emitter description and a
// particle description, read from the group's "emitterproperty" and "particleproperty"
// groups. Keys are read in a fixed order; a required key that is missing ends the element's
// loading with false, keeping what was read before it.
//
//     group particle
//     {
//         group emitterproperty
//         {
//             maxemissioncount 20
//             emittershape 0
//             timeeventemissioncountpersecond 0 10
//             timeeventlifetime 0 1.5
//             timeeventsizex 0 8
//             timeeventsizey 0 8
//         }
//         group particleproperty
//         {
//             billboardtype 0
//             ...
//             list texturefiles
//             {
//                 spark.dds
//             }
//         }
//     }
//
// The element's colour table is built from four channel tables (red, green, blue, alpha) at
// every time any of them names. Relative texture names are taken from the script's folder.
#include <cstdint>

#include "engine/base/DynamicPool.h"
#include "engine/effect/EffectElementBase.h"
#include "engine/effect/EmitterProperty.h"
#include "engine/effect/ParticleProperty.h"

class CParticleInstance;

class CParticleSystemData : public CEffectElementBase {
public:
    // Pooled: New takes one, Delete clears it and gives it back; DestroyPool (shutdown) deletes
    // every one the pool made.
    static CParticleSystemData* New();
    static void Delete(CParticleSystemData* data);
    static void DestroyPool();
    static uint32_t GetPoolCreatedCount();

    CParticleSystemData() = default;
    ~CParticleSystemData() override = default;

    CEmitterProperty* GetEmitterData() { return &m_emitterProperty; }
    const CEmitterProperty* GetEmitterData() const { return &m_emitterProperty; }
    CParticleProperty* GetParticleData() { return &m_particleProperty; }
    const CParticleProperty* GetParticleData() const { return &m_particleProperty; }

    // A new update chain for the particle, from this element's particle property and the
    // particle's own texture animation type; its head goes into the particle. The chain runs,
    // in order: header, rotation table, rotation, texture animation, scale y, scale x,
    // colour, gravity table, gravity, air-resistance table, air resistance, null, each only
    // when this kind of particle needs it.
    void BuildUpdateChain(CParticleInstance* particle) const;

    // With one texture or none, the list becomes the one named image; an animated list of two
    // or more frames is kept (false).
    bool ReplaceTexture(const char* fileName);

protected:
    void OnClear() override;
    bool OnIsData() const override { return true; }
    bool OnLoadScript(CTextFileLoader& loader) override;

private:
    bool LoadEmitterProperty(CTextFileLoader& loader);
    bool LoadParticleProperty(CTextFileLoader& loader);

    CEmitterProperty m_emitterProperty;
    CParticleProperty m_particleProperty;

    static CDynamicPool<CParticleSystemData> ms_pool;
};
