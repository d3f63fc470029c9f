// What a crowd of actors costs per frame: 100, 1,000 and 2,000 actors, each a body on a 30-bone
// skeleton playing a looping run with root motion, with two body and two defending spheres on
// its bones and a node in the sphere tree, taken through the character instance's per-frame
// order for 600 fixed-step frames: push, rotation, combo, root motion, the advancing spheres,
// the motion step and the transform with its model update; the sphere tree carries out its
// changes once a frame. A second run adds the deform (the skinning of a 600-vertex body on the
// recording device). The summary gives one actor's update in microseconds (the aim is 5 at most
// without the deform: 0.03 % of a 60 fps frame) and how the cost of one actor grows from 100 to
// 2,000 actors (the aim is below 1.5), each crowd measured in the same run.
// Run: build/world/actor/world_actor_update_benchmark
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/d3d8/RecordingDevice.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/actor/RaceMotionData.h"

namespace {

constexpr int kBones = 30;
constexpr int kBodyVertices = 600;
constexpr int kKeys = 31;
constexpr int kFrames = 600;
constexpr uint32_t kRace = 101;
constexpr float kFrameBudgetMicroseconds = 1e6f / 60.0f;

const char* const kBodyFile = "d:/dorn work/bench/body.gr2";
const char* const kRunFile = "d:/dorn work/bench/run.gr2";
const char* const kRunScript = "d:/dorn work/bench/run.msa";

std::string BoneName(int bone) { return "bone" + std::to_string(bone); }

gr::Skeleton Skeleton() {
    gr::Skeleton skeleton;
    skeleton.name = "body";
    for (int bone = 0; bone < kBones; ++bone) {
        gr::Bone entry;
        entry.name = BoneName(bone);
        entry.parentIndex = bone == 0 ? gr::NoParentBone : (bone - 1) / 2;  // a tree, as limbs branch
        entry.localTransform.position = D3DXVECTOR3(bone == 0 ? 0.0f : 5.0f, 0.0f, bone == 0 ? 0.0f : 4.0f);
        skeleton.bones.push_back(entry);
    }
    modeltool::ComputeInverseWorldRest(skeleton);
    return skeleton;
}

modeltool::SModelFile BodyFile() {
    modeltool::SMesh mesh;
    mesh.name = "body";
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::BoneWeightsMember;
    for (int v = 0; v < kBodyVertices; ++v) {
        gr::Vertex vertex;
        vertex.position = D3DXVECTOR3(static_cast<float>(v % 20), static_cast<float>(v / 20), 1.0f);
        vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        for (int k = 0; k < 4; ++k) vertex.boneIndices[k] = static_cast<uint16_t>((v + k * 7) % kBones);
        vertex.boneWeights = {0.4f, 0.3f, 0.2f, 0.1f};
        mesh.vertices.push_back(vertex);
    }
    for (int v = 0; v + 2 < kBodyVertices; v += 3)
        mesh.indices.insert(mesh.indices.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    for (int bone = 0; bone < kBones; ++bone) mesh.boneBindings.push_back({BoneName(bone), {-1, -1, -1}, {1, 1, 1}});
    mesh.materials = {0};
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};

    modeltool::SModelFile file;
    file.skeletons = {Skeleton()};
    file.meshes = {mesh};
    file.materials = {{"skin", {}, {}, {}}};
    file.models = {{"body", 0, {0}}};
    return file;
}

// A second of running: every bone swings, the root moves 300 units along -y.
modeltool::SModelFile RunFile() {
    gr::Animation animation;
    animation.name = "run";
    animation.duration = 1.0f;
    animation.rootMotion = true;
    for (int bone = 0; bone < kBones; ++bone) {
        gr::TransformTrack track;
        track.name = BoneName(bone);
        for (int key = 0; key < kKeys; ++key) {
            const float time = static_cast<float>(key) / (kKeys - 1);
            const float angle = std::sin(time * 6.2831853f + static_cast<float>(bone)) * 0.5f;
            D3DXQUATERNION orientation;
            const D3DXVECTOR3 axis(0.3f, 0.4f, 0.866f);
            D3DXQuaternionRotationAxis(&orientation, &axis, angle);
            track.orientationKeys.push_back({time, orientation});
            const D3DXVECTOR3 rest =
                bone == 0 ? D3DXVECTOR3(0.0f, -300.0f * time, 0.0f) : D3DXVECTOR3(5.0f, 0.0f, 4.0f);
            track.positionKeys.push_back({time, rest});
        }
        animation.transformTracks.push_back(track);
    }
    modeltool::SModelFile file;
    file.animations = {animation};
    return file;
}

std::string Bytes(const modeltool::SModelFile& file) {
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

// A collision record of two spheres on a bone: body (1) or defending (3).
NRaceData::SAttachingData SphereRecord(NRaceData::SCollisionData& data, uint32_t type, int bone) {
    data.collisionType = type;
    data.spheres = {{D3DXVECTOR3(0.0f, 0.0f, 0.0f), 30.0f}, {D3DXVECTOR3(0.0f, 0.0f, 40.0f), 25.0f}};
    NRaceData::SAttachingData attaching;
    attaching.attachingDataType = NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA;
    attaching.isAttaching = 1;
    attaching.attachingBoneName = BoneName(bone);
    attaching.collisionData = &data;
    return attaching;
}

// What every crowd shares: the device, the clocks, the camera, the sphere tree, the race and its
// files.
struct World {
    D3DPtr<RecordingDevice> device;
    std::unique_ptr<CStateManager> states;
    CTimer timer;
    CCameraManager cameras;
    CCullingManager culling;
    CResourceManager resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    CRaceManager races;
    CGraphicThing* body = nullptr;
    NRaceData::SCollisionData bodySpheres, defendingSpheres;
    NRaceData::SAttachingData bodyRecord, defendingRecord;

    World() {
        device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        states = std::make_unique<CStateManager>(device.Get());
        CreateDeformVertexBufferPool();
        timer.SetRealTimeMode(false);
        cameras.GetCurrentCamera()->SetViewParams({0.0f, -3000.0f, 3000.0f}, {0.0f, 0.0f, 0.0f}, {0, 0, 1});
        resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        packs = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
            {kBodyFile, Bytes(BodyFile())},
            {kRunFile, Bytes(RunFile())},
            {kRunScript, std::string("MotionFileName \"") + kRunFile + "\"\nMotionDuration 1.0\n"}});

        races.CreateRace(kRace);
        CRaceData* race = nullptr;
        races.GetRaceDataPointer(kRace, &race);
        race->RegisterMotionMode(MOTION_MODE_GENERAL);
        if (!race->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_RUN, kRunScript, 100)) Fail("the run does not load");
        CResource* resource = resources.GetResourcePointer(kBodyFile);
        body = resource && resource->IsType(CGraphicThing::Type()) ? static_cast<CGraphicThing*>(resource) : nullptr;
        if (!body) Fail("the body does not load");
        bodyRecord = SphereRecord(bodySpheres, 1, 2);
        defendingRecord = SphereRecord(defendingSpheres, 3, 5);
    }

    ~World() {
        races.Destroy();
        DestroyDeformVertexBufferPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        packs.reset();
        resources.__DestroyResourceMap();
        CTextFileLoader::DestroySystem();
        CRaceData::DestroyPool();
        CRaceMotionData::DestroyPool();
        NRaceData::DestroyPools();
        states.reset();
        CGraphicBase::Device = nullptr;
    }

    static void Fail(const char* what) {
        std::fprintf(stderr, "ActorUpdateBench: %s\n", what);
        std::exit(1);
    }
};

