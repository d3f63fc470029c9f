/*
 * Checks the D3DX8 maths functions against quarter turns, hand-worked matrices and round trips, so
 * a slip in sign, multiplication order or convention shows up as a wrong vector or entry. The
 * helpers compare vectors and matrices one component at a time within a single absolute tolerance.
 * Transform sends a point through D3DXVec3TransformCoord, so most tests state what a matrix should
 * do by where it moves a point rather than by its entries. Each test builds its own matrices,
 * quaternions, planes, colours or matrix stack, so the tests do not depend on each other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d8/D3DX8Math.h"

namespace {

// A quarter turn, so the sines and cosines in every rotation case come out as 0 and ±1, up to
// rounding.
constexpr float kHalfPi = D3DX_PI / 2.0f;
constexpr float kTolerance = 1e-5f;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Names the failing row and column, so a transposed or misplaced entry is easy to find.
void ExpectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], kTolerance)
                << "row " << row << " column " << column;
}

// Treats v as a point with w = 1, so translation applies and the result is divided by the
// transformed w.
D3DXVECTOR3 Transform(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// Which way each rotation turns a unit vector, by a quarter turn.
TEST(D3DX8MathTest, RotationsTurnTheAxesAsD3DXDoes) {
    // Each case gives the function, the vector it turns and where a quarter turn must leave it.
    // The two Y cases pin both sine terms: a flipped sign in either would send +z to -x or +x to
    // +z.
    struct Case {
        const char* name;
        D3DXMATRIX* (*rotation)(D3DXMATRIX*, float);
        D3DXVECTOR3 from;
        D3DXVECTOR3 to;
    } cases[] = {
        {"X takes +y to +z", D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {"Y takes +z to +x", D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {"Y takes +x to -z", D3DXMatrixRotationY, {1, 0, 0}, {0, 0, -1}},
        {"Z takes +x to +y", D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case name, which the loop alone would not show.
        SCOPED_TRACE(c.name);
        D3DXMATRIX m;
        c.rotation(&m, kHalfPi);
        ExpectNear(Transform(m, c.from), c.to);
    }
}

TEST(D3DX8MathTest, YawPitchRollTurnsAboutYXZAndRollsFirst) {
    D3DXMATRIX combined, single;
    // Each angle alone is the rotation about its axis.
    ExpectNear(*D3DXMatrixRotationYawPitchRoll(&combined, 0.3f, 0, 0), *D3DXMatrixRotationY(&single, 0.3f));
    ExpectNear(*D3DXMatrixRotationYawPitchRoll(&combined, 0, 0.3f, 0), *D3DXMatrixRotationX(&single, 0.3f));
    ExpectNear(*D3DXMatrixRotationYawPitchRoll(&combined, 0, 0, 0.3f), *D3DXMatrixRotationZ(&single, 0.3f));

    // +y: pitch takes it to +z, then yaw takes +z to +x. Yaw first would leave +z.
    D3DXMatrixRotationYawPitchRoll(&combined, kHalfPi, kHalfPi, 0);
    ExpectNear(Transform(combined, {0, 1, 0}), {1, 0, 0});
    // +x: roll takes it to +y, then pitch to +z, then yaw to +x.
    D3DXMatrixRotationYawPitchRoll(&combined, kHalfPi, kHalfPi, kHalfPi);
    ExpectNear(Transform(combined, {1, 0, 0}), {1, 0, 0});
    // +z: roll about z leaves it alone, pitch about x takes +z to -y (the reverse of +y to +z),
    // and yaw about y leaves -y alone.
    ExpectNear(Transform(combined, {0, 0, 1}), {0, -1, 0});
}

TEST(D3DX8MathTest, RotationAxisNormalisesTheAxis) {
    D3DXMATRIX aboutAxis, aboutZ;
    const D3DXVECTOR3 axis(0, 0, 2);
    // The axis has length 2, yet the result matches the plain z rotation, so the axis length does
    // not change it.
    ExpectNear(*D3DXMatrixRotationAxis(&aboutAxis, &axis, 0.7f), *D3DXMatrixRotationZ(&aboutZ, 0.7f));
}

TEST(D3DX8MathTest, LookAtRHBuildsARightHandedView) {
    // The engine's z-up camera on the +x axis looking at the origin.
    const D3DXVECTOR3 eye(10, 0, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // Worked out: forward z = normalise(eye - at) = (1, 0, 0), x = up × z = (0, 1, 0) and y = z ×
    // x = (0, 0, 1). These fill the columns, and the last row is minus each axis dotted with the
    // eye, which gives (0, 0, -10).
    ExpectNear(view, D3DXMATRIX(0, 0, 1, 0,  //
                                1, 0, 0, 0,  //
                                0, 1, 0, 0,  //
                                0, 0, -10, 1));
    // The target lies ahead of the camera, down its -z.
    ExpectNear(Transform(view, at), {0, 0, -10});
}

TEST(D3DX8MathTest, ProjectionEntries) {
    D3DXMATRIX m;
    // A 90° field of view gives a y scale of cot 45° = 1, and aspect 2 halves x to 0.5. Both z
    // entries are -1.01: far/(near - far) = 101/-100 and near·far/(near - far) = 101/-100.
    D3DXMatrixPerspectiveFovRH(&m, kHalfPi, 2.0f, 1.0f, 101.0f);
    ExpectNear(m, D3DXMATRIX(0.5f, 0, 0, 0,     //
                             0, 1, 0, 0,        //
                             0, 0, -1.01f, -1,  //
                             0, 0, -1.01f, 0));
    // The near plane maps to depth 0 and the far plane to 1.
    EXPECT_NEAR(Transform(m, {0, 0, -1}).z, 0.0f, kTolerance);
    // At z = -1 the depth is 1.01 - 1.01 = 0. At z = -101 it is 101·1.01 - 1.01 = 101 over w =
    // 101, which is 1.
    EXPECT_NEAR(Transform(m, {0, 0, -101}).z, 1.0f, kTolerance);

    // Scales are 2/800 = 0.0025 and 2/600. The z scale 1/(near - far) and the z offset near/(near
    // - far) are both 1/(1 - 11) = -0.1.
    D3DXMatrixOrthoRH(&m, 800, 600, 1, 11);
    ExpectNear(m, D3DXMATRIX(0.0025f, 0, 0, 0,     //
                             0, 1.0f / 300, 0, 0,  //
                             0, 0, -0.1f, 0,       //
                             0, 0, -0.1f, 1));

    // The 2D projection: pixel (0, 0) is the top-left corner of clip space.
    D3DXMatrixOrthoOffCenterRH(&m, 0, 800, 600, 0, 0, 1);
    // Bottom 600 and top 0 give a y scale of 2/(0 - 600) = -1/300, which flips y. The last row
    // shifts by (0 + 800)/(0 - 800) = -1 and (600 + 0)/(600 - 0) = 1.
    ExpectNear(m, D3DXMATRIX(0.0025f, 0, 0, 0,      //
                             0, -1.0f / 300, 0, 0,  //
                             0, 0, -1, 0,           //
                             -1, 1, 0, 1));
    // Bottom-right pixel: 800·0.0025 - 1 = 1 and 600·(-1/300) + 1 = -1.
    ExpectNear(Transform(m, {800, 600, 0}), {1, -1, 0});
}

TEST(D3DX8MathTest, MultiplyAppliesTheLeftMatrixFirst) {
    D3DXMATRIX translation, rotation, both;
    D3DXMatrixTranslation(&translation, 1, 0, 0);
    D3DXMatrixRotationZ(&rotation, kHalfPi);
    // With row vectors the left matrix acts first: the origin moves to (1, 0, 0) and then turns to
    // (0, 1, 0). The other order would leave it at (1, 0, 0).
    D3DXMatrixMultiply(&both, &translation, &rotation);
    ExpectNear(Transform(both, {0, 0, 0}), {0, 1, 0});
    ExpectNear(Transform(translation * rotation, {0, 0, 0}), {0, 1, 0});
    // Out may be an input.
    D3DXMatrixMultiply(&translation, &translation, &rotation);
    // The result is the same when out is also the first input, so no entry of out may be
    // overwritten before it has been read.
    ExpectNear(translation, both);
}

TEST(D3DX8MathTest, InverseOfARotationTranslation) {
    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationZ(&rotation, kHalfPi);
    D3DXMatrixTranslation(&translation, 1, 2, 3);
    const D3DXMATRIX m = rotation * translation;
    D3DXMATRIX inverse;
    float determinant = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &determinant, &m), &inverse);
    // A rotation and a translation both keep volume, so the determinant is 1.
    EXPECT_NEAR(determinant, 1.0f, kTolerance);
    // The upper 3x3 is the transpose of the rotation. The last row is (-1, -2, -3) turned by -90°
    // about z, which is (-2, 1, -3).
    ExpectNear(inverse, D3DXMATRIX(0, -1, 0, 0,  //
                                   1, 0, 0, 0,   //
                                   0, 0, 1, 0,   //
                                   -2, 1, -3, 1));
    D3DXMATRIX identity;
    ExpectNear(m * inverse, *D3DXMatrixIdentity(&identity));
}

TEST(D3DX8MathTest, InverseOfASingularMatrixIsNull) {
    D3DXMATRIX flat, out;
    // A zero y scale flattens space onto a plane, so the determinant is 0.
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMatrixIdentity(&out);
    // Starts non-zero, so the test can see that a failed inverse still writes 0.
    float determinant = 5;
    EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &flat), nullptr);
    EXPECT_EQ(determinant, 0.0f);
    // A failed inverse leaves the output matrix as it was.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&out));
}

TEST(D3DX8MathTest, QuaternionProductRotatesByTheFirstOperandFirst) {
    const D3DXVECTOR3 zAxis(0, 0, 1), xAxis(1, 0, 0);
    D3DXQUATERNION aboutZ, aboutX, product;
    D3DXQuaternionRotationAxis(&aboutZ, &zAxis, kHalfPi);
    D3DXQuaternionRotationAxis(&aboutX, &xAxis, kHalfPi);
    // The product applies aboutZ first. Its value equals the usual product aboutX·aboutZ: w = c·c
    // = 0.5, and the vector part is c(0, 0, s) + c(s, 0, 0) + (s, 0, 0) × (0, 0, s) = (0.5, -0.5,
    // 0.5).
    D3DXQuaternionMultiply(&product, &aboutZ, &aboutX);
    // Hand-computed: with s = c = sqrt(1/2), (0, 0, s, c) then (s, 0, 0, c).
    EXPECT_NEAR(product.x, 0.5f, kTolerance);
    EXPECT_NEAR(product.y, -0.5f, kTolerance);
    EXPECT_NEAR(product.z, 0.5f, kTolerance);
    EXPECT_NEAR(product.w, 0.5f, kTolerance);
    // Exact equality: the operator must produce the same floats as the function.
    EXPECT_EQ(aboutZ * aboutX, product);

    // +x: the turn about z gives +y, then the turn about x gives +z.
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &product);
    ExpectNear(Transform(m, {1, 0, 0}), {0, 0, 1});
}

TEST(D3DX8MathTest, QuaternionAndMatrixRotationsAgree) {
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {2.5f, 0.2f, -2.0f}, {-1.0f, 1.4f, 0.0f}};
    for (const auto& a : angles) {
        D3DXQUATERNION q, back;
        D3DXMATRIX fromQuaternion, direct;
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        D3DXMatrixRotationYawPitchRoll(&direct, a[0], a[1], a[2]);
        ExpectNear(*D3DXMatrixRotationQuaternion(&fromQuaternion, &q), direct);
        // Back from the matrix: the same rotation, up to the sign of the quaternion.
        D3DXQuaternionRotationMatrix(&back, &direct);
        // q and -q are the same rotation, so a dot product of ±1 between unit quaternions means
        // they match.
        EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&q, &back)), 1.0f, kTolerance);
    }
}

TEST(D3DX8MathTest, SlerpTakesTheShorterArc) {
    const D3DXVECTOR3 zAxis(0, 0, 1);
    D3DXQUATERNION from, to, half, expected;
    D3DXQuaternionIdentity(&from);
    D3DXQuaternionRotationAxis(&to, &zAxis, kHalfPi);
    D3DXQuaternionRotationAxis(&expected, &zAxis, kHalfPi / 2);
    D3DXQuaternionSlerp(&half, &from, &to, 0.5f);
    EXPECT_NEAR(D3DXQuaternionDot(&half, &expected), 1.0f, kTolerance);
    // The same rotation written with the opposite sign still gives the short way.
    const D3DXQUATERNION negated = -to;
    D3DXQuaternionSlerp(&half, &from, &negated, 0.5f);
    // The long way round would give a different rotation. fabs accepts the short-way result with
    // either sign.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&half, &expected)), 1.0f, kTolerance);
}

TEST(D3DX8MathTest, TransformCoordDividesByWAndNormalIgnoresTranslation) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 5, 6, 7);
    m._44 = 2;
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR3 out;
    // (1, 2, 3, 1) becomes (6, 8, 10) with w = 2, which divides to (3, 4, 5).
    ExpectNear(*D3DXVec3TransformCoord(&out, &v, &m), {3, 4, 5});
    // A normal goes through the upper 3x3 only, here the identity, so neither the translation nor
    // _44 changes it.
    ExpectNear(*D3DXVec3TransformNormal(&out, &v, &m), {1, 2, 3});
}

TEST(D3DX8MathTest, ProjectMapsClipSpaceToTheViewport) {
    const D3DVIEWPORT8 viewport = {10, 20, 800, 600, 0.25f, 0.75f};
    // x maps to 10 + (1 + x)·400, y to 20 + (1 - y)·300 and z to 0.25 + z·0.5. For (1, 1, 0.5)
    // that gives (810, 20, 0.5), so +y points up the screen.
    struct Case {
        D3DXVECTOR3 in;
        D3DXVECTOR3 out;
    } cases[] = {
        {{0, 0, 0}, {410, 320, 0.25f}},
        {{1, 1, 0.5f}, {810, 20, 0.5f}},
        {{-1, -1, 1}, {10, 620, 0.75f}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 out, back;
        // Null matrices act as the identity here, so each input is already in clip space.
        ExpectNear(*D3DXVec3Project(&out, &c.in, &viewport, nullptr, nullptr, nullptr), c.out);
        ExpectNear(*D3DXVec3Unproject(&back, &out, &viewport, nullptr, nullptr, nullptr), c.in);
    }
}

TEST(D3DX8MathTest, NormalisingZeroGivesZero) {
    const D3DXVECTOR3 zero(0, 0, 0), v(0, 3, 4);
    D3DXVECTOR3 out;
    // A zero vector comes back as zero instead of being divided by its zero length.
    ExpectNear(*D3DXVec3Normalize(&out, &zero), {0, 0, 0});
    ExpectNear(*D3DXVec3Normalize(&out, &v), {0, 0.6f, 0.8f});

    const D3DXPLANE plane(0, 3, 4, 10), flat(0, 0, 0, 1);
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, &plane);
    EXPECT_NEAR(p.b, 0.6f, kTolerance);
    EXPECT_NEAR(p.c, 0.8f, kTolerance);
    // The whole plane is divided by the length of its normal, 5, so d = 10/5 = 2.
    EXPECT_NEAR(p.d, 2.0f, kTolerance);
    // A zero normal gives an all-zero plane, d included.
    EXPECT_EQ(*D3DXPlaneNormalize(&p, &flat), D3DXPLANE(0, 0, 0, 0));
}

TEST(D3DX8MathTest, PlaneFromPointsAndIntersection) {
    const D3DXVECTOR3 a(0, 0, 2), b(1, 0, 2), c(0, 1, 2);
    D3DXPLANE p;
    // (b - a) × (c - a) = (1, 0, 0) × (0, 1, 0) = (0, 0, 1), and d = -n·a = -2. Every value is a
    // small integer, so the comparison can be exact.
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    EXPECT_EQ(p, D3DXPLANE(0, 0, 1, -2));
    const D3DXVECTOR3 from(3, 4, 0), to(3, 4, 10), sideways(5, 4, 0);
    D3DXVECTOR3 hit;
    ASSERT_NE(D3DXPlaneIntersectLine(&hit, &p, &from, &to), nullptr);
    ExpectNear(hit, {3, 4, 2});
    // The segment runs parallel to the plane, so there is no hit and the result is null.
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &p, &from, &sideways), nullptr);
}

TEST(D3DX8MathTest, ColourPackingClampsAndRounds) {
    // Red 1.5 clamps to 0xFF and blue -1 clamps to 0. Green 0.5·255 = 127.5 rounds to 0x80, and
    // alpha 0.2·255 = 51 is 0x33.
    EXPECT_EQ(static_cast<DWORD>(D3DXCOLOR(1.5f, 0.5f, -1.0f, 0.2f)), 0x33FF8000u);
    const D3DXCOLOR unpacked(0x80FF0040u);
    EXPECT_FLOAT_EQ(unpacked.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(unpacked.r, 1.0f);
    EXPECT_FLOAT_EQ(unpacked.g, 0.0f);
    EXPECT_FLOAT_EQ(unpacked.b, 64.0f / 255.0f);
    EXPECT_EQ(static_cast<DWORD>(unpacked), 0x80FF0040u);
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    // Here green 0.5 gives 0x7F: 127.5 is cut rather than rounded, unlike the D3DXCOLOR conversion
    // above.
    EXPECT_EQ(D3DCOLOR_COLORVALUE(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u);
}

TEST(D3DX8MathTest, MatrixStackMultipliesOnTheRightUnlessLocal) {
    D3DPtr<ID3DXMatrixStack> stack;
    ASSERT_EQ(D3DXCreateMatrixStack(0, stack.Receive()), D3D_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(stack->GetTop()));
    const D3DXVECTOR3 zAxis(0, 0, 1);

    // Translate, then turn: the origin goes to (1, 0, 0), then to (0, 1, 0).
    stack->Translate(1, 0, 0);
    // The non-local forms multiply on the right of the top, so the new matrix acts after what is
    // already there.
    stack->RotateAxis(&zAxis, kHalfPi);
    ExpectNear(Transform(*stack->GetTop(), {0, 0, 0}), {0, 1, 0});

    // Push keeps the current top underneath, so Pop can bring it back.
    EXPECT_EQ(stack->Push(), D3D_OK);
    stack->LoadIdentity();
    stack->TranslateLocal(1, 0, 0);
    stack->RotateAxisLocal(&zAxis, kHalfPi);
    // Local forms apply the newest matrix first: turn, then translate.
    ExpectNear(Transform(*stack->GetTop(), {0, 0, 0}), {1, 0, 0});

    EXPECT_EQ(stack->Pop(), D3D_OK);
    ExpectNear(Transform(*stack->GetTop(), {0, 0, 0}), {0, 1, 0});
    // Only the first level is left, so another Pop is refused and the top can still be read.
    EXPECT_EQ(stack->Pop(), D3DERR_INVALIDCALL);
    EXPECT_NE(stack->GetTop(), nullptr);
}

}  // namespace
