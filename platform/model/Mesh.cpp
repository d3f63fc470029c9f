// Mesh queries, the copies into the drawing layouts, and mesh bindings.
#include <cstring>

#include "platform/model/Model.h"

namespace gr {
namespace {

// Copies count floats with memcpy, so the destination needs no alignment, and returns the byte
// just past them; chained calls fill one vertex field after the next.
uint8_t* PutFloats(uint8_t* out, const float* values, size_t count) {
    std::memcpy(out, values, count * sizeof(float));
    return out + count * sizeof(float);
}

// Both copies refuse freed data and destinations too small for all of it.
bool CanCopy(size_t held, size_t count, size_t bytes, size_t capacity, const void* destination) {
    // held differs from count once the data was freed (held 0, count above 0), and a null
    // destination passes only when nothing is to be written. For example, 100 vertices in PNT2
    // need 4000 bytes of capacity.
    return held == count && bytes <= capacity && (destination || bytes == 0);
}

}  // namespace

// Rigid means the BoneWeights bit is clear: members 0x7 give a rigid mesh, 0x17 a skinned one.
bool MeshIsRigid(const Mesh& mesh) { return (mesh.vertexMembers & BoneWeightsMember) == 0; }
uint32_t GetMeshVertexCount(const Mesh& mesh) { return mesh.vertexCount; }
uint32_t GetMeshIndexCount(const Mesh& mesh) { return mesh.indexCount; }
uint32_t GetMeshTriangleGroupCount(const Mesh& mesh) { return static_cast<uint32_t>(mesh.triangleGroups.size()); }
const TriangleGroup* GetMeshTriangleGroups(const Mesh& mesh) { return mesh.triangleGroups.data(); }

// Null rather than data() of an empty vector, both for a mesh without vertices and for one whose
// vertices were freed.
const Vertex* GetMeshVertices(const Mesh& mesh) { return mesh.vertices.empty() ? nullptr : mesh.vertices.data(); }

// The table fixes the order of the names. The one BoneWeights bit adds two names, BoneWeights and
// BoneIndices, so all five bits fill the six slots exactly.
VertexType GetMeshVertexType(const Mesh& mesh) {
    static constexpr struct {
        uint32_t member;
        std::string_view name;
    } kOrder[] = {{PositionMember, "Position"},
                  {BoneWeightsMember, "BoneWeights"},
                  {BoneWeightsMember, "BoneIndices"},
                  {NormalMember, "Normal"},
                  {TextureCoordinates0Member, "TextureCoordinates0"},
                  {TextureCoordinates1Member, "TextureCoordinates1"}};
    VertexType type;
    for (const auto& entry : kOrder)
        if (mesh.vertexMembers & entry.member) type.memberNames[type.memberCount++] = entry.name;
    return type;
}

bool CopyMeshVertices(const Mesh& mesh, VertexLayout layout, void* destination, size_t capacity) {
    const size_t stride = GetVertexLayoutSize(layout);
    // The count is widened to size_t before it is multiplied by the stride, 32 or 40 bytes.
    if (!CanCopy(mesh.vertices.size(), mesh.vertexCount, size_t{mesh.vertexCount} * stride, capacity, destination))
        return false;
    const uint32_t members = mesh.vertexMembers;
    // Stands in for any member the mesh lacks; normals take three of its floats, texture
    // coordinates two.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    auto* out = static_cast<uint8_t*>(destination);
    // Fields land at bytes 0, 12 and 24, plus 32 in PNT2, matching the stride. CanCopy has already
    // tied the vector's size to vertexCount.
    for (const Vertex& vertex : mesh.vertices) {
        // Position is written unconditionally, since the reader refuses meshes without it.
        out = PutFloats(out, &vertex.position.x, 3);
        out = PutFloats(out, (members & NormalMember) ? &vertex.normal.x : zero, 3);
        out = PutFloats(out, (members & TextureCoordinates0Member) ? &vertex.textureCoordinates0.x : zero, 2);
        if (layout == VertexLayout::PNT2)
            out = PutFloats(out, (members & TextureCoordinates1Member) ? &vertex.textureCoordinates1.x : zero, 2);
    }
    return true;
}

bool CopyMeshIndices(const Mesh& mesh, void* destination, size_t capacity) {
    // Two bytes per index: 300 indices need 600 bytes.
    const size_t bytes = size_t{mesh.indexCount} * sizeof(uint16_t);
    if (!CanCopy(mesh.indices.size(), mesh.indexCount, bytes, capacity, destination)) return false;
    // memcpy is skipped when there is nothing to copy, so a null destination or empty index vector
    // never reaches it.
    if (bytes > 0) std::memcpy(destination, mesh.indices.data(), bytes);
    return true;
}

// Bone bindings are resolved in order, so boneIndices parallels mesh.boneBindings; DeformVertices
// refuses a binding whose sizes differ.
std::unique_ptr<MeshBinding> NewMeshBinding(const Mesh& mesh, const Skeleton& skeleton, std::string& error) {
    if (mesh.boneBindings.empty()) {
        error = "the mesh has no bone bindings";
        return nullptr;
    }
    if (skeleton.bones.empty()) {
        error = "the skeleton has no bones";
        return nullptr;
    }
    auto binding = std::make_unique<MeshBinding>();
    binding->mesh = &mesh;
    binding->skeleton = &skeleton;
    binding->boneIndices.reserve(mesh.boneBindings.size());
    for (const BoneBinding& bone : mesh.boneBindings) {
        int32_t index = 0;
        if (!FindBoneByName(skeleton, bone.boneName, index)) {
            // FindBoneByName leaves the index unwritten when no bone matches, so bone 0 is set
            // here; the binding is still returned, with the name recorded.
            index = 0;
            binding->missingBoneNames.push_back(bone.boneName);
        }
        binding->boneIndices.push_back(index);
    }
    return binding;
}

// One skeleton index per bone binding; NewMeshBinding refuses meshes without bone bindings, so
// this array is never empty.
const int32_t* GetMeshBindingToBoneIndices(const MeshBinding& binding) { return binding.boneIndices.data(); }

}  // namespace gr
