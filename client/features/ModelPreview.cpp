/*
 * Draws one character model into an off-screen texture for a window, turning in place, optionally
 * over a scaled background picture. Create makes the colour and depth target, and SelectModel or
 * SelectModelActor make the model. Each frame UpdateModel turns the model and DeformModel poses
 * it. RenderBackground draws the picture, RenderModel draws the model over it inside the rectangle
 * SetRenderingRect gave, and RenderTexture puts the result on screen. ReleaseTextures and
 * CreateTextures drop and remake the surfaces, and drawing waits until both surfaces exist.
 */
#include "client/features/ModelPreview.h"

#include "client/character/InstanceBase.h"
#include "client/character/InstanceCreateInfo.h"
#include "engine/base/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/ui/PythonGraphic.h"
#include "world/actor/ActorInstance.h"

namespace {

// SelectModelActor makes races up to 8 as player instances and higher ones as NPCs.
constexpr uint32_t kLastPlayerRace = 8;
constexpr float kCameraTargetHeight = 110.0f;
constexpr float kMotionBlendTime = 0.1f;
constexpr float kFullTurn = 360.0f;
// The preview camera looks at the model's chest from the front, a little from above.
const D3DXVECTOR3 kEye(0.0f, -1500.0f, 600.0f);
const D3DXVECTOR3 kTarget(0.0f, 0.0f, 95.0f);
const D3DXVECTOR3 kUp(0.0f, 0.0f, 1.0f);
constexpr float kFieldOfView = 10.0f;
constexpr float kNear = 100.0f;
constexpr float kFar = 3000.0f;

int32_t RectWidth(const RECT& rect) { return rect.right - rect.left; }
int32_t RectHeight(const RECT& rect) { return rect.bottom - rect.top; }

void SetFog(bool on) {
    if (CStateManager* states = CStateManager::InstancePtr())
        states->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
}

}  // namespace

void CModelPreview::SModelDeleter::operator()(CInstanceBase* model) const {
    // The model is destroyed before its memory is freed.
    model->Destroy();
    delete model;
}

std::shared_ptr<CModelPreview> CModelPreview::Create(int32_t width, int32_t height) {
    std::shared_ptr<CModelPreview> preview(new CModelPreview());
    // 32-bit colour without alpha and a 16-bit depth buffer. If either cannot be made, the caller
    // gets null.
    if (!preview->m_texture.Create(width, height, D3DFMT_X8R8G8B8, D3DFMT_D16)) {
        TraceError("CRenderTarget::CRenderTarget: Could not create CGraphicRenderTargetTexture %dx%d", width, height);
        return nullptr;
    }
    return preview;
}

CModelPreview::~CModelPreview() = default;

void CModelPreview::SelectModel(uint32_t race) {
    // Race 0 only removes the model. SelectModelActor has no such case and makes race 0 as a
    // player.
    if (race == 0) {
        m_model.reset();
        return;
    }
    ChangeModel(race, CActorInstance::INSTANCE_TYPE_NPC);
}

void CModelPreview::SelectModelActor(uint32_t race) {
    ChangeModel(race,
                race <= kLastPlayerRace ? CActorInstance::INSTANCE_TYPE_PLAYER : CActorInstance::INSTANCE_TYPE_NPC);
}

void CModelPreview::ChangeModel(uint32_t race, uint8_t instanceType) {
    SInstanceCreateInfo info;
    info.type = instanceType;
    info.race = race;
    std::unique_ptr<CInstanceBase, SModelDeleter> model(new CInstanceBase());
    // The old model goes either way: a race that cannot be made leaves none.
    m_model.reset();
    if (!model->Create(info)) return;
    m_model = std::move(model);

    m_model->GetGraphicThingInstanceRef().ClearAttachingEffect();
    // Each new model starts at angle 0.
    m_angle = 0.0f;
    RefreshMotion();
    m_model->SetLoopMotion(kPreviewMotion, kMotionBlendTime, 1.0f);
    m_model->SetAlwaysRender(true);
    m_model->SetRotation(0.0f);

    CCameraManager* cameras = CCameraManager::InstancePtr();
    if (!cameras) return;
    // The preview camera is made current only to set its target height. The previous camera is
    // then restored, so the scene's camera stays as it was.
    cameras->SetCurrentCamera(kPreviewCamera);
    if (CCamera* camera = cameras->GetCurrentCamera()) camera->SetTargetHeight(kCameraTargetHeight);
    cameras->ResetToPreviousCamera();
}

void CModelPreview::RefreshMotion() { m_model->Refresh(kPreviewMotion, true); }

// Armor, weapon and hair change only while shown. The sash in ChangeEstola changes whenever a
// model exists.
void CModelPreview::ChangeArmor(uint32_t vnum) {
    if (!m_shown || !m_model) return;
    m_model->SetArmor(vnum);
    // Refreshed after each change so the preview motion plays with the new parts.
    RefreshMotion();
}

void CModelPreview::ChangeWeapon(uint32_t vnum) {
    if (!m_shown || !m_model) return;
    m_model->SetWeapon(vnum, 0, 0);
    RefreshMotion();
}

void CModelPreview::ChangeHair(uint32_t value) {
    if (!m_shown || !m_model) return;
    m_model->SetHair(value);
    RefreshMotion();
}

void CModelPreview::ChangeEstola(uint32_t value) {
    if (!m_model) return;
    m_model->SetSash(value);
    RefreshMotion();
}

