// Drawing the mini map: the sector pass through the filter image, the mark pass by kind, then
// the player's arrow, the target marks and the camera's direction.
#include <cmath>

#include "client/features/PythonMiniMap.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/StateManager.h"

namespace {

// Position plus one texture coordinate pair, 5 floats or 20 bytes per vertex; this must match the
// stride at SetStreamSource.
constexpr DWORD kSectorFVF = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr UINT kSectorVertexSize = 5 * sizeof(float);
// Texture factor stage 0 reads in place of a texture for empty sector slots.
constexpr DWORD kOpaqueBlack = 0xFF000000u;
constexpr DWORD kWhite = 0xFFFFFFFFu;

// Each channel scaled by the pulse, alpha kept.
DWORD PulseColor(DWORD color, float factor) {
    // 0xFF80C040 at factor 0.5 gives 0xFF406020; the callers' pulse stays between 0.6 and 1.0, so
    // channels never exceed 255.
    auto scale = [factor](DWORD channel) { return static_cast<DWORD>(static_cast<float>(channel) * factor); };
    return (color & 0xFF000000u) | scale((color >> 16) & 0xFF) << 16 | scale((color >> 8) & 0xFF) << 8 |
           scale(color & 0xFF);
}

// Draws the image centred on the point (halves as integer divisions).
void RenderCentred(CGraphicExpandedImageInstance& image, int32_t x, int32_t y) {
    // Halves use integer division: a 9-wide image at x = 20 is drawn from 16.
    if (image.IsEmpty()) return;
    image.SetPosition(static_cast<float>(x - image.GetWidth() / 2), static_cast<float>(y - image.GetHeight() / 2));
    image.Render();
}

}  // namespace

