#pragma once
// A light element of an effect script (group "light"): a point light that follows the
// element's path for a duration, with fixed colours and a range over time, looping a number of
// times (0 without end).
//
//     group light
//     {
//         duration 1.5
//         ambientcolor 0.5 0.5 0.5 1
//         diffusecolor 1 0.6 0.2 1
//         maxrange 300
//         attenuation0 0
//         attenuation1 0.1
//         attenuation2 0
//         timeeventrange 0 0  0.5 1  1.5 0
//     }
//
// The colours, the range and the attenuations are required: without one, loading stops with
// false and the element keeps the defaults for the rest.
#include <cstdint>

#include "engine/base/DynamicPool.h"
#include "engine/effect/EffectElementBase.h"
#include "platform/d3d8/D3D8Types.h"

class CLightData : public CEffectElementBase {
public:
    // Pooled: New takes one, Delete clears it and gives it back; DestroyPool (shutdown) deletes
    // every one the pool made.
    static CLightData* New();
    static void Delete(CLightData* data);
    static void DestroyPool();
    static uint32_t GetPoolCreatedCount();

    CLightData() = default;
    ~CLightData() override = default;

    // The max range, or the max range times the range table at the time; never below 0.
    float GetRange(float time) const;
    // A point light at the element's first position with the range at time 0.
    void FillLight(D3DLIGHT8& light) const;

    float GetDuration() const { return m_duration; }
    bool GetLoopFlag() const { return m_loopFlag; }
    int32_t GetLoopCount() const { return m_loopCount; }
    const D3DXCOLOR& GetAmbientColor() const { return m_ambientColor; }
    const D3DXCOLOR& GetDiffuseColor() const { return m_diffuseColor; }

protected:
    void OnClear() override;
    bool OnIsData() const override { return true; }
    bool OnLoadScript(CTextFileLoader& loader) override;

private:
    float m_maxRange = 300.0f;
    float m_duration = 1.0f;  // seconds
    TTimeKeyList m_rangeTable;
    D3DXCOLOR m_ambientColor{0.5f, 0.5f, 0.5f, 1.0f};
    D3DXCOLOR m_diffuseColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_loopFlag = false;
    int32_t m_loopCount = 0;
    float m_attenuation0 = 0.0f;
    float m_attenuation1 = 0.1f;
    float m_attenuation2 = 0.0f;

    static CDynamicPool<CLightData> ms_pool;
};
