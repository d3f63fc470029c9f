// Linear-blend skinning: each vertex moved by the weighted sum of up to four bones' composite
// matrices, written in the drawing layout.
#include <cstring>

#include "platform/model/ModelRuntime.h"

namespace gr {
namespace {

// The first three columns of a row-vector matrix, which is all a point or normal needs.
struct Affine {
    float m[12];
};

inline void AddWeighted(Affine& sum, const D3DXMATRIX& matrix, float weight) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) sum.m[row * 3 + column] += matrix.m[row][column] * weight;
}

template <VertexLayout Layout>
void Skin(const Vertex* source, uint32_t vertexCount, const int32_t* boneTable, const D3DXMATRIX* composites,
          uint8_t* destination) {
    constexpr size_t floatCount = GetVertexLayoutSize(Layout) / sizeof(float);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const Vertex& vertex = source[v];
        Affine blend{};
        for (size_t k = 0; k < MaxBoneWeightCount; ++k) {
            const float weight = vertex.boneWeights[k];
            if (weight != 0.0f) AddWeighted(blend, composites[boneTable[vertex.boneIndices[k]]], weight);
        }
        const float* m = blend.m;
        const D3DXVECTOR3& p = vertex.position;
        const D3DXVECTOR3& n = vertex.normal;
        float out[floatCount];
        out[0] = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
        out[1] = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
        out[2] = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
        out[3] = n.x * m[0] + n.y * m[3] + n.z * m[6];
        out[4] = n.x * m[1] + n.y * m[4] + n.z * m[7];
        out[5] = n.x * m[2] + n.y * m[5] + n.z * m[8];
        out[6] = vertex.textureCoordinates0.x;
        out[7] = vertex.textureCoordinates0.y;
        if constexpr (Layout == VertexLayout::PNT2) {
            out[8] = vertex.textureCoordinates1.x;
            out[9] = vertex.textureCoordinates1.y;
        }
        // The destination is a locked buffer of any alignment.
        std::memcpy(destination + v * sizeof(out), out, sizeof(out));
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

bool DeformVertices(const MeshDeformer& deformer, const MeshBinding& binding, const WorldPose& pose,
                    void* destination, size_t capacity) {
    const Mesh& mesh = *deformer.mesh;
    if (binding.mesh != &mesh || binding.boneIndices.size() != mesh.boneBindings.size()) return false;
    const int32_t boneCount = GetWorldPoseBoneCount(pose);
    for (int32_t bone : binding.boneIndices)
        if (bone < 0 || bone >= boneCount) return false;
    const size_t bytes = size_t{mesh.vertexCount} * GetVertexLayoutSize(deformer.layout);
    if (mesh.vertices.size() != mesh.vertexCount || bytes > capacity || (!destination && bytes > 0)) return false;
    if (mesh.vertexCount == 0) return true;
    // The reader keeps every vertex's bone indices below the bone-binding count.
    auto* out = static_cast<uint8_t*>(destination);
    if (deformer.layout == VertexLayout::PNT2)
        Skin<VertexLayout::PNT2>(mesh.vertices.data(), mesh.vertexCount, binding.boneIndices.data(),
                                 pose.composite.data(), out);
    else
        Skin<VertexLayout::PNT332>(mesh.vertices.data(), mesh.vertexCount, binding.boneIndices.data(),
                                   pose.composite.data(), out);
    return true;
}

}  // namespace gr
