/*
 * Keeps the application clock (real milliseconds since InitAppClock), its per-frame snapshot and a
 * server-time offset, and runs CTimer's real-time and fixed-step modes. Server time is the game
 * clock shifted by the gap between the last server time received and the game clock at that
 * moment. It advances with CTimer when one exists and with the application clock otherwise.
 */
#include "engine/base/Timer.h"

#include "platform/os/Clock.h"

namespace {

uint32_t g_startTime = 0;
uint32_t g_frameMilliseconds = 0;
uint32_t g_serverBase = 0;
uint32_t g_clientBase = 0;

uint32_t CurrentGameMilliseconds() {
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentMillisecond() : GetAppMilliseconds();
}

}  // namespace

void InitAppClock() { g_startTime = os::GetMilliseconds(); }

uint32_t GetAppMilliseconds() { return os::GetMilliseconds() - g_startTime; }

void SnapshotFrameMilliseconds() { g_frameMilliseconds = GetAppMilliseconds(); }

uint32_t GetFrameMilliseconds() { return g_frameMilliseconds; }

void SetServerMilliseconds(uint32_t serverMilliseconds) {
    if (serverMilliseconds == 0) return;
    g_serverBase = serverMilliseconds;
    // Pairs the server base with the game clock at the same moment: server 50000 received at game
    // time 2000 makes GetServerMilliseconds 50500 at game time 2500.
    g_clientBase = CurrentGameMilliseconds();
}

uint32_t GetServerMilliseconds() { return CurrentGameMilliseconds() + g_serverBase - g_clientBase; }

uint32_t GetServerFrameMilliseconds() { return g_frameMilliseconds + g_serverBase - g_clientBase; }

CTimer::CTimer() { InitAppClock(); }

void CTimer::Advance() {
    if (m_realTimeMode) {
        const uint32_t now = GetAppMilliseconds();
        // The first real-time call starts from now, so its elapsed time is 0 rather than the whole
        // time since the clock started.
        if (m_currentMilliseconds == 0) m_currentMilliseconds = now;
        m_elapsedMilliseconds = now - m_currentMilliseconds;
        m_currentMilliseconds = now;
        return;
    }
    ++m_stepIndex;
    // The index goes -1, 0, -1, 0 after the first call, and (index & 1) + 16 gives steps of 17,
    // 16, 17, 16 ms, 16.5 on average.
    if (m_stepIndex == 1) m_stepIndex = -1;
    m_currentMilliseconds += static_cast<uint32_t>((m_stepIndex & 1) + 16);
    m_currentSeconds = static_cast<float>(m_currentMilliseconds) / 1000.0f;
}

uint32_t CTimer::GetCurrentMillisecond() const { return m_realTimeMode ? GetAppMilliseconds() : m_currentMilliseconds; }

float CTimer::GetCurrentSecond() const {
    return m_realTimeMode ? static_cast<float>(GetAppMilliseconds()) / 1000.0f : m_currentSeconds;
}

uint32_t CTimer::GetElapsedMillisecond() const {
    // In fixed-step mode this is the size of the last step, 17 or 16, and 16 before the first
    // Advance.
    return m_realTimeMode ? m_elapsedMilliseconds : static_cast<uint32_t>((m_stepIndex & 1) + 16);
}

float CTimer::GetElapsedSecond() const { return static_cast<float>(GetElapsedMillisecond()) / 1000.0f; }
