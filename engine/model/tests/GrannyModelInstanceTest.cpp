// Model instances and the deform-buffer pool on a recording device: the pool's size classes, the
// skinned vertices an instance writes in its model's layout (into its own buffer or a lent one),
// rigid meshes riding on their bones, the bound box, sharing another instance's skeleton, links to
// a parent bone, the reduced model clock, how motions start, fade, cut, hold and carry over, root
// motion, and what the draw passes send to the device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModel.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/tests/ModelSceneFixture.h"

namespace {

using modeltest::Near;
using modeltest::PositionAt;

D3DXMATRIX Identity() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return identity;
}

// Deletes the instance at the end of the test.
struct InstanceDeleter {
    void operator()(CGrannyModelInstance* instance) const { CGrannyModelInstance::Delete(instance); }
};
using InstancePtr = std::unique_ptr<CGrannyModelInstance, InstanceDeleter>;

class GrannyModelInstanceTest : public modeltest::ModelSceneFixture {
protected:
    // An instance of model 0 of the file; a lent buffer or none (then its own).
    InstancePtr Build(const char* file, CGraphicVertexBuffer* lent = nullptr, CGrannyModelInstance** holder = nullptr) {
        InstancePtr instance(CGrannyModelInstance::New());
        instance->SetMainModelPointer(Thing(file)->GetModelPointer(0), lent, holder);
        return instance;
    }
    // Plays the file's first motion once, moves the instance's clock to `seconds` and deforms.
    void PlayRotateTo(CGrannyModelInstance& instance, float seconds, int32_t loops = 1) {
        instance.SetMotionPointer(Thing("obj/body.gr2")->GetMotionPointer(0), 0.0f, loops, 1.0f);
        instance.AdvanceTime(seconds);
        instance.UpdateModelClock(120);
        const D3DXMATRIX identity = Identity();
        instance.Deform(&identity);
    }
};

TEST_F(GrannyModelInstanceTest, TheDeformBufferPoolHandsOutBuffersBySizeClass) {
    const uint32_t idle[] = {40, 20, 20, 40, 0, 20, 0, 0, 0};
    for (uint32_t c = 0; c < 9; ++c) EXPECT_EQ(GetIdleDeformVertexBufferCount(c), idle[c]) << c;

    CGraphicVertexBuffer* empty = AcquireDeformVertexBuffer(0);
    EXPECT_EQ(AcquireDeformVertexBuffer(0), empty);
    EXPECT_TRUE(empty->IsEmpty());

    struct Case {
        uint32_t request, capacity, sizeClass;
        bool fromIdleList;
    };
    const Case cases[] = {{500, 500, 0, true}, {501, 1000, 1, true}, {4500, 4500, 8, false}, {4501, 5000, 9, false}};
    std::vector<CGraphicVertexBuffer*> buffers;
    for (const Case& c : cases) {
        const size_t created = Device().Count(D3DCall::CreateVertexBuffer);
        CGraphicVertexBuffer* buffer = AcquireDeformVertexBuffer(c.request);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetVertexCount(), c.capacity) << c.request;
        EXPECT_EQ(buffer->GetVertexStride(), 32u);
        EXPECT_EQ(buffer->GetFlexibleVertexFormat(), 0x112u);
        EXPECT_EQ(Device().Count(D3DCall::CreateVertexBuffer) - created, c.fromIdleList ? 0u : 1u) << c.request;
        buffers.push_back(buffer);
    }
    EXPECT_EQ(GetIdleDeformVertexBufferCount(0), 39u);

    // Classes up to 8 come back to their list; the 5000-vertex buffer is deleted.
    const UINT live = Device().LiveResourceCount();
    for (CGraphicVertexBuffer* buffer : buffers) ReleaseDeformVertexBuffer(buffer);
    ReleaseDeformVertexBuffer(empty);
    ReleaseDeformVertexBuffer(nullptr);
    EXPECT_EQ(Device().LiveResourceCount(), live - 1);
    EXPECT_EQ(GetIdleDeformVertexBufferCount(0), 40u);
    EXPECT_EQ(GetIdleDeformVertexBufferCount(8), 1u);
    EXPECT_EQ(AcquireDeformVertexBuffer(4001), buffers[2]) << "the idle 4500-vertex buffer of class 8";

    // Once the pool is gone, what comes back is deleted.
    CGraphicVertexBuffer* late = AcquireDeformVertexBuffer(100);
    DestroyDeformVertexBufferPool();
    EXPECT_EQ(GetIdleDeformVertexBufferCount(0), 0u);
    const UINT before = Device().LiveResourceCount();
    ReleaseDeformVertexBuffer(late);
    EXPECT_EQ(Device().LiveResourceCount(), before - 1);
    EXPECT_EQ(GetIdleDeformVertexBufferCount(0), 0u);
    ReleaseDeformVertexBuffer(buffers[2]);
}

