// The queue of server movement states: each state is replayed a little after its server time
// (the averaged network lag), walking to its position first when it is too far away.
#include <algorithm>
#include <cmath>
#include <limits>

#include "client/character/InstanceBase.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"

namespace {

// A state this far away or more is walked to before it runs.
constexpr float kActionDistance = 50.0f;
// Emotions use a wider, strict margin: one exactly 100 units away runs on the spot, while an
// attack at exactly 50 walks first.
constexpr float kEmotionDistance = 100.0f;

// Ignores height: (0,0,5) to (3,4,90) gives 5, so only ground distance triggers a walk.
float GroundDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Skill functions span FUNC_SKILL up to, but not including, twice that value.
bool IsSkillFunction(uint32_t function) {
    return function >= CInstanceBase::FUNC_SKILL && function < 2 * CInstanceBase::FUNC_SKILL;
}

}  // namespace

// Queues a state for another character, due at its server time plus the smoothed lag, so the
// replay keeps the server's spacing.
void CInstanceBase::PushTCPState(uint32_t time, const D3DXVECTOR3& position, float rotation, uint32_t function,
                                 uint32_t argument) {
    // The lag average is left untouched when the state is refused.
    if (IsMainInstance()) {
        // "CInstanceBase::PushTCPState 플레이어 자신에게 이동패킷은 오면 안된다!"
        TraceError(
            "CInstanceBase::PushTCPState \xC7\xC3\xB7\xB9\xC0\xCC\xBE\xEE \xC0\xDA\xBD\xC5\xBF\xA1\xB0\xD4 "
            "\xC0\xCC\xB5\xBF\xC6\xD0\xC5\xB6\xC0\xBA \xBF\xC0\xB8\xE9 \xBE\xC8\xB5\xC8\xB4\xD9!");
        return;
    }
    // The gap is the server clock's difference, taken modulo 2^32 as the clocks wrap; the
    // average runs in 64 bits, since a server clock far from ours would overflow 32, and the
    // lag is kept within 32 bits.
    const uint32_t now = GetServerFrameMilliseconds();
    // The int32 cast keeps the wrapped difference signed: time 0xFFFFFFF0 with now 5 gives 21, and
    // a state stamped 10 ms ahead gives -10.
    const int64_t gap = static_cast<int32_t>(now - time);
    // A 70/30 running average, truncated toward zero: an old lag of 100 and a gap of 200 give 130.
    const int64_t lag = (static_cast<int64_t>(m_lag) * 70 + gap * 30) / 100;
    m_lag = static_cast<int32_t>(
        std::clamp<int64_t>(lag, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));

    SCommand command;
    // A negative lag wraps through the unsigned cast and makes the state due early: time 1000 with
    // lag -20 gives 980.
    command.executionTime = time + static_cast<uint32_t>(m_lag);
    command.time = time;
    command.rotation = rotation;
    command.function = function;
    command.argument = argument;
    command.position = position;
    if (m_commandQueue.size() >= kMaxStateQueueLength) {
        TraceError("CInstanceBase::PushTCPState: state queue full, oldest state dropped [vid %u, %zu states]",
                   m_actor.GetVirtualID(), m_commandQueue.size());
        m_commandQueue.pop_front();
    }
    m_commandQueue.push_back(command);
}

// Uses a fixed 100 ms delay instead of the measured lag and leaves the lag alone. Unlike
// PushTCPState, it also accepts the main instance.
void CInstanceBase::PushPairedEmotionState(uint32_t time, const D3DXVECTOR3& position, float rotation,
                                           uint32_t argument, uint32_t secondArgument) {
    SCommand command;
    command.executionTime = time + 100;
    command.time = time;
    command.rotation = rotation;
    command.function = FUNC_EMOTION;
    command.argument = argument;
    command.secondArgument = secondArgument;
    command.position = position;
    if (m_commandQueue.size() >= kMaxStateQueueLength) m_commandQueue.pop_front();
    m_commandQueue.push_back(command);
}

// Walks to the state's position and parks its rotation, function and argument in the pending
// fields instead of running them now.
void CInstanceBase::__WalkToState(const SCommand& command, uint32_t pendingFunction, uint32_t pendingArgument) {
    __SetMoveFromTo(GetPixelPosition(), command.position);
    m_pendingRotation = command.rotation;
    m_isMovingByState = true;
    __EnableSkipCollision();
    m_pendingFunction = pendingFunction;
    m_pendingArgument = pendingArgument;
    if (!IsWalking()) StartWalking();
}

