#include "engine/effect/EffectData.h"

#include "engine/base/FilePath.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/effect/LightData.h"
#include "engine/effect/ParticleSystemData.h"

CDynamicPool<CEffectData> CEffectData::ms_pool;

namespace {

// Effects under this folder have their sound scripts under "sound/".
constexpr std::string_view kDataRoot = "d:/dorn work/";

}  // namespace

CEffectData* CEffectData::New() { return ms_pool.Alloc(); }

void CEffectData::Delete(CEffectData* data) {
    if (!data) return;
    data->Clear();
    ms_pool.Free(data);
}

void CEffectData::DestroySystem() {
    // Effect data first: each one hands its elements back to their pools as it goes.
    ms_pool.Destroy();
    CParticleSystemData::DestroyPool();
    CEffectMeshScript::DestroyPool();
    CLightData::DestroyPool();
}

uint32_t CEffectData::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

CEffectData::~CEffectData() { Clear(); }

void CEffectData::Clear() {
    m_boundingRadius = 0.0f;
    m_boundingCentre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    for (CParticleSystemData* particle : m_particles) CParticleSystemData::Delete(particle);
    m_particles.clear();
    for (CLightData* light : m_lights) CLightData::Delete(light);
    m_lights.clear();
    for (CEffectMeshScript* mesh : m_meshes) CEffectMeshScript::Delete(mesh);
    m_meshes.clear();
    // A reused data must not keep the sounds or the name of its last script.
    m_sounds.clear();
    m_fileName.clear();
}

CParticleSystemData* CEffectData::ParticleAt(uint32_t index) const {
    return index < m_particles.size() ? m_particles[index] : nullptr;
}

CEffectMeshScript* CEffectData::MeshAt(uint32_t index) const {
    return index < m_meshes.size() ? m_meshes[index] : nullptr;
}

CLightData* CEffectData::LightAt(uint32_t index) const { return index < m_lights.size() ? m_lights[index] : nullptr; }

CEffectMeshScript* CEffectData::NewMeshElement() {
    CEffectMeshScript* element = CEffectMeshScript::New();
    m_meshes.push_back(element);
    return element;
}

CLightData* CEffectData::NewLightElement() {
    CLightData* element = CLightData::New();
    m_lights.push_back(element);
    return element;
}

CParticleSystemData* CEffectData::NewParticleElement() {
    CParticleSystemData* element = CParticleSystemData::New();
    m_particles.push_back(element);
    return element;
}

bool CEffectData::LoadScript(std::string_view fileName) {
    NormalizePathCopy(fileName, m_fileName);
    {
        CTextFileLoader loader;
        // A script that parses only in part is used as far as it goes.
        loader.Load(m_fileName);
        if (loader.IsEmpty()) return false;

        loader.ReadKeyFloat("boundingsphereradius", m_boundingRadius);
        loader.ReadKeyVector3("boundingsphereposition", m_boundingCentre);

        const uint32_t childCount = loader.GetChildNodeCount();
        for (uint32_t i = 0; i < childCount; ++i) {
            // From the root each time, wherever the last element's reader left the cursor.
            loader.ResetToRootNode();
            if (!loader.EnterChildNodeByIndex(i)) continue;
            std::string name;
            loader.GetCurrentNodeName(name);
            CEffectElementBase* element = nullptr;
            if (name == "mesh")
                element = NewMeshElement();
            else if (name == "particle")
                element = NewParticleElement();
            else if (name == "light")
                element = NewLightElement();
            if (!element) continue;
            element->Clear();
            element->LoadScript(loader);
        }
    }
    LoadSounds();
    return true;
}

void CEffectData::LoadSounds() {
    const std::string base = RemoveFileExtension(m_fileName);
    if (base.find(kDataRoot) == std::string::npos || base.size() <= kDataRoot.size()) return;
    // The folder's length is cut from the front wherever the folder was found.
    const std::string soundName = "sound/" + base.substr(kDataRoot.size()) + ".mss";
    TSoundDataVector loaded;
    if (LoadSoundDataScript(soundName, loaded)) ConvertSoundDataToFrames(loaded, m_sounds);
}
