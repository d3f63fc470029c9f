#pragma once
// One loaded effect script (".mse", group-file syntax): a bounding sphere, the elements in
// file order within each kind, and the timed sounds of the sound script that goes with it.
//
//     boundingsphereradius 150
//     boundingsphereposition 0 0 80
//     group particle
//     {
//         starttime 0.1
//         ...
//     }
//
// Child groups are named after their kind, compared in full ("particle", "mesh", "light");
// any other group is skipped. An effect named "d:/dorn work/<path>.mse" plays the sounds of
// "sound/<path>.mss"; one outside that folder has none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/sound/SoundScript.h"
#include "platform/d3d8/D3DX8Math.h"

class CEffectMeshScript;
class CLightData;
class CParticleSystemData;

class CEffectData {
public:
    // Pooled: New takes one, Delete clears it and gives it back. DestroySystem (shutdown)
    // deletes every effect data and element data the pools ever made.
    static CEffectData* New();
    static void Delete(CEffectData* data);
    static void DestroySystem();
    static uint32_t GetPoolCreatedCount();

    CEffectData() = default;
    virtual ~CEffectData();
    CEffectData(const CEffectData&) = delete;
    CEffectData& operator=(const CEffectData&) = delete;

    // No sphere, no sounds, every element back to its pool.
    void Clear();
    // False only when the script cannot be read. An element whose own loading fails stays
    // with what it read.
    bool LoadScript(std::string_view fileName);

    // The script's name, lower case with "/" separators.
    const std::string& GetFileName() const { return m_fileName; }
    uint32_t ParticleCount() const { return static_cast<uint32_t>(m_particles.size()); }
    // Null past the end.
    CParticleSystemData* ParticleAt(uint32_t index) const;
    uint32_t MeshCount() const { return static_cast<uint32_t>(m_meshes.size()); }
    CEffectMeshScript* MeshAt(uint32_t index) const;
    uint32_t LightCount() const { return static_cast<uint32_t>(m_lights.size()); }
    CLightData* LightAt(uint32_t index) const;
    float BoundingRadius() const { return m_boundingRadius; }
    const D3DXVECTOR3& BoundingCentre() const { return m_boundingCentre; }
    // Sound times as frames at 60 a second; empty without a sound script.
    const TSoundDataVector& SoundList() const { return m_sounds; }

protected:
    // A new element from its kind's pool, appended to its list.
    virtual CParticleSystemData* NewParticleElement();
    virtual CEffectMeshScript* NewMeshElement();
    virtual CLightData* NewLightElement();

private:
    void LoadSounds();

    std::vector<CParticleSystemData*> m_particles;
    std::vector<CEffectMeshScript*> m_meshes;
    std::vector<CLightData*> m_lights;
    TSoundDataVector m_sounds;
    float m_boundingRadius = 0.0f;
    D3DXVECTOR3 m_boundingCentre{0.0f, 0.0f, 0.0f};
    std::string m_fileName;

    static CDynamicPool<CEffectData> ms_pool;
};