// Maps 540 minus the heading into [0, 360): rotation 90 gives 90, 200 gives 340, 600 gives 300
// after wrapping -60. A NaN or infinite input gives 0.
float CPythonMiniMap::MarkRotation(float rotation) {
    float degrees = 540.0f - rotation;
    if (!std::isfinite(degrees)) return 0.0f;
    degrees = std::fmod(degrees, 360.0f);
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

// Draws every sector slot as one quad through two texture stages: stage 0 supplies the sector
// colour and stage 1 multiplies it by the filter image, which also supplies alpha. All saved
// states are restored afterwards.
void CPythonMiniMap::RenderSectors() {
    CStateManager& states = CStateManager::Instance();
    // Stage 0: the sector's texture, point-sampled and clamped, passed through.
    states.SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    states.SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    states.SaveTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    states.SaveTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states.SaveTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    states.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Stage 1: the filter laid over the window from its top-left corner, by screen position.
    states.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Camera-space positions become stage 1 coordinates through m_filterTextureMatrix, so the
    // filter is placed by screen position, not by the sector's own coordinates.
    states.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    states.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    states.SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SaveTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states.SaveTransform(D3DTS_TEXTURE1, &m_filterTextureMatrix);
    // Read only by empty slots, through the argument swap in the loop.
    states.SaveRenderState(D3DRS_TEXTUREFACTOR, kOpaqueBlack);
    states.SaveVertexShader(kSectorFVF);
    states.SaveTransform(D3DTS_WORLD, &m_sectorGridMatrix);

    states.SetStreamSource(0, m_sectorVertices.GetD3DVertexBuffer(), kSectorVertexSize);
    states.SetIndices(m_sectorIndices.GetD3DIndexBuffer(), 0);
    const CGraphicTexture* filter = m_filterImage.GetTexturePointer();
    states.SetTexture(1, filter ? filter->GetD3DTexture() : nullptr);
    // Slot i uses vertices 4i to 4i+3 and six indices from 6i: slot 2 draws from base vertex 8 and
    // start index 12.
    for (UINT i = 0; i < IMiniMapWorld::kSectorSlotCount; ++i) {
        IDirect3DTexture8* texture = m_sectorTextures[i];
        states.SetTexture(0, texture);
        // An empty slot is opaque black inside the filter's shape.
        if (!texture) states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        states.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4 * i, 4, 6 * i, 2);
        // Put back at once so the next slot samples its texture again.
        if (!texture) states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    // Unbinds the filter so stage 1 does not keep it for later draws.
    states.SetTexture(1, nullptr);

    states.RestoreTransform(D3DTS_WORLD);
    states.RestoreVertexShader();
    states.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states.RestoreTransform(D3DTS_TEXTURE1);
    for (D3DTEXTURESTAGESTATETYPE type :
         {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG1,
          D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAOP})
        states.RestoreTextureStageState(1, type);
    for (D3DTEXTURESTAGESTATETYPE type :
         {D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_MIPFILTER, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV, D3DTSS_COLORARG1,
          D3DTSS_COLOROP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAOP})
        states.RestoreTextureStageState(0, type);
}

// One colour for the whole list; every mark uses the shared mark image.
void CPythonMiniMap::RenderMarkList(const TMarks& marks, uint32_t color) {
    CStateManager::Instance().SetRenderState(D3DRS_TEXTUREFACTOR, color);
    for (const SMiniMapMark& mark : marks) {
        m_markImage.SetPosition(mark.x, mark.y);
        m_markImage.Render();
    }
}

// Monsters, other players and the party are drawn only at scale 2 or above. NPCs, stones, shops
// and warps are always drawn, after those lists, so they sit on top.
void CPythonMiniMap::RenderMarks() {
    CStateManager& states = CStateManager::Instance();
    SetDiffuseOperation();
    states.SaveTransform(D3DTS_WORLD, &m_markWorldMatrix);
    states.SaveRenderState(D3DRS_TEXTUREFACTOR, kWhite);
    states.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    states.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    if (!m_markImage.IsEmpty()) {
        if (m_scale >= 2.0f) {
            RenderMarkList(m_marks[LIST_MONSTER], GetIndexedNameColorARGB(0));
            // Every other player in the colour of its own name.
            for (const SMiniMapMark& mark : m_marks[LIST_OTHER_PC]) {
                states.SetRenderState(D3DRS_TEXTUREFACTOR,
                                      GetIndexedNameColorARGB(static_cast<int32_t>(mark.colorIndex)));
                m_markImage.SetPosition(mark.x, mark.y);
                m_markImage.Render();
            }
            if (!m_marks[LIST_PARTY].empty()) {
                // sin spans -1 to 1, so the pulse runs from 0.6 to 1.0; it is 0.8 when sin is 0.
                const float pulse = (std::sin(6.0f * m_seconds()) + 1.0f) / 5.0f + 0.6f;
                RenderMarkList(m_marks[LIST_PARTY], PulseColor(GetIndexedNameColorARGB(kPartyColorIndex), pulse));
            }
        }
        RenderMarkList(m_marks[LIST_NPC], GetIndexedNameColorARGB(1));
        RenderMarkList(m_marks[LIST_STONE], GetIndexedNameColorARGB(28));
        RenderMarkList(m_marks[LIST_SHOP], GetIndexedNameColorARGB(27));
        RenderMarkList(m_marks[LIST_WARP], GetIndexedNameColorARGB(25));
    }
    states.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    for (D3DTEXTURESTAGESTATETYPE type :
         {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAOP})
        states.RestoreTextureStageState(0, type);
    states.RestoreTransform(D3DTS_WORLD);
}

// Draws nothing until a map is created, ready and shown, and the state manager and both sector
// buffers exist. Transforms are rebuilt only when the screen position changes.
void CPythonMiniMap::Render(float x, float y) {
    if (!m_world.IsMapCreated() || !m_shown || !m_world.IsMapReady()) return;
    if (!CStateManager::InstancePtr() || !m_sectorVertices.GetD3DVertexBuffer() || !m_sectorIndices.GetD3DIndexBuffer())
        return;
    if (x != m_screenX || y != m_screenY) {
        m_screenX = x;
        m_screenY = y;
        UpdateTransforms();
    }
    RenderSectors();
    RenderMarks();

    CStateManager& states = CStateManager::Instance();
    // Arrow, target marks and camera image are linear-filtered; the previous filters return at the
    // end.
    states.SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states.SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    SMiniMapCharacter main;
    if (m_characters.GetMainCharacter(&main) && !m_playerMark.IsEmpty()) {
        m_playerMark.SetRotation(MarkRotation(main.rotation));
        m_playerMark.Render();
    }
    for (const SMapMarkInfo& point : m_wayPoints) {
        // Only target way points with a positive mini map position get a mark.
        if (point.type == TYPE_TARGET && point.miniMapX > 0.0f && point.miniMapY > 0.0f)
            RenderTargetMark(static_cast<int32_t>(point.miniMapX), static_cast<int32_t>(point.miniMapY));
    }
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (camera && !m_cameraImage.IsEmpty()) {
        // The camera image turns by the current camera's heading as given, without the
        // MarkRotation mapping.
        m_cameraImage.SetRotation(camera->GetHeading());
        m_cameraImage.Render();
    }
    states.RestoreTextureStageState(0, D3DTSS_MAGFILTER);
    states.RestoreTextureStageState(0, D3DTSS_MINFILTER);
}

void CPythonMiniMap::RenderTargetMark(int32_t x, int32_t y) {
    // Frames advance every 80 ms and loop: with 4 images, Now() 500 gives frame 6 % 4 = 2.
    RenderCentred(m_targetMarkImages[(Now() / 80) % kTargetMarkImageCount], x, y);
}

void CPythonMiniMap::RenderWayPointAnimation(int32_t x, int32_t y) {
    // Frames advance every 67 ms, wrapping at the frame count.
    RenderCentred(m_wayPointImages[(Now() / 67) % kWayPointImageCount], x, y);
}

void CPythonMiniMap::RenderMiniWayPointAnimation(int32_t x, int32_t y) {
    // Same timing as the large animation, so both stay on the same frame index when their counts
    // match.
    RenderCentred(m_miniWayPointImages[(Now() / 67) % kMiniWayPointImageCount], x, y);
}
