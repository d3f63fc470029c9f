/*
 * Builds the hand-checkable fixtures from small helpers: vertices with a +z normal, skinned copies
 * with up to two weighted bindings, bones placed by position only, and one shared two-triangle
 * index list. Each mesh and animation function returns a fresh value. The file builders join them
 * with the textures, materials and models their indices refer to. The skeleton builders fill in
 * the inverse world matrices before returning.
 */
#include "tools/model/ModelFixtures.h"

#include <cmath>

namespace modeltool::fixtures {
namespace {

// Every vertex gets the +z normal, even in meshes whose member mask leaves normals out.
gr::Vertex MakeVertex(float x, float y, float z, float u, float v) {
    gr::Vertex vertex;
    vertex.position = D3DXVECTOR3(x, y, z);
    vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    vertex.textureCoordinates0 = D3DXVECTOR2(u, v);
    return vertex;
}

// Bone indices select entries of the mesh's bone bindings, not skeleton bones; slots 2 and 3 stay
// zero with zero weight.
gr::Vertex Skinned(gr::Vertex vertex, uint16_t bone0, float weight0, uint16_t bone1 = 0, float weight1 = 0.0f) {
    vertex.boneIndices = {bone0, bone1, 0, 0};
    vertex.boneWeights = {weight0, weight1, 0.0f, 0.0f};
    return vertex;
}

// Only the local position is set; orientation and scale keep gr::Bone's defaults.
gr::Bone MakeBone(const char* name, int32_t parent, float x, float y, float z) {
    gr::Bone bone;
    bone.name = name;
    bone.parentIndex = parent;
    bone.localTransform.position = D3DXVECTOR3(x, y, z);
    return bone;
}

gr::BoneBinding Binding(const char* bone, D3DXVECTOR3 min, D3DXVECTOR3 max) { return {bone, min, max}; }

// Two triangles over four corners, 0-1-2 and 2-1-3, sharing the edge from 1 to 2.
const std::vector<uint16_t> kQuadIndices = {0, 1, 2, 2, 1, 3};

}  // namespace

gr::Skeleton BodySkeleton() {
    gr::Skeleton skeleton;
    skeleton.name = "body";
    skeleton.bones = {MakeBone("root", gr::NoParentBone, 0.0f, 0.0f, 0.0f), MakeBone("arm", 0, 10.0f, 0.0f, 0.0f)};
    // Runs after the bones are placed so the inverse matrices match this rest pose; arm's parent 0
    // is below it, so both bones get one.
    ComputeInverseWorldRest(skeleton);
    return skeleton;
}

SMesh SkinnedQuad() {
    SMesh mesh;
    mesh.name = "quad";
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::BoneWeightsMember;
    // Vertex 2 weighs 0.75 on binding 1 (arm) and 0.25 on binding 0 (root); each vertex's weights
    // add up to 1.
    mesh.vertices = {Skinned(MakeVertex(0.0f, -5.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f),
                     Skinned(MakeVertex(0.0f, 5.0f, 0.0f, 0.0f, 1.0f), 0, 1.0f),
                     Skinned(MakeVertex(20.0f, -5.0f, 0.0f, 1.0f, 0.0f), 1, 0.75f, 0, 0.25f),
                     Skinned(MakeVertex(20.0f, 5.0f, 0.0f, 1.0f, 1.0f), 1, 1.0f)};
    mesh.indices = kQuadIndices;
    // Boxes in each bone's space around the vertices it moves.
    mesh.boneBindings = {Binding("root", {0.0f, -5.0f, 0.0f}, {20.0f, 5.0f, 0.0f}),
                         Binding("arm", {10.0f, -5.0f, 0.0f}, {10.0f, 5.0f, 0.0f})};
    // Material slot 0 is Skin. In the boxes above, arm's vertices at x = 20 lie at x = 10 once
    // arm's 10 along x is taken off. Root's box covers all four vertices because vertex 2 also
    // weighs on root.
    mesh.materials = {0};
    // One group gives slot 0 to triangles 0 and 1, all six indices.
    mesh.triangleGroups = {{0, 0, 2}};
    return mesh;
}

SMesh RigidShield() {
    SMesh mesh;
    mesh.name = "shield";
    // There is no bone-weight member, so the writer drops bone data and the whole mesh follows
    // binding 0, root.
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    mesh.vertices = {MakeVertex(-2.0f, -2.0f, 1.0f, 0.0f, 0.0f), MakeVertex(-2.0f, 2.0f, 1.0f, 0.0f, 1.0f),
                     MakeVertex(2.0f, -2.0f, 1.0f, 1.0f, 0.0f), MakeVertex(2.0f, 2.0f, 1.0f, 1.0f, 1.0f)};
    mesh.indices = kQuadIndices;
    mesh.boneBindings = {Binding("root", {-2.0f, -2.0f, 1.0f}, {2.0f, 2.0f, 1.0f})};
    mesh.materials = {1};
    mesh.triangleGroups = {{0, 0, 2}};
    return mesh;
}

SMesh Pnt2Ground() {
    SMesh mesh;
    mesh.name = "ground";
    mesh.vertexMembers =
        gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::TextureCoordinates1Member;
    // A 100 by 100 square on z = 0.
    mesh.vertices = {MakeVertex(-50.0f, -50.0f, 0.0f, 0.0f, 0.0f), MakeVertex(-50.0f, 50.0f, 0.0f, 0.0f, 1.0f),
                     MakeVertex(50.0f, -50.0f, 0.0f, 1.0f, 0.0f), MakeVertex(50.0f, 50.0f, 0.0f, 1.0f, 1.0f)};
    // The second set tiles the first four times.
    for (gr::Vertex& vertex : mesh.vertices)
        vertex.textureCoordinates1 =
            D3DXVECTOR2(vertex.textureCoordinates0.x * 4.0f, vertex.textureCoordinates0.y * 4.0f);
    // The loop above maps corner (1,1) of the first set to (4,4) in the second.
    mesh.indices = kQuadIndices;
    mesh.boneBindings = {Binding("root", {-50.0f, -50.0f, 0.0f}, {50.0f, 50.0f, 0.0f})};
    // Material 2 is BlendGround.
    mesh.materials = {2};
    mesh.triangleGroups = {{0, 0, 2}};
    return mesh;
}

SMesh DecalWithoutNormals() {
    SMesh mesh;
    mesh.name = "decal";
    // Without the normal member the writer stores no normals for this mesh.
    mesh.vertexMembers = gr::PositionMember | gr::TextureCoordinates0Member;
    mesh.vertices = {MakeVertex(0.0f, -1.0f, 0.5f, 0.0f, 0.0f), MakeVertex(0.0f, 1.0f, 0.5f, 0.0f, 1.0f),
                     MakeVertex(2.0f, -1.0f, 0.5f, 1.0f, 0.0f), MakeVertex(2.0f, 1.0f, 0.5f, 1.0f, 1.0f)};
    // Clears the +z normal that MakeVertex set, so the vertices in memory carry no normal either.
    for (gr::Vertex& vertex : mesh.vertices) vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    mesh.indices = kQuadIndices;
    // Bound to arm, yet its box is the raw vertex extents.
    mesh.boneBindings = {Binding("arm", {0.0f, -1.0f, 0.5f}, {2.0f, 1.0f, 0.5f})};
    // Slot 0 is Cloth (material 1) and slot 1 is Skin (material 0).
    mesh.materials = {1, 0};
    // Triangle 0 uses slot 0; triangle 1's group gives material index 5, past both slots.
    mesh.triangleGroups = {{0, 0, 1}, {5, 1, 1}};
    return mesh;
}

gr::Animation RotateAnimation() {
    const float half = std::sqrt(0.5f);  // sin and cos of 45 degrees: a quarter turn's half angle
    gr::TransformTrack arm;
    arm.name = "arm";
    // One position key holds arm at its rest offset for the whole second.
    arm.positionKeys = {{0.0f, {10.0f, 0.0f, 0.0f}}};
    // Quaternions run x, y, z, w: identity at 0 s, then a quarter turn about +z at 1 s, with z and
    // w both about 0.7071.
    arm.orientationKeys = {{0.0f, {0.0f, 0.0f, 0.0f, 1.0f}}, {1.0f, {0.0f, 0.0f, half, half}}};
    gr::Animation animation;
    animation.name = "rotate";
    animation.duration = 1.0f;
    animation.transformTracks = {arm};
    return animation;
}

gr::Animation WalkAnimation() {
    gr::TransformTrack root;
    root.name = "root";
    // Root lifts 2 along z at mid-stride while moving evenly along y, 50 per half second.
    root.positionKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}, {0.5f, {0.0f, 50.0f, 2.0f}}, {1.0f, {0.0f, 100.0f, 0.0f}}};
    gr::Animation animation;
    animation.name = "walk";
    animation.duration = 1.0f;
    animation.rootMotion = true;
    animation.transformTracks = {root};
    return animation;
}

