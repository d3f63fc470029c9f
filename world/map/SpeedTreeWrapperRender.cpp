// A tree's drawing: the per-type set-up of each part, the per-instance draws, and the two
// passes that draw one tree on its own.
#include <algorithm>

#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicTexture.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/StateSaver.h"
#include "world/map/SpeedTreeForest.h"
#include "world/map/SpeedTreeWrapper.h"

namespace {

// Null both for an empty image and for an image with no texture loaded.
IDirect3DTexture8* TextureOf(const CGraphicImageInstance& image) {
    if (image.IsEmpty()) return nullptr;
    const CGraphicTexture* texture = image.GetTexturePointer();
    return texture ? texture->GetD3DTexture() : nullptr;
}

// An alpha-test value as the reference the device compares with; 0 for a part not shown.
DWORD AlphaReference(float value) { return value > 0.0f ? static_cast<DWORD>(std::min(value, 255.0f)) : 0; }

}  // namespace

// On false the output matrix is untouched. The camera direction goes to the runtime process-wide,
// for every tree.
bool CSpeedTreeWrapper::SetRuntimeCamera(D3DXMATRIX* transposedViewProjection) {
    const CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera) return false;
    // Row-vector order: view first, then projection.
    const D3DXMATRIX viewProjection = ViewMatrix * ProjectionMatrix;
    // The third column carries depth: it points the way the camera looks.
    const float direction[3] = {viewProjection._13, viewProjection._23, viewProjection._33};
    CSpeedTreeRT::SetCamera(camera->GetEye(), direction);
    // Transposed so the four constant registers RenderAlone fills hold the matrix's columns.
    D3DXMatrixTranspose(transposedViewProjection, &viewProjection);
    return true;
}

// Textures are bound even when the part has no buffers. A null m_shared means the tree was never
// loaded, and nothing is bound.
void CSpeedTreeWrapper::SetupBranchForTreeType(bool stageOne) const {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states || !m_shared) return;
    states->SetTexture(0, TextureOf(m_branchImage));
    // With stageOne false, stage 1 keeps the caller's texture (the blocker pass's mask).
    if (stageOne) states->SetTexture(1, ms_selfShadowStage ? TextureOf(m_selfShadowImage) : nullptr);
    const SIndexedBuffers& branches = m_shared->branches;
    if (branches.vertices.IsEmpty()) return;
    states->SetStreamSource(0, branches.vertices.GetD3DVertexBuffer(), sizeof(SBranchVertex));
    states->SetIndices(branches.indices.GetD3DIndexBuffer(), 0);
}

void CSpeedTreeWrapper::SetupFrondForTreeType(bool stageOne) const {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states || !m_shared) return;
    // Without its texture the composite keeps the texture bound before.
    if (!m_compositeImage.IsEmpty()) states->SetTexture(0, TextureOf(m_compositeImage));
    // Like the composite, the self-shadow is only bound when present and stage 1 is enabled;
    // otherwise stage 1 keeps what the branch set-up left.
    if (stageOne && ms_selfShadowStage && !m_selfShadowImage.IsEmpty())
        states->SetTexture(1, TextureOf(m_selfShadowImage));
    const SIndexedBuffers& fronds = m_shared->fronds;
    if (fronds.vertices.IsEmpty()) return;
    states->SetStreamSource(0, fronds.vertices.GetD3DVertexBuffer(), sizeof(SBranchVertex));
    states->SetIndices(fronds.indices.GetD3DIndexBuffer(), 0);
}

// No buffer is bound here, because RenderLeaves picks and binds each layer's buffer by its level.
// Stage 1 is cleared, so leaves get no self-shadow.
void CSpeedTreeWrapper::SetupLeafForTreeType(bool stageOne) const {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    if (!m_compositeImage.IsEmpty()) states->SetTexture(0, TextureOf(m_compositeImage));
    if (stageOne) states->SetTexture(1, nullptr);
}

void CSpeedTreeWrapper::SetupBillboardForTreeType(bool stageOne) const {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    states->SetTexture(0, TextureOf(m_branchImage));
    if (stageOne) states->SetTexture(1, ms_selfShadowStage ? TextureOf(m_selfShadowImage) : nullptr);
}

