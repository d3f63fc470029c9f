// Model files as resources: loaded by name through the resource manager from an in-memory pack,
// their models and motions, the folder that relative texture names are taken from, refused and
// missing files, the file's copied parts freed after a full build, clearing and loading again,
// and the device buffers around a device reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/Screen.h"
#include "engine/model/GraphicThing.h"
#include "platform/model/Model.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelCorruptions.h"
#include "tools/model/ModelFixtures.h"
#include "tools/model/ModelWriter.h"

namespace {

using modeltool::SModelFile;
namespace fixtures = modeltool::fixtures;

// Serializes a model file into the string form that PackedFiles stores.
std::string Bytes(const SModelFile& file) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// A 2 by 2 all-white 32-bit TGA, served as npc/guard/hair.dds.
std::string Tga() {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    return std::string(bytes.begin(), bytes.end());
}

// The character file with its animations removed, used to test a model file without motions.
SModelFile WithoutAnimations() {
    SModelFile file = fixtures::CharacterFile();
    file.animations.clear();
    return file;
}

// Returns the "wrong_version" corruption, or an empty one if it is absent. The refusal test
// asserts a non-empty reason so that the empty case cannot pass silently.
modeltool::SCorruptModel Corrupt() {
    for (modeltool::SCorruptModel& corrupt : modeltool::MakeCorruptModels())
        if (corrupt.name == "wrong_version") return corrupt;
    return {};
}

// A lock range of 0, 0 covers the whole buffer. Copying desc.Size bytes lets the reset test
// compare contents before and after.
std::vector<uint8_t> VertexBytes(IDirect3DVertexBuffer8* buffer) {
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    BYTE* data = nullptr;
    buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    std::vector<uint8_t> bytes(data, data + desc.Size);
    buffer->Unlock();
    return bytes;
}

// The source vertices of the file's mesh of that name; null once freed.
const gr::Vertex* SourceVertices(CGrannyModel& model, const char* mesh) {
    for (const gr::ModelMeshBinding& binding : model.GetGrannyModelPointer()->meshBindings)
        if (binding.mesh->name == mesh) return gr::GetMeshVertices(*binding.mesh);
    return nullptr;
}

class GraphicThingTest : public graphicstest::GraphicDeviceFixture {
protected:
    // The device must exist before any resource builds buffers. Factories are chosen by extension.
    // CurrentModelFolder is static and is read by the tests, so each test starts with it empty.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_TRUE(m_files.IsReady());
        // A name without a folder is not looked for in the packs.
        m_files.SetLooseFile("hair.gr2", Bytes(fixtures::HairFile()));
        m_manager = std::make_unique<CResourceManager>();
        m_manager->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        m_manager->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        CGraphicThing::CurrentModelFolder.clear();
    }
    // Held references are dropped before the deleting map is destroyed and the manager goes, and
    // all of that happens before the device is torn down.
    void TearDown() override {
        m_held.clear();
        m_manager->__DestroyDeletingResourceMap();
        m_manager.reset();
        CGraphicThing::CurrentModelFolder.clear();
        GraphicDeviceFixture::TearDown();
    }

    // The thing of the name, referenced (and so loaded) until the test ends.
    CGraphicThing& Thing(const char* name) {
        CResource* resource = m_manager->GetResourcePointer(name);
        EXPECT_NE(resource, nullptr) << name;
        // The type is checked before the static_cast below relies on it.
        EXPECT_TRUE(resource->IsType(CGraphicThing::Type())) << name;
        m_held.emplace_back(resource);
        return *static_cast<CGraphicThing*>(resource);
    }

    // The drive-letter name and the folder name carry the same hair file, so both can load. Only
    // the guard folder has a hair.dds.
    testsupport::PackedFiles m_files{{
        {"obj/character.gr2", Bytes(fixtures::CharacterFile())},
        {"obj/still.gr2", Bytes(WithoutAnimations())},
        {"npc/guard/hair.gr2", Bytes(fixtures::HairFile())},
        {"npc/guard/hair.dds", Tga()},
        {"d:/data/hair.gr2", Bytes(fixtures::HairFile())},
        {"motion/walk.gr2", Bytes(fixtures::MotionFile())},
        {"obj/broken.gr2",
         [] {
             const std::vector<uint8_t> bytes = Corrupt().bytes;
             return std::string(bytes.begin(), bytes.end());
         }()},
    }};
    std::unique_ptr<CResourceManager> m_manager;
    std::vector<CReferencePointer<CResource>> m_held;
};

