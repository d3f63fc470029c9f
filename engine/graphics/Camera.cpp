/*
 * Keeps an orbiting camera whose eye, target and up vectors produce a right-handed view matrix,
 * its inverse, heading and pitch in degrees, and a set of probe rays, all rebuilt by
 * UpdateViewMatrix whenever a setter or movement changes a vector. World Z is up. Mouse drag and
 * wheel input only record scaled velocities, limited per direction by the collision state, for
 * other code to apply. Every movement and input method does nothing while the camera is locked. A
 * manager owns numbered cameras and tracks the current and previous one.
 */
#include "engine/graphics/Camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesPerRadian = 57.295776f;
// Largest pitch in degrees, up or down, that RotateEyeAroundTarget lets the camera reach.
constexpr float kPitchLimit = 80.0f;

}  // namespace

float CCamera::MaxDistance = 2500.0f;

CCamera::CCamera() {
    D3DXMatrixIdentity(&m_viewMatrix);
    D3DXMatrixIdentity(&m_inverseViewMatrix);
    D3DXMatrixIdentity(&m_inverseViewRotation);
    // Starts one unit above the origin looking straight down with +Y as up, which UpdateViewMatrix
    // turns into a pitch of 90.
    SetViewParams(D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

CCamera::~CCamera() = default;

void CCamera::SetViewParams(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up) {
    m_eye = eye;
    m_target = target;
    m_up = up;
    UpdateViewMatrix();
}

void CCamera::SetEye(const D3DXVECTOR3& eye) {
    m_eye = eye;
    UpdateViewMatrix();
}

void CCamera::SetTarget(const D3DXVECTOR3& target) {
    m_target = target;
    UpdateViewMatrix();
}

void CCamera::SetUp(const D3DXVECTOR3& up) {
    m_up = up;
    UpdateViewMatrix();
}

void CCamera::UpdateHeading() {
    // Heading is measured in the XY plane from +Y, positive towards +X: a view of (1, 0, -1) gives
    // acos(0) = 90, one of (-1, 0, 0) gives -90.
    D3DXVECTOR2 ground(m_view.x, m_view.y);
    D3DXVec2Normalize(&ground, &ground);
    m_heading = std::acos(std::clamp(ground.y, -1.0f, 1.0f)) * kDegreesPerRadian;
    if (ground.x < 0.0f) m_heading = -m_heading;
}

void CCamera::UpdateViewMatrix() {
    m_view = m_target - m_eye;
    // Kept at full length so the probe offsets below are added to the whole target-to-eye span.
    const D3DXVECTOR3 back = m_eye - m_target;  // not normalised
    UpdateHeading();
    m_distance = D3DXVec3Length(&m_view);
    D3DXVec3Normalize(&m_view, &m_view);

    // Cross becomes the camera's right axis from the supplied up, then up is rebuilt at right
    // angles to the view, so a slanted up is corrected.
    D3DXVec3Cross(&m_cross, &m_up, &m_view);
    D3DXVec3Normalize(&m_cross, &m_cross);
    D3DXVec3Cross(&m_up, &m_view, &m_cross);
    D3DXVec3Normalize(&m_up, &m_up);

    // Pitch is the angle of up from world Z, positive when looking down: looking down at 45
    // degrees, up.z is cos 45, giving 45; looking up at 45 gives -45.
    m_pitch = std::acos(std::clamp(m_up.z, -1.0f, 1.0f)) * kDegreesPerRadian;
    if (m_view.z > 0.0f) m_pitch = -m_pitch;

    D3DXMatrixLookAtRH(&m_viewMatrix, &m_eye, &m_target, &m_up);
    D3DXMatrixInverse(&m_inverseViewMatrix, nullptr, &m_viewMatrix);
    // Rotation-only inverse, for turning camera-space directions into world space without the eye
    // offset.
    m_inverseViewRotation = m_inverseViewMatrix;
    m_inverseViewRotation._41 = m_inverseViewRotation._42 = m_inverseViewRotation._43 = 0.0f;

    // The rays use the probe length and width as they stand at this call: the first five leave the
    // eye along its own axes, the rest leave the target towards the eye, shifted sideways or
    // vertically by the width or, for ray 5, down by the length.
    const float length = m_probeLength;
    const float width = m_probeWidth;
    const D3DXVECTOR3 below = back - m_up * length;
    const D3DXVECTOR3 right = back + m_cross * width;
    const D3DXVECTOR3 above = back + m_up * width;
    const D3DXVECTOR3 left = back - m_cross * width;
    const D3DXVECTOR3 under = back - m_up * width;
    m_probeRays[0].Set(m_eye, -m_up, 2.0f * length);
    m_probeRays[1].Set(m_eye, m_view, 4.0f * length);
    m_probeRays[2].Set(m_eye, -m_view, length);
    m_probeRays[3].Set(m_eye, -m_cross, 3.0f * length);
    m_probeRays[4].Set(m_eye, m_cross, 3.0f * length);
    m_probeRays[5].Set(m_target, below, D3DXVec3Length(&below));
    m_probeRays[6].Set(m_target, back, m_distance);
    m_probeRays[7].Set(m_target, right, D3DXVec3Length(&right));
    m_probeRays[8].Set(m_target, above, D3DXVec3Length(&above));
    m_probeRays[9].Set(m_target, left, D3DXVec3Length(&left));
    m_probeRays[10].Set(m_target, under, D3DXVec3Length(&under));
}

// An out-of-range index gives the first or last ray instead of reading past the array.
const SRay& CCamera::GetProbeRay(int index) const { return m_probeRays[std::clamp(index, 0, kProbeRayCount - 1)]; }

void CCamera::Move(const D3DXVECTOR3& offset) {
    if (m_locked) return;
    m_eye += offset;
    m_target += offset;
    UpdateViewMatrix();
}

void CCamera::MoveAlongCross(float distance) {
    if (m_locked) return;
    Move(m_cross * distance);
}

// Drops the vertical part of the view so forward speed does not depend on pitch.
void CCamera::MoveFront(float distance) {
    if (m_locked) return;
    D3DXVECTOR3 ground(m_view.x, m_view.y, 0.0f);
    D3DXVec3Normalize(&ground, &ground);
    Move(ground * distance);
}

void CCamera::MoveVertical(float distance) {
    if (m_locked) return;
    Move(D3DXVECTOR3(0.0f, 0.0f, distance));
}

void CCamera::RotateEyeAroundTarget(float pitchDegrees, float headingDegrees) {
    if (m_locked) return;
    // Limits the change so pitch ends within plus or minus 80: at pitch 75 a request of 10 becomes
    // 5.
    if (m_pitch + pitchDegrees > kPitchLimit)
        pitchDegrees = kPitchLimit - m_pitch;
    else if (m_pitch + pitchDegrees < -kPitchLimit)
        pitchDegrees = -kPitchLimit - m_pitch;

    D3DXMATRIX pitch;
    D3DXMATRIX heading;
    D3DXMatrixRotationAxis(&pitch, &m_cross, D3DXToRadian(pitchDegrees));
    D3DXMatrixRotationZ(&heading, -D3DXToRadian(headingDegrees));
    // With row vectors the pitch about the camera's right axis is applied first, then the turn
    // about world Z.
    const D3DXMATRIX rotation = pitch * heading;

    const D3DXVECTOR3 offset = m_eye - m_target;
    D3DXVECTOR3 rotated;
    D3DXVec3TransformCoord(&rotated, &offset, &rotation);
    m_eye = m_target + rotated;
    // Resetting up to world Z rebuilds the view matrix, heading, pitch and probe rays for the new
    // eye.
    SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));

    m_heading += headingDegrees;
    if (m_heading > 360.0f)
        m_heading -= 360.0f;
    else if (m_heading < -360.0f)
        m_heading += 360.0f;
}

