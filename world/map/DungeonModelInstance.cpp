#include "world/map/DungeonModelInstance.h"

#include "engine/graphics/StateManager.h"
#include "engine/model/GrannyMaterial.h"
#include "engine/model/GrannyModel.h"

namespace {

// A light-mapped material holds its light map in slot 1 and so is a blend-type material; a
// material without one is a diffuse-type one. Both are drawn.
constexpr int32_t kMaterialTypes[] = {CGrannyMaterial::TYPE_DIFFUSE, CGrannyMaterial::TYPE_BLEND};

}  // namespace

bool CDungeonModelInstance::BindVertexLayout() {
    if (IsEmpty()) return false;
    CStateManager::Instance().SetVertexShader(m_model->IsPNT2Model() ? PNT2StreamShader : PNTStreamShader);
    return true;
}

void CDungeonModelInstance::RenderDungeonBlock() {
    if (!BindVertexLayout()) return;
    // SetVertexStream binds each buffer at the stride of the model's layout, which is what both
    // the static buffer and the deform buffer hold.
    if (IDirect3DVertexBuffer8* deformed = GetDeformableD3DVertexBuffer()) {
        SetVertexStream(deformed);
        for (int32_t type : kMaterialTypes) RenderMeshNodeListWithTwoTexture(MESH_DEFORMING, type);
    }
    if (IDirect3DVertexBuffer8* rigid = m_model->GetD3DVertexBuffer()) {
        SetVertexStream(rigid);
        for (int32_t type : kMaterialTypes) RenderMeshNodeListWithTwoTexture(MESH_RIGID, type);
    }
}

void CDungeonModelInstance::RenderDungeonBlockShadow() {
    if (!BindVertexLayout()) return;
    if (IDirect3DVertexBuffer8* deformed = GetDeformableD3DVertexBuffer()) {
        SetVertexStream(deformed);
        for (int32_t type : kMaterialTypes) RenderMeshNodeListWithoutTexture(MESH_DEFORMING, type);
    }
    if (IDirect3DVertexBuffer8* rigid = m_model->GetD3DVertexBuffer()) {
        SetVertexStream(rigid);
        for (int32_t type : kMaterialTypes) RenderMeshNodeListWithoutTexture(MESH_RIGID, type);
    }
}
