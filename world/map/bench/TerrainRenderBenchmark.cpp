// What the terrain pass costs on the recording device: a 2 x 2 map with view radius 128 (324
// patch proxies, 256 of them filled round the player), every patch in view, three textures in
// every patch, the shadow pass on and the fog beyond the window (no patch is a silhouette). The pass (frustum walk,
// sorted list, hardware renderer) runs whole each frame; the reference is the device alone, sent the calls of one such
// frame again as they were. The device records each draw with its state but copies no vertices. At the end: draw calls
// a frame against the visible patches, and the pass's own time a visible patch and as a share of a 60 fps frame
// (medians of the repetitions). Run: build/world/map/world_map_terrain_render_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/EnvironmentData.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/Terrain.h"
#include "world/map/bench/RecordedCallReplay.h"

namespace {

constexpr float kCorner = 25600.0f;
constexpr int kLayers = 3;
constexpr double kFrameMilliseconds = 1000.0 / 60.0;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

struct World {
    std::unique_ptr<CGraphicDevice> device;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<CCameraManager> cameras;
    std::unique_ptr<CMapManager> manager;
    CMapOutdoor* map = nullptr;
    SEnvironmentData environment;

    World() {
        SetDirect3DFactory([]() -> IDirect3D8* { return RecordingDirect3D::Create(); });
        device = std::make_unique<CGraphicDevice>();
        device->SetBackBufferCount(2);
        if (device->Create(nullptr, 800, 600, true, 32, 0) != CGraphicDevice::CREATE_OK) Fail("cannot make the device");
        resources = std::make_unique<CResourceManager>();
        resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });

        maptool::CMapFiles files;
        files.Add("map_bench/MapProperty.txt", Bytes("ScriptType MapProperty\r\nMapType Outdoor\r\n"));
        files.Add("map_bench/Setting.txt",
                  Bytes("ScriptType MapSetting\r\nViewRadius 128\r\nCellScale 200\r\n"
                        "HeightScale 1.0\r\nMapSize 2 2\r\nTextureSet textureset/bench.txt\r\n"));
        for (uint32_t sy = 0; sy < 2; ++sy) {
            for (uint32_t sx = 0; sx < 2; ++sx) {
                maptool::SSectorData sector;
                std::fill(sector.heights.begin(), sector.heights.end(), uint16_t{1000});
                // Stripes of the three textures: every patch holds all three.
                for (int j = -1; j <= 256; ++j)
                    for (int i = -1; i <= 256; ++i)
                        sector.Tile(i, j) = static_cast<uint8_t>(1 + (i + 258) / 4 % kLayers);
                sector.shadowTexture = maptool::MakeCheckerImage(256, 16, 0xFFFFFFFF, 0xFF808080);
                maptool::AddSectorFiles(files, "map_bench", sx, sy, sector);
                files.Add(maptool::SectorFolder("map_bench", sx, sy) + "/AreaProperty.txt",
                          Bytes("ScriptType AreaProperty\r\nAreaName \"bench\"\r\n"));
            }
        }
        std::vector<maptool::STextureSetEntry> textures(kLayers);
        for (int i = 0; i < kLayers; ++i) {
            textures[i].fileName = "textureset/" + std::to_string(i) + ".dds";
            textures[i].image = maptool::MakeCheckerImage(64, 8, 0xFF000000u | (0x50u << (8 * i)), 0xFF808080);
            textures[i].endHeight = 65535;
        }
        maptool::AddTextureSet(files, "textureset/bench.txt", textures);
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        if (!packs->IsReady()) Fail("cannot serve the map");

        manager = std::make_unique<CMapManager>();
        manager->EnableSoftwareTiling(false);
        manager->CreateMap();
        if (!manager->LoadMap("map_bench", kCorner, kCorner, 0.0f)) Fail("cannot load the map");
        map = manager->GetMapOutdoor();
        map->UpdateFrame(kCorner, kCorner, 0.0f);
        for (int32_t part : {CMapOutdoor::PART_OBJECT, CMapOutdoor::PART_TREE, CMapOutdoor::PART_WATER,
                             CMapOutdoor::PART_SKY, CMapOutdoor::PART_CLOUD})
            map->SetVisiblePart(part, false);
        map->SetDrawShadow(true);
        // Fog beyond the window: every patch lies in the near band and draws its layers.
        environment.fogNearDistance = 40000.0f;
        environment.fogFarDistance = 50000.0f;
        map->SetEnvironmentData(&environment);

