/*
 * Draws the sun's glare. CFlare turns a fixed table of eight entries into image instances and
 * draws each one as a pixel-space quad on the line from the sun through the screen centre.
 * CLensFlare keeps the settings given to SetMainFlare, works out the sun's screen place,
 * visibility and brightness in Compute, and draws through the shared state manager, with its
 * states set through a CStateSaver. Initialize, SetMainFlareTexture and the setters all test the
 * enable flags that SetMainFlare stores, so SetMainFlare comes first.
 */
#include "engine/graphics/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/ImageQuad.h"
#include "engine/graphics/StateSaver.h"

namespace {

// One row of the flare table: the image file inside the folder, the place on the sun's line, the
// half size in pixels, and the RGBA colour.
struct SFlareEntry {
    const char* image;
    float position;
    float halfSize;
    float r, g, b, a;
};
// Drawn in table order. Several entries reuse one image with another place, size or colour.
const SFlareEntry kFlareTable[CFlare::kElementCount] = {
    {"flare2.dds", -0.55f, 20.0f, 1.0f, 1.0f, 0.0f, 1.0f}, {"flare1.dds", -0.5f, 32.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {"flare2.dds", -0.45f, 20.0f, 0.0f, 1.0f, 0.0f, 1.0f}, {"flare1.dds", 0.2f, 32.0f, 0.3f, 0.5f, 1.0f, 1.0f},
    {"flare6.dds", 0.3f, 100.0f, 0.3f, 0.5f, 1.0f, 1.0f},  {"flare4.dds", 0.95f, 32.0f, 1.0f, 0.6f, 0.9f, 1.0f},
    {"flare2.dds", 0.9f, 20.0f, 1.0f, 0.0f, 0.0f, 1.0f},   {"flare3.dds", 1.0f, 250.0f, 1.0f, 0.6f, 0.3f, 1.0f},
};

// The image resource of the name, or null when there is none or it is not an image.
CGraphicImage* FindImage(const std::string& name) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(name.c_str()) : nullptr;
    // The IsType check is what makes the static_cast below valid.
    if (!resource || !resource->IsType(CGraphicImage::Type())) {
        TraceError("CLensFlare: not an image [%s]", name.c_str());
        return nullptr;
    }
    return static_cast<CGraphicImage*>(resource);
}

// Draws a quad from (x0, y0) to (x1, y1) with texture coordinates 0 to 1 as a strip.
void DrawTexturedStrip(CStateManager& states, IDirect3DBaseTexture8* texture, float x0, float y0, float x1, float y1,
                       DWORD diffuse) {
    // Strip order (top-left, top-right, bottom-left, bottom-right) makes the two triangles cover
    // the rectangle.
    const SPDTVertex vertices[4] = {
        {{x0, y0, 0.0f}, diffuse, {0.0f, 0.0f}},
        {{x1, y0, 0.0f}, diffuse, {1.0f, 0.0f}},
        {{x0, y1, 0.0f}, diffuse, {0.0f, 1.0f}},
        {{x1, y1, 0.0f}, diffuse, {1.0f, 1.0f}},
    };
    if (!CGraphicBase::SetPDTStream(vertices, 4)) return;
    states.SetTexture(0, texture);
    states.SetTexture(1, nullptr);
    states.SetVertexShader(CGraphicBase::PDT_VERTEX_FVF);
    // Drawn non-indexed, unlike DrawImageQuad, so the index buffer is not needed.
    states.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// What the main flare and the flares share: a flat projection with no view, no lighting, depth
// or culling, blending by source alpha, texture times diffuse, one stage.
void SaveOverlayStates(CStateSaver& saved, const D3DXMATRIX& projection, const D3DXMATRIX& world) {
    saved.Transform(D3DTS_PROJECTION, &projection);
    saved.Transform(D3DTS_VIEW, &CGraphicBase::IdentityMatrix);
    saved.Transform(D3DTS_WORLD, &world);
    saved.RenderState(D3DRS_LIGHTING, FALSE);
    saved.RenderState(D3DRS_ZENABLE, FALSE);
    saved.RenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    saved.RenderState(D3DRS_ALPHATESTENABLE, FALSE);
    saved.RenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    saved.RenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    saved.RenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    saved.StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    saved.StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    saved.StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    saved.StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    saved.StageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    saved.StageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    saved.VertexShader(CGraphicBase::PDT_VERTEX_FVF);
}

IDirect3DBaseTexture8* TextureOf(const CGraphicImageInstance& image) {
    // Null when the instance has no texture; stage 0 then has no texture bound.
    const CGraphicTexture* texture = image.GetTexturePointer();
    return texture ? texture->GetD3DTexture() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Flare elements

CFlare::~CFlare() { Clear(); }

void CFlare::Clear() {
    // The vector holds only raw pointers, so each one must go through Delete before the clear.
    for (SElement& element : m_elements) CGraphicImageInstance::Delete(element.image);
    m_elements.clear();
}

void CFlare::Init(const std::string& folder) {
    // Each environment change builds the elements again; kept ones would be drawn twice.
    Clear();
    for (const SFlareEntry& entry : kFlareTable) {
        SElement element;
        element.image = CGraphicImageInstance::New();
        // A missing image still adds an element with no image set, so Init always leaves exactly
        // eight elements.
        if (CGraphicImage* image = FindImage(folder + "/" + entry.image)) element.image->SetImagePointer(image);
        element.position = entry.position;
        element.halfSize = entry.halfSize;
        element.color = D3DXCOLOR(entry.r, entry.g, entry.b, entry.a);
        m_elements.push_back(element);
    }
}

void CFlare::Render(float brightness, int32_t screenWidth, int32_t screenHeight, float sunX, float sunY) const {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    // Kept by hand: the caller may hold the one saved value of the destination blend.
    const DWORD destinationBlend = states->GetRenderState(D3DRS_DESTBLEND);
    // A destination blend of ONE adds the quads onto the scene. The source blend is whatever the
    // caller set.
    states->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

    // dx and dy are the sun's offset from the screen centre in pixels.
    const float dx = sunX - static_cast<float>(screenWidth) / 2.0f;
    const float dy = sunY - static_cast<float>(screenHeight) / 2.0f;
    for (const SElement& element : m_elements) {
        if (!element.image || element.image->IsEmpty()) continue;
        // f is 0 at the sun, 1 at the centre and 2 at the mirrored point. For example, on 800x600
        // with the sun at (600, 200), dx = 200 and dy = -100, so position 0.2 gives f = 1.2 and a
        // centre of (360, 320).
        const float f = element.position + 1.0f;
        const float cx = sunX - f * dx;
        const float cy = sunY - f * dy;
        // Brightness scales alpha as well as colour, and PackDiffuseColor clamps each channel to
        // 0..1.
        const DWORD diffuse = PackDiffuseColor(D3DXCOLOR(element.color.r * brightness, element.color.g * brightness,
                                                         element.color.b * brightness, element.color.a * brightness));
        DrawTexturedStrip(*states, TextureOf(*element.image), cx - element.halfSize, cy - element.halfSize,
                          cx + element.halfSize, cy + element.halfSize, diffuse);
    }
    // Restored by hand, as the comment above explains.
    states->SetRenderState(D3DRS_DESTBLEND, destinationBlend);
}

// ---------------------------------------------------------------------------------------------
// The lens flare

CLensFlare::CLensFlare() = default;

CLensFlare::~CLensFlare() = default;

// Only stores the values. Every later step tests m_lensFlareEnabled, and the main flare steps also
// test m_mainFlareEnabled.
void CLensFlare::SetMainFlare(bool lensFlareEnabled, bool mainFlareEnabled, float maxBrightness,
                              const D3DXCOLOR& brightnessColor) {
    m_lensFlareEnabled = lensFlareEnabled;
    m_mainFlareEnabled = mainFlareEnabled;
    m_maxBrightness = maxBrightness;
    m_brightnessColor = brightnessColor;
}

void CLensFlare::Initialize(const std::string& folder) {
    // With the lens flare off, no elements are built and any built earlier stay.
    if (m_lensFlareEnabled) m_flare.Init(folder);
}

void CLensFlare::SetMainFlareTexture(const char* fileName, float size) {
    if (!m_lensFlareEnabled || !m_mainFlareEnabled || !fileName) return;
    m_mainFlareSize = size;
    // FindImage returns null for a missing name or one that is not an image, and that null is
    // passed on as is.
    m_mainFlareImage.SetImagePointer(FindImage(fileName));
}

void CLensFlare::Compute(const D3DXVECTOR3& lightDirection) {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera) return;
    // The sun is placed far along the negated light direction from the camera target, and its
    // projection gives the screen point.
    const D3DXVECTOR3 sun = camera->GetTarget() - lightDirection * 100000000.0f;

    float x = 0.0f, y = 0.0f;
    ProjectPosition(sun.x, sun.y, sun.z, &x, &y);
    SetPosition(x, y);

    D3DXVECTOR3 towardsScene;
    const D3DXVECTOR3 negatedSun = -sun;
    D3DXVec3Normalize(&towardsScene, &negatedSun);
    // viewBack is the third column of the view matrix, compared with the direction from the sun
    // towards the origin.
    const D3DXVECTOR3 viewBack(ViewMatrix._13, ViewMatrix._23, ViewMatrix._33);
    const float cosine = std::clamp(D3DXVec3Dot(&towardsScene, &viewBack), -1.0f, 1.0f);
    // Visible when the angle is under 90 degrees, meaning the dot product is positive. The clamp
    // keeps acos defined despite rounding.
    m_visible = std::acos(cosine) < 1.5707964f;

    // Without a screen size, only the visibility is updated; the position and brightness keep
    // their last values.
    if (ScreenWidth <= 0 || ScreenHeight <= 0) return;
    const float fx = 0.5f - x / static_cast<float>(ScreenWidth);
    const float fy = 0.5f - y / static_cast<float>(ScreenHeight);
    // closeness is 1 at the centre and falls with the distance in screen fractions. With the sun
    // at (600, 200) on 800x600, fx = -0.25 and fy = 0.167, giving a distance of 0.300, closeness
    // 0.700 and a main brightness of 0.315 before clamping. Beyond the corners it turns negative
    // and is clamped to 0.
    const float closeness = 1.0f - std::sqrt(fx * fx + fy * fy);
    SetBrightness(0.45f * closeness, closeness);
}

void CLensFlare::SetPosition(float x, float y) {
    if (!m_lensFlareEnabled || ScreenWidth <= 0 || ScreenHeight <= 0) return;
    m_sunPixels = D3DXVECTOR2(x, y);
    m_sunFraction = D3DXVECTOR2(x / static_cast<float>(ScreenWidth), y / static_cast<float>(ScreenHeight));
}

void CLensFlare::SetBrightness(float mainBrightness, float flareBrightness) {
    if (!m_lensFlareEnabled) return;
    m_mainBrightness = mainBrightness;
    m_flareBrightness = flareBrightness;
    ClampBrightness();
}

void CLensFlare::ClampBrightness() {
    // Clamped first and then scaled. For example, 1.3 with a maximum of 0.8 gives 0.8.
    m_mainBrightness = std::clamp(m_mainBrightness, 0.0f, 1.0f) * m_maxBrightness;
    m_flareBrightness = std::clamp(m_flareBrightness, 0.0f, 1.0f) * m_maxBrightness;
}

void CLensFlare::ApplyOcclusion() {
    if (!m_lensFlareEnabled) return;
    constexpr uint32_t total = kOcclusionSampleCount * kOcclusionSampleSize;
    uint32_t differing = 0;
    for (uint32_t i = 0; i < kOcclusionSampleCount; ++i)
        for (uint32_t j = 0; j < kOcclusionSampleSize; ++j)
            differing += m_occlusionSamples[0][i][j] != m_occlusionSamples[1][i][j];
    // For example, 45 of the 225 samples differing gives sqrt(0.2) = 0.447 and a factor of 1 -
    // 0.85 x 0.447 = 0.62. If every sample differs, 15% is kept. The result is not clamped again.
    m_flareBrightness *= 1.0f - 0.85f * std::sqrt(static_cast<float>(differing) / static_cast<float>(total));
}

void CLensFlare::DrawMainFlare() {
    if (!m_visible || !m_lensFlareEnabled || !m_mainFlareEnabled || m_mainFlareImage.IsEmpty()) return;
    if (ScreenWidth <= 0 || ScreenHeight <= 0) return;
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;

    D3DXMATRIX projection, world;
    // The projection maps 0..1 across and 0..1 down the screen, with y growing downward. The world
    // translation moves the origin to the sun's fraction, so the quad is centred on the sun.
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    D3DXMatrixTranslation(&world, m_sunFraction.x, m_sunFraction.y, 0.0f);
    CStateSaver saved(*states);
    SaveOverlayStates(saved, projection, world);
    saved.RenderState(D3DRS_ZWRITEENABLE, FALSE);
    saved.RenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    // Alpha comes from the texture alone here, while the flares modulate it with the diffuse.
    saved.StageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);

    // Square in pixels: the half height is the half width scaled by the screen's aspect.
    const float halfWidth = m_mainFlareSize;
    // For example, a size of 0.05 on 800x600 gives a half width of 0.05 and a half height of
    // 0.0667, which are 40 pixels each.
    const float halfHeight = m_mainFlareSize * static_cast<float>(ScreenWidth) / static_cast<float>(ScreenHeight);
    // With white diffuse, the modulate leaves the texture's colour unchanged.
    DrawTexturedStrip(*states, TextureOf(m_mainFlareImage), -halfWidth, -halfHeight, halfWidth, halfHeight, 0xFFFFFFFF);
}

void CLensFlare::RenderFlares() {
    // m_visible comes from the last Compute; at zero flare brightness nothing is drawn.
    if (!m_lensFlareEnabled || !m_visible || !m_flareElements || m_flareBrightness == 0.0f) return;
    if (ScreenWidth <= 0 || ScreenHeight <= 0) return;
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;

    const float width = static_cast<float>(ScreenWidth);
    const float height = static_cast<float>(ScreenHeight);
    D3DXMATRIX projection;
    // A pixel projection, matching the sun's pixel position that CFlare::Render uses.
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, width, height, 0.0f, -1.0f, 1.0f);
    CStateSaver saved(*states);
    SaveOverlayStates(saved, projection, IdentityMatrix);
    // The brightening and the flares set stage 0 as they need; it is put back at the end.
    saved.StageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    saved.StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

    // The full-screen brightening is drawn first, and the flares are then added over it.
    DrawBeforeFlare();
    m_flare.Render(m_flareBrightness, ScreenWidth, ScreenHeight, m_sunPixels.x, m_sunPixels.y);
}

void CLensFlare::DrawBeforeFlare() {
    if (m_flareBrightness == 0.0f || !m_brightening) return;
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    // Colour and alpha both come only from the diffuse, so the bar is a single flat colour.
    states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // The bar leaves the screen's drawing colour as it found it.
    const D3DCOLOR kept = DiffuseColor;
    // The flare brightness becomes the bar's alpha, so the brightening fades together with the
    // flares.
    SetDiffuseColor(m_brightnessColor.r, m_brightnessColor.g, m_brightnessColor.b, m_flareBrightness);
    RenderBar2d(0.0f, 0.0f, 3840.0f, 2400.0f);
    DiffuseColor = kept;
}
