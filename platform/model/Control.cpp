// Controls: one table of slots for every instance, handles checked against each slot's
// generation, clocks, loops, ease curves and completion.
#include <algorithm>
#include <cmath>

#include "platform/model/ModelRuntime.h"

namespace gr {
namespace runtime {
namespace {

// Owns every ControlState. A Control handle is a slot index plus a generation. Find accepts a
// handle only while its slot is live and the slot's generation still matches, so a handle kept
// after its control is freed gives nullptr.
class CControlTable {
public:
    ControlState* Find(Control control) {
        if (!control || control.slot >= m_slots.size()) return nullptr;
        ControlState& state = m_slots[control.slot];
        return state.live && state.generation == control.generation ? &state : nullptr;
    }

    // Indexes without any checks, so the caller must pass a slot that exists.
    ControlState& Slot(uint32_t slot) { return m_slots[slot]; }

    // Reuses the most recently freed slot first. Otherwise it appends one, which can move every
    // slot, so a reference or pointer from Slot or Find must not be kept across Acquire.
    uint32_t Acquire() {
        if (!m_free.empty()) {
            const uint32_t slot = m_free.back();
            m_free.pop_back();
            return slot;
        }
        m_slots.emplace_back();
        return static_cast<uint32_t>(m_slots.size() - 1);
    }

