// The actor's render modes: the material colour, the device states of normal, alpha-blended,
// added-colour and modulated-colour drawing around the model's two passes, the alpha fade, the
// shadow-map walk along the horse chain and the two debug drawings.
#include <cmath>

#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "world/actor/ActorInstance.h"

// Shared by every actor; OnRender reads it to draw the facing and advancing lines after the model.
bool CActorInstance::ms_showDirectionLine = false;

namespace {

// Pi over 180, so a rotation of 90 degrees becomes about 1.5708 radians for D3DXMatrixRotationZ.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kDirectionLineLength = 200.0f;
constexpr int32_t kCircleSegments = 50;
// Below this alpha a blended actor casts no shadow.
constexpr float kShadowAlpha = 0.5f;

// Clamps to 0..1 and rounds to nearest, so 0.5 gives 0.5 * 255 + 0.5 = 128.
DWORD ColorByte(float value) {
    if (value >= 1.0f) return 255;
    if (value <= 0.0f) return 0;
    return static_cast<DWORD>(value * 255.0f + 0.5f);
}

// Packs alpha into the top byte, the same A8R8G8B8 layout OnRender decodes from materialColor.
DWORD ToArgb(const D3DXCOLOR& color) {
    return ColorByte(color.a) << 24 | ColorByte(color.r) << 16 | ColorByte(color.g) << 8 | ColorByte(color.b);
}

// Reads the current material back first, so only the diffuse colour changes and every other
// material member stays as it was.
void SetDiffuse(CStateManager& states, float r, float g, float b, float a) {
    D3DMATERIAL8 material;
    states.GetMaterial(&material);
    material.Diffuse.r = r;
    material.Diffuse.g = g;
    material.Diffuse.b = b;
    material.Diffuse.a = a;
    states.SetMaterial(&material);
}

// Stage 0 colour becomes texture times diffuse; alpha gets the same combination only when asked,
// since blend mode replaces the alpha source afterwards.
void SetStage0TextureTimesDiffuse(CStateManager& states, bool alphaToo) {
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    if (!alphaToo) return;
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// The direction a rotation in degrees points: -y turned about z.
D3DXVECTOR3 DirectionOf(float rotation) {
    D3DXMATRIX turn;
    // For example, 90 degrees turns (0, -1, 0) into (1, 0, 0), the forward vector rotated with
    // D3DX's row-vector convention.
    D3DXMatrixRotationZ(&turn, rotation * kDegreesToRadians);
    const D3DXVECTOR3 forward(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 direction;
    D3DXVec3TransformCoord(&direction, &forward, &turn);
    return direction;
}

// Draws one circle per sphere across all groups, in whatever colour the caller last set.
void RenderSphereCircles(const CActorInstance::TCollisionSphereGroups& groups) {
    for (const CActorInstance::SCollisionSphereGroup& group : groups)
        for (const SMovingSphere& sphere : group.spheres)
            CScreen::RenderCircle3d(sphere.position.x, sphere.position.y, sphere.position.z, sphere.radius,
                                    kCircleSegments);
}

}  // namespace

void CActorInstance::OnRender() {
    CStateManager& states = CStateManager::Instance();
    // materialColor is A8R8G8B8; 0xFF808080, for example, gives r = g = b = 128 / 255, about
    // 0.502, and a = 1.0.
    const float r = static_cast<float>((materialColor >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((materialColor >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(materialColor & 0xFF) / 255.0f;
    const float a = static_cast<float>((materialColor >> 24) & 0xFF) / 255.0f;
    SetDiffuse(states, r, g, b, a);
    // Culling is off for the model's passes; the saved mode comes back after the switch.
    states.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // A blended actor at full alpha would look opaque anyway, so it takes the normal path instead.
    const ERenderMode mode = renderMode == RENDER_MODE_BLEND && alpha == 1.0f ? RENDER_MODE_NORMAL : renderMode;
    switch (mode) {
        // The opaque pass runs with blending off; the blend pass follows with an alpha test that
        // discards texels whose modulated alpha is 0.
        case RENDER_MODE_NORMAL:
            SetStage0TextureTimesDiffuse(states, true);
            states.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            CGraphicThingInstance::OnRender();
            states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
            states.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
            states.SaveRenderState(D3DRS_ALPHAREF, 0);
            states.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
            states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            CGraphicThingInstance::OnBlendRender();
            states.RestoreRenderState(D3DRS_ALPHATESTENABLE);
            states.RestoreRenderState(D3DRS_ALPHAREF);
            states.RestoreRenderState(D3DRS_ALPHAFUNC);
            break;
        case RENDER_MODE_BLEND:
            // An actor faded out entirely is not drawn.
            if (alpha <= 0.0f) break;
            states.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            states.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            states.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            SetStage0TextureTimesDiffuse(states, false);
            // Stage 1 is disabled so the stage 0 result goes straight to blending; these two stage
            // states are set, not saved.
            states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            // The alpha byte comes from the fade, so alpha 0.5 gives 0x80FFFFFF, and SELECTARG2
            // gives every texel that alpha, whatever the texture's own alpha.
            states.SetRenderState(D3DRS_TEXTUREFACTOR, ColorByte(alpha) << 24 | 0xFFFFFF);
            states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
            states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            CGraphicThingInstance::OnRender();
            CGraphicThingInstance::OnBlendRender();
            states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
            states.RestoreRenderState(D3DRS_SRCBLEND);
            states.RestoreRenderState(D3DRS_DESTBLEND);
            break;
        case RENDER_MODE_ADD:
        case RENDER_MODE_MODULATE:
            // Stage 1 then adds or multiplies the lit texture colour by addColor, which reaches it
            // through the texture factor.
            states.SetRenderState(D3DRS_TEXTUREFACTOR, ToArgb(addColor));
            SetStage0TextureTimesDiffuse(states, true);
            states.SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            states.SaveTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            states.SaveTextureStageState(1, D3DTSS_COLOROP, mode == RENDER_MODE_ADD ? D3DTOP_ADD : D3DTOP_MODULATE);
            states.SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            states.SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            CGraphicThingInstance::OnRender();
            CGraphicThingInstance::OnBlendRender();
            states.RestoreTextureStageState(1, D3DTSS_COLORARG1);
            states.RestoreTextureStageState(1, D3DTSS_COLORARG2);
            states.RestoreTextureStageState(1, D3DTSS_COLOROP);
            states.RestoreTextureStageState(1, D3DTSS_ALPHAOP);
            states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
            break;
        default:
            // Any other mode draws nothing.
            break;
    }

    states.RestoreRenderState(D3DRS_CULLMODE);
    // The shared material goes back to white, so whatever draws next is not tinted by this actor's
    // colour.
    SetDiffuse(states, 1.0f, 1.0f, 1.0f, 1.0f);

    if (!ms_showDirectionLine) return;
    // Both lines are drawn without depth test or lighting, so they show through geometry: yellow
    // for the advancing rotation, cyan for the facing, each 200 units long.
    states.SaveRenderState(D3DRS_ZENABLE, FALSE);
    states.SaveRenderState(D3DRS_LIGHTING, FALSE);
    // Line colour comes from the diffuse alone, the colour SetDiffuseColor sets.
    states.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    states.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const D3DXVECTOR3 advancing = worldPosition + DirectionOf(advancingRotation) * kDirectionLineLength;
    const D3DXVECTOR3 facing = worldPosition + DirectionOf(currentRotation) * kDirectionLineLength;
    CScreen::SetDiffuseColor(1.0f, 1.0f, 0.0f, 1.0f);
    CScreen::RenderLine3d(worldPosition.x, worldPosition.y, worldPosition.z, advancing.x, advancing.y, advancing.z);
    CScreen::SetDiffuseColor(0.0f, 1.0f, 1.0f, 1.0f);
    CScreen::RenderLine3d(worldPosition.x, worldPosition.y, worldPosition.z, facing.x, facing.y, facing.z);
    states.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states.RestoreTextureStageState(0, D3DTSS_COLOROP);
    states.RestoreRenderState(D3DRS_LIGHTING);
    states.RestoreRenderState(D3DRS_ZENABLE);
}

void CActorInstance::RenderToShadowMap() {
    // The walk starts with this actor and goes down its horse chain, each actor tested on its own
    // mode and alpha; alpha 0.4 in blend mode on the rider ends the walk, so neither casts a
    // shadow.
    for (CActorInstance* actor = this; actor; actor = actor->horse) {
        // A fading or hidden actor casts no shadow, nor does what it rides.
        if (actor->renderMode == RENDER_MODE_BLEND && actor->alpha < kShadowAlpha) return;
        actor->CGraphicObjectInstance::RenderToShadowMap();
    }
}

void CActorInstance::SetBlendRenderMode() { renderMode = RENDER_MODE_BLEND; }

// While a fade runs, __UpdateAlphaFade overwrites renderMode each frame, so the chosen mode is
// also stored as the one the fade ends in.
void CActorInstance::SetAddRenderMode() {
    renderMode = RENDER_MODE_ADD;
    if (alphaFadeActive) alphaFadeSavedMode = RENDER_MODE_ADD;
}

void CActorInstance::SetModulateRenderMode() {
    renderMode = RENDER_MODE_MODULATE;
    if (alphaFadeActive) alphaFadeSavedMode = RENDER_MODE_MODULATE;
}

void CActorInstance::RestoreRenderMode() {
    renderMode = RENDER_MODE_NORMAL;
    if (alphaFadeActive) alphaFadeSavedMode = RENDER_MODE_NORMAL;
}

void CActorInstance::SetAddColor(const D3DXCOLOR& color) {
    addColor = color;
    // The forced alpha makes ToArgb write 0xFF into the texture factor's top byte.
    addColor.a = 1.0f;
}

void CActorInstance::SetMaterialColor(uint32_t argb) {
    if (horse) horse->SetMaterialColor(argb);
    // The actor keeps its own alpha byte and takes only the colour: 0x80FFFFFF given 0xFFFF0000
    // becomes 0x80FF0000; the horse gets the full value and masks it the same way.
    materialColor = (materialColor & 0xFF000000u) | (argb & 0x00FFFFFFu);
}

// The fade starts from the current alpha and remembers the current mode to return to.
void CActorInstance::BlendAlphaValue(float destination, float duration) {
    alphaFadeActive = true;
    alphaFadeSource = alpha;
    alphaFadeStartTime = GetLocalTime();
    alphaFadeDuration = duration;
    alphaFadeDestination = destination;
    alphaFadeSavedMode = renderMode;
}

// Alpha moves linearly: from 1 to 0 over 2 seconds, 0.5 seconds in gives 0.75; a duration of 0
// finishes on the first update.
void CActorInstance::__UpdateAlphaFade() {
    if (!alphaFadeActive) return;
    const float elapsed = GetLocalTime() - alphaFadeStartTime;
    if (alphaFadeDuration > elapsed) {
        renderMode = RENDER_MODE_BLEND;
        alpha = (alphaFadeDestination - alphaFadeSource) * elapsed / alphaFadeDuration + alphaFadeSource;
        return;
    }
    // Ending below full alpha stays blended; ending at 1 or more returns to the remembered mode.
    renderMode = alphaFadeDestination < 1.0f ? RENDER_MODE_BLEND : alphaFadeSavedMode;
    alpha = alphaFadeDestination;
    alphaFadeActive = false;
}

void CActorInstance::ShowDirectionLine(bool show) { ms_showDirectionLine = show; }

bool CActorInstance::IsShowDirectionLine() { return ms_showDirectionLine; }

// Collision shapes draw depth-tested; the circles that follow draw over everything: yellow
// bounding sphere when shown, red when hidden, blue defending, green body and red attack spheres.
void CActorInstance::RenderCollisionData() {
    CStateManager& states = CStateManager::Instance();
    states.SaveRenderState(D3DRS_LIGHTING, FALSE);
    states.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (uint32_t i = 0; i < GetCollisionInstanceCount(); ++i)
        if (CBaseCollisionInstance* shape = GetCollisionInstance(i)) shape->Render();

    states.SaveRenderState(D3DRS_ZENABLE, FALSE);
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    GetBoundingSphere(centre, radius);
    if (IsShow())
        CScreen::SetDiffuseColor(1.0f, 1.0f, 0.0f, 1.0f);
    else
        CScreen::SetDiffuseColor(1.0f, 0.0f, 0.0f, 1.0f);
    CScreen::RenderCircle3d(centre.x, centre.y, centre.z, radius, kCircleSegments);
    CScreen::SetDiffuseColor(0.0f, 0.0f, 1.0f, 1.0f);
    RenderSphereCircles(defendingSpheres);
    CScreen::SetDiffuseColor(0.0f, 1.0f, 0.0f, 1.0f);
    RenderSphereCircles(bodySpheres);
    CScreen::SetDiffuseColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (const SMovingSphere& sphere : attackEventArea.spheres)
        CScreen::RenderCircle3d(sphere.position.x, sphere.position.y, sphere.position.z, sphere.radius,
                                kCircleSegments);
    // States come back in the reverse of the order they were saved.
    states.RestoreRenderState(D3DRS_ZENABLE);
    states.RestoreRenderState(D3DRS_CULLMODE);
    states.RestoreRenderState(D3DRS_LIGHTING);
}
