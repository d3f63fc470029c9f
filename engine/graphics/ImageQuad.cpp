/*
 * Packs colours into ARGB words and draws one textured quad from the shared dynamic vertex stream
 * with the fill-rect index buffer.
 */
#include "engine/graphics/ImageQuad.h"

#include "engine/graphics/StateManager.h"

namespace {

DWORD PackChannel(float value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;
    // For example, 0.5 gives 0.5 x 255 + 0.5 = 128 after truncation.
    return static_cast<DWORD>(value * 255.0f + 0.5f);
}

}  // namespace

DWORD PackDiffuseColor(const D3DXCOLOR& color) {
    return (PackChannel(color.a) << 24) | (PackChannel(color.r) << 16) | (PackChannel(color.g) << 8) |
           PackChannel(color.b);
}

void DrawImageQuad(IDirect3DBaseTexture8* texture, const SPDTVertex vertices[4]) {
    CStateManager* stateManager = CStateManager::InstancePtr();
    if (!stateManager || !CGraphicBase::SetPDTStream(vertices, 4)) return;
    // Drawn indexed: 4 vertices from vertex 0, 2 triangles from index 0 of the default fill-rect
    // index buffer.
    CGraphicBase::SetDefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT);
    stateManager->SetTexture(0, texture);
    stateManager->SetTexture(1, nullptr);
    stateManager->SetVertexShader(CGraphicBase::PDT_VERTEX_FVF);
    stateManager->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
}
