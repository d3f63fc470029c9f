/*
 * Checks the engine's picking and culling geometry with table-driven cases. It covers ray hits on
 * one triangle, an indexed mesh and a box through CGraphicCollisionObject, closest points between
 * segments, point-to-segment distance, a 2D point-in-triangle test and Frustum sphere
 * classification. Each table row carries its own expected result, and the loops stream the row's
 * name into every failure message so a failing row can be picked out. The Frustum cases share one
 * right-handed camera built in the fixture's SetUp, whose view and projection are multiplied
 * before each test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/Frustum.h"
#include "engine/graphics/GraphicCollisionObject.h"

namespace {

// Absolute tolerance for the near-equality checks; wider 1e-3 bounds are used where a squared
// distance or a frustum centre is compared.
constexpr float kTolerance = 1e-4f;

// Compares component by component against kTolerance and tags each failure with what, so rows of a
// table can be told apart.
void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

TEST(GeometryTest, RaysAgainstATriangleFromEitherSide) {
    // A right triangle in the z = 0 plane with legs of 4 along x and y; its hypotenuse is the line
    // x + y = 4, so (3,3) lies outside it.
    const D3DXVECTOR3 t0(0, 0, 0), t1(4, 0, 0), t2(0, 4, 0);
    struct Case {
        const char* name;
        D3DXVECTOR3 origin, direction;
        bool hit;
        // The rows show x and y as the hit point's own x and y: straight down at (1,1) expects
        // 1,1. Distance is counted in multiples of direction, so a direction of length 2 from z =
        // 10 gives 5 rather than 10. The slanted row moves (1,1,-4) once from (0,0,4) to reach
        // (1,1,0), so its distance is 1.
        float x, y, distance;
    } cases[] = {
        {"straight down", {1, 1, 10}, {0, 0, -1}, true, 1, 1, 10},
        {"from below", {1, 2, -5}, {0, 0, 1}, true, 1, 2, 5},
        {"longer direction", {1, 1, 10}, {0, 0, -2}, true, 1, 1, 5},
        {"slanted", {0, 0, 4}, {1, 1, -4}, true, 1, 1, 1},
        {"on a corner", {0, 0, 3}, {0, 0, -1}, true, 0, 0, 3},
        {"outside the hypotenuse", {3, 3, 10}, {0, 0, -1}, false, 0, 0, 0},
        {"outside x", {-1, 1, 10}, {0, 0, -1}, false, 0, 0, 0},
        {"parallel", {1, 1, 1}, {1, 0, 0}, false, 0, 0, 0},
        {"pointing away (not tested for sign)", {1, 1, 10}, {0, 0, 1}, true, 1, 1, -10},
    };
    for (const Case& c : cases) {
        float x = 0, y = 0, distance = 0;
        EXPECT_EQ(CGraphicCollisionObject::IntersectTriangle(c.origin, c.direction, t0, t1, t2, &x, &y, &distance),
                  c.hit)
            << c.name;
        // Rows that expect a miss skip the output checks, since nothing is specified for x, y and
        // distance then.
        if (!c.hit) continue;
        EXPECT_NEAR(x, c.x, kTolerance) << c.name;
        EXPECT_NEAR(y, c.y, kTolerance) << c.name;
        EXPECT_NEAR(distance, c.distance, kTolerance) << c.name;
    }
}

TEST(GeometryTest, AMeshAnswersItsFirstHitInIndexOrder) {
    // Two stacked squares under the ray: z 0 (indices first) and z 5.
    struct Vertex {
        D3DXVECTOR3 position;
        // The trailing float makes the stride 16 bytes instead of 12, so the mesh must step
        // through positions by the stride argument rather than as packed vectors.
        float u;
    };
    const Vertex vertices[] = {{{0, 0, 0}, 0}, {{4, 0, 0}, 0}, {{0, 4, 0}, 0},
                               {{0, 0, 5}, 0}, {{4, 0, 5}, 0}, {{0, 4, 5}, 0}};
    // Triangle 0-1-2 is the z = 0 half-square and 3-4-5 the z = 5 one. From z = 10 the second is 5
    // away and the first 10, so an answer of 10 shows the first listed hit wins, not the nearest.
    const WORD indices[] = {0, 1, 2, 3, 4, 5};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    float x = 0, y = 0, distance = 0;
    ASSERT_TRUE(CGraphicCollisionObject::IntersectIndexedMesh(identity, vertices, sizeof(Vertex), 6, indices, 6,
                                                              D3DXVECTOR3(1, 1, 10), D3DXVECTOR3(0, 0, -1), &x, &y,
                                                              &distance));
    EXPECT_NEAR(distance, 10.0f, kTolerance) << "the lower triangle, listed first, though farther";

    D3DXMATRIX lifted;
    // Moving every vertex up by 2 puts the first triangle at z = 2, so the expected distance drops
    // from 10 to 8.
    D3DXMatrixTranslation(&lifted, 0, 0, 2);
    ASSERT_TRUE(CGraphicCollisionObject::IntersectIndexedMesh(lifted, vertices, sizeof(Vertex), 6, indices, 6,
                                                              D3DXVECTOR3(1, 1, 10), D3DXVECTOR3(0, 0, -1), &x, &y,
                                                              &distance));
    EXPECT_NEAR(distance, 8.0f, kTolerance) << "vertices moved by the matrix";

    // Index 9 lies past the six vertices given, and the call is expected to report no hit rather
    // than read beyond them.
    const WORD outside[] = {0, 1, 9};
    EXPECT_FALSE(CGraphicCollisionObject::IntersectIndexedMesh(identity, vertices, sizeof(Vertex), 6, outside, 3,
                                                               D3DXVECTOR3(1, 1, 10), D3DXVECTOR3(0, 0, -1), &x, &y,
                                                               &distance));
    // 1025 vertices, one more than 1024, all at the origin, with the first three indices; the call
    // is expected to report no hit.
    std::vector<D3DXVECTOR3> many(1025, D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(CGraphicCollisionObject::IntersectIndexedMesh(identity, many.data(), sizeof(D3DXVECTOR3), 1025,
                                                               indices, 3, D3DXVECTOR3(1, 1, 10), D3DXVECTOR3(0, 0, -1),
                                                               &x, &y, &distance));
}

TEST(GeometryTest, ABoxIsHitOnItsNearSideOrMissed) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    float x = 0, y = 0, distance = 0;
    // The box spans -1 to 1 on each axis. The ray would meet z = 1 after 9 units, yet the expected
    // 11 is the z = -1 face reached from z = 10.
    EXPECT_TRUE(CGraphicCollisionObject::IntersectCube(identity, -1, -1, -1, 1, 1, 1, D3DXVECTOR3(0.5f, 0.25f, 10),
                                                       D3DXVECTOR3(0, 0, -1), &x, &y, &distance));
    EXPECT_NEAR(x, 0.5f, kTolerance);
    EXPECT_NEAR(y, 0.25f, kTolerance);
    EXPECT_NEAR(distance, 11.0f, kTolerance) << "the bottom's triangles come first in the list";
    // x = 3 lies outside the box's -1 to 1 extent, so no face is crossed.
    EXPECT_FALSE(CGraphicCollisionObject::IntersectCube(identity, -1, -1, -1, 1, 1, 1, D3DXVECTOR3(3, 0, 10),
                                                        D3DXVECTOR3(0, 0, -1), &x, &y, &distance));
}

TEST(GeometryTest, ClosestPointsBetweenSegments) {
    // With overlap (a 0..4 and b 2..6 on x), the parallel rows put both points at the middle of
    // the shared span, x = 3. Without overlap they give the facing ends: a0 with b's end at -2, or
    // a1 with b1 at 6 when b runs backward from 9. A 0.05-long segment is expected to act as the
    // point at its start. In the re-projected row, b's nearest point to a0 clamps to b0 at (-5,5),
    // whose projection onto a clamps back to a0.
    struct Case {
        const char* name;
        D3DXVECTOR3 a0, a1, b0, b1;
        D3DXVECTOR3 onA, onB;
    } cases[] = {
        {"crossing", {-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, {0, 0, 0}, {0, 0, 1}},
        {"skew, clamped on a", {0, 0, 0}, {1, 0, 0}, {3, -1, 1}, {3, 1, 1}, {1, 0, 0}, {3, 0, 1}},
        {"clamped then re-projected", {0, 0, 0}, {10, 0, 0}, {-5, 5, 0}, {-3, 10, 0}, {0, 0, 0}, {-5, 5, 0}},
        {"a is a point (0.05 long)", {2, 1, 0}, {2.05f, 1, 0}, {0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, 0, 0}},
        {"b is a point", {0, 0, 0}, {4, 0, 0}, {9, 1, 0}, {9, 1, 0.01f}, {4, 0, 0}, {9, 1, 0}},
        {"both points", {1, 1, 1}, {1, 1, 1}, {2, 2, 2}, {2, 2, 2.05f}, {1, 1, 1}, {2, 2, 2}},
        {"parallel, overlapping", {0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {6, 1, 0}, {3, 0, 0}, {3, 1, 0}},
        {"parallel, b before a", {0, 0, 0}, {4, 0, 0}, {-6, 1, 0}, {-2, 1, 0}, {0, 0, 0}, {-2, 1, 0}},
        {"parallel, b after a", {0, 0, 0}, {4, 0, 0}, {9, 1, 0}, {6, 1, 0}, {4, 0, 0}, {6, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 onA, onB;
        ClosestPointsBetweenSegments(c.a0, c.a1, c.b0, c.b1, &onA, &onB);
        ExpectNear(onA, c.onA, c.name);
        ExpectNear(onB, c.onB, c.name);
    }
}

TEST(GeometryTest, SquaredDistanceOfAPointFromASegment) {
    const D3DXVECTOR3 a(0, 0, 0), b(10, 0, 0);
    // The cases cover every region of the segment. (-3,4,0) lies before a and (13,0,4) past b, so
    // each measures to an end point, 9 + 16 = 25. (5,3,4) projects inside and also gives 3² + 4² =
    // 25.
    struct Case {
        D3DXVECTOR3 p;
        float distance;
    } cases[] = {
        {{-3, 4, 0}, 25}, {{13, 0, 4}, 25}, {{5, 3, 4}, 25}, {{0, 2, 0}, 4}, {{10, 0, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(GetPointSegmentSquaredDistance(a, b, c.p), c.distance, 1e-3f) << c.p.x;
    // With both ends equal the squared distance is to that one point, (3,4,0) giving 9 + 16 = 25.
    EXPECT_NEAR(GetPointSegmentSquaredDistance(a, a, D3DXVECTOR3(3, 4, 0)), 25.0f, 1e-3f) << "a segment of no length";
}

TEST(GeometryTest, PointsInA2DTriangleIncludingItsEdgesWithinItsExtent) {
    struct Case {
        float px, py;
        bool inside;
    } cases[] = {
        {1, 1, true}, {5, 5, false}, {-1, 1, false},
        {0, 2, true}, {2, 0, true},  {0, 5, false} /* on the line of an edge, past the corner */,
        {0, 0, true}, {2, 2, true},
    };
    // Triangle (0,0),(4,0),(0,4): edge points such as (2,2) on the hypotenuse and the corner (0,0)
    // count as inside. (0,5) lies on the x = 0 edge's line but past the corner at y = 4.
    for (const Case& c : cases)
        EXPECT_EQ(IsPointInTriangle2D(0, 0, 4, 0, 0, 4, c.px, c.py), c.inside) << c.px << "," << c.py;
    EXPECT_EQ(IsPointInTriangle2D(0, 0, 0, 4, 4, 0, 1, 1), true) << "either winding";
    // The first pair times the second crosswise: 2*5 - 3*4 = -2.
    EXPECT_EQ(CrossProduct2D(2, 3, 4, 5), -2.0f);
}

class FrustumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A camera at the origin looking along +y, 90 degrees wide, square, near 1, far 100.
        D3DXVECTOR3 eye(0, 0, 0), at(0, 1, 0), up(0, 0, 1);
        // Right-handed look-at with +z up. With a 90-degree square projection, the side planes
        // become x = ±y and the top and bottom z = ±y.
        D3DXMatrixLookAtRH(&m_view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovRH(&m_projection, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        // View first, then projection, following D3DX's row-vector order.
        m_viewProjection = m_view * m_projection;
    }
    D3DXMATRIX m_view, m_projection, m_viewProjection;
};

TEST_F(FrustumTest, SpheresAreInsideCrossingOrOutside) {
    Frustum frustum;
    frustum.BuildViewFrustum(m_viewProjection, 1.0f, 100.0f, D3DX_PI / 2, 1.0f, D3DXVECTOR3(0, 0, 0),
                             D3DXVECTOR3(0, 1, 0));
    struct Case {
        D3DXVECTOR3 centre;
        float radius;
        // Side and top planes lean at 45 degrees, so a centre's distance from one is its offset
        // over √2. (60,50,0) lies 10/√2 ≈ 7.07 past x = y, more than the radius 5, so it is
        // outside. (0,50,40) lies 7.07 inside the top, so it is fully inside.
        Frustum::ViewState state;
    } cases[] = {
        {{0, 50, 0}, 5, Frustum::VS_INSIDE},       {{0, -10, 0}, 5, Frustum::VS_OUTSIDE},  // behind
        {{0, 150, 0}, 5, Frustum::VS_OUTSIDE},                                             // past the far plane
        {{60, 50, 0}, 5, Frustum::VS_OUTSIDE},                                            // right of the 45-degree side
        {{50, 50, 0}, 5, Frustum::VS_PARTIAL},                                            // centre on the side plane
        {{50, 50, 0}, 0.01f, Frustum::VS_PARTIAL}, {{0, 99, 0}, 5, Frustum::VS_PARTIAL},  // across the far plane
        {{0, 50, 40}, 5, Frustum::VS_INSIDE},      {{0, 50, 60}, 5, Frustum::VS_OUTSIDE},  // above the top
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.TestSphere(c.centre, c.radius), c.state)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    // The bounding centre sits midway between near and far along the view direction: (1 + 100) / 2
    // = 50.5.
    ASSERT_TRUE(frustum.HasBoundingSphere());
    EXPECT_NEAR(frustum.GetBoundingCentre().y, 50.5f, 1e-3f);
}

TEST_F(FrustumTest, TheBoundingSphereRefusesFarSpheresBeforeAnyPlane) {
    Frustum frustum;
    // A bounding sphere placed far away from the planes' volume: a sphere inside the planes
    // but outside that sphere is reported outside, so the planes were never asked.
    frustum.BuildViewFrustum(m_viewProjection, 1.0f, 100.0f, D3DX_PI / 2, 1.0f, D3DXVECTOR3(0, 10000, 0),
                             D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(frustum.TestSphere(D3DXVECTOR3(0, 50, 0), 5), Frustum::VS_OUTSIDE);

    // Building from the matrix alone drops the bounding sphere, leaving the six planes as the only
    // test.
    frustum.BuildPlanes(m_viewProjection);
    EXPECT_FALSE(frustum.HasBoundingSphere());
    EXPECT_EQ(frustum.TestSphere(D3DXVECTOR3(0, 50, 0), 5), Frustum::VS_INSIDE) << "planes only";
    const D3DXPLANE& nearPlane = frustum.GetPlane(Frustum::PLANE_NEAR);
    EXPECT_NEAR(nearPlane.b, 1.0f, 1e-4f) << "normalised, facing into the volume";
}

}  // namespace
