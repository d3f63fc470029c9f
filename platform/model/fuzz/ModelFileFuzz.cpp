// The model file reader: the input is the file. A file that is read is then used as the model
// classes use it: every mesh copied into both vertex layouts and its indices copied, bound to
// its model's skeleton and to every other skeleton of the file (as a hair part binds to the
// body), its materials' textures and members looked up, and its copied sections freed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/model/Model.h"

namespace {

void UseMesh(const gr::Mesh& mesh, const gr::FileInfo& info) {
    std::vector<uint8_t> vertices(size_t{gr::GetMeshVertexCount(mesh)} * gr::PNT2VertexSize);
    gr::CopyMeshVertices(mesh, gr::VertexLayout::PNT332, vertices.data(), vertices.size());
    gr::CopyMeshVertices(mesh, gr::VertexLayout::PNT2, vertices.data(), vertices.size());
    std::vector<uint16_t> indices(gr::GetMeshIndexCount(mesh));
    gr::CopyMeshIndices(mesh, indices.data(), indices.size() * sizeof(uint16_t));
    for (std::string_view member : gr::GetMeshVertexType(mesh)) (void)member;

    // What skinning and drawing will index with: vertex bone indices into the binding table,
    // group triangles into the indices.
    volatile uint32_t sink = 0;
    for (const gr::Skeleton& skeleton : info.skeletons) {
        std::string error;
        const auto binding = gr::NewMeshBinding(mesh, skeleton, error);
        if (!binding) continue;
        const int32_t* bones = gr::GetMeshBindingToBoneIndices(*binding);
        if (const gr::Vertex* source = gr::GetMeshVertices(mesh))
            for (uint32_t v = 0; v < gr::GetMeshVertexCount(mesh); ++v)
                for (uint16_t index : source[v].boneIndices)
                    sink = sink + static_cast<uint32_t>(skeleton.bones[bones[index]].parentIndex);
    }
    const gr::TriangleGroup* groups = gr::GetMeshTriangleGroups(mesh);
    for (uint32_t g = 0; g < gr::GetMeshTriangleGroupCount(mesh); ++g)
        for (uint32_t i = groups[g].triFirst * 3; i < (groups[g].triFirst + groups[g].triCount) * 3; ++i)
            sink = sink + indices[i];
    for (const gr::MaterialBinding& binding : mesh.materialBindings) {
        for (const gr::MaterialMap& map : binding.material->maps)
            if (const gr::Texture* texture = gr::GetMaterialTextureByType(*map.material, gr::DiffuseColorTexture))
                sink = sink + static_cast<uint32_t>(texture->fromFileName.size());
        if (const gr::ExtendedMember* member = gr::FindMatchingMember(*binding.material, "Two-sided"))
            sink = sink + static_cast<uint32_t>(member->value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::unique_ptr<gr::File> file = gr::ReadEntireFileFromMemory(data, size, error);
    if (!file) return 0;
    const gr::FileInfo& info = *gr::GetFileInfo(*file);
    for (const gr::Model& model : info.models) {
        int32_t bone = 0;
        gr::FindBoneByName(*model.skeleton, "root", bone);
        for (const gr::ModelMeshBinding& binding : model.meshBindings) UseMesh(*binding.mesh, info);
    }
    for (uint32_t section = 0; section <= gr::StandardTextureSection; ++section) gr::FreeFileSection(*file, section);
    for (const gr::Mesh& mesh : info.meshes) UseMesh(mesh, info);
    return 0;
}
