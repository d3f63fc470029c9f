// Models and meshes built from model files written by the model writer, on a recording device:
// vertex and index bases, the four mesh lists and the triangle groups, shared palette entries,
// the vertex-format scan with its 40-byte switch, the buffers' sizes and contents, skinning into
// the model's layout, and what happens when a buffer cannot be made.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GrannyModel.h"
#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tools/model/ModelFixtures.h"
#include "tools/model/ModelWriter.h"

namespace {

using modeltool::SModelFile;
namespace fixtures = modeltool::fixtures;

// Fixture meshes of the character file: 0 skinned quad, 1 rigid shield, 2 PNT2 ground, 3 decal
// without normals; materials 0 "Skin" (diffuse and opacity), 1 "Cloth", 2 "BlendGround".
enum { kQuad, kShield, kGround, kDecal };

// The character file with one model of the given meshes.
SModelFile CharacterWith(std::vector<uint32_t> meshes) {
    SModelFile file = fixtures::CharacterFile();
    // Replaces every model of the fixture with one, so Build's `models[0]` is this one; mesh ids
    // index `file.meshes`, and their order here sets the model's mesh order
    // (CharacterWith({kShield, kQuad}) makes the shield mesh 0).
    file.models = {{"model", 0, std::move(meshes)}};
    return file;
}

// Locks the whole buffer read-only (offset 0, size 0) and copies `desc.Size` bytes, so the result
// is every vertex the buffer was made for, not only those written.
std::vector<uint8_t> BufferBytes(IDirect3DVertexBuffer8* buffer) {
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    std::vector<uint8_t> bytes(data, data + desc.Size);
    buffer->Unlock();
    return bytes;
}

std::vector<uint16_t> IndexValues(IDirect3DIndexBuffer8* buffer) {
    D3DINDEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    // Reads the buffer as 16-bit indices, so a 24-byte buffer gives 12 values.
    std::vector<uint16_t> values(desc.Size / 2);
    std::memcpy(values.data(), data, desc.Size);
    buffer->Unlock();
    return values;
}

// Floats of vertex `index` at a stride.
std::vector<float> VertexFloats(const uint8_t* bytes, size_t stride, size_t index) {
    // Holds stride / 4 floats, so a 32-byte vertex gives 8 and a 40-byte one gives 10; the copy
    // reads a whole stride, so `index` must be below the buffer's vertex count.
    std::vector<float> floats(stride / sizeof(float));
    std::memcpy(floats.data(), bytes + index * stride, stride);
    return floats;
}

class GrannyModelTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        // The device must exist before any model builds buffers, and the "dds" factory lets the
        // materials' textures load as images through the manager.
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        m_manager = std::make_unique<CResourceManager>();
        m_manager->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
    }
    void TearDown() override {
        // Models are built from a pointer into a file's data (GetGrannyModelPointer hands it
        // back), so they go before the files, and all of them before the manager and the device.
        m_models.clear();
        m_files.clear();
        m_manager.reset();
        GraphicDeviceFixture::TearDown();
    }

    // Reads the file and builds its first model; null when the file is refused.
    CGrannyModel* Build(const SModelFile& source, bool* built = nullptr) {
        const std::vector<uint8_t> bytes = modeltool::WriteModelFile(source);
        std::string error;
        std::unique_ptr<gr::File> file = gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error);
        // A file the reader refuses fails the test here and makes Build return null.
        EXPECT_NE(file, nullptr) << error;
        if (!file) return nullptr;
        // The model is kept even when its build fails, so a test can still examine it; the array
        // deletes it at teardown.
        auto& model = m_models.emplace_back(std::make_unique<CGrannyModel>());
        const bool result = model->CreateFromGrannyModelPointer(&gr::GetFileInfo(*file)->models[0]);
        if (built) *built = result;
        // The file outlives the call because the model was built from a pointer into it.
        m_files.push_back(std::move(file));
        return model.get();
    }

    std::unique_ptr<CResourceManager> m_manager;
    std::vector<std::unique_ptr<gr::File>> m_files;
    std::vector<std::unique_ptr<CGrannyModel>> m_models;
};

