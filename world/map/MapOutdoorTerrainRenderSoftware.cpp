// The terrain renderer's software form (software tiling): the processor lights, transforms and
// fogs each patch's vertices into pre-transformed vertices, written into two rings of eight
// dynamic buffers so that a buffer is not written while the device may still read it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/Log.h"
#include "engine/graphics/StateManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeWrapper.h"
#include "world/map/Terrain.h"

namespace {

// Character shadows fall only on patches whose centre is this near the player.
constexpr float kCharacterShadowRange = 3000.0f;

}  // namespace

// Each ring slot holds two buffers sized for one patch: lit, transformed vertices for the layers
// and shadow, and bare positions for the silhouettes. A failure at any slot destroys every buffer,
// so the rings are either complete or empty.
bool CMapOutdoor::CreateSoftwareBuffers() {
    DestroySoftwareBuffers();
    IDirect3DDevice8* device = CGraphicBase::Device;
    if (!device) {
        TraceError("CMapOutdoor::CreateSoftwareBuffers: no device");
        return false;
    }
    constexpr DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    for (uint32_t i = 0; i < kSoftwareBufferCount; ++i) {
        if (FAILED(device->CreateVertexBuffer(CTerrainPatch::kVertexCount * sizeof(STerrainTLVertex), usage,
                                              kTerrainTLVertexFVF, D3DPOOL_SYSTEMMEM,
                                              m_softwareVertexBuffers[i].Receive())) ||
            FAILED(device->CreateVertexBuffer(CTerrainPatch::kVertexCount * sizeof(D3DXVECTOR4), usage,
                                              kTerrainPositionFVF, D3DPOOL_SYSTEMMEM,
                                              m_softwarePositionBuffers[i].Receive()))) {
            TraceError("CMapOutdoor::CreateSoftwareBuffers: vertex buffer %u not created", i);
            DestroySoftwareBuffers();
            return false;
        }
    }
    return true;
}

// The indices go back to 0 as well, so after re-creation the first Next call returns slot 1.
void CMapOutdoor::DestroySoftwareBuffers() {
    for (uint32_t i = 0; i < kSoftwareBufferCount; ++i) {
        m_softwareVertexBuffers[i].Reset();
        m_softwarePositionBuffers[i].Reset();
    }
    m_softwareVertexBufferIndex = 0;
    m_softwarePositionBufferIndex = 0;
}

// The index advances before the buffer is returned, so slot 0 comes after slot
// kSoftwareBufferCount - 1. A patch with the shadow pass takes two consecutive slots. A null
// result, when the buffers were never created, makes FillSoftwareVertexBuffer fail.
IDirect3DVertexBuffer8* CMapOutdoor::NextSoftwareVertexBuffer() {
    m_softwareVertexBufferIndex = (m_softwareVertexBufferIndex + 1) % kSoftwareBufferCount;
    return m_softwareVertexBuffers[m_softwareVertexBufferIndex].Get();
}

IDirect3DVertexBuffer8* CMapOutdoor::NextSoftwarePositionBuffer() {
    m_softwarePositionBufferIndex = (m_softwarePositionBufferIndex + 1) % kSoftwareBufferCount;
    return m_softwarePositionBuffers[m_softwarePositionBufferIndex].Get();
}

