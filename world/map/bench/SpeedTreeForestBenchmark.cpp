// What one frame of trees costs the forest's renderer on the recording device: 200 instances of
// four tree types with 400 leaves each, drawn whole (branches, fronds, leaves) and as leaves
// alone. The reference is the device alone: the calls of one such frame, recorded once and sent
// to the device again as they were, without the forest (so no level of detail, geometry or leaf
// position is worked out). At the end the leaves are printed per drawn leaf and the whole forest
// per instance and as a share of a 60 fps frame, each against its reference (medians of the
// repetitions when there are several; real time and the process's processor time).
// Run: build/world/map/world_map_tree_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/bench/RecordedCallReplay.h"

namespace {

// Four tree types, each given to 50 instances, make the 200 instances that every frame draws.
constexpr int kTypes = 4;
constexpr int kInstancesPerType = 50;
constexpr int kInstances = kTypes * kInstancesPerType;
constexpr int kLeavesPerTree = 400;
// 200 instances × 400 leaves = 80000 leaves; kept as a double so the reporter's per-leaf divisions
// are done in floating point.
constexpr double kLeaves = static_cast<double>(kInstances) * kLeavesPerTree;
// One 60 fps frame lasts about 16.67 ms; the reporter divides milliseconds by this to get a share
// of a frame.
constexpr double kFrameMilliseconds = 1000.0 / 60.0;

// The device, resources, pack, cameras and forest, built once by GetWorld and shared by all four
// benchmarks; trees keeps the pointers CreateInstance returned and never deletes them.
struct World {
    std::unique_ptr<CGraphicDevice> device;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<CCameraManager> cameras;
    std::unique_ptr<CSpeedTreeForestDirectX8> forest;
    std::vector<CSpeedTreeWrapper*> trees;

    World() {
        // The factory must be in place before Create, so that the device made is the recording one
        // that Recorder casts to.
        SetDirect3DFactory([]() -> IDirect3D8* { return RecordingDirect3D::Create(); });
        device = std::make_unique<CGraphicDevice>();
        device->SetBackBufferCount(2);
        if (device->Create(nullptr, 800, 600, true, 32, 0) != CGraphicDevice::CREATE_OK) Fail("cannot make the device");
        resources = std::make_unique<CResourceManager>();
        // Lets the images in the pack load as CGraphicImage when asked for by their dds names.
        resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });

        maptool::CMapFiles files;
        for (int type = 0; type < kTypes; ++type) {
            // Each type's spt file holds only a short text naming its type number.
            const std::string bytes = "bench tree " + std::to_string(type);
            files.Add("tree/" + std::to_string(type) + ".spt", std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        files.Add("tree/branch.dds", maptool::EncodeDds32(maptool::MakeCheckerImage(32, 4, 0xFF8B5A2B, 0xFF7A4E24)));
        files.Add("tree/composite.dds", maptool::EncodeDds32(maptool::MakeCheckerImage(64, 8, 0xFF30A030, 0)));
        testsupport::PackedFiles::TEntries entries;
        // The pack takes its entries as name and string pairs, so each file's bytes are copied
        // into a string.
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        if (!packs->IsReady()) Fail("cannot serve the trees");

        cameras = std::make_unique<CCameraManager>();
        // The eye stands at (5000, -4000, 1500), south of the tree grid, and looks north to (5000,
        // 5000, 300) with z up; the far plane at 50000 holds the whole grid in view.
        CScreen::SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 50000.0f);
        CScreen::SetEyeCamera(5000.0f, -4000.0f, 1500.0f, 5000.0f, 5000.0f, 300.0f, 0.0f, 0.0f, 1.0f);
        forest = std::make_unique<CSpeedTreeForestDirectX8>();
        forest->SetRenderingDevice(CGraphicBase::Device);
        // Applies while the instances are made, so each one gets exactly 400 leaves; the -1 below
        // lifts the limit again once they exist.
        CSpeedTreeRT::ForceLeafCount(kLeavesPerTree);
        for (int i = 0; i < kInstances; ++i) {
            const int type = i % kTypes;
            // Ten trees to a row, 1000 apart, in 20 rows: i = 13 gives type 1 at x = 3000, y =
            // 1000.
            const float x = 1000.0f * static_cast<float>(i % 10), y = 1000.0f * static_cast<float>(i / 10);
            // The fourth argument runs from 1 to 4, one past the type.
            CSpeedTreeWrapper* tree = forest->CreateInstance(x, y, 0.0f, static_cast<uint32_t>(type + 1),
                                                             ("tree/" + std::to_string(type) + ".spt").c_str());
            if (!tree) Fail("cannot make a tree");
            trees.push_back(tree);
        }
        CSpeedTreeRT::ForceLeafCount(-1);
        forest->SetWindStrength(0.8f);
    }

    // The forest goes first and the device and the factory go last, the reverse of the order in
    // which the constructor built them.
    ~World() {
        forest.reset();
        cameras.reset();
        CGraphicImageInstance::DestroySystem();
        resources->__DestroyDeletingResourceMap();
        resources->__DestroyResourceMap();
        resources.reset();
        packs.reset();
        device->Destroy();
        SetDirect3DFactory(nullptr);
    }

    // Exits at once, so g_world's destructor does not run.
    static void Fail(const char* text) {
        std::fprintf(stderr, "%s\n", text);
        std::exit(1);
    }

    // The cast holds only because the factory set in the constructor made a recording device.
    RecordingDevice& Recorder() { return *static_cast<RecordingDevice*>(CGraphicBase::Device); }
};

std::unique_ptr<World> g_world;

// Built by whichever benchmark runs first, so a filter that selects a single benchmark still gets
// the world.
World& GetWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

