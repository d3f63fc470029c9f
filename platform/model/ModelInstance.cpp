// Instances and their clock, poses, sampling every control into a world pose, and root motion.
#include <algorithm>
#include <cmath>

#include "platform/model/ModelRuntime.h"

namespace gr {
namespace {

// Controls an instance holds at once without growing its list: a motion blending into the next.
constexpr size_t kReservedControls = 4;

using runtime::ControlState;

D3DXMATRIX Identity() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return identity;
}

// What one control gives a bone: its track's keys at the clock, rest values for what it lacks.
Transform SampleBone(const ControlState& control, int32_t bone, float clock, const Transform& rest) {
    const int32_t track = control.trackOfBone[bone];
    if (track < 0) return rest;
    const TransformTrack& keys = control.animation->transformTracks[track];
    Transform transform;
    transform.position = runtime::SampleVectorKeys(keys.positionKeys, clock, rest.position);
    transform.orientation = runtime::SampleQuaternionKeys(keys.orientationKeys, clock, rest.orientation);
    transform.scale = runtime::SampleVectorKeys(keys.scaleKeys, clock, rest.scale);
    // Root motion moves the instance, not the root bone: its ground-plane position stays where
    // the animation starts.
    if (bone == 0 && control.animation->rootMotion) {
        transform.position.x = control.rootStart.x;
        transform.position.y = control.rootStart.y;
    }
    return transform;
}

// Scale x rotation x translation, built directly: the rows of the rotation scaled, the
// translation in the last row.
void ComposeLocal(const Transform& transform, D3DXMATRIX& matrix) {
    D3DXMatrixRotationQuaternion(&matrix, &transform.orientation);
    const float scale[3] = {transform.scale.x, transform.scale.y, transform.scale.z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) matrix.m[row][column] *= scale[row];
    matrix._41 = transform.position.x;
    matrix._42 = transform.position.y;
    matrix._43 = transform.position.z;
}

// a x b where a's last column is (0, 0, 0, 1), as a local matrix built from a transform is: the
// products with the known zeros and one are skipped.
void MultiplyLocal(D3DXMATRIX& out, const D3DXMATRIX& a, const D3DXMATRIX& b) {
    for (int row = 0; row < 3; ++row) {
        const float x = a.m[row][0], y = a.m[row][1], z = a.m[row][2];
        for (int column = 0; column < 4; ++column)
            out.m[row][column] = x * b.m[0][column] + y * b.m[1][column] + z * b.m[2][column];
    }
    const float x = a._41, y = a._42, z = a._43;
    for (int column = 0; column < 4; ++column)
        out.m[3][column] = x * b.m[0][column] + y * b.m[1][column] + z * b.m[2][column] + b.m[3][column];
}

struct WeightedControl {
    const ControlState* control;
    float weight;
    float clock;
};

// The controls that weigh anything at the instance's clock, with the total of their weights.
float CollectWeights(const ModelInstance& instance, std::vector<WeightedControl>& controls) {
    float total = 0.0f;
    for (uint32_t slot : instance.controlSlots) {
        const ControlState& control = runtime::ControlInSlot(slot);
        const float weight = runtime::EffectiveWeight(control);
        if (weight <= 0.0f) continue;
        controls.push_back({&control, weight, runtime::SampleClock(control)});
        total += weight;
    }
    return total;
}

// Sums the weighted transforms of every control per bone, each orientation turned to the same
// side as the sum so far (q and -q are one rotation), and normalises the sums.
void BlendLocalPose(const std::vector<WeightedControl>& controls, float total, const std::vector<Bone>& bones,
                    int32_t count, std::vector<Transform>& local) {
    if (controls.size() == 1) {
        for (int32_t bone = 0; bone < count; ++bone)
            local[bone] = SampleBone(*controls[0].control, bone, controls[0].clock, bones[bone].localTransform);
        return;
    }
    const float inverseTotal = 1.0f / total;
    for (int32_t bone = 0; bone < count; ++bone) {
        D3DXVECTOR3 position(0.0f, 0.0f, 0.0f), scale(0.0f, 0.0f, 0.0f);
        D3DXQUATERNION orientation(0.0f, 0.0f, 0.0f, 0.0f);
        for (const WeightedControl& entry : controls) {
            const Transform sample = SampleBone(*entry.control, bone, entry.clock, bones[bone].localTransform);
            const float weight = entry.weight * inverseTotal;
            position += sample.position * weight;
            scale += sample.scale * weight;
            const float side = D3DXQuaternionDot(&orientation, &sample.orientation) < 0.0f ? -weight : weight;
            orientation += sample.orientation * side;
        }
        Transform& transform = local[bone];
        transform.position = position;
        transform.scale = scale;
        if (D3DXQuaternionLengthSq(&orientation) > 0.0f)
            D3DXQuaternionNormalize(&transform.orientation, &orientation);
        else
            transform.orientation = bones[bone].localTransform.orientation;
    }
}

// Where the root track puts the root after `raw` local seconds, counting every loop played.
D3DXVECTOR3 UnwrappedRootPosition(const ControlState& control, float raw) {
    const std::vector<VectorKey>& keys = control.animation->transformTracks[control.rootTrack].positionKeys;
    const float duration = control.animation->duration;
    if (duration <= 0.0f || !std::isfinite(raw) || raw <= 0.0f) return control.rootStart;
    const float loopCount = static_cast<float>(control.loopCount);
    if (control.loopCount > 0 && raw >= loopCount * duration)
        return control.rootStart + control.rootLoopMovement * loopCount;
    const float loops = std::floor(raw / duration);
    return control.rootLoopMovement * loops +
           runtime::SampleVectorKeys(keys, raw - loops * duration, control.rootStart);
}

}  // namespace

