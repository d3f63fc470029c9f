// The outdoor map's passes round the main one: sky, clouds, the lens flare before and after the
// scene, area effects and collision shapes, and the see-through drawing of PC blockers.
#include "engine/base/Log.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThingInstance.h"
#include "world/map/Area.h"
#include "world/map/EnvironmentData.h"
#include "world/map/MapOutdoor.h"

namespace {

// Returns null when the image has no texture, which leaves the stage unbound.
IDirect3DTexture8* TextureOf(const CGraphicImageInstance& image) {
    const CGraphicTexture* texture = image.GetTexturePointer();
    return texture ? texture->GetD3DTexture() : nullptr;
}

}  // namespace

void CMapOutdoor::RenderSky() {
    if (IsVisiblePart(PART_SKY)) m_skyBox.Render();
}

void CMapOutdoor::RenderCloud() {
    if (IsVisiblePart(PART_CLOUD)) m_skyBox.RenderCloud();
}

// The main flare is drawn before Compute. Without environment data the error is logged and Compute
// is skipped, so the flares keep the last computed state.
void CMapOutdoor::RenderBeforeLensFlare() {
    m_lensFlare.DrawMainFlare();
    const SEnvironmentData* environment = GetEnvironmentData();
    if (!environment) {
        TraceError("CMapOutdoor::RenderBeforeLensFlare mc_pEnvironmentData is NULL");
        return;
    }
    // Flares follow the background light's direction, copied component-wise into a D3DXVECTOR3.
    const D3DVECTOR& direction = environment->lights[SEnvironmentData::LIGHT_BACKGROUND].Direction;
    m_lensFlare.Compute(D3DXVECTOR3(direction.x, direction.y, direction.z));
}

void CMapOutdoor::RenderAfterLensFlare() {
    // Occlusion is applied before the flares are drawn, so this frame's occlusion shapes them.
    m_lensFlare.ApplyOcclusion();
    m_lensFlare.RenderFlares();
}

// Area effects hang on the object part's visibility; collision shapes below are drawn with no
// visibility check.
void CMapOutdoor::RenderEffect() {
    if (!IsVisiblePart(PART_OBJECT)) return;
    for (CArea* area : m_areaSlots)
        if (area) area->RenderEffect();
}

void CMapOutdoor::RenderCollision() {
    for (CArea* area : m_areaSlots)
        if (area) area->RenderCollision();
}

// Stage 0 modulates the object's own texture with the incoming colour. Stage 1 projects
// m_pcBlockerTexture from camera-space position and takes its alpha, so the mask decides how
// see-through each pixel is. Nothing is done when the blocker list is empty.
void CMapOutdoor::RenderPCBlocker() {
    CStateManager* states = CStateManager::InstancePtr();
    if (m_pcBlockers.empty() || !states) return;

    states->SetTexture(0, nullptr);
    states->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states->SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states->SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states->SetTexture(1, TextureOf(m_pcBlockerTexture));
    states->SaveTransform(D3DTS_TEXTURE1, &m_pcBlockerMatrix);
    states->SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    states->SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    states->SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states->SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    states->SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states->SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states->SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

    // Show is called on each blocker before it is drawn.
    for (CGraphicObjectInstance* blocker : m_pcBlockers) {
        blocker->Show();
        // The type is checked before the cast, so objects of any other type are drawn through
        // RenderPCBlocker.
        auto* model =
            blocker->GetType() == CGraphicThingInstance::ID ? dynamic_cast<CGraphicThingInstance*>(blocker) : nullptr;
        if (model && model->HaveBlendThing()) {
            // Models with a blend thing draw with stage 1's alpha turned off, so the mask texture
            // doesn't apply to them. The else branch turns it back on, because an earlier blocker
            // may have turned it off.
            states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            model->BlendRender();
        } else {
            states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            blocker->RenderPCBlocker();
        }
    }

    // Restores run in the reverse order of the saves, and undo the in-loop ALPHAOP changes too.
    states->SetTexture(1, nullptr);
    states->RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states->RestoreTextureStageState(1, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(1, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(1, D3DTSS_COLOROP);
    states->RestoreTextureStageState(1, D3DTSS_COLORARG1);
    states->RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    states->RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    states->RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
    states->RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
    states->RestoreTransform(D3DTS_TEXTURE1);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(0, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG2);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG1);
}
