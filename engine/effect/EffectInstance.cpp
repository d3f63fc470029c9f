/*
 * Runs one effect from its effect data. Binding creates one pooled running element for each
 * particle system, mesh and light of the data, and all of them point at this instance's global
 * matrix, so moving that matrix moves every element. Each update measures the real seconds since
 * the previous one, passes them to every element, and keeps the instance alive while any element
 * still runs. Rendering saves the blend, filter, cull and depth-write states, draws particle
 * systems and then meshes, and restores those states. Clear and ReleaseElements return every
 * element to its pool, and the static pool functions hand instances out and take them back.
 */
#include "engine/effect/EffectInstance.h"

#include <cstdint>

#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/effect/LightData.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/graphics/StateManager.h"
#include "engine/sound/SoundManager.h"

CDynamicPool<CEffectInstance> CEffectInstance::ms_pool;

CEffectInstance* CEffectInstance::New() { return ms_pool.Alloc(); }

void CEffectInstance::Delete(CEffectInstance* instance) {
    if (!instance) return;
    // Clearing before Free returns the elements to their pools and resets the placement, so the
    // record in the pool holds no elements. A null instance is ignored.
    instance->Clear();
    ms_pool.Free(instance);
}

void CEffectInstance::DestroySystem() {
    // Each effect instance gives its elements back as it goes, and each particle system its
    // particles, so every pool outlives the objects that return to it.
    ms_pool.Destroy();
    CParticleSystemInstance::DestroySystem();
    CParticleInstance::DestroySystem();
    CEffectMeshInstance::DestroySystem();
    CLightInstance::DestroySystem();
}

uint32_t CEffectInstance::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

// An identity matrix places the elements at the origin, unrotated, until SetGlobalMatrix is
// called.
CEffectInstance::CEffectInstance() { D3DXMatrixIdentity(&m_globalMatrix); }

CEffectInstance::~CEffectInstance() { ReleaseElements(); }

// Gives the timer singleton's current seconds, or 0 while no timer exists, so updates made without
// a timer measure an elapsed time of 0 between them.
float CEffectInstance::Now() {
    const CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentSecond() : 0.0f;
}

// The old elements are released first, so rebinding never leaves the previous data's elements
// running. The update time is stamped before the null check, so the first OnUpdate measures from
// the binding. A null data leaves the instance dead and empty.
void CEffectInstance::BindEffectData(CEffectData* data) {
    ReleaseElements();
    m_effectData = data;
    m_isAlive = data != nullptr;
    m_lastUpdateTime = Now();
    if (!data) return;
    m_boundingRadius = data->BoundingRadius();
    m_boundingCentre = data->BoundingCentre();
    // With a radius of 0 or below, no culling sphere is registered.
    if (m_boundingRadius > 0.0f) RegisterBoundingSphere();

    for (uint32_t i = 0; i < data->ParticleCount(); ++i) {
        CParticleSystemInstance* element = CParticleSystemInstance::New();
        element->BindData(data->ParticleAt(i));
        // Elements keep the address of this instance's matrix, not a copy, so a later
        // SetGlobalMatrix moves them too. The instance must stay at its address while its elements
        // live.
        element->SetGlobalMatrixPointer(&m_globalMatrix);
        m_particleSystems.push_back(element);
    }
    for (uint32_t i = 0; i < data->MeshCount(); ++i) {
        CEffectMeshInstance* element = CEffectMeshInstance::New();
        element->BindData(data->MeshAt(i));
        element->SetGlobalMatrixPointer(&m_globalMatrix);
        m_meshes.push_back(element);
    }
    for (uint32_t i = 0; i < data->LightCount(); ++i) {
        CLightInstance* element = CLightInstance::New();
        element->BindData(data->LightAt(i));
        element->SetGlobalMatrixPointer(&m_globalMatrix);
        m_lights.push_back(element);
    }
    // The list points into the data, so the data must outlive the sound updates of this instance.
    m_soundList = &data->SoundList();
}

void CEffectInstance::Deactivate() {
    for (CParticleSystemInstance* element : m_particleSystems) element->SetDeactive();
    for (CEffectMeshInstance* element : m_meshes) element->SetDeactive();
    for (CLightInstance* element : m_lights) element->SetDeactive();
}

void CEffectInstance::UpdateSound() {
    CSoundManager* sounds = CSoundManager::InstancePtr();
    if (sounds && m_soundList && !m_soundList->empty()) {
        // The sound is placed at the matrix's translation row (_41, _42, _43). The step is counted
        // even with no sound manager or an empty list, so it equals the number of UpdateSound
        // calls since the last Clear; binding does not reset it.
        sounds->UpdateSoundData(m_globalMatrix._41, m_globalMatrix._42, m_globalMatrix._43, m_soundFrame, *m_soundList,
                                false);
    }
    ++m_soundFrame;
}

