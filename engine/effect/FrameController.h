#pragma once
// Counts frames of a fixed length for the vertex and texture animations of effect meshes:
// plays once or loops a number of times (0 without end), then stops at frame 0. One call
// moves at most 20 frames; time it could not spend carries over to the next call.
#include <cstdint>

class CFrameController {
public:
    static constexpr int kMaxFrameStepsPerUpdate = 20;

    CFrameController() = default;
    virtual ~CFrameController() = default;

    // Running again from frame 0 with no time owed.
    void Reset();
    void Update(float elapsedSeconds);

    void SetLoopCount(int32_t count) { m_loopCount = count; }
    void SetLoopFlag(bool loop) { m_loop = loop; }
    void SetFrameCount(uint32_t frameCount) { m_frameCount = frameCount; }
    // Also the time to the next frame.
    void SetFrameTime(float seconds) {
        m_frameTime = seconds;
        m_timeLeft = seconds;
    }
    void SetStartFrame(uint32_t frame) { m_startFrame = frame; }

    // Not before the main animation reaches the start frame; then while active.
    bool IsRunning(uint32_t mainFrame) const { return mainFrame >= m_startFrame && m_active; }
    uint32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetLoopCount() const { return m_loopCount; }

private:
    bool m_active = true;
    uint32_t m_currentFrame = 0;
    float m_timeLeft = 0.0f;  // seconds to the next frame
    int32_t m_loopCount = 0;
    bool m_loop = false;
    uint32_t m_frameCount = 0;
    float m_frameTime = 0.0f;
    uint32_t m_startFrame = 0;
};
