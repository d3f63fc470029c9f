/*
 * Drives each frame and the fixed-function view. Begin, Clear, the draws, End and Show bracket a
 * frame, and a lost device is reset using the adapter's current desktop format. Projection and
 * view matrices live in shared members and go out through the state manager. UpdateViewMatrix must
 * run first, because SetCursorPosition reads InverseViewMatrix and BuildViewFrustum reads
 * ViewMatrix. Camera helpers place the current camera, with an optional random shake, and capture
 * the world matrix. Immediate drawing builds small position-colour-texcoord vertex arrays and
 * sends them through DrawPDT or the indexed cube buffer.
 */
#include "engine/graphics/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicDeviceDetector.h"
#include "engine/graphics/StateManager.h"

namespace {

CStateManager* StateManager() { return CStateManager::InstancePtr(); }

CCamera* CurrentCamera() {
    CCameraManager* manager = CCameraManager::InstancePtr();
    // Null when either the camera manager singleton or its current camera is missing; every camera
    // user below returns early on null.
    return manager ? manager->GetCurrentCamera() : nullptr;
}

// The clock the screen shake runs on.
uint32_t ApplicationMilliseconds() {
    // Falls back to GetAppMilliseconds while no CTimer instance exists.
    CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentMillisecond() : GetAppMilliseconds();
}

// Scripts give these values: one past the 32-bit range counts as the range's end, NaN as 0.
int32_t TruncateToInt32(float value) {
    if (std::isnan(value)) return 0;
    // Example: 3.0e9 clamps to 2147483647, and −1.5 truncates toward zero to −1.
    return static_cast<int32_t>(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

// Texture coordinates stay 0, 0; the drawing here unbinds textures before use.
SPDTVertex MakeVertex(float x, float y, float z, DWORD color) { return {{x, y, z}, color, {0.0f, 0.0f}}; }

}  // namespace

CScreen::~CScreen() = default;

// ---------------------------------------------------------------------------------------------
// Scene and device

bool CScreen::Begin() {
    // The face counter is reset even when BeginScene then fails.
    ResetFaceCount();
    CStateManager* stateManager = StateManager();
    // A missing state manager returns false the same way a failed BeginScene does.
    if (!stateManager || !stateManager->BeginScene()) {
        TracenFormat("BeginScene FAILED\n");
        return false;
    }
    return true;
}

void CScreen::End() {
    if (CStateManager* stateManager = StateManager()) stateManager->EndScene();
}

void CScreen::Clear() {
    // Clears colour to ClearColor, depth to 1.0 (the far end) and stencil to 0; does nothing
    // before a device exists.
    if (Device) Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ClearColor, 1.0f, 0);
}

// The colour target keeps the image, so later geometry is drawn over it without earlier depth.
void CScreen::ClearDepthBuffer() {
    if (Device) Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, ClearColor, 1.0f, 0);
}

void CScreen::Show(HWND window) {
    if (!Device) return;
    if (!IsWebBrowserMode) {
        // Only D3DERR_DEVICELOST triggers RestoreDevice; other Present results are ignored.
        if (Device->Present(nullptr, nullptr, window, nullptr) == D3DERR_DEVICELOST) RestoreDevice();
        return;
    }
    // Around the page: the bands above, below, left and right of it.
    const LONG width = static_cast<LONG>(PresentSettings.BackBufferWidth);
    const LONG height = static_cast<LONG>(PresentSettings.BackBufferHeight);
    const RECT& page = WebBrowserRect;
    // Example: back buffer 800×600 and page {100, 50, 700, 550} give the top {0,0,800,50}, bottom
    // {0,550,800,600}, left {0,50,100,550} and right {700,50,800,550}.
    const RECT bands[4] = {
        {0, 0, width, page.top},
        {0, page.bottom, width, height},
        {0, page.top, page.left, page.bottom},
        {page.right, page.top, width, page.bottom},
    };
    // The page rectangle itself is never presented; each band uses one rectangle as both source
    // and destination.
    for (const RECT& band : bands) Device->Present(&band, &band, window, nullptr);
}

