// The model file reader: the input is the file. A file that is read is then used as the model
// classes use it: every mesh copied into both vertex layouts and its indices copied, bound to
// its model's skeleton and to every other skeleton of the file (as a hair part binds to the
// body), its materials' textures and members looked up, and its copied sections freed. Every
// model is also instantiated and animated as the model instances do: every animation of the file
// played on it (looping, once, eased, at odd speeds), sampled at a few clocks under an offset,
// its root motion taken, and its skinned meshes deformed into both layouts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"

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

void Animate(const gr::Model& model, const gr::FileInfo& info) {
    const gr::ModelInstancePtr instance = gr::InstantiateModel(model);
    const int32_t boneCount = static_cast<int32_t>(model.skeleton->bones.size());
    const gr::LocalPosePtr local = gr::NewLocalPose(boneCount);
    const gr::WorldPosePtr pose = gr::NewWorldPose(boneCount);
    float speed = 1.0f;
    for (const gr::Animation& animation : info.animations) {
        const gr::Control control = gr::PlayControlledAnimation(-0.3f, animation, *instance);
        gr::SetControlSpeed(control, speed);
        gr::SetControlLoopCount(control, static_cast<int32_t>(animation.transformTracks.size() % 3));
        gr::SetControlEaseIn(control, true);
        gr::SetControlEaseInCurve(control, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f);
        speed = -speed * 1.5f;
    }
    D3DXMATRIX offset, matrix;
    D3DXMatrixRotationZ(&offset, 0.5f);
    D3DXMatrixIdentity(&matrix);
    std::vector<std::pair<gr::MeshDeformerPtr, std::unique_ptr<gr::MeshBinding>>> skins;
    for (const gr::ModelMeshBinding& binding : model.meshBindings) {
        std::string error;
        for (gr::VertexLayout layout : {gr::VertexLayout::PNT332, gr::VertexLayout::PNT2})
            if (gr::MeshDeformerPtr deformer = gr::NewMeshDeformer(*binding.mesh, layout))
                skins.emplace_back(std::move(deformer), gr::NewMeshBinding(*binding.mesh, *model.skeleton, error));
    }
    std::vector<uint8_t> vertices;
    for (float clock : {0.0f, 0.25f, 1.0f, 7.5f, -2.0f}) {
        gr::SetModelClock(*instance, clock);
        gr::SampleModelAnimationsAccelerated(*instance, boneCount, &offset, *local, *pose);
        gr::UpdateModelMatrix(*instance, 0.5f, matrix, matrix);
        for (const auto& [deformer, binding] : skins) {
            if (!binding) continue;
            vertices.resize(size_t{binding->mesh->vertexCount} * gr::PNT2VertexSize);
            gr::DeformVertices(*deformer, *binding, *pose, vertices.data(), vertices.size());
        }
        gr::FreeCompletedModelControls(*instance);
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
        Animate(model, info);
    }
    for (uint32_t section = 0; section <= gr::StandardTextureSection; ++section) gr::FreeFileSection(*file, section);
    for (const gr::Mesh& mesh : info.meshes) UseMesh(mesh, info);
    return 0;
}
