/*
 * Checks the mesh queries of the model library against the character fixture after a
 * write-and-read round trip: copying vertices into the two vertex layouts, copying 16-bit indices,
 * naming vertex members, deciding rigidity, finding bones by name, and binding meshes to
 * skeletons. The MeshTest fixture reads the file afresh in SetUp for each test and hands out
 * meshes by name. The skeleton test instead edits a fixture skeleton in memory and checks the
 * inverse rest transforms computed from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/model/Model.h"
#include "platform/model/tests/ModelTestSupport.h"
#include "tools/model/ModelFixtures.h"

namespace {

using modeltest::ReadWritten;
using namespace modeltool;

// The floats a copy wrote.
std::vector<float> Floats(const std::vector<uint8_t>& bytes) {
    // Rounds down to whole floats, so a byte count that is not a multiple of four leaves its tail
    // bytes out.
    std::vector<float> floats(bytes.size() / sizeof(float));
    std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

class MeshTest : public testing::Test {
protected:
    void SetUp() override {
        m_file = ReadWritten(fixtures::CharacterFile());
        // ASSERT in SetUp ends the test before any test body dereferences a null file.
        ASSERT_TRUE(m_file);
    }
    const gr::FileInfo& Info() const { return *gr::GetFileInfo(*m_file); }
    // Linear search by exact name. A name that is not in the file throws, and gtest reports that
    // as a failure of the test that asked, so no reference to a missing mesh is ever returned.
    const gr::Mesh& MeshNamed(const char* name) const {
        for (const gr::Mesh& mesh : Info().meshes)
            if (mesh.name == name) return mesh;
        throw std::runtime_error(name);
    }

    std::unique_ptr<gr::File> m_file;
};

TEST_F(MeshTest, VerticesCopyIntoBothLayoutsWithMissingMembersZero) {
    struct Case {
        const char* mesh;
        gr::VertexLayout layout;
        std::vector<float> firstTwo;  // position, normal, uv (and the second uv) of vertices 0 and 1
    } cases[] = {
        // A skinned mesh has no second coordinate set: zero in PNT2.
        {"quad", gr::VertexLayout::PNT332, {0, -5, 0, 0, 0, 1, 0, 0, /**/ 0, 5, 0, 0, 0, 1, 0, 1}},
        {"quad", gr::VertexLayout::PNT2, {0, -5, 0, 0, 0, 1, 0, 0, 0, 0, /**/ 0, 5, 0, 0, 0, 1, 0, 1, 0, 0}},
        // The second set is dropped in PNT332 and kept in PNT2.
        {"ground", gr::VertexLayout::PNT332, {-50, -50, 0, 0, 0, 1, 0, 0, /**/ -50, 50, 0, 0, 0, 1, 0, 1}},
        {"ground", gr::VertexLayout::PNT2, {-50, -50, 0, 0, 0, 1, 0, 0, 0, 0, /**/ -50, 50, 0, 0, 0, 1, 0, 1, 0, 4}},
        // No normals: zero.
        {"decal", gr::VertexLayout::PNT332, {0, -1, 0.5f, 0, 0, 0, 0, 0, /**/ 0, 1, 0.5f, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const gr::Mesh& mesh = MeshNamed(c.mesh);
        // Bytes per vertex: 32 for PNT332 (eight floats) and 40 for PNT2 (ten floats). The case
        // rows bear this out, since 16 and 20 floats cover two vertices.
        const size_t size = gr::GetVertexLayoutSize(c.layout);
        // Room for four vertices, filled with 0xEE so that a member the copy leaves unwritten
        // shows up instead of passing as zero.
        std::vector<uint8_t> bytes(4 * size, 0xEE);
        ASSERT_TRUE(gr::CopyMeshVertices(mesh, c.layout, bytes.data(), bytes.size())) << c.mesh;
        const std::vector<float> floats = Floats(bytes);
        // Only vertices 0 and 1 are compared: 2 * size / 4 floats, for example 2 * 32 / 4 = 16 for
        // PNT332.
        EXPECT_EQ(std::vector<float>(floats.begin(), floats.begin() + 2 * size / 4), c.firstTwo) << c.mesh << size;
    }
}

