// Drawing a model instance: the skinned meshes from the deform buffer, the rigid ones from the
// model's static buffer, each mesh at its world matrix and each triangle group in its material.
#include "engine/graphics/StateManager.h"
#include "engine/model/GrannyModel.h"
#include "engine/model/GrannyModelInstance.h"

namespace {

enum class EMaterialUse { States, TwoTextures, None };

}  // namespace

void CGrannyModelInstance::SetVertexStream(IDirect3DVertexBuffer8* buffer) {
    CStateManager::Instance().SetStreamSource(0, buffer, GetStride());
}

void CGrannyModelInstance::RenderWithOneTexture() {
    if (IsEmpty()) return;
    CStateManager::Instance().SetVertexShader(m_model->IsPNT2Model() ? PNT2StreamShader : PNTStreamShader);
    if (IDirect3DVertexBuffer8* deformed = GetDeformableD3DVertexBuffer()) {
        SetVertexStream(deformed);
        RenderMeshNodeList(MESH_DEFORMING, 0);
    }
    if (IDirect3DVertexBuffer8* rigid = m_model->GetD3DVertexBuffer()) {
        SetVertexStream(rigid);
        RenderMeshNodeList(MESH_RIGID, 0);
    }
}

void CGrannyModelInstance::RenderWithTwoTexture() {
    if (IsEmpty()) return;
    CStateManager::Instance().SetVertexShader(m_model->IsPNT2Model() ? PNT2StreamShader : PNTStreamShader);
    if (IDirect3DVertexBuffer8* deformed = GetDeformableD3DVertexBuffer()) {
        SetVertexStream(deformed);
        RenderMeshNodeList(MESH_DEFORMING, 1);
    }
    if (IDirect3DVertexBuffer8* rigid = m_model->GetD3DVertexBuffer()) {
        SetVertexStream(rigid);
        RenderMeshNodeList(MESH_RIGID, 1);
    }
}

void CGrannyModelInstance::RenderWithoutTexture() {
    if (IsEmpty()) return;
    CStateManager& states = CStateManager::Instance();
    states.SetVertexShader(m_model->IsPNT2Model() ? PNT2StreamShader : PNTStreamShader);
    states.SetTexture(0, nullptr);
    states.SetTexture(1, nullptr);
    if (IDirect3DVertexBuffer8* deformed = GetDeformableD3DVertexBuffer()) {
        SetVertexStream(deformed);
        RenderMeshNodeListWithoutTexture(MESH_DEFORMING, 0);
        RenderMeshNodeListWithoutTexture(MESH_DEFORMING, 1);
    }
    if (IDirect3DVertexBuffer8* rigid = m_model->GetD3DVertexBuffer()) {
        SetVertexStream(rigid);
        RenderMeshNodeListWithoutTexture(MESH_RIGID, 0);
        RenderMeshNodeListWithoutTexture(MESH_RIGID, 1);
    }
}

namespace {

// Walks the model's mesh list of the kind and material type, drawing every triangle group of
// that type with the instance's palette material applied as asked.
void WalkMeshNodeList(const CGrannyModel& model, const D3DXMATRIX* meshMatrices, int32_t meshMatrixCount,
                      const CGrannyMaterialPalette& palette, int32_t list, int32_t materialType, EMaterialUse use) {
    CStateManager& states = CStateManager::Instance();
    for (const CGrannyModel::SMeshNode* node = model.GetMeshNodeList(list, materialType); node;
         node = node->pNextMeshNode) {
        const CGrannyMesh& mesh = *node->pMesh;
        if (node->iMesh < 0 || node->iMesh >= meshMatrixCount) continue;
        states.SetIndices(model.GetD3DIndexBuffer(), static_cast<UINT>(mesh.GetVertexBasePosition()));
        states.SetTransform(D3DTS_WORLD, &meshMatrices[node->iMesh]);
        for (const CGrannyMesh::STriGroupNode* group = mesh.GetTriGroupNodeList(materialType); group;
             group = group->pNextTriGroupNode) {
            if (group->materialIndex < 0 || static_cast<size_t>(group->materialIndex) >= palette.GetMaterialCount())
                continue;
            CGraphicBase::FaceCount += static_cast<uint32_t>(group->triCount);
            CGrannyMaterial& material = palette.GetMaterialRef(static_cast<size_t>(group->materialIndex));
            if (use == EMaterialUse::States) material.ApplyRenderState();
            if (use == EMaterialUse::TwoTextures) {
                states.SetTexture(0, material.GetD3DTexture(0));
                states.SetTexture(1, material.GetD3DTexture(1));
            }
            states.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(mesh.GetVertexCount()),
                                        static_cast<UINT>(group->startIndex), static_cast<UINT>(group->triCount));
            if (use == EMaterialUse::States) material.RestoreRenderState();
        }
    }
}

}  // namespace

void CGrannyModelInstance::RenderMeshNodeList(EMeshList list, int32_t materialType) {
    if (IsEmpty()) return;
    WalkMeshNodeList(*m_model, m_meshMatrices.get(), m_meshMatrixCount, m_materialPalette, list, materialType,
                     EMaterialUse::States);
}

void CGrannyModelInstance::RenderMeshNodeListWithTwoTexture(EMeshList list, int32_t materialType) {
    if (IsEmpty()) return;
    WalkMeshNodeList(*m_model, m_meshMatrices.get(), m_meshMatrixCount, m_materialPalette, list, materialType,
                     EMaterialUse::TwoTextures);
}

void CGrannyModelInstance::RenderMeshNodeListWithoutTexture(EMeshList list, int32_t materialType) {
    if (IsEmpty()) return;
    WalkMeshNodeList(*m_model, m_meshMatrices.get(), m_meshMatrixCount, m_materialPalette, list, materialType,
                     EMaterialUse::None);
}