void CCamera::Zoom(float ratio) {
    // A ratio of 1 skips the rebuild; a ratio of 0 puts the eye on the target.
    if (m_locked || ratio == 1.0f) return;
    m_eye = m_target + (m_eye - m_target) * ratio;
    UpdateViewMatrix();
}

void CCamera::SetDistance(float distance) {
    // Eye on the target: no direction to zoom along.
    if (m_locked || m_distance <= 0.0f) return;
    // Example: at distance 500, SetDistance(1000) zooms by a ratio of 2.
    Zoom(distance / m_distance);
}

void CCamera::BeginDrag(int32_t x, int32_t y) {
    if (m_locked) return;
    m_dragStartX = x;
    m_dragStartY = y;
    m_dragging = true;
    m_dragSumX = 0.0f;
    m_dragSumY = 0.0f;
}

bool CCamera::Drag(int32_t x, int32_t y, POINT* returnPoint) {
    if (m_locked) return false;
    if (!m_dragging) {
        m_dragStartX = x;
        m_dragStartY = y;
        if (returnPoint) *returnPoint = {x, y};
        return false;
    }
    // Deltas are measured from the drag start, not from the previous call, and scaled by the drag
    // factor.
    float dy = static_cast<float>(y - m_dragStartY) * m_dragFactor;
    float dx = static_cast<float>(x - m_dragStartX) * m_dragFactor;
    m_dragSumY += dy;
    m_dragSumX += dx;
    // Collision states block one direction: 3 drops negative horizontal movement, 2 positive
    // horizontal, 1 negative vertical; other values block nothing.
    if (m_collisionState == 3)
        dx = std::max(0.0f, dx);
    else if (m_collisionState == 2)
        dx = std::min(0.0f, dx);
    else if (m_collisionState == 1)
        dy = std::max(0.0f, dy);
    m_yawVelocity = dx;
    m_pitchVelocity = dy;
    // Hands back the drag start rather than the current position.
    if (returnPoint) *returnPoint = {m_dragStartX, m_dragStartY};
    return true;
}

