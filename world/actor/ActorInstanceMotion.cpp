// The actor's motions: choosing, starting, reserving and ending them, the frame step that the
// attacks and motion events run on, death, and the questions asked of the current motion.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/effect/EffectManager.h"
#include "engine/model/GrannyMotion.h"
#include "engine/model/GraphicThing.h"
#include "engine/sound/SoundManager.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceMotionData.h"

namespace {

constexpr float kFramesPerSecond = 60.0f;
// __SetMotion treats this skill index like running: starting it reports a move, and during a move
// it reports no stop.
constexpr uint32_t kSkillIndexMovingSkill = 137;
// A once motion of these indexes holds its last frame this much longer instead of ending.
constexpr float kHoldAtEndSeconds = 3.0f;
// A fainted actor's stand-up waits this much longer each frame it is due.
constexpr float kFaintStandUpDelay = 1.0f;

// Truncation towards zero that saturates: NaN and negatives give 0, values past the range its top.
uint32_t SaturatingTrunc(float value) {
    // The negated test also catches NaN, since every comparison with NaN is false.
    if (!(value > 0.0f)) return 0;
    // 2^32 is the first value past the uint32_t range; converting it or anything larger would be
    // undefined.
    if (value >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// The frame of a time: the time x 60, truncated.
uint32_t FrameOfTime(float seconds) { return SaturatingTrunc(seconds * kFramesPerSecond); }

// The ratio that times a motion's end and frame count. A server speed past its range arrives
// as 0; dividing by it would give an end that never comes, so such a motion is timed as at
// normal speed while it still plays at the speed given.
float TimingRatio(float speedRatio) { return speedRatio > 0.0f ? speedRatio : 1.0f; }

// A motion key packs the mode in bits 24-31, the index in bits 8-23 and the variant in bits 0-7.
// Example: key 0x01000502 has mode 1, index 5 and variant 2.
uint16_t MotionIndexOfKey(uint32_t key) { return static_cast<uint16_t>((key >> 8) & 0xFFFF); }
uint16_t MotionModeOfKey(uint32_t key) { return static_cast<uint16_t>(key >> 24); }
uint8_t VariantOfKey(uint32_t key) { return static_cast<uint8_t>(key & 0xFF); }

bool IsDamageOrKnockDown(uint16_t index) {
    return index == MOTION_DAMAGE || index == MOTION_DAMAGE_BACK || index == MOTION_DAMAGE_FLYING ||
           index == MOTION_DAMAGE_FLYING_BACK;
}

// Once the actor is dead, __SetMotion refuses any motion but these.
bool IsAcceptedWhenDead(uint16_t index) {
    return index == MOTION_DAMAGE_FLYING || index == MOTION_DAMAGE_FLYING_BACK || index == MOTION_DEAD ||
           index == MOTION_DEAD_BACK;
}

// When a once motion with one of these indexes ends, __MotionEndProcess freezes it on its end
// instead of returning to a wait loop.
bool HoldsLastFrame(uint16_t index) {
    return index == MOTION_DAMAGE_FLYING || index == MOTION_DAMAGE_FLYING_BACK || index == MOTION_DEAD ||
           index == MOTION_INTRO_SELECTED || index == MOTION_INTRO_NOT_SELECTED;
}

bool IsStandUp(uint16_t index) { return index == MOTION_STAND_UP || index == MOTION_STAND_UP_BACK; }

bool InRange(uint16_t index, uint16_t first, uint16_t last) { return index >= first && index <= last; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Starting motions

bool CActorInstance::InterceptMotion(int32_t loopType, uint16_t motion, float blendTime, uint32_t skillIndex,
                                     float speedRatio) {
    // Starts the motion now, dropping any queued motions, and times its end from the local time.
    // Returns false when there is no race data, no key for the current mode, or when __SetMotion
    // refuses. The refusal comes after __ClearMotion, so the queue is already empty by then.
    if (!m_pkCurRaceData) {
        TraceError("CActorInstance::InterceptMotion(iMotionType=%d, wMotion=%d, fBlendTime=%f) - m_pkCurRaceData=NULL",
                   loopType, motion, blendTime);
        return false;
    }
    uint32_t motionKey = 0;
    if (!m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, motion, &motionKey)) {
        TraceError(
            "CActorInstance::InterceptMotion(iLoopType=%d, wMotionMode=%d, wMotion=%d, fBlendTime=%f) - "
            "GetMotionKey(m_wcurMotionMode=%d, wMotion=%d, &MotionKey) ERROR",
            loopType, m_wcurMotionMode, motion, blendTime, m_wcurMotionMode, motion);
        return false;
    }

    // Clearing also turns the traces off and zeroes the counters the new motion reuses.
    __ClearMotion();

    SSetMotionData request;
    request.motionKey = motionKey;
    request.blendTime = blendTime;
    request.speedRatio = speedRatio;
    request.once = loopType == LOOP_TYPE_ONCE;
    request.skillIndex = skillIndex;
    // The played key may be a different variant from the one requested, so the timing below reads
    // its duration.
    const uint32_t playedKey = __SetMotion(request);
    if (!playedKey) return false;

    // A motion with fly, warp or effect-to-target events has the fly handler set its target at the
    // start.
    if (flyEventHandler && !CanChangeTarget()) flyEventHandler->OnSetFlyTarget();

    const float duration = GetMotionDuration(playedKey);
    // Example: a 2-second motion at speed 2 ends 1 second after its start, with 60 frames. At
    // speed 0 it is timed as 2 seconds and 120 frames.
    const float timed = duration / TimingRatio(speedRatio);
    playingMotion.loopType = loopType;
    playingMotion.startTime = GetLocalTime();
    playingMotion.motionKey = playedKey;
    playingMotion.frameCounter = 0;
    playingMotion.endTime = playingMotion.startTime + timed;
    playingMotion.frameCount = FrameOfTime(timed);
    playingMotion.skillIndex = skillIndex;
    playingMotion.speedRatio = speedRatio;
    return true;
}

bool CActorInstance::InterceptOnceMotion(uint32_t motion, float blendTime, uint32_t skillIndex, float speedRatio) {
    return InterceptMotion(LOOP_TYPE_ONCE, static_cast<uint16_t>(motion), blendTime, skillIndex, speedRatio);
}

bool CActorInstance::InterceptLoopMotion(uint32_t motion, float blendTime) {
    return InterceptMotion(LOOP_TYPE_LOOP, static_cast<uint16_t>(motion), blendTime, 0, 1.0f);
}

bool CActorInstance::SetLoopMotion(uint32_t motion, float blendTime, float speedRatio) {
    if (!m_pkCurRaceData) {
        TraceError("CActorInstance::SetLoopMotion(dwMotion=%d, fBlendTime=%f, fSpeedRatio=%f)",
                   static_cast<int>(motion), blendTime, speedRatio);
        return false;
    }
    uint32_t motionKey = 0;
    if (!m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, static_cast<uint16_t>(motion), &motionKey)) {
        TraceError(
            "CActorInstance::SetLoopMotion(dwMotion=%d, fBlendTime=%f, fSpeedRatio=%f) - "
            "GetMotionKey(m_wcurMotionMode=%d, dwMotion=%d, &MotionKey) ERROR",
            static_cast<int>(motion), blendTime, speedRatio, m_wcurMotionMode, static_cast<int>(motion));
        return false;
    }

    // Like InterceptMotion, this drops the queue before the new loop is set.
    __ClearMotion();

    SSetMotionData request;
    request.motionKey = motionKey;
    request.blendTime = blendTime;
    request.speedRatio = speedRatio;
    request.once = false;
    const uint32_t playedKey = __SetMotion(request);
    if (!playedKey) return false;

    if (flyEventHandler && !CanChangeTarget()) flyEventHandler->OnSetFlyTarget();

    // A loop never ends by time, and its frames count over the motion's own length.
    playingMotion.loopType = LOOP_TYPE_LOOP;
    playingMotion.startTime = GetLocalTime();
    playingMotion.motionKey = playedKey;
    playingMotion.frameCounter = 0;
    playingMotion.endTime = 0.0f;
    playingMotion.frameCount = FrameOfTime(GetMotionDuration(playedKey));
    playingMotion.skillIndex = 0;
    playingMotion.speedRatio = speedRatio;
    return true;
}

// The key is resolved in the current mode when pushed, so a later mode change does not alter
// queued motions.
bool CActorInstance::PushOnceMotion(uint32_t motion, float blendTime, float speedRatio) {
    uint32_t motionKey = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, static_cast<uint16_t>(motion), &motionKey))
        return false;
    return PushMotion(LOOP_TYPE_ONCE, motionKey, blendTime, speedRatio);
}

