#pragma once
// The running form of one mesh element of an effect: it holds the element's effect mesh file,
// plays its vertex animation with one frame controller and each mesh's texture animation with
// another, and draws every mesh whose texture animation runs, oriented by its billboard type.
// An element whose file is missing or fails to load ends at its first update.
#include <cstdint>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/base/ReferenceObject.h"
#include "engine/effect/EffectElementBaseInstance.h"
#include "engine/effect/EffectMesh.h"
#include "engine/effect/FrameController.h"

class CEffectMeshScript;
class CGraphicImageInstance;

class CEffectMeshInstance final : public CEffectElementBaseInstance {
public:
    // Pooled: New takes one, Delete destroys it and gives it back; DestroySystem (shutdown)
    // deletes every one the pool made.
    static CEffectMeshInstance* New();
    static void Delete(CEffectMeshInstance* instance);
    static void DestroySystem();
    static uint32_t GetPoolCreatedCount();

    CEffectMeshInstance() = default;
    ~CEffectMeshInstance() override;

    const CEffectMesh* GetEffectMesh() const { return m_mesh.GetPointer(); }
    const CFrameController& GetMeshAnimation() const { return m_meshAnimation; }
    // Null past the mesh count.
    const CFrameController* GetTextureAnimation(uint32_t mesh) const;

protected:
    void OnBindData(const CEffectElementBase* data) override;
    void OnInitialize() override {}
    void OnDestroy() override;
    bool OnUpdate(float elapsedSeconds) override;
    void OnRender() override;

private:
    struct STextureController {
        CFrameController controller;
        std::vector<CGraphicImageInstance*> images;
    };

    void ReleaseAll();
    // The element is active, its vertex animation runs, and so does a texture animation.
    bool IsActive() const;
    void RenderMesh(uint32_t index, const CEffectMesh::SEffectMeshData& mesh);
    void ComputeOrientation(uint8_t billboardType, D3DXMATRIX& rotation) const;

    const CEffectMeshScript* m_data = nullptr;
    CFrameController m_meshAnimation;
    std::vector<STextureController> m_textureControllers;
    CReferencePointer<CEffectMesh> m_mesh;

    static CDynamicPool<CEffectMeshInstance> ms_pool;
};
