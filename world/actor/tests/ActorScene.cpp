/*
 * Builds an in-memory world for actor tests out of packed files. The files are flat plate models
 * (body, hair, sword) written with the model writer, uniform 2x2 TGA textures and a race script
 * with two shapes, hair, three collision attachments and an effect attachment. ActorWorld::Open
 * serves those files, registers the tga and gr2 factories, installs a millisecond source the test
 * drives, creates the managers and loads three races. Close tears all of it down: actors and items
 * go first, then the pools and systems, then the resources and finally the packed files.
 * MakeActor, MakeItem, Frame and TextureOf work only between Open and Close.
 */
#include "world/actor/tests/ActorScene.h"

#include <cstring>

#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/os/Clock.h"
#include "tests/support/ImageFileWriter.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/RaceRecords.h"
#include "world/actor/WeaponTrace.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace actorscene {
namespace {

// Serialises the model and returns its raw bytes as a string, so it can be served as a packed-file
// entry.
std::string Bytes(const modeltool::SModelFile& file) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// Every texel is the same ARGB value, so a surface using this texture samples that colour wherever
// it is read.
std::string Tga(uint32_t argb) {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(2, 2, std::vector<uint32_t>(4, argb));
    return std::string(bytes.begin(), bytes.end());
}

// Every vertex faces -y and samples the texture's centre, so a plate shows its texture's single
// colour.
gr::Vertex At(float x, float y, float z) {
    gr::Vertex vertex;
    vertex.position = D3DXVECTOR3(x, y, z);
    vertex.normal = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
    vertex.textureCoordinates0 = D3DXVECTOR2(0.5f, 0.5f);
    return vertex;
}

// Only the local position is set; the rest of the local transform keeps its default values.
gr::Bone Bone(const char* name, int32_t parent, const D3DXVECTOR3& position) {
    gr::Bone bone;
    bone.name = name;
    bone.parentIndex = parent;
    bone.localTransform.position = position;
    return bone;
}

// A rigid plate in the x-z plane on the bone, facing -y.
modeltool::SMesh Plate(const char* name, const char* bone, float x0, float z0, float x1, float z1) {
    modeltool::SMesh mesh;
    mesh.name = name;
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    mesh.vertices = {At(x0, 0, z0), At(x1, 0, z0), At(x0, 0, z1), At(x1, 0, z1)};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    // The binding box spans the plate's two opposite corners, and all four vertices are bound to
    // this one bone.
    mesh.boneBindings = {{bone, {x0, 0, z0}, {x1, 0, z1}}};
    mesh.materials = {0};
    mesh.triangleGroups = {{0, 0, 2}};
    return mesh;
}

modeltool::SModelFile PlateFile(const char* model, const char* texture, gr::Skeleton skeleton,
                                const modeltool::SMesh& mesh) {
    modeltool::SModelFile file;
    file.textures = {texture};
    file.materials = {{"Skin", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    // The inverse rest transforms are computed on the skeleton before it is copied into the file,
    // so the stored copy carries them.
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    file.meshes = {mesh};
    // The model uses skeleton 0 and mesh 0, the only ones in the file.
    file.models = {{model, 0, {0}}};
    return file;
}

gr::Skeleton BodySkeleton() {
    gr::Skeleton skeleton;
    skeleton.name = "body";
    // equip_right and equip_left sit 30 units to either side at height 40; Open registers them as
    // the weapon attach bones for kRace.
    skeleton.bones = {Bone("root", gr::NoParentBone, {0, 0, 0}), Bone("equip_right", 0, {30, 0, 40}),
                      Bone("equip_left", 0, {-30, 0, 40}), Bone("Bip01 Spine2", 0, {0, 10, 60})};
    return skeleton;
}

modeltool::SModelFile BodyFile() {
    // The body plate is 40 wide and spans heights 0 to 80; the hair plate sits just above it, from
    // 80 to 90.
    return PlateFile("body", "d:/dorn work/pc/body.tga", BodySkeleton(), Plate("body", "root", -20, 0, 20, 80));
}

modeltool::SModelFile HairFile() {
    gr::Skeleton skeleton;
    skeleton.name = "hair";
    skeleton.bones = {Bone("root", gr::NoParentBone, {0, 0, 0})};
    return PlateFile("hair", "d:/dorn work/pc/hair.tga", skeleton, Plate("hair", "root", -10, 80, 10, 90));
}

// The blade is a 4-unit-wide plate running 30 units up from its grip bone.
modeltool::SModelFile SwordFile() {
    gr::Skeleton skeleton;
    skeleton.name = "sword";
    skeleton.bones = {Bone("grip", gr::NoParentBone, {0, 0, 0})};
    return PlateFile("sword", "d:/dorn work/item/sword.tga", skeleton, Plate("blade", "grip", -2, 0, 2, 30));
}

// Only a single digit follows the 0 in the group name, so index 3 gives "AttachingData03".
std::string Attaching(unsigned index, const std::string& body) {
    return "    Group AttachingData0" + std::to_string(index) + "\n    {\n" + body + "    }\n";
}

// Each collision attachment is one sphere of radius 30 at height 40 on the root bone; only the
// collision type varies.
std::string Collision(unsigned type) {
    return "        AttachingDataType 1\n        IsAttaching 1\n        AttachingModelIndex 0\n"
           "        AttachingBoneName \"root\"\n        CollisionType " +
           std::to_string(type) +
           "\n        SphereDataCount 1\n        Group SphereData00\n        {\n"
           "            Radius 30\n            Position 0 0 40\n        }\n";
}

}  // namespace

// AttachingDataCount 4 matches the four groups appended below: collision types 1, 3 and 2, then an
// effect script on equip_right. Shape 0 and the hair swap their source skin for the _2 texture.
std::string RaceFile() {
    return std::string(
               "BaseModelFileName \"d:/dorn work/pc/body.gr2\"\n"
               "Group ShapeData\n{\n    PathName \"d:/dorn work/pc/\"\n    ShapeDataCount 2\n"
               "    Group ShapeData00\n    {\n        ShapeIndex 0\n        Model \"body.gr2\"\n"
               "        SourceSkin \"body.tga\"\n        TargetSkin \"body_2.tga\"\n    }\n"
               "    Group ShapeData01\n    {\n        ShapeIndex 1\n        Model \"plain.gr2\"\n    }\n}\n"
               "Group HairData\n{\n    PathName \"d:/dorn work/pc/\"\n    HairDataCount 1\n"
               "    Group HairData00\n    {\n        HairIndex 1\n        Model \"hair.gr2\"\n"
               "        SourceSkin \"hair.tga\"\n        TargetSkin \"hair_2.tga\"\n    }\n}\n"
               "Group AttachingData\n{\n    AttachingDataCount 4\n") +
           Attaching(0, Collision(1)) + Attaching(1, Collision(3)) + Attaching(2, Collision(2)) +
           Attaching(3,
                     "        AttachingDataType 2\n        IsAttaching 1\n        AttachingModelIndex 0\n"
                     "        AttachingBoneName \"equip_right\"\n        EffectScriptName \"" +
                         std::string(kEffectFile) + "\"\n") +
           "}\n";
}

void ActorWorld::Open() {
    // The same body bytes are served as the base model and as both lod files.
    const std::string body = Bytes(BodyFile());
    // A copy of the body with its model renamed "plain"; it is served as plain.gr2 for shape 1.
    modeltool::SModelFile plain = BodyFile();
    plain.models[0].name = "plain";
    m_files = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
        {"d:/dorn work/pc/body.gr2", body},
        {"d:/dorn work/pc/body_lod_01.gr2", body},
        {"d:/dorn work/pc/body_lod_02.gr2", body},
        {"d:/dorn work/pc/plain.gr2", Bytes(plain)},
        {"d:/dorn work/pc/hair.gr2", Bytes(HairFile())},
        {"d:/dorn work/item/sword.gr2", Bytes(SwordFile())},
        {"d:/dorn work/pc/body.tga", Tga(kBodyTextureColor)},
        {"d:/dorn work/pc/body_2.tga", Tga(0xFF808080)},
        {"d:/dorn work/pc/hair.tga", Tga(0xFF402010)},
        {"d:/dorn work/pc/hair_2.tga", Tga(0xFF201008)},
        {"d:/dorn work/item/sword.tga", Tga(0xFFC0C0C0)},
        {"d:/dorn work/guild/symbol.tga", Tga(0xFF0000FF)},
        {kEffectFile, "BoundingSphereRadius 0\n"},
        {"d:/dorn work/pc/warrior.msm", RaceFile()},
        {"d:/dorn work/pc/tree.msm", "TreeFileName \"" + std::string(kTreeFile) + "\"\n"},
    });
    // The ASSERTs in this void function return early on failure, leaving the world only partly
    // open.
    ASSERT_TRUE(m_files->IsReady());
    m_resources = std::make_unique<CResourceManager>();
    m_resources->RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    m_resources->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    CGraphicThing::CurrentModelFolder.clear();
    CreateDeformVertexBufferPool();

