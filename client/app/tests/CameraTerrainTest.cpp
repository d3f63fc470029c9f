#include <gtest/gtest.h>

#include "client/app/PythonApplication.h"
#include "client/character/tests/BackgroundFixture.h"
#include "engine/graphics/Camera.h"

namespace {

// The camera over the background's test map (the snow map, a plane rising along x).
class CameraTerrainTest : public backgroundtest::BackgroundFixture {
protected:
    void SetUp() override {
        BackgroundFixture::SetUp();
        if (HasFatalFailure()) return;
        WarpTo(1000, 1000);
        m_background->Update(1000.0f, 1000.0f, 0.0f);
        ASSERT_TRUE(m_background->IsMapReady());
    }
    // The ground under a world position.
    float Ground(const D3DXVECTOR3& at) { return m_background->GetHeight(at.x, at.y); }
};

TEST_F(CameraTerrainTest, AnEyeUnderTheGroundIsRaisedAboveIt) {
    CCamera camera;
    const float ground = Ground(D3DXVECTOR3(1000.0f, -1000.0f, 0.0f));
    camera.SetViewParams(D3DXVECTOR3(1000.0f, -1000.0f, ground - 50.0f), D3DXVECTOR3(1000.0f, -2000.0f, ground),
                         D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    ProcessTerrainCollision(camera, *m_background);
    EXPECT_GE(camera.GetEye().z, ground - 10.0f) << "below " << ground;
}

TEST_F(CameraTerrainTest, AnEyeHighAboveTheGroundStays) {
    CCamera camera;
    const D3DXVECTOR3 eye(1000.0f, -1000.0f, Ground(D3DXVECTOR3(1000.0f, -1000.0f, 0.0f)) + 1500.0f);
    camera.SetViewParams(eye, D3DXVECTOR3(1000.0f, -2000.0f, 300.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    ProcessTerrainCollision(camera, *m_background);
    EXPECT_EQ(camera.GetEye(), eye);
    // The application's drag step runs the probe only with the camera's terrain collision on.
    camera.SetViewParams(D3DXVECTOR3(1000.0f, -1000.0f, 0.0f), D3DXVECTOR3(1000.0f, -2000.0f, 0.0f),
                         D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    camera.SetTerrainCollision(false);
    ProcessDragAndZoom(camera, m_background.get());
    EXPECT_LT(camera.GetEye().z, 100.0f) << "left under the ground";
}

TEST_F(CameraTerrainTest, TheContactStateFollowsTheProbes) {
    // Looking down the slope's contour at a point on the ground: near, the eye-to-target probe
    // reaches the ground; far, neither probe does.
    const D3DXVECTOR3 target(1000.0f, -1100.0f, Ground(D3DXVECTOR3(1000.0f, -1100.0f, 0.0f)));
    const auto look = [&](CCamera& camera, float height) {
        camera.SetViewParams(D3DXVECTOR3(1000.0f, -1000.0f, target.z + height), target, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        ProcessTerrainCollision(camera, *m_background);
    };
    CCamera camera;
    look(camera, 100.0f);
    EXPECT_EQ(camera.GetCollisionState(), 1) << "touching";
    EXPECT_EQ(camera.GetPreviousCollisionState(), 0);
    look(camera, 1500.0f);
    EXPECT_EQ(camera.GetCollisionState(), 0) << "clear";
    EXPECT_EQ(camera.GetPreviousCollisionState(), 1);
    // Touching, an upward drag no longer pitches the camera.
    look(camera, 100.0f);
    camera.BeginDrag(100, 100);
    POINT back{};
    ASSERT_TRUE(camera.Drag(100, 50, &back));
    EXPECT_EQ(camera.GetPitchVelocity(), 0.0f);
}

}  // namespace
