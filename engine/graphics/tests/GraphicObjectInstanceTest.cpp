/*
 * Exercises CGraphicObjectInstance through TestObjectInstance, which counts each call to its
 * render, update, clear and height slots and remembers the collision data it was given. A test
 * sets position, rotation or scale, then calls Transform() to rebuild the matrices, and checks
 * them by sending points through Apply or by comparing with IsIdentity. The fixture owns one
 * object. TearDown destroys that object before CBaseCollisionInstance::DestroySystem(), so any
 * shapes it built go back to their pools while the pools still exist. Culling nodes, collision
 * shapes and the height instance are real engine objects built from shape records.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/graphics/tests/ShapeTestSupport.h"
#include "engine/graphics/tests/TestObjectInstance.h"

namespace {

using graphicstest::ExpectNear;
using graphicstest::ShapeRecord;
using graphicstest::TestObjectInstance;

// D3DXVec3TransformCoord divides by w. For the affine matrices built here w stays 1, so the result
// is the plain transformed point.
D3DXVECTOR3 Apply(const D3DXMATRIX& matrix, const D3DXVECTOR3& point) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &matrix);
    return out;
}

// The comparison is exact, so it only holds for a matrix that nothing has written since it was
// reset; any rounded product would fail it.
bool IsIdentity(const D3DXMATRIX& matrix) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return matrix == identity;
}

class GraphicObjectInstanceTest : public ::testing::Test {
protected:
    // The object goes first because its destructor gives its collision shapes back to the pools
    // that DestroySystem frees. AnObjectOutlivingTheShapePoolsDoesNotTouchThem reverses this order
    // on purpose.
    void TearDown() override {
        m_object.reset();
        CBaseCollisionInstance::DestroySystem();
    }

    std::unique_ptr<TestObjectInstance> m_object = std::make_unique<TestObjectInstance>();
};

// SetScale without the last flag only stores the scale, so Transform leaves the scaled matrix at
// identity. With the flag set, the next Transform rebuilds it, and (1, 1, 1) maps to (2, 3, 4).
TEST_F(GraphicObjectInstanceTest, AfterInitializeTheScaleIsZeroButTheScalingMatrixIdentity) {
    TestObjectInstance& object = *m_object;
    EXPECT_TRUE(object.IsShow());
    ExpectNear(object.GetScale(), {0, 0, 0}, "scale");
    object.SetScale(2, 3, 4);
    ExpectNear(object.GetScale(), {2, 3, 4}, "scale kept");
    object.Transform();
    EXPECT_TRUE(IsIdentity(object.GetScaledTransform())) << "the matrix is rebuilt only when asked";
    object.SetScale(2, 3, 4, true);
    object.Transform();
    ExpectNear(Apply(object.GetScaledTransform(), {1, 1, 1}), {2, 3, 4}, "rebuilt");
}

TEST_F(GraphicObjectInstanceTest, PlacementMatricesFromPositionRotationAndScale) {
    D3DXQUATERNION quarterAboutZ;
    const D3DXVECTOR3 z(0, 0, 1);
    // This quarter turn about z is used only by the last case. It turns (1, 0, 0) into (0, 1, 0).
    D3DXQuaternionRotationAxis(&quarterAboutZ, &z, D3DXToRadian(90.0f));

    // rotate applies one kind of rotation to the object. yaw, pitch and roll are the angles the
    // getters must report afterwards, exactly as they were passed in.
    struct Case {
        const char* name;
        void (*rotate)(CGraphicObjectInstance&, const D3DXQUATERNION&);
        D3DXVECTOR3 unitX;  // where (1, 0, 0) goes, before the position
        float yaw, pitch, roll;
    } cases[] = {
        {"roll only",
         [](CGraphicObjectInstance& o, const D3DXQUATERNION&) { o.SetRotation(90.0f); },
         {0, 1, 0},
         0,
         0,
         90},
        {"yaw about y",
         [](CGraphicObjectInstance& o, const D3DXQUATERNION&) { o.SetRotation(90.0f, 0, 0); },
         {0, 0, -1},
         90,
         0,
         0},
        {"pitch about x leaves x",
         [](CGraphicObjectInstance& o, const D3DXQUATERNION&) { o.SetRotation(0, 90.0f, 0); },
         {1, 0, 0},
         0,
         90,
         0},
        {"quaternion keeps the angles",
         [](CGraphicObjectInstance& o, const D3DXQUATERNION& q) {
             // Setting a roll of 30 before the quaternion shows that the quaternion alone drives
             // the matrix while GetRotation still answers 30.
             o.SetRotation(0, 0, 30.0f);
             o.SetQuaternion(q);
         },
         {0, 1, 0},
         0,
         0,
         30},
    };
    // Each case uses a fresh object, so no rotation state carries over from the case before it.
    for (const Case& c : cases) {
        TestObjectInstance object;
        object.SetPosition(10, 20, 30);
        c.rotate(object, quarterAboutZ);
        // The rebuild flag is needed here, or GetScaledTransform would stay at identity (see the
        // first test).
        object.SetScale(2, 3, 4, true);
        object.SetScalePosition(1, 1, 1);
        object.Transform();
        // GetTransform leaves out both scale and scale position. For "roll only", (1, 0, 0)
        // becomes (0, 1, 0) + (10, 20, 30) = (10, 21, 30).
        ExpectNear(Apply(object.GetTransform(), {1, 0, 0}), c.unitX + D3DXVECTOR3(10, 20, 30), c.name);
        // Scaled first (x by 2), then turned, then moved by the position plus the scale position.
        ExpectNear(Apply(object.GetScaledTransform(), {1, 0, 0}), c.unitX * 2.0f + D3DXVECTOR3(11, 21, 31), c.name);
        // The angles are compared exactly because the setters store them as given, with no round
        // trip through a matrix.
        EXPECT_EQ(object.GetYaw(), c.yaw) << c.name;
        EXPECT_EQ(object.GetPitch(), c.pitch) << c.name;
        EXPECT_EQ(object.GetRotation(), c.roll) << c.name;
    }
}

// Position and rotation setters leave the world matrix untouched; only Transform moves the origin
// to (5, 6, 7).
TEST_F(GraphicObjectInstanceTest, SettersDoNotMoveTheWorldMatrixUntilTransform) {
    TestObjectInstance& object = *m_object;
    object.SetPosition(D3DXVECTOR3(5, 6, 7));
    object.SetRotation(45.0f);
    EXPECT_TRUE(IsIdentity(object.GetTransform()));
    object.Transform();
    ExpectNear(Apply(object.GetTransform(), {0, 0, 0}), {5, 6, 7}, "moved");
}

// With the object shown, each of the six passes calls its slot once, so the six counters sum to 6.
// BlendRender returns whatever the slot returns, here false.
TEST_F(GraphicObjectInstanceTest, PassesRunOnlyWhileShown) {
    TestObjectInstance& object = *m_object;
    object.blendResult = false;
    EXPECT_TRUE(object.Render());
    EXPECT_FALSE(object.BlendRender()) << "the slot's answer";
    EXPECT_TRUE(object.RenderShadow());
    object.RenderToShadowMap();
    object.RenderPCBlocker();
    object.Deform();
    EXPECT_EQ(object.renders + object.blendRenders + object.shadowRenders + object.shadowMapRenders +
                  object.blockerRenders + object.deforms,
              6);

    // Once hidden, the passes that return a result report false even though blendResult is now
    // true, and the sum stays 6, so no slot was reached.
    object.Hide();
    object.blendResult = true;
    EXPECT_FALSE(object.Render());
    EXPECT_FALSE(object.BlendRender());
    EXPECT_FALSE(object.RenderShadow());
    object.RenderToShadowMap();
    object.RenderPCBlocker();
    object.Deform();
    EXPECT_EQ(object.renders + object.blendRenders + object.shadowRenders + object.shadowMapRenders +
                  object.blockerRenders + object.deforms,
              6)
        << "nothing called while hidden";

    // Update is not gated by visibility.
    object.Update();
    EXPECT_EQ(object.updates, 1) << "updates run hidden too";
}

// The culling manager exists before the sphere is registered. MoveTo still updates the node's
// centre and radius after Hide.
TEST_F(GraphicObjectInstanceTest, AHiddenObjectStillMovesItsCullingNode) {
    CCullingManager manager;
    TestObjectInstance object;
    object.RegisterBoundingSphere();
    manager.Update();
    object.Hide();
    object.MoveTo(5000, 0, 0, 30);
    EXPECT_EQ(object.GetCullingNode()->GetCentre(), D3DXVECTOR3(5000, 0, 0));
    EXPECT_EQ(object.GetCullingNode()->GetRadius(), 30.0f);
}

// Eight slots, 0 to 7, each holding a byte: 300 is stored as 300 & 0xFF = 44, and index 8 is
// ignored and reads back 0. Clear and Initialize both zero the slots.
TEST_F(GraphicObjectInstanceTest, PortalIdsAreEightBytes) {
    TestObjectInstance& object = *m_object;
    object.SetPortal(0, 3);
    object.SetPortal(7, 300);  // kept as a byte
    object.SetPortal(8, 9);
    EXPECT_EQ(object.GetPortal(0), 3);
    EXPECT_EQ(object.GetPortalID(7), 300 & 0xFF);
    EXPECT_EQ(object.GetPortal(8), 0);
    object.Clear();
    EXPECT_EQ(object.GetPortal(0), 0);
    object.SetPortal(1, 4);
    object.Initialize();
    EXPECT_EQ(object.GetPortal(1), 0);
}

// Clear counts one clear, shows the object again, and zeroes the position and roll angle, but
// keeps the rotation matrix built from SetRotation(90). After Transform, (1, 0, 0) still lands on
// (0, 1, 0). Initialize resets that matrix to identity.
TEST_F(GraphicObjectInstanceTest, ClearKeepsTheRotationMatrixInitializeDoesNot) {
    TestObjectInstance& object = *m_object;
    object.SetPosition(1, 2, 3);
    object.SetRotation(90.0f);
    object.Hide();
    object.Clear();
    EXPECT_EQ(object.clears, 1);
    EXPECT_TRUE(object.IsShow());
    ExpectNear(object.GetPosition(), {0, 0, 0}, "position");
    EXPECT_EQ(object.GetRotation(), 0.0f);
    object.Transform();
    ExpectNear(Apply(object.GetTransform(), {1, 0, 0}), {0, 1, 0}, "still turned");

    object.Initialize();
    object.Transform();
    EXPECT_TRUE(IsIdentity(object.GetTransform()));
}

// Three records: a sphere at the origin, a box, and a sphere at (50, 0, 0), each sphere given size
// (10, 0, 0). The object sits at (100, 0, 0), so its world matrix places the shapes.
TEST_F(GraphicObjectInstanceTest, CollisionShapesAreBuiltFromTheListAndAnswerTogether) {
    TestObjectInstance& object = *m_object;
    object.SetPosition(100, 0, 0);
    object.Transform();
    const TCollisionShapeDataVector shapes = {
        ShapeRecord(SCollisionShapeData::TYPE_SPHERE, {0, 0, 0}, {10, 0, 0}),
        ShapeRecord(SCollisionShapeData::TYPE_BOX, {0, 0, 0}, {1, 1, 1}),
        ShapeRecord(SCollisionShapeData::TYPE_SPHERE, {50, 0, 0}, {10, 0, 0}),
    };
    object.UpdateCollisionData(&shapes);
    EXPECT_EQ(object.lastCollisionData, &shapes);
    // The box record produces no instance, so the second sphere takes index 1. An index past the
    // count returns null.
    ASSERT_EQ(object.GetCollisionInstanceCount(), 2u) << "the box record builds nothing";
    EXPECT_EQ(object.GetCollisionInstance(2), nullptr);
    const auto* second = dynamic_cast<CSphereCollisionInstance*>(object.GetCollisionInstance(1));
    ASSERT_NE(second, nullptr);
    // The record's centre (50, 0, 0) plus the object's position (100, 0, 0) gives (150, 0, 0).
    ExpectNear(second->GetAttribute().centre, {150, 0, 0}, "placed by the world matrix");

    SMovingSphere moving = graphicstest::MovingSphere({155, -20, 0}, {155, -5, 0}, 1);
    // All three queries answer through the same set of built shapes; here the moving sphere near x
    // 155 meets the sphere centred at 150.
    EXPECT_TRUE(object.CollisionDynamicSphere(moving));
    EXPECT_TRUE(object.IsCollisionWithDynamicSphere(moving));
    EXPECT_TRUE(object.MovementCollisionDynamicSphere(moving));
    // The second sphere's push: side (15, 0, 0), k 75, D 5625 - 4 x (121 - 50) = 5341.
    const float root = std::sqrt(5341.0f);
    // sqrt(5341) is about 73.08, so the factor is (75 - 73.08) / 4, about 0.48, and the expected
    // push is about (7.2, 0, 0).
    ExpectNear(object.GetCollisionMovementAdjust(moving), D3DXVECTOR3(15, 0, 0) * ((75.0f - root) / 4.0f), "push");

    // With both positions set far above the shapes, nothing is hit and the adjustment is zero.
    moving.lastPosition = moving.position = D3DXVECTOR3(100, 500, 0);
    EXPECT_FALSE(object.CollisionDynamicSphere(moving));
    ExpectNear(object.GetCollisionMovementAdjust(moving), {0, 0, 0}, "nothing hit");

    // Rebuilding gives the old shapes back to their pools first: the last one given back is
    // the next one made.
    CBaseCollisionInstance* last = object.GetCollisionInstance(1);
    // Passing null releases every built shape and leaves the count at 0.
    object.UpdateCollisionData(nullptr);
    EXPECT_EQ(object.GetCollisionInstanceCount(), 0u);
    const SCollisionShapeData record = ShapeRecord(SCollisionShapeData::TYPE_SPHERE, {0, 0, 0}, {1, 0, 0});
    // Building a sphere straight from the pool returns the last instance given back. It is then
    // destroyed again so the pool is whole when TearDown frees it.
    CBaseCollisionInstance* reused = CBaseCollisionInstance::BuildCollisionInstance(&record, object.GetTransform());
    EXPECT_EQ(reused, last);
    reused->Destroy();
}

// The pools are freed while the object still holds a shape. Resetting the object afterwards must
// not give that shape back to the freed pools.
TEST_F(GraphicObjectInstanceTest, AnObjectOutlivingTheShapePoolsDoesNotTouchThem) {
    const TCollisionShapeDataVector shapes = {ShapeRecord(SCollisionShapeData::TYPE_SPHERE, {0, 0, 0}, {10, 0, 0})};
    m_object->UpdateCollisionData(&shapes);
    ASSERT_EQ(m_object->GetCollisionInstanceCount(), 1u);
    CBaseCollisionInstance::DestroySystem();
    m_object.reset();  // must not give the deleted shape back

    TestObjectInstance again;
    again.UpdateCollisionData(&shapes);
    CBaseCollisionInstance::DestroySystem();
    // After the second DestroySystem, rebuilding must forget the old shapes rather than return
    // them, and still build the one sphere.
    again.UpdateCollisionData(&shapes);
    EXPECT_EQ(again.GetCollisionInstanceCount(), 1u) << "the shapes of the destroyed pools are forgotten";
}

// The height slot is consulted only while a CAttributeInstance is attached. An empty instance
// makes IsObjectHeight true, but the query still fails, and passing null detaches it again.
TEST_F(GraphicObjectInstanceTest, HeightComesOnlyThroughAnAttachedInstance) {
    TestObjectInstance& object = *m_object;
    float height = 0;
    EXPECT_FALSE(object.IsObjectHeight());
    EXPECT_FALSE(object.GetObjectHeight(0, 0, &height));
    EXPECT_EQ(object.heightQueries, 0) << "the slot is not asked without height data";

    CAttributeInstance instance;
    object.UpdateHeightInstance(&instance);
    EXPECT_TRUE(object.IsObjectHeight());
    EXPECT_FALSE(object.GetObjectHeight(0, 0, &height)) << "no triangles";
    EXPECT_EQ(object.heightQueries, 1);

    object.UpdateHeightInstance(nullptr);
    EXPECT_FALSE(object.IsObjectHeight());
}

}  // namespace
