/*
 * Tracks one element's playback against its data: BindData stamps the timer's millisecond clock
 * and loads the start delay. Update counts that delay down before it advances the local clock and
 * calls OnUpdate, and Render draws only once started. Destroy runs OnDestroy and then resets
 * through Initialize.
 */
#include "engine/effect/EffectElementBaseInstance.h"

#include "engine/base/Timer.h"
#include "engine/effect/EffectElementBase.h"

void CEffectElementBaseInstance::Initialize() {
    m_globalMatrix = nullptr;
    m_active = 1;
    m_localTime = 0.0f;
    m_startTime = 0;
    m_elapsedTime = 0.0f;
    m_remainingStartDelay = 0.0f;
    m_started = false;
    OnInitialize();
}

void CEffectElementBaseInstance::Destroy() {
    OnDestroy();
    Initialize();
}

void CEffectElementBaseInstance::BindData(const CEffectElementBase* data) {
    m_elementData = data;
    const CTimer* timer = CTimer::InstancePtr();
    m_startTime = timer ? timer->GetCurrentMillisecond() : 0;
    m_remainingStartDelay = data ? data->GetStartTime() : 0.0f;
    // A start time of zero or less starts the element at once.
    m_started = m_remainingStartDelay <= 0.0f;
    OnBindData(data);
}

bool CEffectElementBaseInstance::Update(float elapsedSeconds) {
    if (!m_started) {
        // The frame that ends the delay only starts the element; its own updates follow.
        m_remainingStartDelay -= elapsedSeconds;
        if (m_remainingStartDelay <= 0.0f) m_started = true;
        // With a 0.25 delay and 0.1 frames, the third frame starts the element and the fourth is
        // the first OnUpdate; the overshoot is not added to the local time.
        return true;
    }
    m_elapsedTime = elapsedSeconds;
    m_localTime += elapsedSeconds;
    return OnUpdate(elapsedSeconds);
}

void CEffectElementBaseInstance::Render() {
    if (m_started) OnRender();
}
