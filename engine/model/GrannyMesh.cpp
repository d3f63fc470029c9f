/*
 * Binds a Granny mesh to a skeleton and registers its materials in a palette. It lists its
 * triangle groups per material type as linked lists inside one owned array. It copies or skins its
 * vertices, and copies its indices, into caller buffers at the mesh's base offsets.
 * CreateFromGrannyMeshPointer must run first, and it calls Destroy before building. SetPNT2Mesh,
 * if used, must come before vertices are loaded or deformed, so the stride used matches the layout
 * of the destination buffers.
 */
#include "engine/model/GrannyMesh.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/model/GrannyMaterialPalette.h"

namespace {

// The bytes from `base` vertices (or indices) of `size` bytes into a destination of `capacity`
// bytes; null when the base lies past it.
uint8_t* At(void* destination, size_t capacity, int32_t base, size_t size, size_t& remaining) {
    // Example: base 10 with 32-byte vertices gives offset 320. With a capacity of 320 the pointer
    // is the buffer's end and remaining is 0; the copy then decides whether that is enough.
    const size_t offset = static_cast<size_t>(base) * size;
    if (!destination || base < 0 || offset > capacity) return nullptr;
    remaining = capacity - offset;
    return static_cast<uint8_t*>(destination) + offset;
}

}  // namespace

CGrannyMesh::CGrannyMesh() = default;

CGrannyMesh::~CGrannyMesh() = default;

bool CGrannyMesh::CreateFromGrannyMeshPointer(const gr::Skeleton* skeleton, const gr::Mesh* mesh, int32_t vertexBase,
                                              int32_t indexBase, CGrannyMaterialPalette& palette) {
    // Destroy runs first so a rebuild keeps no lists, indexes or deformer from an earlier mesh.
    Destroy();
    if (!skeleton || !mesh) return false;
    m_vertexBase = vertexBase;
    m_pgrnMesh = mesh;
    m_indexBase = indexBase;

    std::string error;
    m_meshBinding = gr::NewMeshBinding(*mesh, *skeleton, error);
    if (!m_meshBinding) {
        TraceError("CGrannyMesh::CreateFromGrannyMeshPointer: mesh %s on skeleton %s: %s", mesh->name.c_str(),
                   skeleton->name.c_str(), error.c_str());
        return false;
    }
    // Missing bones do not fail the build; they are only logged.
    for (const std::string& bone : m_meshBinding->missingBoneNames)
        TraceError("CGrannyMesh::CreateFromGrannyMeshPointer: mesh %s: skeleton %s has no bone %s (bone 0 used)",
                   mesh->name.c_str(), skeleton->name.c_str(), bone.c_str());

    // Only a non-rigid mesh gets a deformer; a rigid mesh is copied once by LoadPNTVertices.
    if (!gr::MeshIsRigid(*mesh)) {
        m_isDeforming = true;
        m_deformer = gr::NewMeshDeformer(*mesh, m_layout);
    }

    for (const gr::MaterialBinding& binding : mesh->materialBindings) {
        const size_t index = palette.RegisterMaterial(binding.material);
        m_materialIndexes.push_back(static_cast<uint32_t>(index));
        if (palette.GetMaterialRef(index).GetType() == CGrannyMaterial::TYPE_BLEND) m_hasBlend = true;
    }

    const uint32_t groupCount = gr::GetMeshTriangleGroupCount(*mesh);
    // A mesh with no materials or no groups gets no node array, so GetTriGroupNodeList returns
    // null for both types.
    if (m_materialIndexes.empty() || groupCount == 0) return true;
    m_triGroupNodes = std::make_unique<STriGroupNode[]>(groupCount);
    const gr::TriangleGroup* groups = gr::GetMeshTriangleGroups(*mesh);
    for (uint32_t i = 0; i < groupCount; ++i) {
        const gr::TriangleGroup& group = groups[i];
        STriGroupNode& node = m_triGroupNodes[i];
        // Groups lie inside the mesh's indices, so these fit the model's 32-bit index count.
        node.startIndex = static_cast<int32_t>(group.triFirst * 3 + static_cast<uint32_t>(indexBase));
        node.triCount = static_cast<int32_t>(group.triCount);
        const bool known =
            group.materialIndex >= 0 && static_cast<size_t>(group.materialIndex) < m_materialIndexes.size();
        // A group whose material index is out of range falls back to palette entry 0, not to the
        // mesh's first material.
        node.materialIndex = known ? static_cast<int32_t>(m_materialIndexes[group.materialIndex]) : 0;
        const int32_t type = palette.GetMaterialRef(node.materialIndex).GetType();
        // Nodes are pushed onto the front, so each list runs in reverse group order. The nodes
        // point into m_triGroupNodes and live as long as that array.
        node.pNextTriGroupNode = m_triGroupNodeLists[type];
        m_triGroupNodeLists[type] = &node;
    }
    return true;
}

void CGrannyMesh::SetPNT2Mesh() {
    m_layout = gr::VertexLayout::PNT2;
    // The deformer is rebuilt for the new layout. For a rigid mesh only the stride of the next
    // load changes.
    if (m_isDeforming && m_pgrnMesh) m_deformer = gr::NewMeshDeformer(*m_pgrnMesh, m_layout);
}

bool CGrannyMesh::LoadPNTVertices(void* destination, size_t capacity) const {
    if (!m_pgrnMesh) return false;
    // A skinned mesh reports success without writing anything, because its vertices come from
    // DeformPNTVertices.
    if (m_isDeforming) return true;
    size_t remaining = 0;
    uint8_t* out = At(destination, capacity, m_vertexBase, gr::GetVertexLayoutSize(m_layout), remaining);
    return out && gr::CopyMeshVertices(*m_pgrnMesh, m_layout, out, remaining);
}

bool CGrannyMesh::LoadIndices(void* destination, size_t capacity) const {
    if (!m_pgrnMesh) return false;
    size_t remaining = 0;
    // Indices are 16-bit, so the index base counts in two-byte units.
    uint8_t* out = At(destination, capacity, m_indexBase, sizeof(uint16_t), remaining);
    return out && gr::CopyMeshIndices(*m_pgrnMesh, out, remaining);
}

bool CGrannyMesh::DeformPNTVertices(void* destination, size_t capacity, const gr::WorldPose& pose,
                                    const gr::MeshBinding& binding) const {
    if (!m_deformer) return false;
    size_t remaining = 0;
    uint8_t* out = At(destination, capacity, m_vertexBase, gr::GetVertexLayoutSize(m_layout), remaining);
    return out && gr::DeformVertices(*m_deformer, binding, pose, out, remaining);
}

const CGrannyMesh::STriGroupNode* CGrannyMesh::GetTriGroupNodeList(int32_t materialType) const {
    if (materialType < 0 || materialType >= kMaterialTypeCount) return nullptr;
    return m_triGroupNodeLists[materialType];
}

int32_t CGrannyMesh::GetVertexCount() const {
    return m_pgrnMesh ? static_cast<int32_t>(gr::GetMeshVertexCount(*m_pgrnMesh)) : 0;
}

void CGrannyMesh::Destroy() {
    m_triGroupNodes.reset();
    // These heads point into the array just freed, so they are cleared with it.
    m_triGroupNodeLists[0] = m_triGroupNodeLists[1] = nullptr;
    m_materialIndexes.clear();
    m_meshBinding.reset();
    m_deformer.reset();
    m_layout = gr::VertexLayout::PNT332;
    m_pgrnMesh = nullptr;
    m_vertexBase = 0;
    m_indexBase = 0;
    m_isDeforming = false;
    m_hasBlend = false;
}
