#pragma once
// Right-handed look-at cameras in the world's z-up frame, and the registry of cameras by id
// with a current and a previous camera.
// A camera keeps, besides eye, target and up, the derived view direction, sideways vector,
// view matrix and its inverse, pitch, heading and distance, the velocities that mouse drags
// and the wheel produce (applied by the application's per-frame camera update), a lock for
// scripted views, and eleven probe rays for the application's terrain collision.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/base/Singleton.h"
#include "engine/graphics/Ray.h"
#include "platform/d3d8/D3DX8Math.h"

class CCamera {
public:
    static constexpr int kProbeRayCount = 11;

    // The application's camera distance limit (2500 at start).
    static float MaxDistance;
    static void SetCameraMaxDistance(float distance) { MaxDistance = distance; }

    CCamera();
    virtual ~CCamera();

    void SetViewParams(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up);
    void SetEye(const D3DXVECTOR3& eye);
    void SetTarget(const D3DXVECTOR3& target);
    void SetUp(const D3DXVECTOR3& up);

    // What follows moves, turns, zooms or drags, and does nothing while the camera is locked.
    void Move(const D3DXVECTOR3& offset);
    void MoveAlongCross(float distance);
    // Along the view direction flattened to the ground.
    void MoveFront(float distance);
    void MoveVertical(float distance);
    // The pitch change is cut so the pitch stays within -80..80 degrees.
    void RotateEyeAroundTarget(float pitchDegrees, float headingDegrees);
    void RotatePitch(float degrees) { RotateEyeAroundTarget(degrees, 0.0f); }
    void RotateYaw(float degrees) { RotateEyeAroundTarget(0.0f, degrees); }
    // Eye distance times the ratio; a ratio of 1 changes nothing at all.
    void Zoom(float ratio);
    void SetDistance(float distance);
    void BeginDrag(int32_t x, int32_t y);
    // While dragging: sets the yaw and pitch velocities from the move since the drag start and
    // gives back the drag start, where the caller puts the cursor again; true. Otherwise the
    // drag start becomes the given point; false.
    bool Drag(int32_t x, int32_t y, POINT* returnPoint);
    // True when the whole drag was at least 1 long (a drag rather than a click).
    bool EndDrag();
    bool IsDragging() const;
    void Wheel(int32_t delta);

    void SetSensitivity(float value) { m_dragFactor = value * 0.3f; }
    // Set by the application's terrain collision; a drag then keeps only downward moves
    // (state 1), leftward moves (2) or rightward moves (3).
    void SetCollisionState(int32_t state);
    int32_t GetCollisionState() const { return m_collisionState; }
    int32_t GetPreviousCollisionState() const { return m_previousCollisionState; }
    bool IsTerrainCollisionEnabled() const { return m_collisionEnabled; }
    void SetTerrainCollision(bool enabled) { m_collisionEnabled = enabled; }

    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLock() const { return m_locked; }
    float GetTargetHeight() const { return m_targetHeight; }
    void SetTargetHeight(float height) { m_targetHeight = height; }

    const D3DXVECTOR3& GetEye() const { return m_eye; }
    const D3DXVECTOR3& GetTarget() const { return m_target; }
    const D3DXVECTOR3& GetUp() const { return m_up; }
    const D3DXVECTOR3& GetView() const { return m_view; }
    const D3DXVECTOR3& GetCross() const { return m_cross; }
    const D3DXMATRIX& GetViewMatrix() const { return m_viewMatrix; }
    const D3DXMATRIX& GetInverseViewMatrix() const { return m_inverseViewMatrix; }
    // The inverse view without its translation.
    const D3DXMATRIX& GetInverseViewRotationMatrix() const { return m_inverseViewRotation; }
    float GetPitch() const { return m_pitch; }
    float GetHeading() const { return m_heading; }
    float GetDistance() const { return m_distance; }

    const SRay& GetProbeRay(int index) const;
    float GetProbeLength() const { return m_probeLength; }
    float GetProbeWidth() const { return m_probeWidth; }
    float GetPitchVelocity() const { return m_pitchVelocity; }
    float GetYawVelocity() const { return m_yawVelocity; }
    float GetZoomVelocity() const { return m_zoomVelocity; }
    void SetPitchVelocity(float velocity) { m_pitchVelocity = velocity; }
    void SetYawVelocity(float velocity) { m_yawVelocity = velocity; }
    void SetZoomVelocity(float velocity) { m_zoomVelocity = velocity; }
    float GetDragFactor() const { return m_dragFactor; }

    // Derives view direction, sideways and up vectors, heading, pitch, distance, the matrices
    // and the probe rays from eye, target and up.
    void UpdateViewMatrix();

private:
    void UpdateHeading();

    int32_t m_collisionState = 0;
    int32_t m_previousCollisionState = 0;
    bool m_locked = false;
    D3DXVECTOR3 m_eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_up{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_view{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_cross{0.0f, 0.0f, 0.0f};
    D3DXMATRIX m_viewMatrix{};
    D3DXMATRIX m_inverseViewMatrix{};
    D3DXMATRIX m_inverseViewRotation{};
    float m_pitch = 0.0f;
    float m_heading = 0.0f;
    float m_distance = 1.0f;
    SRay m_probeRays[kProbeRayCount];
    float m_probeLength = 50.0f;
    float m_probeWidth = 50.0f;
    float m_targetHeight = 100.0f;
    float m_dragSumY = 0.0f;
    float m_dragSumX = 0.0f;
    int32_t m_dragStartX = -1;
    int32_t m_dragStartY = -1;
    bool m_dragging = false;
    float m_yawVelocity = 0.0f;
    float m_zoomVelocity = 0.0f;
    float m_pitchVelocity = 0.0f;
    float m_dragFactor = 0.3f;
    bool m_collisionEnabled = true;
};

class CCameraManager : public CSingleton<CCameraManager> {
public:
    // Registers cameras 1, 2 and 3 and makes camera 1 current.
    CCameraManager();
    ~CCameraManager() override;

    // False when the id is taken (also by an id looked up without a camera).
    bool AddCamera(uint8_t id);
    // An unknown id is registered without a camera and leaves no current camera. A change of
    // camera keeps the one before as the previous camera.
    void SetCurrentCamera(uint8_t id);
    CCamera* GetCurrentCamera() const { return m_current; }
    // The id of the current camera, 0 when there is none.
    uint8_t GetCurrentCameraNum() const;
    // The previous camera becomes current, and is forgotten as previous.
    void ResetToPreviousCamera();

private:
    std::map<uint8_t, std::unique_ptr<CCamera>> m_cameras;
    CCamera* m_current = nullptr;
    CCamera* m_previous = nullptr;
};
