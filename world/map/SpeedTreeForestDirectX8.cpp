/*
 * Draws the forest's shown tree instances part by part. Render advances the runtime's clock,
 * uploads the camera matrix, light and fog to vertex-shader constants, and sets render and texture
 * states. Then branches, fronds, leaves and billboards each loop over all main trees, binding each
 * type once and drawing its shown instances. SetRenderingDevice must run first, because Render
 * does nothing without a device. The render states Render changes and the world transform are read
 * at the start and written back at the end, except stage 1, which is switched off.
 */
#include "world/map/SpeedTreeForestDirectX8.h"

#include "engine/base/Timer.h"
#include "engine/graphics/StateManager.h"

void CSpeedTreeForestDirectX8::SetRenderingDevice(IDirect3DDevice8* device) {
    m_device = device;
    // Render selects these formats with SetVertexShader, and the wrapper is given the same pair.
    m_branchVertexFormat = CSpeedTreeWrapper::kBranchVertexFormat;
    m_leafVertexFormat = CSpeedTreeWrapper::kLeafVertexFormat;
    CSpeedTreeWrapper::SetVertexFormats(m_branchVertexFormat, m_leafVertexFormat);
    CSpeedTreeRT::SetNumWindMatrices(4);
    CSpeedTreeRT::SetLightAttributes(0, kRuntimeLight);
    CSpeedTreeRT::SetLightState(0, true);
}

void CSpeedTreeForestDirectX8::SetShaderMatrix(DWORD firstRegister, const D3DXMATRIX& matrix) {
    // A 4x4 float matrix fills four four-float constants. Nothing is uploaded when no state
    // manager exists.
    if (CStateManager* states = CStateManager::InstancePtr())
        states->SetVertexShaderConstant(firstRegister, &matrix, 4);
}

void CSpeedTreeForestDirectX8::Render(uint32_t flags) {
    // Time advances before the empty check, so the clock runs even while no trees exist.
    if (CTimer* timer = CTimer::InstancePtr()) AdvanceTime(timer->GetCurrentSecond());
    if (!HasTrees()) return;
    CStateManager* states = CStateManager::InstancePtr();
    if (!states || !m_device) return;
    // Either keep bit keeps the camera, but only kRenderKeepStages keeps the stages: 0x22 keeps
    // both, while 0x41 keeps the camera and still sets the stages.
    const bool keepCamera = (flags & (kRenderKeepStages | kRenderKeepCamera)) != 0;
    const bool keepStages = (flags & kRenderKeepStages) != 0;

    if (!keepCamera) {
        D3DXMATRIX transposed;
        // The constant is uploaded only when the wrapper reports a camera matrix.
        if (CSpeedTreeWrapper::SetRuntimeCamera(&transposed)) SetShaderMatrix(kCameraRegister, transposed);
    }

    // Read here and written back after drawing, whichever parts the flags chose.
    const DWORD lighting = states->GetRenderState(D3DRS_LIGHTING);
    const DWORD colorVertex = states->GetRenderState(D3DRS_COLORVERTEX);
    const DWORD fogVertexMode = states->GetRenderState(D3DRS_FOGVERTEXMODE);
    states->SetRenderState(D3DRS_LIGHTING, FALSE);
    states->SetRenderState(D3DRS_COLORVERTEX, TRUE);

    ForEachMainTree([](CSpeedTreeWrapper& mainTree) {
        // Level of detail is updated for every instance, shown or not, before any part draws.
        for (CSpeedTreeWrapper* instance : mainTree.GetInstances()) instance->UpdateLevelOfDetail();
    });

    // Three light registers and one fog register, taken from the arrays SetLight and SetFog
    // filled.
    states->SetVertexShaderConstant(kLightRegister, m_light, 3);
    states->SetVertexShaderConstant(kFogRegister, m_fog, 1);

    if (!keepStages) {
        states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    // Alpha is always texture times diffuse, and filtering is always linear, even in passes that
    // keep the stages.
    states->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    states->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    if (!keepStages) {
        states->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        states->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        states->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        states->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    }
    const DWORD alphaTest = states->GetRenderState(D3DRS_ALPHATESTENABLE);
    const DWORD alphaFunction = states->GetRenderState(D3DRS_ALPHAFUNC);
    const DWORD cullMode = states->GetRenderState(D3DRS_CULLMODE);
    D3DXMATRIX world;
    states->GetTransform(D3DTS_WORLD, &world);
    // Texels pass when above the alpha reference, which this code leaves as the caller set it.
    // Branches draw with clockwise culling.
    states->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    states->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    states->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    // Stage 1 is the caller's in the pass that keeps the stages.
    const bool stageOne = !keepStages;
    if (flags & kRenderBranches) {
        states->SetVertexShader(m_branchVertexFormat);
        ForEachMainTree([&](CSpeedTreeWrapper& mainTree) {
            mainTree.SetupBranchForTreeType(stageOne);
            for (CSpeedTreeWrapper* instance : mainTree.GetInstances())
                if (instance->IsShow()) instance->RenderBranches();
        });
    }

    // Fronds, leaves and billboards draw with culling off.
    states->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (flags & kRenderFronds) {
        states->SetVertexShader(m_branchVertexFormat);
        ForEachMainTree([&](CSpeedTreeWrapper& mainTree) {
            mainTree.SetupFrondForTreeType(stageOne);
            for (CSpeedTreeWrapper* instance : mainTree.GetInstances())
                if (instance->IsShow()) instance->RenderFronds();
        });
    }

    if (flags & kRenderLeaves) {
        states->SetVertexShader(m_leafVertexFormat);
        // In passes that keep the camera, texels equal to the reference pass too; after the leaves
        // the function goes back to greater.
        if (keepCamera) states->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        ForEachMainTree([&](CSpeedTreeWrapper& mainTree) {
            mainTree.SetupLeafForTreeType(stageOne);
            for (CSpeedTreeWrapper* instance : mainTree.GetInstances())
                if (instance->IsShow()) instance->RenderLeaves();
        });
        states->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    }

    if (flags & kRenderBillboards) {
        // Billboards use neither lighting nor vertex colours.
        states->SetRenderState(D3DRS_LIGHTING, FALSE);
        states->SetRenderState(D3DRS_COLORVERTEX, FALSE);
        ForEachMainTree([&](CSpeedTreeWrapper& mainTree) {
            mainTree.SetupBillboardForTreeType(stageOne);
            for (CSpeedTreeWrapper* instance : mainTree.GetInstances())
                if (instance->IsShow()) instance->RenderBillboards();
        });
    }

    states->SetRenderState(D3DRS_LIGHTING, lighting);
    states->SetRenderState(D3DRS_COLORVERTEX, colorVertex);
    states->SetRenderState(D3DRS_FOGVERTEXMODE, fogVertexMode);
    if (!keepStages) {
        // Stage 1 is switched off rather than returned to its earlier state.
        states->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    states->SetRenderState(D3DRS_ALPHATESTENABLE, alphaTest);
    states->SetRenderState(D3DRS_ALPHAFUNC, alphaFunction);
    states->SetRenderState(D3DRS_CULLMODE, cullMode);
    // The world transform read before drawing is written back.
    states->SetTransform(D3DTS_WORLD, &world);
}