bool CActorInstance::PushLoopMotion(uint32_t motion, float blendTime, float speedRatio) {
    uint32_t motionKey = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, static_cast<uint16_t>(motion), &motionKey))
        return false;
    return PushMotion(LOOP_TYPE_LOOP, motionKey, blendTime, speedRatio);
}

bool CActorInstance::PushMotion(int32_t loopType, uint32_t motionKey, float blendTime, float speedRatio) {
    // A key without a loaded motion thing is refused, and nothing is queued.
    if (!IsMotionThing(motionKey)) {
        TraceError(" Error - Not found want to using motion : %d\n", MotionIndexOfKey(motionKey));
        return false;
    }
    SQueuedMotion node;
    node.loopType = loopType;
    // The start is computed before push_back, so it chains on the node that was last until now.
    node.startTime = __GetReservingStartTime(blendTime);
    node.blendTime = blendTime;
    node.duration = GetMotionDuration(motionKey);
    node.speedRatio = speedRatio;
    node.motionKey = motionKey;
    queuedMotions.push_back(node);
    return true;
}

// Each reserved motion starts blendTime before the previous one ends, so the two blend. Example: a
// once motion ends at 10.0. A push with blend 0.2 starts at 9.8. If that motion lasts 1.5 seconds,
// a second push with blend 0.1 starts at 9.8 + 1.5 - 0.1 = 11.2.
float CActorInstance::__GetReservingStartTime(float blendTime) const {
    // Queued start times add the stored durations, which the speed does not divide.
    if (!queuedMotions.empty()) {
        const SQueuedMotion& last = queuedMotions.back();
        return last.startTime + last.duration - blendTime;
    }
    if (playingMotion.loopType == LOOP_TYPE_ONCE) return playingMotion.endTime - blendTime;
    // While a loop plays, or nothing does, a pushed motion is due at once.
    return GetLocalTime();
}