        // High above the player looking straight down with a wide view: every patch is in view.
        cameras = std::make_unique<CCameraManager>();
        cameras->AddCamera(1);
        cameras->SetCurrentCamera(1);
        const D3DXVECTOR3 eye(kCorner + 1600.0f, -kCorner - 1600.0f, 20000.0f);
        cameras->GetCurrentCamera()->SetViewParams(eye, eye - D3DXVECTOR3(0.0f, 0.0f, 20000.0f),
                                                   D3DXVECTOR3(0.0f, 1.0f, 0.0f));
        D3DXMatrixPerspectiveFovRH(&CGraphicBase::ProjectionMatrix, D3DXToRadian(150.0f), 4.0f / 3.0f, 100.0f,
                                   100000.0f);
        // The device records every draw but copies none of its vertices (a copy of each drawn
        // vertex would be most of the frame and tell nothing about the pass).
        Recorder().Script().SetResult(D3DCall::DrawIndexedPrimitive, D3DERR_INVALIDCALL);
    }

    ~World() {
        manager.reset();
        CTerrain::DestroyPool();
        cameras.reset();
        CGraphicImageInstance::DestroySystem();
        resources->__DestroyDeletingResourceMap();
        resources->__DestroyResourceMap();
        resources.reset();
        packs.reset();
        device->Destroy();
        SetDirect3DFactory(nullptr);
    }

    static void Fail(const char* text) {
        std::fprintf(stderr, "%s\n", text);
        std::exit(1);
    }

    RecordingDevice& Recorder() { return *static_cast<RecordingDevice*>(CGraphicBase::Device); }
};

std::unique_ptr<World> g_world;
size_t g_draws = 0;
size_t g_visible = 0;
size_t g_proxies = 0;

World& GetWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

void BM_TerrainPass(benchmark::State& state) {
    World& world = GetWorld();
    CStateManager& states = CStateManager::Instance();
    // The first frame loads the textures; it is not timed.
    world.map->OnRender();
    world.Recorder().ClearCalls();
    for (auto _ : state) {
        states.BeginScene();
        world.map->OnRender();
        states.EndScene();
        state.PauseTiming();
        g_draws = world.Recorder().Count(D3DCall::DrawIndexedPrimitive);
        world.Recorder().ClearCalls();
        state.ResumeTiming();
    }
    g_visible = world.map->GetVisiblePatchList().size();
    g_proxies = world.map->GetPatchProxies().size();
    if (g_draws != g_visible * (kLayers + 1)) state.SkipWithError("not every patch drew its layers and shadow");
}

void BM_DeviceReplay(benchmark::State& state) {
    World& world = GetWorld();
    world.Recorder().ClearCalls();
    CStateManager::Instance().BeginScene();
    world.map->OnRender();
    CStateManager::Instance().EndScene();
    std::vector<RecordedCall> calls = world.Recorder().Calls();
    world.Recorder().ClearCalls();
    StripRecordedDraws(calls);
    for (auto _ : state) {
        if (const char* unknown = ReplayRecordedCalls(world.Recorder(), calls)) World::Fail(unknown);
        state.PauseTiming();
        world.Recorder().ClearCalls();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_TerrainPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeviceReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

class PatchReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes pass = Median("BM_TerrainPass"), replay = Median("BM_DeviceReplay");
        if (pass.cpu <= 0 || replay.cpu <= 0 || g_visible == 0) return;
        std::printf(
            "terrain pass: %zu proxies, %zu patches visible, %zu draw calls a frame (%.2f a patch: %d layers "
            "+ shadow)\n",
            g_proxies, g_visible, g_draws, static_cast<double>(g_draws) / g_visible, kLayers);
        std::printf(
            "terrain pass: %.3f ms processor a frame = %.2f x the device replaying its calls (%.3f ms); "
            "the whole frame %.2f us a visible patch, %.1f %% of a 60 fps frame\n",
            pass.cpu / 1e6, pass.cpu / replay.cpu, replay.cpu / 1e6, pass.cpu / 1e3 / g_visible,
            100.0 * pass.cpu / 1e6 / kFrameMilliseconds);
        // The difference of the two is the pass's own work; the recording device's share is most
        // of the frame, so on a busy machine the difference can drown in its noise.
        const double own = pass.cpu - replay.cpu;
        if (own > 0)
            std::printf(
                "terrain pass: its own work (frame - replay) %.2f us a visible patch, %.1f %% of a 60 fps frame\n",
                own / 1e3 / g_visible, 100.0 * own / 1e6 / kFrameMilliseconds);
        else
            std::printf("terrain pass: its own work does not show above the noise of the device's share\n");
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PatchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