// Built once per frame from the current projection, view, light 0 and material, so the states must
// already be set when it is called.
STerrainTransformContext CMapOutdoor::MakeTerrainTransformContext(const STerrainFog& fog) const {
    STerrainTransformContext context;
    CStateManager& states = CStateManager::Instance();
    context.fogColor = fog.color;
    context.fogNear = fog.nearDistance;
    context.fogFar = fog.farDistance;
    uint32_t width = 0, height = 0;
    CGraphicBase::GetBackBufferSize(&width, &height);
    context.halfWidth = static_cast<float>(width) * 0.5f;
    // The half height is negated to map projected y, which points up, to screen y, which points
    // down: a 1024 by 768 back buffer gives 512 and -384.
    context.minusHalfHeight = -static_cast<float>(height) * 0.5f;
    D3DXMATRIX view;
    states.GetTransform(D3DTS_PROJECTION, &context.projection);
    states.GetTransform(D3DTS_VIEW, &view);
    D3DXMatrixMultiply(&context.viewProjection, &view, &context.projection);
    // The update takes y of either sign; the patch centres it is compared with have y positive.
    const D3DXVECTOR3& update = GetLastUpdatePosition();
    context.updatePosition = D3DXVECTOR3(update.x, std::fabs(update.y), update.z);
    D3DXMatrixMultiply(&context.characterShadowMatrix, &m_characterShadowView, &m_characterShadowScale);
    states.GetLight(0, &context.light);
    states.GetMaterial(&context.material);
    context.zNear = ProjectViewDepth(context.projection, fog.nearDistance);
    context.zFar = ProjectViewDepth(context.projection, fog.farDistance);
    const float range = context.zFar - context.zNear;
    // Equal projected fog depths would divide by zero, so the inverse range becomes 0 instead.
    context.inverseDepthRange = range != 0.0f ? 1.0f / range : 0.0f;
    return context;
}

// The processor does the lighting and fog, so device lighting and device fog stay off for the
// layer passes. Stage 0 selects the texture here, and DrawPatchSoftware sets its second argument
// and operation for each band.
void CMapOutdoor::DrawTerrainSoftware() {
    CSpeedTreeWrapper::SetSelfShadowStage(true);
    CStateManager& states = CStateManager::Instance();
    const STerrainFog fog = GetTerrainFog();

    const DWORD fogEnable = states.GetRenderState(D3DRS_FOGENABLE);
    // Without clipping of pre-transformed vertices the device must process them itself.
    const bool softwareProcessing = !CGraphicBase::CanClipTransformedVertices();
    // The software-processing state is saved only when it is set, and restored at the end under
    // the same condition.
    if (softwareProcessing) states.SaveRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    states.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    states.SaveRenderState(D3DRS_ALPHAREF, 0);
    states.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    states.SaveRenderState(D3DRS_TEXTUREFACTOR, fog.color);
    states.SetRenderState(D3DRS_LIGHTING, FALSE);
    states.SetRenderState(D3DRS_FOGENABLE, FALSE);
    SetTerrainLayerStages(false);
    states.SetBestFiltering(0);
    states.SetBestFiltering(1);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    states.SetTransform(D3DTS_WORLD, &identity);
    ResetTerrainStatistics();

    const STerrainTransformContext context = MakeTerrainTransformContext(fog);
    states.SetVertexShader(kTerrainTLVertexFVF);
    // Both bands share `level`, and the context captured by the lambdas is the one built above.
    uint32_t level = 0;
    size_t next = DrawTerrainBand(0, fog.nearDistance - kNearBandMargin, false, &level,
                                  [&](int32_t proxy, D3DPRIMITIVETYPE type, uint32_t count) {
                                      DrawPatchSoftware(context, proxy, type, count, false);
                                  });
    next = DrawTerrainBand(next, fog.farDistance + kSoftwareFogBandMargin, false, &level,
                           [&](int32_t proxy, D3DPRIMITIVETYPE type, uint32_t count) {
                               DrawPatchSoftware(context, proxy, type, count, true);
                           });

    states.SetTexture(0, nullptr);
    states.SetTexture(1, nullptr);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Silhouettes use the position-only format filled by DrawPatchSoftwareFogColour.
    states.SetVertexShader(kTerrainPositionFVF);
    // Silhouettes are drawn only with a hardware vertex shader, at a fixed level of 2; otherwise
    // patches beyond the fog band are not drawn at all.
    if (CGraphicBase::HasHardwareVertexShader()) {
        level = 2;
        DrawTerrainBand(next, std::numeric_limits<float>::infinity(), true, &level,
                        [&](int32_t proxy, D3DPRIMITIVETYPE type, uint32_t count) {
                            DrawPatchSoftwareFogColour(context, proxy, type, count);
                        });
    }

    // Lighting is left TRUE afterwards, whatever it was before the call.
    states.SetRenderState(D3DRS_LIGHTING, TRUE);
    RestoreTerrainStages();
    states.SetRenderState(D3DRS_FOGENABLE, fogEnable);
    FinishTerrainStatistics();
    states.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    states.RestoreRenderState(D3DRS_ALPHAREF);
    states.RestoreRenderState(D3DRS_ALPHAFUNC);
    if (softwareProcessing) states.RestoreRenderState(D3DRS_SOFTWAREVERTEXPROCESSING);
}