SModelFile CharacterFile() {
    SModelFile file;
    file.textures = {"skin.dds", "skin_alpha.dds", "cloth.dds", "grass.dds", "rock.dds"};
    // The fields are name, maps, textures and extended data; Skin uses texture 0 as diffuse and
    // texture 1 as opacity.
    SMaterial skin{"Skin", {}, {{gr::DiffuseColorTexture, 0}, {gr::OpacityTexture, 1}}, {{"Two-sided", 1}}};
    SMaterial cloth{"Cloth", {}, {{gr::DiffuseColorTexture, 2}}, {{"Two-sided", 2}}};
    // BlendGround has no textures of its own; its maps 3 and 4 are the Grass and Rock materials
    // further down.
    SMaterial blend{"BlendGround", {3, 4}, {}, {}};
    SMaterial grass{"Grass", {}, {{gr::DiffuseColorTexture, 3}}, {}};
    SMaterial rock{"Rock", {}, {{gr::DiffuseColorTexture, 4}}, {}};
    file.materials = {skin, cloth, blend, grass, rock};
    file.skeletons = {BodySkeleton()};
    file.meshes = {SkinnedQuad(), RigidShield(), Pnt2Ground(), DecalWithoutNormals()};
    // Model "character" uses skeleton 0 and all four meshes.
    file.models = {{"character", 0, {0, 1, 2, 3}}};
    file.animations = {RotateAnimation()};
    return file;
}

