#pragma once
// The layout of a model file, shared by the reader and the writer (tools/model); the whole
// format, field by field, is in docs/model-format.md. All fields are little-endian.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/model/Model.h"

namespace modelformat {

constexpr std::array<uint8_t, 4> kMagic = {'T', '2', 'M', 'D'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 8;         // magic, version
constexpr size_t kSectionHeaderSize = 8;  // tag, byte size

constexpr uint32_t MakeTag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// The sections, each present once, in this order.
enum Section : size_t { Strings, Textures, Materials, Skeletons, Meshes, Models, Animations, SectionCount };
constexpr std::array<uint32_t, SectionCount> kSectionTags = {
    MakeTag('S', 'T', 'R', 'S'), MakeTag('T', 'E', 'X', 'S'), MakeTag('M', 'A', 'T', 'S'), MakeTag('S', 'K', 'E', 'L'),
    MakeTag('M', 'E', 'S', 'H'), MakeTag('M', 'O', 'D', 'L'), MakeTag('A', 'N', 'I', 'M')};
constexpr std::array<const char*, SectionCount> kSectionNames = {"strings", "textures", "materials", "skeletons",
                                                                 "meshes",  "models",   "animations"};

constexpr uint32_t kMaxMeshVertices = 65536;
constexpr uint32_t kAnimationRootMotion = 0x1;
constexpr uint32_t kAllAnimationFlags = kAnimationRootMotion;

// The smallest record of each kind (with every count in it 0), so a count can be checked
// against the bytes left before anything is sized by it.
constexpr size_t kStringSize = 4;            // length
constexpr size_t kTextureSize = 4;           // file name
constexpr size_t kMaterialSize = 16;         // name, map, texture and extended-member counts
constexpr size_t kMaterialMapSize = 4;       // material
constexpr size_t kMaterialTextureSize = 8;   // type, texture
constexpr size_t kExtendedMemberSize = 8;    // name, value
constexpr size_t kSkeletonSize = 8;          // name, bone count
constexpr size_t kBoneSize = 112;            // name, parent, position, orientation, scale, inverse world
constexpr size_t kMeshSize = 28;             // name, members, and five counts
constexpr size_t kIndexSize = 2;             // uint16
constexpr size_t kBoneBindingSize = 28;      // bone name, box minimum, box maximum
constexpr size_t kMaterialBindingSize = 4;   // material
constexpr size_t kTriangleGroupSize = 12;    // material index, first triangle, triangle count
constexpr size_t kModelSize = 12;            // name, skeleton, mesh-binding count
constexpr size_t kModelMeshBindingSize = 4;  // mesh
constexpr size_t kAnimationSize = 16;        // name, duration, flags, track count
constexpr size_t kTransformTrackSize = 16;   // name, three key counts
constexpr size_t kVectorKeySize = 16;        // time, x, y, z
constexpr size_t kQuaternionKeySize = 20;    // time, x, y, z, w

// The bytes one vertex takes: its members in the order position, normal, texture coordinates 0,
// texture coordinates 1, then four uint16 bone indices and four float weights.
constexpr size_t VertexSize(uint32_t members) {
    return ((members & gr::PositionMember) ? 12 : 0) + ((members & gr::NormalMember) ? 12 : 0) +
           ((members & gr::TextureCoordinates0Member) ? 8 : 0) + ((members & gr::TextureCoordinates1Member) ? 8 : 0) +
           ((members & gr::BoneWeightsMember) ? 24 : 0);
}

}  // namespace modelformat
