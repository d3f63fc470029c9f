// Thing instances on a recording device: parts built from model-file slots (a body, hair sharing
// its skeleton, a sword on the arm), motions by key, the clock with its delay, the level choice
// from the camera, which matrix each part deforms with, the render passes before and after the
// first deform, boxes and spheres, root motion, picking, the log lines of bad indexes, and the
// pool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "engine/model/tests/ModelSceneFixture.h"

namespace {

using modeltest::Near;

// Motion keys used by the character. ROTATE reuses the body file, WALK has its own file, and STILL
// points at obj/still.gr2, which the first test expects to play nothing.
enum : uint32_t { MOTION_ROTATE = 1, MOTION_WALK = 2, MOTION_STILL = 3 };

// Instances go back through CGraphicThingInstance::Delete instead of plain delete. The pool test
// depends on this: the next New must return the same address.
struct ThingDeleter {
    void operator()(CGraphicThingInstance* instance) const { CGraphicThingInstance::Delete(instance); }
};
using ThingPtr = std::unique_ptr<CGraphicThingInstance, ThingDeleter>;

// Shows what slot 15 fills.
class BoxProbe : public CGraphicThingInstance {
public:
    // Reads the protected members filled by UpdateTransformedBoundBox. The box test reads corner
    // indexes 1 and 7 of the eight corners.
    const D3DXVECTOR4& Corner(int i) const { return m_transformedBoundBoxCorners[i]; }
    const D3DXVECTOR3& WorldMin() const { return m_worldBoxMin; }
    const D3DXVECTOR3& WorldMax() const { return m_worldBoxMax; }
    const D3DXVECTOR3& LocalMin() const { return m_localBoxMin; }
};

// The fixture supplies Thing(), Device(), Errors(), AdvanceClock() and the m_cameras and m_manager
// members used below.
class GraphicThingInstanceTest : public modeltest::ModelSceneFixture {
protected:
    // Body (part 0), hair sharing its skeleton (part 1) and a sword on its arm (part 2).
    ThingPtr Character() {
        ThingPtr thing(CGraphicThingInstance::New());
        BuildCharacter(*thing);
        return thing;
    }
    // Takes a reference so the stack-built BoxProbe can be filled the same way as a pooled
    // instance. Slots are reserved and registered before parts are set. The fourth argument of the
    // hair's SetModelInstance names part 0 as the skeleton it shares. The sword is then attached
    // to part 0's "arm" bone.
    void BuildCharacter(CGraphicThingInstance& character) {
        CGraphicThingInstance* thing = &character;
        thing->ReserveModelThing(3);
        thing->RegisterModelThing(0, Thing("obj/body.gr2"));
        thing->RegisterModelThing(1, Thing("obj/hair.gr2"));
        thing->RegisterModelThing(2, Thing("obj/sword.gr2"));
        thing->ReserveModelInstance(3);
        EXPECT_TRUE(thing->SetModelInstance(0, 0, 0));
        EXPECT_TRUE(thing->SetModelInstance(1, 1, 0, 0));
        EXPECT_TRUE(thing->SetModelInstance(2, 2, 0));
        thing->AttachModelInstance(0, "arm", 2);
        thing->RegisterMotionThing(MOTION_ROTATE, Thing("obj/body.gr2"));
        thing->RegisterMotionThing(MOTION_WALK, Thing("obj/walk.gr2"));
        thing->RegisterMotionThing(MOTION_STILL, Thing("obj/still.gr2"));
    }
    // `parts` parts of the floor, from `slots` slots.
    ThingPtr Floors(int32_t slots, int32_t parts) {
        ThingPtr thing(CGraphicThingInstance::New());
        thing->ReserveModelThing(slots);
        for (int32_t slot = 0; slot < slots; ++slot) thing->RegisterModelThing(slot, Thing("obj/hall.gr2"));
        thing->ReserveModelInstance(parts);
        for (int32_t part = 0; part < parts; ++part) EXPECT_TRUE(thing->SetModelInstance(part, 0, 0));
        return thing;
    }
    // The model instance that the part's LOD controller is using at its current level.
    static const CGrannyModelInstance& Current(const CGraphicThingInstance& thing, int32_t part) {
        return *thing.GetLODControllerPointer(part)->GetModelIntance();
    }
    // Clears the device call log, runs one pass inside a single begin/end scene, and counts the
    // indexed draws it issued.
    size_t Draws(CGraphicThingInstance& thing, void (*pass)(CGraphicThingInstance&)) {
        Device().ClearCalls();
        EXPECT_TRUE(CStateManager::Instance().BeginScene());
        pass(thing);
        CStateManager::Instance().EndScene();
        return Device().Count(D3DCall::DrawIndexedPrimitive);
    }
};

TEST_F(GraphicThingInstanceTest, MotionsAreKeptByKeyAndPlayOnEveryPart) {
    ThingPtr thing = Character();
    EXPECT_EQ(thing->GetType(), 0xADF21F13u);
    EXPECT_TRUE(thing->IsMotionRegistered(MOTION_WALK));
    EXPECT_FALSE(thing->IsMotionThing(99));

    // A second registration under a key keeps the first.
    thing->RegisterMotionThing(MOTION_WALK, Thing("obj/body.gr2"));
    CGraphicThing* kept = nullptr;
    ASSERT_TRUE(thing->GetMotionThing(MOTION_WALK, &kept));
    EXPECT_EQ(kept, Thing("obj/walk.gr2"));
    EXPECT_FALSE(thing->GetMotionThingPointer(99, &kept));

    // A file without animations and an unknown key play nothing.
    EXPECT_FALSE(thing->SetMotion(MOTION_STILL, 0.1f, 0, 1.0f));
    EXPECT_FALSE(thing->ChangeMotion(99, 0, 1.0f));
    for (int32_t part = 0; part < 3; ++part) EXPECT_FALSE(Current(*thing, part).GetControl()) << part;

    // The owners of a skeleton play; the hair shows the body's pose and plays nothing.
    ASSERT_TRUE(thing->SetMotion(MOTION_ROTATE, 0.0f, 1, 1.0f));
    EXPECT_TRUE(Current(*thing, 0).IsMotionPlaying());
    EXPECT_FALSE(Current(*thing, 1).GetControl());
    EXPECT_TRUE(Current(*thing, 2).IsMotionPlaying());
    ASSERT_TRUE(thing->SetMotionDirect(MOTION_WALK, 0, 1.0f));
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(Current(*thing, 0).GetControl()), 0.3f);