std::unique_ptr<World> g_world;

struct Crowd {
    std::vector<std::unique_ptr<CActorInstance>> actors;
    bool deform = false;

    Crowd(int count, bool withDeform) : deform(withDeform) {
        World& world = *g_world;
        for (int i = 0; i < count; ++i) {
            auto actor = std::make_unique<CActorInstance>();
            actor->SetActorType(CActorInstance::INSTANCE_TYPE_ENEMY);
            if (!actor->SetRace(kRace)) World::Fail("the race does not bind");
            actor->RegisterModelThing(0, world.body);
            actor->SetModelInstance(0, 0, 0);
            actor->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
            actor->__AddCollisionSphereGroup(0, world.bodyRecord);
            actor->__AddCollisionSphereGroup(0, world.defendingRecord);
            // A grid 150 apart, each running its own way, not all in step.
            const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
            actor->SetPixelPosition(
                D3DXVECTOR3(static_cast<float>(i % side) * 150.0f, -static_cast<float>(i / side) * 150.0f, 0.0f));
            actor->SetRotation(static_cast<float>((i * 37) % 360));
            actor->SetLocalTime(0.013f * static_cast<float>(i % 77));
            if (!actor->SetLoopMotion(MOTION_RUN, 0.0f)) World::Fail("the run does not start");
            actor->Transform();
            actor->RegisterBoundingSphere();
            actors.push_back(std::move(actor));
        }
        D3DXVECTOR3 start;
        actors.front()->GetPosition(&start);
        for (int frame = 0; frame < 10; ++frame) Frame();  // every buffer touched before timing
        // The crowd really runs: root motion carries the actors.
        D3DXVECTOR3 now;
        actors.front()->GetPosition(&now);
        const D3DXVECTOR3 moved = now - start;
        if (D3DXVec3Length(&moved) < 1.0f) World::Fail("the actors do not move");
    }