// Drops the reserved motions, then starts a wait loop at normal speed.
void CActorInstance::Stop(float blendTime) {
    queuedMotions.clear();
    SetLoopMotion(MOTION_WAIT, blendTime, 1.0f);
}

void CActorInstance::__SetMovingLoopMotion() {
    // Chooses walk or run by the walking flag and plays it at the stored move speed.
    SetLoopMotion(walking ? MOTION_WALK : MOTION_RUN, 0.15f, moveSpeedRatio);
}

void CActorInstance::SetWalkMode() {
    walking = true;
    if (__GetCurrentMotionIndex() == MOTION_RUN) SetLoopMotion(MOTION_WALK, 0.15f, moveSpeedRatio);
}

void CActorInstance::SetRunMode() {
    walking = false;
    if (__GetCurrentMotionIndex() == MOTION_WALK) SetLoopMotion(MOTION_RUN, 0.15f, moveSpeedRatio);
}

// An unchanged speed does nothing. Otherwise only a motion of the move type is restarted, and Stop
// empties the queue on the way.
void CActorInstance::SetMoveSpeed(float speedRatio) {
    if (speedRatio == moveSpeedRatio) return;
    moveSpeedRatio = speedRatio;
    if (__GetCurrentMotionType() != CRaceMotionData::MOTION_TYPE_MOVE) return;
    // The move loop restarts at the new speed.
    Stop(0.15f);
    __SetMovingLoopMotion();
}

