/*
 * Ties one light manager light to a bound light element. Binding registers a point light filled
 * from the data. Each update advances the looping and writes the colours, the range and the path
 * position into that light. Destroy or destruction deletes the light through the manager. The id 0
 * stands for no light, so DeleteLight can run more than once. An unbound or inactive instance
 * destroys itself on its next update.
 */
#include "engine/effect/LightInstance.h"

#include "engine/effect/LightData.h"
#include "engine/graphics/LightManager.h"

CDynamicPool<CLightInstance> CLightInstance::ms_pool;

CLightInstance* CLightInstance::New() { return ms_pool.Alloc(); }

void CLightInstance::Delete(CLightInstance* instance) {
    if (!instance) return;
    instance->Destroy();
    ms_pool.Free(instance);
}

void CLightInstance::DestroySystem() { ms_pool.Destroy(); }

uint32_t CLightInstance::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

CLightInstance::~CLightInstance() { DeleteLight(); }

void CLightInstance::DeleteLight() {
    // With id 0 nothing happens, so deleting twice, or before any light was registered, does
    // nothing. The id is cleared even when the manager is gone.
    if (m_lightID == 0) return;
    if (CLightManager* lights = CLightManager::InstancePtr()) lights->DeleteLight(m_lightID);
    m_lightID = 0;
}

void CLightInstance::OnBindData(const CEffectElementBase* data) {
    // A light still held from an earlier binding goes first. The rest of a full reset is left
    // out: it would also drop the start delay and the placement that binding has just set.
    DeleteLight();
    m_data = static_cast<const CLightData*>(data);
    if (!m_data) return;
    m_loopsLeft = m_data->GetLoopCount();
    CLightManager* lights = CLightManager::InstancePtr();
    if (!lights) return;
    D3DLIGHT8 light;
    m_data->FillLight(light);
    DWORD id = 0;
    lights->RegisterLight(&id, light);
    m_lightID = id;
}

void CLightInstance::OnInitialize() {
    m_lightID = 0;
    m_loopsLeft = 0;
}

void CLightInstance::OnDestroy() { DeleteLight(); }

bool CLightInstance::OnUpdate(float /*elapsedSeconds*/) {
    if (!m_active || !m_data) {
        Destroy();
        return false;
    }
    if (m_localTime >= m_data->GetDuration()) {
        // A loop count of 0 never reaches 1, so the element loops without end. A count of 3 gives
        // three passes: 3 becomes 2, 2 becomes 1, and the third end destroys it.
        if (!m_data->GetLoopFlag() || m_loopsLeft == 1) {
            Destroy();
            m_loopsLeft = 1;
            return false;
        }
        // A count that would fall below 0 stays 0, which loops without end.
        if (m_loopsLeft > 0) --m_loopsLeft;
        // Only one duration is taken off, so the overshoot is kept: at 1.6 with a duration of 1.5,
        // the next pass starts at 0.1.
        m_localTime -= m_data->GetDuration();
    }

    CLightManager* lights = CLightManager::InstancePtr();
    CLight* light = nullptr;
    // With no manager, or a light the manager no longer knows, the instance stays alive and
    // nothing is changed.
    if (!lights || !lights->GetLight(m_lightID, &light)) return true;
    const float t = m_localTime;
    const D3DXCOLOR& ambient = m_data->GetAmbientColor();
    const D3DXCOLOR& diffuse = m_data->GetDiffuseColor();
    light->SetAmbientColor(ambient.r, ambient.g, ambient.b, ambient.a);
    light->SetDiffuseColor(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
    light->SetRange(m_data->GetRange(t));
    D3DXVECTOR3 position;
    m_data->GetPosition(t, position);
    if (m_globalMatrix) D3DXVec3TransformCoord(&position, &position, m_globalMatrix);
    light->SetPosition(position.x, position.y, position.z);
    return true;
}
