/*
 * Builds the model files the scene tests load, packs them in memory under "obj/..." names, and
 * surrounds each test with a graphics device, a resource manager, the deform-buffer pool, a
 * test-driven clock and cameras. The builder functions return modeltool::SModelFile records, which
 * SetUp serialises with Bytes into pack entries. Thing loads an entry by name through the manager
 * and keeps a reference in m_held. AdvanceClock moves the counter the millisecond source reads,
 * then steps the timer. TearDown empties the pools first, then drops the held references, the
 * manager and the pack.
 */
#include "engine/model/tests/ModelSceneFixture.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/os/Clock.h"
#include "tests/support/ImageFileWriter.h"
#include "tools/model/ModelFixtures.h"

namespace modeltest {
namespace {

namespace fixtures = modeltool::fixtures;

// Runs the file through the model writer and carries the bytes in a std::string, the form the pack
// entries take.
std::string Bytes(const modeltool::SModelFile& file) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// A 2x2 32-bit TGA whose four pixels all hold the same ARGB value.
std::string Tga(uint32_t argb) {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(2, 2, std::vector<uint32_t>(4, argb));
    return std::string(bytes.begin(), bytes.end());
}

// Only position and a +z normal are set; every other member keeps its default.
gr::Vertex At(float x, float y, float z) {
    gr::Vertex vertex;
    vertex.position = D3DXVECTOR3(x, y, z);
    vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    return vertex;
}

const uint32_t kRigidMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;

}  // namespace

modeltool::SModelFile BodyFile() {
    modeltool::SModelFile file = fixtures::CharacterFile();
    file.models = {{"body", 0, {0, 1, 3}}};  // quad, shield, decal: no second coordinate set
    return file;
}

modeltool::SModelFile SwordFile() {
    modeltool::SModelFile file;
    file.textures = {"steel.dds"};
    file.materials = {{"Steel", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    gr::Skeleton skeleton;
    skeleton.name = "sword";
    gr::Bone grip;
    grip.name = "grip";
    skeleton.bones = {grip};
    // The inverses are computed after the bones are in place and before the skeleton is copied
    // into the file, so the copy carries them.
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    modeltool::SMesh blade;
    blade.name = "blade";
    blade.vertexMembers = kRigidMembers;
    // Two units wide and 30 tall along z; the binding's bounds below are the same corners,
    // (-1,0,0) to (1,0,30).
    blade.vertices = {At(-1, 0, 0), At(1, 0, 0), At(-1, 0, 30), At(1, 0, 30)};
    blade.indices = {0, 1, 2, 2, 1, 3};
    blade.boneBindings = {{"grip", {-1, 0, 0}, {1, 0, 30}}};
    blade.materials = {0};
    blade.triangleGroups = {{0, 0, 2}};
    file.meshes = {blade};
    file.models = {{"sword", 0, {0}}};
    return file;
}

modeltool::SModelFile FloorFile(float width) {
    modeltool::SModelFile file;
    file.textures = {"floor.dds"};
    file.materials = {{"Floor", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    file.skeletons = {fixtures::BodySkeleton()};
    // Half the width: for 1000 the corners sit at plus or minus 500 on x and y.
    const float h = width / 2;
    modeltool::SMesh floor;
    floor.name = "floor";
    floor.vertexMembers = kRigidMembers;
    floor.vertices = {At(-h, -h, 0), At(-h, h, 0), At(h, -h, 0), At(h, h, 0)};
    floor.indices = {0, 1, 2, 2, 1, 3};
    floor.boneBindings = {{"root", {-h, -h, 0}, {h, h, 0}}};
    floor.materials = {0};
    floor.triangleGroups = {{0, 0, 2}};
    file.meshes = {floor};
    file.models = {{"floor", 0, {0}}};
    return file;
}

modeltool::SModelFile CrowdFile(uint32_t count) {
    modeltool::SModelFile file;
    file.textures = {"crowd.dds"};
    file.materials = {{"Crowd", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    file.skeletons = {fixtures::BodySkeleton()};
    modeltool::SMesh mesh;
    mesh.name = "crowd";
    mesh.vertexMembers = kRigidMembers | gr::BoneWeightsMember;
    for (uint32_t i = 0; i < count; ++i) {
        // Rows of 20 vertices: vertex 45 lands at (5, 2, 0), and 600 vertices fill y from 0 to 29,
        // inside the root binding's bounds.
        gr::Vertex vertex = At(static_cast<float>(i % 20), static_cast<float>(i / 20), 0.0f);
        // Vertices alternate between bones 0 and 1, each with its full weight on one bone.
        vertex.boneIndices = {static_cast<uint16_t>(i % 2), 0, 0, 0};
        vertex.boneWeights = {1.0f, 0.0f, 0.0f, 0.0f};
        mesh.vertices.push_back(vertex);
    }
    // One triangle per three consecutive vertices; one or two leftover vertices get none, so 600
    // vertices give 200 triangles.
    for (uint32_t i = 0; i + 2 < count; i += 3)
        mesh.indices.insert(mesh.indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    mesh.boneBindings = {{"root", {0, 0, 0}, {20, 30, 0}}, {"arm", {-10, 0, 0}, {10, 30, 0}}};
    mesh.materials = {0};
    // The one group covers every triangle the loop above made.
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};
    file.meshes = {mesh};
    file.models = {{"crowd", 0, {0}}};
    return file;
}

D3DXVECTOR3 PositionAt(const std::vector<uint8_t>& bytes, size_t stride, size_t index) {
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    // Reads only when the whole vertex lies inside the buffer: with stride 32, index 2 needs 96
    // bytes. Otherwise the result is (0, 0, 0).
    if ((index + 1) * stride <= bytes.size()) std::memcpy(xyz, bytes.data() + index * stride, sizeof xyz);
    return D3DXVECTOR3(xyz[0], xyz[1], xyz[2]);
}

std::vector<uint8_t> BufferBytes(IDirect3DVertexBuffer8* buffer) {
    // A null buffer yields an empty vector.
    if (!buffer) return {};
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    BYTE* data = nullptr;
    // An offset and size of 0 lock the whole buffer, and desc.Size bytes are then copied out.
    buffer->Lock(0, 0, &data, D3DLOCK_READONLY);
    std::vector<uint8_t> bytes(data, data + desc.Size);
    buffer->Unlock();
    return bytes;
}

::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
    // Each axis is checked on its own against the tolerance, not the distance between the points.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

void ModelSceneFixture::SetUp() {
    GraphicDeviceFixture::SetUp();
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    modeltool::SModelFile still = BodyFile();
    // The body without its animations, served as "obj/still.gr2".
    still.animations.clear();
    m_files = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
        {"obj/character.gr2", Bytes(fixtures::CharacterFile())},
        {"obj/body.gr2", Bytes(BodyFile())},
        {"obj/hair.gr2", Bytes(fixtures::HairFile())},
        {"obj/still.gr2", Bytes(still)},
        {"obj/walk.gr2", Bytes(fixtures::MotionFile())},
        {"obj/sword.gr2", Bytes(SwordFile())},
        {"obj/hall.gr2", Bytes(FloorFile(1000.0f))},
        {"obj/crowd.gr2", Bytes(CrowdFile(600))},
        {"obj/skin.dds", Tga(0xFFFFFFFF)},
    });
    ASSERT_TRUE(m_files->IsReady());
    m_manager = std::make_unique<CResourceManager>();
    // The manager picks a factory by the name's extension.
    m_manager->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
    m_manager->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    // Cleared here and again in TearDown, so each test starts and ends with an empty folder.
    CGraphicThing::CurrentModelFolder.clear();
    CreateDeformVertexBufferPool();

    // The lambda captures this; TearDown clears the source before the fixture goes away.
    os::SetMillisecondSource([this] { return m_milliseconds; });
    m_timer = std::make_unique<CTimer>();
    AdvanceClock(1);  // the first advance of a real-time clock measures nothing
    m_cameras = std::make_unique<CCameraManager>();
}

void ModelSceneFixture::TearDown() {
    // The application's order: deform buffers, thing instances, model instances, resources.
    DestroyDeformVertexBufferPool();
    CGraphicThingInstance::DestroySystem();
    CGrannyModelInstance::DestroySystem();
    CBaseCollisionInstance::DestroySystem();  // the shapes thing instances gave back
    // The references are released while the manager still exists, before its deleting map is
    // destroyed and it is reset.
    m_held.clear();
    if (m_manager) m_manager->__DestroyDeletingResourceMap();
    m_manager.reset();
    m_files.reset();
    m_cameras.reset();
    m_timer.reset();
    os::SetMillisecondSource(nullptr);
    CGraphicThing::CurrentModelFolder.clear();
    GraphicDeviceFixture::TearDown();
}

CGraphicThing* ModelSceneFixture::Thing(const char* name) {
    CResource* resource = m_manager->GetResourcePointer(name);
    // A non-fatal failure: the test goes on, and the caller gets null.
    EXPECT_NE(resource, nullptr) << name;
    if (!resource) return nullptr;
    // The reference keeps the resource loaded until TearDown clears m_held.
    m_held.emplace_back(resource);
    return static_cast<CGraphicThing*>(resource);
}

void ModelSceneFixture::AdvanceClock(uint32_t milliseconds) {
    m_milliseconds += milliseconds;
    // The counter moves first, so the timer reads the new millisecond value.
    m_timer->Advance();
}

}  // namespace modeltest
