// The ground queries the actors ask every frame, on the sample map's 2 x 2 window with 200
// placed buildings that carry height data: CMapManager::GetHeight (terrain and objects),
// GetTerrainHeight (terrain alone) and the map's cached height on squares already cached, each
// over 1,000,000 map positions an iteration. The reference is the least any ground query does: a
// bilinear interpolation on a 129 x 129 grid at the same positions. At the end each is printed
// per call and as a multiple of the reference (medians of the repetitions when there are several).
// Run: build/world/map/world_map_height_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicImage.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/SampleMap.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/tests/PlacedObject.h"

namespace {

// Each benchmark iteration makes this many queries, and the reporter divides by it to get a
// per-call figure.
constexpr size_t kCalls = 1000000;
constexpr int kBuildings = 200;
// Two spans of 25600 units on each side form the 2 x 2 window.
constexpr float kWindow = 51200.0f;

struct SPoint {
    float x, y;
};

// Positions spread over the window by a fixed sequence, so every run asks the same.
std::vector<SPoint> WindowPoints(size_t count) {
    std::vector<SPoint> points(count);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        // A linear congruential step. The top 24 bits divided by 2^24 give a value in [0, 1), so
        // every coordinate falls in [0, 51200).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (SPoint& point : points) point = {next() * kWindow, next() * kWindow};
    return points;
}

struct World {
    std::unique_ptr<CGraphicDevice> device;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<CCullingManager> culling;
    std::unique_ptr<CMapManager> manager;
    std::vector<std::unique_ptr<maptest::CPlacedObject>> buildings;
    std::vector<SPoint> points = WindowPoints(kCalls);
    std::vector<SPoint> cachedPoints;
    std::vector<float> grid = std::vector<float>(129 * 129);

    World() {
        // The device is built through the recording Direct3D factory, which the destructor resets.
        SetDirect3DFactory([]() -> IDirect3D8* { return RecordingDirect3D::Create(); });
        device = std::make_unique<CGraphicDevice>();
        // Fail ends the process, so no benchmark runs on a half-built world.
        if (device->Create(nullptr, 800, 600, true, 32, 0) != CGraphicDevice::CREATE_OK) Fail("the recording device");
        resources = std::make_unique<CResourceManager>();
        for (const char* extension : {"dds", "tga"})
            resources->RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        resources->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });

        maptool::CMapFiles files;
        maptool::AddSampleMap(files);
        // The building's height data is a flat square attribute file, added to the sample map's
        // files before they are packed.
        const std::string deck = maptest::FlatSquareAttributeFile(1200.0f, 0.0f);
        files.Add("bench/building.mdatr", std::vector<uint8_t>(deck.begin(), deck.end()));
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        if (!packs->IsReady()) Fail("the sample map's pack");

        culling = std::make_unique<CCullingManager>();
        manager = std::make_unique<CMapManager>();
        manager->CreateMap();
        if (!manager->LoadMap("map_sample", 25600.0f, 25600.0f, 0.0f)) Fail("the sample map");
        // The update position uses a negated y, as the building positions below do, while the
        // height queries take y positive.
        manager->UpdateMap(25600.0f, -25600.0f, 0.0f);

        // The buildings on a grid over the window, their height data 1200 units wide.
        auto* data = static_cast<CAttributeData*>(resources->GetResourcePointer("bench/building.mdatr"));
        for (int i = 0; i < kBuildings; ++i) {
            // There are 20 columns by 10 rows: x runs from 1280 to 49920 in steps of 2560, and y
            // from 2560 to 48640 in steps of 5120. Each building sits 300 units above the terrain
            // at its spot.
            const float x = 1280.0f + 2560.0f * static_cast<float>(i % 20);
            const float y = 2560.0f + 5120.0f * static_cast<float>(i / 20);
            auto building = std::make_unique<maptest::CPlacedObject>(
                maptest::kModelInstanceType, D3DXVECTOR3(x, -y, manager->GetTerrainHeight(x, y) + 300.0f), 900.0f);
            building->SetHeightData(data);
            buildings.push_back(std::move(building));
        }
        // This runs once, after every building is placed.
        culling->Update();

