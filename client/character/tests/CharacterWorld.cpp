/*
 * Builds a window-less character scene for tests. RaceFiles writes one race's skinned plate, its
 * two motions, texture and scripts into memory, and CCharacterWorld serves them through packed
 * files, registering that one folder under every number in kRaces and adding horse-mode motions to
 * each. The constructor must install the recording device, the deform vertex buffer pool and the
 * millisecond source before anything loads. The destructor tears the engine's static systems and
 * pools down in a fixed order before dropping the device. Time moves only through Tick, which
 * advances the private millisecond counter, the timer, the frame snapshot and the application
 * clock together.
 */
#include "client/character/tests/CharacterWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/character/InstanceNameRules.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/os/Clock.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/RaceRecords.h"
#include "world/actor/WeaponTrace.h"

namespace charactertest {
namespace {

// The plate spans x from -20 to 20 and z from 0 to 80, matching the bone chain's height and the
// attaching spheres' centre at z 40.
constexpr float kWidth = 40.0f;
constexpr float kHeight = 80.0f;
// Keys per track: 31 keys give 30 equal steps over the one-second animation, at times 0, 1/30, …,
// 1.
constexpr int kKeys = 31;

// Skeleton bones, animation track names and mesh bone bindings all come from this, so they agree
// by construction; Sphere's "bone0" relies on bone 0 being named this way.
std::string BoneName(int bone) { return "bone" + std::to_string(bone); }

// The model writer's bytes are copied into a std::string so they can sit in the packed-file list
// beside the text files; embedded zero bytes survive because the range constructor is used.
std::string Bytes(const modeltool::SModelFile& file) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// A chain of bones rising from the root, evenly up the plate.
gr::Skeleton Skeleton(int bones) {
    gr::Skeleton skeleton;
    skeleton.name = "body";
    for (int bone = 0; bone < bones; ++bone) {
        gr::Bone entry;
        entry.name = BoneName(bone);
        // Bone 0 is the root and every later bone hangs from the one before, so the local offsets
        // below add up along the chain.
        entry.parentIndex = bone == 0 ? gr::NoParentBone : bone - 1;
        // With the default 4 bones each step is 80/4 = 20, putting bone 3 at z 60; the top rows of
        // vertices above it are carried by weights, not by a bone at z 80.
        entry.localTransform.position = D3DXVECTOR3(0.0f, 0.0f, bone == 0 ? 0.0f : kHeight / static_cast<float>(bones));
        skeleton.bones.push_back(entry);
    }
    // Computed only after the whole chain is pushed, since each inverse depends on every parent's
    // transform.
    modeltool::ComputeInverseWorldRest(skeleton);
    return skeleton;
}

// A grid of about the vertices asked for, 4 columns to 5 rows or so, each row weighted between
// the bone at its height and the next.
modeltool::SModelFile BodyFile(const SBodySize& size) {
    // For the default 24 vertices: sqrt(24 × 0.8) ≈ 4.38 gives 4 columns, and 24 / 4 gives 6 rows,
    // exactly 24. For 100: 8 columns, 12 rows, 96 vertices. The max with 2 keeps columns - 1 and
    // rows - 1 from being zero in the divisions below.
    const int columns = std::max(2, static_cast<int>(std::sqrt(static_cast<float>(size.vertices) * 0.8f)));
    const int rows = std::max(2, size.vertices / columns);
    modeltool::SMesh mesh;
    mesh.name = "body";
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::BoneWeightsMember;
    for (int row = 0; row < rows; ++row) {
        const float height = static_cast<float>(row) / static_cast<float>(rows - 1);
        // With 6 rows and 4 bones the heights 0, 0.2, 0.4, 0.6, 0.8 and 1 map to bones 0, 0, 1, 2,
        // 3, and 4 clamped to 3.
        const int bone = std::min(size.bones - 1, static_cast<int>(height * static_cast<float>(size.bones)));
        for (int column = 0; column < columns; ++column) {
            const float across = static_cast<float>(column) / static_cast<float>(columns - 1);
            gr::Vertex vertex;
            vertex.position = D3DXVECTOR3(-kWidth / 2 + across * kWidth, 0.0f, height * kHeight);
            // Every normal faces -y, toward the default camera, which the constructor places at y
            // -600.
            vertex.normal = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
            vertex.textureCoordinates0 = D3DXVECTOR2(across, height);
            vertex.boneIndices[0] = static_cast<uint16_t>(bone);
            // On the top rows the next bone is clamped to the last, so both weights (0.7 and 0.3)
            // land on the same bone.
            vertex.boneIndices[1] = static_cast<uint16_t>(std::min(bone + 1, size.bones - 1));
            vertex.boneWeights = {0.7f, 0.3f, 0.0f, 0.0f};
            mesh.vertices.push_back(vertex);
        }
    }
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const auto at = [columns](int r, int c) { return static_cast<uint16_t>(r * columns + c); };
            // Two triangles per grid cell, both wound the same way around the cell's four corners.
            mesh.indices.insert(mesh.indices.end(),
                                {at(row, column), at(row, column + 1), at(row + 1, column), at(row + 1, column),
                                 at(row, column + 1), at(row + 1, column + 1)});
        }
    }
    // Every bone gets the same box: the full plate width, 10 deep in y and the full height.
    for (int bone = 0; bone < size.bones; ++bone)
        mesh.boneBindings.push_back({BoneName(bone), {-kWidth / 2, -5.0f, 0.0f}, {kWidth / 2, 5.0f, kHeight}});
    mesh.materials = {0};
    // One triangle group with material 0 covers every triangle.
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};

    modeltool::SModelFile file;
    file.textures = {std::string(kFolder) + "skin.tga"};
    // The single material draws texture 0 as its diffuse colour.
    file.materials = {{"skin", {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    file.skeletons = {Skeleton(size.bones)};
    file.meshes = {mesh};
    file.models = {{"body", 0, {0}}};
    return file;
}

// A second of every bone held still (wait) or swinging while the root moves `forward` units
// along -y (run).
modeltool::SModelFile MotionFile(const char* name, int bones, float swing, float forward) {
    gr::Animation animation;
    animation.name = name;
    animation.duration = 1.0f;
    animation.rootMotion = true;
    for (int bone = 0; bone < bones; ++bone) {
        gr::TransformTrack track;
        track.name = BoneName(bone);
        for (int key = 0; key < kKeys; ++key) {
            const float time = static_cast<float>(key) / (kKeys - 1);
            // Each bone's phase is offset by its index. Because sin at time 0 and time 1 is equal,
            // the loop has no jump. With swing 0 every key is the identity rotation, which makes
            // "wait" still; "run" swings by up to 0.5 radians.
            const float angle = std::sin(time * 6.2831853f + static_cast<float>(bone)) * swing;
            D3DXQUATERNION orientation;
            const D3DXVECTOR3 axis(1.0f, 0.0f, 0.0f);
            D3DXQuaternionRotationAxis(&orientation, &axis, angle);
            track.orientationKeys.push_back({time, orientation});
            // Only the root's position keys move, reaching y = -300 at time 1 for run. Other bones
            // keep the same offset above their parent that Skeleton gives them, so the pose stays
            // rest-length.
            const D3DXVECTOR3 rest = bone == 0 ? D3DXVECTOR3(0.0f, -forward * time, 0.0f)
                                               : D3DXVECTOR3(0.0f, 0.0f, kHeight / static_cast<float>(bones));
            track.positionKeys.push_back({time, rest});
        }
        animation.transformTracks.push_back(track);
    }
    modeltool::SModelFile file;
    file.animations = {animation};
    return file;
}

// Emits one attaching-data group for the .msm text, a sphere on "bone0" at mid-height. The radius
// is truncated to an integer, and the index is appended after a literal 0, so the group name has
// two digits only for indices 0–9.
std::string Sphere(unsigned index, unsigned type, float radius) {
    return "    Group AttachingData0" + std::to_string(index) +
           "\n    {\n        AttachingDataType 1\n        IsAttaching 1\n        AttachingModelIndex 0\n"
           "        AttachingBoneName \"bone0\"\n        CollisionType " +
           std::to_string(type) + "\n        SphereDataCount 1\n        Group SphereData00\n        {\n" +
           "            Radius " + std::to_string(static_cast<int>(radius)) +
           "\n            Position 0 0 40\n        }\n    }\n";
}

// The duration written here is 1.0, the same as the animation's duration in MotionFile.
std::string Script(const std::string& motionFile) {
    return "MotionFileName \"" + motionFile + "\"\nMotionDuration 1.0\n";
}

// Players, the monster, the races of the render-order cases, the mount and the offline shops'
// races with their neighbours.
constexpr uint32_t kRaces[] = {0,     1,     2,     3,          4,     5,     6,    7, 20, kMonsterRace,
                               14201, 14204, 30000, kMountRace, 29999, 30007, 30008};

}  // namespace

// Every path is under kFolder. WALK and RUN in motlist.txt both point at run.msa, so walking and
// running play the same moving animation.
std::vector<std::pair<std::string, std::string>> RaceFiles(const SBodySize& body) {
    const std::string folder = kFolder;
    // A 2×2 32-bit image in which all four pixels share one value.
    const testsupport::ImageBytes skin = testsupport::EncodeTga32(2, 2, std::vector<uint32_t>(4, 0xFFC08040));
    return {
        {folder + "shape.msm", "BaseModelFileName \"" + folder +
                                   "body.gr2\"\nGroup AttachingData\n{\n"
                                   "    AttachingDataCount 2\n" +
                                   Sphere(0, 3, 40.0f) + Sphere(1, 1, 20.0f) + "}\n"},
        {folder + "motlist.txt", "GENERAL WAIT wait.msa 100\nGENERAL WALK run.msa 100\nGENERAL RUN run.msa 100\n"},
        {folder + "body.gr2", Bytes(BodyFile(body))},
        {folder + "skin.tga", std::string(skin.begin(), skin.end())},
        {folder + "wait.gr2", Bytes(MotionFile("wait", body.bones, 0.0f, 0.0f))},
        {folder + "run.gr2", Bytes(MotionFile("run", body.bones, 0.5f, 300.0f))},
        {folder + "wait.msa", Script(folder + "wait.gr2")},
        {folder + "run.msa", Script(folder + "run.gr2")},
        {folder + "point.mse", "BoundingSphereRadius 0\n"},
    };
}

// The managers live behind this struct so the header needs none of their types. The unique_ptr
// members let the constructor create them only when needed (states), after their prerequisites
// (timer), and let the destructor release them at a chosen point in its sequence.
struct CCharacterWorld::SParts {
    std::unique_ptr<CStateManager> states;
    std::unique_ptr<testsupport::PackedFiles> packs;
    CResourceManager resources;
    std::unique_ptr<CTimer> timer;
    CCameraManager cameras;
    CCullingManager culling;
    CEffectManager effects;
    CItemManager items;
    CRaceManager races;
};

CCharacterWorld::CCharacterWorld(const SBodySize& body, bool recordingDevice) : m_parts(std::make_unique<SParts>()) {
    // When the caller brings its own device, the global device pointer is left alone and no state
    // manager is made.
    if (recordingDevice) {
        m_device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = m_device.Get();
        m_parts->states = std::make_unique<CStateManager>(m_device.Get());
    }
    // The pool has to exist before any skinned model is loaded or deformed.
    CreateDeformVertexBufferPool();
    // The hook reads this object's counter, so the destructor removes it before the object goes
    // away.
    os::SetMillisecondSource([this] { return m_milliseconds; });
    // Created after the millisecond source is installed, so the timer starts from the counter's
    // initial 1000 rather than the real clock.
    m_parts->timer = std::make_unique<CTimer>();
    // One 16 ms frame: the counter becomes 1016 and the application's elapsed time 0.016 s, so
    // time-based code never sees a zero first frame.
    Tick(16);
    SetServerMilliseconds(50000);

    // The extension factories must be registered before the packs and races are loaded, since
    // loading race files creates .gr2 models and .tga images through them.
    m_parts->resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    m_parts->resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    // The folder is static, so it is cleared to keep an earlier world's value from applying here.
    CGraphicThing::CurrentModelFolder.clear();
    m_parts->packs = std::make_unique<testsupport::PackedFiles>(RaceFiles(body));
    // An early return leaves m_ready false and no manager made; IsReady is the caller's check.
    if (!m_parts->packs->IsReady()) return;
    for (uint32_t race : kRaces) {
        // Every race number maps to the same folder, so all of them share one set of model, motion
        // and sphere files.
        m_parts->races.RegisterRaceName(race, (std::string("#") + kFolder).c_str());
        CRaceData* data = nullptr;
        // The first race that fails is printed, and construction stops with the races registered
        // so far kept.
        if (!m_parts->races.GetRaceDataPointer(race, &data)) {
            std::fprintf(stderr, "CCharacterWorld: race %u does not load\n", race);
            return;
        }
        // Horse mode is added in code for each race rather than listed in motlist.txt, so mounted
        // instances find wait, run and walk motions.
        data->RegisterMotionMode(MOTION_MODE_HORSE);
        const std::string folder = kFolder;
        data->RegisterMotionData(MOTION_MODE_HORSE, MOTION_WAIT, (folder + "wait.msa").c_str(), 100);
        data->RegisterMotionData(MOTION_MODE_HORSE, MOTION_RUN, (folder + "run.msa").c_str(), 100);
        data->RegisterMotionData(MOTION_MODE_HORSE, MOTION_WALK, (folder + "run.msa").c_str(), 100);
    }
    // The eye is 600 units in front of the plate along -y and 300 up, looking at its middle
    // height, z 40.
    LookAt(D3DXVECTOR3(0.0f, -600.0f, 300.0f), D3DXVECTOR3(0.0f, 0.0f, 40.0f));
    // The manager is made only after every race and the camera are in place, and m_ready is set
    // only after that.
    m_manager = std::make_unique<CPythonCharacterManager>();
    m_ready = true;
}

CCharacterWorld::~CCharacterWorld() {
    // The manager and its instances go first, while the instance, effect and model systems they
    // release into still exist.
    m_manager.reset();
    // These are static tables, cleared so the next world in the same process starts from the same
    // state.
    CInstanceBase::DestroySystem();
    CInstanceBase::ClearEffectTable();
    CInstanceBase::ClearPVPKeys();
    InstanceNameRules::ResetTables();
    m_parts->effects.Destroy();
    CEffectInstance::DestroySystem();
    CEffectData::DestroySystem();
    m_parts->items.Destroy();
    CItemData::DestroyPool();
    m_parts->races.Destroy();
    CGraphicThingInstance::DestroySystem();
    CGrannyModelInstance::DestroySystem();
    CBaseCollisionInstance::DestroySystem();
    CWeaponTrace::DestroyPool();
    DestroyDeformVertexBufferPool();
    // The packed files are released before the resource map and text-file loader are destroyed.
    m_parts->packs.reset();
    m_parts->resources.__DestroyResourceMap();
    CTextFileLoader::DestroySystem();
    CRaceData::DestroyPool();
    CRaceMotionData::DestroyPool();
    NRaceData::DestroyPools();
    // The timer is released before the millisecond hook it reads is removed.
    m_parts->timer.reset();
    os::SetMillisecondSource(nullptr);
    m_parts->states.reset();
    // The global device is cleared only if this world installed it.
    if (m_device) CGraphicBase::Device = nullptr;
}

void CCharacterWorld::AddFile(const std::string& name, std::string_view content) {
    // Goes to the packs, which the constructor always creates, so it works even when IsReady is
    // false.
    m_parts->packs->SetLooseFile(name, content);
}

void CCharacterWorld::Tick(uint32_t milliseconds) {
    // The counter moves first, so the timer's Advance and the frame snapshot both read the new
    // time.
    m_milliseconds += milliseconds;
    m_parts->timer->Advance();
    SnapshotFrameMilliseconds();
    // Milliseconds become seconds, so Tick(16) gives elapsed 0.016 and adds it to the running
    // time.
    m_application.elapsed = static_cast<float>(milliseconds) / 1000.0f;
    m_application.time += m_application.elapsed;
}

SInstanceCreateInfo CCharacterWorld::Info(uint32_t vid, uint32_t race, uint8_t type, int32_t x, int32_t y) {
    SInstanceCreateInfo info;
    info.type = type;
    info.race = race;
    info.vid = vid;
    info.x = x;
    info.y = y;
    info.moveSpeed = 100;
    info.attackSpeed = 100;
    // The name is "c" followed by the vid: vid 7 gives "c7". Speeds of 100 are percentages.
    info.name = "c" + std::to_string(vid);
    return info;
}

void CCharacterWorld::LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
    // The world's up axis is +z, matching the plate standing in the x-z plane.
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    // Kept for PointAt, which builds its ray from the last eye set here.
    m_eye = eye;
    m_parts->cameras.GetCurrentCamera()->SetViewParams(eye, target, up);
    // The perspective is a 30-degree field, a 4:3 aspect, and near and far planes at 10 and 50000.
    CScreen::SetPerspective(30.0f, 4.0f / 3.0f, 10.0f, 50000.0f);
    CScreen::SetEyeCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
}

}  // namespace charactertest

namespace charactertest {

void CCharacterWorld::PointAt(const D3DXVECTOR3& point) {
    // As the screen sets it from the cursor: the direction from the scene towards the eye, and
    // the ray the other way.
    CGraphicBase::PickRayOrigin = m_eye;
    CGraphicBase::PickRayDirection = m_eye - point;
    // The ray runs from the eye toward the point with length 51200.
    CGraphicBase::PickRay.Set(m_eye, point - m_eye, 51200.0f);
}

}  // namespace charactertest