TEST_F(GrannyModelInstanceTest, AFailedBufferIsLoggedHandedOutAndNeverKept) {
    DestroyDeformVertexBufferPool();
    CreateDeformVertexBufferPool();
    Device().Script().FailNext(D3DCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY);
    CGraphicVertexBuffer* buffer = AcquireDeformVertexBuffer(4600);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->IsEmpty());
    EXPECT_NE(Errors().find("NEW_ERROR"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find(": 5000(4600)"), std::string::npos) << Errors();
    ReleaseDeformVertexBuffer(buffer);
    EXPECT_EQ(GetIdleDeformVertexBufferCount(8), 0u);
}

// The quad's four vertices after the arm turned a quarter about +z: the two on the root stay,
// the one all on the arm swings round the arm's pivot (10, 0, 0), the one 3/4 on the arm moves
// 3/4 of the way.
TEST_F(GrannyModelInstanceTest, SkinsTheQuadInTheModelsLayout) {
    struct Case {
        const char* file;
        uint32_t stride;
    };
    for (const Case& c : {Case{"obj/body.gr2", 32u}, Case{"obj/character.gr2", 40u}}) {
        SCOPED_TRACE(c.file);
        InstancePtr instance = Build(c.file);
        CGraphicVertexBuffer* own = instance->GetDeformableVertexBuffer();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetVertexStride(), c.stride);
        EXPECT_EQ(own->GetVertexCount(), 4u);
        PlayRotateTo(*instance, 1.0f);
        const std::vector<uint8_t> bytes = modeltest::BufferBytes(instance->GetDeformableD3DVertexBuffer());
        ASSERT_EQ(bytes.size(), 4u * c.stride);
        EXPECT_TRUE(Near(PositionAt(bytes, c.stride, 0), {0.0f, -5.0f, 0.0f}));
        EXPECT_TRUE(Near(PositionAt(bytes, c.stride, 1), {0.0f, 5.0f, 0.0f}));
        EXPECT_TRUE(Near(PositionAt(bytes, c.stride, 2), {16.25f, 6.25f, 0.0f}));
        EXPECT_TRUE(Near(PositionAt(bytes, c.stride, 3), {5.0f, 10.0f, 0.0f}));
    }
}

TEST_F(GrannyModelInstanceTest, ALentBufferIsLockedForTheBytesOfTheModelsLayoutAndDrawnAtItsStride) {
    CGrannyModel* model = Thing("obj/character.gr2")->GetModelPointer(0);
    ASSERT_EQ(model->GetVertexStride(), 40u);
    EXPECT_EQ(DeformBufferVertexCount(*model), 5u) << "four 40-byte vertices fill five 32-byte ones";
    CGraphicVertexBuffer* lent = AcquireDeformVertexBuffer(DeformBufferVertexCount(*model));
    InstancePtr instance = Build("obj/character.gr2", lent);
    EXPECT_EQ(instance->GetDeformableVertexBuffer(), lent);
    PlayRotateTo(*instance, 1.0f);
    const RecordedCall* lock = Device().Last(D3DCall::Lock);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->object, lent->GetD3DVertexBuffer());
    EXPECT_EQ(lock->Arg(0), 0u);
    EXPECT_EQ(lock->Arg(1), 160u);
    const std::vector<uint8_t> bytes = modeltest::BufferBytes(lent->GetD3DVertexBuffer());
    EXPECT_TRUE(Near(PositionAt(bytes, 40, 3), {5.0f, 10.0f, 0.0f}));

    // The first pass: the lent buffer, then the static one, both at 40 bytes; the shield and the
    // decal's first group are its only groups (the skin has an opacity texture, so the quad, the
    // ground and the decal's second group are blend groups).
    Device().ClearCalls();
    CGraphicBase::ResetFaceCount();
    ASSERT_TRUE(CStateManager::Instance().BeginScene());
    instance->RenderWithOneTexture();
    CStateManager::Instance().EndScene();
    std::vector<const RecordedCall*> streams = Device().CallsOf(D3DCall::SetStreamSource);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->object, lent->GetD3DVertexBuffer());
    EXPECT_EQ(streams[1]->object, model->GetD3DVertexBuffer());
    for (const RecordedCall* stream : streams) EXPECT_EQ(stream->Arg(1), 40u);
    EXPECT_EQ(Device().State().vertexShader, CGraphicBase::PNT2StreamShader);
    EXPECT_EQ(Device().Count(D3DCall::DrawIndexedPrimitive), 2u);
    EXPECT_EQ(CGraphicBase::GetFaceCount(), 2u + 1u);

    // The second pass draws the skinned quad out of the lent buffer at the model's stride.
    Device().ClearCalls();
    ASSERT_TRUE(CStateManager::Instance().BeginScene());
    instance->RenderWithTwoTexture();
    CStateManager::Instance().EndScene();
    const std::vector<const RecordedCall*> draws = Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 3u);
    for (const RecordedCall* draw : draws) EXPECT_EQ(draw->result, D3D_OK);
    EXPECT_EQ(draws[0]->stride, 40u);
    const std::vector<BYTE>& quad = draws[0]->vertices;
    ASSERT_EQ(quad.size(), 6u * 40u);  // two triangles, each index repeating its vertex
    bool swung = false;
    for (size_t i = 0; i < 6; ++i) swung = swung || Near(PositionAt(quad, 40, i), {5.0f, 10.0f, 0.0f});
    EXPECT_TRUE(swung) << "the quad's arm vertex as skinned";
    ReleaseDeformVertexBuffer(lent);
}