    // The source reads m_milliseconds, which only AdvanceClock changes. It captures this, so Close
    // clears it before the world goes away.
    os::SetMillisecondSource([this] { return m_milliseconds; });
    m_timer = std::make_unique<CTimer>();
    AdvanceClock(1);  // the first advance of a real-time clock measures nothing
    m_cameras = std::make_unique<CCameraManager>();
    m_culling = std::make_unique<CCullingManager>();
    m_effects = std::make_unique<CEffectManager>();
    m_items = std::make_unique<CItemManager>();

    m_races = std::make_unique<CRaceManager>();
    // Every race loads warrior.msm except kTreeRace, which loads tree.msm. Only kRace gets weapon
    // bone names.
    for (uint32_t race : {kRace, kToolRace, kTreeRace}) {
        m_races->CreateRace(race);
        m_races->SelectRace(race);
        CRaceData* data = m_races->GetSelectedRaceDataPointer();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->LoadRaceData(race == kTreeRace ? "d:/dorn work/pc/tree.msm" : "d:/dorn work/pc/warrior.msm"));
        if (race == kRace) {
            data->RegisterAttachingBoneName(CRaceData::PART_WEAPON, "equip_right");
            data->RegisterAttachingBoneName(CRaceData::PART_WEAPON_LEFT, "equip_left");
        }
    }
}

