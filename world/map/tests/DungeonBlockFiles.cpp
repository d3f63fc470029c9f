/*
 * Builds in memory the model file that the dungeon block tests write and load. It has one skeleton
 * with a single root bone, texture 0 as the light map with material 0 sampling it, and, per block
 * index, a diffuse texture, a diffuse material, a blend material pairing it with material 0, one
 * floor quad and a model drawing that quad. Options pick the count, the quad width and the vertex
 * members each mesh declares.
 */
#include "world/map/tests/DungeonBlockFiles.h"

#include <string>

namespace dungeontest {
namespace {

// Every corner faces +z and is fully bound to bone 0; set 0 stays at the texture's middle, set 1
// takes the given u, v.
gr::Vertex Corner(float x, float y, float u, float v) {
    gr::Vertex vertex;
    vertex.position = D3DXVECTOR3(x, y, 0.0f);
    vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    vertex.textureCoordinates0 = D3DXVECTOR2(0.5f, 0.5f);
    vertex.textureCoordinates1 = D3DXVECTOR2(u, v);
    vertex.boneIndices = {0, 0, 0, 0};
    vertex.boneWeights = {1.0f, 0.0f, 0.0f, 0.0f};
    return vertex;
}

}  // namespace

modeltool::SModelFile BlockFile(const SBlockOptions& options) {
    modeltool::SModelFile file;
    gr::Skeleton skeleton;
    skeleton.name = "block";
    gr::Bone root;
    root.name = "root";
    skeleton.bones = {root};
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    file.textures = {"light.dds"};
    file.materials = {{"Light", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    const float h = options.width / 2;
    for (uint32_t i = 0; i < options.count; ++i) {
        const std::string index = std::to_string(i);
        file.textures.push_back("d" + index + ".dds");
        // Taken before the push, so with material 0 first block i gets diffuse 1 + 2i and blend 2
        // + 2i (i = 1: 3 and 4).
        const uint32_t diffuse = static_cast<uint32_t>(file.materials.size());
        file.materials.push_back({"Diffuse " + index, {}, {{gr::DiffuseColorTexture, i + 1}}, {}});
        file.materials.push_back({"Blend block " + index, {diffuse, 0}, {}, {}});

        // Quads sit 200 apart; with width 100 they leave 100-unit gaps.
        const float x = 200.0f * static_cast<float>(i);
        modeltool::SMesh mesh;
        mesh.name = "floor " + index;
        mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
        if (options.twoSets) mesh.vertexMembers |= gr::TextureCoordinates1Member;
        if (options.skinnedSecond && i == 1) mesh.vertexMembers |= gr::BoneWeightsMember;
        mesh.vertices = {Corner(x - h, -h, 0, 0), Corner(x - h, h, 0, 1), Corner(x + h, -h, 1, 0),
                         Corner(x + h, h, 1, 1)};
        mesh.indices = {0, 1, 2, 2, 1, 3};
        mesh.boneBindings = {{"root", {x - h, -h, 0.0f}, {x + h, h, 0.0f}}};
        // diffuse + 1 is the blend material pushed just above.
        mesh.materials = {diffuse + 1};
        mesh.triangleGroups = {{0, 0, 2}};
        file.meshes.push_back(mesh);
        file.models.push_back({"block " + index, 0, {i}});
    }
    return file;
}

}  // namespace dungeontest
