// The application's camera: following the centre position, the event camera and its blend,
// the scripts' turns and zooms, the movie slides, the drag damping and the settings file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/app/PythonApplication.h"
#include "engine/base/TextFileLoader.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Screen.h"
#include "platform/os/File.h"
#include "platform/window/Window.h"

namespace {

// Passed to SkipRenderBuffering on each UpdateCamera call that finds the current camera dragging,
// so the skip is asked for again on every frame of a drag.
constexpr uint32_t kDragSkipRenderBufferingMilliseconds = 3000;
// The nearest distance ProcessDragAndZoom lets a zoom reach, and the distance at which the target
// height there is largest.
constexpr float kMinimumCameraDistance = 200.0f;
// Turns a turn or pitch value into a per-frame slide step in the special camera mode: at 100
// percent speed the rotate speed is 1.5, so a direction of 1 gives a cross step of 1.5 * -6 = -9 a
// frame.
constexpr float kMovieSlideFactor = -6.0f;
// The rise step is (1 - value) * 200, and since the value is direction * zoomSpeed + 1 this comes
// to -direction * zoomSpeed * 200.
constexpr float kMovieRiseFactor = 200.0f;
// The camera's collision state while a probe reaches the ground: drags then only pitch down.
constexpr int32_t kTerrainContact = 1;
constexpr int32_t kNoContact = 0;

CCameraManager* Cameras() { return CCameraManager::InstancePtr(); }

// Null when there is no manager or the manager has no current camera; every caller below returns
// early, or skips its camera step, on null.
CCamera* CurrentCamera() {
    CCameraManager* cameras = Cameras();
    return cameras ? cameras->GetCurrentCamera() : nullptr;
}

// The integer part, as the file's "Line" shows it; 0 for what no integer holds.
int Truncate(float value) {
    // NaN fails both comparisons and also gives 0; the bounds are minus and plus 2 to the 31st, so
    // every value that passes converts without overflow.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<int>(value);
}

// Halved; gone once below 1 either way.
float Damp(float velocity) {
    // A velocity of 6 comes back as 3, then 1.5, then 0, since 1.5 halves to 0.75, below 1;
    // negative velocities shrink the same way.
    velocity *= 0.5f;
    return std::fabs(velocity) < 1.0f ? 0.0f : velocity;
}

}  // namespace

// Called only from ProcessDragAndZoom, after the frame's rotation and distance change, so it
// corrects the eye those produced; the second probe measures from the eye the first may already
// have raised.
void ProcessTerrainCollision(CCamera& camera, CPythonBackground& background) {
    // Twice the probe radius is what the eye keeps from the ground.
    const float reach = 2.0f * camera.GetProbeLength();
    // Read once, before either probe moves the eye, so both corrections offset along the same
    // direction.
    const D3DXVECTOR3 view = camera.GetView();
    D3DXVECTOR3 hit;
    // Below and behind the eye: raise the eye over the ground there. Each probe sets the
    // contact state, so the last one's answer is the one that stays.
    const bool below = background.GetPickingPointWithRay(camera.GetProbeRay(0), &hit);
    camera.SetCollisionState(below ? kTerrainContact : kNoContact);
    if (below) {
        const D3DXVECTOR3 eye = camera.GetEye();
        const D3DXVECTOR3 behind = eye - view * reach;
        // GetHeight takes the floored ground coordinates x and y of the point reach units behind
        // the eye; z is the height here.
        const float ground = background.GetHeight(std::floor(behind.x), std::floor(behind.y));
        const D3DXVECTOR3 raised(eye.x, eye.y, ground + view.z * reach);
        // The eye is only ever raised here, never lowered, and it keeps its x and y.
        if (raised.z > eye.z) camera.SetEye(raised);
    }
    // Between the eye and the target: keep the eye off the ground it looks through.
    const bool ahead = background.GetPickingPointWithRay(camera.GetProbeRay(1), &hit);
    camera.SetCollisionState(ahead ? kTerrainContact : kNoContact);
    if (ahead) {
        const D3DXVECTOR3 offset = camera.GetEye() - hit;
        // With a probe length of 10 the reach is 20; a hit 12 units from the eye is nearer than
        // that, so the eye is put 20 units from the hit along the view, while a farther hit leaves
        // the eye alone.
        if (D3DXVec3Length(&offset) < reach) camera.SetEye(hit + view * reach);
    }
}

