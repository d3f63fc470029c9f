#pragma once
// The states the 2D pass draws textured quads with, for the GL tests that compare pictures:
// alpha blending, no lighting, fog or depth test, and texture times diffuse on stage 0.
#include "engine/graphics/StateManager.h"

namespace graphicstest {

inline void SetBlendedTextureStates(CStateManager& states) {
    states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states.SetRenderState(D3DRS_LIGHTING, FALSE);
    states.SetRenderState(D3DRS_FOGENABLE, FALSE);
    states.SetRenderState(D3DRS_ZENABLE, FALSE);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

}  // namespace graphicstest