    // One frame in the character instance's order.
    void Frame() {
        g_world->timer.Advance();
        for (std::unique_ptr<CActorInstance>& actor : actors) {
            actor->UpdatePushPhysics();
            actor->UpdateRotation();
            actor->ProcessComboAttack();
            actor->AccumulateMotionMovement();
            // On the ground and CActorInstance::SetMaterialColor while moving: the map and the
            // character instance, not the actor.
            actor->UpdateAdvancingPointInstance();
            actor->UpdateMotion(false);
            actor->Transform();
            if (deform) actor->Deform();
        }
        g_world->culling.Update();
    }
};

void RunCrowd(benchmark::State& state, int count, bool deform) {
    Crowd crowd(count, deform);
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) crowd.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames * count);
}

constexpr int kCounts[] = {100, 1000, 2000};

std::string Name(int count, bool deform) {
    return std::string(deform ? "BM_ActorUpdateDeform" : "BM_ActorUpdate") + std::to_string(count);
}

double ThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The smallest and the largest crowd side by side, 60 frames each in turn for 600 frames, each
// turn timed on the thread's processor clock, so that a load that comes and goes on the machine
// weighs on both alike; the counter is the median of the turns' per-actor ratios.
void BM_GrowthInTurn(benchmark::State& state) {
    Crowd small(kCounts[0], false);
    Crowd large(kCounts[2], false);
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int turn = 0; turn < kFrames / 60; ++turn) {
            double begin = ThreadMicroseconds();
            for (int frame = 0; frame < 60; ++frame) small.Frame();
            const double smallCost = (ThreadMicroseconds() - begin) / kCounts[0];
            begin = ThreadMicroseconds();
            for (int frame = 0; frame < 60; ++frame) large.Frame();
            const double largeCost = (ThreadMicroseconds() - begin) / kCounts[2];
            ratios.push_back(largeCost / smallCost);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["growth"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

double g_growthInTurn = 0.0;

// Keeps the in-turn counter for the summary.
class CSummaryReporter : public CMedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        CMedianReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto growth = run.counters.find("growth");
            if (growth != run.counters.end() && run.run_type == Run::RT_Iteration) g_growthInTurn = growth->second;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (bool deform : {false, true})
        for (int count : kCounts)
            benchmark::RegisterBenchmark(Name(count, deform).c_str(),
                                         [count, deform](benchmark::State& state) { RunCrowd(state, count, deform); })
                ->Iterations(1)
                ->Repetitions(3)
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GrowthInTurn", BM_GrowthInTurn)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<World>();
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // One actor's update in one frame, per crowd.
    const auto perActor = [&](int count, bool deform) {
        return reporter.Median(Name(count, deform)).cpu / 1e3 / kFrames / count;
    };
    std::printf("\nOne actor's update (microseconds; share of a 60 fps frame), without | with the deform:\n");
    for (int count : kCounts) {
        const double plain = perActor(count, false);
        const double deformed = perActor(count, true);
        std::printf("  %5d actors: %6.2f (%.4f %%) | %6.2f (%.4f %%)\n", count, plain,
                    plain / kFrameBudgetMicroseconds * 100.0, deformed, deformed / kFrameBudgetMicroseconds * 100.0);
    }
    const double first = perActor(kCounts[0], false);
    const double last = perActor(kCounts[2], false);
    if (first > 0.0 && last > 0.0)
        std::printf("Growth of one actor's cost from %d to %d actors: %.2f (aim: below 1.5); with the deform: %.2f\n",
                    kCounts[0], kCounts[2], last / first, perActor(kCounts[2], true) / perActor(kCounts[0], true));
    if (g_growthInTurn > 0.0) std::printf("The same growth measured in turn: %.2f\n", g_growthInTurn);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