// Runs due states from the head in order and stops at the first one not yet due, leaving it
// queued.
void CInstanceBase::StateProcess() {
    while (!m_commandQueue.empty()) {
        if (GetServerFrameMilliseconds() < m_commandQueue.front().executionTime) return;
        const SCommand command = m_commandQueue.front();
        m_commandQueue.pop_front();

        // A state that comes due while the character cannot act is popped and lost; the rest wait
        // for a later call.
        if (IsDead() || IsKnockDown() || (m_actor.IsUsingSkill() && !m_actor.CanCancelSkill())) {
            // "vid=%u 움직일 수 없는 상태라 스킵 IsDead=%d, IsKnockDown=%d"
            TraceLevelFormat(0,
                             "vid=%u \xBF\xF2\xC1\xF7\xC0\xCF \xBC\xF6 \xBE\xF8\xB4\xC2 \xBB\xF3\xC5\xC2\xB6\xF3 "
                             "\xBD\xBA\xC5\xB5 IsDead=%d, IsKnockDown=%d",
                             m_actor.GetVirtualID(), IsDead() ? 1 : 0, IsKnockDown() ? 1 : 0);
            return;
        }
        // An emotion in progress drops the popped state the same way. So does any non-emotion
        // state while states are disallowed.
        if (IsActingEmotion() || (!m_statesAllowed && command.function != FUNC_EMOTION)) return;

        const float distance = GroundDistance(GetPixelPosition(), command.position);
        switch (command.function) {
            case FUNC_WAIT:
                // Beyond one unit the wait is reached by walking; otherwise the character is
                // placed and turned at once.
                if (distance > 1.0f) {
                    __WalkToState(command, FUNC_WAIT, 0);
                    break;
                }
                __PlaceAt(command.position, !IsWaiting());
                SetAdvancingRotation(command.rotation);
                m_actor.SetRotation(command.rotation);
                break;
            case FUNC_MOVE:
                __WalkToState(command, FUNC_MOVE, 0);
                break;
            case FUNC_ATTACK:
            case FUNC_COMBO:
                // At 50 units or more the attack waits behind a walk. Closer, it runs in place
                // after stopping the walk with a 0.15 blend.
                if (distance >= kActionDistance) {
                    __WalkToState(command, command.function, command.argument);
                    break;
                }
                __PlaceAt(command.position, IsWalking());
                BlendRotation(command.rotation, 0.1f);
                if (!IsWaiting()) StopWalking(0.15f);
                m_isMovingByState = false;
                if (command.function == FUNC_ATTACK)
                    m_actor.NormalAttack(command.rotation, 0.1f);
                else
                    m_actor.ComboAttack(command.argument, command.rotation, 0.1f);
                break;
            case FUNC_MOB_SKILL:
                if (distance >= kActionDistance) {
                    __WalkToState(command, FUNC_MOB_SKILL, command.argument);
                    break;
                }
                __PlaceAt(command.position, IsWalking());
                BlendRotation(command.rotation, 0.1f);
                // Argument 2 plays motion kServerMotionBase + 2; unlike attacks, any walk is not
                // stopped here.
                m_actor.InterceptOnceMotion(kServerMotionBase + command.argument, 0.1f);
                break;
            case FUNC_EMOTION:
                // A far emotion also keeps its second argument and position pending. Collision
                // skipping is not turned on for the main instance, which PushPairedEmotionState
                // can queue.
                if (distance > kEmotionDistance) {
                    __SetMoveFromTo(GetPixelPosition(), command.position);
                    m_pendingRotation = command.rotation;
                    m_isMovingByState = true;
                    if (!IsMainInstance()) __EnableSkipCollision();
                    m_pendingFunction = FUNC_EMOTION;
                    m_pendingArgument = command.argument;
                    m_pendingSecondArgument = command.secondArgument;
                    m_pendingPosition = command.position;
                    if (!IsWalking()) StartWalking();
                    break;
                }
                __RunPairedEmotion(command.argument, command.secondArgument, command.position);
                break;
            default:
                if (!IsSkillFunction(command.function)) break;
                if (distance >= kActionDistance) {
                    __WalkToState(command, command.function, command.argument);
                    break;
                }
                __PlaceAt(command.position, IsWalking());
                SetAdvancingRotation(command.rotation);
                m_actor.SetRotation(command.rotation);
                // Argument 0x13 passes 3 and true: the low four bits go on, and any argument above
                // 15 sets the last flag. The skill is the function's low seven bits.
                UseSkill(0, command.function & 0x7F, command.argument & 0x0F, command.argument > 0x0F);
                break;
        }
    }
}
