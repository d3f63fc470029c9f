// The terrain renderer's shared rules and its hardware form: the device transforms the patch
// vertices and makes every texture coordinate from camera-space positions through a texture
// matrix that starts with the inverse view.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/graphics/StateManager.h"
#include "world/map/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeWrapper.h"
#include "world/map/Terrain.h"

namespace {

// Clamps a colour channel in [0, 1] to a byte with rounding: 0.5 gives 127.5 + 0.5, which becomes
// 128. A NaN fails the `> 0` test and gives 0.
uint8_t ColorByte(float value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared rules

CMapOutdoor::STerrainFog CMapOutdoor::GetTerrainFog() const {
    // Without environment data the default-constructed fog is returned unchanged.
    STerrainFog fog;
    if (const SEnvironmentData* environment = GetEnvironmentData()) {
        const D3DXCOLOR& c = environment->fogColor;
        // Packs the channels as ARGB: alpha 1, red 0.5, green 0 and blue 0 give 0xFF800000.
        fog.color = (static_cast<DWORD>(ColorByte(c.a)) << 24) | (static_cast<DWORD>(ColorByte(c.r)) << 16) |
                    (static_cast<DWORD>(ColorByte(c.g)) << 8) | ColorByte(c.b);
        fog.nearDistance = environment->GetFogNearDistance();
        fog.farDistance = environment->GetFogFarDistance();
    }
    return fog;
}

// Clearing the mask together with the counts lets each texture index be listed again, once per
// frame.
void CMapOutdoor::ResetTerrainStatistics() {
    m_terrainStatistics = STerrainRenderStatistics{};
    m_drawnTextureMask.reset();
}

void CMapOutdoor::FinishTerrainStatistics() {
    // Sorts the indexes ascending; until then they are held in the order each texture was first
    // drawn.
    std::sort(m_terrainStatistics.textureIndexes.begin(), m_terrainStatistics.textureIndexes.end());
}

// Every call counts one splat. An index is listed only the first time it is seen in the frame, and
// an index at or beyond the mask's size is counted but never listed.
void CMapOutdoor::CountTerrainDraw(uint32_t textureIndex) {
    ++m_terrainStatistics.splatCount;
    if (textureIndex < m_drawnTextureMask.size() && !m_drawnTextureMask.test(textureIndex)) {
        m_drawnTextureMask.set(textureIndex);
        m_terrainStatistics.textureIndexes.push_back(textureIndex);
    }
}

// A patch that drew nothing is not counted. Patches with 2 and 3 draws give a patchCount of 2 and
// a splatSquareSum of 4 + 9 = 13.
void CMapOutdoor::CountTerrainPatch(uint32_t draws) {
    if (draws == 0) return;
    ++m_terrainStatistics.patchCount;
    m_terrainStatistics.splatSquareSum += static_cast<uint64_t>(draws) * draws;
}

// Uses >=, so a limit of 0 counts as reached as soon as it is checked.
bool CMapOutdoor::IsSplatLimitReached() const { return m_terrainStatistics.splatCount >= m_splatLimit; }

// Returns null for an unused proxy, a negative patch number, a missing patch pointer, kNoTerrain,
// or a failed terrain lookup. Only a non-null result may be drawn.
CTerrain* CMapOutdoor::GetDrawableTerrain(const CTerrainPatchProxy& proxy) const {
    if (!proxy.isUsed() || proxy.GetPatchNum() < 0) return nullptr;
    // Patch number 0 is a real patch of the sector; a proxy without a patch has no pointer.
    if (!proxy.GetTerrainPatchPtr()) return nullptr;
    if (proxy.GetTerrainNum() == CTerrainPatchProxy::kNoTerrain) return nullptr;
    CTerrain* terrain = nullptr;
    if (!GetTerrainPointer(proxy.GetTerrainNum(), &terrain)) return nullptr;
    return terrain;
}

// Walks m_visiblePatches from `first` and stops at the first patch farther than bandEnd, so the
// list must be in ascending distance. The returned index is where the next band starts. The shared
// level only ever grows: with a near distance of 1000 and a far distance of 3000, a patch at 2000
// raises level 0 to 1. With fixedLevel the caller's level is used unchanged.
size_t CMapOutdoor::DrawTerrainBand(size_t first, float bandEnd, bool fixedLevel, uint32_t* level,
                                    const TTerrainPatchDraw& draw) {
    size_t index = first;
    const float nearLevel = GetNearPatchDistance();
    const float farLevel = GetFarPatchDistance();
    for (; index < m_visiblePatches.size(); ++index) {
        const auto& [distance, proxyIndex] = m_visiblePatches[index];
        if (distance > bandEnd) break;
        if (!fixedLevel) {
            const uint32_t wanted = distance >= farLevel ? 2 : distance >= nearLevel ? 1 : 0;
            *level = std::max(*level, wanted);
        }
        uint32_t count = 0;
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP;
        // The level is narrowed to a byte and picks the index buffer, primitive type and primitive
        // count used for this patch's draws.
        SelectIndexBuffer(static_cast<uint8_t>(*level), &count, &type);
        draw(proxyIndex, type, count);
        // Checked after the patch: a limit of 0 still lets the nearest patch draw one layer.
        if (IsSplatLimitReached()) return m_visiblePatches.size();
    }
    return index;
}

// Draws one pass per active texture from index 1, with index 0 never drawn and the count capped at
// kMaxTextures. Textures whose splat is inactive, or that have no tiles in the patch, are skipped.
// `setup` receives true only for the first drawn layer. The return value is the number of passes,
// and the loop stops once the splat limit is hit.
uint32_t CMapOutdoor::DrawSplatLayers(CTerrain& terrain, int32_t patchNum, const TSplatLayerSetup& setup) {
    CStateManager& states = CStateManager::Instance();
    uint32_t draws = 0;
    const uint32_t textureCount = std::min<uint32_t>(m_textureSet.GetTextureCount(), CTerrainImpl::kMaxTextures);
    for (uint32_t i = 1; i < textureCount; ++i) {
        if (!terrain.GetSplat(i).active || terrain.GetPatchTileCount(patchNum, i) == 0) continue;
        const STerrainTexture& texture = m_textureSet.GetTexture(i);
        setup(texture, draws == 0);
        states.SetTexture(0, texture.GetD3DTexture());
        states.SetTexture(1, terrain.GetSplatTexture(i));
        // The first layer covers the patch: stage 1 keeps the tile's own alpha.
        states.SetTextureStageState(1, D3DTSS_ALPHAARG1, draws == 0 ? D3DTA_CURRENT : D3DTA_TEXTURE);
        // The primitive type and count come from members, so the caller must set them before
        // calling.
        states.DrawIndexedPrimitive(m_terrainPrimitiveType, 0, CTerrainPatch::kVertexCount, 0, m_terrainPrimitiveCount);
        ++draws;
        CountTerrainDraw(i);
        if (IsSplatLimitReached()) break;
    }
    return draws;
}

// A null out-pointer is skipped. The texture list is in sorted order only after
// FinishTerrainStatistics has run for the frame.
void CMapOutdoor::GetRenderedSplatNum(int32_t* patches, int32_t* splats, float* average,
                                      std::vector<int32_t>* textures) const {
    const STerrainRenderStatistics& s = m_terrainStatistics;
    if (patches) *patches = static_cast<int32_t>(s.patchCount);
    if (splats) *splats = static_cast<int32_t>(s.splatCount);
    // The mean of the squared draws per patch; a frame without patches answers 0.
    if (average)
        *average = s.patchCount ? static_cast<float>(s.splatSquareSum) / static_cast<float>(s.patchCount) : 0.0f;
    if (textures) textures->assign(s.textureIndexes.begin(), s.textureIndexes.end());
}

// ---------------------------------------------------------------------------------------------
// Hardware renderer

void CMapOutdoor::DrawTerrainHardware() {
    // The trees bind their second stage once the terrain has been drawn.
    CSpeedTreeWrapper::SetSelfShadowStage(true);
    CStateManager& states = CStateManager::Instance();
    const STerrainFog fog = GetTerrainFog();

    // Both stages build coordinates from camera-space position, using only x and y. Each patch's
    // texture matrices therefore start with the inverse view to return to world space.
    for (DWORD stage = 0; stage < 2; ++stage) {
        states.SaveTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        states.SaveTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    states.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    states.SaveRenderState(D3DRS_ALPHAREF, 0);
    states.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // The fog colour is held in the texture factor for the silhouette pass, which selects TFACTOR
    // in stage 0.
    states.SaveRenderState(D3DRS_TEXTUREFACTOR, fog.color);
    SetTerrainLayerStages(true);
    states.SetBestFiltering(0);
    states.SetBestFiltering(1);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    states.SetTransform(D3DTS_WORLD, &identity);
    // The identity texture matrices are saved so that the matrices set for each patch are undone
    // by the restores at the end.
    states.SaveTransform(D3DTS_TEXTURE0, &identity);
    states.SaveTransform(D3DTS_TEXTURE1, &identity);
    states.SetVertexShader(CTerrainPatch::kTerrainFVF);
    ResetTerrainStatistics();

    // The caller's fog setting is kept so that it can be switched off for the nearest band and put
    // back for the fog band.
    const DWORD fogEnable = states.GetRenderState(D3DRS_FOGENABLE);
    uint32_t level = 0;
    // The wireframe overlay is drawn after each patch, with that patch's index count and primitive
    // type.
    auto drawPatch = [this](int32_t proxy, D3DPRIMITIVETYPE type, uint32_t count) {
        DrawPatchHardware(proxy, type, count);
        if (m_wireframe) RenderPatchWireframe(proxy, count, type);
    };
    states.SetRenderState(D3DRS_FOGENABLE, FALSE);
    // The nearest band ends kNearBandMargin short of the fog start and draws without fog. The fog
    // band runs to the fog end plus kHardwareFogBandMargin. Both share `level`, so a farther band
    // never draws at a finer level.
    size_t next = DrawTerrainBand(0, fog.nearDistance - kNearBandMargin, false, &level, drawPatch);
    states.SetRenderState(D3DRS_FOGENABLE, fogEnable);
    next = DrawTerrainBand(next, fog.farDistance + kHardwareFogBandMargin, false, &level, drawPatch);

    // Beyond the fog band: flat fog-coloured silhouettes.
    states.SetRenderState(D3DRS_FOGENABLE, FALSE);
    states.SetRenderState(D3DRS_LIGHTING, FALSE);
    states.SetTexture(0, nullptr);
    states.SetTexture(1, nullptr);
    // With no textures bound, the coordinate transforms are switched off for the silhouettes.
    for (DWORD stage = 0; stage < 2; ++stage)
        states.SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // The infinite end takes every remaining patch. If the splat limit ended an earlier band,
    // `next` is already the list's size and nothing is drawn.
    DrawTerrainBand(next, std::numeric_limits<float>::infinity(), false, &level,
                    [this](int32_t proxy, D3DPRIMITIVETYPE type, uint32_t count) {
                        DrawPatchFogColour(proxy, type, count);
                        if (m_wireframe) RenderPatchWireframe(proxy, count, type);
                    });

    // Lighting is left TRUE afterwards, whatever it was before the call.
    RestoreTerrainStages();
    states.SetRenderState(D3DRS_FOGENABLE, fogEnable);
    states.SetRenderState(D3DRS_LIGHTING, TRUE);
    FinishTerrainStatistics();
    states.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states.RestoreTransform(D3DTS_TEXTURE0);
    states.RestoreTransform(D3DTS_TEXTURE1);
    for (DWORD stage = 0; stage < 2; ++stage) {
        states.RestoreTextureStageState(stage, D3DTSS_TEXCOORDINDEX);
        states.RestoreTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS);
    }
    states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    states.RestoreRenderState(D3DRS_ALPHAREF);
    states.RestoreRenderState(D3DRS_ALPHAFUNC);
}

// Stage 0 wraps the tile texture and either modulates it with the current colour or selects it
// alone. Stage 1 keeps that colour and takes alpha from the clamped splat-alpha texture, so the
// alpha map does not repeat past its edges. The alpha test then drops texels whose alpha is 0.
void CMapOutdoor::SetTerrainLayerStages(bool modulateStageZero) {
    CStateManager& states = CStateManager::Instance();
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states.SetTextureStageState(0, D3DTSS_COLOROP, modulateStageZero ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    states.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}

void CMapOutdoor::RestoreTerrainStages() {
    // The engine's usual stages: texture x current with the texture's alpha, then the current
    // colour with the texture's alpha; both stages left without a texture.
    CStateManager& states = CStateManager::Instance();
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTexture(0, nullptr);
    states.SetTexture(1, nullptr);
}

// An out-of-range index, or a proxy with no drawable terrain or an empty vertex buffer, returns
// without drawing or counting. The sector matrix translates by (-sx * kSectorSize, +sy *
// kSectorSize, 0): for sector (2, 3) that is (-2 * kSectorSize, 3 * kSectorSize, 0). Camera-space
// positions are thus taken back to world space, moved into the sector and then into the
// splat-alpha map.
void CMapOutdoor::DrawPatchHardware(int32_t proxyIndex, D3DPRIMITIVETYPE type, uint32_t count) {
    if (proxyIndex < 0 || static_cast<size_t>(proxyIndex) >= m_patchProxies.size()) return;
    const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(proxyIndex)];
    CTerrain* terrain = GetDrawableTerrain(proxy);
    CGraphicVertexBuffer* vertices = proxy.GetTerrainVertexBuffer();
    if (!terrain || !vertices || vertices->IsEmpty()) return;
    CStateManager& states = CStateManager::Instance();

    uint16_t sx = 0, sy = 0;
    terrain->GetSectorCoordinate(&sx, &sy);
    D3DXMATRIX sector;
    D3DXMatrixTranslation(&sector, -static_cast<float>(sx * kSectorSize), static_cast<float>(sy * kSectorSize), 0.0f);
    D3DXMATRIX toSector;
    D3DXMatrixMultiply(&toSector, &m_inverseViewMatrix, &sector);
    D3DXMATRIX alpha;
    D3DXMatrixMultiply(&alpha, &toSector, &m_splatAlphaMatrix);
    states.SetTransform(D3DTS_TEXTURE1, &alpha);
    states.SetStreamSource(0, vertices->GetD3DVertexBuffer(), vertices->GetVertexStride());
    states.SetRenderState(D3DRS_LIGHTING, FALSE);

    m_terrainPrimitiveType = type;
    m_terrainPrimitiveCount = count;
    // Each layer's tile matrix is the inverse view times the texture's own transform, without the
    // sector offset, so tiles are laid out from world positions.
    uint32_t draws = DrawSplatLayers(*terrain, proxy.GetPatchNum(), [&](const STerrainTexture& texture, bool) {
        D3DXMATRIX tile;
        D3DXMatrixMultiply(&tile, &m_inverseViewMatrix, &texture.transform);
        states.SetTransform(D3DTS_TEXTURE0, &tile);
    });

    // The shadow pass multiplies the framebuffer by its source colour (ZERO, SRCCOLOR), which can
    // only darken the layers drawn below. Lighting is switched on for this pass alone. A white fog
    // colour makes a fully fogged shadow multiply by white, which leaves the layers unchanged.
    if (m_drawShadow) {
        const DWORD fogColor = states.GetRenderState(D3DRS_FOGCOLOR);
        states.SetRenderState(D3DRS_LIGHTING, TRUE);
        states.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
        states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        D3DXMATRIX shadow;
        D3DXMatrixMultiply(&shadow, &toSector, &m_shadowMatrix);
        states.SetTransform(D3DTS_TEXTURE0, &shadow);
        SetShadowStages(terrain->GetShadowTexture(), m_drawCharacterShadow);
        // Without character shadows, TEXTURE1 keeps the alpha matrix, but SetShadowStages has
        // disabled stage 1.
        if (m_drawCharacterShadow) states.SetTransform(D3DTS_TEXTURE1, &m_characterShadowTextureMatrix);
        states.DrawIndexedPrimitive(type, 0, CTerrainPatch::kVertexCount, 0, count);
        ++draws;
        // The shadow pass counts as one splat, with no listed texture, and as one more draw in the
        // patch's squared sum.
        CountTerrainDraw(kNoTextureIndex);
        // This restores the SRCALPHA and INVSRCALPHA blend and the stages that the next patch's
        // layers depend on.
        RestoreLayerStagesAfterShadow();
        states.SetRenderState(D3DRS_FOGCOLOR, fogColor);
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    CountTerrainPatch(draws);
}

// Stage 0 multiplies the current colour by the clamped terrain shadow texture. With character
// shadows, stage 1 multiplies again by the character shadow texture; otherwise stage 1 is
// disabled, so only the terrain shadow applies.
void CMapOutdoor::SetShadowStages(IDirect3DTexture8* shadowTexture, bool characterShadow) {
    CStateManager& states = CStateManager::Instance();
    states.SetTexture(0, shadowTexture);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    if (characterShadow) {
        states.SetTexture(1, GetCharacterShadowTexture());
        states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        states.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        states.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    } else {
        states.SetTexture(1, nullptr);
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

// Undoes the parts changed by SetShadowStages and the shadow blend: stage 1 again selects the
// current colour with the texture's alpha, and stage 0 regains its alpha and wrap addressing.
// Stage 0's colour operation and its texture are left for the next layer setup to set.
void CMapOutdoor::RestoreLayerStagesAfterShadow() {
    CStateManager& states = CStateManager::Instance();
    states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    states.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Needs only the proxy's vertex buffer, not a terrain lookup. It draws with whatever states are
// bound and counts nothing, so silhouettes never bring the splat limit closer.
void CMapOutdoor::DrawPatchFogColour(int32_t proxyIndex, D3DPRIMITIVETYPE type, uint32_t count) {
    if (proxyIndex < 0 || static_cast<size_t>(proxyIndex) >= m_patchProxies.size()) return;
    const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(proxyIndex)];
    CGraphicVertexBuffer* vertices = proxy.GetTerrainVertexBuffer();
    if (!proxy.isUsed() || !vertices || vertices->IsEmpty()) return;
    CStateManager& states = CStateManager::Instance();
    states.SetStreamSource(0, vertices->GetD3DVertexBuffer(), vertices->GetVertexStride());
    states.DrawIndexedPrimitive(type, 0, CTerrainPatch::kVertexCount, 0, count);
}
