// The resource registry over a recording graphics device, with every file served from an
// in-memory pack: each extension makes its resource class, and shutdown empties the pools
// before the resources they hold go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/tests/AttributeFileWriter.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "engine/ui/PythonResource.h"
#include "platform/text/FixedFont.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/model/ModelFixtures.h"
#include "tools/model/ModelWriter.h"

namespace {

template <typename Bytes>
std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint32_t> Pixels() { return std::vector<uint32_t>(4 * 4, 0xFF336699); }

std::string Dxt1() {
    testsupport::DdsHeader header;
    header.width = header.height = 4;
    header.pitchOrLinearSize = 8;
    header.fourCC = 'D' | ('X' << 8) | ('T' << 16) | ('1' << 24);
    return AsString(testsupport::EncodeDds(header, testsupport::ImageBytes(8, 0xFF)));
}

std::string Attributes() {
    graphicstest::AttributeFileWriter file;
    file.Record(2, "sphere", {0, 0, 0}, {50, 0, 0}, {0, 0, 0, 1});
    return AsString(file.Bytes());
}

// A model file: the writer's character.
std::string RockModel() { return AsString(modeltool::WriteModelFile(modeltool::fixtures::CharacterFile())); }

class PythonResourceTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_TRUE(m_files.IsReady());
        m_registry = std::make_unique<CPythonResource>();
    }
    void TearDown() override {
        m_registry.reset();
        GraphicDeviceFixture::TearDown();
    }

    CResourceManager& Manager() { return m_registry->GetResourceManager(); }

    text::ScopedFixedFonts m_fonts;
    testsupport::PackedFiles m_files{{
        {"ui/sheet.tga", AsString(testsupport::EncodeTga32(4, 4, Pixels()))},
        {"ui/part.sub", "title subimage\nversion 2.0\nimage sheet.tga\nleft 0\ntop 0\nright 2\nbottom 2\n"},
        {"ui/a.dds", Dxt1()},
        {"ui/a.jpg", AsString(testsupport::EncodeJpeg(4, 4, Pixels()))},
        {"ui/a.png", AsString(testsupport::EncodePng(4, 4, Pixels(), true))},
        {"ui/a.bmp", AsString(testsupport::EncodeBmp24(4, 4, Pixels()))},
        {"obj/rock.mdatr", Attributes()},
        {"obj/rock.gr2", RockModel()},
        {"fx/spark.mde", "mesh"},
        {"ui/notes.txt", "text"},
        {"icon/smile.tga", AsString(testsupport::EncodeTga32(4, 4, Pixels()))},
    }};
    std::unique_ptr<CPythonResource> m_registry;
};

TEST_F(PythonResourceTest, EachExtensionLoadsItsResourceClassThroughThePacks) {
    struct Case {
        const char* name;
        CResource::TType type;
    };
    const Case cases[] = {
        {"ui/part.sub", CGraphicSubImage::Type()}, {"UI/Sheet.TGA", CGraphicImage::Type()},
        {"ui/a.dds", CGraphicImage::Type()},       {"ui/a.jpg", CGraphicImage::Type()},
        {"ui/a.png", CGraphicImage::Type()},       {"ui/a.bmp", CGraphicImage::Type()},
        {"tahoma:14.fnt", CGraphicText::Type()},   {"obj/rock.mdatr", CAttributeData::Type()},
        {"obj/rock.gr2", CGraphicThing::Type()},
    };
    EXPECT_EQ(&CResourceManager::Instance(), &Manager());
    EXPECT_EQ(&CPythonResource::Instance(), m_registry.get());
    for (const Case& c : cases) {
        CResource* resource = Manager().GetResourcePointer(c.name);
        ASSERT_NE(resource, nullptr) << c.name;
        EXPECT_TRUE(resource->IsType(c.type)) << c.name;
        CReferencePointer<CResource> held(resource);
        EXPECT_EQ(resource->GetState(), CResource::STATE_EXIST) << c.name;
        EXPECT_FALSE(resource->IsEmpty()) << c.name;
    }
    auto* image = static_cast<CGraphicImage*>(Manager().GetResourcePointer("ui/a.png"));
    CReferencePointer<CGraphicImage> heldImage(image);
    EXPECT_EQ(image->GetWidth(), 4);
    auto* sub = static_cast<CGraphicSubImage*>(Manager().GetResourcePointer("ui/part.sub"));
    CReferencePointer<CGraphicSubImage> heldSub(sub);
    EXPECT_EQ(sub->GetWidth(), 2);
    auto* attributes = static_cast<CAttributeData*>(Manager().GetResourcePointer("obj/rock.mdatr"));
    CReferencePointer<CAttributeData> heldAttributes(attributes);
    EXPECT_EQ(attributes->GetCollisionData().size(), 1u);
    auto* thing = static_cast<CGraphicThing*>(Manager().GetResourcePointer("obj/rock.gr2"));
    CReferencePointer<CGraphicThing> heldThing(thing);
    EXPECT_EQ(thing->GetModelCount(), 1);
}

