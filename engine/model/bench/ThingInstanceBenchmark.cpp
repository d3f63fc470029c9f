// What a crowd of characters costs per frame through the thing instances, on the recording
// device: 100 thing instances, each a body of 1,500 skinned vertices on 40 bones (four weights
// each, with a coarser level of detail), hair of 300 vertices sharing the body's skeleton and a
// rigid sword on a hand bone, playing a looping motion. A frame is what the world does to each:
// Update (level of detail from the camera, then the clock) and Deform (poses, mesh matrices and
// skinning into the lent device buffers). All stand near the camera's target, so every part draws
// its finest level at the full animation rate. The reference, measured in the same run, is the
// model runtime alone doing the same sampling and skinning of the same vertices and bones into
// plain memory; the summary gives the ratio (the aim is 1.25 at most), from the two run apart and
// from the two run in turn frame by frame (the steadier figure on a busy machine).
// Run: build/engine/model/engine_model_benchmark
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/d3d8/RecordingDevice.h"
#include "platform/model/ModelInstance.h"
#include "tests/support/MedianReporter.h"
#include "tools/model/ModelWriter.h"

namespace {

constexpr int kCharacters = 100;
constexpr int kBodyVertices = 1500;
constexpr int kCoarseVertices = 600;
constexpr int kHairVertices = 300;
constexpr int kBones = 40;
constexpr int kHandBone = 21;
constexpr int kKeys = 31;
constexpr uint32_t kMotion = 1;

std::string BoneName(int bone) { return "bone" + std::to_string(bone); }

gr::Skeleton BodySkeleton() {
    gr::Skeleton skeleton;
    skeleton.name = "body";
    for (int bone = 0; bone < kBones; ++bone) {
        gr::Bone entry;
        entry.name = BoneName(bone);
        entry.parentIndex = bone == 0 ? gr::NoParentBone : (bone - 1) / 2;  // a tree, as limbs branch
        entry.localTransform.position = D3DXVECTOR3(bone == 0 ? 0.0f : 5.0f, 0.0f, 0.0f);
        skeleton.bones.push_back(entry);
    }
    modeltool::ComputeInverseWorldRest(skeleton);
    return skeleton;
}

// `count` vertices, four weights each, on bones first .. first + span - 1.
modeltool::SMesh SkinnedMesh(const char* name, int count, int first, int span) {
    modeltool::SMesh mesh;
    mesh.name = name;
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member | gr::BoneWeightsMember;
    for (int v = 0; v < count; ++v) {
        gr::Vertex vertex;
        vertex.position = D3DXVECTOR3(static_cast<float>(v % 40), static_cast<float>(v / 40), 1.0f);
        vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        vertex.textureCoordinates0 = D3DXVECTOR2(static_cast<float>(v % 40) / 40.0f, static_cast<float>(v) / count);
        for (int k = 0; k < 4; ++k) vertex.boneIndices[k] = static_cast<uint16_t>((v + k * 7) % span);
        vertex.boneWeights = {0.4f, 0.3f, 0.2f, 0.1f};
        mesh.vertices.push_back(vertex);
    }
    for (int v = 0; v + 2 < count; v += 3)
        mesh.indices.insert(mesh.indices.end(), {uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)});
    for (int bone = first; bone < first + span; ++bone)
        mesh.boneBindings.push_back({BoneName(bone), {-1, -1, -1}, {1, 1, 1}});
    mesh.materials = {0};
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};
    return mesh;
}

gr::Animation Walk() {
    gr::Animation animation;
    animation.name = "walk";
    animation.duration = 1.0f;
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
            track.positionKeys.push_back({time, {bone == 0 ? 0.0f : 5.0f, angle, 0.0f}});
        }
        animation.transformTracks.push_back(track);
    }
    return animation;
}

modeltool::SModelFile BodyFile(int vertices) {
    modeltool::SModelFile file;
    file.skeletons = {BodySkeleton()};
    file.meshes = {SkinnedMesh("body", vertices, 0, kBones)};
    file.materials = {{"skin", {}, {}, {}}};
    file.models = {{"body", 0, {0}}};
    file.animations = {Walk()};
    return file;
}

modeltool::SModelFile HairFile() {
    modeltool::SModelFile file;
    file.skeletons = {BodySkeleton()};
    file.meshes = {SkinnedMesh("hair", kHairVertices, 30, 10)};
    file.materials = {{"hair", {}, {}, {}}};
    file.models = {{"hair", 0, {0}}};
    return file;
}

modeltool::SModelFile SwordFile() {
    modeltool::SModelFile file;
    gr::Skeleton skeleton;
    skeleton.name = "sword";
    gr::Bone grip;
    grip.name = "grip";
    skeleton.bones = {grip};
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    modeltool::SMesh blade;
    blade.name = "blade";
    blade.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    for (float z : {0.0f, 30.0f})
        for (float x : {-1.0f, 1.0f}) {
            gr::Vertex vertex;
            vertex.position = D3DXVECTOR3(x, 0.0f, z);
            blade.vertices.push_back(vertex);
        }
    blade.indices = {0, 1, 2, 2, 1, 3};
    blade.boneBindings = {{"grip", {-1, 0, 0}, {1, 0, 30}}};
    blade.materials = {0};
    blade.triangleGroups = {{0, 0, 2}};
    file.meshes = {blade};
    file.materials = {{"steel", {}, {}, {}}};
    file.models = {{"sword", 0, {0}}};
    return file;
}