// A proxy with no vertex data leaves `out` untouched. Otherwise the sector, the alpha matrix, the
// fog band and the character-shadow choice are handed to TransformTerrainVertices for all
// kVertexCount vertices.
void CMapOutdoor::TransformPatchSoftware(const STerrainTransformContext& context, STerrainTransformedVertex* out,
                                         const CTerrainPatchProxy& proxy, int32_t sectorX, int32_t sectorY,
                                         bool inFogBand, bool characterShadow) const {
    const SSoftwareTerrainVertex* vertices = proxy.SoftwareTransformPatch_GetTerrainVertexDataPtr();
    if (!vertices) return;
    STerrainPatchTransform patch;
    patch.sectorX = sectorX;
    patch.sectorY = sectorY;
    patch.splatAlphaMatrix = &m_splatAlphaMatrix;
    patch.patchTextureScale = kPatchTextureScale;
    patch.inFogBand = inFogBand;
    patch.characterShadow = characterShadow;
    TransformTerrainVertices(context, patch, vertices, CTerrainPatch::kVertexCount, out);
}

// Locks the whole buffer and copies the transformed vertices into it. The layer passes get the
// tile and alpha coordinates, and the shadow pass gets the shadow and character-shadow
// coordinates. The buffer is bound as stream 0 only on success; on a null buffer or a failed lock,
// nothing is bound and false is returned.
bool CMapOutdoor::FillSoftwareVertexBuffer(IDirect3DVertexBuffer8* buffer, bool shadowCoordinates) {
    BYTE* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, 0)) || !data) return false;
    auto* out = reinterpret_cast<STerrainTLVertex*>(data);
    for (int32_t i = 0; i < CTerrainPatch::kVertexCount; ++i) {
        const STerrainTransformedVertex& v = m_transformedVertices[i];
        out[i].position = v.position;
        out[i].diffuse = v.diffuse;
        out[i].specular = v.specular;
        out[i].u0 = shadowCoordinates ? v.shadowU : v.tileU;
        out[i].v0 = shadowCoordinates ? v.shadowV : v.tileV;
        out[i].u1 = shadowCoordinates ? v.characterShadowU : v.alphaU;
        out[i].v1 = shadowCoordinates ? v.characterShadowV : v.alphaV;
    }
    buffer->Unlock();
    CStateManager::Instance().SetStreamSource(0, buffer, sizeof(STerrainTLVertex));
    return true;
}

