// Dungeon blocks on a recording device: a file of three two-set models gives three instances drawn
// in model order with the PNT2 declaration at stride 40 (rigid ones from their model's buffer, the
// skinned one from its instance's deform buffer), each with its diffuse texture and the light map;
// a one-set model is drawn at 32; the bounding sphere holds every model; files without models are
// refused; collision and height come from the attribute data placed by the world matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/AttributeFileWriter.h"
#include "engine/model/GrannyModel.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/DungeonBlock.h"
#include "world/map/DungeonModelInstance.h"
#include "world/map/tests/DungeonBlockFiles.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 4 x 4 texture of one colour, so any texel sampled yields argb.
std::string Dds(uint32_t argb) {
    maptool::SImage image;
    image.width = image.height = 4;
    image.pixels.assign(16, argb);
    return Text(maptool::EncodeDds32(image));
}

std::string Block(const dungeontest::SBlockOptions& options) {
    return Text(modeltool::WriteModelFile(dungeontest::BlockFile(options)));
}

// Lets unique_ptr return blocks through CDungeonBlock::Delete instead of plain delete, which the
// pool test depends on.
struct BlockDeleter {
    void operator()(CDungeonBlock* block) const { CDungeonBlock::Delete(block); }
};
using BlockPtr = std::unique_ptr<CDungeonBlock, BlockDeleter>;

class DungeonBlockTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        // One model with no set 1: the file whose meshes give 32-byte vertices.
        dungeontest::SBlockOptions plain;
        plain.count = 1;
        plain.twoSets = false;
        // The default file with its models cleared keeps the skeleton, meshes and materials but
        // offers nothing for a block to instance, the case Load must refuse.
        modeltool::SModelFile motions = dungeontest::BlockFile({});
        motions.models.clear();
        // One collision record and one height triangle at z = 30 spanning x -50..50, both in the
        // block's own space.
        graphicstest::AttributeFileWriter attributes;
        attributes.Record(2, "pillar", {0, 0, 0}, {10, 0, 0}, {0, 0, 0, 1})
            .Mesh("floor", {{-50, -50, 30}, {-50, 50, 30}, {50, -50, 30}});
        // d0..d2 get distinct colours so each block index has its own texture, and every name the
        // block files refer to is present.
        m_files = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
            {"dungeon/block.gr2", Block({})},
            {"dungeon/plain.gr2", Block(plain)},
            {"dungeon/empty.gr2", Text(modeltool::WriteModelFile(motions))},
            {"dungeon/block.mdatr", Text(attributes.Bytes())},
            {"dungeon/light.dds", Dds(0xFF404040)},
            {"dungeon/d0.dds", Dds(0xFFFF0000)},
            {"dungeon/d1.dds", Dds(0xFF00FF00)},
            {"dungeon/d2.dds", Dds(0xFF0000FF)},
        });
        ASSERT_TRUE(m_files->IsReady());
        // Resources are made on first GetResourcePointer by the factory registered for their
        // extension.
        m_manager = std::make_unique<CResourceManager>();
        m_manager->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        m_manager->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_manager->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        // The folder is a static, cleared here and in TearDown so no test inherits another's
        // value.
        CGraphicThing::CurrentModelFolder.clear();
    }
    // Pools go first, then the resource maps, then the packed files the resources were read from,
    // and the device last, the reverse of SetUp.
    void TearDown() override {
        CDungeonBlock::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        if (m_manager) m_manager->__DestroyDeletingResourceMap();
        m_manager.reset();
        m_files.reset();
        CGraphicThing::CurrentModelFolder.clear();
        GraphicDeviceFixture::TearDown();
    }

    // Loaded, placed at the position and updated, as an area builds a block.
    BlockPtr Place(const char* file, float x, float y, float z) {
        BlockPtr block(CDungeonBlock::New());
        EXPECT_TRUE(block->Load(file)) << file;
        block->SetPosition(x, y, z);
        block->Update();
        // Runs after Update, so the sphere is built once the instances exist.
        block->BuildBoundingSphere();
        return block;
    }

    // Clearing first makes the result hold only this render's draws, each with its vertices and
    // the device state at that call.
    std::vector<const RecordedCall*> DrawBlock(CDungeonBlock& block) {
        Device().ClearCalls();
        EXPECT_TRUE(CStateManager::Instance().BeginScene());
        block.Render();
        CStateManager::Instance().EndScene();
        return Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    }

    // Null if the manager has no such image; stage checks compare these pointers to see which
    // texture was bound.
    IDirect3DTexture8* Texture(const char* name) {
        auto* image = static_cast<CGraphicImage*>(m_manager->GetResourcePointer(name));
        return image ? image->GetTexturePointer()->GetD3DTexture() : nullptr;
    }

    std::unique_ptr<testsupport::PackedFiles> m_files;
    std::unique_ptr<CResourceManager> m_manager;
};

