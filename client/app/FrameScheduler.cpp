/*
 * Runs one main-loop frame against an injected clock and steps object, and turns each drawn
 * frame's render time into a far clip. RunFrame reads the clock around the steps and fills
 * counters that a later frame folds into the per-second figures. OnFrameRendered keeps its own
 * once-a-second average beside two smoothed times.
 */
#include "client/app/FrameScheduler.h"

#include <algorithm>

#include "engine/base/Timer.h"
#include "platform/os/Clock.h"

namespace {

// Signed distance from `from` to `to` on the wrapping 32-bit clock.
int32_t Since(uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from); }

}  // namespace

uint32_t CApplicationFrameClock::GetMilliseconds() { return GetAppMilliseconds(); }

void CApplicationFrameClock::Sleep(uint32_t milliseconds) { os::SleepMilliseconds(milliseconds); }

void CFrameScheduler::RunFrame(IFrameSteps& steps) {
    const uint32_t frameStart = m_clock.GetMilliseconds();
    // The first frame only anchors the statistics window and the schedule to its start time.
    if (!m_started) {
        m_started = true;
        m_statisticsTime = frameStart;
        m_schedule = frameStart;
    } else if (Since(m_statisticsTime, frameStart) > kStatisticsPeriod) {
        m_updateFPS = m_frames;
        m_load = static_cast<uint32_t>(std::max<int64_t>(0, m_busy));
        m_renderFPS = m_renders;
        m_faceCount = static_cast<uint32_t>(m_faces / std::max<uint32_t>(1, m_renders));
        m_statisticsTime = frameStart;
        m_frames = m_renders = 0;
        m_faces = 0;
        m_busy = 0;
    }

    const uint32_t step = steps.AdvanceClock();
    m_schedule += step;

    const uint32_t updateStart = m_clock.GetMilliseconds();
    steps.Update();
    const uint32_t updated = m_clock.GetMilliseconds();
    m_updateTime = updated - updateStart;

    const int32_t lag = Since(m_schedule, updated);
    m_late = lag > 0;
    m_jump = 0;
    // Example: a step of 17 and a lag of 520 give a jump of about 520; a step of 0 is treated as
    // 1.
    if (lag >= kJumpLag) {
        // Whole steps of the lag, as the single-precision quotient gives them (the lag itself
        // up to rounding).
        const float steps32 = static_cast<float>(step == 0 ? 1 : step);
        m_jump = static_cast<uint32_t>(static_cast<float>(lag) / steps32 * steps32);
        m_schedule += m_jump;
        steps.Jump(m_jump);
    }

    m_rendered = false;
    if (!m_late || m_frameSkipForbidden) {
        m_rendered = steps.Render();
        if (m_rendered) ++m_renders;
    }

    m_slept = 0;
    // The wait is measured after rendering; slept time is taken back out of m_busy, so the load
    // counts work rather than sleep.
    const int32_t wait = Since(m_clock.GetMilliseconds(), m_schedule);
    if (wait > 0 && !m_late) {
        m_clock.Sleep(static_cast<uint32_t>(wait));
        m_slept = static_cast<uint32_t>(wait);
        m_busy -= wait;
    }
    ++m_frames;
    m_busy += Since(frameStart, m_clock.GetMilliseconds());
}

float CFarClipController::OnFrameRendered(uint32_t now, uint32_t renderTime, uint32_t faces) {
    m_renderTime = renderTime;
    m_renderTimeSum += renderTime;
    ++m_renderCount;
    if (Since(m_averageTime, now) > CFrameScheduler::kStatisticsPeriod) {
        m_averageRenderTime = static_cast<float>(m_renderTimeSum) / static_cast<float>(m_renderCount);
        m_renderTimeSum = 0;
        m_renderCount = 0;
        m_averageTime = now;
    }

    // A frame with few faces returns before the smoothing, the face statistics and any forced far
    // clip are touched.
    if (faces <= kFewFaces) return kFullFarClip;

    const float r = static_cast<float>(renderTime);
    if (Since(m_suspendedUntil, now) > 0) {
        float& s = m_smoothedRenderTime;
        if (r > s) {
            // A rise pulls s toward r + 5 with a weight of at least 0.5 percent, more for bigger
            // gaps: s = 10 and r = 40 give k = 1 and s = 10.35.
            const float k = std::max(0.5f, (r - s) / 30.0f);
            s = ((100.0f - k) * s + (r + 5.0f) * k) / 100.0f;
        } else {
            s = (s * 99.5f + r * 0.5f) / 100.0f;
        }
        s = std::min(s, 100.0f);
        m_averageRenderTime = s;
    }

    m_faceSum += faces;
    m_faceTimeSum += renderTime;
    if (m_faceTimeSum != 0) m_faceSpeed = static_cast<float>(m_faceSum / m_faceTimeSum);

    if (m_forcedFarClip != kAdaptive) return m_forcedFarClip;
    const float t = std::max(16.0f, r);
    m_smoothedFrameTime = (m_smoothedFrameTime * 99.7f + t * 0.3f) / 100.0f;
    const float m = m_minimumFarClip;
    // A smoothed frame time of 1000/60 ms gives the full far clip; with a minimum of 2400 and 33.3
    // ms it gives 2400 + 23200 / 2 = 14000.
    const float farClip = m + (kFullFarClip - m) * (1000.0f / m_smoothedFrameTime) / 60.0f;
    return std::max(farClip, m);
}