    // The slot's next control gets a new generation, so every handle of this one goes stale.
    void Release(uint32_t slot) {
        ControlState& state = m_slots[slot];
        uint32_t generation = state.generation + 1;
        // Skips generation 0 when the counter wraps, so 0xFFFFFFFF goes to 1.
        if (generation == 0) generation = 1;
        state = ControlState{};
        state.generation = generation;
        m_free.push_back(slot);
    }

private:
    std::vector<ControlState> m_slots;
    std::vector<uint32_t> m_free;
};

// Never destroyed: instances freed by other static objects at exit still find it.
CControlTable& Table() {
    static CControlTable* table = new CControlTable;
    return *table;
}

float Bezier(const EaseCurve& curve, float clock) {
    if (clock >= curve.end) return curve.values[3];
    if (clock <= curve.start) return curve.values[0];
    const float u = (clock - curve.start) / (curve.end - curve.start);
    const float v = 1.0f - u;
    return curve.values[0] * v * v * v + 3.0f * curve.values[1] * u * v * v + 3.0f * curve.values[2] * u * u * v +
           curve.values[3] * u * u * u;
}

// Ignores a stale handle. Any non-finite argument rejects the whole curve, so the curve set before
// stays as it was.
void SetCurve(Control control, bool in, float start, float end, float v0, float v1, float v2, float v3) {
    ControlState* state = FindControl(control);
    if (!state) return;
    for (float value : {start, end, v0, v1, v2, v3})
        if (!std::isfinite(value)) return;
    EaseCurve& curve = in ? state->easeInCurve : state->easeOutCurve;
    curve = EaseCurve{true, start, end, {v0, v1, v2, v3}};
}

const D3DXVECTOR3 kNoMovement(0.0f, 0.0f, 0.0f);

}  // namespace

ControlState* FindControl(Control control) { return Table().Find(control); }
ControlState& ControlInSlot(uint32_t slot) { return Table().Slot(slot); }

// Removes the slot from its instance's list before freeing it, so the instance never lists a slot
// that may later belong to another control.
void ReleaseControl(uint32_t slot) {
    ControlState& state = Table().Slot(slot);
    if (state.instance) {
        auto& slots = state.instance->controlSlots;
        slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
    }
    Table().Release(slot);
}

// Model time waiting to be applied is scaled by the current speed. Example: raw 1, pending 2,
// speed 0.5 give 2.
float RawLocalClock(const ControlState& control) { return control.rawClock + control.pendingModelTime * control.speed; }

// Maps the raw clock into one pass of the animation. A non-finite or non-positive clock, or a
// non-positive duration, gives 0. With loopCount > 0 the clock holds at the end once every loop
// has run, and with loopCount 0 it wraps forever. Example: duration 2, raw 7 gives 2 when
// loopCount is 3 (7 >= 6), and fmod(7, 2) = 1 when loopCount is 0.
float SampleClock(const ControlState& control) {
    const float raw = RawLocalClock(control);
    const float duration = control.animation->duration;
    if (!std::isfinite(raw) || raw <= 0.0f || duration <= 0.0f) return 0.0f;
    if (control.loopCount > 0 && raw >= static_cast<float>(control.loopCount) * duration) return duration;
    return std::fmod(raw, duration);
}

// Compares against the instance's model clock, not the control's local clock.
bool IsComplete(const ControlState& control) {
    return control.hasCompletionClock && control.instance->clock >= control.completionClock;
}

// Multiplies in the ease-in and ease-out curves, each one only when it is both switched on and has
// been set. A complete control weighs 0.
float EffectiveWeight(const ControlState& control) {
    if (IsComplete(control)) return 0.0f;
    const float clock = control.instance->clock;
    float weight = 1.0f;
    if (control.easeIn && control.easeInCurve.set) weight *= Bezier(control.easeInCurve, clock);
    if (control.easeOut && control.easeOutCurve.set) weight *= Bezier(control.easeOutCurve, clock);
    return weight > 0.0f ? weight : 0.0f;  // negative and NaN weigh nothing
}

}  // namespace runtime

using namespace runtime;

// Binds a fresh slot to the instance and the animation. trackOfBone maps each skeleton bone to the
// first track whose name matches it, or -1 when none does. Bone 0's track is the root track. With
// root motion, the position at time 0 and the movement over one full pass are cached. The handle
// returned carries the slot's current generation.
Control PlayControlledAnimation(float startClock, const Animation& animation, ModelInstance& instance) {
    const uint32_t slot = Table().Acquire();
    ControlState& state = Table().Slot(slot);
    state.live = true;
    state.instance = &instance;
    state.animation = &animation;

    const std::vector<Bone>& bones = instance.model->skeleton->bones;
    state.trackOfBone.assign(bones.size(), -1);
    for (size_t t = 0; t < animation.transformTracks.size(); ++t) {
        int32_t bone = 0;
        if (FindBoneByName(*instance.model->skeleton, animation.transformTracks[t].name, bone) &&
            state.trackOfBone[bone] < 0)
            state.trackOfBone[bone] = static_cast<int32_t>(t);
    }
    if (!state.trackOfBone.empty()) state.rootTrack = state.trackOfBone[0];
    if (animation.rootMotion && state.rootTrack >= 0) {
        const std::vector<VectorKey>& keys = animation.transformTracks[state.rootTrack].positionKeys;
        state.rootStart = SampleVectorKeys(keys, 0.0f, kNoMovement);
        state.rootLoopMovement = SampleVectorKeys(keys, animation.duration, kNoMovement) - state.rootStart;
    }

    // Model time already past since the start counts once the speed is known.
    state.pendingModelTime = std::isfinite(startClock) ? instance.clock - startClock : 0.0f;
    instance.controlSlots.push_back(slot);
    return Control{slot, state.generation};
}

void SetControlSpeed(Control control, float speed) {
    if (ControlState* state = FindControl(control); state && std::isfinite(speed)) state->speed = speed;
}

float GetControlSpeed(Control control) {
    const ControlState* state = FindControl(control);
    return state ? state->speed : 0.0f;
}

void SetControlLoopCount(Control control, int32_t loopCount) {
    // A negative loop count is clamped to 0, which SampleClock treats as endless looping.
    if (ControlState* state = FindControl(control)) state->loopCount = std::max(loopCount, 0);
}

int32_t GetControlLoopCount(Control control) {
    const ControlState* state = FindControl(control);
    return state ? state->loopCount : 0;
}

void SetControlEaseIn(Control control, bool on) {
    if (ControlState* state = FindControl(control)) state->easeIn = on;
}

void SetControlEaseOut(Control control, bool on) {
    if (ControlState* state = FindControl(control)) state->easeOut = on;
}

void SetControlEaseInCurve(Control control, float startClock, float endClock, float value0, float value1, float value2,
                           float value3) {
    SetCurve(control, true, startClock, endClock, value0, value1, value2, value3);
}

void SetControlEaseOutCurve(Control control, float startClock, float endClock, float value0, float value1, float value2,
                            float value3) {
    SetCurve(control, false, startClock, endClock, value0, value1, value2, value3);
}

float GetControlEffectiveWeight(Control control) {
    const ControlState* state = FindControl(control);
    return state ? EffectiveWeight(*state) : 0.0f;
}

void CompleteControlAt(Control control, float clock) {
    ControlState* state = FindControl(control);
    // Only NaN is rejected. Positive infinity never completes, and negative infinity completes at
    // once.
    if (!state || std::isnan(clock)) return;
    state->hasCompletionClock = true;
    state->completionClock = clock;
}

bool ControlIsComplete(Control control) {
    const ControlState* state = FindControl(control);
    // A stale handle counts as complete.
    return !state || IsComplete(*state);
}

bool FreeControlIfComplete(Control control) {
    const ControlState* state = FindControl(control);
    if (!state || !IsComplete(*state)) return false;
    ReleaseControl(control.slot);
    return true;
}

void FreeControlOnceUnused(Control control) {
    // Only sets the flag, and does not free anything itself.
    if (ControlState* state = FindControl(control)) state->freeOnceComplete = true;
}

void FreeControl(Control control) {
    if (FindControl(control)) ReleaseControl(control.slot);
}

float GetControlRawLocalClock(Control control) {
    const ControlState* state = FindControl(control);
    return state ? RawLocalClock(*state) : 0.0f;
}

void SetControlRawLocalClock(Control control, float seconds) {
    ControlState* state = FindControl(control);
    if (!state || !std::isfinite(seconds)) return;
    state->rawClock = seconds;
    // Drops the pending model time, so the new clock is not moved by time that had built up before
    // it.
    state->pendingModelTime = 0.0f;
}

float GetControlLocalDuration(Control control) {
    const ControlState* state = FindControl(control);
    return state ? state->animation->duration : 0.0f;
}

}  // namespace gr