TEST_F(PythonResourceTest, NamesWithoutARegisteredExtensionGetNoResource) {
    // Effect meshes have no factory until the effects register theirs.
    for (const char* name : {"fx/spark.mde", "ui/notes.txt", "ui/sheet", "ui/a.tga2", ""}) {
        EXPECT_EQ(Manager().GetResourcePointer(name), nullptr) << name;
    }
    EXPECT_EQ(Manager().GetResourceCount(), 0u);
}

TEST_F(PythonResourceTest, AStepNeedsAKnownSlotAndAFunction) {
    EXPECT_FALSE(m_registry->AddPoolStep(CPythonResource::POOL_STEP_COUNT, [] {}));
    EXPECT_FALSE(m_registry->AddPoolStep(CPythonResource::POOL_STEP_TRACES, nullptr));
    EXPECT_NE(Errors().find("CPythonResource::AddPoolStep"), std::string::npos);
}

// What every slot's test step saw when it ran.
struct Seen {
    int slot;
    bool unloadingAtOnce;
    size_t resources;
    int32_t imageReferences;
    int32_t attributeReferences;
    int32_t emoticonReferences;
};

TEST_F(PythonResourceTest, DestroyEmptiesThePoolsInSlotOrderThenTheResourcesAndOnlyOnce) {
    // An image instance and a mark hold the image, an attribute instance holds its data, a
    // collision shape lives in its pool, a released bitmap waits to be unloaded, and a text
    // instance still in use holds an emoticon (an image instance of the image pool).
    auto* image = static_cast<CGraphicImage*>(Manager().GetResourcePointer("ui/sheet.tga"));
    auto* attributes = static_cast<CAttributeData*>(Manager().GetResourcePointer("obj/rock.mdatr"));
    CGraphicImageInstance::New()->SetImagePointer(image);
    CGraphicMarkInstance* mark = CGraphicMarkInstance::New();
    mark->SetImageFileName("ui/sheet.tga");
    mark->Load();
    CAttributeInstance::New()->SetAttributeData(attributes);
    const SCollisionShapeData shape = attributes->GetCollisionData().front();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_NE(CBaseCollisionInstance::BuildCollisionInstance(&shape, identity), nullptr);
    CResource* pending = Manager().GetResourcePointer("ui/a.bmp");
    pending->AddReference();
    pending->Release();
    CGraphicTextInstance* text = CGraphicTextInstance::New();
    text->SetTextPointer(static_cast<CGraphicText*>(Manager().GetResourcePointer("tahoma:12.fnt")));
    text->SetValue("a|Esmile|eb");
    text->Update();
    ASSERT_EQ(text->GetEmoticons().size(), 1u);
    CResource* emoticon = Manager().GetResourcePointer("icon/smile.tga");
    ASSERT_EQ(emoticon->GetReferenceCount(), 1);
    ASSERT_EQ(image->GetReferenceCount(), 2);
    ASSERT_EQ(attributes->GetReferenceCount(), 1);
    ASSERT_EQ(Manager().GetDeletingCount(), 1u);

    std::vector<Seen> seen;
    for (int slot = 0; slot < CPythonResource::POOL_STEP_COUNT; ++slot) {
        m_registry->AddPoolStep(static_cast<CPythonResource::EPoolStep>(slot), [&, slot] {
            seen.push_back({slot, Manager().IsDeletingImmediately(), Manager().GetResourceCount(),
                            image->GetReferenceCount(), attributes->GetReferenceCount(),
                            emoticon->GetReferenceCount()});
        });
    }
    const uint32_t generation = CBaseCollisionInstance::GetSystemGeneration();

    m_registry->Destroy();
    ASSERT_EQ(seen.size(), static_cast<size_t>(CPythonResource::POOL_STEP_COUNT));
    for (const Seen& s : seen) {
        const int slot = static_cast<int>(&s - seen.data());
        EXPECT_EQ(s.slot, slot);
        // Pending unloads go between the traces and the projectile data; resources go last.
        EXPECT_EQ(s.unloadingAtOnce, slot >= CPythonResource::POOL_STEP_PROJECTILE_DATA) << slot;
        EXPECT_EQ(s.resources, 5u) << slot;
        // The graphics pools are emptied in their own slots, before the steps added later:
        // the attribute instance gives its data back there, the image instances theirs.
        EXPECT_EQ(s.attributeReferences, slot >= CPythonResource::POOL_STEP_PLACED_OBJECT_SHAPES ? 0 : 1) << slot;
        EXPECT_EQ(s.imageReferences, slot >= CPythonResource::POOL_STEP_IMAGE_INSTANCES ? 0 : 2) << slot;
        // The text instance goes before the image pool its emoticon came from (ASan sees the
        // emoticon given back to a destroyed pool otherwise).
        EXPECT_EQ(s.emoticonReferences, slot >= CPythonResource::POOL_STEP_TEXT_INSTANCES ? 0 : 1) << slot;
    }
    EXPECT_EQ(CBaseCollisionInstance::GetSystemGeneration(), generation + 1);
    EXPECT_EQ(Manager().GetResourceCount(), 0u);
    EXPECT_EQ(Manager().GetDeletingCount(), 0u);
    EXPECT_TRUE(m_registry->IsDestroyed());

    m_registry->Destroy();
    EXPECT_EQ(seen.size(), static_cast<size_t>(CPythonResource::POOL_STEP_COUNT));
    EXPECT_EQ(CBaseCollisionInstance::GetSystemGeneration(), generation + 1);
}

