/*
 * Pools effect point-light data, loads it from a script's keys and turns it into a D3D light. Data
 * comes from a static pool through New, and Delete clears it before freeing it.
 */
#include "engine/effect/LightData.h"

#include "engine/base/Log.h"
#include "engine/base/TextFileLoader.h"

CDynamicPool<CLightData> CLightData::ms_pool;

namespace {

// Logs the missing key with the file's name and answers false, so a failed read returns in one
// line.
bool Missing(const CTextFileLoader& loader, const char* key) {
    TraceError("CLightData::LoadScript: required key %s missing in %s", key, loader.GetFileName().c_str());
    return false;
}

D3DCOLORVALUE ToColorValue(const D3DXCOLOR& color) { return {color.r, color.g, color.b, color.a}; }

}  // namespace

CLightData* CLightData::New() { return ms_pool.Alloc(); }

void CLightData::Delete(CLightData* data) {
    if (!data) return;
    data->Clear();
    ms_pool.Free(data);
}

void CLightData::DestroyPool() { ms_pool.Destroy(); }

uint32_t CLightData::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

void CLightData::OnClear() {
    m_maxRange = 300.0f;
    m_duration = 1.0f;
    m_rangeTable.clear();
    m_ambientColor = D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f);
    m_diffuseColor = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
    m_loopFlag = false;
    m_loopCount = 0;
    m_attenuation0 = 0.0f;
    m_attenuation1 = 0.1f;
    m_attenuation2 = 0.0f;
}

bool CLightData::OnLoadScript(CTextFileLoader& loader) {
    // Duration, loop flag and loop count are optional and keep their earlier values when absent.
    // The six keys after them are required, and the first one missing fails the load, with the
    // keys before it already stored.
    loader.ReadKeyFloat("duration", m_duration);
    uint32_t flag = 0;
    if (loader.ReadKeyDWORD("loopflag", flag)) m_loopFlag = flag != 0;
    uint32_t count = 0;
    if (loader.ReadKeyDWORD("loopcount", count)) m_loopCount = static_cast<int32_t>(count);
    if (!loader.ReadKeyColor("ambientcolor", m_ambientColor)) return Missing(loader, "ambientcolor");
    if (!loader.ReadKeyColor("diffusecolor", m_diffuseColor)) return Missing(loader, "diffusecolor");
    if (!loader.ReadKeyFloat("maxrange", m_maxRange)) return Missing(loader, "maxrange");
    if (!loader.ReadKeyFloat("attenuation0", m_attenuation0)) return Missing(loader, "attenuation0");
    if (!loader.ReadKeyFloat("attenuation1", m_attenuation1)) return Missing(loader, "attenuation1");
    if (!loader.ReadKeyFloat("attenuation2", m_attenuation2)) return Missing(loader, "attenuation2");
    ReadTimeKeyList(loader, "timeeventrange", m_rangeTable);
    return true;
}

float CLightData::GetRange(float time) const {
    // The table scales the maximum range: a maximum of 300 and a table value of 0.5 give 150.
    // Without a table the range is the maximum, and a negative result becomes 0.
    const float range = m_rangeTable.empty() ? m_maxRange : m_maxRange * BlendTimeKeys(time, m_rangeTable);
    return range < 0.0f ? 0.0f : range;
}

void CLightData::FillLight(D3DLIGHT8& light) const {
    // The light is zeroed first so every field not set below is 0; position and range are taken at
    // time 0.
    light = D3DLIGHT8{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = ToColorValue(m_diffuseColor);
    light.Ambient = ToColorValue(m_ambientColor);
    D3DXVECTOR3 position;
    GetPosition(0.0f, position);
    light.Position = position;
    light.Range = GetRange(0.0f);
    light.Attenuation0 = m_attenuation0;
    light.Attenuation1 = m_attenuation1;
    light.Attenuation2 = m_attenuation2;
}