// One frame of drag and wheel motion: rotate by the pitch and yaw velocities, rederive the view,
// change the distance, correct for terrain, halve the three velocities, then set the target height
// from the new distance. A null background, or collision switched off, skips only the correction.
void ProcessDragAndZoom(CCamera& camera, CPythonBackground* background) {
    camera.RotateEyeAroundTarget(camera.GetPitchVelocity(), camera.GetYawVelocity());
    camera.UpdateViewMatrix();  // the heading as the camera now looks, not counted twice
    const float maximum = CCamera::MaxDistance;
    // A positive zoom velocity brings the camera nearer: from 1000 with a zoom velocity of 50 the
    // distance becomes 950, held between 200 and the maximum.
    camera.SetDistance(
        std::max(kMinimumCameraDistance, std::min(maximum, camera.GetDistance() - camera.GetZoomVelocity())));
    if (background && camera.IsTerrainCollisionEnabled()) ProcessTerrainCollision(camera, *background);
    camera.SetPitchVelocity(Damp(camera.GetPitchVelocity()));
    camera.SetZoomVelocity(Damp(camera.GetZoomVelocity()));
    camera.SetYawVelocity(Damp(camera.GetYawVelocity()));
    // 150 at the nearest distance, 100 at the farthest. A maximum at or below the nearest
    // distance leaves the camera at the nearest.
    const float span = maximum - kMinimumCameraDistance;
    // With a maximum of 2500 and a distance of 1350 the height is (2500 - 1350) * 50 / 2300 + 100
    // = 125.
    camera.SetTargetHeight(span > 0.0f ? (maximum - camera.GetDistance()) * 50.0f / span + 100.0f : 150.0f);
}

// Runs every frame: places the camera by the mode, applies the script turns and zooms, the movie
// slides and the drag render skip, and last moves the sound listener. Script velocities are not
// damped here; they last until a script sets them again or ApplyCameraSetting clears them.
void CPythonApplication::UpdateCamera() {
    CCamera* camera = CurrentCamera();
    // Without a camera the sound listener is not updated either.
    if (!camera) return;

    switch (m_cameraMode) {
        case CAMERA_MODE_BLEND: {
            const float elapsed = m_timer.GetCurrentSecond() - m_blendStart;
            const auto blend = [&](float from, float to) {
                // A straight line from the start value: with from 0, to 100 and a 2-second blend,
                // half a second in gives 25; at or past the duration the value is to, so a zero
                // duration jumps straight there.
                return elapsed < m_blendDuration ? from + (to - from) * elapsed / m_blendDuration : to;
            };
            // The start is the stored event setting, which the blend never changes, so every frame
            // interpolates from the same start. After the duration the mode stays blend and places
            // the camera at the target each frame until SetEventCamera or SetDefaultCamera changes
            // the mode.
            const SCameraSetting& from = m_eventCameraSetting;
            const SCameraSetting& to = m_blendTargetSetting;
            SCameraSetting now;
            now.centerX = blend(from.centerX, to.centerX);
            now.centerY = blend(from.centerY, to.centerY);
            now.centerZ = blend(from.centerZ, to.centerZ);
            now.vertical = blend(from.vertical, to.vertical);
            now.front = blend(from.front, to.front);
            now.cross = blend(from.cross, to.cross);
            now.rotation = blend(from.rotation, to.rotation);
            now.pitch = blend(from.pitch, to.pitch);
            now.distance = blend(from.distance, to.distance);
            // Unlocked only for the placement and locked again at once, so between frames the lock
            // from BlendEventCamera still makes the script turns and zooms return refused.
            camera->Unlock();
            CScreen::SetPositionCamera(now.centerX, now.centerY, now.centerZ, now.distance, now.pitch, now.rotation);
            camera->MoveVertical(now.vertical);
            camera->MoveFront(now.front);
            camera->MoveAlongCross(now.cross);
            camera->Lock();
            break;
        }
        case CAMERA_MODE_EVENT:
            // The centre is the event setting's, but distance, pitch and heading are read back
            // from the camera, so a drag still turns and zooms the event view.
            CScreen::SetPositionCamera(m_eventCameraSetting.centerX, m_eventCameraSetting.centerY,
                                       m_eventCameraSetting.centerZ + camera->GetTargetHeight(), camera->GetDistance(),
                                       camera->GetPitch(), camera->GetHeading());
            break;
        default:
            // The default camera follows m_centerPosition, raised by the camera's target height.
            CScreen::SetPositionCamera(m_centerPosition.x, m_centerPosition.y,
                                       m_centerPosition.z + camera->GetTargetHeight(), camera->GetDistance(),
                                       camera->GetPitch(), camera->GetHeading());
            break;
    }

    // A zero velocity, as a direction of 0 gives, skips the turn.
    if (m_rotateVelocity != 0.0f) {
        camera->RotateYaw(m_rotateVelocity);
        // The turn leaves the heading counted twice until the view is derived again; the next
        // frame places the camera from it.
        camera->UpdateViewMatrix();
    }
    if (m_pitchVelocity != 0.0f) camera->RotatePitch(m_pitchVelocity);
    // For a direction of 0 ZoomCamera stores 1, not 0, so Zoom is still called with it each frame.
    if (m_zoomVelocity != 0.0f) camera->Zoom(m_zoomVelocity);

    // Steps add up into offsets, and the offsets are applied after every placement: a cross step
    // of -9 gives a cross offset of -90 after ten frames, until MovieResetCamera or
    // ApplyCameraSetting zeroes it.
    if (m_movieFrontStep != 0.0f) m_movieFront += m_movieFrontStep;
    if (m_movieCrossStep != 0.0f) m_movieCross += m_movieCrossStep;
    if (m_movieVerticalStep != 0.0f) m_movieVertical += m_movieVerticalStep;
    if (m_movieFront != 0.0f) camera->MoveFront(m_movieFront);
    if (m_movieCross != 0.0f) camera->MoveAlongCross(m_movieCross);
    if (m_movieVertical != 0.0f) camera->MoveVertical(m_movieVertical);

    if (camera->IsDragging()) SkipRenderBuffering(kDragSkipRenderBufferingMilliseconds);

    const D3DXVECTOR3& view = camera->GetView();
    const D3DXVECTOR3& up = camera->GetUp();
    // The listener sits at the followed centre position, not at the eye, and faces along the
    // camera's view with its up vector.
    m_soundManager.SetPosition(m_centerPosition.x, m_centerPosition.y, m_centerPosition.z);
    m_soundManager.SetListenerDirection(view.x, view.y, view.z, up.x, up.y, up.z);
    m_soundManager.Update();
}

