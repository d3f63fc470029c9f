/*
 * Checks that model files written by the tool-side writer read back through the library unchanged,
 * and that the reader refuses bad input. ExpectSameFile walks every section of a read FileInfo
 * against the SModelFile it was written from. It turns the reader's pointers back into indices
 * with IndexIn and compares floats bit for bit with Same. The tests use it for round trips of
 * three fixtures and for a read whose source bytes are wiped afterwards. They also feed in corrupt
 * and truncated files that must fail with an error, and free file sections after a read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/model/Model.h"
#include "platform/model/tests/ModelTestSupport.h"
#include "tools/model/ModelCorruptions.h"
#include "tools/model/ModelFixtures.h"
#include "tools/model/ModelWriter.h"

namespace {

using modeltest::ReadWritten;
using namespace modeltool;

// Bit-exact comparisons: floats pass through the file unchanged.
bool Same(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }
// memcmp compares bit patterns, so -0 and +0 differ and a NaN matches only an identical NaN, which
// == would not give.
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return Same(&a, &b, sizeof a); }
bool Same(const D3DXQUATERNION& a, const D3DXQUATERNION& b) { return Same(&a, &b, sizeof a); }

// Turns a pointer back into the index the writer stored. item must point into items for the result
// to mean anything.
template <typename T>
size_t IndexIn(const std::vector<T>& items, const T* item) {
    return static_cast<size_t>(item - items.data());
}

// ASSERT_EQ here returns from this helper only: a size mismatch skips the key loop, but the
// caller's other checks still run.
void ExpectVectorKeys(const std::vector<gr::VectorKey>& read, const std::vector<gr::VectorKey>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].time, written[k].time);
        EXPECT_TRUE(Same(read[k].value, written[k].value)) << k;
    }
}

// Compares in a fixed order: textures, materials, skeletons, meshes, models, animations. Each
// ASSERT on a count returns from the whole function, so a count mismatch also skips every later
// section.
void ExpectSameFile(const gr::FileInfo& info, const SModelFile& written) {
    ASSERT_EQ(info.textures.size(), written.textures.size());
    // The reader knows each texture by the file name that was written.
    for (size_t i = 0; i < info.textures.size(); ++i) EXPECT_EQ(info.textures[i].fromFileName, written.textures[i]);

    ASSERT_EQ(info.materials.size(), written.materials.size());
    for (size_t i = 0; i < info.materials.size(); ++i) {
        // SCOPED_TRACE labels every failure inside this block with the material's index.
        SCOPED_TRACE("material " + std::to_string(i));
        const gr::Material& material = info.materials[i];
        const SMaterial& expected = written.materials[i];
        EXPECT_EQ(material.name, expected.name);
        ASSERT_EQ(material.maps.size(), expected.maps.size());
        for (size_t m = 0; m < material.maps.size(); ++m)
            EXPECT_EQ(IndexIn(info.materials, material.maps[m].material), expected.maps[m]);
        ASSERT_EQ(material.textures.size(), expected.textures.size());
        for (size_t t = 0; t < material.textures.size(); ++t) {
            EXPECT_EQ(material.textures[t].type, expected.textures[t].type);
            EXPECT_EQ(IndexIn(info.textures, material.textures[t].texture), expected.textures[t].texture);
        }
        ASSERT_EQ(material.extendedData.size(), expected.extendedData.size());
        for (size_t e = 0; e < material.extendedData.size(); ++e) {
            EXPECT_EQ(material.extendedData[e].name, expected.extendedData[e].name);
            EXPECT_EQ(material.extendedData[e].value, expected.extendedData[e].value);
        }
    }

    ASSERT_EQ(info.skeletons.size(), written.skeletons.size());
    for (size_t i = 0; i < info.skeletons.size(); ++i) {
        const gr::Skeleton& skeleton = info.skeletons[i];
        EXPECT_EQ(skeleton.name, written.skeletons[i].name);
        ASSERT_EQ(skeleton.bones.size(), written.skeletons[i].bones.size());
        for (size_t b = 0; b < skeleton.bones.size(); ++b) {
            SCOPED_TRACE("bone " + std::to_string(b));
            const gr::Bone& bone = skeleton.bones[b];
            const gr::Bone& expected = written.skeletons[i].bones[b];
            EXPECT_EQ(bone.name, expected.name);
            EXPECT_EQ(bone.parentIndex, expected.parentIndex);
            EXPECT_TRUE(Same(bone.localTransform.position, expected.localTransform.position));
            EXPECT_TRUE(Same(bone.localTransform.orientation, expected.localTransform.orientation));
            EXPECT_TRUE(Same(bone.localTransform.scale, expected.localTransform.scale));
            // The matrix is compared with ==, element by element as floats, unlike the bit-exact
            // transform parts above.
            EXPECT_EQ(bone.inverseWorld4x4, expected.inverseWorld4x4);
        }
    }

    ASSERT_EQ(info.meshes.size(), written.meshes.size());
    for (size_t i = 0; i < info.meshes.size(); ++i) {
        SCOPED_TRACE("mesh " + std::to_string(i));
        const gr::Mesh& mesh = info.meshes[i];
        const SMesh& expected = written.meshes[i];
        EXPECT_EQ(mesh.name, expected.name);
        EXPECT_EQ(mesh.vertexMembers, expected.vertexMembers);
        // The count is checked before the loop reads mesh.vertices by index, so a short array
        // stops the checks here instead of being overrun.
        ASSERT_EQ(gr::GetMeshVertexCount(mesh), expected.vertices.size());
        for (size_t v = 0; v < expected.vertices.size(); ++v) {
            const gr::Vertex& vertex = mesh.vertices[v];
            const gr::Vertex& source = expected.vertices[v];
            EXPECT_TRUE(Same(vertex.position, source.position)) << v;
            EXPECT_TRUE(Same(vertex.normal, source.normal)) << v;
            // Eight bytes: the two floats of one coordinate set.
            EXPECT_TRUE(Same(&vertex.textureCoordinates0, &source.textureCoordinates0, 8)) << v;
            EXPECT_TRUE(Same(&vertex.textureCoordinates1, &source.textureCoordinates1, 8)) << v;
            EXPECT_EQ(vertex.boneIndices, source.boneIndices) << v;
            EXPECT_EQ(vertex.boneWeights, source.boneWeights) << v;
        }
        EXPECT_EQ(gr::GetMeshIndexCount(mesh), expected.indices.size());
        EXPECT_EQ(mesh.indices, expected.indices);
        ASSERT_EQ(mesh.boneBindings.size(), expected.boneBindings.size());
        for (size_t b = 0; b < mesh.boneBindings.size(); ++b) {
            EXPECT_EQ(mesh.boneBindings[b].boneName, expected.boneBindings[b].boneName);
            EXPECT_TRUE(Same(mesh.boneBindings[b].OBBMin, expected.boneBindings[b].OBBMin));
            EXPECT_TRUE(Same(mesh.boneBindings[b].OBBMax, expected.boneBindings[b].OBBMax));
        }
        ASSERT_EQ(mesh.materialBindings.size(), expected.materials.size());
        for (size_t m = 0; m < mesh.materialBindings.size(); ++m)
            EXPECT_EQ(IndexIn(info.materials, mesh.materialBindings[m].material), expected.materials[m]);
        ASSERT_EQ(gr::GetMeshTriangleGroupCount(mesh), expected.triangleGroups.size());
        for (size_t g = 0; g < expected.triangleGroups.size(); ++g) {
            // Groups are read through the accessor; the ASSERT above makes the expected count a
            // safe bound for g.
            const gr::TriangleGroup& group = gr::GetMeshTriangleGroups(mesh)[g];
            EXPECT_EQ(group.materialIndex, expected.triangleGroups[g].materialIndex);
            EXPECT_EQ(group.triFirst, expected.triangleGroups[g].triFirst);
            EXPECT_EQ(group.triCount, expected.triangleGroups[g].triCount);
        }
    }

    ASSERT_EQ(info.models.size(), written.models.size());
    for (size_t i = 0; i < info.models.size(); ++i) {
        const gr::Model& model = info.models[i];
        EXPECT_EQ(model.name, written.models[i].name);
        // The model's skeleton pointer must land at the skeleton index that was written.
        EXPECT_EQ(IndexIn(info.skeletons, model.skeleton), written.models[i].skeleton);
        ASSERT_EQ(model.meshBindings.size(), written.models[i].meshes.size());
        for (size_t m = 0; m < model.meshBindings.size(); ++m)
            EXPECT_EQ(IndexIn(info.meshes, model.meshBindings[m].mesh), written.models[i].meshes[m]);
    }

    ASSERT_EQ(info.animations.size(), written.animations.size());
    for (size_t i = 0; i < info.animations.size(); ++i) {
        SCOPED_TRACE("animation " + std::to_string(i));
        const gr::Animation& animation = info.animations[i];
        const gr::Animation& expected = written.animations[i];
        EXPECT_EQ(animation.name, expected.name);
        EXPECT_EQ(animation.duration, expected.duration);
        EXPECT_EQ(animation.rootMotion, expected.rootMotion);
        ASSERT_EQ(animation.transformTracks.size(), expected.transformTracks.size());
        for (size_t t = 0; t < animation.transformTracks.size(); ++t) {
            const gr::TransformTrack& track = animation.transformTracks[t];
            const gr::TransformTrack& source = expected.transformTracks[t];
            EXPECT_EQ(track.name, source.name);
            ExpectVectorKeys(track.positionKeys, source.positionKeys);
            // Orientation keys hold quaternions, so they are checked here rather than through
            // ExpectVectorKeys.
            ASSERT_EQ(track.orientationKeys.size(), source.orientationKeys.size());
            for (size_t k = 0; k < track.orientationKeys.size(); ++k) {
                EXPECT_EQ(track.orientationKeys[k].time, source.orientationKeys[k].time);
                EXPECT_TRUE(Same(track.orientationKeys[k].value, source.orientationKeys[k].value));
            }
            ExpectVectorKeys(track.scaleKeys, source.scaleKeys);
        }
    }
}

TEST(ModelFileTest, EveryElementOfTheFixturesComesBackAsWritten) {
    // Each fixture goes through the writer and back through the reader by way of ReadWritten.
    for (const SModelFile& written : {fixtures::CharacterFile(), fixtures::HairFile(), fixtures::MotionFile()}) {
        const auto file = ReadWritten(written);
        ASSERT_TRUE(file);
        ExpectSameFile(*gr::GetFileInfo(*file), written);
    }
}

TEST(ModelFileTest, AMotionFileHoldsAnimationsOnly) {
    const auto file = ReadWritten(fixtures::MotionFile());
    ASSERT_TRUE(file);
    const gr::FileInfo& info = *gr::GetFileInfo(*file);
    // The motion fixture has no skeleton or model, only the one animation.
    EXPECT_TRUE(info.models.empty());
    EXPECT_TRUE(info.skeletons.empty());
    ASSERT_EQ(info.animations.size(), 1u);
    EXPECT_EQ(info.animations[0].name, "walk");
    EXPECT_EQ(info.animations[0].duration, 1.0f);
    EXPECT_TRUE(info.animations[0].rootMotion);
}

TEST(ModelFileTest, TheFileKeepsNothingOfTheCallersBytes) {
    // Writes and then reads directly, rather than through ReadWritten, so that the test owns the
    // source buffer.
    std::vector<uint8_t> bytes = WriteModelFile(fixtures::CharacterFile());
    std::string error;
    const auto file = gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(file);
    // Overwrite and then release the source. Any part of the file still pointing into it would now
    // see 0xCD or freed memory and fail the comparison.
    std::fill(bytes.begin(), bytes.end(), 0xCD);
    bytes.clear();
    bytes.shrink_to_fit();
    ExpectSameFile(*gr::GetFileInfo(*file), fixtures::CharacterFile());
}

TEST(ModelFileTest, EveryBrokenFileIsRefusedWithItsReason) {
    const std::vector<SCorruptModel> corrupt = MakeCorruptModels();
    // Fewer than 40 cases fails, so the corruption list cannot shrink without notice.
    ASSERT_GE(corrupt.size(), 40u);
    for (const SCorruptModel& broken : corrupt) {
        std::string error;
        const auto file = gr::ReadEntireFileFromMemory(broken.bytes.data(), broken.bytes.size(), error);
        EXPECT_FALSE(file) << broken.name;
        // Each case's reason need only appear somewhere in the error text, not match it whole.
        EXPECT_THAT(error, testing::HasSubstr(broken.reason)) << broken.name;
    }
}

TEST(ModelFileTest, NoDataIsNotAFile) {
    std::string error;
    // A null pointer with a nonzero size is refused with a header error.
    EXPECT_FALSE(gr::ReadEntireFileFromMemory(nullptr, 100, error));
    EXPECT_EQ(error, "header: not a model file");
}

TEST(ModelFileTest, EveryCutOfAGoodFileIsRefused) {
    const std::vector<uint8_t> bytes = WriteModelFile(fixtures::CharacterFile());
    // Tries every prefix from 0 bytes up to one byte short of the whole file. The work grows with
    // the square of the file size.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
        std::string error;
        EXPECT_FALSE(gr::ReadEntireFileFromMemory(cut.data(), cut.size(), error)) << size;
        // Every refusal must also give a reason.
        EXPECT_FALSE(error.empty()) << size;
    }
}

TEST(ModelFileTest, FreedSectionsLeaveCountsAndTheSkinnedVertices) {
    const auto file = ReadWritten(fixtures::CharacterFile());
    ASSERT_TRUE(file);
    const gr::FileInfo& info = *gr::GetFileInfo(*file);
    const gr::Mesh& skinned = info.meshes[0];
    const gr::Mesh& rigid = info.meshes[1];
    // Mesh 0 is skinned and mesh 1 rigid; the rest of the test depends on that split.
    ASSERT_FALSE(gr::MeshIsRigid(skinned));
    ASSERT_TRUE(gr::MeshIsRigid(rigid));

    // The rigid vertex and index, deformable index and texture sections each report a successful
    // free.
    for (uint32_t section : {gr::StandardRigidVertexSection, gr::StandardRigidIndexSection,
                             gr::StandardDeformableIndexSection, gr::StandardTextureSection})
        EXPECT_TRUE(gr::FreeFileSection(*file, section)) << section;
    // The deformable vertex section is refused, and so are ids 0 and 6.
    EXPECT_FALSE(gr::FreeFileSection(*file, gr::StandardDeformableVertexSection));
    EXPECT_FALSE(gr::FreeFileSection(*file, 0));
    EXPECT_FALSE(gr::FreeFileSection(*file, 6));

    // Counts survive the freeing even though the vertex and index data are gone.
    EXPECT_EQ(gr::GetMeshVertexCount(rigid), 4u);
    EXPECT_EQ(gr::GetMeshIndexCount(rigid), 6u);
    EXPECT_EQ(gr::GetMeshVertices(rigid), nullptr);
    // Large enough for four vertices in either layout, so the refusals below come from the freed
    // data, not from the buffer size.
    std::vector<uint8_t> buffer(4 * gr::PNT2VertexSize);
    EXPECT_FALSE(gr::CopyMeshVertices(rigid, gr::VertexLayout::PNT332, buffer.data(), buffer.size()));
    EXPECT_FALSE(gr::CopyMeshIndices(rigid, buffer.data(), buffer.size()));
    // The skinned mesh's indices are gone too, because the deformable index section was freed.
    EXPECT_FALSE(gr::CopyMeshIndices(skinned, buffer.data(), buffer.size()));
    // Triangle groups and bone bindings remain after the sections are freed.
    EXPECT_EQ(gr::GetMeshTriangleGroupCount(rigid), 1u);
    EXPECT_EQ(rigid.boneBindings.size(), 1u);

    // Skinned vertices stay readable, and vertex 2's first weight is still 0.75.
    ASSERT_NE(gr::GetMeshVertices(skinned), nullptr);
    EXPECT_EQ(gr::GetMeshVertices(skinned)[2].boneWeights[0], 0.75f);
}

}  // namespace