TEST_F(GraphicThingTest, AModelFileLoadsItsModelsAndMotions) {
    CGraphicThing& thing = Thing("obj/character.gr2");
    EXPECT_EQ(thing.GetState(), CResource::STATE_EXIST);
    EXPECT_FALSE(thing.IsEmpty());
    EXPECT_TRUE(thing.IsType(CResource::Type()));
    // The type is the CRC32 of the class name.
    EXPECT_EQ(CGraphicThing::Type(), GetStringCRC32("CGraphicThing"));
    ASSERT_EQ(thing.GetModelCount(), 1);
    CGrannyModel* model = thing.GetModelPointer(0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMeshCount(), 4);
    EXPECT_NE(model->GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(thing.GetModelPointer(1), nullptr);
    EXPECT_EQ(thing.GetModelPointer(-1), nullptr);
    ASSERT_EQ(thing.GetMotionCount(), 1);
    ASSERT_NE(thing.GetMotionPointer(0), nullptr);
    EXPECT_EQ(thing.GetMotion(0), thing.GetMotionPointer(0));
    EXPECT_EQ(thing.GetMotionPointer(0)->GetDuration(), 1.0f);
    EXPECT_EQ(thing.GetMotionPointer(0)->GetGrannyAnimationPointer()->name, "rotate");
    EXPECT_TRUE(thing.CheckMotionIndex(0));
    EXPECT_FALSE(thing.CheckMotionIndex(1));
    EXPECT_EQ(thing.GetMotionPointer(1), nullptr);
    EXPECT_EQ(thing.GetMotionPointer(-1), nullptr);
    // The forward slash in obj/character.gr2 becomes a backslash, and the folder keeps its
    // trailing separator.
    EXPECT_EQ(CGraphicThing::CurrentModelFolder, "obj\\");
}

TEST_F(GraphicThingTest, MotionFilesHaveNoModelsAndModelFilesMayHaveNoMotions) {
    // Preset so the test can see whether loading the motion file changes the folder.
    CGraphicThing::CurrentModelFolder = "kept\\";
    CGraphicThing& motion = Thing("motion/walk.gr2");
    EXPECT_EQ(motion.GetState(), CResource::STATE_EXIST);
    EXPECT_EQ(motion.GetModelCount(), 0);
    EXPECT_EQ(motion.GetModelPointer(0), nullptr);
    ASSERT_NE(motion.GetMotionPointer(0), nullptr);
    EXPECT_EQ(motion.GetMotionPointer(0)->GetGrannyAnimationPointer()->name, "walk");
    EXPECT_EQ(CGraphicThing::CurrentModelFolder, "kept\\") << "a file without models sets no folder";

    CGraphicThing& still = Thing("obj/still.gr2");
    EXPECT_EQ(still.GetState(), CResource::STATE_EXIST);
    EXPECT_EQ(still.GetModelCount(), 1);
    EXPECT_EQ(still.GetMotionCount(), 0);
    EXPECT_FALSE(still.CheckMotionIndex(0));
    EXPECT_EQ(still.GetMotionPointer(0), nullptr);
}

TEST_F(GraphicThingTest, RelativeNamesSetTheModelFolderAndDriveNamesKeepIt) {
    struct Case {
        const char* file;
        const char* folder;
        const char* texture;  // the hair material's image
    };
    // Order matters. The mixed-case name sets a lower-case folder. The drive name then keeps that
    // folder, so its texture still resolves under npc\guard\. A bare name sets an empty folder,
    // and the texture name stays bare.
    const Case cases[] = {
        {"NPC/Guard/Hair.gr2", "npc\\guard\\", "npc\\guard\\hair.dds"},
        {"d:/data/hair.gr2", "npc\\guard\\", "npc\\guard\\hair.dds"},
        {"hair.gr2", "", "hair.dds"},
    };
    for (const Case& c : cases) {
        CGraphicThing& thing = Thing(c.file);
        ASSERT_EQ(thing.GetState(), CResource::STATE_EXIST) << c.file;
        EXPECT_EQ(CGraphicThing::CurrentModelFolder, c.folder) << c.file;
        const CGrannyMaterial& material = thing.GetModelPointer(0)->GetMaterialPalette().GetMaterialRef(0);
        ASSERT_NE(material.GetImagePointer(0), nullptr) << c.file;
        EXPECT_STREQ(material.GetImagePointer(0)->GetFileName(), c.texture) << c.file;
    }
    // The texture that exists has its device texture.
    EXPECT_NE(Thing("npc/guard/hair.gr2").GetModelPointer(0)->GetMaterialPalette().GetMaterialRef(0).GetD3DTexture(0),
              nullptr);
}

TEST_F(GraphicThingTest, RefusedAndMissingFilesFailWithNothingInThem) {
    const modeltool::SCorruptModel corrupt = Corrupt();
    ASSERT_FALSE(corrupt.reason.empty());
    // A refused file and an absent file end the same way: STATE_ERROR with no models or motions.
    for (const char* name : {"obj/broken.gr2", "obj/missing.gr2"}) {
        CGraphicThing& thing = Thing(name);
        EXPECT_EQ(thing.GetState(), CResource::STATE_ERROR) << name;
        EXPECT_TRUE(thing.IsEmpty()) << name;
        EXPECT_EQ(thing.GetModelCount(), 0) << name;
        EXPECT_EQ(thing.GetMotionCount(), 0) << name;
        EXPECT_EQ(thing.GetModelPointer(0), nullptr) << name;
        EXPECT_FALSE(thing.CheckMotionIndex(0)) << name;
    }
    // The log names the file with backslashes and carries the corruption's own reason.
    EXPECT_NE(Errors().find("CGraphicThing::OnLoad: obj\\broken.gr2: "), std::string::npos) << Errors();
    EXPECT_NE(Errors().find(corrupt.reason), std::string::npos) << Errors();
}

TEST_F(GraphicThingTest, CopiedPartsOfTheFileAreFreedOnlyWhenEveryModelWasBuilt) {
    CGrannyModel* model = Thing("obj/character.gr2").GetModelPointer(0);
    // Rigid mesh vertices are freed once copied into the static buffer. Skinned ones stay, because
    // they are read every frame.
    EXPECT_EQ(SourceVertices(*model, "shield"), nullptr) << "rigid vertices live in the static buffer";
    EXPECT_NE(SourceVertices(*model, "quad"), nullptr) << "skinned vertices are read every frame";

    // The index buffer cannot be made: the model stays unbuilt, the file loads and keeps all.
    Device().Script().FailNext(D3DCall::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY);
    CGraphicThing& failed = Thing("obj/still.gr2");
    EXPECT_EQ(failed.GetState(), CResource::STATE_EXIST);
    EXPECT_EQ(failed.GetModelCount(), 1);
    EXPECT_EQ(failed.GetModelPointer(0)->GetD3DIndexBuffer(), nullptr);
    EXPECT_NE(SourceVertices(*failed.GetModelPointer(0), "shield"), nullptr);
}

TEST_F(GraphicThingTest, AClearedThingLoadsAgainWithFreshModels) {
    CGraphicThing& thing = Thing("obj/character.gr2");
    // Clear returns the resource to STATE_EMPTY. Load then builds fresh models with buffers, and
    // Reload ends in STATE_EXIST again.
    thing.Clear();
    EXPECT_TRUE(thing.IsEmpty());
    EXPECT_EQ(thing.GetState(), CResource::STATE_EMPTY);
    EXPECT_EQ(thing.GetModelCount(), 0);
    EXPECT_EQ(thing.GetMotionPointer(0), nullptr);
    thing.Load();
    EXPECT_EQ(thing.GetState(), CResource::STATE_EXIST);
    ASSERT_EQ(thing.GetModelCount(), 1);
    EXPECT_EQ(thing.GetModelPointer(0)->GetMeshCount(), 4);
    EXPECT_NE(thing.GetModelPointer(0)->GetD3DIndexBuffer(), nullptr);
    thing.Reload();
    EXPECT_EQ(thing.GetState(), CResource::STATE_EXIST);
    EXPECT_NE(thing.GetMotionPointer(0), nullptr);
}

TEST_F(GraphicThingTest, DeviceBuffersAreReleasedAndMadeAgainAroundAReset) {
    CGraphicThing& thing = Thing("obj/character.gr2");
    CGraphicThing& motion = Thing("motion/walk.gr2");
    CGrannyModel* model = thing.GetModelPointer(0);
    const std::vector<uint8_t> vertices = VertexBytes(model->GetD3DVertexBuffer());

    // The device is lost: what it holds goes, the device is reset, and it comes back.
    Device().Script().FailNext(D3DCall::TestCooperativeLevel, D3DERR_DEVICENOTRESET, 2);
    ASSERT_TRUE(CScreen::IsLostDevice());
    thing.OnDestroyDeviceObjects();
    motion.OnDestroyDeviceObjects();
    EXPECT_EQ(model->GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(model->GetD3DIndexBuffer(), nullptr);
    ASSERT_TRUE(CScreen::RestoreDevice());
    EXPECT_EQ(Device().Count(D3DCall::Reset), 1u);
    EXPECT_TRUE(thing.OnCreateDeviceObjects());
    EXPECT_TRUE(motion.OnCreateDeviceObjects());
    ASSERT_NE(model->GetD3DVertexBuffer(), nullptr);
    EXPECT_NE(model->GetD3DIndexBuffer(), nullptr);
    EXPECT_EQ(VertexBytes(model->GetD3DVertexBuffer()), vertices);

    // A cleared thing has nothing to make.
    thing.Clear();
    EXPECT_TRUE(thing.OnCreateDeviceObjects());
    thing.OnDestroyDeviceObjects();
}

}  // namespace