// A model file loaded from bytes, without the resource manager; held for the whole run.
class CLoadedThing final : public CGraphicThing {
public:
    CLoadedThing(const char* name, const modeltool::SModelFile& file) : CGraphicThing(name) {
        const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
        AddReference();
        if (!OnLoad(static_cast<uint32_t>(bytes.size()), bytes.data())) {
            std::fprintf(stderr, "the benchmark's model %s does not load\n", name);
            std::exit(1);
        }
    }
};

struct Crowd {
    D3DPtr<RecordingDevice> device;
    std::unique_ptr<CStateManager> states;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CLoadedThing> body, coarse, hair, sword;
    std::vector<CGraphicThingInstance*> things;

    Crowd() {
        device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        states = std::make_unique<CStateManager>(device.Get());
        CreateDeformVertexBufferPool();
        timer.SetRealTimeMode(false);
        cameras.GetCurrentCamera()->SetViewParams({0.0f, -600.0f, 600.0f}, {0.0f, 0.0f, 0.0f}, {0, 0, 1});

        body = std::make_unique<CLoadedThing>("bench/body.gr2", BodyFile(kBodyVertices));
        coarse = std::make_unique<CLoadedThing>("bench/body_lod_01.gr2", BodyFile(kCoarseVertices));
        hair = std::make_unique<CLoadedThing>("bench/hair.gr2", HairFile());
        sword = std::make_unique<CLoadedThing>("bench/sword.gr2", SwordFile());
        for (int i = 0; i < kCharacters; ++i) {
            CGraphicThingInstance* thing = CGraphicThingInstance::New();
            thing->ReserveModelThing(3);
            thing->RegisterModelThing(0, body.get());
            thing->AppendModelThing(0, coarse.get());
            thing->RegisterModelThing(1, hair.get());
            thing->RegisterModelThing(2, sword.get());
            thing->ReserveModelInstance(3);
            thing->SetModelInstance(0, 0, 0);
            thing->SetModelInstance(1, 1, 0, 0);
            thing->SetModelInstance(2, 2, 0);
            thing->AttachModelInstance(0, BoneName(kHandBone).c_str(), 2);
            thing->RegisterMotionThing(kMotion, body.get());
            thing->SetMotion(kMotion, 0.0f, 0, 1.0f);
            thing->SetLocalTime(0.013f * static_cast<float>(i));  // not all in step
            // A grid 60 apart around the camera's target.
            thing->SetPosition(static_cast<float>(i % 10 - 5) * 60.0f, static_cast<float>(i / 10 - 5) * 60.0f, 0.0f);
            thing->Transform();
            things.push_back(thing);
        }
        for (int frame = 0; frame < 10; ++frame) Frame();  // every buffer touched before timing
    }
    void Frame() {
        timer.Advance();
        for (CGraphicThingInstance* thing : things) {
            thing->Update();
            thing->Deform();
        }
    }
    ~Crowd() {
        DestroyDeformVertexBufferPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        states.reset();
        CGraphicBase::Device = nullptr;
    }
};

// The same characters through the model runtime alone.
struct RawCrowd {
    std::vector<std::unique_ptr<gr::File>> files;
    const gr::Model* bodyModel = nullptr;
    const gr::Model* hairModel = nullptr;
    const gr::Model* swordModel = nullptr;
    gr::MeshDeformerPtr bodyDeformer, hairDeformer;
    gr::LocalPosePtr localPose;
    std::vector<gr::ModelInstancePtr> bodies, swords;
    std::vector<gr::WorldPosePtr> bodyPoses, swordPoses;
    std::vector<std::unique_ptr<gr::MeshBinding>> bodyBindings, hairBindings;
    std::vector<uint8_t> vertices;
    std::vector<float> clocks;

    const gr::Model& Load(const modeltool::SModelFile& source) {
        const std::vector<uint8_t> bytes = modeltool::WriteModelFile(source);
        std::string error;
        files.push_back(gr::ReadEntireFileFromMemory(bytes.data(), bytes.size(), error));
        return gr::GetFileInfo(*files.back())->models[0];
    }