// Callers have already checked the state manager. Register 52 gets the position with w = 0, next
// to the world matrix.
void CSpeedTreeWrapper::PositionTransform() const {
    CStateManager* states = CStateManager::InstancePtr();
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, m_position.x, m_position.y, m_position.z);
    states->SetTransform(D3DTS_WORLD, &world);
    const float position[4] = {m_position.x, m_position.y, m_position.z, 0.0f};
    states->SetVertexShaderConstant(kPositionRegister, position, 1);
}

void CSpeedTreeWrapper::RenderIndexed(const SIndexedBuffers& buffers, const CSpeedTreeRT::SGeometry::SIndexed& part) {
    CStateManager* states = CStateManager::InstancePtr();
    // A part fails when its alpha test value is 0 or NaN, or when either of its buffers is empty.
    if (!states || !(part.alphaTestValue > 0.0f) || buffers.vertices.IsEmpty() || buffers.indices.IsEmpty()) return;
    // An out-of-range level, including a negative level or an empty stripLengths vector, skips the
    // part.
    if (part.lodLevel < 0 || static_cast<size_t>(part.lodLevel) >= buffers.stripLengths.size()) return;
    // The index buffer holds one strip; a level's strip is never drawn past it.
    const uint32_t length =
        std::min(buffers.stripLengths[static_cast<size_t>(part.lodLevel)], buffers.indices.GetIndexCount());
    // A strip of n indices draws n - 2 triangles. With a stored length of 500 and 300 indices, 298
    // triangles are drawn; fewer than three indices draw nothing.
    if (length < 3) return;
    PositionTransform();
    states->SetRenderState(D3DRS_ALPHAREF, AlphaReference(part.alphaTestValue));
    states->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, buffers.vertexCount, 0, length - 2);
}

void CSpeedTreeWrapper::RenderBranches() {
    if (!m_shared) return;
    // The shared geometry is one scratch space for every instance of the type, so each draw
    // refetches it from this instance's runtime before reading it.
    m_speedTree->GetGeometry(m_shared->geometry, CSpeedTreeRT::kBranchGeometry);
    RenderIndexed(m_shared->branches, m_shared->geometry.branches);
}

void CSpeedTreeWrapper::RenderFronds() {
    if (!m_shared) return;
    m_speedTree->GetGeometry(m_shared->geometry, CSpeedTreeRT::kFrondGeometry);
    RenderIndexed(m_shared->fronds, m_shared->geometry.fronds);
}

// The six corners of every leaf (0, 1, 2 and 0, 2, 3 of its card round its centre) into the
// positions of the buffer; colours and texture coordinates were written with the buffer.
bool CSpeedTreeWrapper::WriteLeafPositions(const CSpeedTreeRT::SGeometry::SLeaf& layer, SLeafBuffer& buffer) {
    // Missing arrays skip the layer before the lock, leaving the buffer untouched.
    if (!layer.centers || !layer.cards || !layer.cardCorners) return false;
    BYTE* bytes = nullptr;
    IDirect3DVertexBuffer8* vertexBuffer = buffer.vertices.GetD3DVertexBuffer();
    // The whole buffer is locked with discard; only the positions are written below.
    if (FAILED(vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK))) return false;
    auto* vertex = reinterpret_cast<SLeafVertex*>(bytes);
    const float* centre = layer.centers;
    bool complete = true;
    // Each leaf advances the centre by three floats and the vertex pointer by six: leaf 3 writes
    // vertices 18 to 23.
    for (uint32_t leaf = 0; leaf < layer.leafCount; ++leaf, centre += 3, vertex += kVerticesPerLeaf) {
        const uint32_t card = layer.cards[leaf];
        // A bad card stops the writes and returns false, so RenderLeaves drops the layer rather
        // than draw leaves left unwritten.
        if (card >= layer.cardCount) {
            complete = false;
            break;
        }
        const float* corner = layer.cardCorners + 12 * card;
        const float x = centre[0], y = centre[1], z = centre[2];
        for (uint32_t v = 0; v < kVerticesPerLeaf; ++v) {
            // Three floats a corner: vertex 5 uses corner 3, at floats 9 to 11.
            const uint32_t c = 3 * kLeafCorners[v];
            vertex[v].x = x + corner[c];
            vertex[v].y = y + corner[c + 1];
            vertex[v].z = z + corner[c + 2];
        }
    }
    vertexBuffer->Unlock();
    return complete;
}