// The drag and wheel frame runs only once the map is ready, with the background passed so terrain
// collision can probe it.
void CPythonApplication::UpdateCameraProcedure() {
    if (!IsMapReady()) return;
    if (CCamera* camera = CurrentCamera()) ProcessDragAndZoom(*camera, &m_pythonBackground);
}

// False when there is no camera, so the turn methods then accept their values.
bool CPythonApplication::IsCameraLocked() const {
    const CCamera* camera = CurrentCamera();
    return camera && camera->IsLock();
}

// Returns true when a locked camera refuses the value and false when the velocity was set; the
// module's script wrapper drops the answer.
bool CPythonApplication::RotateCamera(int direction) {
    if (IsCameraLocked()) return true;
    m_rotateVelocity = static_cast<float>(direction) * m_rotateSpeed;
    return false;
}

bool CPythonApplication::PitchCamera(int direction) {
    if (IsCameraLocked()) return true;
    m_pitchVelocity = static_cast<float>(direction) * m_pitchSpeed;
    return false;
}

bool CPythonApplication::ZoomCamera(int direction) {
    if (IsCameraLocked()) return true;
    // For a direction of 0 the value is 1; at 100 percent speed the directions 1 and -1 give 1.05
    // and 0.95.
    m_zoomVelocity = static_cast<float>(direction) * m_zoomSpeed + 1.0f;
    return false;
}

bool CPythonApplication::MovieRotateCamera(int direction) {
    if (IsCameraLocked()) return true;
    const float value = static_cast<float>(direction) * m_rotateSpeed;
    // With scroll lock on in the special camera mode the value slides the camera instead, and the
    // turn velocity keeps whatever it had.
    if (m_isSpecialCameraMode && window::IsScrollLockOn())
        m_movieCrossStep = value * kMovieSlideFactor;
    else
        m_rotateVelocity = value;
    return false;
}

bool CPythonApplication::MoviePitchCamera(int direction) {
    if (IsCameraLocked()) return true;
    const float value = static_cast<float>(direction) * m_pitchSpeed;
    if (m_isSpecialCameraMode && window::IsScrollLockOn())
        m_movieFrontStep = value * kMovieSlideFactor;
    else
        m_pitchVelocity = value;
    return false;
}

