#pragma once
// The application clock (real milliseconds since the timer was made, a per-frame snapshot,
// the server time offset) and CTimer, the game clock that the world runs on.
#include <cstdint>

#include "engine/base/Singleton.h"

void InitAppClock();
uint32_t GetAppMilliseconds();
void SnapshotFrameMilliseconds();
uint32_t GetFrameMilliseconds();
// A 0 server time is ignored.
void SetServerMilliseconds(uint32_t serverMilliseconds);
uint32_t GetServerMilliseconds();
uint32_t GetServerFrameMilliseconds();

// Real time, or (as the running client uses it) fixed steps of 17 and 16 ms alternately,
// so every frame moves the game by the same amount however long it took to draw.
class CTimer : public CSingleton<CTimer> {
public:
    CTimer();
    ~CTimer() override = default;

    void SetRealTimeMode(bool realTime) { m_realTimeMode = realTime; }
    bool IsRealTimeMode() const { return m_realTimeMode; }

    void Advance();
    uint32_t GetCurrentMillisecond() const;
    float GetCurrentSecond() const;
    uint32_t GetElapsedMillisecond() const;
    float GetElapsedSecond() const;
    void AddTime(uint32_t milliseconds) { m_currentMilliseconds += milliseconds; }
    void ResetTime() { m_currentMilliseconds = 0; }

private:
    bool m_realTimeMode = true;
    uint32_t m_currentMilliseconds = 0;
    float m_currentSeconds = 0.0f;
    uint32_t m_elapsedMilliseconds = 0;
    int32_t m_stepIndex = 0;
};