void CSpeedTreeWrapper::RenderLeaves() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states || !m_shared) return;
    CSpeedTreeRT::SGeometry& geometry = m_shared->geometry;
    m_speedTree->GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);

    // Both layers are checked before any buffer is written, so an early return leaves both buffers
    // untouched.
    SLeafBuffer* buffers[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const CSpeedTreeRT::SGeometry::SLeaf& layer = geometry.leaves[i];
        if (!layer.isActive || layer.leafCount == 0) continue;
        // A layer that does not fit hides every leaf of the tree this frame.
        if (layer.leafCount > kMaxDrawnLeaves) return;
        // The layer's lodLevel picks the buffer built for that level; an out-of-range level or an
        // empty buffer only skips that layer.
        if (layer.lodLevel < 0 || static_cast<size_t>(layer.lodLevel) >= m_shared->leaves.size()) continue;
        SLeafBuffer* buffer = m_shared->leaves[static_cast<size_t>(layer.lodLevel)].get();
        if (buffer->vertices.IsEmpty()) continue;
        // Like the kMaxDrawnLeaves limit, a layer larger than its level's built buffer hides all
        // of the tree's leaves this frame.
        if (layer.leafCount > buffer->leafCount) return;
        buffers[i] = buffer;
    }
    for (int i = 0; i < 2; ++i)
        if (buffers[i] && !WriteLeafPositions(geometry.leaves[i], *buffers[i])) buffers[i] = nullptr;
    if (!buffers[0] && !buffers[1]) return;

    PositionTransform();
    for (int i = 0; i < 2; ++i) {
        if (!buffers[i]) continue;
        const CSpeedTreeRT::SGeometry::SLeaf& layer = geometry.leaves[i];
        states->SetStreamSource(0, buffers[i]->vertices.GetD3DVertexBuffer(), sizeof(SLeafVertex));
        states->SetRenderState(D3DRS_ALPHAREF, AlphaReference(layer.alphaTestValue));
        // Two triangles a leaf, drawn from the layer's current count: 100 leaves give 200
        // triangles from 600 vertices.
        states->DrawPrimitive(D3DPT_TRIANGLELIST, 0, layer.leafCount * 2);
    }
}

void CSpeedTreeWrapper::RenderBillboards() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states || !m_shared) return;
    CSpeedTreeRT::SGeometry& geometry = m_shared->geometry;
    m_speedTree->GetGeometry(geometry, CSpeedTreeRT::kBillboardGeometry);
    // Here the composite replaces the branch texture bound by SetupBillboardForTreeType, when
    // there is one.
    if (!m_compositeImage.IsEmpty()) states->SetTexture(0, TextureOf(m_compositeImage));
    PositionTransform();
    for (const CSpeedTreeRT::SGeometry::SBillboard& billboard : geometry.billboards) {
        if (!billboard.isActive) continue;
        SBillboardVertex vertices[4];
        // Each active billboard is copied into four user-memory vertices: three position floats
        // and two texture floats per corner.
        for (int c = 0; c < 4; ++c) {
            vertices[c] =
                SBillboardVertex{billboard.coords[3 * c], billboard.coords[3 * c + 1], billboard.coords[3 * c + 2],
                                 billboard.texCoords[2 * c], billboard.texCoords[2 * c + 1]};
        }
        states->SetVertexShader(kBillboardVertexFormat);
        states->SetRenderState(D3DRS_ALPHAREF, AlphaReference(billboard.alphaTestValue));
        // A fan of four vertices makes the two triangles of the quad.
        states->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(SBillboardVertex));
    }
}