// The first float of the first drawn vertex. It gives 0 when less than one vertex was recorded, so
// a short record fails the comparison rather than being read past.
float DrawnX(const RecordedCall& draw, size_t stride) {
    float x = 0.0f;
    if (draw.vertices.size() >= stride) std::memcpy(&x, draw.vertices.data(), sizeof x);
    return x;
}

TEST_F(DungeonBlockTest, ThreeTwoSetModelsDrawInModelOrderAt40BytesWithTheirLightMap) {
    BlockPtr block = Place("dungeon/block.gr2", 1000.0f, 0.0f, 0.0f);
    // One instance per model in the file, and instance i keeps model i.
    ASSERT_EQ(block->GetModelInstanceCount(), 3u);
    CGraphicThing* thing = static_cast<CGraphicThing*>(m_manager->GetResourcePointer("dungeon/block.gr2"));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(thing->GetModelPointer(i)->GetVertexFormat(), 0x312u) << i;
        EXPECT_EQ(block->GetModelInstance(static_cast<uint32_t>(i))->GetModel(), thing->GetModelPointer(i)) << i;
    }
    CDungeonModelInstance* skinned = block->GetModelInstance(1);
    // Only model 1 declares bone weights, so only its instance needs a deform buffer.
    ASSERT_NE(skinned->GetDeformableD3DVertexBuffer(), nullptr) << "the skinned model has a deform buffer";

    const std::vector<const RecordedCall*> draws = DrawBlock(*block);
    // Three draws in model order, one per instance.
    ASSERT_EQ(draws.size(), 3u);
    IDirect3DTexture8* const light = Texture("dungeon/light.dds");
    const char* const diffuse[] = {"dungeon/d0.dds", "dungeon/d1.dds", "dungeon/d2.dds"};
    for (size_t i = 0; i < draws.size(); ++i) {
        const RecordedCall& draw = *draws[i];
        EXPECT_EQ(draw.result, D3D_OK) << i;
        EXPECT_EQ(draw.stride, 40u) << i;
        EXPECT_EQ(draw.state->vertexShader, CGraphicBase::PNT2StreamShader) << i;
        EXPECT_EQ(draw.state->streams[0].stride, 40u) << i;
        // Rigid models draw straight from the model's buffer, the skinned one from its instance's
        // buffer.
        IDirect3DVertexBuffer8* expected = i == 1
                                               ? skinned->GetDeformableD3DVertexBuffer()
                                               : thing->GetModelPointer(static_cast<int32_t>(i))->GetD3DVertexBuffer();
        EXPECT_EQ(draw.state->streams[0].buffer, expected) << i;
        EXPECT_EQ(draw.state->textures[0], Texture(diffuse[i])) << i;
        EXPECT_EQ(draw.state->textures[1], light) << i;
        // Model i's quad spans x = 200 i +- 50 in the block's space, moved 1000 along x by the
        // world matrix or already in the skinned vertices.
        const D3DXMATRIX world(draw.state->transforms.count(D3DTS_WORLD) ? draw.state->transforms.at(D3DTS_WORLD)
                                                                         : CGraphicBase::IdentityMatrix);
        const float x = DrawnX(draw, 40) + world._41;
        EXPECT_NEAR(x, 1000.0f + 200.0f * static_cast<float>(i) - 50.0f, 1e-3f) << i;
        // The third vertex drawn (the quad's corner 2): set 0 at byte 24, set 1 at byte 32.
        const std::vector<BYTE>& bytes = draw.vertices;
        // Six vertices, one per index of the two triangles, at 40 bytes each.
        ASSERT_EQ(bytes.size(), 6u * 40u) << i;
        float sets[4];
        // Drawn vertex 2 is index 2, corner 2 (x + h, -h) with set 1 = (1, 0); it starts at byte
        // 80, so set 0 is read at 104 followed by set 1.
        std::memcpy(sets, bytes.data() + 2 * 40 + 24, sizeof sets);
        EXPECT_EQ(D3DXVECTOR4(sets[0], sets[1], sets[2], sets[3]), D3DXVECTOR4(0.5f, 0.5f, 1.0f, 0.0f)) << i;
    }
}