    // SetEndStopMotion moves part 0's raw clock from 0.3 to 1.0.
    thing->SetEndStopMotion();
    EXPECT_FLOAT_EQ(gr::GetControlRawLocalClock(Current(*thing, 0).GetControl()), 1.0f);
}

TEST_F(GraphicThingInstanceTest, TheDelaySwallowsTimeBeforeTheClockMoves) {
    ThingPtr thing = Character();
    // Each update advances the clock by 0.2 s, and the delay of 0.5 s is used up first. The steps
    // trace as follows: 0.3 s of delay is left and the time stays 0; then 0.1 s is left and the
    // time stays 0; then only 0.1 s of the step is left over, so the time is 0.1; then a full step
    // gives 0.3.
    thing->SetMotionDelay(0.5f);
    const float expected[] = {0.0f, 0.0f, 0.1f, 0.3f};
    for (float localTime : expected) {
        AdvanceClock(200);
        thing->Update();
        EXPECT_NEAR(thing->GetLocalTime(), localTime, 1e-5f);
        EXPECT_NEAR(Current(*thing, 0).GetLocalTime(), localTime, 1e-5f) << "the parts move with it";
    }
    // The last step had no delay left to take, so the whole 0.2 s counts as elapsed.
    EXPECT_NEAR(thing->GetSecondElapsed(), 0.2f, 1e-5f);
    // 0.03 moved a quarter of the way to 0, 0, 0.1 and 0.2 in turn.
    float average = 0.03f;
    // Each step moves the average a quarter of the way toward that step's elapsed time: 0.03 →
    // 0.0225 → 0.016875 → 0.03765625 → about 0.07824.
    for (float elapsed : {0.0f, 0.0f, 0.1f, 0.2f}) average += (elapsed - average) * 0.25f;
    EXPECT_NEAR(thing->GetSmoothedFrameTime(), average, 1e-5f);

    // SetLocalTime and ResetLocalTime reach every part, shown here on the sword, part 2.
    thing->SetLocalTime(2.0f);
    EXPECT_FLOAT_EQ(Current(*thing, 2).GetLocalTime(), 2.0f);
    thing->ResetLocalTime();
    EXPECT_FLOAT_EQ(thing->GetLocalTime(), 0.0f);
    EXPECT_FLOAT_EQ(Current(*thing, 2).GetLocalTime(), 0.0f);
}

