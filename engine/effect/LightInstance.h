#pragma once
// The running form of one light element of an effect: it owns one light of the light manager
// from binding until the element ends, and each update moves it along the element's path and
// sets its colours and its range. The manager keeps the light's record; nothing here gives it
// to the device.
#include <cstdint>

#include "engine/base/DynamicPool.h"
#include "engine/effect/EffectElementBaseInstance.h"

class CLightData;

class CLightInstance final : public CEffectElementBaseInstance {
public:
    // Pooled: New takes one, Delete destroys it and gives it back; DestroySystem (shutdown)
    // deletes every one the pool made.
    static CLightInstance* New();
    static void Delete(CLightInstance* instance);
    static void DestroySystem();
    static uint32_t GetPoolCreatedCount();

    CLightInstance() = default;
    ~CLightInstance() override;

    // The light manager's id of the light, 0 for none.
    uint32_t GetLightID() const { return m_lightID; }
    int32_t GetLoopsLeft() const { return m_loopsLeft; }

protected:
    void OnBindData(const CEffectElementBase* data) override;
    void OnInitialize() override;
    void OnDestroy() override;
    bool OnUpdate(float elapsedSeconds) override;
    void OnRender() override {}

private:
    void DeleteLight();

    uint32_t m_lightID = 0;
    const CLightData* m_data = nullptr;
    int32_t m_loopsLeft = 0;

    static CDynamicPool<CLightInstance> ms_pool;
};
