#pragma once
// The skeletal model runtime's moving side, over the data of platform/model/Model.h: model
// instances with a clock of their own, the controls that play animations on them, world and local
// poses, root motion and skinning.
// Kept: controls started at a model clock with a speed and a loop count, eased in and out by
// cubic curves, completed at a clock and freed by their owner, at once when complete, or by the
// instance once complete; sampling every control of an instance at its clock into a world pose
// (world and composite matrices per bone, composite = inverse world rest x world, row vectors),
// optionally under an offset matrix (the bone of another instance it is linked to); the root
// bone's ground-plane movement of root-motion animations taken out of the pose and handed to the
// caller as a matrix; linear-blend skinning with up to four weights into the PNT and PNT2 layouts.
// Validated: control handles carry a generation, so the handle of a freed control reads as
// complete and changes nothing; bone counts, bone tables and destination sizes before anything is
// written; clocks, speeds and weights that are not finite are refused or read as 0. Never kept: a
// log of its own, threads (every call belongs to the main thread), morph targets, inverse
// kinematics, curve compression. How animations sample is in docs/model-format.md.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/d3d8/D3DX8Math.h"
#include "platform/model/Model.h"

namespace gr {

struct ModelInstance;
struct WorldPose;
struct LocalPose;
struct MeshDeformer;

// Frees what the factories below hand out (in place of the runtime's Free* calls).
struct RuntimeDeleter {
    void operator()(ModelInstance* instance) const noexcept;
    void operator()(WorldPose* pose) const noexcept;
    void operator()(LocalPose* pose) const noexcept;
    void operator()(MeshDeformer* deformer) const noexcept;
};
using ModelInstancePtr = std::unique_ptr<ModelInstance, RuntimeDeleter>;
using WorldPosePtr = std::unique_ptr<WorldPose, RuntimeDeleter>;
using LocalPosePtr = std::unique_ptr<LocalPose, RuntimeDeleter>;
using MeshDeformerPtr = std::unique_ptr<MeshDeformer, RuntimeDeleter>;

// A control: one animation playing on one instance. A default handle is "no control"; the handle
// of a freed control stays harmless (complete, every setter ignored, every getter 0).
struct Control {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: no control

