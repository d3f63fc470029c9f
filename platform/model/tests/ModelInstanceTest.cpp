#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/model/ModelInstance.h"
#include "platform/model/tests/ModelTestSupport.h"
#include "tools/model/ModelFixtures.h"

namespace {

using modeltest::ReadWritten;
using namespace modeltool;

constexpr float kTolerance = 1e-4f;
constexpr int32_t kRoot = 0;
constexpr int32_t kArm = 1;

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX matrix;
    D3DXMatrixTranslation(&matrix, x, y, z);
    return matrix;
}

D3DXMATRIX RotationZ(float degrees) {
    D3DXMATRIX matrix;
    D3DXMatrixRotationZ(&matrix, D3DXToRadian(degrees));
    return matrix;
}

void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], kTolerance) << row << "," << column;
}

// An animation of one bone holding one position and one rotation about +z.
gr::Animation HoldAnimation(const char* bone, D3DXVECTOR3 position, float degrees) {
    gr::TransformTrack track;
    track.name = bone;
    D3DXQUATERNION orientation;
    const D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    D3DXQuaternionRotationAxis(&orientation, &axis, D3DXToRadian(degrees));
    track.positionKeys = {{0.0f, position}};
    track.orientationKeys = {{0.0f, orientation}};
    gr::Animation animation;
    animation.name = "hold";
    animation.duration = 1.0f;
    animation.transformTracks = {track};
    return animation;
}

class ModelInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        m_file = ReadWritten(fixtures::CharacterFile());
        m_motions = ReadWritten(fixtures::MotionFile());
        ASSERT_TRUE(m_file && m_motions);
        m_instance = gr::InstantiateModel(Model());
        m_local = gr::NewLocalPose(BoneCount());
        m_world = gr::NewWorldPose(BoneCount());
    }

    const gr::Model& Model() const { return gr::GetFileInfo(*m_file)->models[0]; }
    const gr::Mesh& Quad() const { return *Model().meshBindings[0].mesh; }
    const gr::Animation& Rotate() const { return gr::GetFileInfo(*m_file)->animations[0]; }
    const gr::Animation& Walk() const { return gr::GetFileInfo(*m_motions)->animations[0]; }
    int32_t BoneCount() const { return static_cast<int32_t>(Model().skeleton->bones.size()); }

    void SampleAt(float clock, const D3DXMATRIX* offset = nullptr) {
        gr::SetModelClock(*m_instance, clock);
        gr::SampleModelAnimationsAccelerated(*m_instance, BoneCount(), offset, *m_local, *m_world);
    }
    const D3DXMATRIX& World(int32_t bone) const { return *gr::GetWorldPose4x4(*m_world, bone); }
    // The arm's turn about +z in degrees, read from its world matrix.
    float ArmDegrees() const { return D3DXToDegree(std::atan2(World(kArm)._12, World(kArm)._11)); }

    std::unique_ptr<gr::File> m_file;
    std::unique_ptr<gr::File> m_motions;
    gr::ModelInstancePtr m_instance;
    gr::LocalPosePtr m_local;
    gr::WorldPosePtr m_world;
};

TEST_F(ModelInstanceTest, RotationSamplesToHandComputedPoses) {
    gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    for (float clock : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(clock);
        SampleAt(clock);
        // The arm stays 10 units along +x and turns about +z; the root stays at rest.
        const D3DXMATRIX armWorld = RotationZ(90.0f * clock) * Translation(10.0f, 0.0f, 0.0f);
        ExpectMatrixNear(World(kRoot), Translation(0.0f, 0.0f, 0.0f));
        ExpectMatrixNear(World(kArm), armWorld);
        // Composite: back from the bind pose (the arm at rest, 10 along +x) into the bone, then out.
        ExpectMatrixNear(*gr::GetWorldPoseComposite4x4(*m_world, kArm), Translation(-10.0f, 0.0f, 0.0f) * armWorld);
    }
}

