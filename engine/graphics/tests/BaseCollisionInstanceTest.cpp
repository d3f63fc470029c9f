/*
 * Checks the collision shapes that CBaseCollisionInstance::BuildCollisionInstance makes from a
 * shape record and a placing matrix. The record's type picks the shape: a plane (0), a sphere (2),
 * a cylinder (3), an axis-aligned box (4) or an oriented box (5); any other type, or a null
 * record, gives null. Built owns one such shape for a scope and hands it back with Destroy. The
 * fixture then calls DestroySystem after each test, so pooled instances do not carry from one test
 * into the next. CheckCases puts each moving sphere through the three queries every shape answers:
 * collision, approach and push. The render fixture records device calls so a test can read the
 * states in force at a shape's draw.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/ShapeTestSupport.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace {

using graphicstest::ExpectNear;
using graphicstest::MovingSphere;

// Absolute allowance for values that come out of trigonometry, where a quarter turn's cosine is
// not exactly zero.
constexpr float kTolerance = 1e-4f;

// The default rotation (0,0,0,1) is the identity quaternion, so a record only turns when a test
// passes its own.
SCollisionShapeData Record(uint32_t type, D3DXVECTOR3 position, D3DXVECTOR3 dimensions,
                           D3DXQUATERNION rotation = D3DXQUATERNION(0, 0, 0, 1)) {
    return graphicstest::ShapeRecord(type, position, dimensions, rotation);
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// This turn maps +y onto +z. The plane test uses it to stand a flat plane up, which turns its
// normal (0,0,1) into (0,-1,0).
D3DXQUATERNION QuarterTurnAboutX() {
    const D3DXVECTOR3 axis(1, 0, 0);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, D3DXToRadian(90.0f));
    return q;
}

// D3DX matrices act on row vectors, so a product such as RotationZDegrees(90) * Translation(100,
// 0, 0) turns first and then moves. A quarter turn takes (x, y) to (-y, x).
D3DXMATRIX RotationZDegrees(float degrees) {
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, D3DXToRadian(degrees));
    return m;
}

// Builds one shape and hands it back to its pool at the end of the scope.
template <typename Shape>
struct Built {
    // dynamic_cast gives null both when the build fails and when the type code made a different
    // shape, so each test's ASSERT_NE on shape catches either case.
    explicit Built(const SCollisionShapeData& data, const D3DXMATRIX& matrix = Identity())
        : shape(dynamic_cast<Shape*>(CBaseCollisionInstance::BuildCollisionInstance(&data, matrix))) {}
    ~Built() {
        // Destroy hands the instance back to its pool; it is skipped for null so nothing is called
        // after a failed build.
        if (shape) shape->Destroy();
    }
    Shape* operator->() const { return shape; }
    Shape* shape;
};

class CollisionShapeTest : public ::testing::Test {
protected:
    // This runs after the test body's Built objects have already given their shapes back. The pool
    // test shows that this call also advances the system generation.
    void TearDown() override { CBaseCollisionInstance::DestroySystem(); }
};

// A case of the three tests against one shape: the collision, the approach and the push.
struct SphereCase {
    const char* name;
    SMovingSphere sphere;
    bool collides;
    bool approaches;
    // The expected GetCollisionMovementAdjust result is checked in every case, including those
    // where collides is false, so the push is tested apart from the collision.
    D3DXVECTOR3 adjust;
};

// Each case's name is streamed into every failure message so a failing row can be found in the
// list.
void CheckCases(const CBaseCollisionInstance& shape, std::initializer_list<SphereCase> cases) {
    for (const SphereCase& c : cases) {
        EXPECT_EQ(shape.CollisionDynamicSphere(c.sphere), c.collides) << c.name;
        EXPECT_EQ(shape.MovementCollisionDynamicSphere(c.sphere), c.approaches) << c.name;
        ExpectNear(shape.GetCollisionMovementAdjust(c.sphere), c.adjust, c.name);
    }
}

// The expected push when nothing should move the sphere.
const D3DXVECTOR3 kZero(0, 0, 0);

TEST_F(CollisionShapeTest, RecordsArePlacedByTheMatrix) {
    // A quaternion that would tip the shape over; spheres, cylinders and boxes ignore it.
    const D3DXQUATERNION tipped = QuarterTurnAboutX();

    // For the sphere, record position (10,0,0) plus the matrix's 100 gives centre (110,0,0).
    // dimensions.x is the radius, and the quaternion changes nothing.
    Built<CSphereCollisionInstance> sphere(Record(2, {10, 0, 0}, {5, 0, 0}, tipped), Translation(100, 0, 0));
    ASSERT_NE(sphere.shape, nullptr);
    ExpectNear(sphere->GetAttribute().centre, {110, 0, 0}, "sphere centre");
    EXPECT_EQ(sphere->GetAttribute().radius, 5.0f);

    // For the cylinder, centre is the base point, here the origin moved to (1,2,3). dimensions.x
    // is the radius and dimensions.y the height.
    Built<CCylinderCollisionInstance> cylinder(Record(3, {0, 0, 0}, {3, 10, 0}, tipped), Translation(1, 2, 3));
    ASSERT_NE(cylinder.shape, nullptr);
    ExpectNear(cylinder->GetAttribute().centre, {1, 2, 3}, "cylinder base");
    EXPECT_EQ(cylinder->GetAttribute().radius, 3.0f);
    EXPECT_EQ(cylinder->GetAttribute().height, 10.0f);

    // Box dimensions are half extents, so (0,0,0) ± (1,2,3), moved 10 along x, gives (9,-2,-3) and
    // (11,2,3).
    Built<CAABBCollisionInstance> box(Record(4, {0, 0, 0}, {1, 2, 3}, tipped), Translation(10, 0, 0));
    ASSERT_NE(box.shape, nullptr);
    ExpectNear(box->GetAttribute().minimum, {9, -2, -3}, "box minimum");
    ExpectNear(box->GetAttribute().maximum, {11, 2, 3}, "box maximum");

    // A quarter turn swaps the corners' roles; they are kept as transformed.
    Built<CAABBCollisionInstance> turnedBox(Record(4, {0, 0, 0}, {1, 2, 3}), RotationZDegrees(90));
    // Each corner is transformed on its own and not re-sorted. (-1,-2,-3) becomes (2,-1,-3) and
    // (1,2,3) becomes (-2,1,3), so minimum.x ends up above maximum.x.
    ExpectNear(turnedBox->GetAttribute().minimum, {2, -1, -3}, "turned box minimum");
    ExpectNear(turnedBox->GetAttribute().maximum, {-2, 1, 3}, "turned box maximum");

    const D3DXMATRIX placing = RotationZDegrees(90) * Translation(100, 0, 0);
    Built<COBBCollisionInstance> oriented(Record(5, {0, 0, 0}, {4, 1, 2}, tipped), placing);
    ASSERT_NE(oriented.shape, nullptr);
    // Oriented box corners take only the matrix's translation: (0,0,0) ± (4,1,2) plus 100 along x
    // spans 96..104 in x. The turn is kept apart in rotation.
    ExpectNear(oriented->GetAttribute().minimum, {96, -1, -2}, "oriented minimum");
    ExpectNear(oriented->GetAttribute().maximum, {104, 1, 2}, "oriented maximum");
    const D3DXMATRIX& rotation = oriented->GetAttribute().rotation;
    // _12 = sin 90 and _21 = -sin 90 are the quarter turn about z. _41 = 0 and _44 = 1 show that
    // the translation was left out of the stored rotation.
    EXPECT_NEAR(rotation._12, 1.0f, kTolerance);
    EXPECT_NEAR(rotation._21, -1.0f, kTolerance);
    EXPECT_EQ(rotation._41, 0.0f);
    EXPECT_EQ(rotation._44, 1.0f);
}

TEST_F(CollisionShapeTest, APlaneHasItsCornersNormalAndInsideVectors) {
    // Plane dimensions (4,2) are full sizes: the corners lie 2 and 1 from the position, unlike the
    // box's half extents.
    Built<CPlaneCollisionInstance> flat(Record(0, {0, 0, 5}, {4, 2, 0}));
    ASSERT_NE(flat.shape, nullptr);
    const CPlaneCollisionInstance::SData& plane = flat->GetAttribute();
    ExpectNear(plane.position, {0, 0, 5}, "position");
    // Corner order is (-x,-y), (+x,-y), (-x,+y), (+x,+y).
    const D3DXVECTOR3 corners[4] = {{-2, -1, 5}, {2, -1, 5}, {-2, 1, 5}, {2, 1, 5}};
    for (int i = 0; i < 4; ++i) ExpectNear(plane.corners[i], corners[i], "corner " + std::to_string(i));
    ExpectNear(plane.normal, {0, 0, 1}, "normal");
    // There is one unit vector per slot, each lying in the plane, in the order the shape stores
    // them.
    const D3DXVECTOR3 inside[4] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i) ExpectNear(plane.insideVectors[i], inside[i], "inside " + std::to_string(i));

    // Stood up by its quaternion (a quarter turn about x) and moved by the matrix.
    Built<CPlaneCollisionInstance> wall(Record(0, {0, 0, 0}, {4, 2, 0}, QuarterTurnAboutX()), Translation(0, 0, 10));
    // Corner (2,1,0) turns to (2,0,1), then moves up 10 to (2,0,11).
    ExpectNear(wall->GetAttribute().corners[3], {2, 0, 11}, "upright corner");
    ExpectNear(wall->GetAttribute().normal, {0, -1, 0}, "upright normal");
}

TEST_F(CollisionShapeTest, TypesOneAndAboveFiveBuildNothing) {
    // 1 sits between valid codes, while 6, 7 and the largest uint32 lie beyond 5; each must give
    // null rather than a shape.
    for (uint32_t type : {1u, 6u, 7u, 0xFFFFFFFFu}) {
        const SCollisionShapeData record = Record(type, {0, 0, 0}, {1, 1, 1});
        EXPECT_EQ(CBaseCollisionInstance::BuildCollisionInstance(&record, Identity()), nullptr) << type;
    }
    EXPECT_EQ(CBaseCollisionInstance::BuildCollisionInstance(nullptr, Identity()), nullptr);
}

TEST_F(CollisionShapeTest, Sphere) {
    // A radius of 10 at the origin, with the test sphere's radius of 1, means centres closer than
    // 11 collide. MovingSphere's second point is the current position and the first is where the
    // sphere came from.
    Built<CSphereCollisionInstance> sphere(Record(2, {0, 0, 0}, {10, 0, 0}));
    // Moving out still collides because the path from 5 to 20 crosses the shape. Touching at
    // exactly 11 does not collide, so this test is strict.
    CheckCases(*sphere.shape,
               {
                   {"moving in", MovingSphere({20, 0, 0}, {5, 0, 0}, 1), true, true, kZero},
                   {"moving out (its path passes through)", MovingSphere({5, 0, 0}, {20, 0, 0}, 1), true, false, kZero},
                   {"passing by", MovingSphere({30, 20, 0}, {20, 20, 0}, 1), false, false, kZero},
                   {"touching exactly is not below", MovingSphere({11, 0, 0}, {11, 0, 0}, 1), false, false, kZero},
                   // Standing still: the move has no side direction, so nothing pushes.
                   {"standing inside", MovingSphere({5, 0, 0}, {5, 0, 0}, 1), true, false, kZero},
                   // Side (10,0,0), k 50, D 2116: roots 48 and 2, the smaller moves it by 2/2 x side.
                   {"sliding along y", MovingSphere({5, -10, 0}, {5, 0, 0}, 1), true, true, {10, 0, 0}},
                   // Far above: the same push is measured in three dimensions for a sphere.
                   {"far above", MovingSphere({4, -3, 50}, {4, 0, 50}, 1), false, false, kZero},
               });
}

TEST_F(CollisionShapeTest, Cylinder) {
    // The cylinder spans z 0..20 above its base with radius 5. Reach in the ground plane is 5 + 1
    // = 6, and at exactly 6 it still collides, unlike the sphere shape.
    Built<CCylinderCollisionInstance> cylinder(Record(3, {0, 0, 0}, {5, 20, 0}));
    // The last case collides with nothing yet still gets a push, because the push looks only at x
    // and y and ignores that z 50 is above the top.
    CheckCases(*cylinder.shape,
               {
                   {"moving in", MovingSphere({10, 0, 10}, {3, 0, 10}, 1), true, true, kZero},
                   {"at reach", MovingSphere({6, 0, 10}, {6, 0, 10}, 1), true, false, kZero},
                   {"just beyond reach", MovingSphere({7, 0, 10}, {7, 0, 10}, 1), false, false, kZero},
                   {"above the top", MovingSphere({0, 0, 40}, {0, 0, 30}, 1), false, false, kZero},
                   {"below the base", MovingSphere({0, 0, -3}, {0, 0, -5}, 1), false, false, kZero},
                   // Ground-plane distances only: k 12, D 64, roots 10 and 2, push 2/2 x side (3,0,0).
                   {"sliding along y above", MovingSphere({4, -3, 50}, {4, 0, 50}, 1), false, false, {3, 0, 0}},
               });
}

TEST_F(CollisionShapeTest, ACylinderCatchesASphereFallingThroughItInOneFrame) {
    Built<CCylinderCollisionInstance> cylinder(Record(3, {0, 0, 0}, {5, 20, 0}));
    // The current position is below the base, so only the steps along the path find it.
    const SMovingSphere falling = MovingSphere({0, 0, 100}, {0, 0, -100}, 1);
    EXPECT_FALSE(cylinder->CollisionDynamicSphere(falling));
    EXPECT_TRUE(cylinder->MovementCollisionDynamicSphere(falling));
    // Short moves are not stepped.
    EXPECT_FALSE(cylinder->MovementCollisionDynamicSphere(MovingSphere({0, 0, 22}, {0, 0, 23}, 1)));
    EXPECT_FALSE(cylinder->MovementCollisionDynamicSphere(MovingSphere({0, 0, 40}, {0, 0, -40}, 1e-5f)));
}

TEST_F(CollisionShapeTest, ALongJumpOfATinySphereTakesBoundedSteps) {
    Built<CCylinderCollisionInstance> cylinder(Record(3, {0, 0, 0}, {5, 20, 0}));
    // Two billion steps of half its radius; checked in a bounded number instead.
    const auto start = std::chrono::steady_clock::now();
    // At x 100 the path never comes within reach, so the walk covers the whole drop and still
    // returns false.
    EXPECT_FALSE(cylinder->MovementCollisionDynamicSphere(MovingSphere({100, 0, 1e6f}, {100, 0, -1e6f}, 1e-3f)));
    EXPECT_TRUE(cylinder->MovementCollisionDynamicSphere(MovingSphere({0, 0, 1e6f}, {0, 0, -1e6f}, 1e-3f)));
    // The one-second limit on both calls shows that the number of steps is capped rather than
    // growing with the path length over the radius.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(CollisionShapeTest, Plane) {
    // 10 x 10 in the z = 0 plane, facing up.
    Built<CPlaneCollisionInstance> plane(Record(0, {0, 0, 0}, {10, 10, 0}));
    // In every case the push puts the centre one radius from the surface, on the side opposite the
    // move's direction. Landing gives 0.5 + 0.5 = 1, moving up gives 3 - 4 = -1 and 0.8 - 1.8 =
    // -1, and jumping through gives -5 + 6 = 1. Approach needs the distance to shrink: 6 to -5
    // does, while 5 to -5 and sliding at 0.5 do not. Edges limit collision at half width 5 plus
    // radius 1, but they do not limit the push, so 6.5 still gets (0,0,0.5).
    CheckCases(
        *plane.shape,
        {
            // b -2.5, u 0.2: back along the move to the surface, then out by the radius.
            {"landing", MovingSphere({0, 0, 3}, {0, 0, 0.5f}, 1), true, true, {0, 0, 0.5f}},
            {"leaving", MovingSphere({0, 0, 0.5f}, {0, 0, 3}, 1), false, false, {0, 0, -4}},
            {"near, moving away", MovingSphere({0, 0, 0.2f}, {0, 0, 0.8f}, 1), true, false, {0, 0, -1.8f}},
            {"jumped through", MovingSphere({0, 0, 6}, {0, 0, -5}, 1), true, true, {0, 0, 6}},
            {"jumped through, no nearer", MovingSphere({0, 0, 5}, {0, 0, -5}, 1), true, false, {0, 0, 6}},
            {"past an edge", MovingSphere({6.5f, 0, 3}, {6.5f, 0, 0.5f}, 1), false, false, {0, 0, 0.5f}},
            {"within the radius of an edge", MovingSphere({5.5f, 0, 3}, {5.5f, 0, 0.5f}, 1), true, true, {0, 0, 0.5f}},
            {"sliding along it", MovingSphere({-1, 0, 0.5f}, {1, 0, 0.5f}, 1), true, false, kZero},
        });
}

TEST_F(CollisionShapeTest, AxisAlignedBoxTestsOnlyTheGroundPlaneDistance) {
    // The box is centred at (0,0,5) with half extents 5, so x and y span -5..5, and height is
    // never tested. Coming from 5.5 collides although 6.5 alone does not, so the earlier position
    // counts too. Off the corner, the sphere is 0.8 past both faces but sqrt(0.8² + 0.8²) ≈ 1.13
    // from the corner, beyond radius 1.
    Built<CAABBCollisionInstance> box(Record(4, {0, 0, 5}, {5, 5, 5}));
    CheckCases(*box.shape,
               {
                   {"inside", MovingSphere({0, 0, 5}, {0, 0, 5}, 1), true, true, kZero},
                   {"far above the footprint", MovingSphere({0, 0, 500}, {0, 0, 500}, 1), true, true, kZero},
                   {"beside it", MovingSphere({6.5f, 0, 5}, {6.5f, 0, 5}, 1), false, false, kZero},
                   {"came from beside it", MovingSphere({5.5f, 0, 5}, {6.5f, 0, 5}, 1), true, true, kZero},
                   {"off a corner", MovingSphere({5.8f, 5.8f, 5}, {5.8f, 5.8f, 5}, 1), false, false, kZero},
               });
}

TEST_F(CollisionShapeTest, OrientedBoxIgnoresHeight) {
    // Four along its own x, turned a quarter about z and moved to x 100: it spans x 99..101,
    // y -4..4 in the world.
    Built<COBBCollisionInstance> box(Record(5, {0, 0, 0}, {4, 1, 2}), RotationZDegrees(90) * Translation(100, 0, 0));
    // Reach from a side is the radius 1: 101.5 is within it, and 102.5 is 1.5 out. The earlier
    // position at 100 makes the last move collide, and approach matches collision in every row.
    CheckCases(*box.shape,
               {
                   {"inside", MovingSphere({100, 3.5f, 0}, {100, 3.5f, 0}, 1), true, true, kZero},
                   {"within the radius of a side", MovingSphere({101.5f, 0, 0}, {101.5f, 0, 0}, 1), true, true, kZero},
                   {"beyond it", MovingSphere({102.5f, 0, 0}, {102.5f, 0, 0}, 1), false, false, kZero},
                   {"came from inside", MovingSphere({100, 0, 0}, {102.5f, 0, 0}, 1), true, true, kZero},
                   {"high above", MovingSphere({100, 0, 1000}, {100, 0, 1000}, 1), true, true, kZero},
               });
}

TEST_F(CollisionShapeTest, PoolsReuseTheLastFreedInstance) {
    // Both records are spheres, so the second build can take the instance the first gave back.
    const SCollisionShapeData small = Record(2, {0, 0, 0}, {1, 0, 0});
    const SCollisionShapeData large = Record(2, {7, 0, 0}, {3, 0, 0});
    CBaseCollisionInstance* first = CBaseCollisionInstance::BuildCollisionInstance(&small, Identity());
    first->Destroy();
    CBaseCollisionInstance* second = CBaseCollisionInstance::BuildCollisionInstance(&large, Identity());
    // The freed instance comes back rather than a new one, and its data is refilled from the new
    // record.
    EXPECT_EQ(second, first);
    EXPECT_EQ(static_cast<CSphereCollisionInstance*>(second)->GetAttribute().radius, 3.0f) << "filled anew";
    second->Destroy();

    const uint32_t generation = CBaseCollisionInstance::GetSystemGeneration();
    CBaseCollisionInstance::DestroySystem();
    EXPECT_EQ(CBaseCollisionInstance::GetSystemGeneration(), generation + 1);
}

class CollisionShapeRenderTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        // A fatal assertion in SetUp keeps the test body from running without a created device.
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    }
    void TearDown() override {
        CBaseCollisionInstance::DestroySystem();
        GraphicDeviceFixture::TearDown();
    }

    // The last indexed draw of the shape, drawn in a scene.
    const RecordedCall* Draw(CBaseCollisionInstance* shape) {
        CScreen::Begin();
        Device().ClearCalls();
        shape->Render(D3DFILL_WIREFRAME);
        CScreen::End();
        return Device().Last(D3DCall::DrawIndexedPrimitive);
    }
};

TEST_F(CollisionShapeRenderTest, ShapesDrawInWhiteExceptPlanes) {
    Built<CCylinderCollisionInstance> cylinder(Record(3, {10, 20, 30}, {5, 40, 0}));
    const RecordedCall* draw = Draw(cylinder.shape);
    ASSERT_NE(draw, nullptr);
    // A texture factor of all ones draws the shape white, and the fill mode is the one passed to
    // Render.
    EXPECT_EQ(draw->state->renderStates[D3DRS_TEXTUREFACTOR], 0xFFFFFFFFu);
    EXPECT_EQ(draw->state->renderStates[D3DRS_FILLMODE], static_cast<DWORD>(D3DFILL_WIREFRAME));
    // The unit mesh is scaled by the radius across and by the height along z, about its middle.
    const D3DMATRIX world = draw->state->GetTransform(D3DTS_WORLD);
    EXPECT_NEAR(world._11, 5.0f, kTolerance);
    EXPECT_NEAR(world._33, 40.0f, kTolerance);
    // _41 is the base x of 10, and _43 is the base z of 30 plus half the height of 40, giving 50.
    EXPECT_NEAR(world._41, 10.0f, kTolerance);
    EXPECT_NEAR(world._43, 50.0f, kTolerance);

    Built<CSphereCollisionInstance> sphere(Record(2, {1, 2, 3}, {4, 0, 0}));
    ASSERT_NE(Draw(sphere.shape), nullptr);
    Built<CAABBCollisionInstance> box(Record(4, {0, 0, 0}, {1, 1, 1}));
    ASSERT_NE(Draw(box.shape), nullptr);
    Built<COBBCollisionInstance> oriented(Record(5, {0, 0, 0}, {1, 1, 1}));
    ASSERT_NE(Draw(oriented.shape), nullptr);

    // A factor other than white is set first; the plane's non-indexed draw is expected to leave it
    // as it was.
    CStateManager::Instance().SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
    Built<CPlaneCollisionInstance> plane(Record(0, {0, 0, 0}, {4, 4, 0}));
    CScreen::Begin();
    plane->Render(D3DFILL_SOLID);
    CScreen::End();
    const RecordedCall* quad = Device().Last(D3DCall::DrawPrimitive);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->state->renderStates[D3DRS_TEXTUREFACTOR], 0x12345678u);
}

}  // namespace
