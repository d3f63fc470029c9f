#pragma once
// Writes model files (docs/model-format.md) for the tests, the fuzz seeds and the converters.
// Elements refer to one another by index, and the writer writes every index and value as it is
// given, so a test can write a file that breaks any rule of the format on purpose.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/model/Model.h"
#include "platform/model/ModelFormat.h"

namespace modeltool {

struct SMaterialTexture {
    uint32_t type = gr::DiffuseColorTexture;
    uint32_t texture = 0;  // index into the file's textures
};

struct SMaterial {
    std::string name;
    std::vector<uint32_t> maps;  // material indices
    std::vector<SMaterialTexture> textures;
    std::vector<gr::ExtendedMember> extendedData;
};

// A mesh; the counts written are those of the vertices and indices.
struct SMesh {
    std::string name;
    uint32_t vertexMembers = gr::PositionMember;
    std::vector<gr::Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<gr::BoneBinding> boneBindings;
    std::vector<uint32_t> materials;  // material indices
    std::vector<gr::TriangleGroup> triangleGroups;
};

struct SModel {
    std::string name;
    uint32_t skeleton = 0;
    std::vector<uint32_t> meshes;
};

struct SModelFile {
    std::vector<std::string> textures;  // file names
    std::vector<SMaterial> materials;
    std::vector<gr::Skeleton> skeletons;
    std::vector<SMesh> meshes;
    std::vector<SModel> models;
    std::vector<gr::Animation> animations;
};

// Where each section's contents (after its tag and size) begin and end in the written bytes.
using TSectionSpans = std::array<std::pair<size_t, size_t>, modelformat::SectionCount>;

std::vector<uint8_t> WriteModelFile(const SModelFile& file, TSectionSpans* sections = nullptr);

// Sets every bone's inverse world matrix from the rest pose: the inverse of the bone's local
// matrix times its parent's world matrix (row vectors). Bones whose parent is not below them
// are left alone.
void ComputeInverseWorldRest(gr::Skeleton& skeleton);

}  // namespace modeltool