TEST_F(GraphicThingInstanceTest, EveryPartChoosesItsLevelFromTheCurrentCamera) {
    ThingPtr thing(CGraphicThingInstance::New());
    thing->ReserveModelThing(1);
    // Appending to slot 0 four times gives that one part four LOD levels.
    for (int level = 0; level < 4; ++level) thing->AppendModelThing(0, Thing("obj/body.gr2"));
    thing->ReserveModelInstance(1);
    ASSERT_TRUE(thing->SetModelInstance(0, 0, 0));
    ASSERT_EQ(thing->GetLODControllerPointer(0)->GetLevelCount(), 4u);
    thing->SetPosition(100.0f, 0.0f, 0.0f);

    // The target 800 away in the ground plane (its height does not count), the eye 1000 away.
    m_cameras->GetCurrentCamera()->SetViewParams({100.0f, 0.0f, 1000.0f}, {100.0f, 800.0f, 500.0f}, {0, 0, 1});
    thing->UpdateLODLevel();
    EXPECT_EQ(thing->GetLODControllerPointer(0)->GetLODLevel(), 2u);

    // Camera 9 is never set up, so there is no current camera. UpdateLODLevel only logs the error.
    m_cameras->SetCurrentCamera(9);
    thing->UpdateLODLevel();
    EXPECT_NE(Errors().find("CGraphicThingInstance::UpdateLODLevel - GetCurrentCamera() == NULL"), std::string::npos);
}

// With one slot, all six parts deform with the scaled transform. With two slots, only part 5 does
// and the rest use the plain transform.
TEST_F(GraphicThingInstanceTest, OneSlotDeformsEveryPartScaledAndSeveralOnlyPartFive) {
    for (int32_t slots : {1, 2}) {
        SCOPED_TRACE(slots);
        ThingPtr thing = Floors(slots, 6);
        thing->SetPosition(10.0f, 20.0f, 0.0f);
        thing->SetScale(2.0f, 2.0f, 2.0f, true);
        thing->Transform();
        // The scale of 2 must make the two matrices differ. Otherwise the comparison below could
        // not tell which matrix a part received.
        ASSERT_NE(thing->GetTransform(), thing->GetScaledTransform());
        thing->Deform();
        for (int32_t part = 0; part < 6; ++part) {
            const bool scaled = slots == 1 || part == 5;
            EXPECT_EQ(*Current(*thing, part).GetMeshMatrixPointer(0),
                      scaled ? thing->GetScaledTransform() : thing->GetTransform())
                << part;
        }
    }
}

TEST_F(GraphicThingInstanceTest, UntilTheFirstDeformOnlyTheShadowAndBlockerPassesDraw) {
    ThingPtr thing = Floors(1, 1);
    // The ray starts 100 above the floor at z 0 and points straight down. Before the first Deform
    // it hits nothing.
    CGraphicBase::PickRayOrigin = D3DXVECTOR3(0.0f, 0.0f, 100.0f);
    CGraphicBase::PickRayDirection = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    float u = 0.0f, v = 0.0f, distance = 0.0f;
    EXPECT_FALSE(thing->Intersect(&u, &v, &distance));

    using Pass = void (*)(CGraphicThingInstance&);
    const Pass main[] = {[](CGraphicThingInstance& t) { t.Render(); },
                         [](CGraphicThingInstance& t) { t.BlendRender(); },
                         [](CGraphicThingInstance& t) { t.RenderToShadowMap(); }};
    const Pass always[] = {[](CGraphicThingInstance& t) { t.RenderShadow(); },
                           [](CGraphicThingInstance& t) { t.RenderPCBlocker(); }};
    // Render, BlendRender and RenderToShadowMap draw nothing until the first Deform. The shadow
    // and blocker passes already draw one primitive each.
    for (Pass pass : main) EXPECT_EQ(Draws(*thing, pass), 0u);
    for (Pass pass : always) EXPECT_EQ(Draws(*thing, pass), 1u);

    thing->Deform();
    // After Deform, the main, first and shadow-map passes each draw once. The ray now meets the
    // floor 100 below its origin.
    EXPECT_EQ(Draws(*thing, main[0]), 1u);
    EXPECT_EQ(Draws(*thing, [](CGraphicThingInstance& t) { t.RenderFirstPass(); }), 1u);
    EXPECT_EQ(Draws(*thing, main[2]), 1u);
    EXPECT_FALSE(thing->HaveBlendThing());
    ASSERT_TRUE(thing->Intersect(&u, &v, &distance));
    EXPECT_NEAR(distance, 100.0f, 1e-3f);

    // A hidden thing is not picked.
    thing->Hide();
    EXPECT_FALSE(thing->Intersect(&u, &v, &distance));
}