SModelFile HairFile() {
    SModelFile file;
    file.textures = {"hair.dds"};
    file.materials = {{"Hair", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    gr::Skeleton skeleton;
    skeleton.name = "hair";
    // With positions only, ponytail sits 5 along z from arm, at (10,0,5) in the rest pose.
    skeleton.bones = {MakeBone("root", gr::NoParentBone, 0.0f, 0.0f, 0.0f), MakeBone("arm", 0, 10.0f, 0.0f, 0.0f),
                      MakeBone("ponytail", 1, 0.0f, 0.0f, 5.0f)};
    ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    SMesh hair;
    hair.name = "hair";
    hair.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::BoneWeightsMember;
    hair.vertices = {Skinned(MakeVertex(10.0f, 0.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f),
                     Skinned(MakeVertex(10.0f, 0.0f, 5.0f, 0.0f, 1.0f), 1, 1.0f),
                     Skinned(MakeVertex(12.0f, 0.0f, 3.0f, 1.0f, 0.0f), 0, 0.5f, 1, 0.5f)};
    // Binding 0 is arm and 1 is ponytail. In arm space, (10,0,0) and (12,0,3) span (0,0,0) to
    // (2,0,3); in ponytail space, (10,0,5) and (12,0,3) span (0,0,-2) to (2,0,0).
    hair.indices = {0, 1, 2};
    hair.boneBindings = {Binding("arm", {0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 3.0f}),
                         Binding("ponytail", {0.0f, 0.0f, -2.0f}, {2.0f, 0.0f, 0.0f})};
    hair.materials = {0};
    hair.triangleGroups = {{0, 0, 1}};
    file.meshes = {hair};
    file.models = {{"hair", 0, {0}}};
    return file;
}

SModelFile MotionFile() {
    SModelFile file;
    // Only animations are filled, so every other section is written with a count of zero.
    file.animations = {WalkAnimation()};
    return file;
}

}  // namespace modeltool::fixtures