// No device counts as lost.
bool CScreen::IsLostDevice() { return !Device || FAILED(Device->TestCooperativeLevel()); }

bool CScreen::RestoreDevice() {
    if (!Device) return false;
    const HRESULT level = Device->TestCooperativeLevel();
    // Success needs no reset. D3DERR_DEVICELOST means a reset cannot happen yet, so false is
    // returned. Any other failure except D3DERR_DEVICENOTRESET returns true without a reset.
    if (SUCCEEDED(level)) return true;
    if (level == D3DERR_DEVICELOST) return false;
    if (level != D3DERR_DEVICENOTRESET) return true;

    SAdapterInfo* adapter = GetGraphicDeviceDetector().GetAdapter(AdapterIndex);
    if (!adapter || !Direct3D) return false;
    // The back buffer takes the desktop's current format before Reset, so a mode change made while
    // lost is followed.
    if (FAILED(Direct3D->GetAdapterDisplayMode(adapter->ordinal, &adapter->desktopMode))) return false;
    PresentSettings.BackBufferFormat = adapter->desktopMode.Format;
    if (FAILED(Device->Reset(&PresentSettings))) return false;
    // Reset drops device state, so the state manager puts its defaults back.
    if (CStateManager* stateManager = StateManager()) stateManager->SetDefaultState();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Projection and view

void CScreen::SetPerspective(float fieldOfViewDegrees, float aspect, float nearDistance, float farDistance) {
    // Kept for BuildViewFrustum, which uses them even after SetOrtho2D or SetOrtho3D replace
    // ProjectionMatrix.
    PerspectiveFOV = fieldOfViewDegrees;
    PerspectiveAspect = aspect;
    PerspectiveNear = nearDistance;
    PerspectiveFar = farDistance;

    // Example: 90° gives cotangent 1 / tan 45° = 1; with aspect 4/3, _11 = 0.75.
    const float cotangent = 1.0f / std::tan(D3DXToRadian(fieldOfViewDegrees) * 0.5f);
    std::fill(&ProjectionMatrix.m[0][0], &ProjectionMatrix.m[0][0] + 16, 0.0f);
    ProjectionMatrix._11 = cotangent / aspect;
    ProjectionMatrix._22 = cotangent;
    // Right-handed form: view space looks down −z, hence _34 = −1. With near 1 and far 100, _33 =
    // _43 = 100 / −99 ≈ −1.0101.
    ProjectionMatrix._33 = farDistance / (nearDistance - farDistance);
    ProjectionMatrix._34 = -1.0f;
    ProjectionMatrix._43 = nearDistance * farDistance / (nearDistance - farDistance);
    UpdateProjectionMatrix();
}

void CScreen::SetOrtho2D(float width, float height, float farDistance) {
    // Top-left origin: x runs 0..width to the right, y runs 0..height downward, and depth runs
    // 0..farDistance.
    D3DXMatrixOrthoOffCenterRH(&ProjectionMatrix, 0.0f, width, height, 0.0f, 0.0f, farDistance);
    UpdateProjectionMatrix();
}

void CScreen::SetOrtho3D(float width, float height, float nearDistance, float farDistance) {
    D3DXMatrixOrthoRH(&ProjectionMatrix, width, height, nearDistance, farDistance);
    UpdateProjectionMatrix();
}

void CScreen::UpdateProjectionMatrix() {
    // Without a state manager, ProjectionMatrix is still updated but the device keeps its old
    // projection.
    if (CStateManager* stateManager = StateManager()) stateManager->SetTransform(D3DTS_PROJECTION, &ProjectionMatrix);
}

void CScreen::UpdateViewMatrix() {
    const CCamera* camera = CurrentCamera();
    // Without a camera, the view, inverse view and billboard matrices keep their previous values.
    if (!camera) return;
    ViewMatrix = camera->GetViewMatrix();
    if (CStateManager* stateManager = StateManager()) stateManager->SetTransform(D3DTS_VIEW, &ViewMatrix);
    // The inverse view's last row is the eye position, which SetCursorPosition takes as the pick
    // origin.
    D3DXMatrixInverse(&InverseViewMatrix, nullptr, &ViewMatrix);
    // Only the upper-left 2×2 is copied; the rest of BillboardMatrix is not touched here.
    BillboardMatrix._11 = InverseViewMatrix._11;
    BillboardMatrix._12 = InverseViewMatrix._12;
    BillboardMatrix._21 = InverseViewMatrix._21;
    BillboardMatrix._22 = InverseViewMatrix._22;
}

void CScreen::UpdatePipeLine() {
    UpdateProjectionMatrix();
    UpdateViewMatrix();
}

void CScreen::BuildViewFrustum() {
    const CCamera* camera = CurrentCamera();
    if (!camera) return;
    // Row-vector order: a point goes through the view first, then the projection.
    const D3DXMATRIX viewProjection = ViewMatrix * ProjectionMatrix;
    ViewFrustum.BuildViewFrustum(viewProjection, PerspectiveNear, PerspectiveFar, D3DXToRadian(PerspectiveFOV),
                                 PerspectiveAspect, camera->GetEye(), camera->GetView());
}

void CScreen::Identity() {
    if (CStateManager* stateManager = StateManager()) stateManager->SetTransform(D3DTS_WORLD, &IdentityMatrix);
}

void CScreen::ProjectPositionWithDepth(float x, float y, float z, float* screenX, float* screenY, float* depth) {
    const D3DXVECTOR3 position(x, y, z);
    D3DXVECTOR3 projected;
    // Uses the WorldMatrix captured by the last SetPositionCamera or SetAroundCamera, plus
    // Viewport; depth is the projected z in the viewport's depth range.
    D3DXVec3Project(&projected, &position, &Viewport, &ProjectionMatrix, &ViewMatrix, &WorldMatrix);
    if (screenX) *screenX = projected.x;
    if (screenY) *screenY = projected.y;
    if (depth) *depth = projected.z;
}

void CScreen::ProjectPosition(float x, float y, float z, float* screenX, float* screenY) {
    ProjectPositionWithDepth(x, y, z, screenX, screenY, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Cameras

void CScreen::SetPositionCamera(float x, float y, float z, float distance, float pitch, float rotation) {
    // Shake example: power 5 gives rand() % 5, so 0..4, and /10 adds 0 to 0.4 on each axis until
    // the end time passes.
    if (ApplicationMilliseconds() < ScreenEffectWavingEndTime && ScreenEffectWavingPower > 0) {
        x += static_cast<float>(std::rand() % ScreenEffectWavingPower) / 10.0f;
        y += static_cast<float>(std::rand() % ScreenEffectWavingPower) / 10.0f;
        z += static_cast<float>(std::rand() % ScreenEffectWavingPower) / 10.0f;
    }
    CCamera* camera = CurrentCamera();
    if (!camera) return;
    // Base placement: eye on −y at the given distance, looking at the origin with z up. It is then
    // rotated about the target and the whole camera is moved by x, y, z.
    camera->SetViewParams(D3DXVECTOR3(0.0f, -distance, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                          D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // Pitch is held to ±80°, so the eye never reaches straight over the target, where z-up would
    // be degenerate.
    camera->RotateEyeAroundTarget(std::clamp(pitch, -80.0f, 80.0f), rotation);
    camera->Move(D3DXVECTOR3(x, y, z));
    UpdateViewMatrix();
    // The world matrix is captured for WorldViewMatrix and for ProjectPosition.
    if (CStateManager* stateManager = StateManager()) stateManager->GetTransform(D3DTS_WORLD, &WorldMatrix);
    WorldViewMatrix = WorldMatrix * ViewMatrix;
}

void CScreen::SetAroundCamera(float distance, float pitch, float rotation, float targetHeight) {
    CCamera* camera = CurrentCamera();
    if (!camera) return;
    camera->SetViewParams(D3DXVECTOR3(0.0f, -distance, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                          D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // Unlike SetPositionCamera: no shake, no pitch clamp and no move. Only the target's height
    // changes after the rotation, and the world matrix is read from the device, not the state
    // manager.
    camera->RotateEyeAroundTarget(pitch, rotation);
    D3DXVECTOR3 target = camera->GetTarget();
    target.z = targetHeight;
    camera->SetTarget(target);
    UpdateViewMatrix();
    if (Device) Device->GetTransform(D3DTS_WORLD, &WorldMatrix);
    WorldViewMatrix = WorldMatrix * ViewMatrix;
}

void CScreen::SetEyeCamera(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                           float upY, float upZ) {
    CCamera* camera = CurrentCamera();
    if (!camera) return;
    camera->SetViewParams(D3DXVECTOR3(eyeX, eyeY, eyeZ), D3DXVECTOR3(targetX, targetY, targetZ),
                          D3DXVECTOR3(upX, upY, upZ));
    // The world and world-view matrices are not refreshed here.
    UpdateViewMatrix();
}

void CScreen::SetScreenEffectWaving(float durationSeconds, int32_t power) {
    // Example: 1.5 s becomes now + 1500 ms.
    ScreenEffectWavingEndTime =
        ApplicationMilliseconds() + static_cast<uint32_t>(TruncateToInt32(durationSeconds * 1000.0f));
    // A power of 0 or less disables the shake in SetPositionCamera even before the end time.
    ScreenEffectWavingPower = power;
}

void CScreen::InitScreenEffect() {
    // An end time of 0 can never exceed the clock, so the shake stops.
    ScreenEffectWavingEndTime = 0;
    ScreenEffectWavingPower = 0;
}

// ---------------------------------------------------------------------------------------------
// Picking

void CScreen::SetCursorPosition(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight) {
    const D3DXMATRIX& projection = ProjectionMatrix;
    const D3DXMATRIX& inverseView = InverseViewMatrix;
    // Example: x = 0 on an 800-wide screen gives 2·0/800 − 1 = −1, so vx = 1 / _11; the centre, x
    // = 400, gives vx = 0.
    const float vx = -((2.0f * static_cast<float>(x) / static_cast<float>(screenWidth) - 1.0f) / projection._11);
    const float vy = (2.0f * static_cast<float>(y) / static_cast<float>(screenHeight) - 1.0f) / projection._22;

    // Rotates the view-space vector (vx, vy, 1) into world space using the inverse view's first
    // three rows.
    PickRayDirection.x = vx * inverseView._11 + vy * inverseView._21 + inverseView._31;
    PickRayDirection.y = vx * inverseView._12 + vy * inverseView._22 + inverseView._32;
    PickRayDirection.z = vx * inverseView._13 + vy * inverseView._23 + inverseView._33;
    PickRayOrigin = D3DXVECTOR3(inverseView._41, inverseView._42, inverseView._43);
    // PickRay gets the negated, normalised direction with a reach of 51200. PickRayOrigin and the
    // unnormalised PickRayDirection stay for GetCursorPosition.
    PickRay.Set(PickRayOrigin, -PickRayDirection, 51200.0f);
}

bool CScreen::GetCursorPosition(float* x, float* y, float* z) {
    const CCamera* camera = CurrentCamera();
    if (!camera) return false;
    const D3DXVECTOR3& eye = camera->GetEye();
    // Both squares reach 9e7 each way from the eye.
    constexpr float kReach = 9e7f;

    // The first hit of the ray on the square's two triangles (0, 2, 1) and (2, 3, 1).
    const auto hitSquare = [](const D3DXVECTOR3(&square)[4], float* distance) {
        // The lambda captures nothing and reads the shared pick ray set by SetCursorPosition. The
        // distance it writes is measured along the unnormalised direction, so origin + direction ×
        // distance is the hit point.
        return IntersectTriangle(PickRayOrigin, PickRayDirection, square[0], square[2], square[1], nullptr, nullptr,
                                 distance) ||
               IntersectTriangle(PickRayOrigin, PickRayDirection, square[2], square[3], square[1], nullptr, nullptr,
                                 distance);
    };

    // Ground square in the plane z = 0, centred on the eye's x and y.
    const D3DXVECTOR3 ground[4] = {
        {eye.x - kReach, eye.y + kReach, 0.0f},
        {eye.x - kReach, eye.y - kReach, 0.0f},
        {eye.x + kReach, eye.y + kReach, 0.0f},
        {eye.x + kReach, eye.y - kReach, 0.0f},
    };
    float distance = 0.0f;
    // A miss returns false with no output written.
    if (!hitSquare(ground, &distance)) return false;
    if (x) *x = PickRayOrigin.x + PickRayDirection.x * distance;
    if (y) *y = PickRayOrigin.y + PickRayDirection.y * distance;

    // Second square in the plane y = 0, spanning x and z around the eye; its hit gives the z
    // output.
    const D3DXVECTOR3 wall[4] = {
        {eye.x - kReach, 0.0f, eye.z + kReach},
        {eye.x - kReach, 0.0f, eye.z - kReach},
        {eye.x + kReach, 0.0f, eye.z + kReach},
        {eye.x + kReach, 0.0f, eye.z - kReach},
    };
    // If only this square misses, x and y are already written but false is returned; distance is
    // overwritten by this hit.
    if (!hitSquare(wall, &distance)) return false;
    if (z) *z = PickRayOrigin.z + PickRayDirection.z * distance;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The matrix stack

void CScreen::PushMatrix() {
    // Each matrix-stack call does nothing while MatrixStack is null.
    if (MatrixStack) MatrixStack->Push();
}

void CScreen::PopMatrix() {
    if (MatrixStack) MatrixStack->Pop();
}

void CScreen::TranslateMatrix(float x, float y, float z) {
    if (MatrixStack) MatrixStack->Translate(x, y, z);
}

void CScreen::RotateMatrix(float angleDegrees, float x, float y, float z) {
    if (!MatrixStack) return;
    const D3DXVECTOR3 axis(x, y, z);
    // Degrees become radians here; the axis is passed as given.
    MatrixStack->RotateAxis(&axis, D3DXToRadian(angleDegrees));
}

// ---------------------------------------------------------------------------------------------
// Colour, gamma and texture stages

void CScreen::SetDiffuseColor(float r, float g, float b, float a) { DiffuseColor = GetColor(r, g, b, a); }

// DiffuseColor colours every line, box, bar, circle and cube below; ClearColor is what Clear fills
// the target with.
void CScreen::SetClearColor(float r, float g, float b, float a) { ClearColor = GetColor(r, g, b, a); }

void CScreen::SetGamma(float factor) {
    // Only when the device reports full-screen gamma support.
    if (!Device || !(DeviceCaps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)) return;
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) {
        // i x factor x 255 truncated; the upper half of the range is kept apart as 0x8000 | rest.
        const double scaled = static_cast<double>(static_cast<float>(i) * factor * 255.0f);
        // Example: factor 1 and i = 100 give 25500, which stays as is. Non-positive values become
        // 0, and values above 65534 are capped before the split.
        const int64_t value = scaled > 0.0 ? static_cast<int64_t>(std::min(scaled, 65534.0)) : 0;
        const WORD entry = value <= 32767 ? static_cast<WORD>(value)
                                          : static_cast<WORD>(0x8000 | std::min<int64_t>(value - 32767, 32767));
        // The same ramp goes to all three channels.
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
    }
    Device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
}

namespace {

// Stage one colour and alpha are off, so stage 0 alone decides the output.
void DisableStageOne(CStateManager& stateManager) {
    stateManager.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    stateManager.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

}  // namespace

void CScreen::SetDiffuseOperation() {
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    // Each of the three operations starts by unbinding the stage-0 texture.
    stateManager->SetTexture(0, nullptr);
    stateManager->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Colour is texture × vertex diffuse; the alpha operations are left as they were.
    stateManager->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    stateManager->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    DisableStageOne(*stateManager);
}

void CScreen::SetBlendOperation() {
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    stateManager->SetTexture(0, nullptr);
    stateManager->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // At stage 0, D3DTA_CURRENT is the vertex diffuse, so both colour and alpha are modulated with
    // it.
    stateManager->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    stateManager->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    stateManager->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    stateManager->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    stateManager->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    DisableStageOne(*stateManager);
}

void CScreen::SetColorOperation() {
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    stateManager->SetTexture(0, nullptr);
    stateManager->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Colour comes straight from the vertex diffuse, and the alpha operation is disabled.
    stateManager->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    stateManager->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    DisableStageOne(*stateManager);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CScreen::DrawPDT(D3DPRIMITIVETYPE type, const SPDTVertex* vertices, uint32_t count, uint32_t primitiveCount) {
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    stateManager->SetTexture(0, nullptr);
    // Both stages are cleared and the vertex format is set. The draw happens only when
    // SetPDTStream accepts the vertices.
    stateManager->SetTexture(1, nullptr);
    stateManager->SetVertexShader(PDT_VERTEX_FVF);
    // The caller gives primitiveCount: 2 vertices make 1 line in a line list, and 4 make 2
    // triangles in a strip.
    if (SetPDTStream(vertices, count)) stateManager->DrawPrimitive(type, 0, primitiveCount);
}

void CScreen::RenderLine2d(float sx, float sy, float ex, float ey, float z) {
    // IsLineDrawingDisabled skips lines and wire boxes, not the filled bars.
    if (IsLineDrawingDisabled) return;
    const SPDTVertex vertices[2] = {MakeVertex(sx, sy, z, DiffuseColor), MakeVertex(ex, ey, z, DiffuseColor)};
    DrawPDT(D3DPT_LINELIST, vertices, 2, 1);
}

void CScreen::RenderLine3d(float sx, float sy, float sz, float ex, float ey, float ez) {
    if (IsLineDrawingDisabled) return;
    const SPDTVertex vertices[2] = {MakeVertex(sx, sy, sz, DiffuseColor), MakeVertex(ex, ey, ez, DiffuseColor)};
    DrawPDT(D3DPT_LINELIST, vertices, 2, 1);
}

void CScreen::RenderBox3d(float sx, float sy, float sz, float ex, float ey, float ez) {
    if (IsLineDrawingDisabled) return;
    const DWORD c = DiffuseColor;
    // The box lies in the quad (sx,sy,sz), (ex,sy,sz), (sx,ey,ez), (ex,ey,ez); 8 vertices make 4
    // lines.
    const SPDTVertex vertices[8] = {
        MakeVertex(sx, sy, sz, c), MakeVertex(ex, sy, sz, c),         // top
        MakeVertex(sx, sy, sz, c), MakeVertex(sx, ey, ez, c),         // left
        MakeVertex(ex, sy, sz, c), MakeVertex(ex, ey, ez, c),         // right
        MakeVertex(sx, ey, ez, c), MakeVertex(ex + 1.0f, ey, ez, c),  // bottom, one further to close the corner
    };
    DrawPDT(D3DPT_LINELIST, vertices, 8, 4);
}

// The 2D forms pass one z for both ends.
void CScreen::RenderBox2d(float sx, float sy, float ex, float ey, float z) { RenderBox3d(sx, sy, z, ex, ey, z); }

void CScreen::RenderGradationBar3d(float sx, float sy, float sz, float ex, float ey, float ez, DWORD startColor,
                                   DWORD endColor) {
    // A zero-width or zero-height bar draws nothing.
    if (sx == ex || sy == ey) return;
    // startColor is on the sy edge and endColor on the ey edge, so the gradient runs along y.
    const SPDTVertex vertices[4] = {
        MakeVertex(sx, sy, sz, startColor),
        MakeVertex(sx, ey, ez, endColor),
        MakeVertex(ex, sy, sz, startColor),
        MakeVertex(ex, ey, ez, endColor),
    };
    DrawPDT(D3DPT_TRIANGLESTRIP, vertices, 4, 2);
}

void CScreen::RenderGradationBar2d(float sx, float sy, float ex, float ey, DWORD startColor, DWORD endColor, float z) {
    RenderGradationBar3d(sx, sy, z, ex, ey, z, startColor, endColor);
}

void CScreen::RenderBar3d(float sx, float sy, float sz, float ex, float ey, float ez) {
    // No degenerate-size check and no line flag here, unlike the gradation bar.
    const DWORD c = DiffuseColor;
    const SPDTVertex vertices[4] = {
        MakeVertex(sx, sy, sz, c),
        MakeVertex(sx, ey, ez, c),
        MakeVertex(ex, sy, sz, c),
        MakeVertex(ex, ey, ez, c),
    };
    DrawPDT(D3DPT_TRIANGLESTRIP, vertices, 4, 2);
}

void CScreen::RenderBar2d(float sx, float sy, float ex, float ey, float z) { RenderBar3d(sx, sy, z, ex, ey, z); }

void CScreen::RenderSquare(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3) {
    const DWORD c = DiffuseColor;
    // Order p0, p2, p1, p3 gives triangles (p0,p2,p1) and (p2,p1,p3), so p0 and p3 are opposite
    // corners; GetCursorPosition splits its squares the same way.
    const SPDTVertex vertices[4] = {
        MakeVertex(p0.x, p0.y, p0.z, c),
        MakeVertex(p2.x, p2.y, p2.z, c),
        MakeVertex(p1.x, p1.y, p1.z, c),
        MakeVertex(p3.x, p3.y, p3.z, c),
    };
    DrawPDT(D3DPT_TRIANGLESTRIP, vertices, 4, 2);
}

void CScreen::RenderCircle(float x, float y, float z, float radius, int32_t count) {
    const CCamera* camera = CurrentCamera();
    // A count of 0 or less draws nothing.
    if (!camera || count <= 0) return;
    // The inverse view rotation turns the circle to face the camera.
    const D3DXMATRIX& facing = camera->GetInverseViewRotationMatrix();
    // Example: count 4 gives a step of π/2, points at 0°, 90°, 180° and 270°, and 4 segments.
    const float step = 2.0f * D3DX_PI / static_cast<float>(count);

    const auto point = [&](int32_t i) {
        const float angle = step * static_cast<float>(i);
        const D3DXVECTOR3 onCircle(std::cos(angle) * radius, std::sin(angle) * radius, 0.0f);
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &onCircle, &facing);
        return turned;
    };
    const D3DXVECTOR3 first = point(0);
    D3DXVECTOR3 previous = first;
    for (int32_t i = 1; i <= count; ++i) {
        // The last segment ends on the stored first point, so the ring closes exactly.
        const D3DXVECTOR3 next = i < count ? point(i) : first;
        RenderLine3d(previous.x + x, previous.y + y, previous.z + z, next.x + x, next.y + y, next.z + z);
        previous = next;
    }
}

void CScreen::RenderCubeCorners(const D3DXVECTOR3 (&corners)[8]) {
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    SPDTVertex vertices[8];
    // The corner order must match DEFAULT_IB_FILL_CUBE, which draws 12 triangles over these 8
    // vertices.
    for (int i = 0; i < 8; ++i) vertices[i] = MakeVertex(corners[i].x, corners[i].y, corners[i].z, DiffuseColor);

    stateManager->SetTexture(0, nullptr);
    stateManager->SetTexture(1, nullptr);
    stateManager->SetVertexShader(PDT_VERTEX_FVF);
    // The world is taken from the matrix stack's top when there is one and stays set afterwards.
    if (MatrixStack) stateManager->SetTransform(D3DTS_WORLD, MatrixStack->GetTop());
    SetDefaultIndexBuffer(DEFAULT_IB_FILL_CUBE);
    if (SetPDTStream(vertices, 8)) stateManager->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 12);
}

void CScreen::RenderCube(float sx, float sy, float sz, float ex, float ey, float ez) {
    D3DXVECTOR3 corners[8];
    // Bit 1 picks x, bit 2 picks y and bit 4 picks z; for example, i = 5 gives (ex, sy, ez).
    for (int i = 0; i < 8; ++i) corners[i] = D3DXVECTOR3((i & 1) ? ex : sx, (i & 2) ? ey : sy, (i & 4) ? ez : sz);
    RenderCubeCorners(corners);
}

void CScreen::RenderTransformedCube(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum, const D3DXMATRIX& matrix) {
    const D3DXVECTOR3 centre = (minimum + maximum) * 0.5f;
    D3DXVECTOR3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 corner((i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                                 (i & 4) ? maximum.z : minimum.z);
        const D3DXVECTOR3 fromCentre = corner - centre;
        // Corners are transformed as offsets from the centre and moved back. Example: for box
        // (0,0,0)–(2,2,2), a rotation turns it about (1,1,1); any translation in matrix still adds
        // on.
        D3DXVec3TransformCoord(&corners[i], &fromCentre, &matrix);
        corners[i] += centre;
    }
    RenderCubeCorners(corners);
}

void CScreen::RenderSphere(const D3DXMATRIX* matrix, float x, float y, float z, float radius, D3DFILLMODE fillMode) {
    RenderD3DXMesh(SphereMesh, matrix, x, y, z, radius, fillMode);
}

void CScreen::RenderCylinder(const D3DXMATRIX* matrix, float x, float y, float z, float radius, D3DFILLMODE fillMode) {
    RenderD3DXMesh(CylinderMesh, matrix, x, y, z, radius, fillMode);
}

void CScreen::RenderD3DXMesh(ID3DXMesh* mesh, const D3DXMATRIX* matrix, float x, float y, float z, float radius,
                             D3DFILLMODE fillMode) {
    CStateManager* stateManager = StateManager();
    if (!mesh || !stateManager || !Device) return;
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    // world = scale by radius, then translate to x, y, z.
    D3DXMatrixScaling(&scaling, radius, radius, radius);
    D3DXMatrixTranslation(&translation, x, y, z);
    D3DXMATRIX world = scaling * translation;
    // Row-vector order, so the given matrix applies after the translation.
    if (matrix) world *= *matrix;

    // Saves the states now and restores them when the function ends, after the draw and also on
    // the early return.
    CD3DXMeshRenderingOption option(fillMode, world);
    D3DPtr<IDirect3DIndexBuffer8> indices;
    D3DPtr<IDirect3DVertexBuffer8> vertices;
    // Both buffers must be obtained, or nothing is drawn.
    if (FAILED(mesh->GetIndexBuffer(indices.Receive())) || FAILED(mesh->GetVertexBuffer(vertices.Receive()))) return;
    stateManager->SetVertexShader(mesh->GetFVF());
    stateManager->SetIndices(indices.Get(), 0);
    stateManager->SetStreamSource(0, vertices.Get(), 24);
    // Draws every vertex and face of the mesh.
    stateManager->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, mesh->GetNumVertices(), 0, mesh->GetNumFaces());
}

CD3DXMeshRenderingOption::CD3DXMeshRenderingOption(D3DFILLMODE fillMode, const D3DXMATRIX& world) {
    // Read from the device itself, not the state manager's cache.
    if (Device) Device->GetVertexShader(&m_vertexShader);
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    // Stage 0 colour comes from the texture factor, with alpha off.
    stateManager->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    stateManager->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    stateManager->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Fill mode is set, not saved; the destructor puts solid back.
    stateManager->SetRenderState(D3DRS_FILLMODE, fillMode);
    // The current world is saved and replaced by the mesh's world.
    stateManager->SaveTransform(D3DTS_WORLD, &world);
    stateManager->SetTexture(0, nullptr);
    stateManager->SetTexture(1, nullptr);
}

CD3DXMeshRenderingOption::~CD3DXMeshRenderingOption() {
    CStateManager* stateManager = StateManager();
    if (!stateManager) return;
    // Through the cache, so the cache and the device agree on the vertex layout afterwards.
    stateManager->SetVertexShader(m_vertexShader);
    // The restores undo each Save made in the constructor.
    stateManager->RestoreTransform(D3DTS_WORLD);
    stateManager->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    stateManager->RestoreTextureStageState(0, D3DTSS_COLOROP);
    stateManager->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    // Always solid, whatever the mode was before.
    stateManager->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}