TEST_F(PythonResourceTest, DestroyWithEmptyPoolsOnlyClearsTheResources) {
    CResource* image = Manager().GetResourcePointer("ui/a.bmp");
    image->AddReference();
    EXPECT_EQ(Manager().GetResourceCount(), 1u);
    // The reference is the caller's: the registry deletes the resource all the same, as the
    // last step of shutdown.
    m_registry->Destroy();
    EXPECT_EQ(Manager().GetResourceCount(), 0u);
    EXPECT_EQ(Manager().GetDeletingCount(), 0u);
}

// The application's shutdown with a character still alive: the deform buffers go first, then
// the thing instance with its pool (its parts give their model instances and the shared buffer
// back), then the model instances, and only then the model file it held.
TEST_F(PythonResourceTest, AShutdownWithALiveThingInstanceGivesEverythingBackInOrder) {
    CreateDeformVertexBufferPool();
    auto* rock = static_cast<CGraphicThing*>(Manager().GetResourcePointer("obj/rock.gr2"));
    CGraphicThingInstance* thing = CGraphicThingInstance::New();
    thing->ReserveModelThing(1);
    thing->RegisterModelThing(0, rock);
    thing->AppendModelThing(0, rock);
    thing->ReserveModelInstance(2);
    ASSERT_TRUE(thing->SetModelInstance(0, 0, 0));
    ASSERT_TRUE(thing->SetModelInstance(1, 0, 0, 0));
    thing->AttachModelInstance(0, "arm", 1);
    thing->Deform();
    ASSERT_NE(thing->GetLODControllerPointer(0)->GetSharedDeformableVertexBuffer(), nullptr);
    const int32_t held = rock->GetReferenceCount();
    ASSERT_GE(held, 2);

    std::vector<int32_t> references;
    for (int slot = CPythonResource::POOL_STEP_MODEL_INSTANCES; slot < CPythonResource::POOL_STEP_COUNT; ++slot)
        m_registry->AddPoolStep(static_cast<CPythonResource::EPoolStep>(slot),
                                [&] { references.push_back(rock->GetReferenceCount()); });
    const UINT live = Device().LiveResourceCount();
    DestroyDeformVertexBufferPool();
    EXPECT_LT(Device().LiveResourceCount(), live) << "the idle buffers";
    const UINT lent = Device().LiveResourceCount();
    m_registry->Destroy();
    ASSERT_FALSE(references.empty());
    EXPECT_EQ(references.front(), 0) << "the model-instance slot's own steps ran before the test's";
    // The buffer lent to both parts was deleted when it came back to the destroyed pool.
    EXPECT_LT(Device().LiveResourceCount(), lent);
    EXPECT_EQ(Manager().GetResourceCount(), 0u);
}

}  // namespace
