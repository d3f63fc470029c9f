#pragma once
// The skeletal model runtime's data side: files of our own binary model format (written by
// tools/model, described in docs/model-format.md), read under the data's ".gr2" names.
// Kept: a file read whole from memory into data of its own; its textures, materials, skeletons,
// meshes, models and animations under the names the model classes call; bone lookup by name;
// rigid and skinned meshes; vertex copies into the 32-byte PNT and 40-byte PNT2 layouts with
// missing members zero; 16-bit index copies; mesh bindings that resolve a mesh's bone names
// against any skeleton; materials with maps, textures by type and integer extended members;
// freeing the file sections whose contents the caller has copied.
// Validated: every count, index and reference of a file before any of it is used; a file that
// breaks a rule is refused whole and the reason goes back to the caller. Never kept: a log of
// its own, pointers into the caller's bytes, any other file format, type reflection beyond
// integer extended members. Names of bones and extended members compare without regard to ASCII
// letter case. Matrices are platform/d3d8's D3DX matrices (row vectors).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"

namespace gr {

// ---------------------------------------------------------------------------------------------
// Skeletons

// A bone's transform relative to its parent: scale, then rotation, then translation.
struct Transform {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
};

// The matrix of a transform: scaling x rotation x translation.
void BuildCompositeTransform4x4(const Transform& transform, D3DXMATRIX* matrix);

constexpr int32_t NoParentBone = -1;

struct Bone {
    std::string name;
    int32_t parentIndex = NoParentBone;  // below the bone's own index, or NoParentBone for a root
    Transform localTransform;            // the rest pose
    D3DXMATRIX inverseWorld4x4{};        // inverse of the bone's world matrix in the bind pose
};

struct Skeleton {
    std::string name;
    std::vector<Bone> bones;  // a file's skeletons have at least one
};

// The index of the first bone of the name; false when the skeleton has none.
bool FindBoneByName(const Skeleton& skeleton, std::string_view name, int32_t& index);

// ---------------------------------------------------------------------------------------------
// Textures and materials

struct Texture {
    std::string fromFileName;  // as the converting tool stored it; the caller resolves folders
};

// Texture types of a material's textures (other values are kept and never asked for).
enum MaterialTextureType : uint32_t {
    DiffuseColorTexture = 2,
    OpacityTexture = 5,
};

struct Material;

struct MaterialMap {
    const Material* material = nullptr;  // any material of the same file, never null
};

struct MaterialTexture {
    uint32_t type = 0;
    const Texture* texture = nullptr;  // never null
};

struct ExtendedMember {
    std::string name;
    int32_t value = 0;
};

struct Material {
    std::string name;
    std::vector<MaterialMap> maps;
    std::vector<MaterialTexture> textures;
    std::vector<ExtendedMember> extendedData;  // integer members such as "Two-sided"
};

// The material's first texture of the type; null when it has none.
const Texture* GetMaterialTextureByType(const Material& material, uint32_t type);
// The material's first extended member of the name; null when it has none.
const ExtendedMember* FindMatchingMember(const Material& material, std::string_view name);

// ---------------------------------------------------------------------------------------------
// Meshes

// The members a mesh's vertices carry. Position is always there; BoneWeights (four bone indices
// into the mesh's bone bindings and four weights) makes a mesh skinned, its absence rigid.
enum VertexMember : uint32_t {
    PositionMember = 0x1,
    NormalMember = 0x2,
    TextureCoordinates0Member = 0x4,
    TextureCoordinates1Member = 0x8,
    BoneWeightsMember = 0x10,
};
constexpr uint32_t AllVertexMembers = 0x1f;
constexpr size_t MaxBoneWeightCount = 4;

// A source vertex; members the mesh lacks are zero.
struct Vertex {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
    D3DXVECTOR2 textureCoordinates0{0.0f, 0.0f};
    D3DXVECTOR2 textureCoordinates1{0.0f, 0.0f};
    std::array<uint16_t, MaxBoneWeightCount> boneIndices{};  // below the mesh's bone-binding count
    std::array<float, MaxBoneWeightCount> boneWeights{};
};

// The names of a mesh's vertex members in their order, among "Position", "BoneWeights",
// "BoneIndices", "Normal", "TextureCoordinates0" and "TextureCoordinates1".
struct VertexType {
    std::array<std::string_view, 6> memberNames{};
    size_t memberCount = 0;

