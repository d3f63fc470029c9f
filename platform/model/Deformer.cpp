// Linear-blend skinning: each vertex moved by the weighted sum of up to four bones' composite
// matrices, written in the drawing layout.
#include <cstring>
#include <vector>

#include "platform/model/ModelRuntime.h"

namespace gr {
namespace {

// Four floats that the compiler keeps in one vector register (GCC and Clang vector extensions).
typedef float Float4 __attribute__((vector_size(16)));

// A composite matrix by rows; the fourth column is carried along and never written out.
struct MatrixRows {
    Float4 row[4];
};

// Bone binding -> the composite matrix of its bone, gathered once per call. Main thread only.
std::vector<MatrixRows>& GatherRows(const MeshBinding& binding, const WorldPose& pose) {
    static std::vector<MatrixRows> rows;
    rows.resize(binding.boneIndices.size());
    for (size_t i = 0; i < rows.size(); ++i)
        std::memcpy(&rows[i], &pose.composite[binding.boneIndices[i]], sizeof(MatrixRows));
    return rows;
}

template <VertexLayout Layout>
void Skin(const Vertex* source, uint32_t vertexCount, const MatrixRows* bones, uint8_t* destination) {
    constexpr size_t stride = GetVertexLayoutSize(Layout);
    for (uint32_t v = 0; v < vertexCount; ++v, destination += stride) {
        const Vertex& vertex = source[v];
        // Every weight counts, zero ones too: cheaper than a branch that mispredicts. Written out
        // so that the four rows stay in registers.
        const MatrixRows& a = bones[vertex.boneIndices[0]];
        const MatrixRows& b = bones[vertex.boneIndices[1]];
        const MatrixRows& c = bones[vertex.boneIndices[2]];
        const MatrixRows& d = bones[vertex.boneIndices[3]];
        const float wa = vertex.boneWeights[0], wb = vertex.boneWeights[1];
        const float wc = vertex.boneWeights[2], wd = vertex.boneWeights[3];
        const Float4 row[4] = {a.row[0] * wa + b.row[0] * wb + c.row[0] * wc + d.row[0] * wd,
                               a.row[1] * wa + b.row[1] * wb + c.row[1] * wc + d.row[1] * wd,
                               a.row[2] * wa + b.row[2] * wb + c.row[2] * wc + d.row[2] * wd,
                               a.row[3] * wa + b.row[3] * wb + c.row[3] * wc + d.row[3] * wd};
        const D3DXVECTOR3& p = vertex.position;
        const D3DXVECTOR3& n = vertex.normal;
        const Float4 position = row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
        const Float4 normal = row[0] * n.x + row[1] * n.y + row[2] * n.z;
        // The destination is a locked buffer of any alignment.
        std::memcpy(destination, &position, 3 * sizeof(float));
        std::memcpy(destination + 12, &normal, 3 * sizeof(float));
        std::memcpy(destination + 24, &vertex.textureCoordinates0, 2 * sizeof(float));
        if constexpr (Layout == VertexLayout::PNT2)
            std::memcpy(destination + 32, &vertex.textureCoordinates1, 2 * sizeof(float));
    }
}

}  // namespace

MeshDeformerPtr NewMeshDeformer(const Mesh& mesh, VertexLayout layout) {
    if (MeshIsRigid(mesh)) return nullptr;
    MeshDeformerPtr deformer(new MeshDeformer);
    deformer->mesh = &mesh;
    deformer->layout = layout;
    return deformer;
}

bool DeformVertices(const MeshDeformer& deformer, const MeshBinding& binding, const WorldPose& pose, void* destination,
                    size_t capacity) {
    const Mesh& mesh = *deformer.mesh;
    if (binding.mesh != &mesh || binding.boneIndices.size() != mesh.boneBindings.size()) return false;
    const int32_t boneCount = GetWorldPoseBoneCount(pose);
    for (int32_t bone : binding.boneIndices)
        if (bone < 0 || bone >= boneCount) return false;
    const size_t bytes = size_t{mesh.vertexCount} * GetVertexLayoutSize(deformer.layout);
    if (mesh.vertices.size() != mesh.vertexCount || bytes > capacity || (!destination && bytes > 0)) return false;
    if (mesh.vertexCount == 0) return true;
    // The reader keeps every vertex's bone indices below the bone-binding count.
    const MatrixRows* bones = GatherRows(binding, pose).data();
    auto* out = static_cast<uint8_t*>(destination);
    if (deformer.layout == VertexLayout::PNT2)
        Skin<VertexLayout::PNT2>(mesh.vertices.data(), mesh.vertexCount, bones, out);
    else
        Skin<VertexLayout::PNT332>(mesh.vertices.data(), mesh.vertexCount, bones, out);
    return true;
}

}  // namespace gr