void CActorInstance::SetMotionMode(uint32_t mode) {
    // A poly actor is always kept in the general mode, whatever mode is asked for.
    m_wcurMotionMode = IsPoly() ? static_cast<uint16_t>(MOTION_MODE_GENERAL) : static_cast<uint16_t>(mode);
}

// Returns the length of the thing's first motion. It returns 0 when the thing cannot be found,
// holds no motion, or its first motion is null; such a once motion is timed to end at its start.
float CActorInstance::GetMotionDuration(uint32_t motionKey) const {
    CGraphicThing* thing = nullptr;
    if (!GetMotionThingPointer(motionKey, &thing) || !thing) {
        TraceError("CActorInstance::GetMotionDuration - Cannot get motion: %d / %d", MotionModeOfKey(motionKey),
                   MotionIndexOfKey(motionKey));
        return 0.0f;
    }
    if (thing->GetMotionCount() <= 0) return 0.0f;
    const CGrannyMotion* motion = thing->GetMotion(0);
    return motion ? motion->GetDuration() : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Changing the played motion

uint32_t CActorInstance::__GetRandomMotionKey(uint32_t motionKey) const {
    // With fewer than two files for this mode and index, the key is returned unchanged.
    if (!m_pkCurRaceData) return motionKey;
    const uint16_t mode = MotionModeOfKey(motionKey);
    const uint16_t index = MotionIndexOfKey(motionKey);
    const CRaceData::TMotionVector* motions = nullptr;
    if (!m_pkCurRaceData->GetMotionVectorPointer(mode, index, &motions) || !motions || motions->size() < 2)
        return motionKey;

    // Each file takes its percentage of 100; a share the files leave plays the key as asked.
    int32_t draw = static_cast<int32_t>(GenerateRandom() % 100);
    // Example: files at 60 and 30 percent. Draws 0-59 pick variant 0, 60-89 pick variant 1, and
    // 90-99 keep the key as asked. Only the first 256 files can be chosen.
    for (size_t variant = 0; variant < motions->size() && variant <= 0xFF; ++variant) {
        draw -= (*motions)[variant].byPercentage;
        if (draw < 0) return CRaceData::MakeMotionKey(mode, index, static_cast<uint8_t>(variant));
    }
    return motionKey;
}

// Start time, end time and key are left as they are; the next motion sets them.
void CActorInstance::__ClearMotion() {
    __TurnOffTraces();
    queuedMotions.clear();
    playingMotion.frameCounter = 0;
    playingMotion.frameCount = 0;
    playingMotion.skillIndex = 0;
    playingMotion.loopCount = 0;
    playingMotion.loopType = LOOP_TYPE_NONE;
}

// Plays a motion on the model, and on the horse for a rider, then binds its race motion data.
// Returns the key played, or 0 when refused. A nonzero fixedKey is played as given, skipping the
// variant draw. Along the way it reports stop or move to the event handler as the change of motion
// type requires.
uint32_t CActorInstance::__SetMotion(const SSetMotionData& data, uint32_t fixedKey) {
    const uint32_t motionKey = fixedKey ? fixedKey : __GetRandomMotionKey(data.motionKey);
    const uint16_t index = MotionIndexOfKey(motionKey);

    if (dead && !IsAcceptedWhenDead(index)) return 0;

    const uint32_t currentType = __GetCurrentMotionType();
    // Leaving a skill or a stand-up reports a stop first.
    if (currentType == CRaceMotionData::MOTION_TYPE_SKILL || currentType == CRaceMotionData::MOTION_TYPE_STANDUP)
        __OnStop();

    if (currentType == CRaceMotionData::MOTION_TYPE_MOVE) {
        if (IsDamageOrKnockDown(index) && !mainActor) {
            // A moving actor other than the player's never shows a damage motion.
            // "주인공이 아니라면 이동중이라 데미지 동작을 취하지 않음"
            TraceLevel(0,
                       "\xC1\xD6\xC0\xCE\xB0\xF8\xC0\xCC \xBE\xC6\xB4\xCF\xB6\xF3\xB8\xE9 "
                       "\xC0\xCC\xB5\xBF\xC1\xDF\xC0\xCC\xB6\xF3 \xB5\xA5\xB9\xCC\xC1\xF6 \xB5\xBF\xC0\xDB\xC0\xBB "
                       "\xC3\xEB\xC7\xCF\xC1\xF6 \xBE\xCA\xC0\xBD");
            return 0;
        }
        // Leaving a move for anything but walk, run or the moving skill reports a stop. From other
        // states, starting a run or the moving skill reports a move, while starting a walk reports
        // nothing.
        if (index != MOTION_RUN && index != MOTION_WALK && data.skillIndex != kSkillIndexMovingSkill) __OnStop();
    } else if (index == MOTION_RUN || data.skillIndex == kSkillIndexMovingSkill) {
        __OnMove();
    }

    if (hidden) __ShowEvent();

    // Any fishing effect is destroyed on every motion change, and its handle is reset to -1.
    if (fishingEffect != -1) {
        if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->DestroyEffectInstance(fishingEffect);
        fishingEffect = -1;
    }

    // A loop count of 1 plays the motion once; 0 is passed for a loop.
    const int32_t loopCount = data.once ? 1 : 0;
    if (!horse) {
        SetMotion(motionKey, data.blendTime, loopCount, data.speedRatio);
    } else {
        // The rider falls dead at once; the horse plays the same motion of its own mode.
        const float riderBlend = index == MOTION_DEAD ? 0.0f : data.blendTime;
        SetMotion(motionKey, riderBlend, loopCount, data.speedRatio);
        // The horse's key keeps the rider's index and variant but uses the horse's own mode. The
        // horse's playing record is filled here by hand, without its own start or end time.
        const uint32_t horseKey = CRaceData::MakeMotionKey(horse->m_wcurMotionMode, index, VariantOfKey(motionKey));
        horse->SetMotion(horseKey, data.blendTime, loopCount, data.speedRatio);
        horse->__BindMotionData(horseKey);
        horse->playingMotion.loopType = data.once ? LOOP_TYPE_ONCE : LOOP_TYPE_LOOP;
        horse->playingMotion.frameCount = FrameOfTime(horse->GetMotionDuration(horseKey));
        horse->playingMotion.frameCounter = 0;
        horse->playingMotion.motionKey = horseKey;
    }

    __TurnOffTraces();

    // On a failed bind the motion still plays on the model, but with no race motion data bound,
    // and the combo is reset. The key is still returned as played.
    if (!__BindMotionData(motionKey)) {
        TraceError("Failed to bind motion.");
        m_pkCurRaceMotionData = nullptr;
        comboStep = 0;
        return motionKey;
    }

    // The loop count comes from the bound data. In __MotionEndProcess, -1 repeats the loop section
    // without limit.
    playingMotion.loopCount = __GetLoopCount();
    // An attacking motion turns the traces back on and forgets the previous motion's victims, so
    // each swing can hit the same actor again.
    if (__CanAttack()) {
        __TurnOnTraces();
        hitVictims.clear();
    }
    // A combo survives only into a motion that allows the next combo attack.
    if (comboStep != 0 && !__CanNextComboAttack()) comboStep = 0;
    return motionKey;
}

// On failure the current data is left as it was; __SetMotion clears it itself.
bool CActorInstance::__BindMotionData(uint32_t motionKey) {
    CRaceMotionData* data = nullptr;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionDataPointerByKey(motionKey, &data) || !data) return false;
    m_pkCurRaceMotionData = data;
    return true;
}