// Each element goes back through its own type's Delete and the vectors are emptied, so a second
// call finds nothing. Binding, Clear and the destructor all rely on this.
void CEffectInstance::ReleaseElements() {
    for (CParticleSystemInstance* element : m_particleSystems) CParticleSystemInstance::Delete(element);
    m_particleSystems.clear();
    for (CEffectMeshInstance* element : m_meshes) CEffectMeshInstance::Delete(element);
    m_meshes.clear();
    for (CLightInstance* element : m_lights) CLightInstance::Delete(element);
    m_lights.clear();
}

void CEffectInstance::Clear() {
    ReleaseElements();
    m_isAlive = false;
    m_soundFrame = 0;
    m_effectData = nullptr;
    m_soundList = nullptr;
    m_boundingRadius = 0.0f;
    m_boundingCentre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_lastUpdateTime = 0.0f;
    D3DXMatrixIdentity(&m_globalMatrix);
    // A pooled instance must not come back hidden, placed or still in the culling tree.
    CGraphicObjectInstance::Clear();
}

// An index at or past the count gives null instead of reading outside the vector; the same holds
// for GetMesh and GetLight.
CParticleSystemInstance* CEffectInstance::GetParticleSystem(uint32_t index) const {
    return index < m_particleSystems.size() ? m_particleSystems[index] : nullptr;
}

CEffectMeshInstance* CEffectInstance::GetMesh(uint32_t index) const {
    return index < m_meshes.size() ? m_meshes[index] : nullptr;
}

CLightInstance* CEffectInstance::GetLight(uint32_t index) const {
    return index < m_lights.size() ? m_lights[index] : nullptr;
}

// Compares the data addresses as integers, so instances of the same data compare equal and sort
// next to each other.
bool CEffectInstance::operator<(const CEffectInstance& other) const {
    return reinterpret_cast<uintptr_t>(m_effectData) < reinterpret_cast<uintptr_t>(other.m_effectData);
}

// Only the translation moves the centre; rotation and scale are ignored. For example, a centre of
// (0,1,0) with a translation of (10,0,5) gives (10,1,5), and the radius is unchanged.
void CEffectInstance::GetBoundingSphere(D3DXVECTOR3& centre, float& radius) {
    centre = m_boundingCentre + D3DXVECTOR3(m_globalMatrix._41, m_globalMatrix._42, m_globalMatrix._43);
    radius = m_boundingRadius;
}

void CEffectInstance::OnUpdate() {
    Transform();
    const float now = Now();
    // For example, updates at 12.50 s and 12.53 s pass 0.03 s to every element.
    const float elapsed = now - m_lastUpdateTime;
    // Every element is asked, ended ones included; the effect lives while any one runs.
    bool alive = false;
    // The call comes before `|| alive`, so the short-circuit never skips an element once an
    // earlier one has answered true.
    for (CParticleSystemInstance* element : m_particleSystems) alive = element->Update(elapsed) || alive;
    for (CEffectMeshInstance* element : m_meshes) alive = element->Update(elapsed) || alive;
    for (CLightInstance* element : m_lights) alive = element->Update(elapsed) || alive;
    m_isAlive = alive;
    m_lastUpdateTime = now;
}

// Without a state manager nothing is drawn. The texture-stage operations and the vertex shader are
// set but not saved, so they stay in place after the effect. Colour and alpha are the texture
// times the texture factor. Lights are updated but not drawn here.
void CEffectInstance::OnRender() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    states->SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_NONE);
    states->SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_NONE);
    states->SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states->SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states->SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states->SaveRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    states->SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states->SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);

    states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    states->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);

    for (CParticleSystemInstance* element : m_particleSystems) element->Render();
    for (CEffectMeshInstance* element : m_meshes) element->Render();

    states->RestoreTextureStageState(0, D3DTSS_MAGFILTER);
    states->RestoreTextureStageState(0, D3DTSS_MINFILTER);
    states->RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states->RestoreRenderState(D3DRS_SRCBLEND);
    states->RestoreRenderState(D3DRS_DESTBLEND);
    states->RestoreRenderState(D3DRS_ALPHATESTENABLE);
    states->RestoreRenderState(D3DRS_CULLMODE);
    states->RestoreRenderState(D3DRS_ZWRITEENABLE);
}