void ActorWorld::Close() {
    // Actors are released before the pools and systems they were created from are destroyed.
    m_actors.clear();
    m_items.reset();
    CItemData::DestroyPool();
    if (m_effects) m_effects->Destroy();
    m_effects.reset();
    CEffectInstance::DestroySystem();
    CEffectData::DestroySystem();
    m_races.reset();
    CRaceData::DestroyPool();
    CRaceMotionData::DestroyPool();
    NRaceData::DestroyPools();
    CWeaponTrace::DestroyPool();
    DestroyDeformVertexBufferPool();
    CGraphicThingInstance::DestroySystem();
    CGrannyModelInstance::DestroySystem();
    CBaseCollisionInstance::DestroySystem();
    CAttributeInstance::DestroySystem();
    // Held texture references are dropped before the deleting map is flushed and the manager
    // reset, so those resources can be freed.
    m_held.clear();
    if (m_resources) m_resources->__DestroyDeletingResourceMap();
    m_resources.reset();
    m_culling.reset();
    m_cameras.reset();
    m_timer.reset();
    os::SetMillisecondSource(nullptr);
    CTextFileLoader::DestroySystem();
    // The packed files go last, after the text file loader, since everything above was read from
    // them.
    m_files.reset();
    CGraphicThing::CurrentModelFolder.clear();
}

// The world owns each actor through a unique_ptr, so the returned reference stays valid while
// m_actors grows, until Close. Shape 0 is the body model with its skin swap.
CActorInstance& ActorWorld::MakeActor(uint32_t race, uint32_t type) {
    m_actors.push_back(std::make_unique<CActorInstance>());
    CActorInstance& actor = *m_actors.back();
    actor.SetActorType(type);
    EXPECT_TRUE(actor.SetRace(race));
    actor.SetShape(0);
    return actor;
}

// The record sets type, subtype, values[3] and specular from the arguments; every item built here
// draws with the sword model and the shared icon.
CItemData& ActorWorld::MakeItem(uint32_t vnum, uint8_t type, uint8_t subType, int32_t value3, uint8_t specular) {
    SItemTable table = itemtest::MakeRecord(vnum, "item" + std::to_string(vnum));
    table.bType = type;
    table.bSubType = subType;
    table.alValues[3] = value3;
    table.bSpecular = specular;
    CItemData& item = *m_items->MakeItemData(vnum);
    item.SetDefaultItemData("d:/dorn work/icon/item.tga", "d:/dorn work/item/sword.gr2");
    item.SetItemTableData(table);
    return item;
}

// The fake count moves before the timer advances, so the timer's step covers exactly these
// milliseconds.
void ActorWorld::AdvanceClock(uint32_t milliseconds) {
    m_milliseconds += milliseconds;
    m_timer->Advance();
}

// One frame's model update: the transform runs first, then the deform.
void ActorWorld::Frame(CActorInstance& actor) {
    actor.Transform();
    actor.Deform();
}

// Returns null when no resource of that name is found. Otherwise the resource is kept in m_held
// until Close, and it is treated as an image.
IDirect3DBaseTexture8* ActorWorld::TextureOf(const char* fileName) {
    CResource* resource = m_resources->GetResourcePointer(fileName);
    if (!resource) return nullptr;
    m_held.emplace_back(resource);
    return static_cast<CGraphicImage*>(resource)->GetTexturePointer()->GetD3DTexture();
}

}  // namespace actorscene