// Character shadows depend on distance in x and y from the update position. Offsets of (2000,
// 2000) give 8,000,000, under 9,000,000, and qualify; (2200, 2200) gives 9,680,000 and does not.
// If the layer buffer cannot be filled, the patch is neither drawn nor counted.
void CMapOutdoor::DrawPatchSoftware(const STerrainTransformContext& context, int32_t proxyIndex, D3DPRIMITIVETYPE type,
                                    uint32_t count, bool inFogBand) {
    if (proxyIndex < 0 || static_cast<size_t>(proxyIndex) >= m_patchProxies.size()) return;
    CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(proxyIndex)];
    CTerrain* terrain = GetDrawableTerrain(proxy);
    if (!terrain || !proxy.SoftwareTransformPatch_GetTerrainVertexDataPtr()) return;
    CStateManager& states = CStateManager::Instance();

    const D3DXVECTOR3& centre = proxy.GetCenterPosition();
    const float dx = centre.x - context.updatePosition.x, dy = centre.y - context.updatePosition.y;
    const bool characterShadow =
        m_drawCharacterShadow && dx * dx + dy * dy < kCharacterShadowRange * kCharacterShadowRange;

    proxy.SoftwarelightingTerrain(context.light, context.material, m_lightVersion);
    uint16_t sx = 0, sy = 0;
    terrain->GetSectorCoordinate(&sx, &sy);
    TransformPatchSoftware(context, m_transformedVertices.data(), proxy, sx, sy, inFogBand, characterShadow);
    if (!FillSoftwareVertexBuffer(NextSoftwareVertexBuffer(), false)) return;

    // In the fog band, BLENDDIFFUSEALPHA mixes the texture with the texture factor, which holds
    // the fog colour, by the vertex diffuse alpha. Outside the fog band, stage 0 shows the texture
    // alone.
    states.SetTextureStageState(0, D3DTSS_COLORARG2, inFogBand ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_COLOROP, inFogBand ? D3DTOP_BLENDDIFFUSEALPHA : D3DTOP_SELECTARG1);
    m_terrainPrimitiveType = type;
    m_terrainPrimitiveCount = count;
    // The setup does nothing because every coordinate is already written into the vertices.
    uint32_t draws = DrawSplatLayers(*terrain, proxy.GetPatchNum(), [](const STerrainTexture&, bool) {});

    // The shadow pass needs its own ring slot; if it cannot be filled, the layers already drawn
    // are still counted.
    if (m_drawShadow && FillSoftwareVertexBuffer(NextSoftwareVertexBuffer(), true)) {
        states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        SetShadowStages(terrain->GetShadowTexture(), characterShadow);
        states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        if (inFogBand) {
            // The shadow fades out with the fog factor in the specular alpha.
            const DWORD fogColor = states.GetRenderState(D3DRS_FOGCOLOR);
            states.SetRenderState(D3DRS_FOGENABLE, TRUE);
            // A white fog colour makes a fully fogged shadow texel multiply the terrain by white,
            // which leaves it unchanged.
            states.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
            states.DrawIndexedPrimitive(type, 0, CTerrainPatch::kVertexCount, 0, count);
            states.SetRenderState(D3DRS_FOGCOLOR, fogColor);
            states.SetRenderState(D3DRS_FOGENABLE, FALSE);
        } else {
            states.DrawIndexedPrimitive(type, 0, CTerrainPatch::kVertexCount, 0, count);
        }
        ++draws;
        CountTerrainDraw(kNoTextureIndex);
        RestoreLayerStagesAfterShadow();
        // Stage 0 goes back to selecting its texture, as after SetTerrainLayerStages(false),
        // before the next patch.
        states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
    CountTerrainPatch(draws);
}

// Projects bare positions to the screen into a buffer locked with DISCARD. Nothing is drawn for an
// unused proxy, missing vertex data or a failed lock, and the statistics are never touched.
void CMapOutdoor::DrawPatchSoftwareFogColour(const STerrainTransformContext& context, int32_t proxyIndex,
                                             D3DPRIMITIVETYPE type, uint32_t count) {
    if (proxyIndex < 0 || static_cast<size_t>(proxyIndex) >= m_patchProxies.size()) return;
    const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(proxyIndex)];
    const SSoftwareTerrainVertex* vertices = proxy.SoftwareTransformPatch_GetTerrainVertexDataPtr();
    if (!proxy.isUsed() || !vertices) return;
    IDirect3DVertexBuffer8* buffer = NextSoftwarePositionBuffer();
    BYTE* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data) return;
    auto* out = reinterpret_cast<D3DXVECTOR4*>(data);
    for (int32_t i = 0; i < CTerrainPatch::kVertexCount; ++i) out[i] = TransformToScreen(context, vertices[i].position);
    buffer->Unlock();
    CStateManager& states = CStateManager::Instance();
    states.SetStreamSource(0, buffer, sizeof(D3DXVECTOR4));
    states.DrawIndexedPrimitive(type, 0, CTerrainPatch::kVertexCount, 0, count);
}