        // 10,000 squares of 16 units, each asked once before the timing.
        for (size_t i = 0; i < kCalls; ++i) {
            // Square s sits at column s % 100 and row s / 100, and adding 8 takes its centre, so x
            // and y run from 3008 to 4592. Each of the 10,000 positions repeats 100 times in the
            // timed list.
            const size_t square = i % 10000;
            cachedPoints.push_back({8.0f + 16.0f * static_cast<float>(square % 100) + 3000.0f,
                                    8.0f + 16.0f * static_cast<float>(square / 100) + 3000.0f});
        }
        // The first 10,000 entries are exactly the distinct squares, so each one is cached before
        // any timing.
        for (size_t i = 0; i < 10000; ++i)
            manager->GetMapOutdoor()->GetCacheHeight(cachedPoints[i].x, cachedPoints[i].y);
        // These are fixed heights from 0 to 2999 that vary from cell to cell and do not depend on
        // the map.
        for (size_t i = 0; i < grid.size(); ++i) grid[i] = static_cast<float>((i * 7919) % 3000);
    }

    ~World() {
        // Buildings go before the manager, and the image system and resource maps before the
        // resource manager. The device is destroyed last, then the factory is reset.
        buildings.clear();
        manager.reset();
        culling.reset();
        CGraphicImageInstance::DestroySystem();
        resources->__DestroyDeletingResourceMap();
        resources->__DestroyResourceMap();
        resources.reset();
        packs.reset();
        device->Destroy();
        SetDirect3DFactory(nullptr);
    }

    static void Fail(const char* what) {
        std::fprintf(stderr, "cannot make %s\n", what);
        std::exit(1);
    }
};

std::unique_ptr<World> g_world;

World& GetWorld() {
    // The world is built by the first benchmark that asks, before its timed loop, and is shared by
    // all four benchmarks.
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

void BM_ReferenceInterpolation(benchmark::State& state) {
    World& world = GetWorld();
    const float* grid = world.grid.data();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const SPoint& point : world.points) {
            // The position inside one sector, in cells of 200 units.
            const float fx = (point.x < 25600.0f ? point.x : point.x - 25600.0f) / 200.0f;
            const float fy = (point.y < 25600.0f ? point.y : point.y - 25600.0f) / 200.0f;
            const int cx = static_cast<int>(fx), cy = static_cast<int>(fy);
            const float ux = fx - static_cast<float>(cx), uy = fy - static_cast<float>(cy);
            // Positions past 25600 fold into the first span, and dividing by 200 gives cells
            // 0..127: x = 25700 gives fx 0.5, cell 0 and ux 0.5. Because cx and cy stay below 128,
            // row[1] and row[129] stay inside the 129 x 129 grid. The result adds the x step and
            // the y step from the cell's corner.
            const float* row = grid + cy * 129 + cx;
            sum += row[0] + (row[1] - row[0]) * ux + (row[129] - row[0]) * uy;
        }
        // Passing the sum to DoNotOptimize keeps the compiler from dropping the queries.
        benchmark::DoNotOptimize(sum);
    }
}

void BM_GetHeight(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const SPoint& point : world.points) sum += world.manager->GetHeight(point.x, point.y);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_GetTerrainHeight(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const SPoint& point : world.points) sum += world.manager->GetTerrainHeight(point.x, point.y);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_CacheHit(benchmark::State& state) {
    World& world = GetWorld();
    CMapOutdoor& map = *world.manager->GetMapOutdoor();
    for (auto _ : state) {
        float sum = 0.0f;
        // Only the squares cached in the constructor are asked for.
        for (const SPoint& point : world.cachedPoints) sum += map.GetCacheHeight(point.x, point.y);
        benchmark::DoNotOptimize(sum);
    }
}

// Each result is reported in milliseconds per iteration, which is per 1,000,000 calls.
BENCHMARK(BM_ReferenceInterpolation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetTerrainHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond);

// Prints the runs, then each query per call (processor time) and as a multiple of the reference.
class RatioReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Without a positive reference no ratio is printed, though the runs above already were.
        const double reference = Median("BM_ReferenceInterpolation").cpu / kCalls;
        if (reference <= 0) return;
        for (const char* name : {"BM_GetHeight", "BM_GetTerrainHeight", "BM_CacheHit"}) {
            const double call = Median(name).cpu / kCalls;
            if (call > 0)
                std::printf("%s: %.1f ns a call = %.1f x the reference (%.2f ns)\n", name, call, call / reference,
                            reference);
        }
        const double height = Median("BM_GetHeight").cpu / kCalls;
        // This takes 1,000 calls at the per-call figure, read as nanoseconds, turns them into
        // milliseconds and compares them with a 1000 / 60 ms frame. For example, 50 ns a call
        // gives 0.050 ms, about 0.30 %.
        if (height > 0)
            std::printf("1,000 actors' heights a frame: %.3f ms = %.2f %% of a 60 fps frame\n", height * 1000.0 / 1e6,
                        height * 1000.0 / 1e6 / (1000.0 / 60.0) * 100.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The shared world is destroyed here, after the benchmark library shuts down, rather than at
    // static destruction.
    g_world.reset();
    return 0;
}