bool CPythonApplication::MovieZoomCamera(int direction) {
    if (IsCameraLocked()) return true;
    // With a value of 1.05 the rise step is (1 - 1.05) * 200 = -10 a frame.
    const float value = static_cast<float>(direction) * m_zoomSpeed + 1.0f;
    if (m_isSpecialCameraMode && window::IsScrollLockOn())
        m_movieVerticalStep = (1.0f - value) * kMovieRiseFactor;
    else
        m_zoomVelocity = value;
    return false;
}

void CPythonApplication::MovieResetCamera() {
    // Refused while locked and outside the special camera mode; the turn, pitch and zoom
    // velocities are left as they are.
    if (IsCameraLocked() || !m_isSpecialCameraMode) return;
    m_movieVerticalStep = m_movieFrontStep = m_movieCrossStep = 0.0f;
    m_movieVertical = m_movieFront = m_movieCross = 0.0f;
}

// Keeps the current target and places the camera around it with the new distance, pitch and
// rotation; the target height shows once UpdateCamera next adds it to the centre. A locked or
// missing camera ignores the call.
void CPythonApplication::SetCamera(float distance, float pitch, float rotation, float targetHeight) {
    CCamera* camera = CurrentCamera();
    if (!camera || camera->IsLock()) return;
    const D3DXVECTOR3 target = camera->GetTarget();
    CScreen::SetPositionCamera(target.x, target.y, target.z, distance, pitch, rotation);
    camera->SetTargetHeight(targetHeight);
}

// Each output pointer may be null and is then skipped; false only without a camera, with the
// outputs untouched.
bool CPythonApplication::GetCamera(float* distance, float* pitch, float* rotation, float* targetZ) const {
    const CCamera* camera = CurrentCamera();
    if (!camera) return false;
    if (distance) *distance = camera->GetDistance();
    if (pitch) *pitch = camera->GetPitch();
    if (rotation) *rotation = camera->GetHeading();
    if (targetZ) *targetZ = camera->GetTarget().z;
    return true;
}

// At 100 percent the rotate and pitch speeds are 1.5, the zoom speed 0.05 and the sensitivity 1.
// The percent is not limited, so 0 stops script turns and a negative value reverses them; only the
// current camera gets the sensitivity.
void CPythonApplication::SetCameraSpeed(int percent) {
    const float share = static_cast<float>(percent) / 100.0f;
    m_rotateSpeed = m_pitchSpeed = static_cast<float>(percent) * 1.5f / 100.0f;
    m_zoomSpeed = static_cast<float>(percent) * 0.05f / 100.0f;
    if (CCamera* camera = CurrentCamera()) camera->SetSensitivity(share);
}

void CPythonApplication::SetEventCamera(const SCameraSetting& setting) {
    CCameraManager* cameras = Cameras();
    if (!cameras) return;
    // The default view is saved only when leaving the default camera, and before the switch, since
    // GetCameraSetting reads the current camera; a second event camera keeps the first saved
    // default.
    if (cameras->GetCurrentCameraNum() == kDefaultCamera) GetCameraSetting(&m_defaultCameraSetting);
    cameras->SetCurrentCamera(kEventCamera);
    if (!cameras->GetCurrentCamera()) return;
    // Places the event camera and clears every movie offset, step and script velocity before the
    // setting is stored as the blend start.
    ApplyCameraSetting(setting);
    m_eventCameraSetting = setting;
    m_cameraMode = CAMERA_MODE_EVENT;
}

// Blends from m_eventCameraSetting, the setting SetEventCamera last stored, to the given one; it
// neither switches cameras nor checks which camera is current.
void CPythonApplication::BlendEventCamera(const SCameraSetting& setting, float seconds) {
    m_cameraMode = CAMERA_MODE_BLEND;
    m_blendStart = m_timer.GetCurrentSecond();
    m_blendDuration = seconds;
    m_blendTargetSetting = setting;
    // Script turns and zooms are refused during the blend.
    if (CCamera* camera = CurrentCamera()) camera->Lock();
}