TEST_F(GraphicThingInstanceTest, TheBoxEnclosesBodyHairAndTheSwordInTheHand) {
    // A stack object, not taken from the pool, so it needs no deleter.
    BoxProbe probe;
    BuildCharacter(probe);
    BoxProbe* thing = &probe;
    thing->SetPosition(1000.0f, 0.0f, 0.0f);
    thing->Transform();
    thing->Deform();
    D3DXVECTOR3 min, max;
    // Written in the model's own space, so the position of 1000 along x does not appear in it.
    thing->GetBoundBox(&min, &max);
    // Body (-2, -5, 0)-(20, 5, 1); the hair's ponytail rides on the root (0, 0, -2); the sword
    // stands 30 high on the arm. In the model's own space, whatever the position.
    EXPECT_TRUE(Near(min, {-2.0f, -5.0f, -2.0f}));
    EXPECT_TRUE(Near(max, {20.0f, 5.0f, 30.0f}));
    // A height of 1 matches the body's own z extent of 0 to 1, not the combined box's -2 to 30.
    EXPECT_FLOAT_EQ(thing->GetBoundBoxHeight(), 1.0f);
    // The sword's box starts at x 9. It sits on the arm bone, whose translation along x is 10.
    ASSERT_TRUE(thing->GetModelBoundBox(2, &min, &max));
    EXPECT_TRUE(Near(min, {9.0f, 0.0f, 0.0f}));

    // Bad parts: false; a valid part without an instance also resets the box.
    EXPECT_FALSE(thing->GetModelInstanceBoundBox(3, &min, &max));
    const D3DXMATRIX* bone = nullptr;
    // Part 5 does not exist, and index 7 is past the body's bones. Both calls return false.
    EXPECT_FALSE(thing->GetBoneMatrix(5, 0, &bone));
    int32_t index = -1;
    ASSERT_TRUE(thing->FindBoneIndex(0, "arm", &index));
    ASSERT_TRUE(thing->GetBoneMatrix(0, index, &bone));
    EXPECT_FLOAT_EQ(bone->_41, 10.0f);
    EXPECT_FALSE(thing->GetBoneMatrix(0, 7, &bone));
    // The hair has no control of its own but still reads the shared body pose.
    EXPECT_TRUE(thing->GetCompositeBoneMatrix(1, 0, &bone)) << "the hair reads the body's pose";

    // The eight corners and the world box around them, moved by the world matrix (turned a
    // quarter about z, then 1000 along x).
    thing->SetRotation(90.0f);
    thing->Transform();
    thing->UpdateTransformedBoundBox();
    EXPECT_TRUE(Near(thing->LocalMin(), {-2.0f, -5.0f, -2.0f}));
    EXPECT_TRUE(Near(D3DXVECTOR3(thing->Corner(1).x, thing->Corner(1).y, thing->Corner(1).z), {995.0f, -2.0f, -2.0f}));
    // Corners are points, so w stays 1.
    EXPECT_FLOAT_EQ(thing->Corner(7).w, 1.0f);
    EXPECT_TRUE(Near(thing->WorldMin(), {995.0f, -2.0f, -2.0f}));
    EXPECT_TRUE(Near(thing->WorldMax(), {1005.0f, 20.0f, 30.0f}));
}