TEST_F(DungeonBlockTest, AOneSetModelIsBoundAt32WithThePNTDeclaration) {
    BlockPtr block = Place("dungeon/plain.gr2", 0.0f, 0.0f, 0.0f);
    ASSERT_EQ(block->GetModelInstanceCount(), 1u);
    EXPECT_EQ(block->GetModelInstance(0)->GetModel()->GetVertexFormat(), 0x112u);
    const std::vector<const RecordedCall*> draws = DrawBlock(*block);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->stride, 32u);
    EXPECT_EQ(draws[0]->state->vertexShader, CGraphicBase::PNTStreamShader);
    // Six 32-byte vertices: the draw reads no set-1 bytes.
    EXPECT_EQ(draws[0]->vertices.size(), 6u * 32u) << "two triangles of 32-byte vertices, nothing read beyond";
}

TEST_F(DungeonBlockTest, TheBoundingSphereHoldsEveryModelAndMovesWithTheBlock) {
    // The centre stays in block space; only GetBoundingSphere adds the position.
    BlockPtr block = Place("dungeon/block.gr2", 1000.0f, -500.0f, 20.0f);
    // The quads together span x -50..450 and y -50..50 at z = 0.
    EXPECT_EQ(block->GetBoundingSphereCentre(), D3DXVECTOR3(200.0f, 0.0f, 0.0f));
    // Half the 500 x 100 diagonal is about 254.95; with 150 added the radius is about 404.95.
    const float radius = std::sqrt(500.0f * 500.0f + 100.0f * 100.0f) / 2 + 150.0f;
    EXPECT_NEAR(block->GetBoundingSphereRadius(), radius, 1e-2f);
    D3DXVECTOR3 centre;
    float worldRadius = 0.0f;
    block->GetBoundingSphere(centre, worldRadius);
    // Block-space centre (200, 0, 0) plus the position (1000, -500, 20).
    EXPECT_EQ(centre, D3DXVECTOR3(1200.0f, -500.0f, 20.0f));
    EXPECT_NEAR(worldRadius, radius, 1e-2f);
}

TEST_F(DungeonBlockTest, AFileWithoutModelsIsRefusedAndTheBlockDrawsNothing) {
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"dungeon/empty.gr2", "CDungeonBlock::Load(filename=dungeon/empty.gr2) - model count is 0"},
        {"dungeon/missing.gr2", "CDungeonBlock::Load(filename=dungeon/missing.gr2) - model count is 0"},
        {"dungeon/d0.dds", "CDungeonBlock::Load(filename=dungeon/d0.dds) - model count is 0"},  // not a model
    };
    // One block serves every case; each first loads the good file, so a refused load is seen to
    // drop the three instances it already had.
    BlockPtr block(CDungeonBlock::New());
    for (const auto& test : cases) {
        ASSERT_TRUE(block->Load("dungeon/block.gr2"));
        EXPECT_FALSE(block->Load(test.file)) << test.file;
        EXPECT_NE(Errors().find(test.line), std::string::npos) << test.file;
        EXPECT_EQ(block->GetModelInstanceCount(), 0u) << "the earlier models went with the reload";
        // Update and BuildBoundingSphere on an empty block leave radius 0, and Render issues no
        // draw.
        block->Update();
        block->BuildBoundingSphere();
        EXPECT_EQ(block->GetBoundingSphereRadius(), 0.0f);
        EXPECT_TRUE(DrawBlock(*block).empty()) << test.file;
    }
}