    const std::string_view* begin() const { return memberNames.data(); }
    const std::string_view* end() const { return memberNames.data() + memberCount; }
};

// The layouts vertices are copied into: position, normal and texture coordinates as floats, with
// a second coordinate pair in PNT2.
enum class VertexLayout { PNT332, PNT2 };
constexpr size_t PNT332VertexSize = 32;
constexpr size_t PNT2VertexSize = 40;
constexpr size_t GetVertexLayoutSize(VertexLayout layout) {
    return layout == VertexLayout::PNT2 ? PNT2VertexSize : PNT332VertexSize;
}

// A bone the mesh depends on, by name, with the box its vertices fill in that bone's space.
struct BoneBinding {
    std::string boneName;
    D3DXVECTOR3 OBBMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 OBBMax{0.0f, 0.0f, 0.0f};
};

struct MaterialBinding {
    const Material* material = nullptr;  // never null
};

// Triangles triFirst .. triFirst + triCount - 1 of the mesh's indices; the material index is
// the data's own and may lie outside the material bindings (the caller decides what that means).
struct TriangleGroup {
    int32_t materialIndex = 0;
    uint32_t triFirst = 0;
    uint32_t triCount = 0;
};

struct Mesh {
    std::string name;
    uint32_t vertexMembers = PositionMember;  // VertexMember bits
    uint32_t vertexCount = 0;                 // at most 65536: indices are 16 bits
    uint32_t indexCount = 0;                  // three per triangle
    std::vector<Vertex> vertices;             // vertexCount of them, none once their section is freed
    std::vector<uint16_t> indices;            // indexCount of them, none once their section is freed
    std::vector<BoneBinding> boneBindings;    // at least one: a rigid mesh rides on the first
    std::vector<MaterialBinding> materialBindings;
    std::vector<TriangleGroup> triangleGroups;  // inside the indices
};

bool MeshIsRigid(const Mesh& mesh);
uint32_t GetMeshVertexCount(const Mesh& mesh);
uint32_t GetMeshIndexCount(const Mesh& mesh);
uint32_t GetMeshTriangleGroupCount(const Mesh& mesh);
const TriangleGroup* GetMeshTriangleGroups(const Mesh& mesh);
VertexType GetMeshVertexType(const Mesh& mesh);
// The source vertices (what skinning reads); null when the mesh has none or they were freed.
const Vertex* GetMeshVertices(const Mesh& mesh);

// Writes the vertices in the layout, members the mesh lacks as zero, to a destination of
// capacity bytes; false (nothing written) when it is too small or the vertices were freed.
bool CopyMeshVertices(const Mesh& mesh, VertexLayout layout, void* destination, size_t capacity);
// Writes the indices as 16-bit values; false as above.
bool CopyMeshIndices(const Mesh& mesh, void* destination, size_t capacity);

// ---------------------------------------------------------------------------------------------
// Mesh bindings: a mesh's bone bindings resolved against a skeleton, its own or another one
// (a hair mesh bound to the body's skeleton).

struct MeshBinding {
    const Mesh* mesh = nullptr;
    const Skeleton* skeleton = nullptr;
    std::vector<int32_t> boneIndices;           // per bone binding, an index into the skeleton
    std::vector<std::string> missingBoneNames;  // names the skeleton lacks; each maps to bone 0
};

// Null, with the reason, when the mesh has no bone bindings or the skeleton no bones (neither
// comes out of a file).
std::unique_ptr<MeshBinding> NewMeshBinding(const Mesh& mesh, const Skeleton& skeleton, std::string& error);
const int32_t* GetMeshBindingToBoneIndices(const MeshBinding& binding);

// ---------------------------------------------------------------------------------------------
// Models and animations

struct ModelMeshBinding {
    const Mesh* mesh = nullptr;  // never null
};

struct Model {
    std::string name;
    const Skeleton* skeleton = nullptr;  // never null
    std::vector<ModelMeshBinding> meshBindings;
};

struct VectorKey {
    float time = 0.0f;  // seconds
    D3DXVECTOR3 value{0.0f, 0.0f, 0.0f};
};

struct QuaternionKey {
    float time = 0.0f;
    D3DXQUATERNION value{0.0f, 0.0f, 0.0f, 1.0f};
};

// The keys of one bone, found by the bone's name in whatever skeleton plays the animation. A
// track without keys of a kind leaves that part of the bone at its rest value. Key times are
// finite and never decrease.
struct TransformTrack {
    std::string name;
    std::vector<VectorKey> positionKeys;
    std::vector<QuaternionKey> orientationKeys;
    std::vector<VectorKey> scaleKeys;
};

struct Animation {
    std::string name;
    float duration = 0.0f;    // seconds, finite, not negative
    bool rootMotion = false;  // the root bone's ground-plane movement moves the instance
    std::vector<TransformTrack> transformTracks;
};

// ---------------------------------------------------------------------------------------------
// Files

// Everything a file holds. Its elements point at one another, so it is never copied.
struct FileInfo {
    FileInfo() = default;
    FileInfo(const FileInfo&) = delete;
    FileInfo& operator=(const FileInfo&) = delete;
    FileInfo(FileInfo&&) = default;
    FileInfo& operator=(FileInfo&&) = default;

    std::vector<Texture> textures;
    std::vector<Material> materials;
    std::vector<Skeleton> skeletons;
    std::vector<Mesh> meshes;
    std::vector<Model> models;
    std::vector<Animation> animations;
};

struct File {
    FileInfo info;
};

// Reads a whole file image; the file keeps nothing of the caller's bytes. Null with the reason
// when any part of it breaks the format.
std::unique_ptr<File> ReadEntireFileFromMemory(const void* data, size_t size, std::string& error);
const FileInfo* GetFileInfo(const File& file);

// The parts of a file whose contents a caller copies away after building its buffers.
enum FileSection : uint32_t {
    StandardRigidVertexSection = 1,
    StandardRigidIndexSection = 2,
    StandardDeformableVertexSection = 3,
    StandardDeformableIndexSection = 4,
    StandardTextureSection = 5,
};

// Frees the rigid meshes' vertices (1), the rigid meshes' indices (2) or the skinned meshes'
// indices (4); texture data (5) is never held, so there is nothing to free. Counts, bone
// bindings, materials and triangle groups stay. The skinned meshes' vertices (3), which
// skinning reads every frame, and unknown sections are never freed: false.
bool FreeFileSection(File& file, uint32_t section);

}  // namespace gr
