/*
 * Checks CCamera, which keeps an eye, a target and an up vector and derives from them the view
 * direction, distance, pitch, heading, matrices and probe rays. It changes them through rotations,
 * zoom, moves, drags and the wheel unless it is locked. Drags and the wheel only set velocities,
 * scaled by the sensitivity and limited by the collision state. CCameraManager keeps cameras by id
 * together with a current and a previous one, and becomes the reachable instance when built.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Camera.h"

namespace {

constexpr float kTolerance = 1e-3f;

// A camera 1000 behind the target along -y, level, with z up.
CCamera LevelCamera() {
    CCamera camera;
    camera.SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
    return camera;
}

TEST(CameraTest, ANewCameraLooksDownFromAboveTheOrigin) {
    CCamera camera;
    // The default eye one unit above the origin gives distance 1 and a view straight down.
    EXPECT_EQ(camera.GetEye(), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(camera.GetView(), D3DXVECTOR3(0, 0, -1));
    EXPECT_NEAR(camera.GetDistance(), 1.0f, kTolerance);
    EXPECT_EQ(camera.GetTargetHeight(), 100.0f);
    EXPECT_TRUE(camera.IsTerrainCollisionEnabled());
    EXPECT_EQ(CCamera::MaxDistance, 2500.0f);
}

TEST(CameraTest, TheViewDerivesDirectionsAnglesMatricesAndProbeRays) {
    CCamera camera;
    // From eye (0,-300,400) to the origin, the distance is sqrt(300² + 400²) = 500 and the view is
    // (0,300,-400)/500 = (0,0.6,-0.8). Pitch is asin 0.8 ≈ 53.13 degrees, and up, perpendicular to
    // the view in the same vertical plane, is (0,0.8,0.6).
    camera.SetViewParams(D3DXVECTOR3(0, -300, 400), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
    EXPECT_NEAR(camera.GetDistance(), 500.0f, kTolerance);
    EXPECT_NEAR(camera.GetView().y, 0.6f, kTolerance);
    EXPECT_NEAR(camera.GetView().z, -0.8f, kTolerance);
    EXPECT_NEAR(camera.GetPitch(), 53.1301f, 0.01f) << "looking down is a positive pitch";
    EXPECT_NEAR(camera.GetHeading(), 0.0f, kTolerance);
    EXPECT_NEAR(camera.GetUp().z, 0.6f, kTolerance);
    EXPECT_NEAR(D3DXVec3Dot(&camera.GetCross(), &camera.GetView()), 0.0f, kTolerance);

    // A view matrix times its inverse is the identity; one rotation entry and one translation
    // entry stand for the whole.
    const D3DXMATRIX identity = camera.GetViewMatrix() * camera.GetInverseViewMatrix();
    EXPECT_TRUE(std::fabs(identity._11 - 1.0f) < kTolerance && std::fabs(identity._43) < kTolerance);
    // The rotation-only inverse has no translation but shares its rotation entries with the full
    // inverse.
    EXPECT_EQ(camera.GetInverseViewRotationMatrix()._41, 0.0f);
    EXPECT_EQ(camera.GetInverseViewRotationMatrix()._11, camera.GetInverseViewMatrix()._11);

    // Ray 6 runs from the target back to the eye; ray 0 drops 100 from the eye; ray 1 looks 200 ahead.
    const SRay& back = camera.GetProbeRay(6);
    EXPECT_EQ(back.start, D3DXVECTOR3(0, 0, 0));
    EXPECT_NEAR(back.end.y, -300.0f, kTolerance);
    EXPECT_NEAR(back.end.z, 400.0f, kTolerance);
    EXPECT_NEAR(back.length, 500.0f, kTolerance);
    EXPECT_NEAR(camera.GetProbeRay(0).length, 100.0f, kTolerance);
    EXPECT_NEAR(camera.GetProbeRay(1).length, 200.0f, kTolerance);
    // Ray 1 runs 200 along the view from the eye: -300 + 200 × 0.6 = -180 in y.
    EXPECT_NEAR(camera.GetProbeRay(1).end.y, -300.0f + 200.0f * 0.6f, kTolerance);
    EXPECT_NEAR(D3DXVec3Length(&camera.GetProbeRay(7).direction), 1.0f, kTolerance);
}

TEST(CameraTest, HeadingIsTheGroundAngleOfTheViewSignedByItsX) {
    // Heading is the angle between the view's ground projection and +y, positive when the view's x
    // is positive. Eye (-10,-10,3) looks along (10,10,-3), which is 45 degrees off +y toward +x.
    struct Case {
        D3DXVECTOR3 eye;
        float heading;
    } cases[] = {
        {{0, -10, 0}, 0.0f}, {{-10, 0, 0}, 90.0f}, {{10, 0, 0}, -90.0f}, {{0, 10, 5}, 180.0f}, {{-10, -10, 3}, 45.0f},
    };
    for (const Case& c : cases) {
        CCamera camera;
        camera.SetViewParams(c.eye, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
        EXPECT_NEAR(camera.GetHeading(), c.heading, 0.01f) << c.eye.x << "," << c.eye.y;
    }
}

TEST(CameraTest, PitchChangesStopExactlyAtTheLimits) {
    struct Case {
        float start;
        float change;
        float pitch;
    } cases[] = {
        {0, 30, 30}, {70, 30, 80}, {0, -100, -80}, {-60, -30, -80}, {80, 5, 80},
    };
    // After the change is added, pitch is clamped to -80..80 degrees, and rotating keeps the
    // distance at 1000.
    for (const Case& c : cases) {
        CCamera camera = LevelCamera();
        camera.RotatePitch(c.start);
        camera.RotatePitch(c.change);
        EXPECT_NEAR(camera.GetPitch(), c.pitch, 0.01f) << c.start << " + " << c.change;
        EXPECT_NEAR(camera.GetDistance(), 1000.0f, 0.01f);
    }
}

TEST(CameraTest, TurningAddsToTheHeadingAndWrapsPastAFullTurn) {
    CCamera camera = LevelCamera();
    camera.RotateEyeAroundTarget(0, 30);
    EXPECT_NEAR(camera.GetHeading(), 60.0f, 0.01f) << "the new view's heading plus the turn, until the next update";
    // Turning 30 degrees about the target from (0,-1000,0) puts the eye at x = -1000 × sin 30 =
    // -500.
    EXPECT_NEAR(camera.GetEye().x, -500.0f, 0.05f);
    camera.UpdateViewMatrix();
    EXPECT_NEAR(camera.GetHeading(), 30.0f, 0.01f);

    // The stored sum wraps at 360 either way.
    struct Case {
        D3DXVECTOR3 eye;
        float turn;
        float heading;
    } cases[] = {
        {{-10, 10, 0}, 300, 15},   // from 135 the view's heading becomes 75; 75 + 300 = 375 wraps to 15
        {{10, 10, 0}, -300, -15},  // from -135 it becomes -75; -75 - 300 = -375 wraps to -15
    };
    for (const Case& c : cases) {
        CCamera turned;
        turned.SetViewParams(c.eye, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
        turned.RotateYaw(c.turn);
        EXPECT_NEAR(turned.GetHeading(), c.heading, 0.05f) << c.turn;
    }
}

TEST(CameraTest, ZoomAndDistanceScaleTheEyeAroundTheTarget) {
    CCamera camera = LevelCamera();
    const D3DXMATRIX view = camera.GetViewMatrix();
    // Zoom scales the distance by its factor. A factor of 1 leaves the eye and the view matrix
    // exactly equal, and 0.5 takes 1000 to 500.
    camera.Zoom(1.0f);
    EXPECT_EQ(camera.GetEye(), D3DXVECTOR3(0, -1000, 0));
    EXPECT_EQ(camera.GetViewMatrix(), D3DXMATRIX(view));
    camera.Zoom(0.5f);
    EXPECT_NEAR(camera.GetDistance(), 500.0f, kTolerance);
    camera.SetDistance(2000.0f);
    EXPECT_NEAR(camera.GetEye().y, -2000.0f, 0.01f);
}

TEST(CameraTest, MovesShiftEyeAndTargetTogether) {
    CCamera camera;
    camera.SetViewParams(D3DXVECTOR3(0, -100, 100), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
    // The view is (0,0.707,-0.707). MoveFront uses its ground projection, so the target gains 10
    // in y and nothing in z.
    camera.MoveFront(10.0f);
    EXPECT_NEAR(camera.GetTarget().y, 10.0f, kTolerance) << "along the ground, not down the view";
    EXPECT_NEAR(camera.GetTarget().z, 0.0f, kTolerance);
    camera.MoveVertical(5.0f);
    EXPECT_NEAR(camera.GetEye().z, 105.0f, kTolerance);
    const D3DXVECTOR3 before = camera.GetTarget();
    // The cross direction is level here, so the target shifts 3 with no change in z.
    camera.MoveAlongCross(3.0f);
    const D3DXVECTOR3 moved = camera.GetTarget() - before;
    EXPECT_NEAR(D3DXVec3Length(&moved), 3.0f, kTolerance);
    EXPECT_NEAR(moved.z, 0.0f, kTolerance);
}

TEST(CameraTest, ALockedCameraRefusesEveryMove) {
    CCamera camera = LevelCamera();
    camera.BeginDrag(10, 10);
    // The lock is taken after a drag begins. Every call is then refused and IsDragging reads
    // false, yet the drag state survives and reads true after Unlock.
    camera.Lock();
    camera.Move(D3DXVECTOR3(1, 1, 1));
    camera.MoveFront(5);
    camera.RotateEyeAroundTarget(20, 20);
    camera.Zoom(2.0f);
    camera.Wheel(120);
    POINT point{0, 0};
    EXPECT_FALSE(camera.Drag(20, 20, &point));
    EXPECT_FALSE(camera.IsDragging());
    EXPECT_FALSE(camera.EndDrag());
    EXPECT_EQ(camera.GetEye(), D3DXVECTOR3(0, -1000, 0));
    EXPECT_EQ(camera.GetZoomVelocity(), 0.0f);
    camera.Unlock();
    EXPECT_TRUE(camera.IsDragging()) << "the drag begun before the lock goes on";
}

TEST(CameraTest, DragsSetVelocitiesThatTheCollisionStateLimits) {
    struct Case {
        int32_t collisionState;
        int32_t x, y;
        float yaw, pitch;
    } cases[] = {
        {0, 110, 90, 3.0f, -3.0f}, {0, 90, 110, -3.0f, 3.0f}, {1, 110, 90, 3.0f, 0.0f}, {1, 110, 120, 3.0f, 6.0f},
        {2, 110, 100, 0.0f, 0.0f}, {2, 90, 100, -3.0f, 0.0f}, {3, 90, 100, 0.0f, 0.0f}, {3, 110, 100, 3.0f, 0.0f},
    };
    // Each drag starts at (100,100), and at the default sensitivity a pixel adds 0.3, so 10 pixels
    // give 3. State 1 drops negative pitch, state 2 drops positive yaw, state 3 drops negative
    // yaw, and state 0 limits nothing. Drag returns true and writes the start point back into the
    // POINT.
    for (const Case& c : cases) {
        CCamera camera = LevelCamera();
        camera.SetCollisionState(c.collisionState);
        camera.BeginDrag(100, 100);
        POINT back{0, 0};
        EXPECT_TRUE(camera.Drag(c.x, c.y, &back));
        EXPECT_EQ(back.x, 100);
        EXPECT_EQ(back.y, 100);
        EXPECT_NEAR(camera.GetYawVelocity(), c.yaw, kTolerance) << "state " << c.collisionState << " x " << c.x;
        EXPECT_NEAR(camera.GetPitchVelocity(), c.pitch, kTolerance) << "state " << c.collisionState << " y " << c.y;
    }
}

TEST(CameraTest, ADragNeedsALengthOfOneToCountAsADrag) {
    CCamera camera = LevelCamera();
    POINT point{0, 0};
    EXPECT_FALSE(camera.Drag(5, 6, &point)) << "not dragging: the point is kept as the start";
    EXPECT_EQ(point.x, 5);

    // EndDrag reports whether the scaled drag reached length 1. (6,8) at 0.05 gives length 0.5,
    // while (15,20) gives sqrt(0.75² + 1²) = 1.25.
    camera.BeginDrag(0, 0);
    camera.SetSensitivity(1.0f / 6.0f);  // factor 0.05
    camera.Drag(6, 8, &point);           // 0.3 and 0.4: length 0.5
    EXPECT_FALSE(camera.EndDrag());

    camera.BeginDrag(0, 0);
    camera.Drag(15, 20, &point);  // 0.75 and 1.0
    EXPECT_TRUE(camera.EndDrag());
    EXPECT_FALSE(camera.IsDragging());

    camera.SetSensitivity(1.0f);
    // The scale factor is 0.3 times the sensitivity (1/6 × 0.3 = 0.05), so here the wheel gives
    // -120 × 0.3 = -36.
    camera.Wheel(-120);
    EXPECT_NEAR(camera.GetZoomVelocity(), -36.0f, kTolerance);
}

TEST(CameraTest, TheCollisionStateRemembersTheOneBefore) {
    CCamera camera;
    // Setting the state the camera already has leaves the previous one alone; only a change moves
    // the old state into previous.
    camera.SetCollisionState(2);
    camera.SetCollisionState(2);
    EXPECT_EQ(camera.GetCollisionState(), 2);
    EXPECT_EQ(camera.GetPreviousCollisionState(), 0);
    camera.SetCollisionState(1);
    EXPECT_EQ(camera.GetPreviousCollisionState(), 2);
}

TEST(CameraManagerTest, CamerasByIdWithACurrentAndAPreviousCamera) {
    // Building a manager makes it the instance and starts it with camera 1 current.
    CCameraManager manager;
    EXPECT_EQ(CCameraManager::InstancePtr(), &manager);
    EXPECT_EQ(manager.GetCurrentCameraNum(), 1);
    CCamera* first = manager.GetCurrentCamera();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(manager.AddCamera(2));
    EXPECT_TRUE(manager.AddCamera(101));

    manager.SetCurrentCamera(101);
    EXPECT_EQ(manager.GetCurrentCameraNum(), 101);
    // A reset goes back to the previous camera and clears the previous one, so a second reset
    // leaves no current camera.
    manager.ResetToPreviousCamera();
    EXPECT_EQ(manager.GetCurrentCamera(), first);
    manager.ResetToPreviousCamera();
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr) << "the previous camera was forgotten";

    manager.SetCurrentCamera(3);
    // Switching to 7 leaves no current camera and number 0, yet 3 is kept as the previous one.
    manager.SetCurrentCamera(7);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    EXPECT_EQ(manager.GetCurrentCameraNum(), 0);
    manager.ResetToPreviousCamera();
    EXPECT_EQ(manager.GetCurrentCameraNum(), 3) << "the former camera stayed the previous one";
    EXPECT_FALSE(manager.AddCamera(7)) << "looking 7 up registered it";
}

}  // namespace