// One frame of the forest with the flags; the device forgets its calls between frames.
void RenderFrames(benchmark::State& state, uint32_t flags) {
    World& world = GetWorld();
    CStateManager& states = CStateManager::Instance();
    float seconds = 0.0f;
    for (auto _ : state) {
        // Time moves on by 1/60 s each iteration, so the wind animates as it would over real
        // frames.
        CSpeedTreeForest::AdvanceTime(seconds += 1.0f / 60.0f);
        states.BeginScene();
        world.forest->Render(flags);
        states.EndScene();
        // The count check and the clearing happen while timing is paused, so only the frame itself
        // is measured.
        state.PauseTiming();
        // Both flags are expected to give exactly one DrawPrimitive per instance; any other count
        // skips the benchmark with an error.
        if (world.Recorder().Count(D3DCall::DrawPrimitive) != static_cast<size_t>(kInstances))
            state.SkipWithError("not every tree drew its leaves");
        // Dropping the recorded calls keeps the recorder from growing across iterations.
        world.Recorder().ClearCalls();
        state.ResumeTiming();
    }
}

void BM_ForestRenderAll(benchmark::State& state) { RenderFrames(state, CSpeedTreeForestDirectX8::kRenderAll); }

void BM_ForestRenderLeaves(benchmark::State& state) { RenderFrames(state, CSpeedTreeForestDirectX8::kRenderLeaves); }

// The device's share of a frame: the calls one frame of the forest made, recorded once and
// sent again to the device as they were (the leaf buffers locked and unlocked, not written).
std::vector<RecordedCall> RecordFrame(uint32_t flags) {
    World& world = GetWorld();
    // Clears what earlier frames left behind, so the copy holds this one frame alone.
    world.Recorder().ClearCalls();
    CStateManager::Instance().BeginScene();
    world.forest->Render(flags);
    CStateManager::Instance().EndScene();
    std::vector<RecordedCall> calls = world.Recorder().Calls();
    // Leaves the recorder empty for ReplayFrames' first count.
    world.Recorder().ClearCalls();
    StripRecordedDraws(calls);
    return calls;
}

void Replay(IDirect3DDevice8& device, const std::vector<RecordedCall>& calls) {
    // A non-null return names a call that the replay cannot send; the run then ends.
    if (const char* unknown = ReplayRecordedCalls(device, calls)) World::Fail(unknown);
}

void ReplayFrames(benchmark::State& state, uint32_t flags) {
    World& world = GetWorld();
    // Recorded before the loop starts, so the timed part has no forest work in it: no level of
    // detail, geometry or leaf positions.
    const std::vector<RecordedCall> calls = RecordFrame(flags);
    for (auto _ : state) {
        // The replay goes into the recorder itself, which records the calls again, so the same
        // count check applies as for the forest.
        Replay(world.Recorder(), calls);
        state.PauseTiming();
        if (world.Recorder().Count(D3DCall::DrawPrimitive) != static_cast<size_t>(kInstances))
            state.SkipWithError("the replay did not draw every tree's leaves");
        world.Recorder().ClearCalls();
        state.ResumeTiming();
    }
}

void BM_DeviceReplayAll(benchmark::State& state) { ReplayFrames(state, CSpeedTreeForestDirectX8::kRenderAll); }

void BM_DeviceReplayLeaves(benchmark::State& state) { ReplayFrames(state, CSpeedTreeForestDirectX8::kRenderLeaves); }

// Millisecond units with iterations timed on wall-clock time; the reporter also uses the processor
// time.
BENCHMARK(BM_ForestRenderAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ForestRenderLeaves)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceReplayAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceReplayLeaves)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes all = Median("BM_ForestRenderAll"), leaves = Median("BM_ForestRenderLeaves"),
                     replayAll = Median("BM_DeviceReplayAll"), replayLeaves = Median("BM_DeviceReplayLeaves");
        // A missing or zero time, for example when a filter left out a benchmark, prints nothing
        // and so avoids dividing by zero.
        if (all.cpu <= 0 || leaves.cpu <= 0 || replayAll.cpu <= 0 || replayLeaves.cpu <= 0) return;
        std::printf(
            "leaves: %.1f ns real, %.1f ns processor a drawn leaf = %.2f x (real), %.2f x (processor) the "
            "device replaying them (%.1f ns, %.1f ns); the forest's own work %.1f ns processor a leaf\n",
            leaves.real / kLeaves, leaves.cpu / kLeaves, leaves.real / replayLeaves.real, leaves.cpu / replayLeaves.cpu,
            replayLeaves.real / kLeaves, replayLeaves.cpu / kLeaves, (leaves.cpu - replayLeaves.cpu) / kLeaves);
        // The forest's own work in ms, its processor time less the replay's: 4 ms against 1 ms
        // gives 3 ms, which is 15 us an instance (3 × 1e3 / 200) and 18 % of 16.67 ms.
        const double own = (all.cpu - replayAll.cpu) / 1e6;
        std::printf(
            "whole forest: %.3f ms real, %.3f ms processor a frame of %d trees = %.2f x (real), %.2f x "
            "(processor) the device replaying it (%.3f ms, %.3f ms); the forest's own work %.3f ms = "
            "%.1f us an instance, %.1f %% of a 60 fps frame (with the device's: %.1f %%)\n",
            all.real / 1e6, all.cpu / 1e6, kInstances, all.real / replayAll.real, all.cpu / replayAll.cpu,
            replayAll.real / 1e6, replayAll.cpu / 1e6, own, own * 1e3 / kInstances, 100.0 * own / kFrameMilliseconds,
            100.0 * all.cpu / 1e6 / kFrameMilliseconds);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Tears the world down after the library has shut down and before static destruction starts.
    g_world.reset();
    return 0;
}