void RuntimeDeleter::operator()(ModelInstance* instance) const noexcept {
    // Freeing a control takes it out of the list.
    while (!instance->controlSlots.empty()) runtime::ReleaseControl(instance->controlSlots.back());
    delete instance;
}
void RuntimeDeleter::operator()(WorldPose* pose) const noexcept { delete pose; }
void RuntimeDeleter::operator()(LocalPose* pose) const noexcept { delete pose; }
void RuntimeDeleter::operator()(MeshDeformer* deformer) const noexcept { delete deformer; }

WorldPosePtr NewWorldPose(int32_t boneCount) {
    if (boneCount < 1) return nullptr;
    WorldPosePtr pose(new WorldPose);
    pose->world.assign(boneCount, Identity());
    pose->composite.assign(boneCount, Identity());
    return pose;
}

int32_t GetWorldPoseBoneCount(const WorldPose& pose) { return static_cast<int32_t>(pose.world.size()); }

const D3DXMATRIX* GetWorldPose4x4(const WorldPose& pose, int32_t bone) {
    return bone >= 0 && bone < GetWorldPoseBoneCount(pose) ? &pose.world[bone] : nullptr;
}

const D3DXMATRIX* GetWorldPoseComposite4x4(const WorldPose& pose, int32_t bone) {
    return bone >= 0 && bone < GetWorldPoseBoneCount(pose) ? &pose.composite[bone] : nullptr;
}

const D3DXMATRIX* GetWorldPoseComposite4x4Array(const WorldPose& pose) { return pose.composite.data(); }

LocalPosePtr NewLocalPose(int32_t boneCount) {
    if (boneCount < 1) return nullptr;
    LocalPosePtr pose(new LocalPose);
    pose->transforms.resize(boneCount);
    return pose;
}

int32_t GetLocalPoseBoneCount(const LocalPose& pose) { return static_cast<int32_t>(pose.transforms.size()); }

ModelInstancePtr InstantiateModel(const Model& model) {
    ModelInstancePtr instance(new ModelInstance);
    instance->model = &model;
    // Made with the instance, the list of its controls lies next to it in memory (both in packed
    // blocks).
    instance->controlSlots.reserve(kReservedControls);
    return instance;
}