TEST_F(GrannyModelInstanceTest, ARigidModelDrawsOnlyItsStaticBufferAndStillPlacesItsMeshes) {
    InstancePtr instance = Build("obj/hall.gr2");
    EXPECT_EQ(instance->GetDeformableVertexBuffer(), nullptr);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 100.0f, 200.0f, 5.0f);
    instance->Deform(&world);
    ASSERT_NE(instance->GetMeshMatrixPointer(0), nullptr);
    EXPECT_EQ(*instance->GetMeshMatrixPointer(0), world);

    Device().ClearCalls();
    ASSERT_TRUE(CStateManager::Instance().BeginScene());
    instance->RenderWithOneTexture();
    CStateManager::Instance().EndScene();
    ASSERT_EQ(Device().Count(D3DCall::SetStreamSource), 1u);
    EXPECT_EQ(Device().Last(D3DCall::SetStreamSource)->Arg(1), 32u);
    EXPECT_EQ(Device().Count(D3DCall::DrawIndexedPrimitive), 1u);
    EXPECT_EQ(D3DXMATRIX(Device().Last(D3DCall::DrawIndexedPrimitive)->state->transforms.at(D3DTS_WORLD)), world);
}

TEST_F(GrannyModelInstanceTest, RigidMeshesRideOnTheirFirstBoneAndTheBoxFollowsTheBones) {
    InstancePtr instance = Build("obj/body.gr2");
    const D3DXMATRIX identity = Identity();
    instance->Deform(&identity);
    D3DXVECTOR3 min, max;
    instance->GetBoundBox(&min, &max);
    EXPECT_TRUE(Near(min, {-2.0f, -5.0f, 0.0f}));
    EXPECT_TRUE(Near(max, {20.0f, 5.0f, 1.0f}));

    PlayRotateTo(*instance, 1.0f);
    // Mesh 1 (shield) on the root stays; mesh 2 (decal) turns with the arm.
    EXPECT_EQ(*instance->GetMeshMatrixPointer(1), identity);
    D3DXVECTOR3 moved;
    const D3DXVECTOR3 decalCorner(2.0f, -1.0f, 0.5f);
    D3DXVec3TransformCoord(&moved, &decalCorner, instance->GetMeshMatrixPointer(2));
    EXPECT_TRUE(Near(moved, {11.0f, -8.0f, 0.5f}));
    instance->GetBoundBox(&min, &max);
    EXPECT_TRUE(Near(min, {-2.0f, -5.0f, 0.0f}));
    EXPECT_TRUE(Near(max, {20.0f, 10.0f, 1.0f}));

    // Without a runtime instance the box is left alone.
    InstancePtr unbuilt(CGrannyModelInstance::New());
    D3DXVECTOR3 untouched(1.0f, 2.0f, 3.0f);
    unbuilt->GetBoundBox(&untouched, &max);
    EXPECT_TRUE(Near(untouched, {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(unbuilt->IsEmpty());
}

TEST_F(GrannyModelInstanceTest, ASharingInstanceNeverSamplesOrPlaysAndFollowsItsOwnersPose) {
    InstancePtr body = Build("obj/body.gr2");
    CGrannyModelInstance* holder = body.get();
    InstancePtr hair = Build("obj/hair.gr2", nullptr, &holder);
    EXPECT_FALSE(hair->HasOwnSkeleton());
    EXPECT_NE(Errors().find("has no bone ponytail"), std::string::npos) << "bound to the body, one name is missing";
    hair->SetMotionPointer(Thing("obj/body.gr2")->GetMotionPointer(0), 0.0f, 1, 1.0f);
    EXPECT_FALSE(hair->GetControl());

    PlayRotateTo(*body, 1.0f);
    const D3DXMATRIX identity = Identity();
    hair->Deform(&identity);
    EXPECT_EQ(hair->GetWorldPose(), body->GetWorldPose());
    // Half on the arm (turned), half on the root (bone 0 in place of the missing name).
    const std::vector<uint8_t> bytes = modeltest::BufferBytes(hair->GetDeformableD3DVertexBuffer());
    EXPECT_TRUE(Near(PositionAt(bytes, 32, 2), {11.0f, 1.0f, 3.0f}));

    // An owner that goes leaves the sharer without a pose.
    holder = nullptr;
    EXPECT_EQ(hair->GetWorldPose(), nullptr);
    hair->Deform(&identity);
}

TEST_F(GrannyModelInstanceTest, ALinkedInstanceStartsFromItsParentsBone) {
    InstancePtr body = Build("obj/body.gr2");
    InstancePtr sword = Build("obj/sword.gr2");
    sword->SetParentModelInstance(body.get(), "no such bone");
    EXPECT_EQ(sword->GetParentModelInstance(), nullptr);
    sword->SetParentModelInstance(body.get(), "ARM");
    EXPECT_EQ(sword->GetParentModelInstance(), body.get());

    PlayRotateTo(*body, 1.0f);
    const D3DXMATRIX identity = Identity();
    sword->Deform(&identity);
    ASSERT_NE(sword->GetBoneMatrixPointer(0), nullptr);
    EXPECT_EQ(*sword->GetBoneMatrixPointer(0), *body->GetBoneMatrixPointer(1));
    EXPECT_EQ(sword->GetBoneMatrixPointer(1), nullptr);
}

TEST_F(GrannyModelInstanceTest, AReducedRateMovesTheClockOnlyAtANewStep) {
    InstancePtr instance = Build("obj/body.gr2");
    const gr::ModelInstance& runtime = *instance->GetGrannyModelInstance();
    struct Step {
        float localTime, clock;
    };
    // Rate 30: steps of four ticks; ticks 1, 2 and 3 are not past the step and all set the clock.
    for (const Step& step : {Step{0.010f, 0.010f}, Step{0.020f, 0.020f}, Step{0.030f, 0.030f}, Step{0.040f, 0.040f},
                             Step{0.045f, 0.040f}, Step{0.070f, 0.070f}}) {
        instance->SetLocalTime(step.localTime);
        instance->UpdateModelClock(30);
        EXPECT_FLOAT_EQ(gr::GetModelClock(runtime), step.clock) << step.localTime;
    }
    instance->SetLocalTime(0.5f);
    instance->UpdateModelClock(0);
    EXPECT_FLOAT_EQ(gr::GetModelClock(runtime), 0.070f) << "rate 0 never sets the clock";
    instance->UpdateModelClock(1000);
    EXPECT_FLOAT_EQ(gr::GetModelClock(runtime), 0.5f) << "a rate above 120 sets it every time";
}

TEST_F(GrannyModelInstanceTest, MotionsStartFadeAndCut) {
    InstancePtr instance = Build("obj/body.gr2");
    const CGrannyMotion* rotate = Thing("obj/body.gr2")->GetMotionPointer(0);
    const CGrannyMotion* walk = Thing("obj/walk.gr2")->GetMotionPointer(0);
    const gr::ModelInstance& runtime = *instance->GetGrannyModelInstance();

    // A cut with nothing playing starts 0.3 s into the motion.
    instance->ChangeMotionPointer(rotate, 0, 1.0f);
    const gr::Control cut = instance->GetControl();
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(cut), 0.3f);
    EXPECT_EQ(gr::GetControlLoopCount(cut), 0);

    // A fade over 0.5 s: both weigh half way through; the old one is freed once it has ended.
    instance->SetMotionPointer(walk, 0.5f, 0, 1.0f);
    const gr::Control fading = instance->GetControl();
    EXPECT_EQ(gr::GetModelControlCount(runtime), 2u);
    instance->SetLocalTime(0.25f);
    instance->UpdateModelClock(120);
    EXPECT_NEAR(gr::GetControlEffectiveWeight(cut), 0.5f, 1e-4f);
    EXPECT_NEAR(gr::GetControlEffectiveWeight(fading), 0.5f, 1e-4f);
    instance->SetLocalTime(0.6f);
    instance->UpdateModelClock(120);
    const D3DXMATRIX identity = Identity();
    instance->Deform(&identity);
    EXPECT_EQ(gr::GetModelControlCount(runtime), 1u);
    EXPECT_TRUE(gr::ControlIsComplete(cut)) << "a freed control's handle reads as complete";

    // A fade of 0 ends the playing motion at once; the new one weighs fully from the start.
    instance->SetMotionPointer(rotate, 0.0f, 1, 1.0f);
    EXPECT_EQ(gr::GetModelControlCount(runtime), 1u);
    EXPECT_FLOAT_EQ(gr::GetControlEffectiveWeight(instance->GetControl()), 1.0f);
    EXPECT_TRUE(instance->IsMotionPlaying());
}

TEST_F(GrannyModelInstanceTest, AMotionPlayedOnceHoldsItsLastFrameAndCarriesOver) {
    InstancePtr first = Build("obj/body.gr2");
    PlayRotateTo(*first, 3.0f);  // long past its one second
    EXPECT_TRUE(first->IsMotionPlaying()) << "a finished motion holds its last frame until replaced";
    const std::vector<uint8_t> held = modeltest::BufferBytes(first->GetDeformableD3DVertexBuffer());
    EXPECT_TRUE(Near(PositionAt(held, 32, 3), {5.0f, 10.0f, 0.0f}));

    // Another instance takes the motion over at its clock; the source's control is freed.
    InstancePtr second = Build("obj/body.gr2");
    const gr::Control source = first->GetControl();
    second->CopyMotion(first.get(), true);
    EXPECT_FALSE(first->GetControl());
    EXPECT_TRUE(gr::ControlIsComplete(source));
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(second->GetControl()), 3.0f);
    second->UpdateModelClock(120);
    const D3DXMATRIX identity = Identity();
    second->Deform(&identity);
    EXPECT_TRUE(
        Near(PositionAt(modeltest::BufferBytes(second->GetDeformableD3DVertexBuffer()), 32, 3), {5.0f, 10.0f, 0.0f}));

    // Nothing plays on the first any more: copying from it changes nothing.
    const gr::Control kept = second->GetControl();
    second->CopyMotion(first.get(), true);
    EXPECT_EQ(second->GetControl(), kept);

    // The end of a looping motion: its raw clock at one loop's length.
    first->SetMotionPointer(Thing("obj/body.gr2")->GetMotionPointer(0), 0.0f, 0, 1.0f);
    first->SetMotionAtEnd();
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(first->GetControl()), 1.0f);
}

