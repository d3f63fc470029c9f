/*
 * Lights live in a pool and are looked up by device index. RegisterLight takes a pooled CLight,
 * gives it the next id and the caller's record, and files it in m_lights. DeleteLight switches
 * that index off on the device, returns the light to the pool and queues the id for reuse. The
 * setters only mark a light changed, so nothing reaches the device until Update.
 */
#include "engine/graphics/LightManager.h"

namespace {

bool SameColor(const D3DCOLORVALUE& color, float r, float g, float b, float a) {
    // Exact float comparison, so a value differing only by rounding still counts as a change.
    return color.r == r && color.g == g && color.b == b && color.a == a;
}

}  // namespace

CLightBase::~CLightBase() = default;

CLight::CLight() { Initialize(); }

CLight::~CLight() = default;

void CLight::Initialize() {
    m_index = 0;
    m_changed = TRUE;
    m_light = {};
    m_light.Type = D3DLIGHT_POINT;
    m_light.Attenuation0 = 0.0f;
    m_light.Attenuation1 = 1.0f;
    m_light.Attenuation2 = 0.0f;
}

void CLight::Destroy() {
    // An index of 0 is taken to mean the light was never placed, so the device is left alone.
    if (m_index != 0) Update(false);
    Initialize();
}

void CLight::SetDiffuseColor(float r, float g, float b, float a) {
    // Setting an equal colour leaves the changed flag alone, so Update does not resend the record
    // for it.
    if (SameColor(m_light.Diffuse, r, g, b, a)) return;
    m_light.Diffuse = {r, g, b, a};
    m_changed = TRUE;
}

void CLight::SetAmbientColor(float r, float g, float b, float a) {
    if (SameColor(m_light.Ambient, r, g, b, a)) return;
    m_light.Ambient = {r, g, b, a};
    m_changed = TRUE;
}

void CLight::SetPosition(float x, float y, float z) {
    const D3DVECTOR& position = m_light.Position;
    if (position.x == x && position.y == y && position.z == z) return;
    m_light.Position = {x, y, z};
    m_changed = TRUE;
}

void CLight::SetRange(float range) {
    if (m_light.Range == range) return;
    m_light.Range = range;
    m_changed = TRUE;
}

void CLight::Update(bool enable) {
    if (!Device) return;
    // The record is sent only when enabling a changed light; disabling just switches the index
    // off.
    if (enable && m_changed) Device->SetLight(m_index, &m_light);
    Device->LightEnable(m_index, enable ? TRUE : FALSE);
}

CLightManager::CLightManager() = default;

CLightManager::~CLightManager() = default;

void CLightManager::Initialize() {
    m_skipIndex = 1;
    m_freedIndexes.clear();
    // The registered lights are the only ones not free: returning them frees every light.
    for (const auto& entry : m_lights) m_pool.Free(entry.second);
    m_lights.clear();
}

void CLightManager::Destroy() {
    m_pool.Destroy();
    m_lights.clear();
    m_freedIndexes.clear();
}

void CLightManager::RegisterLight(DWORD* lightID, const D3DLIGHT8& light) {
    CLight* made = m_pool.Alloc();
    const DWORD index = NewLightID();
    made->SetDeviceLightIndex(index);
    made->SetLightData(light);
    m_lights[index] = made;
    // lightID may be null when the caller does not need the id.
    if (lightID) *lightID = index;
}

void CLightManager::DeleteLight(DWORD lightID) {
    const auto found = m_lights.find(lightID);
    if (found == m_lights.end()) return;
    CLight* light = found->second;
    light->Destroy();
    m_pool.Free(light);
    m_lights.erase(found);
    // The id goes to the back of m_freedIndexes, so the next NewLightID returns it first.
    ReleaseLightID(lightID);
}

bool CLightManager::GetLight(DWORD lightID, CLight** light) {
    const auto found = m_lights.find(lightID);
    if (found == m_lights.end()) return false;
    if (light) *light = found->second;
    return true;
}

DWORD CLightManager::NewLightID() {
    if (!m_freedIndexes.empty()) {
        const DWORD index = m_freedIndexes.back();
        m_freedIndexes.pop_back();
        return index;
    }
    // Example: with first index 1, none freed and two lights registered, the next id is 1 + 2 = 3.
    return m_skipIndex + static_cast<DWORD>(m_lights.size());
}

void CLightManager::ReleaseLightID(DWORD index) { m_freedIndexes.push_back(index); }