int32_t CActorInstance::__GetLoopCount() const {
    if (!m_pkCurRaceMotionData) {
        TraceError("CActorInstance::__GetLoopCount() - m_pkCurRaceMotionData==NULL");
        return -1;
    }
    return m_pkCurRaceMotionData->m_iLoopCount;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CActorInstance::UpdateMotion(bool isPlayer) {
    // The order matters: this frame's events run on the motion still playing, then the end check
    // may replace it, then due queued motions start.
    __MotionEventProcess(isPlayer);
    __MotionEndProcess();
    __ReservedMotionProcess();
}

// A loop-only update: it runs events and wraps the frame counter, but never ends a motion or
// starts a queued one.
void CActorInstance::UpdateMotionLoop(bool isPlayer) {
    __MotionEventProcess(isPlayer);
    if (playingMotion.loopType == LOOP_TYPE_LOOP && playingMotion.frameCounter >= playingMotion.frameCount)
        playingMotion.frameCounter = 0;
}

// Outside attacks the counter rises by one per call. Example: an attack 0.5 seconds in has target
// frame 30, so from counter 25 the events of frames 25-29 run and the counter stops at 30.
void CActorInstance::__MotionEventProcess(bool isPlayer) {
    if (__IsAttacking()) {
        // An attack catches up with its motion time, so a long update skips no frame's events.
        const uint32_t target = FrameOfTime(__GetMotionTime());
        while (playingMotion.frameCounter < target) {
            __ProcessMotionEvents();
            __PlayMotionSounds(isPlayer);
            ++playingMotion.frameCounter;
        }
        return;
    }
    __ProcessMotionEvents();
    __PlayMotionSounds(isPlayer);
    ++playingMotion.frameCounter;
}

// The sound data is matched against the current frame counter at the actor's world position.
void CActorInstance::__PlayMotionSounds(bool isPlayer) {
    if (!m_pkCurRaceMotionData) return;
    const TSoundDataVector& sounds = m_pkCurRaceMotionData->GetSoundDataVector();
    if (sounds.empty()) return;
    CSoundManager* soundManager = CSoundManager::InstancePtr();
    if (!soundManager) return;
    // Other actors' sounds keep to the per-file distance and repeat limits.
    soundManager->UpdateSoundData(worldPosition.x, worldPosition.y, worldPosition.z, playingMotion.frameCounter, sounds,
                                  !isPlayer);
}

// Ends or repeats the playing motion. A dead actor, or one with queued motions, is left to the
// queue. A motion with a loop section repeats it while loops remain or fly targets wait.
// Otherwise, once local time passes the end time, the saved fly target comes back, and a once
// motion either holds its end or goes to a wait loop.
void CActorInstance::__MotionEndProcess() {
    if (playingMotion.loopType == LOOP_TYPE_LOOP && playingMotion.frameCounter >= playingMotion.frameCount)
        playingMotion.frameCounter = 0;

    if (dead || !queuedMotions.empty()) return;

    if (m_pkCurRaceMotionData && m_pkCurRaceMotionData->IsLoopMotion()) {
        const float loopStart = m_pkCurRaceMotionData->GetLoopStartTime();
        const bool pastLoopEnd = __GetMotionTime() > m_pkCurRaceMotionData->GetLoopEndTime();
        // Back to the loop start: the frame counter and the parts' clock.
        const auto jumpToLoopStart = [&] {
            playingMotion.frameCounter = FrameOfTime(loopStart);
            SetLocalTime(playingMotion.startTime + loopStart);
        };
        int32_t& loops = playingMotion.loopCount;
        // Example: a loop count of 3 jumps back twice, 3 to 2 and then 2 to 1. The motion then
        // falls through to the fly queue and the end time.
        if (loops >= 2 || loops == -1) {
            if (pastLoopEnd) {
                jumpToLoopStart();
                if (loops != -1) --loops;
            }
            return;
        }
        if (!flyTargetQueue.empty()) {
            // A looping shot fires once per queued target; the first target comes back at the end.
            if (!savedFlyTarget.IsObject()) savedFlyTarget = flyTarget;
            if (pastLoopEnd) {
                jumpToLoopStart();
                flyTarget = flyTargetQueue.front();
                flyTargetQueue.pop_front();
            }
            return;
        }
    }

    // A loop started by SetLoopMotion has end time 0, so it passes this check on its first update.
    // One started from the queue ends at its start plus its timed length.
    if (GetLocalTime() <= playingMotion.endTime) return;

    if (savedFlyTarget.IsValid()) {
        flyTarget = savedFlyTarget;
        savedFlyTarget.Clear();
    }

    const uint16_t index = __GetCurrentMotionIndex();
    if (playingMotion.loopType == LOOP_TYPE_ONCE) {
        if (HoldsLastFrame(index)) {
            // Pushing the end 3 seconds later keeps the check above failing until then, so this
            // branch runs again every 3 seconds.
            playingMotion.endTime += kHoldAtEndSeconds;
            SetMotionAtEnd();
        } else {
            InterceptLoopMotion(MOTION_WAIT, 0.1f);
        }
    } else if (playingMotion.loopType == LOOP_TYPE_LOOP && index == MOTION_WAIT) {
        // The next wait cycle draws a new variant.
        PushLoopMotion(MOTION_WAIT, 0.5f, 1.0f);
    }
}

// Starts at most one queued motion per call: the front one, once its planned start has come.
void CActorInstance::__ReservedMotionProcess() {
    if (queuedMotions.empty()) return;
    // The node is copied, since it is popped before its fields are used.
    const SQueuedMotion front = queuedMotions.front();
    if (front.startTime > GetLocalTime()) return;

    const uint16_t index = MotionIndexOfKey(front.motionKey);
    if (IsStandUp(index) && fainted) {
        // A fainted actor stays down; the stand-up and all after it wait.
        SetMotionAtEnd();
        // Example: nodes due at 5.0 and 6.2 move to 6.0 and 7.2. They move again each time the
        // stand-up comes due while the actor is still fainted.
        for (SQueuedMotion& node : queuedMotions) node.startTime += kFaintStandUpDelay;
        return;
    }

    queuedMotions.pop_front();
    // A dead actor never stands up: the rest of the queue is dropped and the end pose is held.
    if (IsStandUp(index) && dead) {
        __ClearMotion();
        SetMotionAtEnd();
        return;
    }

    SSetMotionData request;
    request.motionKey = front.motionKey;
    request.speedRatio = front.speedRatio;
    request.blendTime = front.blendTime;
    request.once = front.loopType == LOOP_TYPE_ONCE;
    request.skillIndex = 0;
    const uint32_t playedKey = __SetMotion(request);
    // A refused motion is dropped from the queue and not retried.
    if (!playedKey) return;

    // The motion starts at its planned time, not now.
    const float timed = GetMotionDuration(playedKey) / TimingRatio(front.speedRatio);
    playingMotion.speedRatio = front.speedRatio;
    playingMotion.startTime = front.startTime;
    playingMotion.loopType = front.loopType;
    playingMotion.skillIndex = 0;
    playingMotion.motionKey = playedKey;
    playingMotion.frameCounter = 0;
    // Example: a planned start of 9.8 and a 1.5-second motion at speed 1.5 give an end of 10.8 and
    // 60 frames.
    playingMotion.endTime = front.startTime + timed;
    playingMotion.frameCount = FrameOfTime(timed);
}

// ---------------------------------------------------------------------------------------------
// Death

void CActorInstance::Die() {
    // Dying again does nothing.
    if (dead) return;
    // Stopping a walking actor first also empties its queue.
    if (IsWalking()) Stop(0.15f);
    SetAdvancingRotation(currentRotation);
    // A knocked-down actor stays down; a stone always plays its death.
    const uint32_t type = __GetCurrentMotionType();
    // Example: an actor already in a knockdown or die motion keeps it and is only flagged dead.
    if (IsStone() || (type != CRaceMotionData::MOTION_TYPE_KNOCKDOWN && type != CRaceMotionData::MOTION_TYPE_DIE))
        InterceptOnceMotion(MOTION_DEAD, 0.1f, 0, 1.0f);
    dead = true;
}

// Calls SetEndStopMotion on whatever motion Die left playing, including one Die did not start.
void CActorInstance::DieEnd() {
    Die();
    SetEndStopMotion();
}

// ---------------------------------------------------------------------------------------------
// Questions about the current motion

bool CActorInstance::IsWaiting() const { return __GetCurrentMotionType() == CRaceMotionData::MOTION_TYPE_WAIT; }

bool CActorInstance::IsWalking() const { return __GetCurrentMotionType() == CRaceMotionData::MOTION_TYPE_MOVE; }

bool CActorInstance::IsKnockDown() const { return __GetCurrentMotionType() == CRaceMotionData::MOTION_TYPE_KNOCKDOWN; }

// Being pushed by physics counts as a damage state, whatever the motion.
bool CActorInstance::IsInDamageState() const {
    const uint32_t type = __GetCurrentMotionType();
    return physics.IsPushing() || type == CRaceMotionData::MOTION_TYPE_DAMAGE ||
           type == CRaceMotionData::MOTION_TYPE_KNOCKDOWN || type == CRaceMotionData::MOTION_TYPE_DIE;
}

bool CActorInstance::IsUsingSkill() const {
    const uint16_t index = __GetCurrentMotionIndex();
    return InRange(index, 50, 304) || InRange(index, 33, 38);
}

bool CActorInstance::IsUsingSkill137() const { return playingMotion.skillIndex == kSkillIndexMovingSkill; }

bool CActorInstance::IsUsingEmotionOrAttack() const {
    const uint16_t index = __GetCurrentMotionIndex();
    if (InRange(index, 13, 21) || InRange(index, 26, 31) || InRange(index, 33, 38) || InRange(index, 306, 328) ||
        InRange(index, 330, 335) || InRange(index, 347, 360))
        return true;
    // A skill that can be cancelled does not count here.
    return IsUsingSkill() && !CanCancelSkill();
}

bool CActorInstance::IsFishingResult() const {
    const uint16_t index = __GetCurrentMotionIndex();
    // Requires bound motion data as well as a fishing wait or react index.
    return m_pkCurRaceMotionData && (index == MOTION_FISHING_WAIT || index == MOTION_FISHING_REACT);
}

bool CActorInstance::IsKissing() const { return InRange(__GetCurrentMotionIndex(), 309, 318); }

bool CActorInstance::CanMove() const {
    const uint16_t index = __GetCurrentMotionIndex();
    // Moving is allowed only from wait, walk or run, and never during a skill, even one that can
    // be cancelled.
    return CanAct() && !IsUsingSkill() && (index == MOTION_WAIT || index == MOTION_WALK || index == MOTION_RUN);
}

bool CActorInstance::CanUseSkill() const { return CanAct() && !IsUsingEmotionOrAttack(); }

bool CActorInstance::CanRotate() const {
    if (!CanAct()) return false;
    // During a skill outside indexes 26-31, rotating depends on whether the skill can be
    // cancelled.
    if (IsUsingSkill() && !InRange(__GetCurrentMotionIndex(), 26, 31)) return CanCancelSkill();
    return true;
}

// A skill that can be cancelled does not prevent an attack.
bool CActorInstance::CanAttack() const { return CanAct() && !(IsUsingSkill() && !CanCancelSkill()); }

bool CActorInstance::CanCancelSkill() const {
    return m_pkCurRaceMotionData && m_pkCurRaceMotionData->m_bCancelEnableSkill != 0;
}

bool CActorInstance::IsBowMode() const {
    return m_wcurMotionMode == MOTION_MODE_BOW || m_wcurMotionMode == MOTION_MODE_BOW_SPECIAL ||
           m_wcurMotionMode == MOTION_MODE_HORSE_BOW;
}

bool CActorInstance::IsHandMode() const {
    return m_wcurMotionMode == MOTION_MODE_GENERAL || m_wcurMotionMode == MOTION_MODE_HORSE;
}

bool CActorInstance::IsTwoHandMode() const { return m_wcurMotionMode == MOTION_MODE_TWOHAND_SWORD; }