void CSpeedTreeWrapper::OnRender() { RenderAlone(false); }

void CSpeedTreeWrapper::OnRenderPCBlocker() { RenderAlone(true); }

void CSpeedTreeWrapper::RenderAlone(bool pcBlocker) {
    CStateManager* states = CStateManager::InstancePtr();
    // Nothing is drawn before LoadTree has succeeded and SetVertexFormats has run.
    if (!states || !m_shared || !ms_branchVertexFormat || !ms_leafVertexFormat) return;
    if (const CTimer* timer = CTimer::InstancePtr())
        CSpeedTreeForest::AdvanceTime(static_cast<float>(timer->GetCurrentMillisecond()) / 1000.0f);
    m_speedTree->SetLodLevel(1.0f);
    D3DXMATRIX transposed;
    // Registers 0 to 3 take the matrix only when a camera exists; otherwise they keep their
    // earlier values.
    if (SetRuntimeCamera(&transposed)) states->SetVertexShaderConstant(0, &transposed, 4);

    {
        // The current world matrix is handed to the saver so that the later PositionTransform
        // calls can be undone. The saver's scope ends at this block's close.
        D3DXMATRIX world;
        states->GetTransform(D3DTS_WORLD, &world);
        CStateSaver saved(*states);
        saved.Transform(D3DTS_WORLD, &world);
        saved.VertexShader(ms_branchVertexFormat);
        // Stage 0 multiplies the texture by the vertex colour, for both colour and alpha.
        saved.StageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        saved.StageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        saved.StageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        saved.StageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        saved.StageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        saved.StageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        // Stage 1 multiplies the colour by its texture, which is the self-shadow, or the mask in
        // the blocker pass, with wrapping.
        saved.StageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        saved.StageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        saved.StageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        saved.StageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        saved.StageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        // Only the blocker pass also multiplies the alpha by stage 1, which is how its mask
        // reaches the blend.
        if (pcBlocker) {
            saved.StageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            saved.StageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
            saved.StageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        }
        // Render states are put back by hand: the caller may hold their one saved value.
        const D3DRENDERSTATETYPE kept[] = {D3DRS_LIGHTING,  D3DRS_COLORVERTEX,     D3DRS_ALPHATESTENABLE,
                                           D3DRS_ALPHAFUNC, D3DRS_ALPHAREF,        D3DRS_CULLMODE,
                                           D3DRS_FOGENABLE, D3DRS_ALPHABLENDENABLE};
        DWORD keptValues[std::size(kept)];
        // Every kept state is read before the first change below and written back in the same
        // order at the end.
        for (size_t i = 0; i < std::size(kept); ++i) keptValues[i] = states->GetRenderState(kept[i]);
        states->SetRenderState(D3DRS_LIGHTING, FALSE);
        states->SetRenderState(D3DRS_COLORVERTEX, TRUE);
        states->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        states->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        // Branches are drawn culling clockwise faces; fronds, leaves and billboards are drawn with
        // culling off.
        states->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        states->SetRenderState(D3DRS_FOGENABLE, FALSE);
        if (pcBlocker) states->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

        // In the blocker pass stage 1 holds the caller's mask: only stage 0 is bound.
        const bool stageOne = !pcBlocker;
        SetupBranchForTreeType(stageOne);
        RenderBranches();
        states->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        SetupFrondForTreeType(stageOne);
        RenderFronds();
        // Leaves use their own format; RenderBillboards then sets the billboard format itself.
        states->SetVertexShader(ms_leafVertexFormat);
        SetupLeafForTreeType(stageOne);
        RenderLeaves();
        states->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Billboard vertices carry no colour, so colour-vertex is turned off before they are
        // drawn.
        states->SetRenderState(D3DRS_COLORVERTEX, FALSE);
        RenderBillboards();

        for (size_t i = 0; i < std::size(kept); ++i) states->SetRenderState(kept[i], keptValues[i]);
    }
    // Set after the saved scope has closed: SELECTARG1 makes stage 1's alpha its first argument
    // alone.
    if (pcBlocker) states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}
