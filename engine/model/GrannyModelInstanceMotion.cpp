// The motions of a model instance: fading one motion into the next, cutting to one, carrying the
// playing motion over to another instance, and holding the last frame.
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GrannyMotion.h"

namespace {

// A cut starts the new motion this far into its timeline.
constexpr float kChangeMotionLead = 0.3f;

}  // namespace

void CGrannyModelInstance::ChangeMotionPointer(const CGrannyMotion* motion, int32_t loopCount, float speed) {
    if (!m_pgrnModelInstance || !motion || !motion->GetGrannyAnimationPointer()) return;
    const float start = m_localTime - kChangeMotionLead;
    if (m_pgrnCtrl) {
        gr::SetControlEaseIn(m_pgrnCtrl, false);
        gr::SetControlEaseOut(m_pgrnCtrl, false);
        gr::CompleteControlAt(m_pgrnCtrl, start);
        gr::FreeControlIfComplete(m_pgrnCtrl);
    }
    m_pgrnAnimation = motion->GetGrannyAnimationPointer();
    m_pgrnCtrl = gr::PlayControlledAnimation(start, *m_pgrnAnimation, *m_pgrnModelInstance);
    if (!m_pgrnCtrl) return;
    gr::SetControlSpeed(m_pgrnCtrl, speed);
    gr::SetControlLoopCount(m_pgrnCtrl, loopCount);
    gr::SetControlEaseIn(m_pgrnCtrl, false);
    gr::SetControlEaseOut(m_pgrnCtrl, false);
    gr::FreeControlOnceUnused(m_pgrnCtrl);
}

void CGrannyModelInstance::SetMotionPointer(const CGrannyMotion* motion, float blendTime, int32_t loopCount,
                                            float speed) {
    // Sharing instances never play: they show their owner's pose.
    if (!m_pgrnWorldPose || !m_pgrnModelInstance || !motion || !motion->GetGrannyAnimationPointer()) return;
    const float from = m_localTime;
    const float to = from + blendTime;
    const gr::Control old = m_pgrnCtrl;
    if (old) {
        gr::SetControlEaseOutCurve(old, from, to, 1.0f, 1.0f, 0.0f, 0.0f);
        gr::SetControlEaseIn(old, false);
        gr::SetControlEaseOut(old, true);
        gr::CompleteControlAt(old, to);
        gr::FreeControlIfComplete(old);
    }
    m_pgrnAnimation = motion->GetGrannyAnimationPointer();
    m_pgrnCtrl = gr::PlayControlledAnimation(from, *m_pgrnAnimation, *m_pgrnModelInstance);
    if (!m_pgrnCtrl) return;
    gr::SetControlSpeed(m_pgrnCtrl, speed);
    gr::SetControlLoopCount(m_pgrnCtrl, loopCount);
    if (!old) {
        gr::SetControlEaseIn(m_pgrnCtrl, false);
        gr::SetControlEaseOut(m_pgrnCtrl, false);
    } else {
        gr::SetControlEaseIn(m_pgrnCtrl, true);
        gr::SetControlEaseOut(m_pgrnCtrl, false);
        if (blendTime > 0.0f) gr::SetControlEaseInCurve(m_pgrnCtrl, from, to, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    gr::FreeControlOnceUnused(m_pgrnCtrl);
}

void CGrannyModelInstance::CopyMotion(CGrannyModelInstance* source, bool freeSource) {
    if (!source || source == this || !source->IsMotionPlaying() || !source->m_pgrnAnimation) return;
    if (!m_pgrnModelInstance) return;
    const gr::Control from = source->m_pgrnCtrl;
    if (m_pgrnCtrl) gr::FreeControl(m_pgrnCtrl);
    m_pgrnAnimation = source->m_pgrnAnimation;
    m_pgrnCtrl = gr::PlayControlledAnimation(m_localTime, *m_pgrnAnimation, *m_pgrnModelInstance);
    if (m_pgrnCtrl) {
        gr::SetControlSpeed(m_pgrnCtrl, gr::GetControlSpeed(from));
        gr::SetControlLoopCount(m_pgrnCtrl, gr::GetControlLoopCount(from));
        gr::SetControlEaseIn(m_pgrnCtrl, true);
        gr::SetControlEaseOut(m_pgrnCtrl, false);
        gr::SetControlRawLocalClock(m_pgrnCtrl, gr::GetControlRawLocalClock(from));
        gr::FreeControlOnceUnused(m_pgrnCtrl);
    }
    if (freeSource) {
        gr::FreeControl(from);
        source->m_pgrnCtrl = gr::Control{};
    }
}

bool CGrannyModelInstance::IsMotionPlaying() const { return m_pgrnCtrl && !gr::ControlIsComplete(m_pgrnCtrl); }

void CGrannyModelInstance::SetMotionAtEnd() {
    if (m_pgrnCtrl) gr::SetControlRawLocalClock(m_pgrnCtrl, gr::GetControlLocalDuration(m_pgrnCtrl));
}