// Slot 16 leaves the stored centre in the model's space, so slot 3 moves it by the world matrix
// once, however often slot 16 ran.
TEST_F(GraphicThingInstanceTest, TheCullingSphereMovesThePartZeroCentreOnce) {
    ThingPtr thing = Character();
    thing->SetPosition(1000.0f, 0.0f, 0.0f);
    thing->Transform();
    thing->Deform();
    D3DXVECTOR3 min, max, centre;
    float radius = 0.0f;
    // Run twice to show that repeated calls do not move the centre again. GetBoundingBox covers
    // part 0 only, so z spans just 0 to 1. The box centre (9, 0, 0.5) plus the position gives
    // (1009, 0, 0.5).
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(thing->GetBoundingBox(&min, &max));
        EXPECT_TRUE(Near(min, {-2.0f, -5.0f, 0.0f}));
        EXPECT_TRUE(Near(max, {20.0f, 5.0f, 1.0f}));
        thing->GetBoundingSphere(centre, radius);
        EXPECT_TRUE(Near(centre, {1009.0f, 0.0f, 0.5f})) << i;
    }
    // The radius is half the body box's diagonal plus 50: sqrt(22² + 10² + 1²) / 2 + 50 ≈ 62.09.
    const D3DXVECTOR3 diagonal(22.0f, 10.0f, 1.0f);
    EXPECT_NEAR(radius, D3DXVec3Length(&diagonal) / 2 + 50.0f, 1e-3f);

    // The radius is computed once; the centre follows the object.
    thing->SetPosition(0.0f, 500.0f, 0.0f);
    thing->Transform();
    thing->GetBoundingSphere(centre, radius);
    EXPECT_TRUE(Near(centre, {9.0f, 500.0f, 0.5f}));
}

TEST_F(GraphicThingInstanceTest, RootMovementOfTheWalkTurnsWithTheMatrix) {
    ThingPtr thing = Character();
    ASSERT_TRUE(thing->SetMotion(MOTION_WALK, 0.0f, 0, 1.0f));
    D3DXMATRIX matrix;
    D3DXMatrixIdentity(&matrix);
    // The matrix is both input and output. A quarter second of the walk gives 25 along y. Half a
    // second under a half turn about z gives -50, so the movement is turned by the matrix passed
    // in.
    thing->GetRootMovement(&matrix, 0.25f, 0);
    EXPECT_TRUE(Near(D3DXVECTOR3(matrix._41, matrix._42, matrix._43), {0.0f, 25.0f, 0.0f}));
    D3DXMatrixRotationZ(&matrix, D3DX_PI);
    thing->GetRootMovement(&matrix, 0.5f, 0);
    EXPECT_TRUE(Near(D3DXVECTOR3(matrix._41, matrix._42, matrix._43), {0.0f, -50.0f, 0.0f}));
    D3DXMatrixIdentity(&matrix);
    // Part 7 is out of range, so the identity matrix comes back unchanged.
    thing->GetRootMovement(&matrix, 0.5f, 7);
    EXPECT_FLOAT_EQ(matrix._42, 0.0f) << "a bad part changes nothing";
}