TEST_F(MeshTest, ACopyIntoTooSmallADestinationWritesNothing) {
    const gr::Mesh& mesh = MeshNamed("quad");
    // One byte short of four PNT332 vertices, so the copy must refuse.
    std::vector<uint8_t> bytes(4 * gr::PNT332VertexSize - 1, 0xEE);
    EXPECT_FALSE(gr::CopyMeshVertices(mesh, gr::VertexLayout::PNT332, bytes.data(), bytes.size()));
    // The size passed is one byte short of four PNT2 vertices, so the size check alone decides the
    // refusal.
    EXPECT_FALSE(gr::CopyMeshVertices(mesh, gr::VertexLayout::PNT2, bytes.data(), 4 * gr::PNT2VertexSize - 1));
    // Eleven bytes is one byte short of six 16-bit indices.
    EXPECT_FALSE(gr::CopyMeshIndices(mesh, bytes.data(), 11));
    // Every refusal must leave the buffer untouched, not partly written.
    EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0xEE));
}

TEST_F(MeshTest, IndicesCopyAsSixteenBitValues) {
    // Filled with 0xFFFF so that an index left unwritten cannot pass as one of the expected
    // values.
    std::vector<uint16_t> indices(6, 0xFFFF);
    // The size is given in bytes, not in indices: 6 * 2 = 12.
    ASSERT_TRUE(gr::CopyMeshIndices(MeshNamed("quad"), indices.data(), indices.size() * 2));
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(MeshTest, VertexTypesNameTheirMembersAndSkinningMakesAMeshDeform) {
    using testing::ElementsAre;
    const auto members = [&](const char* mesh) {
        // Members come back in the mesh's stored order, which the ElementsAre lists check.
        const gr::VertexType type = gr::GetMeshVertexType(MeshNamed(mesh));
        return std::vector<std::string_view>(type.begin(), type.end());
    };
    EXPECT_THAT(members("quad"),
                ElementsAre("Position", "BoneWeights", "BoneIndices", "Normal", "TextureCoordinates0"));
    EXPECT_THAT(members("ground"), ElementsAre("Position", "Normal", "TextureCoordinates0", "TextureCoordinates1"));
    EXPECT_THAT(members("decal"), ElementsAre("Position", "TextureCoordinates0"));
    // Only the quad carries bone weights and indices, and it alone is not rigid.
    EXPECT_FALSE(gr::MeshIsRigid(MeshNamed("quad")));
    for (const char* rigid : {"shield", "ground", "decal"}) EXPECT_TRUE(gr::MeshIsRigid(MeshNamed(rigid))) << rigid;
}

TEST_F(MeshTest, BonesAreFoundByNameWhateverTheirLetterCase) {
    const gr::Skeleton& skeleton = Info().skeletons[0];
    int32_t index = -1;
    EXPECT_TRUE(gr::FindBoneByName(skeleton, "arm", index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(gr::FindBoneByName(skeleton, "ROOT", index));
    EXPECT_EQ(index, 0);
    // Preset so that the next two failed lookups can show they leave the out value as it was.
    index = 7;
    EXPECT_FALSE(gr::FindBoneByName(skeleton, "arm2", index));
    EXPECT_FALSE(gr::FindBoneByName(skeleton, "", index));
    EXPECT_EQ(index, 7);
}

TEST_F(MeshTest, AMeshBindsToItsOwnSkeletonAndARigidMeshRidesOnItsFirstBinding) {
    const gr::Model& model = Info().models[0];
    std::string error;
    // Binding 0 of model 0 is the quad; its two bones map to skeleton indices 0 and 1.
    const auto quad = gr::NewMeshBinding(*model.meshBindings[0].mesh, *model.skeleton, error);
    ASSERT_TRUE(quad) << error;
    EXPECT_THAT(quad->boneIndices, testing::ElementsAre(0, 1));
    EXPECT_TRUE(quad->missingBoneNames.empty());
    // The decal is rigid, yet it still binds, and its first bone maps to bone index 1.
    const auto decal = gr::NewMeshBinding(MeshNamed("decal"), *model.skeleton, error);
    ASSERT_TRUE(decal);
    EXPECT_EQ(gr::GetMeshBindingToBoneIndices(*decal)[0], 1);
}

TEST_F(MeshTest, AHairMeshBindsToTheBodySkeletonWithItsMissingBoneOnBoneZero) {
    const auto hair = ReadWritten(fixtures::HairFile());
    ASSERT_TRUE(hair);
    const gr::Mesh& mesh = gr::GetFileInfo(*hair)->meshes[0];
    std::string error;
    // Bound to its own skeleton, the hair's two bones sit at indices 1 and 2.
    const auto own = gr::NewMeshBinding(mesh, gr::GetFileInfo(*hair)->skeletons[0], error);
    ASSERT_TRUE(own);
    EXPECT_THAT(own->boneIndices, testing::ElementsAre(1, 2));

    // Against the body skeleton, the hair's second bone has no match. It falls back to bone 0, and
    // its name is listed in missingBoneNames.
    const auto body = gr::NewMeshBinding(mesh, Info().skeletons[0], error);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->skeleton, &Info().skeletons[0]);
    EXPECT_THAT(body->boneIndices, testing::ElementsAre(1, 0));
    EXPECT_THAT(body->missingBoneNames, testing::ElementsAre("ponytail"));
}

TEST_F(MeshTest, NothingBindsWithoutBonesOnEitherSide) {
    std::string error;
    // Each refusal returns null and sets error; the second call overwrites the first message.
    EXPECT_FALSE(gr::NewMeshBinding(MeshNamed("quad"), gr::Skeleton{}, error));
    EXPECT_EQ(error, "the skeleton has no bones");
    EXPECT_FALSE(gr::NewMeshBinding(gr::Mesh{}, Info().skeletons[0], error));
    EXPECT_EQ(error, "the mesh has no bone bindings");
}

TEST(SkeletonTest, TheInverseWorldRestUndoesTheChainOfRestTransforms) {
    gr::Skeleton skeleton = fixtures::BodySkeleton();
    // (0, 0, sqrt 0.5, sqrt 0.5) is a quarter turn about +z.
    skeleton.bones[1].localTransform.orientation = D3DXQUATERNION(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
    // Bone 2 starts as a copy of bone 1, with the same local position and quarter turn. It is then
    // hung from bone 1 and given a scale of 2.
    skeleton.bones.push_back(skeleton.bones[1]);
    skeleton.bones[2].parentIndex = 1;
    skeleton.bones[2].localTransform.scale = D3DXVECTOR3(2.0f, 2.0f, 2.0f);
    // Runs after the edits so that inverseWorld4x4 reflects the modified chain.
    ComputeInverseWorldRest(skeleton);
    // Bone 2's origin lies 10 along +x from bone 1's, turned a quarter about z: at (10, 10, 0).
    D3DXVECTOR3 origin(10.0f, 10.0f, 0.0f), local;
    D3DXVec3TransformCoord(&local, &origin, &skeleton.bones[2].inverseWorld4x4);
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.y, 0.0f, 1e-5f);
    // Bone 2 is turned half a turn and doubled: a unit along world +y is half a unit along its -y.
    D3DXVECTOR3 beyond(10.0f, 11.0f, 0.0f);
    D3DXVec3TransformCoord(&local, &beyond, &skeleton.bones[2].inverseWorld4x4);
    EXPECT_NEAR(local.x, 0.0f, 1e-5f);
    EXPECT_NEAR(local.y, -0.5f, 1e-5f);
}

}  // namespace
