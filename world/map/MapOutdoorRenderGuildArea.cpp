// The guild-land overlay: a white layer, masked by each terrain's marked-area texture, over the
// visible patches; its opacity pulses between 0.1 and 0.35 every three seconds.
#include <cmath>

#include "engine/graphics/StateManager.h"
#include "platform/os/Clock.h"
#include "world/map/MapOutdoor.h"
#include "world/map/Terrain.h"

namespace {

// One marked-area texel per 100 units: the overlay texture repeats every 32 patches.
constexpr float kMarkedAreaTextureScale = 32.0f * CMapOutdoor::kPatchTextureScale;
// Vertices carry only a position and a normal; texture coordinates come from the camera-space
// position in the stage setup below.
constexpr DWORD kPatchVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL;

}  // namespace

float CMapOutdoor::GetMarkedAreaAlpha(uint32_t elapsedMilliseconds) {
    const float phase = static_cast<float>(elapsedMilliseconds % kMarkedAreaPulsePeriod) / kMarkedAreaPulsePeriod;
    return std::fabs(phase - 0.5f) * 0.5f + 0.1f;
}

// Draws nothing when there are no patch proxies, no state manager, or BuildFrustum fails. The
// first drawn frame latches the start time, so the pulse begins at its 0.35 peak.
void CMapOutdoor::RenderMarkedArea() {
    CStateManager* states = CStateManager::InstancePtr();
    if (m_patchProxies.empty() || !states || !BuildFrustum()) return;
    const uint32_t now = os::GetMilliseconds();
    if (!m_markedAreaStarted) {
        m_markedAreaStarted = true;
        m_markedAreaStart = now;
    }
    // Unsigned subtraction keeps the elapsed time right even when the millisecond counter wraps.
    const float alpha = GetMarkedAreaAlpha(now - m_markedAreaStart);

    // The world transform stays at this zero translation for every patch; the per-sector shift
    // made in the loop reaches the draw only through the stage-1 texture matrix.
    SetSectorTranslation(0.0f, 0.0f, 0.0f);
    states->SaveTransform(D3DTS_WORLD, &m_sectorMatrix);
    uint32_t primitiveCount = 0;
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLESTRIP;
    // Fills in the primitive count and type that every patch draw below reuses.
    SelectIndexBuffer(0, &primitiveCount, &primitiveType);

    D3DXMATRIX scale, overlayMatrix;
    // Camera-space position goes back to world space through the inverse view, then is scaled,
    // with v negated and z dropped. With COUNT2 only u and v are used.
    D3DXMatrixScaling(&scale, kMarkedAreaTextureScale, -kMarkedAreaTextureScale, 0.0f);
    D3DXMatrixMultiply(&overlayMatrix, &m_inverseViewMatrix, &scale);
    // Stage 1's transform is replaced per patch with SetTransform, so the value saved here only
    // stands between the saves and the restore at the end.
    states->SaveTransform(D3DTS_TEXTURE0, &overlayMatrix);
    states->SaveTransform(D3DTS_TEXTURE1, &overlayMatrix);
    for (DWORD stage = 0; stage < 2; ++stage) {
        states->SaveTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        states->SaveTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    states->SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states->SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states->SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Pulse alpha goes in the top byte, with white RGB below it. For example, alpha 0.35 gives 89
    // (0x59), so 0x59FFFFFF.
    states->SaveRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(alpha * 255.0f) << 24 | 0x00FFFFFF);

    const CGraphicTexture* white = m_whiteTexture.GetTexturePointer();
    states->SetTexture(0, white ? white->GetD3DTexture() : nullptr);
    states->SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    states->SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    states->SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Stage 1 keeps the factor colour and multiplies its alpha by the marked-area texture's alpha.
    // With SRCALPHA/INVSRCALPHA blending, texels of alpha 0 leave the ground as it was.
    states->SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states->SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SaveTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SaveTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    states->SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Point filtering keeps texel edges hard. Clamping makes coordinates outside 0..1 repeat the
    // edge texels instead of tiling the texture.
    states->SaveTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_POINT);
    states->SaveTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    states->SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states->SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    states->SaveVertexShader(kPatchVertexFormat);

    std::vector<const CTerrainQuadtreeNode*> leaves;
    CollectVisibleLeaves(m_quadTreeRoot.get(), false, &leaves);
    for (const CTerrainQuadtreeNode* leaf : leaves) {
        // Leaves whose patch index is negative or past the proxy list are skipped rather than
        // indexed.
        if (leaf->PatchNum < 0 || static_cast<size_t>(leaf->PatchNum) >= m_patchProxies.size()) continue;
        const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(leaf->PatchNum)];
        // The terrain number indexes m_terrainSlots, so it must be below kWindowSlotCount.
        if (!proxy.isUsed() || proxy.GetTerrainNum() >= kWindowSlotCount) continue;
        const CTerrain* terrain = m_terrainSlots[proxy.GetTerrainNum()];
        CGraphicVertexBuffer* vertices = proxy.GetTerrainVertexBuffer();
        if (!terrain || !terrain->GetMarkedAreaTexture() || !vertices || vertices->IsEmpty()) continue;

        uint16_t sx = 0, sy = 0;
        terrain->GetSectorCoordinate(&sx, &sy);
        // x is shifted by minus the sector's x origin and y by plus its y origin. For example,
        // sector (2, 3) shifts by (-2 * kSectorSize, 3 * kSectorSize).
        SetSectorTranslation(-static_cast<float>(sx) * kSectorSize, static_cast<float>(sy) * kSectorSize, 0.0f);
        D3DXMATRIX placed, markedMatrix;
        D3DXMatrixMultiply(&placed, &m_inverseViewMatrix, &m_sectorMatrix);
        D3DXMatrixMultiply(&markedMatrix, &placed, &m_shadowMatrix);
        states->SetTransform(D3DTS_TEXTURE1, &markedMatrix);
        states->SetTexture(1, terrain->GetMarkedAreaTexture());
        states->SetStreamSource(0, vertices->GetD3DVertexBuffer(), vertices->GetVertexStride());
        // Uses the index layout chosen by SelectIndexBuffer, over the patch's kPatchVertexCount
        // vertices.
        states->DrawIndexedPrimitive(primitiveType, 0, kPatchVertexCount, 0, primitiveCount);
    }
    // Clears the last sector's shift from m_sectorMatrix for later users.
    SetSectorTranslation(0.0f, 0.0f, 0.0f);

    states->SetTexture(0, nullptr);
    states->SetTexture(1, nullptr);
    states->RestoreVertexShader();
    // Each Save above has its Restore here, in exactly reverse order.
    states->RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    states->RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    states->RestoreTextureStageState(1, D3DTSS_MAGFILTER);
    states->RestoreTextureStageState(1, D3DTSS_MINFILTER);
    states->RestoreTextureStageState(1, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(1, D3DTSS_ALPHAARG2);
    states->RestoreTextureStageState(1, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(1, D3DTSS_COLOROP);
    states->RestoreTextureStageState(1, D3DTSS_COLORARG1);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    states->RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    states->RestoreTextureStageState(0, D3DTSS_COLOROP);
    states->RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states->RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states->RestoreRenderState(D3DRS_DESTBLEND);
    states->RestoreRenderState(D3DRS_SRCBLEND);
    states->RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    // Post-decrement runs stage 1 and then 0, undoing the setup loop in reverse.
    for (DWORD stage = 2; stage-- > 0;) {
        states->RestoreTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS);
        states->RestoreTextureStageState(stage, D3DTSS_TEXCOORDINDEX);
    }
    states->RestoreTransform(D3DTS_TEXTURE1);
    states->RestoreTransform(D3DTS_TEXTURE0);
    states->RestoreTransform(D3DTS_WORLD);
}