TEST_F(GraphicThingInstanceTest, BadIndexesAreLoggedWithEmptyNamesForMissingFiles) {
    // Seven parts, so part 7 is the first index out of range. The log line includes the image's
    // file name with backslashes.
    ThingPtr thing = Floors(1, 7);
    auto* image = static_cast<CGraphicImage*>(m_manager->GetResourcePointer("obj/skin.dds"));
    thing->SetMaterialImagePointer(7, "floor.dds", image);
    EXPECT_NE(Errors().find("CGraphicThingInstance::SetMaterialImagePointer(ePart(7)<uPartCount(7), "
                            "c_szImageName=floor.dds, pImage=obj\\skin.dds) - ePart OUT OF RANGE"),
              std::string::npos)
        << Errors();
    // A null image logs an empty name after pImage=. The same holds for the null model thing
    // registered below.
    thing->SetMaterialImagePointer(-1, "floor.dds", nullptr);
    EXPECT_NE(Errors().find("c_szImageName=floor.dds, pImage=) - ePart OUT OF RANGE"), std::string::npos);
    thing->RegisterModelThing(4, nullptr);
    EXPECT_NE(Errors().find("CGraphicThingInstance::RegisterModelThing(iModelThing=4, pModelThing=)"),
              std::string::npos);
    thing->SetSpecularInfo(9, nullptr, true, 1.0f);
    EXPECT_NE(Errors().find("SetSpecularInfo(ePart(9)<uPartCount(7)) - ePart OUT OF RANGE"), std::string::npos);
    // Only slot 0 exists, so slot 3 is refused. Skeleton part 8 and source part 9 are out of range
    // as well.
    EXPECT_FALSE(thing->SetModelInstance(0, 3, 0));
    EXPECT_NE(Errors().find("SetModelInstance(iDstModelInstance=0, pModelThing=3, iSrcModel=0)"), std::string::npos);
    EXPECT_FALSE(thing->SetModelInstance(0, 0, 0, 8));
    EXPECT_NE(Errors().find("SetModelInstanceByOtherSkeletonInstance(iSkelInstance=8"), std::string::npos);
    thing->AttachModelInstance(0, "root", 9);
    EXPECT_NE(Errors().find("AttachModelInstance(iDstModelInstance=0, c_szBoneName=root, iSrcModelInstance=9)"),
              std::string::npos);

    // A valid part takes the image on every level.
    thing->SetMaterialImagePointer(6, "floor.dds", image);
    EXPECT_EQ(Current(*thing, 6).GetMaterialPalette().GetMaterialRef(0).GetImagePointer(0), image);
}

TEST_F(GraphicThingInstanceTest, CollisionRecordsArePlacedByTheWorldMatrixAndHeightDataIsAttached) {
    ThingPtr thing = Floors(1, 1);
    thing->SetPosition(100.0f, 0.0f, 0.0f);
    thing->Transform();
    // A sphere of radius 10 at the model's origin is placed at (100, 0, 0) by the world matrix.
    // The sphere at 105 overlaps it. The sphere at 5 would have hit an unplaced shape but misses
    // the placed one.
    SCollisionShapeData sphere;
    sphere.type = SCollisionShapeData::TYPE_SPHERE;
    sphere.dimensions = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    const TCollisionShapeDataVector shapes = {sphere};
    thing->UpdateCollisionData(&shapes);
    ASSERT_EQ(thing->GetCollisionInstanceCount(), 1u);
    SMovingSphere near{{105.0f, 0.0f, 0.0f}, {105.0f, 0.0f, 0.0f}, 1.0f};
    SMovingSphere far{{5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1.0f};
    EXPECT_TRUE(thing->CollisionDynamicSphere(near));
    EXPECT_FALSE(thing->CollisionDynamicSphere(far));

    // Without height data there is no height and no picking point; an attached instance
    // without data answers false as well.
    float height = 0.0f, x = 0.0f, y = 0.0f;
    EXPECT_FALSE(thing->GetObjectHeight(100.0f, 0.0f, &height));
    EXPECT_FALSE(thing->IntersectHeightData({100.0f, 0.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, &x, &y));
    CAttributeInstance attributes;
    // Attaching an empty attribute instance marks the object as having height, yet it still gives
    // no height. Passing null detaches it.
    thing->UpdateHeightInstance(&attributes);
    EXPECT_TRUE(thing->IsObjectHeight());
    EXPECT_FALSE(thing->GetObjectHeight(100.0f, 0.0f, &height));
    thing->UpdateHeightInstance(nullptr);
    EXPECT_FALSE(thing->IsObjectHeight());
}

TEST_F(GraphicThingInstanceTest, ADeletedInstanceComesBackEmptyFromThePool) {
    // After Delete, New returns the same object. Its parts are gone, but its three slots remain,
    // empty, so SetModelInstance on slot 0 fails and no motion is left.
    ThingPtr first = Character();
    CGraphicThingInstance* raw = first.release();
    CGraphicThingInstance::Delete(raw);
    ThingPtr again(CGraphicThingInstance::New());
    ASSERT_EQ(again.get(), raw);
    EXPECT_EQ(again->GetModelInstanceCount(), 0u) << "the parts were deleted";
    EXPECT_EQ(again->GetModelThingCount(), 3u) << "the slots stay, empty";
    EXPECT_FALSE(again->SetModelInstance(0, 0, 0));
    EXPECT_FALSE(again->HasMotionThing());
}

}  // namespace