TEST_F(DungeonBlockTest, CollisionAndHeightComeFromTheAttributeDataPlacedByTheWorldMatrix) {
    BlockPtr block = Place("dungeon/block.gr2", 1000.0f, 0.0f, 0.0f);
    float height = 0.0f;
    // Height is only answered once a height instance is set.
    EXPECT_FALSE(block->GetObjectHeight(1000.0f, 0.0f, &height)) << "no height without a height instance";

    auto* data = static_cast<CAttributeData*>(m_manager->GetResourcePointer("dungeon/block.mdatr"));
    CReferencePointer<CAttributeData> held(data);
    ASSERT_EQ(data->GetCollisionData().size(), 1u);
    // One record gives one collision instance, placed by the block's world matrix.
    block->UpdateCollisionData(&data->GetCollisionData());
    ASSERT_EQ(block->GetCollisionInstanceCount(), 1u);
    // At x 1005 the sphere is beside the record moved to x 1000; at x 5 it would touch the record
    // only if the record had stayed at the origin.
    const SMovingSphere near{{1005.0f, 0.0f, 0.0f}, {1005.0f, 0.0f, 0.0f}, 1.0f};
    const SMovingSphere atOrigin{{5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1.0f};
    EXPECT_TRUE(block->CollisionDynamicSphere(near));
    EXPECT_FALSE(block->CollisionDynamicSphere(atOrigin)) << "the record is placed by the world matrix";

    CAttributeInstance heights;
    heights.SetAttributeData(data);
    // The block's transform moves the height triangle to x 950..1050 before the block uses it.
    heights.TransformHeightData(block->GetTransform());
    block->UpdateHeightInstance(&heights);
    // The height triangle covers x 950..1050 (y as the server gives it: negated).
    EXPECT_TRUE(block->GetObjectHeight(960.0f, 0.0f, &height));
    EXPECT_NEAR(height, 30.0f, 1e-3f);
    // x 1200 is outside the triangle; after the instance is cleared even x 960 gives no height.
    EXPECT_FALSE(block->GetObjectHeight(1200.0f, 0.0f, &height));
    block->UpdateHeightInstance(nullptr);
    EXPECT_FALSE(block->GetObjectHeight(960.0f, 0.0f, &height));
}

TEST_F(DungeonBlockTest, TheShadowReceiverMultipliesTheFrameAndRestoresTheStates) {
    BlockPtr block = Place("dungeon/block.gr2", 0.0f, 0.0f, 0.0f);
    CStateManager& states = CStateManager::Instance();
    // Set before the render so the test can tell that RenderShadow overrides these states and then
    // puts them back.
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    IDirect3DTexture8* const shadow = Texture("dungeon/light.dds");
    // Stage 1's texture is set by the caller, and RenderShadow must leave it bound.
    states.SetTexture(1, shadow);
    Device().ClearCalls();
    ASSERT_TRUE(states.BeginScene());
    EXPECT_TRUE(block->RenderShadow());
    states.EndScene();
    const std::vector<const RecordedCall*> draws = Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 3u);
    // Each draw outputs white from the texture factor through stage 0 and blends zero times source
    // plus destination times source colour, so the frame is multiplied by the fragment colour.
    for (const RecordedCall* draw : draws) {
        const DeviceState& at = *draw->state;
        EXPECT_EQ(at.renderStates[D3DRS_TEXTUREFACTOR], 0xFFFFFFFFu);
        EXPECT_EQ(at.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_SELECTARG1));
        EXPECT_EQ(at.stageStates[0][D3DTSS_COLORARG1], static_cast<DWORD>(D3DTA_TFACTOR));
        EXPECT_EQ(at.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_DISABLE));
        EXPECT_EQ(at.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(TRUE));
        EXPECT_EQ(at.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ZERO));
        EXPECT_EQ(at.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_SRCCOLOR));
        EXPECT_EQ(at.textures[1], shadow) << "the map's shadow texture stays in stage 1";
        EXPECT_EQ(at.streams[0].stride, 40u);
    }
    // After the call stage 0 is back to modulate and blending is off again.
    const DeviceState& after = Device().State();
    EXPECT_EQ(after.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(after.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
}

TEST_F(DungeonBlockTest, ADeletedBlockComesBackEmptyFromThePool) {
    BlockPtr first = Place("dungeon/block.gr2", 10.0f, 0.0f, 0.0f);
    // Released so the unique_ptr does not delete the block a second time.
    CDungeonBlock* raw = first.release();
    CDungeonBlock::Delete(raw);
    BlockPtr again(CDungeonBlock::New());
    // New hands back the same object that Delete returned to the pool.
    ASSERT_EQ(again.get(), raw);
    // The reused block holds no instances and no sphere from its earlier load, yet still reports
    // the block type.
    EXPECT_EQ(again->GetModelInstanceCount(), 0u);
    EXPECT_EQ(again->GetBoundingSphereRadius(), 0.0f);
    EXPECT_EQ(again->GetType(), 0xADF21F13u);
}

}  // namespace
