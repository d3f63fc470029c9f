// The water of the visible patches: an animated texture blended over the ground near the eye,
// flat untextured water beyond the far patch distance, both lifted and lowered by a slow wave.
#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/graphics/StateManager.h"
#include "world/map/MapOutdoor.h"

namespace {

// The first wave starts 300 ms after the first call; later waves each last a random 1000 to 3000
// ms and sink at most 15 units.
constexpr uint32_t kFirstWaveInterval = 300;
constexpr uint32_t kMinWaveInterval = 1000;
constexpr uint32_t kMaxWaveInterval = 3000;
constexpr float kMaxWaveDepth = 15.0f;
// Each vertex has a position and a diffuse colour; the diffuse alpha becomes the water's alpha in
// stage 0.
constexpr DWORD kWaterVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;

}  // namespace

// The water level moves linearly from m_waterWaveStart to m_waterWaveTarget over each interval.
// Targets alternate between 0 and a random depth below 0, so the water sinks and then rises back.
// Trace: start at 0 ms, and at 450 ms the first 300 ms interval has passed, so the target becomes,
// say, -6 with a 2000 ms interval; progress is 150 / 2000 = 0.075 and the wave is -0.45.
void CMapOutdoor::AdvanceWaterWave(uint32_t now) {
    if (!m_waterWaveStarted) {
        m_waterWaveStarted = true;
        m_waterWaveBegin = now;
        m_waterWaveInterval = kFirstWaveInterval;
        m_waterWaveStart = m_waterWaveTarget = m_waterWave = 0.0f;
    }
    // A long pause (or a clock step) may pass several intervals at once.
    while (now - m_waterWaveBegin >= m_waterWaveInterval) {
        m_waterWaveBegin += m_waterWaveInterval;
        m_waterWaveStart = m_waterWaveTarget;
        m_waterWaveTarget = m_waterWaveTarget == 0.0f ? -RandomFloat(0.0f, kMaxWaveDepth) : 0.0f;
        m_waterWaveInterval = GetRandom(kMinWaveInterval, kMaxWaveInterval);
        // When more than kMaxWaveInterval is still left over, begin jumps to now, which caps the
        // catch-up loop and starts the new leg at progress 0.
        if (now - m_waterWaveBegin > kMaxWaveInterval) m_waterWaveBegin = now;
    }
    // The loop leaves elapsed time below the interval, so progress stays within 0..1.
    const float progress = static_cast<float>(now - m_waterWaveBegin) / static_cast<float>(m_waterWaveInterval);
    m_waterWave = m_waterWaveStart + (m_waterWaveTarget - m_waterWaveStart) * progress;
}

// Depth writes are off so the water doesn't hide what is drawn later. Culling is off so both faces
// show. The material diffuse comes from the vertex colour.
void CMapOutdoor::RenderWater() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!IsVisiblePart(PART_WATER) || m_visiblePatches.empty() || !states) return;
    const uint32_t now = GetAppMilliseconds();

    states->SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    states->SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states->SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states->SaveRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);

    // The frame advances every kWaterFrameMilliseconds and cycles through kWaterTextureCount
    // textures. For example, at 5 * kWaterFrameMilliseconds it shows frame 5 mod the count.
    const CGraphicTexture* frame =
        m_waterTextures[(now / kWaterFrameMilliseconds) % kWaterTextureCount].GetTexturePointer();
    states->SetTexture(0, frame ? frame->GetD3DTexture() : nullptr);
    D3DXMATRIX scale, textureMatrix;
    // Same camera-space projection as the marked-area overlay, but with wrap addressing so the
    // water texture tiles.
    D3DXMatrixScaling(&scale, kWaterTextureScale, -kWaterTextureScale, 0.0f);
    D3DXMatrixMultiply(&textureMatrix, &m_inverseViewMatrix, &scale);
    states->SaveTransform(D3DTS_TEXTURE0, &textureMatrix);
    states->SaveTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    states->SaveTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    states->SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    states->SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states->SaveTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    states->SaveTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    states->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Colour comes from the texture and alpha from the vertex colour.
    states->SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    states->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states->SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states->SaveVertexShader(kWaterVertexFormat);

    AdvanceWaterWave(now);
    // The wave moves every water patch together, as a world z offset.
    SetSectorTranslation(0.0f, 0.0f, m_waterWave);
    states->SaveTransform(D3DTS_WORLD, &m_sectorMatrix);

    const float farDistance = GetFarPatchDistance();
    const auto drawWater = [&](const TVisiblePatch& visible) {
        // Patches with an out-of-range index, no terrain patch, no water, an unused proxy or no
        // faces are skipped.
        if (visible.second < 0 || static_cast<size_t>(visible.second) >= m_patchProxies.size()) return;
        const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(visible.second)];
        const CTerrainPatch* patch = proxy.GetTerrainPatchPtr();
        if (!patch || !patch->IsWaterExist()) return;
        const CGraphicVertexBuffer* water = proxy.GetWaterVertexBuffer();
        const uint32_t faces = proxy.GetWaterFaceCount();
        if (!proxy.isUsed() || !water || water->IsEmpty() || faces == 0) return;
        states->SetStreamSource(0, water->GetD3DVertexBuffer(), water->GetVertexStride());
        states->DrawPrimitive(D3DPT_TRIANGLELIST, 0, faces);
    };
    // The list is sorted nearest first: textured water up to the far distance, flat water after.
    auto visible = m_visiblePatches.begin();
    for (; visible != m_visiblePatches.end() && visible->first < farDistance; ++visible) drawWater(*visible);
    // Far water is drawn untextured and opaque. Both changes are Set calls, so the restores at the
    // end bring back the values from before the call.
    states->SetTexture(0, nullptr);
    states->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (; visible != m_visiblePatches.end(); ++visible) drawWater(*visible);

    // Clears the wave offset from m_sectorMatrix for later users.
    SetSectorTranslation(0.0f, 0.0f, 0.0f);
    states->RestoreTransform(D3DTS_WORLD);
    states->RestoreVertexShader();
    states->RestoreTextureStageState(1, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(1, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(0, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states->RestoreTextureStageState(0, D3DTSS_ADDRESSV);
    states->RestoreTextureStageState(0, D3DTSS_ADDRESSU);
    states->RestoreTextureStageState(0, D3DTSS_MAGFILTER);
    states->RestoreTextureStageState(0, D3DTSS_MINFILTER);
    states->RestoreTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS);
    states->RestoreTextureStageState(0, D3DTSS_TEXCOORDINDEX);
    states->RestoreTransform(D3DTS_TEXTURE0);
    states->RestoreRenderState(D3DRS_DIFFUSEMATERIALSOURCE);
    states->RestoreRenderState(D3DRS_CULLMODE);
    states->RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states->RestoreRenderState(D3DRS_ZWRITEENABLE);
}
