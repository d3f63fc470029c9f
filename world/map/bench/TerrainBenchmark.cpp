// How long a sector crossing spends loading one terrain, against reading the same seven files
// alone. The sector comes from an in-memory pack: hills, four textures in use (four alpha
// textures with their mips), water, a shadow map and 256 x 256 shadow and mini-map images,
// loaded in the outdoor map's order onto the recording device, normals and 64 patches included.
// Images are unloaded as soon as a terrain lets go of them, so every load decodes them again as
// a new sector would. At the end the load is printed as a multiple of the reads (the median of
// the repetitions when there are several).
// Run: build/world/map/world_map_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MappedFile.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicImage.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tools/map/MapWriter.h"
#include "world/map/Terrain.h"
#include "world/map/TextureSet.h"

namespace {

const char* const kFiles[] = {"water.wtr",     "height.raw",    "attr.atr",   "tile.raw",
                              "shadowmap.dds", "shadowmap.raw", "minimap.dds"};

maptool::SSectorData MakeSector() {
    maptool::SSectorData sector;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x)
            sector.Height(x, y) = static_cast<uint16_t>(3000 + 1500 * std::sin(x * 0.11) * std::cos(y * 0.07));
    for (int j = -1; j <= 256; ++j)
        for (int i = -1; i <= 256; ++i) sector.Tile(i, j) = static_cast<uint8_t>(1 + ((i / 24 + j / 40) % 4));
    sector.waterHeights = {2800};
    for (int y = 40; y < 80; ++y)
        for (int x = 30; x < 90; ++x) sector.WaterId(x, y) = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) sector.Shadow(x, y) = static_cast<uint16_t>((x * 131 + y * 7) & 0xFFFF);
    sector.shadowTexture = maptool::MakeCheckerImage(256, 16, 0xFF808080, 0xFFFFFFFF);
    sector.miniMap = maptool::MakeCheckerImage(256, 32, 0xFF206020, 0xFF40A040);
    return sector;
}

// The device, the resources, the pack and the texture set, made once for both benchmarks.
struct World {
    std::unique_ptr<CGraphicDevice> device;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<CTextureSet> textureSet;
    std::string folder;

    World() {
        SetDirect3DFactory([]() -> IDirect3D8* { return RecordingDirect3D::Create(); });
        device = std::make_unique<CGraphicDevice>();
        device->SetBackBufferCount(2);
        if (device->Create(nullptr, 800, 600, true, 32, 0) != CGraphicDevice::CREATE_OK) {
            std::fprintf(stderr, "cannot make the recording device\n");
            std::exit(1);
        }
        resources = std::make_unique<CResourceManager>();
        resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        // Released images unload at once, as the sectors of a long walk do.
        resources->__DestroyDeletingResourceMap();

        maptool::CMapFiles files;
        maptool::AddSectorFiles(files, "bench", 3, 4, MakeSector());
        std::vector<maptool::STextureSetEntry> textures(4);
        for (int i = 0; i < 4; ++i) {
            textures[i].fileName = "textureset/bench" + std::to_string(i + 1) + ".dds";
            textures[i].image = maptool::MakeCheckerImage(64, 8, 0xFF000000u + 0x303030u * (i + 1), 0xFF808080);
        }
        maptool::AddTextureSet(files, "textureset/bench.txt", textures);
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        textureSet = std::make_unique<CTextureSet>();
        if (!packs->IsReady() || !textureSet->Load("textureset/bench.txt", 1.0f / 3200.0f)) {
            std::fprintf(stderr, "cannot serve the sector\n");
            std::exit(1);
        }
        CTerrainImpl::SetTextureSet(textureSet.get());
        CTerrainPatch::SetSoftwareTiling(false);
        folder = maptool::SectorFolder("bench", 3, 4) + "/";
    }

    ~World() {
        CTerrain::DestroyPool();
        CTerrainImpl::SetTextureSet(nullptr);
        textureSet.reset();
        CGraphicImageInstance::DestroySystem();
        resources->__DestroyResourceMap();
        resources.reset();
        packs.reset();
        device->Destroy();
        SetDirect3DFactory(nullptr);
    }

    RecordingDevice& Recorder() { return *static_cast<RecordingDevice*>(CGraphicBase::Device); }
};

std::unique_ptr<World> g_world;

World& GetWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

void BM_ReadSectorFiles(benchmark::State& state) {
    World& world = GetWorld();
    std::vector<uint8_t> copy;
    for (auto _ : state) {
        for (const char* name : kFiles) {
            CMappedFile file;
            const void* data = nullptr;
            if (!world.packs->Manager().Get(file, world.folder + name, &data)) state.SkipWithError(name);
            copy.resize(file.Size());
            std::memcpy(copy.data(), data, file.Size());
            benchmark::DoNotOptimize(copy.data());
        }
    }
}

void BM_LoadSector(benchmark::State& state) {
    World& world = GetWorld();
    const std::string& folder = world.folder;
    for (auto _ : state) {
        CTerrain* terrain = CTerrain::New();
        terrain->Clear();
        terrain->SetSectorCoordinate(3, 4);
        terrain->CopyMapSettings(128, 1.0f);
        bool loaded = terrain->LoadWaterMap((folder + "water.wtr").c_str());
        loaded &= terrain->LoadHeightMap((folder + "height.raw").c_str());
        loaded &= terrain->LoadAttrMap((folder + "attr.atr").c_str());
        loaded &= terrain->RAW_AllocateSplats((folder + "tile.raw").c_str());
        loaded &= terrain->LoadShadowTexture((folder + "shadowmap.dds").c_str());
        loaded &= terrain->LoadShadowMap((folder + "shadowmap.raw").c_str());
        loaded &= terrain->LoadMiniMapTexture((folder + "minimap.dds").c_str());
        terrain->SetName("bench");
        terrain->CalculateAllPatches();
        if (!loaded || !terrain->GetSplatTexture(4) || !terrain->GetShadowTexture()) state.SkipWithError("load failed");
        CTerrain::Delete(terrain);
        state.PauseTiming();
        world.Recorder().ClearCalls();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ReadSectorFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadSector)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the runs as usual, then the load as a multiple of the reads, in real time and in the
// processor time of the process (steadier on a busy machine).
class RatioReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes read = Median("BM_ReadSectorFiles"), load = Median("BM_LoadSector");
        if (read.real <= 0 || read.cpu <= 0 || load.real <= 0) return;
        std::printf(
            "sector load %.2f ms real, %.2f ms processor = %.2f x (real) and %.2f x (processor) reading "
            "its seven files (%.2f ms real, %.2f ms processor)\n",
            load.real / 1e6, load.cpu / 1e6, load.real / read.real, load.cpu / read.cpu, read.real / 1e6,
            read.cpu / 1e6);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