TEST_F(GrannyModelTest, ARigidAndASkinnedMeshTakeTheirBasesAndOneListEach) {
    SModelFile file = CharacterWith({kShield, kQuad});
    // With the quad moved into "Cloth", the two meshes share one material, so the palette holds a
    // single entry.
    file.meshes[kQuad].materials = {1};  // both in "Cloth": one palette entry
    CGrannyModel* model = Build(file);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetReferenceCount(), 1) << "a built model holds itself";
    ASSERT_EQ(model->GetMeshCount(), 2);
    const CGrannyMesh* shield = model->GetMeshPointer(0);
    const CGrannyMesh* quad = model->GetMeshPointer(1);
    EXPECT_EQ(model->GetMeshPointer(2), nullptr);
    EXPECT_FALSE(shield->CanDeform());
    EXPECT_TRUE(quad->CanDeform());
    // Vertex bases count within each array: the rigid and the skinned array each start at 0.
    EXPECT_EQ(shield->GetVertexBasePosition(), 0);
    EXPECT_EQ(quad->GetVertexBasePosition(), 0) << "the first of the skinned array";
    EXPECT_EQ(shield->GetIndexBasePosition(), 0);
    // Index bases count across the one shared index buffer: the shield's 6 indices come first, so
    // the quad starts at 6.
    EXPECT_EQ(quad->GetIndexBasePosition(), 6);
    EXPECT_EQ(model->GetRigidVertexCount(), 4);
    EXPECT_EQ(model->GetDeformVertexCount(), 4);
    // 4 rigid plus 4 skinned vertices make 8; 6 indices per mesh make 12.
    EXPECT_EQ(model->GetVertexCount(), 8);
    EXPECT_EQ(model->GetIndexCount(), 12);
    EXPECT_TRUE(model->CanDeformPNTVertices());
    EXPECT_FALSE(model->HasBlendMaterial());
    EXPECT_EQ(model->GetMaterialPalette().GetMaterialCount(), 1u);

    // The first argument picks the kind of list, 0 for the rigid meshes and 1 for the skinned ones
    // here.
    const CGrannyModel::SMeshNode* rigid = model->GetMeshNodeList(0, 0);
    const CGrannyModel::SMeshNode* skinned = model->GetMeshNodeList(1, 0);
    ASSERT_NE(rigid, nullptr);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(rigid->iMesh, 0);
    EXPECT_EQ(rigid->pMesh, shield);
    EXPECT_EQ(rigid->pNextMeshNode, nullptr);
    EXPECT_EQ(skinned->iMesh, 1);
    EXPECT_EQ(skinned->pNextMeshNode, nullptr);
    // The second list of each kind and list kind 2 stay empty for this model.
    EXPECT_EQ(model->GetMeshNodeList(0, 1), nullptr);
    EXPECT_EQ(model->GetMeshNodeList(1, 1), nullptr);
    EXPECT_EQ(model->GetMeshNodeList(2, 0), nullptr);

    const CGrannyMesh::STriGroupNode* group = quad->GetTriGroupNodeList(0);
    ASSERT_NE(group, nullptr);
    // A group's start is absolute in the shared index buffer, so it equals the quad's index base
    // of 6.
    EXPECT_EQ(group->startIndex, 6);
    EXPECT_EQ(group->triCount, 2);
    EXPECT_EQ(group->materialIndex, 0);
    EXPECT_EQ(group->pNextTriGroupNode, nullptr);

    // The shield's vertices at the start of the static buffer; both meshes' indices in order.
    ASSERT_NE(model->GetD3DVertexBuffer(), nullptr);
    const std::vector<uint8_t> vertices = BufferBytes(model->GetD3DVertexBuffer());
    // Only rigid vertices go into the static buffer: 4 shield vertices × 32 bytes.
    ASSERT_EQ(vertices.size(), 4u * 32u);
    EXPECT_EQ(VertexFloats(vertices.data(), 32, 3), (std::vector<float>{2, 2, 1, 0, 0, 1, 1, 1}));
    ASSERT_NE(model->GetD3DIndexBuffer(), nullptr);
    // The quad's indices are not shifted by a vertex base, because its vertices live in the
    // skinned array, which starts at 0.
    EXPECT_EQ(IndexValues(model->GetD3DIndexBuffer()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3}));

    // Instances add and drop references; the model stays.
    model->AddReference();
    // An added reference dropped again leaves the count at the model's own 1, so the model is not
    // freed.
    model->Release();
    EXPECT_EQ(model->GetReferenceCount(), 1);
}

