#pragma once
// Inside the model runtime: what instances, poses and controls hold, shared by its source files.
// Not for callers: they use platform/model/ModelInstance.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/model/ModelInstance.h"
#include "platform/os/PackedBlocks.h"

namespace gr {

// Instances, poses and their lists sit in packed blocks: a crowd's lie one after another, and
// the packed blocks start on cache lines, so a bone's 64-byte matrix fills one line, not two.
struct WorldPose {
    OS_PACKED_BLOCK_OPERATORS
    std::vector<D3DXMATRIX, os::PackedAllocator<D3DXMATRIX>> world;
    std::vector<D3DXMATRIX, os::PackedAllocator<D3DXMATRIX>> composite;
};

// Sampling sums weighted transforms here before normalising them.
struct LocalPose {
    std::vector<Transform> transforms;
};

struct ModelInstance {
    OS_PACKED_BLOCK_OPERATORS
    const Model* model = nullptr;
    float clock = 0.0f;
    std::vector<uint32_t, os::PackedAllocator<uint32_t>> controlSlots;  // in the order they were played
};

struct MeshDeformer {
    const Mesh* mesh = nullptr;
    VertexLayout layout = VertexLayout::PNT332;
};

namespace runtime {

// A cubic Bezier of four values over [start, end] of the model clock.
struct EaseCurve {
    bool set = false;
    float start = 0.0f;
    float end = 0.0f;
    float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// What a frame reads of a control (its clock, weight and root motion) fills the first cache line
// of a slot; the completion clock, the per-bone tracks and the ease curves, read only by
// completing, sampling and eased controls, come after.
struct alignas(64) ControlState {
    ModelInstance* instance = nullptr;
    const Animation* animation = nullptr;
    // Root motion: the root track's position at the start, and what one loop moves it.
    D3DXVECTOR3 rootStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 rootLoopMovement{0.0f, 0.0f, 0.0f};
    // The raw local clock is rawClock + pendingModelTime x speed: model time since the start that
    // no clock change has turned into local time yet counts at the speed in force when it does.
    float rawClock = 0.0f;
    float pendingModelTime = 0.0f;
    float speed = 1.0f;
    int32_t loopCount = 1;
    int32_t rootTrack = -1;  // trackOfBone[0]: the root bone's track, -1 for none
    bool easeIn = false;
    bool easeOut = false;
    bool hasCompletionClock = false;
    float completionClock = 0.0f;
    uint32_t generation = 1;  // the generation a live control's handle carries
    bool live = false;
    bool freeOnceComplete = false;
    std::vector<int32_t> trackOfBone;  // per bone of the instance's skeleton: track index or -1
    EaseCurve easeInCurve;
    EaseCurve easeOutCurve;
};
static_assert(offsetof(ControlState, completionClock) == 64, "a frame's fields fill the first line");

// The live control of a handle; null for no control or a freed one.
ControlState* FindControl(Control control);
ControlState& ControlInSlot(uint32_t slot);

float RawLocalClock(const ControlState& control);
// The clock the animation is sampled at: raw clock wrapped by loops, the last frame held once the
// loops are played, the first before the start.
float SampleClock(const ControlState& control);
float EffectiveWeight(const ControlState& control);
bool IsComplete(const ControlState& control);
void ReleaseControl(uint32_t slot);

// Key sampling: the nearest key outside the keys' range, linear or shortest-arc between keys;
// the fallback when there are no keys.
D3DXVECTOR3 SampleVectorKeys(const std::vector<VectorKey>& keys, float time, const D3DXVECTOR3& fallback);
D3DXQUATERNION SampleQuaternionKeys(const std::vector<QuaternionKey>& keys, float time, const D3DXQUATERNION& fallback);

}  // namespace runtime
}  // namespace gr
