/*
 * Advances a frame counter by elapsed time, and either wraps or stops at the end of the frame
 * list.
 */
#include "engine/effect/FrameController.h"

void CFrameController::Reset() {
    m_active = true;
    m_currentFrame = 0;
    m_timeLeft = 0.0f;
}

void CFrameController::Update(float elapsedSeconds) {
    m_timeLeft -= elapsedSeconds;
    for (int step = 0; step < kMaxFrameStepsPerUpdate; ++step) {
        if (!(m_timeLeft < 0.0f)) return;
        m_timeLeft += m_frameTime;
        ++m_currentFrame;
        if (m_currentFrame < m_frameCount) continue;
        // With looping on, a count of 2 becomes 1 at the first end and the second end stops, so
        // the count is the number of passes.
        if (m_loop && m_loopCount != 1) {
            // A count that would fall below 0 stays 0, which loops without end.
            m_loopCount = m_loopCount > 0 ? m_loopCount - 1 : 0;
            m_currentFrame = 0;
            continue;
        }
        m_loopCount = 1;
        m_currentFrame = 0;
        m_active = false;
        return;
    }
}
