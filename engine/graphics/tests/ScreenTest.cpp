/*
 * Exercises CScreen's static drawing, projection, picking, camera, render-state and presentation
 * calls against the recording device the fixture supplies, then checks the recorded calls, their
 * arguments, captured vertices and device-state snapshots. CScreen writes its results into
 * CGraphicBase statics that outlive each test, so SetUp resets the ones these tests read. Within a
 * test the order of calls matters: perspective and eye camera must be set before cursor picking,
 * and a matrix push must come before the draw it should affect. Drawn wraps one draw in a scene
 * and hands back the vertices of the last matching call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace {

// Absolute tolerance shared by the float checks of matrix entries, ray components and positions.
constexpr float kTolerance = 1e-3f;

class ScreenTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        // An ASSERT here stops the test before any CScreen call runs on a device that failed to
        // open.
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        m_cameras = std::make_unique<CCameraManager>();
        // These statics persist from one test to the next; the box test expects this exact colour
        // on every vertex.
        CGraphicBase::DiffuseColor = 0xFF204060;
        CGraphicBase::IsLineDrawingDisabled = false;
        // Clears screen-shake state left by an earlier test; the shake test shows this call zeroes
        // the waving power.
        CScreen::InitScreenEffect();
        // Drops the set-up calls so that Last, Count and CallsOf in a test see only that test's
        // own calls.
        Device().ClearCalls();
    }
    void TearDown() override {
        // Released before the fixture's own teardown, the reverse of SetUp's order.
        m_cameras.reset();
        GraphicDeviceFixture::TearDown();
    }

    // The vertices of the last draw of the kind, drawn inside a scene.
    template <typename Draw>
    std::vector<SPDTVertex> Drawn(Draw draw, D3DCall kind = D3DCall::DrawPrimitive) {
        // Begin may itself record calls, so the log is cleared after it and only the draw's calls
        // remain for Last to search.
        CScreen::Begin();
        Device().ClearCalls();
        draw();
        CScreen::End();
        const RecordedCall* call = Device().Last(kind);
        // With no call of that kind the result is empty, which the tests use to prove that nothing
        // was drawn.
        if (!call) return {};
        EXPECT_EQ(call->result, D3D_OK);
        return call->Vertices<SPDTVertex>();
    }

    // Dereferences without a check, so it is only valid while the manager has a current camera.
    CCamera& Camera() { return *m_cameras->GetCurrentCamera(); }

    std::unique_ptr<CCameraManager> m_cameras;
};

// Drops z so the expected lists can name positions as plain (x, y) pairs.
std::vector<std::pair<float, float>> Positions2D(const std::vector<SPDTVertex>& vertices) {
    std::vector<std::pair<float, float>> positions;
    for (const SPDTVertex& v : vertices) positions.emplace_back(v.position.x, v.position.y);
    return positions;
}

TEST_F(ScreenTest, ABoxIsFourLinesWithTheBottomEdgeOnePixelLonger) {
    const std::vector<SPDTVertex> vertices = Drawn([] { CScreen::RenderBox2d(10, 10, 20, 20, 0.5f); });
    // Pairs in order: top (10,10)-(20,10), left (10,10)-(10,20), right (20,10)-(20,20), bottom
    // (10,20)-(21,20); only the bottom edge runs one pixel past x = 20.
    const std::vector<std::pair<float, float>> expected = {{10, 10}, {20, 10}, {10, 10}, {10, 20},
                                                           {20, 10}, {20, 20}, {10, 20}, {21, 20}};
    EXPECT_EQ(Positions2D(vertices), expected);
    for (const SPDTVertex& v : vertices) {
        EXPECT_EQ(v.diffuse, 0xFF204060u);
        EXPECT_EQ(v.position.z, 0.5f);
    }
    const RecordedCall* draw = Device().Last(D3DCall::DrawPrimitive);
    // Argument 0 is the primitive type and argument 2 the primitive count: eight vertices make
    // four separate lines.
    EXPECT_EQ(draw->Arg(0), DWORD{D3DPT_LINELIST});
    EXPECT_EQ(draw->Arg(2), 4u);
    EXPECT_EQ(draw->state->vertexShader, 0x142u);
    EXPECT_EQ(draw->state->textures[0], nullptr);
    EXPECT_EQ(draw->state->textures[1], nullptr);
}

TEST_F(ScreenTest, ABoxIn3DTakesTheStartDepthOnItsTopEdgeAndTheEndDepthOnItsBottomEdge) {
    const std::vector<SPDTVertex> vertices = Drawn([] { CScreen::RenderBox3d(0, 0, 1, 5, 5, 2); });
    ASSERT_EQ(vertices.size(), 8u);
    // The top edge lies entirely at the start depth 1 and the bottom edge at the end depth 2,
    // while each side runs from 1 down to 2.
    const float depths[8] = {1, 1, 1, 2, 1, 2, 2, 2};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(vertices[i].position.z, depths[i]) << i;
}

TEST_F(ScreenTest, WithLineDrawingOffLinesAndBoxesDrawNothingButBarsStillDo) {
    // Bars are filled strips rather than lines, so this flag leaves them drawn.
    CGraphicBase::IsLineDrawingDisabled = true;
    EXPECT_TRUE(Drawn([] { CScreen::RenderLine2d(0, 0, 5, 5); }).empty());
    EXPECT_TRUE(Drawn([] { CScreen::RenderLine3d(0, 0, 0, 5, 5, 5); }).empty());
    EXPECT_TRUE(Drawn([] { CScreen::RenderBox2d(0, 0, 5, 5); }).empty());
    EXPECT_EQ(Drawn([] { CScreen::RenderBar2d(0, 0, 5, 5); }).size(), 4u);
}

TEST_F(ScreenTest, BarsAndGradationBarsAreStripsWithTheStartColourOnTheStartEdge) {
    const std::vector<SPDTVertex> bar = Drawn([] { CScreen::RenderBar2d(1, 2, 3, 4, 0.0f); });
    // Left column top to bottom, then right column, so the strip of four vertices forms two
    // triangles.
    EXPECT_EQ(Positions2D(bar), (std::vector<std::pair<float, float>>{{1, 2}, {1, 4}, {3, 2}, {3, 4}}));
    EXPECT_EQ(Device().Last(D3DCall::DrawPrimitive)->Arg(0), DWORD{D3DPT_TRIANGLESTRIP});
    EXPECT_EQ(Device().Last(D3DCall::DrawPrimitive)->Arg(2), 2u);

    const std::vector<SPDTVertex> gradation =
        Drawn([] { CScreen::RenderGradationBar2d(0, 0, 10, 20, 0xFF0000FF, 0x8000FF00); });
    ASSERT_EQ(gradation.size(), 4u);
    // Colours alternate start, end, start, end, so vertices 0 and 2 carry the start colour and 1
    // and 3 the end colour.
    const DWORD colours[4] = {0xFF0000FF, 0x8000FF00, 0xFF0000FF, 0x8000FF00};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(gradation[i].diffuse, colours[i]) << i;

    // Equal x bounds or equal y bounds give an empty bar and no draw call at all.
    EXPECT_TRUE(Drawn([] { CScreen::RenderGradationBar2d(5, 0, 5, 20, 1, 2); }).empty()) << "no width";
    EXPECT_TRUE(Drawn([] { CScreen::RenderGradationBar2d(0, 7, 5, 7, 1, 2); }).empty()) << "no height";

    const std::vector<SPDTVertex> square = Drawn([] {
        CScreen::RenderSquare(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(1, 1, 0));
    });
    // The four corners come out in the order they were passed.
    EXPECT_EQ(Positions2D(square), (std::vector<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(ScreenTest, ColoursPackTruncatedChannelsKeepingTheirLowBits) {
    struct Case {
        float r, g, b, a;
        DWORD packed;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00},           {2.0f, 0.0f, 0.0f, 1.0f, 0xFFFE0000},
        {0.0f, 0.0f, 1.0f, 0.0f, 0x000000FF},           {-0.5f, 0.0f, 0.0f, 1.0f, 0xFF810000},
        {1e20f, 0.0f, 0.0f, std::nanf(""), 0x00000000},
    };
    for (const Case& c : cases) EXPECT_EQ(CGraphicBase::GetColor(c.r, c.g, c.b, c.a), c.packed) << c.r << " " << c.a;
    // SetDiffuseColor packs the same way into the DiffuseColor static that line and box vertices
    // take.
    CScreen::SetDiffuseColor(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(CGraphicBase::DiffuseColor, 0xFFFF7F00u);
}

TEST_F(ScreenTest, ProjectionsHaveTheirEntries) {
    // With fov 60 and aspect 4/3: _22 = 1/tan 30° = 1.732, _11 = 1.732 / (4/3) = 1.299, _33 =
    // far/(near - far) = 10000/-9900 = -1.0101, _43 = near·far/(near - far) = -101.01, and _34 =
    // -1 in a right-handed layout.
    CScreen::SetPerspective(60.0f, 4.0f / 3.0f, 100.0f, 10000.0f);
    const D3DXMATRIX& p = CGraphicBase::ProjectionMatrix;
    EXPECT_NEAR(p._11, 1.299038f, kTolerance);
    EXPECT_NEAR(p._22, 1.732051f, kTolerance);
    EXPECT_NEAR(p._33, -1.010101f, kTolerance);
    EXPECT_EQ(p._34, -1.0f);
    EXPECT_NEAR(p._43, -101.0101f, kTolerance);
    EXPECT_EQ(p._12, 0.0f);
    EXPECT_EQ(p._44, 0.0f);
    EXPECT_EQ(CScreen::GetFOV(), 60.0f);
    EXPECT_EQ(CScreen::GetFarDistance(), 10000.0f);
    D3DMATRIX cached;
    // Reading back through the state manager proves the matrix reached the transform cache and was
    // not only stored in the static.
    CStateManager::Instance().GetTransform(D3DTS_PROJECTION, &cached);
    EXPECT_EQ(D3DXMATRIX(cached), p) << "applied through the state cache";

    // The 800x600 pixel space maps onto -1..1 with y flipped, so pixel rows grow downward on
    // screen.
    CScreen::SetOrtho2D(800.0f, 600.0f, 1000.0f);
    D3DXVECTOR3 corner;
    const D3DXVECTOR3 topLeft(0, 0, 0), bottomRight(800, 600, 0);
    D3DXVec3TransformCoord(&corner, &topLeft, &CGraphicBase::ProjectionMatrix);
    EXPECT_NEAR(corner.x, -1.0f, kTolerance);
    EXPECT_NEAR(corner.y, 1.0f, kTolerance);
    D3DXVec3TransformCoord(&corner, &bottomRight, &CGraphicBase::ProjectionMatrix);
    EXPECT_NEAR(corner.x, 1.0f, kTolerance);
    EXPECT_NEAR(corner.y, -1.0f, kTolerance);
}

TEST_F(ScreenTest, ThePickRayGoesFromTheEyeThroughTheCursorAndMeetsTheGround) {
    CScreen::SetPerspective(60.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    // Eye at (0, -1000, 1000) looking at the origin with z up, so the view runs along (0, 1, -1)
    // normalised.
    CScreen::SetEyeCamera(0, -1000, 1000, 0, 0, 0, 0, 0, 1);

    CScreen::SetCursorPosition(400, 300, 800, 600);
    EXPECT_NEAR(CGraphicBase::PickRayOrigin.y, -1000.0f, kTolerance);
    EXPECT_NEAR(CGraphicBase::PickRayOrigin.z, 1000.0f, kTolerance);
    const SRay& ray = CGraphicBase::PickRay;
    EXPECT_NEAR(ray.direction.x, 0.0f, kTolerance);
    EXPECT_NEAR(ray.direction.y, 0.707107f, kTolerance);
    EXPECT_NEAR(ray.direction.z, -0.707107f, kTolerance);
    // The ray is given a fixed length of 51200, and its end lies that far along the direction from
    // the eye.
    EXPECT_EQ(ray.length, 51200.0f);
    EXPECT_NEAR(ray.end.z, 1000.0f - 51200.0f * 0.707107f, 0.1f);

    float x = -1, y = -1, z = -1;
    // The centre ray meets the ground plane z = 0 at the look-at point, the origin.
    ASSERT_TRUE(CScreen::GetCursorPosition(&x, &y, &z));
    EXPECT_NEAR(x, 0.0f, 0.05f);
    EXPECT_NEAR(y, 0.0f, 0.05f);
    EXPECT_NEAR(z, 0.0f, 0.05f);

    // A quarter of the screen to the right: tan(30 degrees) x 0.5 / (4/3) x eye distance 1414.2.
    CScreen::SetCursorPosition(600, 300, 800, 600);
    ASSERT_TRUE(CScreen::GetCursorPosition(&x, &y, &z));
    // The sideways offset is 0.5 × tan 30° (0.5774) × aspect 4/3 × eye distance 1414.2 ≈ 544.3;
    // the camera's side axis is horizontal, so the ray still reaches z = 0 at the same distance
    // along the view and y stays 0.
    EXPECT_NEAR(x, 544.33f, 0.1f);
    EXPECT_NEAR(y, 0.0f, 0.05f);
}

TEST_F(ScreenTest, LookingAtTheHorizonMissesTheGroundAndWritesNothing) {
    CScreen::SetPerspective(60.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    // Eye and target share z = 100, so the centre ray runs parallel to the ground and never meets
    // it.
    CScreen::SetEyeCamera(0, 0, 100, 0, 1000, 100, 0, 0, 1);
    CScreen::SetCursorPosition(400, 300, 800, 600);
    float x = 7, y = 8, z = 9;
    EXPECT_FALSE(CScreen::GetCursorPosition(&x, &y, &z));
    // The outputs keep their starting values 7, 8 and 9, so a miss leaves the caller's variables
    // untouched.
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
    EXPECT_EQ(z, 9.0f);
}

TEST_F(ScreenTest, TheViewComesFromTheCurrentCameraWithItsBillboard) {
    CScreen::SetEyeCamera(100, -300, 200, 100, 0, 0, 0, 0, 1);
    EXPECT_EQ(CGraphicBase::ViewMatrix, D3DXMATRIX(Camera().GetViewMatrix()));
    // A product near identity, sampled at a diagonal entry and a translation entry, shows the
    // stored inverse matches the view.
    D3DXMATRIX product = CGraphicBase::ViewMatrix * CGraphicBase::InverseViewMatrix;
    EXPECT_NEAR(product._11, 1.0f, kTolerance);
    EXPECT_NEAR(product._42, 0.0f, kTolerance);
    const D3DXMATRIX& billboard = CGraphicBase::BillboardMatrix;
    EXPECT_EQ(billboard._11, CGraphicBase::InverseViewMatrix._11);
    EXPECT_EQ(billboard._22, CGraphicBase::InverseViewMatrix._22);
    // The billboard copies the inverse view's rotation entries but keeps _33 at 1 and has no
    // translation.
    EXPECT_EQ(billboard._33, 1.0f);
    EXPECT_EQ(billboard._41, 0.0f);

    // Camera 77 is never created in this test, so UpdateViewMatrix below has no camera to read and
    // leaves the view unchanged.
    m_cameras->SetCurrentCamera(77);
    const D3DXMATRIX before = CGraphicBase::ViewMatrix;
    CScreen::SetEyeCamera(0, 0, 0, 1, 1, 1, 0, 0, 1);
    CScreen::UpdateViewMatrix();
    EXPECT_EQ(CGraphicBase::ViewMatrix, before) << "nothing without a camera";
}

TEST_F(ScreenTest, APlacedCameraProjectsItsTargetToTheMiddleOfTheScreen) {
    CScreen::SetPerspective(45.0f, 800.0f / 600.0f, 10.0f, 10000.0f);
    // Arguments are target x, y, z, distance, pitch and rotation; the camera keeps the target and
    // orbits it at that distance and pitch.
    CScreen::SetPositionCamera(500, 700, 50, 1500, 30, 45);
    EXPECT_NEAR(Camera().GetTarget().x, 500.0f, kTolerance);
    EXPECT_NEAR(Camera().GetDistance(), 1500.0f, 0.01f);
    EXPECT_NEAR(Camera().GetPitch(), 30.0f, 0.01f);
    float x = 0, y = 0, depth = 0;
    // The target projects to the exact centre of an 800x600 screen, with a depth strictly between
    // the near and far planes.
    CScreen::ProjectPositionWithDepth(500, 700, 50, &x, &y, &depth);
    EXPECT_NEAR(x, 400.0f, 0.01f);
    EXPECT_NEAR(y, 300.0f, 0.01f);
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, 1.0f);

    // Pitch 85 is asked for but clamped to 80.
    CScreen::SetPositionCamera(0, 0, 0, 1500, 85, 0);
    EXPECT_NEAR(Camera().GetPitch(), 80.0f, 0.01f) << "pitch held at 80";
}

TEST_F(ScreenTest, TheScreenShakeMovesTheCameraUntilItsEndTime) {
    CTimer timer;
    // With real-time mode off, time moves only through AddTime, which makes the shake's end time
    // predictable.
    timer.SetRealTimeMode(false);
    timer.AddTime(10000);
    CScreen::SetScreenEffectWaving(1.0f, 10);
    // The end time is the current 10000 plus 1000.
    EXPECT_EQ(CGraphicBase::ScreenEffectWavingEndTime, 11000u);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        CScreen::SetPositionCamera(100, 200, 0, 1000, 20, 0);
        const D3DXVECTOR3& target = Camera().GetTarget();
        // Each jittered target stays within 0.9 above the requested x and z; over 20 calls at
        // least one must differ.
        EXPECT_GE(target.x, 100.0f);
        EXPECT_LE(target.x, 100.9f + kTolerance);
        EXPECT_GE(target.z, 0.0f);
        EXPECT_LE(target.z, 0.9f + kTolerance);
        moved = moved || target.x != 100.0f || target.y != 200.0f;
    }
    EXPECT_TRUE(moved);

    // The timer now reaches the end time 11000, and the target comes back exact.
    timer.AddTime(1000);
    CScreen::SetPositionCamera(100, 200, 0, 1000, 20, 0);
    EXPECT_NEAR(Camera().GetTarget().x, 100.0f, kTolerance);
    EXPECT_NEAR(Camera().GetTarget().y, 200.0f, kTolerance);
    CScreen::InitScreenEffect();
    EXPECT_EQ(CGraphicBase::ScreenEffectWavingPower, 0);
}

TEST_F(ScreenTest, TheViewFrustumFollowsTheCameraAndTheProjection) {
    // 44 degrees: read as radians its half-angle tangent would be tiny, and the bounding sphere
    // would cut off the edges of the volume.
    CScreen::SetPerspective(44.0f, 4.0f / 3.0f, 10.0f, 5000.0f);
    // The eye at (0, -1000, 500) looks at the origin, which lies well inside near 10 and far 5000.
    CScreen::SetEyeCamera(0, -1000, 500, 0, 0, 0, 0, 0, 1);
    CScreen::BuildViewFrustum();
    const Frustum& frustum = CGraphicBase::ViewFrustum;
    EXPECT_TRUE(frustum.HasBoundingSphere());
    EXPECT_EQ(frustum.TestSphere(D3DXVECTOR3(0, 0, 0), 10.0f), Frustum::VS_INSIDE);
    EXPECT_EQ(frustum.TestSphere(D3DXVECTOR3(0, -1200, 600), 10.0f), Frustum::VS_OUTSIDE) << "behind the eye";
    // A sphere of radius 50 centred on the eye crosses the near plane, so it is only partly
    // inside.
    EXPECT_EQ(frustum.TestSphere(D3DXVECTOR3(0, -1000, 500), 50.0f), Frustum::VS_PARTIAL) << "around the eye";
    // Near a far corner, inside the volume: the bounding sphere must hold it.
    const D3DXVECTOR3 view = Camera().GetView();
    const D3DXVECTOR3 farCentre = Camera().GetEye() + view * 4500.0f;
    // At 4500 along the view the half-height is 4500 × tan 22° ≈ 1818 and the half-width ≈ 2424,
    // so offsets of 1500 and 2000 stay inside the volume.
    const D3DXVECTOR3 nearCorner = farCentre + Camera().GetCross() * 2000.0f + Camera().GetUp() * 1500.0f;
    EXPECT_EQ(frustum.TestSphere(nearCorner, 1.0f), Frustum::VS_INSIDE);
}

TEST_F(ScreenTest, ACircleFacesTheCameraAndCloses) {
    CScreen::SetEyeCamera(0, -100, 0, 0, 0, 0, 0, 0, 1);
    CScreen::Begin();
    Device().ClearCalls();
    CScreen::RenderCircle3d(5, 6, 7, 10.0f, 8);
    CScreen::End();
    const std::vector<const RecordedCall*> lines = Device().CallsOf(D3DCall::DrawPrimitive);
    // Eight segments are each drawn as their own DrawPrimitive call.
    ASSERT_EQ(lines.size(), 8u);
    std::vector<SPDTVertex> first = lines.front()->Vertices<SPDTVertex>();
    std::vector<SPDTVertex> last = lines.back()->Vertices<SPDTVertex>();
    // The end of the last segment repeats the start of the first, which closes the loop.
    EXPECT_EQ(last[1].position, first[0].position) << "the last point joins the first";
    for (const RecordedCall* line : lines) {
        for (const SPDTVertex& v : line->Vertices<SPDTVertex>()) {
            const D3DXVECTOR3 fromCentre = v.position - D3DXVECTOR3(5, 6, 7);
            EXPECT_NEAR(D3DXVec3Length(&fromCentre), 10.0f, kTolerance);
            EXPECT_NEAR(fromCentre.y, 0.0f, kTolerance) << "in the plane facing a camera that looks along y";
        }
    }
    Device().ClearCalls();
    // Zero segments make no draw call at all.
    CScreen::RenderCircle(0, 0, 0, 10.0f, 0);
    EXPECT_EQ(Device().Count(D3DCall::DrawPrimitive), 0u);
}

TEST_F(ScreenTest, ACubeIsDrawnIndexedUnderTheMatrixStack) {
    CScreen::PushMatrix();
    // The translation sits on top of the pushed matrix and reaches the draw as the world
    // transform.
    CScreen::TranslateMatrix(10, 20, 30);
    const std::vector<SPDTVertex> vertices =
        Drawn([] { CScreen::RenderCube(0, 0, 0, 1, 2, 3); }, D3DCall::DrawIndexedPrimitive);
    const RecordedCall* draw = Device().Last(D3DCall::DrawIndexedPrimitive);
    // Eight shared vertices and twelve triangles indexed from the default fill-cube index buffer;
    // the 36 vertices captured are the 12 triangles × 3.
    EXPECT_EQ(draw->args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 8, 0, 12}));
    EXPECT_EQ(draw->state->indices, CGraphicBase::DefaultIndexBuffers[CGraphicBase::DEFAULT_IB_FILL_CUBE]);
    EXPECT_EQ(draw->state->GetTransform(D3DTS_WORLD)._41, 10.0f);
    ASSERT_EQ(vertices.size(), 36u);
    EXPECT_EQ(vertices[0].position, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(vertices[1].position, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(vertices[2].position, D3DXVECTOR3(0, 2, 0));
    EXPECT_EQ(vertices[35].position, D3DXVECTOR3(0, 2, 3)) << "corner 6";
    // Popping restores the identity matrix that was on top before the push.
    CScreen::PopMatrix();
    EXPECT_TRUE(D3DXMatrixIsIdentity(CGraphicBase::MatrixStack->GetTop()));

    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    const std::vector<SPDTVertex> turned =
        Drawn([&] { CScreen::RenderTransformedCube(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 4, 6), turn); },
              D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(turned.size(), 36u);
    // Corner 0 (0, 0, 0) is (-1, -2, -3) from the centre (1, 2, 3); a quarter turn about z
    // takes it to (2, -1, -3), so it lands at (3, 1, 0).
    EXPECT_NEAR(turned[0].position.x, 3.0f, kTolerance);
    EXPECT_NEAR(turned[0].position.y, 1.0f, kTolerance);
    EXPECT_NEAR(turned[0].position.z, 0.0f, kTolerance);
}

TEST_F(ScreenTest, MeshesDrawWithTheirOwnStatesAndPutEverythingBack) {
    CStateManager& states = CStateManager::Instance();
    // A known layout and solid fill are set first so the test can check that the mesh draw puts
    // both back.
    states.SetVertexShader(0x142);
    ASSERT_EQ(states.GetRenderState(D3DRS_FILLMODE), DWORD{D3DFILL_SOLID});

    Drawn([] { CScreen::RenderSphere(nullptr, 1, 2, 3, 5.0f, D3DFILL_WIREFRAME); }, D3DCall::DrawIndexedPrimitive);
    const RecordedCall* draw = Device().Last(D3DCall::DrawIndexedPrimitive);
    ASSERT_NE(draw, nullptr);
    // Vertex and face counts come from the sphere mesh itself; a stride of 24 is six floats,
    // matching position plus normal.
    EXPECT_EQ(draw->Arg(2), CGraphicBase::SphereMesh->GetNumVertices());
    EXPECT_EQ(draw->Arg(4), CGraphicBase::SphereMesh->GetNumFaces());
    EXPECT_EQ(draw->stride, 24u);
    EXPECT_EQ(draw->state->vertexShader, DWORD{D3DFVF_XYZ | D3DFVF_NORMAL});
    EXPECT_EQ(draw->state->renderStates[D3DRS_FILLMODE], DWORD{D3DFILL_WIREFRAME});
    // The colour is taken from the texture factor alone, so every face gets one flat colour.
    EXPECT_EQ(draw->state->stageStates[0][D3DTSS_COLORARG1], D3DTA_TFACTOR);
    EXPECT_EQ(draw->state->stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG1});
    const D3DMATRIX world = draw->state->GetTransform(D3DTS_WORLD);
    // Radius 5 becomes the world scale, and the centre (1, 2, 3) the translation.
    EXPECT_EQ(world._11, 5.0f);
    EXPECT_EQ(world._43, 3.0f);

    // Every state the mesh changed, including the world transform, is back to its earlier value
    // after the draw.
    EXPECT_EQ(Device().State().vertexShader, 0x142u);
    EXPECT_EQ(states.GetRenderState(D3DRS_FILLMODE), DWORD{D3DFILL_SOLID});
    EXPECT_EQ(Device().State().stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_MODULATE});
    D3DMATRIX cached;
    states.GetTransform(D3DTS_WORLD, &cached);
    const D3DXMATRIX restored(cached);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&restored));
    // The cache knows the layout went back, so asking for the mesh's layout reaches the device.
    states.SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(Device().State().vertexShader, DWORD{D3DFVF_XYZ | D3DFVF_NORMAL});
}

TEST_F(ScreenTest, TheUntexturedStageSetUpsSetStageZeroAndDisableStageOne) {
    struct Expected {
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    struct Case {
        const char* name;
        void (*setUp)();
        std::vector<Expected> stageZero;
    } cases[] = {
        {"diffuse",
         CScreen::SetDiffuseOperation,
         {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_COLOROP, D3DTOP_MODULATE}}},
        {"blend",
         CScreen::SetBlendOperation,
         {{D3DTSS_COLORARG1, D3DTA_TEXTURE},
          {D3DTSS_COLORARG2, D3DTA_CURRENT},
          {D3DTSS_COLOROP, D3DTOP_MODULATE},
          {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
          {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
          {D3DTSS_ALPHAOP, D3DTOP_MODULATE}}},
        {"colour",
         CScreen::SetColorOperation,
         {{D3DTSS_COLORARG1, D3DTA_DIFFUSE}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the default state so that no value left by an earlier case can
        // satisfy the checks.
        CStateManager::Instance().SetDefaultState();
        c.setUp();
        const DeviceState& state = Device().State();
        EXPECT_EQ(state.textures[0], nullptr);
        for (const Expected& e : c.stageZero) EXPECT_EQ(state.stageStates[0][e.type], e.value) << e.type;
        // Each set-up turns stage 1 off for both colour and alpha, so only stage 0 affects the
        // result.
        EXPECT_EQ(state.stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
        EXPECT_EQ(state.stageStates[1][D3DTSS_ALPHAOP], DWORD{D3DTOP_DISABLE});
    }
}

TEST_F(ScreenTest, ASceneBeginsWithAFreshFaceCountAndAFailedBeginIsReported) {
    // A stale count shows that Begin resets the face count rather than only adding to it.
    CGraphicBase::FaceCount = 120;
    ASSERT_TRUE(CScreen::Begin());
    EXPECT_EQ(CGraphicBase::GetFaceCount(), 0u);
    CScreen::ClearDepthBuffer();
    // Argument 1 holds the clear flags: depth only, leaving the colour target as it was.
    EXPECT_EQ(Device().Last(D3DCall::Clear)->Arg(1), DWORD{D3DCLEAR_ZBUFFER});
    CScreen::End();
    EXPECT_FALSE(Device().InScene());

    Device().Script().FailNext(D3DCall::BeginScene, D3DERR_INVALIDCALL);
    // A failed BeginScene makes Begin return false; End is still called afterwards.
    EXPECT_FALSE(CScreen::Begin());
    CScreen::End();
}

TEST_F(ScreenTest, PresentingRestoresALostDeviceOnceItMayBeReset) {
    // Reset must take the adapter's desktop format, so the fixture sets a recognisable one.
    Direct3D().Adapters()[0].desktop.Format = D3DFMT_R5G6B5;
    struct Case {
        const char* name;
        HRESULT present;
        HRESULT cooperativeLevel;
        size_t resets;
    } cases[] = {
        {"presented", D3D_OK, D3D_OK, 0},
        {"lost, still lost", D3DERR_DEVICELOST, D3DERR_DEVICELOST, 0},
        {"lost, may be reset", D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device().ClearCalls();
        if (FAILED(c.present)) Device().Script().FailNext(D3DCall::Present, c.present);
        if (FAILED(c.cooperativeLevel)) Device().Script().FailNext(D3DCall::TestCooperativeLevel, c.cooperativeLevel);
        CScreen::Show();
        EXPECT_EQ(Device().Count(D3DCall::Present), 1u);
        EXPECT_EQ(Device().Count(D3DCall::Reset), c.resets);
        Device().Script().Clear();
    }
    EXPECT_EQ(Device().Last(D3DCall::Reset)->Arg(2), DWORD{D3DFMT_R5G6B5}) << "the adapter's current desktop format";

    Device().Script().FailNext(D3DCall::TestCooperativeLevel, D3DERR_DEVICELOST);
    // The scripted failure is used up by the first call, so the second sees a working device.
    EXPECT_TRUE(CScreen::IsLostDevice());
    EXPECT_FALSE(CScreen::IsLostDevice());
}

TEST_F(ScreenTest, AroundTheWebPageFourBandsArePresentedAndLossIsLeftAlone) {
    // A 200x150 hole at (100, 50) leaves four bands of the 800x600 screen: above, below, left and
    // right of it.
    m_graphicDevice.EnableWebBrowserMode({100, 50, 300, 250});
    Device().ClearCalls();
    Device().Script().SetResult(D3DCall::Present, D3DERR_DEVICELOST);
    CScreen::Show();
    Device().Script().Clear();
    const std::vector<const RecordedCall*> presents = Device().CallsOf(D3DCall::Present);
    ASSERT_EQ(presents.size(), 4u);
    // The top and bottom bands span the full width; the side bands cover only the hole's rows.
    const RECT bands[4] = {{0, 0, 800, 50}, {0, 250, 800, 600}, {0, 50, 100, 250}, {300, 50, 800, 250}};
    for (size_t i = 0; i < 4; ++i) {
        const RECT& source = presents[i]->rects[0];
        const RECT& destination = presents[i]->rects[1];
        EXPECT_EQ((std::vector<LONG>{source.left, source.top, source.right, source.bottom}),
                  (std::vector<LONG>{bands[i].left, bands[i].top, bands[i].right, bands[i].bottom}))
            << i;
        EXPECT_EQ(destination.right, source.right);
    }
    // In this mode a lost Present never leads to Reset.
    EXPECT_EQ(Device().Count(D3DCall::Reset), 0u);
}

TEST_F(ScreenTest, GammaFollowsTheFactorWhereTheDeviceCanChangeIt) {
    CScreen::SetGamma(1.0f);
    // Without the full-screen gamma capability, SetGamma does not touch the device.
    EXPECT_EQ(Device().Count(D3DCall::SetGammaRamp), 0u) << "no full-screen gamma";

    CGraphicBase::DeviceCaps.Caps2 |= D3DCAPS2_FULLSCREENGAMMA;
    CScreen::SetGamma(1.0f);
    ASSERT_EQ(Device().Count(D3DCall::SetGammaRamp), 1u);
    EXPECT_EQ(Device().Last(D3DCall::SetGammaRamp)->Arg(0), D3DSGR_NO_CALIBRATION);
    const D3DGAMMARAMP& ramp = Device().GammaRamp();
    // At factor 1 the ramp climbs with the index; for example green[128] equals 128 × 255 = 32640.
    EXPECT_EQ(ramp.red[255], 65026);
    EXPECT_EQ(ramp.green[128], 32640);
    EXPECT_EQ(ramp.blue[0], 0);
    CScreen::SetGamma(4.0f);
    EXPECT_EQ(Device().GammaRamp().red[255], 0xFFFF) << "the upper half is capped";
}

}  // namespace
