#pragma once
// Device light indexes for the dynamic lights of effects, and one light record per index.
// Indexes are handed out from the first index up; a freed index is reused first (the last
// freed first). The manager never gives a light to the device by itself: a light's record and
// changed flag are kept for whoever shows it with CLight::Update(true); deleting a light
// switches it off on the device.
#include <cstdint>
#include <deque>
#include <map>

#include "engine/base/DynamicPool.h"
#include "engine/base/Singleton.h"
#include "engine/graphics/GraphicBase.h"

class CLightBase {
public:
    virtual ~CLightBase();
};

class CLight : public CGraphicBase, public CLightBase {
public:
    CLight();
    ~CLight() override;

    // Index 0, changed, a point light with attenuation 0, 1, 0.
    void Initialize();
    // Switches the device light off (when it has an index), then Initialize.
    void Destroy();

    void SetDeviceLightIndex(DWORD index) { m_index = index; }
    DWORD GetDeviceLightIndex() const { return m_index; }
    void SetLightData(const D3DLIGHT8& light) { m_light = light; }
    const D3DLIGHT8& GetLightData() const { return m_light; }
    bool IsChanged() const { return m_changed != 0; }

    // Each stores only a different value, and then marks the light changed.
    void SetDiffuseColor(float r, float g, float b, float a);
    void SetAmbientColor(float r, float g, float b, float a);
    void SetPosition(float x, float y, float z);
    void SetRange(float range);

    // Gives a changed record to the device when enabling, then switches the light on or off.
    // The changed flag stays set.
    void Update(bool enable);

private:
    DWORD m_index = 0;
    D3DLIGHT8 m_light{};
    DWORD m_changed = TRUE;
};

class CLightManager : public CGraphicBase, public CLightBase, public CSingleton<CLightManager> {
public:
    CLightManager();
    ~CLightManager() override;

    // First index 1; every light becomes free again and every index is forgotten.
    void Initialize();
    // Deletes every light ever made.
    void Destroy();

    void RegisterLight(DWORD* lightID, const D3DLIGHT8& light);
    // An unknown id does nothing.
    void DeleteLight(DWORD lightID);
    bool GetLight(DWORD lightID, CLight** light);

    DWORD NewLightID();
    void ReleaseLightID(DWORD index);
    void SetSkipIndex(DWORD index) { m_skipIndex = index; }
    size_t GetLightCount() const { return m_lights.size(); }

private:
    std::deque<DWORD> m_freedIndexes;
    std::map<DWORD, CLight*> m_lights;
    CDynamicPool<CLight> m_pool;
    DWORD m_skipIndex = 3;
};