bool CCamera::EndDrag() {
    if (m_locked) return false;
    m_dragging = false;
    // True only when the summed scaled movement reaches 1: sums of 0.6 and 0.8 give exactly 1.
    const float length = std::sqrt(m_dragSumY * m_dragSumY + m_dragSumX * m_dragSumX);
    m_dragSumY = 0.0f;
    m_dragSumX = 0.0f;
    return length >= 1.0f;
}

bool CCamera::IsDragging() const { return !m_locked && m_dragging; }

void CCamera::Wheel(int32_t delta) {
    if (m_locked) return;
    // Scaled by the same factor as dragging; Zoom is not called here.
    m_zoomVelocity = static_cast<float>(delta) * m_dragFactor;
}

void CCamera::SetCollisionState(int32_t state) {
    if (state == m_collisionState) return;
    // Only a real change moves the old state into previous, so repeating a state keeps the earlier
    // previous.
    m_previousCollisionState = m_collisionState;
    m_collisionState = state;
}

CCameraManager::CCameraManager() {
    // Cameras 1 to 3 exist from the start and 1 is current; previous stays null because there was
    // no current camera yet.
    AddCamera(1);
    AddCamera(2);
    AddCamera(3);
    SetCurrentCamera(1);
}

CCameraManager::~CCameraManager() {
    // Pointers into the map are cleared before the cameras they point to are destroyed.
    m_current = nullptr;
    m_previous = nullptr;
    m_cameras.clear();
}

bool CCameraManager::AddCamera(uint8_t id) {
    if (m_cameras.count(id)) return false;
    m_cameras[id] = std::make_unique<CCamera>();
    return true;
}

void CCameraManager::SetCurrentCamera(uint8_t id) {
    CCamera* found = m_cameras[id].get();
    if (found != m_current) m_previous = m_current;
    m_current = found;
}

uint8_t CCameraManager::GetCurrentCameraNum() const {
    // 0 when there is no current camera or it is not found in the map.
    if (!m_current) return 0;
    for (const auto& [id, camera] : m_cameras)
        if (camera.get() == m_current) return id;
    return 0;
}

void CCameraManager::ResetToPreviousCamera() {
    // Only one step back is remembered: a second call makes the current camera null.
    m_current = m_previous;
    m_previous = nullptr;
}
