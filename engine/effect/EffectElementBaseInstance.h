#pragma once
// The running side of one element of an effect (a particle system, a mesh or a light): the
// element's start delay, its local time and active flag, and the slots through which the
// running effect binds, updates, draws and destroys it. A kind fills the On* slots.
//
// Until the element's start time has passed it neither updates nor draws; its local time
// counts from its start, so the kind's tables are read in element time.
#include <cstdint>

#include "platform/d3d8/D3DX8Math.h"

class CEffectElementBase;

class CEffectElementBaseInstance {
public:
    CEffectElementBaseInstance() = default;
    virtual ~CEffectElementBaseInstance() = default;
    CEffectElementBaseInstance(const CEffectElementBaseInstance&) = delete;
    CEffectElementBaseInstance& operator=(const CEffectElementBaseInstance&) = delete;

    // No matrix, active, every time and delay 0, not started; then the kind's own reset.
    void Initialize();
    // The kind lets go of what it holds, then Initialize.
    void Destroy();
    // Keeps the element and starts its delay now (application milliseconds of the game clock).
    void BindData(const CEffectElementBase* data);
    // Counts the start delay down, then advances the local time and runs the kind's update;
    // false once the kind has ended.
    bool Update(float elapsedSeconds);
    // The kind's drawing, once started.
    void Render();
    bool IsRunning() const { return m_active != 0; }

    // The owning effect's placement, which it keeps while the element lives.
    void SetGlobalMatrixPointer(const D3DXMATRIX* matrix) { m_globalMatrix = matrix; }
    // Stops the element: particle systems stop emitting, meshes and lights end.
    void SetDeactive() { m_active = 0; }

    float GetLocalTime() const { return m_localTime; }
    bool IsStarted() const { return m_started; }

protected:
    virtual void OnBindData(const CEffectElementBase* data) = 0;
    virtual void OnInitialize() = 0;
    virtual void OnDestroy() = 0;
    virtual bool OnUpdate(float elapsedSeconds) = 0;
    virtual void OnRender() = 0;

    const D3DXMATRIX* m_globalMatrix = nullptr;
    uint8_t m_active = 1;
    float m_localTime = 0.0f;    // seconds since the element started
    uint32_t m_startTime = 0;    // application milliseconds at binding
    float m_elapsedTime = 0.0f;  // seconds of the last update
    float m_remainingStartDelay = 0.0f;
    bool m_started = false;
    const CEffectElementBase* m_elementData = nullptr;
};
