#pragma once
// One model of a model file, ready to draw: its meshes, one static vertex buffer with the vertices
// of every rigid mesh, one 16-bit index buffer with the indices of every mesh, four lists of the
// meshes by (rigid 0 / skinned 1) and material type (0 / 1), and the palette of its materials.
// Vertices are 32-byte PNT (FVF 0x112) unless the meshes together carry positions, normals and
// both texture-coordinate pairs (format bits exactly 0x312): then every vertex of the model, in
// the static buffer and in what the deformers write, is the 40-byte PNT2 layout, and GetVertexStride
// tells the renderers. Models live in their file's array: instances take references on a model,
// and the last release never deletes it; it goes with the array.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicIndexBuffer.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/model/GrannyMaterialPalette.h"
#include "engine/model/GrannyMesh.h"

class CGrannyModel : public CReferenceObject {
public:
    // The Direct3D FVF bits the vertex-format scan finds in the meshes' vertex types.
    static constexpr uint32_t kFormatPosition = D3DFVF_XYZ;                              // 0x002
    static constexpr uint32_t kFormatNormal = D3DFVF_NORMAL;                             // 0x010
    static constexpr uint32_t kFormatTextureCoordinates0 = 0x100;                        // "TextureCoordinates0"
    static constexpr uint32_t kFormatTextureCoordinates1 = 0x200;                        // "TextureCoordinates1"
    static constexpr uint32_t kPNT2FormatBits = 0x312;                                   // all four members
    static constexpr DWORD kPNTVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112

    // Lists by (deforming ? 1 : 0) x 2 + material type.
    struct SMeshNode {
        int32_t iMesh = 0;
        const CGrannyMesh* pMesh = nullptr;
        SMeshNode* pNextMeshNode = nullptr;
    };

    CGrannyModel();
    ~CGrannyModel() override;

    // Keeps the model, then builds the meshes, the static vertex buffer and the index buffer;
    // false at the first step that fails. A built model holds a reference on itself.
    bool CreateFromGrannyModelPointer(const gr::Model* model);
    // Makes the device buffers again, filled as the build filled them (after a device reset);
    // false when either cannot be made.
    bool CreateDeviceObjects();
    void DestroyDeviceObjects();
    void Destroy();

    // Skins every skinned mesh with the pose through the mesh's binding of `bindings` (one per
    // mesh, in mesh order) into the destination (capacity in bytes, at least the deforming
    // vertex count x GetVertexStride). A mesh without a binding there is skipped.
    void DeformPNTVertices(void* destination, size_t capacity, const gr::WorldPose& pose,
                           const std::vector<std::unique_ptr<gr::MeshBinding>>& bindings) const;

    bool CanDeformPNTVertices() const { return m_canDeform; }
    int32_t GetMeshCount() const { return m_pgrnModel ? m_meshCount : 0; }
    // Null for an index outside the meshes.
    const CGrannyMesh* GetMeshPointer(int32_t index) const;
    // The first node of the list; null when empty or for a list outside 0..1 x 0..1.
    const SMeshNode* GetMeshNodeList(int32_t deforming, int32_t materialType) const;
    int32_t GetDeformVertexCount() const { return m_deformVertexCount; }
    int32_t GetRigidVertexCount() const { return m_rigidVertexCount; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetIndexCount() const { return m_indexCount; }
    IDirect3DVertexBuffer8* GetD3DVertexBuffer() const { return m_vertexBuffer.GetD3DVertexBuffer(); }
    IDirect3DIndexBuffer8* GetD3DIndexBuffer() const { return m_indexBuffer.GetD3DIndexBuffer(); }
    CGrannyMaterialPalette& GetMaterialPalette() { return m_materialPalette; }
    const CGrannyMaterialPalette& GetMaterialPalette() const { return m_materialPalette; }
    const gr::Model* GetGrannyModelPointer() const { return m_pgrnModel; }
    bool HasBlendMaterial() const { return m_hasBlend; }

    // The FVF bits the scan found.
    uint32_t GetVertexFormatBits() const { return m_vertexFormatBits; }
    bool IsPNT2Model() const { return m_vertexFormatBits == kPNT2FormatBits; }
    // What every vertex of the model is: 32-byte PNT (0x112) or 40-byte PNT2 (0x312).
    gr::VertexLayout GetVertexLayout() const;
    uint32_t GetVertexStride() const;
    DWORD GetVertexFormat() const;

protected:
    bool LoadMeshes();
    bool LoadVertices();
    bool LoadIndices();
    // Models live in their file's array, which alone frees them.
    void OnSelfDestruct() override {}

private:
    // Fills the device buffer from the bytes the build wrote.
    bool FillVertexBuffer();
    bool FillIndexBuffer();

    const gr::Model* m_pgrnModel = nullptr;
    std::unique_ptr<CGrannyMesh[]> m_meshes;
    int32_t m_meshCount = 0;
    CGraphicVertexBuffer m_vertexBuffer;
    CGraphicIndexBuffer m_indexBuffer;
    // The rigid vertices and all indices as written, kept for a device reset: the file frees
    // its copies once the model is built.
    std::vector<uint8_t> m_vertexBytes;
    std::vector<uint8_t> m_indexBytes;
    std::unique_ptr<SMeshNode[]> m_meshNodes;
    SMeshNode* m_meshNodeLists[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_deformVertexCount = 0;
    int32_t m_rigidVertexCount = 0;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    int32_t m_meshNodeSize = 0;
    int32_t m_meshNodeCapacity = 0;
    bool m_canDeform = false;
    CGrannyMaterialPalette m_materialPalette;
    bool m_hasBlend = false;
    uint32_t m_vertexFormatBits = 0;
};