// Unlocks the current camera, the one a blend locked, before switching back; if the default camera
// is already current only the mode and lock change and the saved setting is not applied.
void CPythonApplication::SetDefaultCamera() {
    m_cameraMode = CAMERA_MODE_DEFAULT;
    m_blendStart = 0.0f;
    m_blendDuration = 0.0f;
    if (CCamera* camera = CurrentCamera()) camera->Unlock();
    CCameraManager* cameras = Cameras();
    if (!cameras || cameras->GetCurrentCameraNum() == kDefaultCamera) return;
    cameras->SetCurrentCamera(kDefaultCamera);
    ApplyCameraSetting(m_defaultCameraSetting);
}

void CPythonApplication::ApplyCameraSetting(const SCameraSetting& setting) {
    CCamera* camera = CurrentCamera();
    if (!camera) return;
    CScreen::SetPositionCamera(setting.centerX, setting.centerY, setting.centerZ, setting.distance, setting.pitch,
                               setting.rotation);
    // The offsets move the camera once from the placement and are not kept as movie offsets, which
    // the next lines zero, so GetCameraSetting afterwards reports 0 for all three.
    if (setting.front != 0.0f) camera->MoveFront(setting.front);
    if (setting.cross != 0.0f) camera->MoveAlongCross(setting.cross);
    if (setting.vertical != 0.0f) camera->MoveVertical(setting.vertical);
    m_movieVertical = m_movieFront = m_movieCross = 0.0f;
    m_movieVerticalStep = m_movieFrontStep = m_movieCrossStep = 0.0f;
    m_rotateVelocity = m_pitchVelocity = m_zoomVelocity = 0.0f;
}

void CPythonApplication::GetCameraSetting(SCameraSetting* setting) const {
    const CCamera* camera = CurrentCamera();
    if (!setting || !camera) return;
    setting->centerX = m_centerPosition.x;
    setting->centerY = m_centerPosition.y;
    // The z includes the target height, so the value is the raised centre UpdateCamera places in
    // the default mode.
    setting->centerZ = m_centerPosition.z + camera->GetTargetHeight();
    setting->vertical = m_movieVertical;
    setting->front = m_movieFront;
    setting->cross = m_movieCross;
    setting->rotation = camera->GetHeading();
    setting->pitch = camera->GetPitch();
    setting->distance = camera->GetDistance();
}

// The setting is read before the file opens, and CreateAlways replaces any earlier file; a null
// name or a failed open writes nothing and reports nothing.
void CPythonApplication::SaveCameraSetting(const char* fileName) const {
    SCameraSetting setting;
    GetCameraSetting(&setting);
    // Files carry no attributes to make normal here.
    os::File file;
    if (!fileName || !file.Open(fileName, os::FileAccess::ReadWrite, os::FileCreation::CreateAlways)) return;
    FilePrintIndented(file, 0, "CenterPos %f %f %f\n", setting.centerX, setting.centerY, setting.centerZ);
    FilePrintIndented(file, 0, "CameraSetting %f %f %f\n", setting.distance, setting.pitch, setting.rotation);
    FilePrintIndented(file, 0, "CmrPos %f %f %f\n", setting.vertical, setting.front, setting.cross);
    // The values again as integers: 1234.9 becomes 1234 and -0.5 becomes 0.
    FilePrintIndented(file, 0, "Line \"x;%d|y;%d|z;%d|distance;%d|pitch;%d|rot;%d|up;%d|view;%d|cross;%d\"\n",
                      Truncate(setting.centerX), Truncate(setting.centerY), Truncate(setting.centerZ),
                      Truncate(setting.distance), Truncate(setting.pitch), Truncate(setting.rotation),
                      Truncate(setting.vertical), Truncate(setting.front), Truncate(setting.cross));
}

// All three keys must be present with their floats, or false comes back with the camera unchanged;
// on success the setting becomes the event camera through SetEventCamera, which first saves the
// default view if that camera was current.
bool CPythonApplication::LoadCameraSetting(const char* fileName) {
    CTextFileLoader loader;
    if (!fileName || !loader.Load(fileName)) return false;
    SCameraSetting setting;
    if (!loader.ReadKeyFloatsInto("centerpos", {&setting.centerX, &setting.centerY, &setting.centerZ}) ||
        !loader.ReadKeyFloatsInto("camerasetting", {&setting.distance, &setting.pitch, &setting.rotation}) ||
        !loader.ReadKeyFloatsInto("cmrpos", {&setting.vertical, &setting.front, &setting.cross}))
        return false;
    SetEventCamera(setting);
    return true;
}
