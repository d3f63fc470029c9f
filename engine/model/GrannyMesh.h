#pragma once
// One mesh of a model: where its vertices and indices lie in the model's buffers, its bones
// resolved against the model's skeleton, the deformer that skins it when it is not rigid, the
// palette entries of its materials and its triangle groups listed by material type. Rigid meshes
// have their vertices in the model's static buffer; skinned ones are written by their deformer
// into an instance's buffer every frame, at the same vertex base of the skinned vertices.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"

class CGrannyMaterialPalette;

class CGrannyMesh {
public:
    // Triangle groups of palette materials of type 0 (one texture) and 1 (blend).
    static constexpr int32_t kMaterialTypeCount = 2;

    // Triangles startIndex / 3 .. + triCount - 1 of the model's index buffer, in one material.
    struct STriGroupNode {
        STriGroupNode* pNextTriGroupNode = nullptr;
        int32_t startIndex = 0;  // absolute in the model's index buffer
        int32_t triCount = 0;
        int32_t materialIndex = 0;  // into the model's palette
    };

    CGrannyMesh();
    virtual ~CGrannyMesh();
    CGrannyMesh(const CGrannyMesh&) = delete;
    CGrannyMesh& operator=(const CGrannyMesh&) = delete;

    // Registers the mesh's materials in the palette and lists its triangle groups; false (logged)
    // when its bones cannot be bound.
    bool CreateFromGrannyMeshPointer(const gr::Skeleton* skeleton, const gr::Mesh* mesh, int32_t vertexBase,
                                     int32_t indexBase, CGrannyMaterialPalette& palette);
    // Vertices in the 40-byte layout with two texture-coordinate pairs from now on.
    void SetPNT2Mesh();

    // A rigid mesh copies its vertices to its vertex base of the destination (capacity in bytes,
    // the whole rigid array); a skinned one copies nothing. False when they do not fit.
    bool LoadPNTVertices(void* destination, size_t capacity) const;
    // The mesh's indices at its index base of the destination (capacity in bytes).
    bool LoadIndices(void* destination, size_t capacity) const;
    // Skins the mesh with the pose through the binding into its vertex base of the destination
    // (capacity in bytes, the whole skinned array). False, with nothing written, for a rigid mesh,
    // a binding of another mesh or bones outside the pose, or a destination too small.
    bool DeformPNTVertices(void* destination, size_t capacity, const gr::WorldPose& pose,
                           const gr::MeshBinding& binding) const;

    bool CanDeform() const { return m_isDeforming; }
    bool HasBlend() const { return m_hasBlend; }
    // The first node of the material type's group list (null when empty or the type is not 0/1).
    const STriGroupNode* GetTriGroupNodeList(int32_t materialType) const;
    int32_t GetVertexBasePosition() const { return m_vertexBase; }
    int32_t GetIndexBasePosition() const { return m_indexBase; }
    int32_t GetVertexCount() const;
    gr::VertexLayout GetVertexLayout() const { return m_layout; }
    const gr::Mesh* GetGrannyMeshPointer() const { return m_pgrnMesh; }
    const gr::MeshBinding* GetMeshBinding() const { return m_meshBinding.get(); }
    const std::vector<uint32_t>& GetMaterialIndexes() const { return m_materialIndexes; }

    // Frees the binding, the deformer and the group lists; back to the 32-byte layout.
    void Destroy();

private:
    gr::VertexLayout m_layout = gr::VertexLayout::PNT332;
    const gr::Mesh* m_pgrnMesh = nullptr;
    std::unique_ptr<gr::MeshBinding> m_meshBinding;
    gr::MeshDeformerPtr m_deformer;
    std::vector<uint32_t> m_materialIndexes;
    std::unique_ptr<STriGroupNode[]> m_triGroupNodes;
    STriGroupNode* m_triGroupNodeLists[kMaterialTypeCount] = {nullptr, nullptr};
    int32_t m_vertexBase = 0;
    int32_t m_indexBase = 0;
    bool m_isDeforming = false;
    bool m_hasBlend = false;
};