TEST_F(GrannyModelTest, GroupsTakeTheirPaletteEntryOrTheFirstAndListsRunInReverse) {
    // The decal: groups in "Cloth" and in material 5, which it does not have; "Skin", bound but
    // unused by a group, still makes the model a blend model.
    CGrannyModel* model = Build(CharacterWith({kShield, kDecal}));
    ASSERT_NE(model, nullptr);
    const CGrannyMesh* decal = model->GetMeshPointer(1);
    EXPECT_EQ(decal->GetMaterialIndexes(), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(decal->HasBlend());
    EXPECT_TRUE(model->HasBlendMaterial());
    // Groups are pushed onto the front of their list, so the group at index 9 comes before the
    // one-triangle group at 6.
    const CGrannyMesh::STriGroupNode* group = decal->GetTriGroupNodeList(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->startIndex, 9) << "the second group first";
    // The group in material 5, which the mesh does not have, takes palette entry 0.
    EXPECT_EQ(group->materialIndex, 0);
    ASSERT_NE(group->pNextTriGroupNode, nullptr);
    EXPECT_EQ(group->pNextTriGroupNode->startIndex, 6);
    EXPECT_EQ(group->pNextTriGroupNode->triCount, 1);
    EXPECT_EQ(decal->GetTriGroupNodeList(1), nullptr);

    const CGrannyModel::SMeshNode* rigid = model->GetMeshNodeList(0, 0);
    ASSERT_NE(rigid, nullptr);
    // Mesh lists are also built by pushing onto the front, so mesh 1 (the decal) comes ahead of
    // the shield.
    EXPECT_EQ(rigid->iMesh, 1);
    ASSERT_NE(rigid->pNextMeshNode, nullptr);
    EXPECT_EQ(rigid->pNextMeshNode->iMesh, 0);
}

TEST_F(GrannyModelTest, MeshesWithoutMaterialsAreInNoListAndEmptyPartsMakeNoBuffer) {
    SModelFile file = CharacterWith({kShield, kDecal});
    file.meshes[kDecal].materials.clear();
    CGrannyModel* model = Build(file);
    ASSERT_NE(model, nullptr);
    // With no materials the decal gets no groups in either list and is left out of every mesh
    // list.
    EXPECT_EQ(model->GetMeshPointer(1)->GetTriGroupNodeList(0), nullptr);
    EXPECT_EQ(model->GetMeshPointer(1)->GetTriGroupNodeList(1), nullptr);
    EXPECT_EQ(model->GetMeshNodeList(0, 0)->iMesh, 0);
    EXPECT_EQ(model->GetMeshNodeList(0, 0)->pNextMeshNode, nullptr);

    // Only skinned meshes: no static vertex buffer.
    CGrannyModel* skinnedOnly = Build(CharacterWith({kQuad}));
    ASSERT_NE(skinnedOnly, nullptr);
    // The rigid vertex count is 0, so no static vertex buffer is made; the quad's indices still
    // need an index buffer.
    EXPECT_EQ(skinnedOnly->GetD3DVertexBuffer(), nullptr);
    EXPECT_NE(skinnedOnly->GetD3DIndexBuffer(), nullptr);

    // No indices: no index buffer. No meshes: nothing at all. Both build.
    SModelFile noIndices = CharacterWith({kShield});
    noIndices.meshes[kShield].indices.clear();
    // The groups go as well, since they would point at indices that no longer exist.
    noIndices.meshes[kShield].triangleGroups.clear();
    bool built = false;
    CGrannyModel* unindexed = Build(noIndices, &built);
    EXPECT_TRUE(built);
    EXPECT_NE(unindexed->GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(unindexed->GetD3DIndexBuffer(), nullptr);
    CGrannyModel* empty = Build(CharacterWith({}), &built);
    // A model with no meshes still builds, with zero meshes and no buffers.
    EXPECT_TRUE(built);
    EXPECT_EQ(empty->GetMeshCount(), 0);
    EXPECT_EQ(empty->GetD3DVertexBuffer(), nullptr);
}

TEST_F(GrannyModelTest, OnlyAllFourMembersTogetherMakeFortyByteVertices) {
    SModelFile file = fixtures::CharacterFile();
    modeltool::SMesh bare = file.meshes[kShield];
    // Mesh 4 carries only a position; mesh 5 is the ground without normals.
    bare.vertexMembers = gr::PositionMember;
    modeltool::SMesh noNormals = file.meshes[kGround];
    noNormals.vertexMembers &= ~gr::NormalMember;
    file.meshes.push_back(bare);       // 4
    file.meshes.push_back(noNormals);  // 5
    struct Case {
        std::vector<uint32_t> meshes;
        uint32_t bits;
        uint32_t stride;
        DWORD fvf;
    };
    // The bits are the union of the members of every mesh in the model, and only the union of all
    // four members switches to the 40-byte format.
    const Case cases[] = {
        {{kShield}, 0x112, 32, 0x112},
        {{kDecal}, 0x102, 32, 0x112},  // no normals: still 32-byte vertices, in a buffer that holds them
        {{4}, 0x002, 32, 0x112},
        {{5}, 0x302, 32, 0x112},
        {{kGround}, 0x312, 40, 0x312},
        {{kShield, kGround}, 0x312, 40, 0x312},
        {{kQuad, kDecal, 5}, 0x312, 40, 0x312},  // the members of all meshes together
    };
    for (const Case& c : cases) {
        SModelFile one = file;
        one.models = {{"model", 0, c.meshes}};
        // Clearing the record makes Last(CreateVertexBuffer) below the call made by this build.
        Device().ClearCalls();
        CGrannyModel* model = Build(one);
        ASSERT_NE(model, nullptr);
        const std::string label = "bits " + std::to_string(c.bits) + ", " + std::to_string(c.meshes.size()) + " meshes";
        EXPECT_EQ(model->GetVertexFormatBits(), c.bits) << label;
        EXPECT_EQ(model->GetVertexStride(), c.stride) << label;
        EXPECT_EQ(model->GetVertexFormat(), c.fvf) << label;
        const RecordedCall* create = Device().Last(D3DCall::CreateVertexBuffer);
        ASSERT_NE(create, nullptr) << label;
        // The static buffer is sized for the rigid vertices at the model's stride, write-only in
        // the managed pool.
        EXPECT_EQ(create->Arg(0), static_cast<DWORD>(model->GetRigidVertexCount()) * c.stride) << label;
        EXPECT_EQ(create->Arg(1), DWORD{D3DUSAGE_WRITEONLY}) << label;
        EXPECT_EQ(create->Arg(2), c.fvf) << label;
        EXPECT_EQ(create->Arg(3), DWORD{D3DPOOL_MANAGED}) << label;
        // Every mesh shares the model's layout, whatever its own members are.
        for (int32_t i = 0; i < model->GetMeshCount(); ++i)
            EXPECT_EQ(model->GetMeshPointer(i)->GetVertexLayout(), model->GetVertexLayout()) << label;
    }

    // The ground's vertices with both coordinate pairs, then the decal's with its second pair 0.
    SModelFile both = CharacterWith({kGround, kDecal});
    CGrannyModel* model = Build(both);
    ASSERT_NE(model, nullptr);
    const std::vector<uint8_t> vertices = BufferBytes(model->GetD3DVertexBuffer());
    // Ground vertices 0 to 3 and decal vertices 4 to 7 at 40 bytes each; each vertex holds a
    // position, a normal, a first and a second coordinate pair.
    ASSERT_EQ(vertices.size(), 8u * 40u);
    EXPECT_EQ(VertexFloats(vertices.data(), 40, 3), (std::vector<float>{50, 50, 0, 0, 0, 1, 1, 1, 4, 4}));
    // The decal has no normal and no second pair, so those floats are 0.
    EXPECT_EQ(VertexFloats(vertices.data(), 40, 5), (std::vector<float>{0, 1, 0.5f, 0, 0, 0, 0, 1, 0, 0}));
}

TEST_F(GrannyModelTest, SkinningWritesEachMeshAtItsBaseInTheModelsLayout) {
    // The ground makes the model 40-byte; the skinned quad lands at base 0 of the skinned array.
    for (const bool pnt2 : {false, true}) {
        CGrannyModel* model = Build(pnt2 ? CharacterWith({kGround, kQuad}) : CharacterWith({kShield, kQuad}));
        ASSERT_NE(model, nullptr);
        const gr::Model& source = *model->GetGrannyModelPointer();
        // A new pose for every bone of the skeleton; the quad's vertex 1 comes out where the file
        // put it.
        const gr::WorldPosePtr pose = gr::NewWorldPose(static_cast<int32_t>(source.skeleton->bones.size()));
        // One binding slot per mesh; only mesh 1, the quad, is bound, and the rigid shield's slot
        // stays null.
        std::vector<std::unique_ptr<gr::MeshBinding>> bindings(2);
        std::string error;
        bindings[1] = gr::NewMeshBinding(*source.meshBindings[1].mesh, *source.skeleton, error);
        const size_t stride = model->GetVertexStride();
        ASSERT_EQ(stride, pnt2 ? 40u : 32u);

        // Filled with a marker byte so that any write shows.
        std::vector<uint8_t> out(4 * stride, 0xAB);
        // One byte short of the four vertices: the size check covers the whole output, so not even
        // the first vertex is written.
        model->DeformPNTVertices(out.data(), out.size() - 1, *pose, bindings);
        EXPECT_EQ(out, std::vector<uint8_t>(4 * stride, 0xAB)) << "too small: nothing written";
        model->DeformPNTVertices(out.data(), out.size(), *pose, bindings);
        std::vector<float> expected = {0, 5, 0, 0, 0, 1, 0, 1};
        // In the 40-byte layout the skinned vertex gets a second pair of 0.
        if (pnt2) expected.insert(expected.end(), {0, 0});
        EXPECT_EQ(VertexFloats(out.data(), stride, 1), expected) << "stride " << stride;

        // A mesh without a binding is left alone.
        std::vector<uint8_t> untouched(4 * stride, 0xCD);
        // Without its binding the quad is skipped, so the output keeps its marker bytes.
        bindings[1].reset();
        model->DeformPNTVertices(untouched.data(), untouched.size(), *pose, bindings);
        EXPECT_EQ(untouched, std::vector<uint8_t>(4 * stride, 0xCD));
    }
}

TEST_F(GrannyModelTest, ABufferThatCannotBeMadeOrLockedFailsTheBuild) {
    const D3DCall failures[] = {D3DCall::CreateVertexBuffer, D3DCall::CreateIndexBuffer, D3DCall::Lock};
    for (D3DCall call : failures) {
        // FailNext fails one call only, so each pass makes exactly one of the three steps fail.
        Device().Script().FailNext(call, D3DERR_OUTOFVIDEOMEMORY);
        bool built = true;
        CGrannyModel* model = Build(CharacterWith({kShield, kQuad}), &built);
        EXPECT_FALSE(built) << GetD3DCallName(call);
        // A failed build leaves a count of 0: the model does not hold itself.
        EXPECT_EQ(model->GetReferenceCount(), 0) << GetD3DCallName(call);
        // An instance's reference on a model that failed never frees it: the array does.
        model->AddReference();
        model->Release();
    }
    bool built = false;
    // With no failure scripted, the same file builds.
    Build(CharacterWith({kShield, kQuad}), &built);
    EXPECT_TRUE(built);
}

TEST_F(GrannyModelTest, DeviceObjectsComeBackWithTheSameContents) {
    CGrannyModel* model = Build(CharacterWith({kShield, kGround, kQuad}));
    ASSERT_NE(model, nullptr);
    const std::vector<uint8_t> vertices = BufferBytes(model->GetD3DVertexBuffer());
    const std::vector<uint16_t> indices = IndexValues(model->GetD3DIndexBuffer());
    const UINT live = Device().LiveResourceCount();
    model->DestroyDeviceObjects();
    EXPECT_EQ(model->GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(model->GetD3DIndexBuffer(), nullptr);
    // Destroying the device objects frees exactly the two buffers.
    EXPECT_EQ(Device().LiveResourceCount(), live - 2);
    // The buffers are rebuilt from what the model kept, so their bytes match the ones read before.
    ASSERT_TRUE(model->CreateDeviceObjects());
    ASSERT_NE(model->GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(BufferBytes(model->GetD3DVertexBuffer()), vertices);
    EXPECT_EQ(IndexValues(model->GetD3DIndexBuffer()), indices);
    Device().Script().FailNext(D3DCall::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY);
    // An index buffer that cannot be made fails the rebuild as it fails a first build.
    EXPECT_FALSE(model->CreateDeviceObjects());
}

}  // namespace