const Model& GetSourceModel(const ModelInstance& instance) { return *instance.model; }
const Skeleton& GetSourceSkeleton(const ModelInstance& instance) { return *instance.model->skeleton; }
size_t GetModelControlCount(const ModelInstance& instance) { return instance.controlSlots.size(); }

void SetModelClock(ModelInstance& instance, float seconds) {
    if (!std::isfinite(seconds)) return;
    const float elapsed = seconds - instance.clock;
    for (uint32_t slot : instance.controlSlots) {
        ControlState& control = runtime::ControlInSlot(slot);
        control.rawClock += (control.pendingModelTime + elapsed) * control.speed;
        control.pendingModelTime = 0.0f;
    }
    instance.clock = seconds;
}

float GetModelClock(const ModelInstance& instance) { return instance.clock; }

void SampleModelAnimationsAccelerated(const ModelInstance& instance, int32_t boneCount, const D3DXMATRIX* offset,
                                      LocalPose& localPose, WorldPose& worldPose) {
    const std::vector<Bone>& bones = instance.model->skeleton->bones;
    const int32_t count = std::min({boneCount, static_cast<int32_t>(bones.size()), GetLocalPoseBoneCount(localPose),
                                    GetWorldPoseBoneCount(worldPose)});
    if (count <= 0) return;

    std::vector<Transform>& local = localPose.transforms;
    static std::vector<WeightedControl> controls;  // kept between calls: no allocation per frame
    controls.clear();
    const float total = CollectWeights(instance, controls);
    if (total > 0.0f && std::isfinite(total)) {
        BlendLocalPose(controls, total, bones, count, local);
    } else {
        for (int32_t bone = 0; bone < count; ++bone) local[bone] = bones[bone].localTransform;
    }

    for (int32_t bone = 0; bone < count; ++bone) {
        D3DXMATRIX matrix;
        ComposeLocal(local[bone], matrix);
        const int32_t parent = bones[bone].parentIndex;
        D3DXMATRIX& world = worldPose.world[bone];
        if (parent >= 0)
            MultiplyLocal(world, matrix, worldPose.world[parent]);
        else if (offset)
            MultiplyLocal(world, matrix, *offset);
        else
            world = matrix;
        D3DXMatrixMultiply(&worldPose.composite[bone], &bones[bone].inverseWorld4x4, &world);
    }
}

void FreeCompletedModelControls(ModelInstance& instance) {
    // Freeing a control takes its slot out of the list, and the next one moves into its place.
    auto& slots = instance.controlSlots;
    for (size_t i = 0; i < slots.size();) {
        const size_t count = slots.size();
        const ControlState& control = runtime::ControlInSlot(slots[i]);
        if (control.freeOnceComplete && runtime::IsComplete(control)) runtime::ReleaseControl(slots[i]);
        if (slots.size() == count) ++i;
    }
}

void UpdateModelMatrix(const ModelInstance& instance, float seconds, const D3DXMATRIX& in, D3DXMATRIX& out) {
    if (!std::isfinite(seconds)) seconds = 0.0f;
    float total = 0.0f;
    D3DXVECTOR3 movement(0.0f, 0.0f, 0.0f);
    for (uint32_t slot : instance.controlSlots) {
        const ControlState& control = runtime::ControlInSlot(slot);
        const float weight = runtime::EffectiveWeight(control);
        if (weight <= 0.0f) continue;
        total += weight;
        if (!control.animation->rootMotion || control.rootTrack < 0) continue;
        const float from = runtime::RawLocalClock(control);
        const float to = from + seconds * control.speed;
        movement += (UnwrappedRootPosition(control, to) - UnwrappedRootPosition(control, from)) * weight;
    }
    D3DXMATRIX translation;
    if (total > 0.0f && std::isfinite(movement.x) && std::isfinite(movement.y))
        D3DXMatrixTranslation(&translation, movement.x / total, movement.y / total, 0.0f);
    else
        D3DXMatrixIdentity(&translation);
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, &translation, &in);
    out = result;
}

}  // namespace gr
