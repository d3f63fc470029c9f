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

}  // namespace