TEST_F(ModelInstanceTest, ParentOffsetCarriesEveryBone) {
    gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    const D3DXMATRIX offset = RotationZ(90.0f) * Translation(5.0f, 6.0f, 7.0f);
    SampleAt(0.5f, &offset);
    ExpectMatrixNear(World(kRoot), offset);
    ExpectMatrixNear(World(kArm), RotationZ(45.0f) * Translation(10.0f, 0.0f, 0.0f) * offset);
    // The arm's origin: 10 along +x turned to +y, then moved.
    EXPECT_NEAR(World(kArm)._41, 5.0f, kTolerance);
    EXPECT_NEAR(World(kArm)._42, 16.0f, kTolerance);
}

TEST_F(ModelInstanceTest, BonesWithoutAnimationOrWeightKeepTheirRest) {
    SampleAt(0.3f);  // no control at all
    ExpectMatrixNear(World(kArm), Translation(10.0f, 0.0f, 0.0f));

    // A weight of 0: the ease-in curve has not started yet.
    const gr::Control control = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    gr::SetControlEaseIn(control, true);
    gr::SetControlEaseInCurve(control, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    SampleAt(0.5f);
    ExpectMatrixNear(World(kArm), Translation(10.0f, 0.0f, 0.0f));
}

TEST_F(ModelInstanceTest, EaseWeightsAtTheEndsAndTheMiddle) {
    struct Case {
        bool easeIn, easeOut;
        float clock, weight;
    } cases[] = {
        {false, false, 2.0f, 1.0f},  // no switch: full weight
        {true, false, 0.5f, 0.0f},   // before the rising curve: its first value
        {true, false, 1.0f, 0.0f},  {true, false, 2.0f, 0.5f},
        {true, false, 3.0f, 1.0f},  {true, false, 9.0f, 1.0f},  // after it: its last value
        {false, true, 1.0f, 1.0f},  {false, true, 2.0f, 0.5f},
        {false, true, 3.0f, 0.0f},  {true, true, 2.0f, 0.25f},  // both curves multiply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.easeIn << c.easeOut << " at " << c.clock);
        const gr::Control control = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
        gr::SetControlEaseIn(control, c.easeIn);
        gr::SetControlEaseOut(control, c.easeOut);
        gr::SetControlEaseInCurve(control, 1.0f, 3.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        gr::SetControlEaseOutCurve(control, 1.0f, 3.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        gr::SetModelClock(*m_instance, c.clock);
        EXPECT_NEAR(gr::GetControlEffectiveWeight(control), c.weight, 1e-6f);
        gr::FreeControl(control);
    }
    // A switch without a curve weighs 1 (a motion set with no blend time).
    const gr::Control bare = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    gr::SetControlEaseIn(bare, true);
    EXPECT_EQ(gr::GetControlEffectiveWeight(bare), 1.0f);
}

TEST_F(ModelInstanceTest, TwoControlsBlendByTheirWeights) {
    // Fading from the arm held at rest to the arm turned 90 degrees and moved to 20 along +x.
    const gr::Animation from = HoldAnimation("arm", {10.0f, 0.0f, 0.0f}, 0.0f);
    const gr::Animation to = HoldAnimation("ARM", {20.0f, 0.0f, 0.0f}, 90.0f);  // names match in any case
    const gr::Control out = gr::PlayControlledAnimation(0.0f, from, *m_instance);
    const gr::Control in = gr::PlayControlledAnimation(0.0f, to, *m_instance);
    gr::SetControlEaseOut(out, true);
    gr::SetControlEaseOutCurve(out, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    gr::SetControlEaseIn(in, true);
    gr::SetControlEaseInCurve(in, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);

    SampleAt(0.0f);
    EXPECT_NEAR(ArmDegrees(), 0.0f, 1e-3f);
    EXPECT_NEAR(World(kArm)._41, 10.0f, kTolerance);
    SampleAt(0.5f);
    EXPECT_NEAR(ArmDegrees(), 45.0f, 1e-3f);
    EXPECT_NEAR(World(kArm)._41, 15.0f, kTolerance);
    SampleAt(1.0f);
    EXPECT_NEAR(ArmDegrees(), 90.0f, 1e-3f);
    EXPECT_NEAR(World(kArm)._41, 20.0f, kTolerance);
}

TEST_F(ModelInstanceTest, LoopsWrapAndSpeedScalesTheLocalClock) {
    const gr::Control control = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    gr::SetControlLoopCount(control, 0);
    gr::SetControlSpeed(control, 2.0f);
    SampleAt(0.75f);  // 1.5 local seconds: half way through the second loop
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(control), 1.5f);
    EXPECT_NEAR(ArmDegrees(), 45.0f, 1e-3f);

    // A new speed counts from the clock last set, without a jump.
    gr::SetControlSpeed(control, 0.5f);
    SampleAt(1.25f);
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(control), 1.75f);
    EXPECT_NEAR(ArmDegrees(), 67.5f, 1e-3f);
}

TEST_F(ModelInstanceTest, ControlStartedInThePastIsAlreadyUnderWay) {
    SampleAt(5.0f);
    const gr::Control control = gr::PlayControlledAnimation(5.0f - 0.3f, Rotate(), *m_instance);
    gr::SetControlSpeed(control, 2.0f);  // set right after the start, so it counts for the whole past
    EXPECT_NEAR(gr::GetControlRawLocalClock(control), 0.6f, 1e-5f);
    gr::SampleModelAnimationsAccelerated(*m_instance, BoneCount(), nullptr, *m_local, *m_world);
    EXPECT_NEAR(ArmDegrees(), 54.0f, 1e-3f);
}

TEST_F(ModelInstanceTest, FiniteLoopsHoldTheLastFrameWithoutCompleting) {
    const gr::Control control = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    gr::SetControlLoopCount(control, 2);
    gr::FreeControlOnceUnused(control);
    SampleAt(1.5f);
    EXPECT_NEAR(ArmDegrees(), 45.0f, 1e-3f);
    SampleAt(7.0f);
    EXPECT_NEAR(ArmDegrees(), 90.0f, 1e-3f);
    EXPECT_FALSE(gr::ControlIsComplete(control));
    gr::FreeCompletedModelControls(*m_instance);
    EXPECT_EQ(gr::GetModelControlCount(*m_instance), 1u);
    EXPECT_FALSE(gr::FreeControlIfComplete(control));

    // Setting the raw clock to the local duration of a once motion holds its last frame.
    gr::SetControlLoopCount(control, 1);
    gr::SetControlRawLocalClock(control, gr::GetControlLocalDuration(control));
    SampleAt(9.0f);
    EXPECT_NEAR(ArmDegrees(), 90.0f, 1e-3f);
}

TEST_F(ModelInstanceTest, CompleteAtEndsTheControlWhenTheClockReachesIt) {
    const gr::Control control = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    gr::SetControlLoopCount(control, 0);
    gr::CompleteControlAt(control, 2.5f);
    gr::FreeControlOnceUnused(control);
    SampleAt(2.25f);
    EXPECT_FALSE(gr::ControlIsComplete(control));
    EXPECT_NEAR(ArmDegrees(), 22.5f, 1e-3f);
    gr::FreeCompletedModelControls(*m_instance);
    EXPECT_EQ(gr::GetModelControlCount(*m_instance), 1u);

    SampleAt(2.5f);
    EXPECT_TRUE(gr::ControlIsComplete(control));
    EXPECT_EQ(gr::GetControlEffectiveWeight(control), 0.0f);
    EXPECT_NEAR(ArmDegrees(), 0.0f, 1e-3f);  // a complete control weighs nothing: rest
    gr::FreeCompletedModelControls(*m_instance);
    EXPECT_EQ(gr::GetModelControlCount(*m_instance), 0u);
}

TEST_F(ModelInstanceTest, FreeCompletedFreesNeighboursAndKeepsTheRest) {
    // Completed controls side by side, first and last in the list, around one that plays on.
    const bool completes[] = {true, true, false, true};
    std::vector<gr::Control> controls;
    for (bool complete : completes) {
        controls.push_back(gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance));
        gr::SetControlLoopCount(controls.back(), 0);
        gr::CompleteControlAt(controls.back(), complete ? 1.0f : 10.0f);
        gr::FreeControlOnceUnused(controls.back());
    }
    SampleAt(2.0f);
    gr::FreeCompletedModelControls(*m_instance);
    EXPECT_EQ(gr::GetModelControlCount(*m_instance), 1u);
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(gr::ControlIsComplete(controls[i]), completes[i]) << "control " << i;
    EXPECT_FALSE(gr::FreeControlIfComplete(controls[2]));
}

TEST_F(ModelInstanceTest, FreedHandleReadsCompleteAndChangesNothing) {
    const gr::Control stale = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    gr::CompleteControlAt(stale, 0.0f);
    EXPECT_TRUE(gr::FreeControlIfComplete(stale));
    EXPECT_FALSE(gr::FreeControlIfComplete(stale));
    EXPECT_EQ(gr::GetModelControlCount(*m_instance), 0u);

    // The next control reuses the slot; the old handle must not reach it.
    const gr::Control fresh = gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    ASSERT_EQ(fresh.slot, stale.slot);
    EXPECT_NE(fresh, stale);
    gr::SetControlSpeed(stale, 3.0f);
    gr::SetControlLoopCount(stale, 7);
    gr::SetControlRawLocalClock(stale, 0.5f);
    gr::CompleteControlAt(stale, 0.0f);
    gr::FreeControl(stale);
    EXPECT_TRUE(gr::ControlIsComplete(stale));
    EXPECT_EQ(gr::GetControlSpeed(stale), 0.0f);
    EXPECT_EQ(gr::GetControlLocalDuration(stale), 0.0f);

    EXPECT_EQ(gr::GetModelControlCount(*m_instance), 1u);
    EXPECT_FALSE(gr::ControlIsComplete(fresh));
    EXPECT_EQ(gr::GetControlSpeed(fresh), 1.0f);
    EXPECT_EQ(gr::GetControlLoopCount(fresh), 1);
    EXPECT_EQ(gr::GetControlRawLocalClock(fresh), 0.0f);

    // Freeing the instance frees its controls.
    m_instance.reset();
    EXPECT_TRUE(gr::ControlIsComplete(fresh));
    EXPECT_TRUE(gr::ControlIsComplete(gr::Control{}));
}

TEST_F(ModelInstanceTest, RootMotionMovesTheMatrixAcrossALoopWrapAndNotTheRootBone) {
    const gr::Control walk = gr::PlayControlledAnimation(0.0f, Walk(), *m_instance);
    gr::SetControlLoopCount(walk, 0);
    SampleAt(0.75f);
    // The root keeps its ground-plane start and its animated height (2 at 0.5 s, 0 at 1 s).
    EXPECT_NEAR(World(kRoot)._41, 0.0f, kTolerance);
    EXPECT_NEAR(World(kRoot)._42, 0.0f, kTolerance);
    EXPECT_NEAR(World(kRoot)._43, 1.0f, kTolerance);

    // 0.75 s to 1.25 s: 25 units to the loop's end, then 25 into the next loop; turned by the
    // in matrix's quarter turn, +y becomes -x, and the in matrix's own translation is kept.
    D3DXMATRIX matrix = RotationZ(90.0f) * Translation(1.0f, 2.0f, 3.0f);
    gr::UpdateModelMatrix(*m_instance, 0.5f, matrix, matrix);
    ExpectMatrixNear(matrix, Translation(0.0f, 50.0f, 0.0f) * RotationZ(90.0f) * Translation(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(matrix._41, -49.0f, kTolerance);

    // Weighted like the pose: a motion without root motion at the same weight halves the movement.
    gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    gr::UpdateModelMatrix(*m_instance, 0.5f, identity, matrix);
    EXPECT_NEAR(matrix._42, 25.0f, kTolerance);
}

TEST_F(ModelInstanceTest, RootMotionOfAFiniteMotionStopsAtItsEnd) {
    const gr::Control walk = gr::PlayControlledAnimation(0.0f, Walk(), *m_instance);
    gr::SetControlLoopCount(walk, 2);
    SampleAt(1.75f);
    D3DXMATRIX identity, matrix;
    D3DXMatrixIdentity(&identity);
    gr::UpdateModelMatrix(*m_instance, 1.0f, identity, matrix);
    EXPECT_NEAR(matrix._42, 25.0f, kTolerance);
}

class SkinningTest : public ModelInstanceTest, public testing::WithParamInterface<gr::VertexLayout> {};

TEST_P(SkinningTest, QuadFollowsItsBonesByWeight) {
    const gr::VertexLayout layout = GetParam();
    const size_t stride = gr::GetVertexLayoutSize(layout);
    gr::PlayControlledAnimation(0.0f, Rotate(), *m_instance);
    SampleAt(1.0f);  // the arm turned 90 degrees about +z at (10, 0, 0)

    std::string error;
    const auto binding = gr::NewMeshBinding(Quad(), *Model().skeleton, error);
    const gr::MeshDeformerPtr deformer = gr::NewMeshDeformer(Quad(), layout);
    ASSERT_TRUE(binding && deformer);
    std::vector<float> out(4 * stride / sizeof(float), -1.0f);
    ASSERT_TRUE(gr::DeformVertices(*deformer, *binding, *m_world, out.data(), out.size() * sizeof(float)));

    // (x, y) on the arm goes to (10 - y, x - 10); vertex 2 is 0.75 arm and 0.25 root.
    const float expected[4][3] = {{0.0f, -5.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, {16.25f, 6.25f, 0.0f}, {5.0f, 10.0f, 0.0f}};
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const float* vertex = out.data() + v * stride / sizeof(float);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(vertex[i], expected[v][i], kTolerance);
        EXPECT_NEAR(vertex[3], 0.0f, kTolerance);  // the normal +z turns about +z: unchanged
        EXPECT_NEAR(vertex[4], 0.0f, kTolerance);
        EXPECT_NEAR(vertex[5], 1.0f, kTolerance);
        EXPECT_EQ(vertex[6], uv[v][0]);
        EXPECT_EQ(vertex[7], uv[v][1]);
        if (layout == gr::VertexLayout::PNT2) {
            EXPECT_EQ(vertex[8], 0.0f);  // the quad has no second set
            EXPECT_EQ(vertex[9], 0.0f);
        }
    }
}

TEST_P(SkinningTest, RefusesWhatItCannotWriteSafely) {
    const gr::VertexLayout layout = GetParam();
    std::string error;
    const auto binding = gr::NewMeshBinding(Quad(), *Model().skeleton, error);
    const gr::MeshDeformerPtr deformer = gr::NewMeshDeformer(Quad(), layout);
    const size_t bytes = 4 * gr::GetVertexLayoutSize(layout);
    std::vector<uint8_t> out(bytes, 0xAB);
    const std::vector<uint8_t> untouched = out;

    EXPECT_FALSE(gr::DeformVertices(*deformer, *binding, *m_world, out.data(), bytes - 1));
    const gr::WorldPosePtr small = gr::NewWorldPose(1);  // the arm is bone 1: outside this pose
    EXPECT_FALSE(gr::DeformVertices(*deformer, *binding, *small, out.data(), bytes));
    const auto shield = gr::NewMeshBinding(*Model().meshBindings[1].mesh, *Model().skeleton, error);
    EXPECT_FALSE(gr::DeformVertices(*deformer, *shield, *m_world, out.data(), bytes));
    EXPECT_EQ(out, untouched);

    EXPECT_FALSE(gr::NewMeshDeformer(*Model().meshBindings[1].mesh, layout));  // rigid: never deformed
    EXPECT_TRUE(gr::DeformVertices(*deformer, *binding, *m_world, out.data(), bytes));
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, SkinningTest, testing::Values(gr::VertexLayout::PNT332, gr::VertexLayout::PNT2),
                         [](const testing::TestParamInfo<gr::VertexLayout>& info) {
                             return info.param == gr::VertexLayout::PNT2 ? "PNT2" : "PNT";
                         });

TEST(PoseTest, BoneIndexesOutsideThePoseGiveNoMatrix) {
    EXPECT_FALSE(gr::NewWorldPose(0));
    EXPECT_FALSE(gr::NewLocalPose(-1));
    const gr::WorldPosePtr pose = gr::NewWorldPose(2);
    EXPECT_TRUE(gr::GetWorldPose4x4(*pose, 1));
    EXPECT_FALSE(gr::GetWorldPose4x4(*pose, 2));
    EXPECT_FALSE(gr::GetWorldPose4x4(*pose, -1));
    EXPECT_FALSE(gr::GetWorldPoseComposite4x4(*pose, 2));
}

}  // namespace