bool CModelPreview::SetBackground(const char* fileName, int32_t windowWidth, int32_t windowHeight) {
    // A background can be set only once; a later call is refused and the first one stays.
    if (m_background) return false;
    CGraphicImage* image = CGraphicImage::Find(fileName);
    if (!image) return false;
    auto background = std::make_unique<CGraphicImageInstance>();
    background->SetImagePointer(image);
    // A missing file makes an image that holds nothing.
    if (background->IsEmpty() || background->GetWidth() <= 0 || background->GetHeight() <= 0) return false;
    // Scaled to fill the window. A 256 x 256 picture in a 512 x 384 window gets scales of 2 and
    // 1.5.
    background->SetScale(static_cast<float>(windowWidth) / static_cast<float>(background->GetWidth()),
                         static_cast<float>(windowHeight) / static_cast<float>(background->GetHeight()));
    m_background = std::move(background);
    return true;
}

void CModelPreview::SetRenderingRect(const RECT& rect) {
    // Kept so CreateTextures can hand the same rectangle to the texture again.
    m_renderingRect = rect;
    m_texture.SetRenderingRect(rect.left, rect.top, rect.right, rect.bottom);
}

void CModelPreview::RenderTexture() { m_texture.Render(); }

void CModelPreview::UpdateModel() {
    if (!m_shown || !m_model) return;
    // One degree per update, back to 0 after reaching 360. The angle runs 359, then 360, then 0.
    m_angle = m_angle < kFullTurn ? m_angle + 1.0f : 0.0f;
    m_model->SetRotation(m_angle);
    m_model->Update();
    m_model->GetGraphicThingInstanceRef().UpdateRotation();
}

void CModelPreview::DeformModel() {
    if (m_shown && m_model) m_model->Deform();
}

bool CModelPreview::CanDrawIntoTexture() const {
    // Until the window has drawn once there is no rectangle (and no aspect) to draw into; while
    // the surfaces are released (or could not be made again) the drawing would go to the screen.
    return RectWidth(m_renderingRect) > 0 && RectHeight(m_renderingRect) > 0 && m_texture.GetColorSurface() &&
           m_texture.GetDepthSurface();
}

void CModelPreview::RenderBackground() {
    CPythonGraphic* graphic = CPythonGraphic::InstancePtr();
    if (!m_shown || !m_background || !CanDrawIntoTexture() || !graphic) return;
    // Colour and depth are cleared here, so RenderModel clears only depth and draws over the
    // picture.
    m_texture.SetRenderTarget();
    ClearRenderTargetAndDepth();
    graphic->SetInterfaceRenderState();
    // The viewport starts at the target's origin. Its size comes from the rendering rectangle; its
    // screen position is not used.
    graphic->SetViewport(0.0f, 0.0f, static_cast<float>(RectWidth(m_renderingRect)),
                         static_cast<float>(RectHeight(m_renderingRect)));
    m_background->Render();
    m_texture.ResetRenderTarget();
    graphic->RestoreViewport();
}

void CModelPreview::RenderModel() {
    CPythonGraphic* graphic = CPythonGraphic::InstancePtr();
    CCameraManager* cameras = CCameraManager::InstancePtr();
    if (!m_shown || !m_model || !CanDrawIntoTexture() || !graphic || !cameras) return;
    m_texture.SetRenderTarget();
    if (m_background)
        CScreen::ClearDepthBuffer();  // over the picture drawn earlier in the frame
    else
        ClearRenderTargetAndDepth();

    // The screen's projection is saved so it can be put back after the preview's own.
    const float fieldOfView = CScreen::GetFOV(), aspect = CScreen::GetAspect();
    const float nearDistance = CScreen::GetNearDistance(), farDistance = CScreen::GetFarDistance();
    // Fog is off for the model and switched on at the end, whatever it was before.
    SetFog(false);

    const float width = static_cast<float>(RectWidth(m_renderingRect));
    const float height = static_cast<float>(RectHeight(m_renderingRect));
    graphic->SetViewport(0.0f, 0.0f, width, height);
    graphic->PushState();
    cameras->SetCurrentCamera(kPreviewCamera);
    if (CCamera* camera = cameras->GetCurrentCamera()) camera->SetViewParams(kEye, kTarget, kUp);
    CScreen::UpdateViewMatrix();
    // The aspect comes from the rectangle, so the model is not stretched. For example, 200 x 300
    // gives about 0.667.
    CScreen::SetPerspective(kFieldOfView, width / height, kNear, kFar);

    m_model->Render();

    // Camera, viewport, state and projection are all put back before the target is reset, so the
    // rest of the frame draws with the scene's own.
    cameras->ResetToPreviousCamera();
    graphic->RestoreViewport();
    graphic->PopState();
    CScreen::SetPerspective(fieldOfView, aspect, nearDistance, farDistance);
    m_texture.ResetRenderTarget();
    SetFog(true);
}

void CModelPreview::ReleaseTextures() { m_texture.ReleaseTextures(); }

void CModelPreview::CreateTextures() {
    // On failure the rectangle is not reapplied, and CanDrawIntoTexture keeps drawing off while
    // the surfaces are missing.
    if (!m_texture.CreateTextures()) {
        TraceError("CModelPreview::CreateTextures: the texture cannot be made again [%dx%d]", m_texture.GetWidth(),
                   m_texture.GetHeight());
        return;
    }
    SetRenderingRect(m_renderingRect);
}