    explicit operator bool() const { return generation != 0; }
    bool operator==(const Control&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Poses

// The world and composite matrix of every bone; identity until sampled. Null for a count below 1.
WorldPosePtr NewWorldPose(int32_t boneCount);
int32_t GetWorldPoseBoneCount(const WorldPose& pose);
// The bone's matrix in the instance's space; null for a bone outside the pose.
const D3DXMATRIX* GetWorldPose4x4(const WorldPose& pose, int32_t bone);
// Inverse world rest x world: what moves a bound vertex with the bone; null outside the pose.
const D3DXMATRIX* GetWorldPoseComposite4x4(const WorldPose& pose, int32_t bone);
const D3DXMATRIX* GetWorldPoseComposite4x4Array(const WorldPose& pose);

// Scratch space for sampling: one local transform per bone. Null for a count below 1.
LocalPosePtr NewLocalPose(int32_t boneCount);
int32_t GetLocalPoseBoneCount(const LocalPose& pose);

// ---------------------------------------------------------------------------------------------
// Instances

// The model must outlive the instance. Freeing the instance frees its controls.
ModelInstancePtr InstantiateModel(const Model& model);
const Model& GetSourceModel(const ModelInstance& instance);
const Skeleton& GetSourceSkeleton(const ModelInstance& instance);
// The controls still held by the instance (freed ones are gone).
size_t GetModelControlCount(const ModelInstance& instance);

// Moves the instance's clock (seconds, may go back) and every control's local clock with it,
// each at its own speed. A clock that is not finite is ignored.
void SetModelClock(ModelInstance& instance, float seconds);
float GetModelClock(const ModelInstance& instance);

// Blends every control at the model clock into the world pose: each control's animation gives
// a local transform for every bone (a bone without a track in it, its rest transform), weighted
// by the control's effective weight; the weights are normalised, and with a total weight of 0
// every bone keeps its rest transform. Root-motion animations keep the root bone at its starting
// ground-plane position. Bones are sampled up to the smallest of boneCount and the bone counts of
// the skeleton and the two poses; root bones are placed under the offset matrix when one is given.
void SampleModelAnimationsAccelerated(const ModelInstance& instance, int32_t boneCount, const D3DXMATRIX* offset,
                                      LocalPose& localPose, WorldPose& worldPose);
// Frees every control that was handed over with FreeControlOnceUnused and is complete.
void FreeCompletedModelControls(ModelInstance& instance);

// Root motion: the root bone's ground-plane (x, y) movement over the next `seconds` of model
// time in the instance's root-motion animations, across loop wraps, weighted as sampling weighs
// them; out = translation(movement) x in. `in` and `out` may be the same matrix.
void UpdateModelMatrix(const ModelInstance& instance, float seconds, const D3DXMATRIX& in, D3DXMATRIX& out);

// ---------------------------------------------------------------------------------------------
// Controls

// Plays the animation on the instance from the model clock `startClock` (before the current clock
// the animation is already under way), speed 1, one loop, no easing. The animation must outlive
// the control; tracks find their bones in the instance's skeleton by name.
Control PlayControlledAnimation(float startClock, const Animation& animation, ModelInstance& instance);

// Local seconds per model second; may be negative or 0. Takes effect from the last clock set.
void SetControlSpeed(Control control, float speed);
float GetControlSpeed(Control control);
// Loops to play before the last frame is held; 0 (or less) plays for ever.
void SetControlLoopCount(Control control, int32_t loopCount);
int32_t GetControlLoopCount(Control control);

// Ease curves over the model clock: the four values are a cubic Bezier from startClock to
// endClock (0, 0, 1, 1 rises; 1, 1, 0, 0 falls), holding the first value before and the last
// after. A switch that is on weighs the control by its curve; without a curve it weighs 1.
void SetControlEaseIn(Control control, bool on);
void SetControlEaseOut(Control control, bool on);
void SetControlEaseInCurve(Control control, float startClock, float endClock, float value0, float value1, float value2,
                           float value3);
void SetControlEaseOutCurve(Control control, float startClock, float endClock, float value0, float value1, float value2,
                            float value3);
// The weight the control has at the model clock: its curves, or 0 once complete.
float GetControlEffectiveWeight(Control control);

// A control is complete once the model clock reaches the clock given here (or once freed); a
// control that has played its loops holds its last frame and is not complete.
void CompleteControlAt(Control control, float clock);
bool ControlIsComplete(Control control);
// Frees the control when it is complete; true when it did.
bool FreeControlIfComplete(Control control);
// Hands the control to its instance, which frees it once complete (FreeCompletedModelControls).
void FreeControlOnceUnused(Control control);
void FreeControl(Control control);

// The local clock before loops wrap it: seconds played since the start at the control's speed.
float GetControlRawLocalClock(Control control);
void SetControlRawLocalClock(Control control, float seconds);
// One loop of the animation, in local seconds.
float GetControlLocalDuration(Control control);

// ---------------------------------------------------------------------------------------------
// Skinning

// A deformer of a skinned mesh into a layout; null for a rigid mesh, which is never deformed.
// The mesh must outlive the deformer.
MeshDeformerPtr NewMeshDeformer(const Mesh& mesh, VertexLayout layout);
// Writes the mesh's vertices, positions and normals moved by the composite matrices of the pose
// through the binding's bone table (up to four weights each) and texture coordinates copied, at
// the start of the destination. False, with nothing written, when the binding is not of the
// deformer's mesh, names a bone outside the pose, the source vertices were freed, or the
// destination holds fewer than vertex count x layout size bytes.
bool DeformVertices(const MeshDeformer& deformer, const MeshBinding& binding, const WorldPose& pose, void* destination,
                    size_t capacity);

}  // namespace gr