TEST_F(GrannyModelInstanceTest, RootMotionTurnsTheWalkIntoTheMatrixAndWithoutAnInstanceIsLogged) {
    InstancePtr instance = Build("obj/body.gr2");
    instance->SetMotionPointer(Thing("obj/walk.gr2")->GetMotionPointer(0), 0.0f, 0, 1.0f);
    D3DXMATRIX matrix;
    D3DXMatrixRotationZ(&matrix, D3DX_PI / 2);
    instance->UpdateTransform(&matrix, 0.5f);
    EXPECT_TRUE(Near(D3DXVECTOR3(matrix._41, matrix._42, matrix._43), {-50.0f, 0.0f, 0.0f}));

    InstancePtr unbuilt(CGrannyModelInstance::New());
    unbuilt->UpdateTransform(&matrix, 0.5f);
    EXPECT_NE(Errors().find("CGrannyModelIstance::UpdateTransform - m_pgrnModelInstance = NULL"), std::string::npos);
}

TEST_F(GrannyModelInstanceTest, ABufferThatWillNotLockIsLoggedAndKeepsItsVertices) {
    InstancePtr instance = Build("obj/body.gr2");
    Device().Script().FailNext(D3DCall::Lock, D3DERR_INVALIDCALL);
    const D3DXMATRIX identity = Identity();
    instance->Deform(&identity);
    EXPECT_NE(Errors().find("GRANNY DEFORM DYNAMIC BUFFER LOCK ERROR"), std::string::npos);

    // A lent buffer too small for the model is refused the same way, never overrun.
    CGraphicVertexBuffer* small = AcquireDeformVertexBuffer(2);
    InstancePtr crowd = Build("obj/crowd.gr2", small);
    const size_t locks = Device().Count(D3DCall::Lock);
    crowd->Deform(&identity);
    EXPECT_EQ(Device().Count(D3DCall::Lock), locks);
    ReleaseDeformVertexBuffer(small);
}

}  // namespace
