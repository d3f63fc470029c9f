#pragma once
// The timing of the main loop, apart from what a frame does. A frame advances the game clock by
// one fixed step (17 and 16 ms alternately) and the schedule with it, runs the updates, and is
// drawn only when it ends on time (or when late frames must be drawn anyway); a frame 500 ms or
// more behind moves schedule and game clock ahead by the lag instead of catching up frame by
// frame; a frame on time sleeps until the schedule. The far clip follows the render time of
// frames with many faces. Both run on an injectable clock.
#include <cstdint>

class IFrameClock {
public:
    virtual ~IFrameClock() = default;
    // Milliseconds of the application clock (32 bits; differences survive its wrap).
    virtual uint32_t GetMilliseconds() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The application clock of the running program.
class CApplicationFrameClock final : public IFrameClock {
public:
    uint32_t GetMilliseconds() override;
    void Sleep(uint32_t milliseconds) override;
};

// What one frame does, called in this order.
class IFrameSteps {
public:
    virtual ~IFrameSteps() = default;
    // Advances the game clock by one fixed step and answers the step's milliseconds.
    virtual uint32_t AdvanceClock() = 0;
    // Network, input, camera, resources and windows.
    virtual void Update() = 0;
    // A frame far behind: the game clock jumps ahead by these milliseconds.
    virtual void Jump(uint32_t milliseconds) = 0;
    // True when the frame was drawn (not minimised, device usable, scene begun).
    virtual bool Render() = 0;
};

class CFrameScheduler {
public:
    static constexpr int32_t kJumpLag = 500;
    static constexpr int32_t kStatisticsPeriod = 1000;

    explicit CFrameScheduler(IFrameClock& clock) : m_clock(clock) {}

    void RunFrame(IFrameSteps& steps);

    // Late frames are drawn anyway when frame skipping is not allowed.
    void SetFrameSkip(bool allowed) { m_frameSkipForbidden = !allowed; }
    bool IsFrameSkipForbidden() const { return m_frameSkipForbidden; }
    // Faces the render step drew, for the average of the second.
    void AddFaces(uint32_t faces) { m_faces += faces; }

    // The last frame.
    uint32_t GetUpdateTime() const { return m_updateTime; }
    bool WasLate() const { return m_late; }
    bool WasRendered() const { return m_rendered; }
    uint32_t GetJump() const { return m_jump; }
    uint32_t GetSleepTime() const { return m_slept; }
    uint32_t GetSchedule() const { return m_schedule; }

    // The last whole second: frames processed and drawn, busy milliseconds, faces per drawn
    // frame.
    uint32_t GetUpdateFPS() const { return m_updateFPS; }
    uint32_t GetRenderFPS() const { return m_renderFPS; }
    uint32_t GetLoad() const { return m_load; }
    uint32_t GetFaceCount() const { return m_faceCount; }

private:
    IFrameClock& m_clock;
    bool m_started = false;
    bool m_frameSkipForbidden = false;
    uint32_t m_schedule = 0;

    uint32_t m_updateTime = 0;
    bool m_late = false;
    bool m_rendered = false;
    uint32_t m_jump = 0;
    uint32_t m_slept = 0;

    uint32_t m_statisticsTime = 0;
    uint32_t m_frames = 0;
    uint32_t m_renders = 0;
    uint64_t m_faces = 0;
    int64_t m_busy = 0;
    uint32_t m_updateFPS = 0;
    uint32_t m_renderFPS = 0;
    uint32_t m_load = 0;
    uint32_t m_faceCount = 0;
};

// The far clip of drawn frames. Up to 5000 faces it is the whole 25600; above, the smoothed
// frame time (at least 16 ms a frame) scales it between the minimum far clip and beyond 25600
// for fast frames, unless a forced far clip is set. Also keeps the render-time statistics.
class CFarClipController {
public:
    static constexpr float kFullFarClip = 25600.0f;
    static constexpr uint32_t kFewFaces = 5000;
    static constexpr float kAdaptive = -1.0f;

    // Counts one drawn frame and answers its far clip.
    float OnFrameRendered(uint32_t now, uint32_t renderTime, uint32_t faces);
    // The smoothing stops following the render time until now + milliseconds.
    void SuspendSmoothing(uint32_t now, uint32_t milliseconds) { m_suspendedUntil = now + milliseconds; }

    void SetForcedFarClip(float farClip) { m_forcedFarClip = farClip; }
    void SetMinimumFarClip(float farClip) { m_minimumFarClip = farClip; }

    uint32_t GetRenderTime() const { return m_renderTime; }
    float GetAverageRenderTime() const { return m_averageRenderTime; }
    float GetFaceSpeed() const { return m_faceSpeed; }
    float GetSmoothedRenderTime() const { return m_smoothedRenderTime; }
    float GetSmoothedFrameTime() const { return m_smoothedFrameTime; }

private:
    float m_smoothedRenderTime = 0.0f;
    float m_smoothedFrameTime = 16.0f;
    float m_minimumFarClip = 2400.0f;
    float m_forcedFarClip = kAdaptive;
    uint32_t m_suspendedUntil = 0;

    uint32_t m_renderTime = 0;
    float m_averageRenderTime = 0.0f;
    uint32_t m_averageTime = 0;
    uint64_t m_renderTimeSum = 0;
    uint32_t m_renderCount = 0;

    uint64_t m_faceSum = 0;
    uint64_t m_faceTimeSum = 0;
    float m_faceSpeed = 0.0f;
};