    RawCrowd() {
        bodyModel = &Load(BodyFile(kBodyVertices));
        hairModel = &Load(HairFile());
        swordModel = &Load(SwordFile());
        const gr::Mesh& bodyMesh = *bodyModel->meshBindings[0].mesh;
        const gr::Mesh& hairMesh = *hairModel->meshBindings[0].mesh;
        const gr::Animation& walk = gr::GetFileInfo(*files[0])->animations[0];
        bodyDeformer = gr::NewMeshDeformer(bodyMesh, gr::VertexLayout::PNT332);
        hairDeformer = gr::NewMeshDeformer(hairMesh, gr::VertexLayout::PNT332);
        localPose = gr::NewLocalPose(kBones);
        std::string error;
        for (int i = 0; i < kCharacters; ++i) {
            bodies.push_back(gr::InstantiateModel(*bodyModel));
            gr::Control control = gr::PlayControlledAnimation(0.0f, walk, *bodies.back());
            gr::SetControlLoopCount(control, 0);
            swords.push_back(gr::InstantiateModel(*swordModel));
            bodyPoses.push_back(gr::NewWorldPose(kBones));
            swordPoses.push_back(gr::NewWorldPose(1));
            bodyBindings.push_back(gr::NewMeshBinding(bodyMesh, *bodyModel->skeleton, error));
            hairBindings.push_back(gr::NewMeshBinding(hairMesh, *bodyModel->skeleton, error));
            clocks.push_back(0.013f * static_cast<float>(i));
        }
        vertices.resize(size_t{kCharacters} * (kBodyVertices + kHairVertices) * gr::PNT332VertexSize);
        for (int frame = 0; frame < 10; ++frame) Frame();
    }
    void Frame() {
        const size_t bodyBytes = size_t{kBodyVertices} * gr::PNT332VertexSize;
        const size_t hairBytes = size_t{kHairVertices} * gr::PNT332VertexSize;
        uint8_t* out = vertices.data();
        for (int i = 0; i < kCharacters; ++i) {
            clocks[i] += 1.0f / 60.0f;
            gr::ModelInstance& body = *bodies[i];
            gr::SetModelClock(body, clocks[i]);
            gr::SampleModelAnimationsAccelerated(body, kBones, nullptr, *localPose, *bodyPoses[i]);
            gr::FreeCompletedModelControls(body);
            gr::DeformVertices(*bodyDeformer, *bodyBindings[i], *bodyPoses[i], out, bodyBytes);
            out += bodyBytes;
            gr::DeformVertices(*hairDeformer, *hairBindings[i], *bodyPoses[i], out, hairBytes);
            out += hairBytes;
            gr::ModelInstance& sword = *swords[i];
            gr::SetModelClock(sword, clocks[i]);
            gr::SampleModelAnimationsAccelerated(sword, 1, gr::GetWorldPose4x4(*bodyPoses[i], kHandBone), *localPose,
                                                 *swordPoses[i]);
        }
    }
};

template <typename T>
T& Get() {
    static T scene;
    return scene;
}

void BM_ThingInstanceFrame(benchmark::State& state) {
    Crowd& crowd = Get<Crowd>();
    size_t locks = 0;
    for (auto _ : state) {
        crowd.Frame();
        locks = crowd.device->Count(D3DCall::Lock);
        crowd.device->ClearCalls();
    }
    // Two skinned parts a character: the body and the hair, each locked once.
    state.counters["locks"] = static_cast<double>(locks);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_RuntimeReference(benchmark::State& state) {
    RawCrowd& crowd = Get<RawCrowd>();
    for (auto _ : state) {
        crowd.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The two frames in turn, each timed on the thread's processor clock, so that a load that comes
// and goes on the machine weighs on both alike; the counter is their ratio.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_InTurn(benchmark::State& state) {
    Crowd& crowd = Get<Crowd>();
    RawCrowd& raw = Get<RawCrowd>();
    double things = 0.0, reference = 0.0;
    for (auto _ : state) {
        const double start = ThreadMilliseconds();
        crowd.Frame();
        crowd.device->ClearCalls();
        const double middle = ThreadMilliseconds();
        raw.Frame();
        benchmark::ClobberMemory();
        things += middle - start;
        reference += ThreadMilliseconds() - middle;
    }
    state.counters["ratio"] = reference > 0.0 ? things / reference : 0.0;
}

BENCHMARK(BM_ThingInstanceFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RuntimeReference)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_InTurn)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Prints the runs as usual, then the thing instances' frame as a multiple of the runtime's, in
// processor time (steadier on a busy machine) and in real time.
class RatioReporter : public CMedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        CMedianReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto ratio = run.counters.find("ratio");
            if (run.run_type == Run::RT_Iteration && ratio != run.counters.end()) m_ratios.push_back(ratio->second);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (!m_ratios.empty()) {
            std::sort(m_ratios.begin(), m_ratios.end());
            std::printf("\nframes in turn, processor time of the thread: %.2f x the runtime alone (median of %zu)\n",
                        m_ratios[m_ratios.size() / 2], m_ratios.size());
        }
        const STimes frame = Median("BM_ThingInstanceFrame"), reference = Median("BM_RuntimeReference");
        if (frame.cpu <= 0 || reference.cpu <= 0 || reference.real <= 0) return;
        std::printf("\n%d characters (%d + %d skinned vertices, %d bones, a sword on a hand bone):\n", kCharacters,
                    kBodyVertices, kHairVertices, kBones);
        std::printf(
            "  thing instances %.3f ms, runtime alone %.3f ms (processor): %.2f x, %.2f x in real time "
            "(aim: 1.25 at most)\n",
            frame.cpu / 1e6, reference.cpu / 1e6, frame.cpu / reference.cpu, frame.real / reference.real);
    }

private:
    std::vector<double> m_ratios;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
