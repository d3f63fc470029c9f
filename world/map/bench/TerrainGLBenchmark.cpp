// Frames a second of the outdoor map on the OpenGL device without a GPU (Mesa's software
// rasteriser, two threads): the sample map at 800 x 600 seen from 2500 units above the player,
// looking 7000 units ahead over the pond; the terrain, tree and water passes of the engine
// against a raw path in the same run. The raw path draws the same vertices and indexes (every
// visible patch's vertices in one buffer, each patch's triangles at the level the engine chose)
// with one draw call per tile texture (each pixel reading the tile and a splat mask, as the
// engine's layers do), one for the shadow pass, one for the far band's silhouettes and one for
// the water, with no state changes between them; the trees are the forest's own pass in both.
// At the end: both frame rates and their ratio (medians of the repetitions). The engine's first
// frame is saved as terrain-gl-benchmark.png in the current folder.
// Run: taskset -c 0,1 build/world/map/world_map_terrain_gl_benchmark --benchmark_repetitions=5
// (LP_NUM_THREADS=2 and SDL's offscreen video driver are set unless given.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/MSApplication.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/map/MapWriter.h"
#include "tools/map/SampleMap.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/PropertyManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/Terrain.h"

namespace {

// The raw path and the saved image both use this size, the same as the window and the device.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The player stands south of the sample map's pond (centre 12800, 12800; radius 2000), so the
// water pass has water to draw.
constexpr float kPlayerX = 12800.0f;
// The player stands 4500 south of the pond's centre, 2500 beyond its edge.
constexpr float kPlayerY = 12800.0f - 4500.0f;

void Fail(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::exit(1);
}

// Pads the frame number to two digits (3 gives "03.dds"); the same name is used to add each frame
// to the pack and later to look up frame 1, so the two always match.
std::string WaterFrameName(int number) {
    char name[64];
    std::snprintf(name, sizeof name, "d:/dorn Work/special/water/%02d.dds", number);
    return name;
}

// One batch of the raw path: a texture and a range of the shared index buffer.
struct SRawBatch {
    IDirect3DTexture8* texture = nullptr;
    UINT startIndex = 0;
    UINT triangles = 0;
};

// The application window, device, resources, sample map and the raw path's buffers and batches,
// built once by GetWorld for both benchmarks.
struct World {
    CMSApplication app;
    std::unique_ptr<CGraphicDevice> device;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<CCameraManager> cameras;
    std::unique_ptr<CMapManager> manager;
    CMapOutdoor* map = nullptr;
    // These owning pointers are reset in the destructor before the device is destroyed.
    D3DPtr<IDirect3DVertexBuffer8> rawVertices;
    D3DPtr<IDirect3DIndexBuffer8> rawIndices;
    D3DPtr<IDirect3DVertexBuffer8> rawWater;
    UINT rawVertexCount = 0;
    UINT rawWaterTriangles = 0;
    std::vector<SRawBatch> layerBatches;
    SRawBatch shadowBatch;
    SRawBatch silhouetteBatch;
    IDirect3DTexture8* waterTexture = nullptr;
    // One splat mask for every batch: each pixel reads two textures, as the engine's layers do.
    IDirect3DTexture8* alphaTexture = nullptr;
    size_t visiblePatches = 0;

    World() {
        // The window has to exist before the device, because Create is given its handle.
        if (!app.Create("Torva2", BLACK_BRUSH, 0, WS_CAPTION | WS_SYSMENU, nullptr, 102)) Fail("cannot open a window");
        testsupport::KeepLoadedLibraries();
        app.SetSize(kWidth, kHeight);
        app.Show(true);
        // Registers the GL implementation before Create, so the device draws through OpenGL.
        RegisterGLDirect3D();
        device = std::make_unique<CGraphicDevice>();
        device->SetBackBufferCount(2);
        if (device->Create(app.GetWindowHandle(), kWidth, kHeight, true, 32, 0) != CGraphicDevice::CREATE_OK)
            Fail("cannot make the GL device");
        resources = std::make_unique<CResourceManager>();
        resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });

        maptool::CMapFiles files;
        maptool::AddSampleMap(files);
        maptool::AddSampleProperties(files);
        // The water's frames: the sample map leaves them to the installation.
        for (int i = 1; i <= static_cast<int>(CMapOutdoor::kWaterTextureCount); ++i)
            files.Add(WaterFrameName(i),
                      maptool::EncodeDds32(maptool::MakeCheckerImage(64, 8, 0xFF2050C0, 0xFF3060D0)));
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        if (!packs->IsReady()) Fail("cannot serve the sample map");

        cameras = std::make_unique<CCameraManager>();
        cameras->AddCamera(1);
        cameras->SetCurrentCamera(1);
        manager = std::make_unique<CMapManager>();
        manager->EnableSoftwareTiling(false);
        manager->GetForest().SetRenderingDevice(CGraphicBase::Device);
        // The tree property is registered before the map is created and loaded.
        manager->GetPropertyManager().Register("property/tree/sample_pine.prt");
        manager->CreateMap();
        // Loads the map around the player's position.
        if (!manager->LoadMap("map_sample", kPlayerX, kPlayerY, 0.0f)) Fail("cannot load the sample map");
        map = manager->GetMapOutdoor();
        map->UpdateFrame(kPlayerX, kPlayerY, 0.0f);
        // Hides the map's objects and turns shadows on for the engine's passes.
        map->SetVisiblePart(CMapOutdoor::PART_OBJECT, false);
        map->SetDrawShadow(true);

        const float ground = map->GetTerrainHeight(kPlayerX, kPlayerY);
        // The map's y is negated for the view: the eye is 2500 above the ground under the player,
        // and the target is 7000 further along -y at ground height.
        const D3DXVECTOR3 eye(kPlayerX, -kPlayerY, ground + 2500.0f), target(kPlayerX, -kPlayerY - 7000.0f, ground);
        CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 100.0f, 60000.0f);
        // Screen and camera manager get the same eye, target and up vector, so the map's culling
        // and the drawing agree on the view.
        CScreen::SetEyeCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0f, 0.0f, 1.0f);
        cameras->GetCurrentCamera()->SetViewParams(eye, target, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        D3DLIGHT8 sun{};
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        sun.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
        sun.Direction = {-0.5f, 0.3f, -0.8f};
        // One directional light and a white material are shared by both paths.
        CStateManager::Instance().SetLight(0, &sun);
        CGraphicBase::Device->LightEnable(0, TRUE);
        D3DMATERIAL8 material{};
        material.Diffuse = material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
        CStateManager::Instance().SetMaterial(&material);
        CStateManager::Instance().SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);

        // BuildRawPath reads the visible patch list, and only a rendered frame fills that list, so
        // this order must stay.
        EngineFrame();  // loads what the first frame needs and makes the visible list
        BuildRawPath();
        // BuildRawPath presents nothing, so the image saved is the engine's first frame.
        Save("terrain-gl-benchmark.png");
    }

    // The raw buffers are released before the manager, the terrain pool and the device; the
    // factory is cleared, then the window and the windowing system are shut down.
    ~World() {
        rawVertices.Reset();
        rawIndices.Reset();
        rawWater.Reset();
        manager.reset();
        CTerrain::DestroyPool();
        cameras.reset();
        CGraphicImageInstance::DestroySystem();
        resources->__DestroyDeletingResourceMap();
        resources->__DestroyResourceMap();
        resources.reset();
        packs.reset();
        device->Destroy();
        device.reset();
        SetDirect3DFactory(nullptr);
        app.Destroy();
        window::Shutdown();
    }

    // Terrain and trees through OnRender, then the water; the present in Show falls inside the
    // timed frame.
    void EngineFrame() {
        CScreen::Begin();
        CScreen::Clear();
        map->OnRender();
        map->RenderWater();
        CScreen::End();
        CScreen::Show();
    }

    // The last frame shown, as a PNG in the current folder, to look at what was timed.
    static void Save(const char* name) {
        UINT width = 0, height = 0;
        std::vector<DWORD> pixels;
        // When the presented image cannot be read back, no file is written.
        if (ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels))
            testsupport::WritePng(name, width, height, std::vector<uint32_t>(pixels.begin(), pixels.end()));
    }

    // The same data the engine drew, gathered into one vertex buffer and one index buffer.
    void BuildRawPath() {
        const auto& list = map->GetVisiblePatchList();
        visiblePatches = list.size();
        std::vector<SHardwareTerrainVertex> vertices;
        std::vector<SWaterVertex> water;
        std::map<uint32_t, std::vector<uint32_t>> layerIndexes;
        std::vector<uint32_t> shadowIndexes, silhouetteIndexes;
        // Patches beyond 10000 plus the margin go only to the silhouette batch, with no layer or
        // shadow triangles.
        const float fogBandEnd = 10000.0f + CMapOutdoor::kHardwareFogBandMargin;
        CTextureSet& textures = map->GetTextureSet();
        for (const auto& [distance, proxyIndex] : list) {
            const CTerrainPatchProxy& proxy = map->GetPatchProxies()[static_cast<size_t>(proxyIndex)];
            CTerrain* terrain = nullptr;
            // Proxies whose terrain cannot be found are skipped.
            if (!map->GetTerrainPointer(proxy.GetTerrainNum(), &terrain)) continue;
            CGraphicVertexBuffer* buffer = proxy.GetTerrainVertexBuffer();
            void* data = nullptr;
            // Proxies with no vertex buffer, an empty one or one that fails to lock are skipped.
            if (!buffer || buffer->IsEmpty() || !buffer->Lock(&data)) continue;
            // base rebases this patch's indexes into the shared buffer: the third patch copied
            // starts at 2 × kVertexCount.
            const uint32_t base = static_cast<uint32_t>(vertices.size());
            const auto* patchVertices = static_cast<const SHardwareTerrainVertex*>(data);
            vertices.insert(vertices.end(), patchVertices, patchVertices + CTerrainPatch::kVertexCount);
            buffer->Unlock();
            if (CGraphicVertexBuffer* waterBuffer = proxy.GetWaterVertexBuffer();
                waterBuffer && !waterBuffer->IsEmpty() && waterBuffer->Lock(&data)) {
                const auto* waterVertices = static_cast<const SWaterVertex*>(data);
                // The water is copied as a plain triangle list, three vertices a face, and drawn
                // without indexes.
                water.insert(water.end(), waterVertices, waterVertices + proxy.GetWaterFaceCount() * 3);
                waterBuffer->Unlock();
            }
            // The engine's level for the distance, as a triangle list.
            const uint32_t level = distance >= map->GetFarPatchDistance()    ? 2
                                   : distance >= map->GetNearPatchDistance() ? 1
                                                                             : 0;
            std::vector<uint32_t> triangles;
            const std::vector<uint16_t> indexes = CTerrainIndexBuffers::MakeIndexList(level);
            // Level 0 comes as a strip; each run of three indexes becomes a triangle, with the
            // last two swapped on odd i to keep the winding: strip 0,1,2,3 gives 0,1,2 and then
            // 1,3,2.
            if (level == 0) {
                for (size_t i = 2; i < indexes.size(); ++i) {
                    const bool odd = i % 2 == 1;
                    triangles.insert(triangles.end(), {base + indexes[i - 2], base + indexes[odd ? i : i - 1],
                                                       base + indexes[odd ? i - 1 : i]});
                }
            } else {
                // Levels 1 and 2 are used here already as triangle lists.
                for (uint16_t index : indexes) triangles.push_back(base + index);
            }
            if (distance > fogBandEnd) {
                silhouetteIndexes.insert(silhouetteIndexes.end(), triangles.begin(), triangles.end());
                continue;
            }
            // Texture 0 is left out. A layer gets this patch's triangles only when its splat is
            // active and the patch has tiles of it; the std::map keeps the layer batches in
            // texture order.
            for (uint32_t i = 1; i < textures.GetTextureCount(); ++i)
                if (terrain->GetSplat(i).active && terrain->GetPatchTileCount(proxy.GetPatchNum(), i) > 0)
                    layerIndexes[i].insert(layerIndexes[i].end(), triangles.begin(), triangles.end());
            shadowIndexes.insert(shadowIndexes.end(), triangles.begin(), triangles.end());
            // The first terrain's shadow texture serves the whole shadow batch.
            if (!shadowBatch.texture) shadowBatch.texture = terrain->GetShadowTexture();
            // The first splat texture found becomes the one mask that every batch reads.
            for (uint32_t i = 1; i < textures.GetTextureCount() && !alphaTexture; ++i)
                alphaTexture = terrain->GetSplatTexture(i);
        }

        std::vector<uint32_t> all;
        // Each batch starts where the indexes so far end: a first layer of 300 indexes gives start
        // 0 and 100 triangles, and the next layer starts at 300.
        auto batch = [&](std::vector<uint32_t>& indexes, IDirect3DTexture8* texture) {
            SRawBatch result{texture, static_cast<UINT>(all.size()), static_cast<UINT>(indexes.size() / 3)};
            all.insert(all.end(), indexes.begin(), indexes.end());
            return result;
        };
        for (auto& [index, indexes] : layerIndexes)
            layerBatches.push_back(batch(indexes, textures.GetTexture(index).GetD3DTexture()));
        // Replaces the batch but keeps the shadow texture found above.
        shadowBatch = batch(shadowIndexes, shadowBatch.texture);
        silhouetteBatch = batch(silhouetteIndexes, nullptr);

        IDirect3DDevice8* d3d = CGraphicBase::Device;
        rawVertexCount = static_cast<UINT>(vertices.size());
        BYTE* bytes = nullptr;
        // Managed, write-only buffers, filled once through a lock of the whole buffer (offset and
        // size 0).
        if (FAILED(d3d->CreateVertexBuffer(rawVertexCount * sizeof(SHardwareTerrainVertex), D3DUSAGE_WRITEONLY,
                                           CTerrainPatch::kTerrainFVF, D3DPOOL_MANAGED, rawVertices.Receive())) ||
            FAILED(rawVertices->Lock(0, 0, &bytes, 0)))
            Fail("cannot make the raw vertex buffer");
        std::memcpy(bytes, vertices.data(), vertices.size() * sizeof(SHardwareTerrainVertex));
        rawVertices->Unlock();
        // Four bytes an index, to match D3DFMT_INDEX32.
        if (FAILED(d3d->CreateIndexBuffer(static_cast<UINT>(all.size() * 4), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                          D3DPOOL_MANAGED, rawIndices.Receive())) ||
            FAILED(rawIndices->Lock(0, 0, &bytes, 0)))
            Fail("cannot make the raw index buffer");
        std::memcpy(bytes, all.data(), all.size() * 4);
        rawIndices->Unlock();
        // With no water, rawWater stays null and RawFrame skips the water draw.
        rawWaterTriangles = static_cast<UINT>(water.size() / 3);
        if (!water.empty()) {
            if (FAILED(d3d->CreateVertexBuffer(static_cast<UINT>(water.size() * sizeof(SWaterVertex)),
                                               D3DUSAGE_WRITEONLY, CTerrainPatch::kWaterFVF, D3DPOOL_MANAGED,
                                               rawWater.Receive())) ||
                FAILED(rawWater->Lock(0, 0, &bytes, 0)))
                Fail("cannot make the raw water buffer");
            std::memcpy(bytes, water.data(), water.size() * sizeof(SWaterVertex));
            rawWater->Unlock();
        }
        // Only frame 1 is used; if it is not found, waterTexture stays null.
        if (const CGraphicImage* frame = CGraphicImage::Find(WaterFrameName(1).c_str()))
            waterTexture = frame->GetTexturePointer()->GetD3DTexture();
    }

    // The raw path: fixed states set once, then one draw a texture.
    void RawFrame() {
        CStateManager& states = CStateManager::Instance();
        CScreen::Begin();
        CScreen::Clear();
        // The trees are the forest's own pass, as in the engine frame.
        manager->GetForest().Render(CSpeedTreeForestDirectX8::kRenderAll);
        D3DXMATRIX texture;
        // Both stages build their coordinates from the camera-space position through inverse view
        // times shadow matrix, so the tile and the mask line up.
        D3DXMatrixMultiply(&texture, &map->GetInverseViewMatrix(), &map->GetShadowMatrix());
        states.SetTransform(D3DTS_WORLD, &CGraphicBase::IdentityMatrix);
        states.SetTransform(D3DTS_TEXTURE0, &texture);
        states.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        states.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        states.SetTransform(D3DTS_TEXTURE1, &texture);
        states.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        states.SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        // Stage 1 passes on stage 0's colour and takes its alpha from the mask, and alpha blending
        // then uses that alpha.
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        states.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        states.SetTexture(1, alphaTexture);
        // Sampled as the engine samples its terrain.
        states.SetBestFiltering(0);
        states.SetBestFiltering(1);
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        states.SetVertexShader(CTerrainPatch::kTerrainFVF);
        states.SetStreamSource(0, rawVertices.Get(), sizeof(SHardwareTerrainVertex));
        states.SetIndices(rawIndices.Get(), 0);
        // Each draw covers the whole vertex buffer and its own range of indexes.
        auto draw = [&](const SRawBatch& batch) {
            if (batch.triangles == 0) return;
            states.SetTexture(0, batch.texture);
            states.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, rawVertexCount, batch.startIndex, batch.triangles);
        };
        for (const SRawBatch& batch : layerBatches) draw(batch);
        draw(shadowBatch);
        draw(silhouetteBatch);
        if (rawWater) {
            // The water has its own vertex format and stream.
            states.SetVertexShader(CTerrainPatch::kWaterFVF);
            states.SetStreamSource(0, rawWater.Get(), sizeof(SWaterVertex));
            states.SetTexture(0, waterTexture);
            states.DrawPrimitive(D3DPT_TRIANGLELIST, 0, rawWaterTriangles);
        }
        // Puts back the textures, blending, coordinate generation and stage 1 operations, so that
        // the next engine frame finds the states it expects.
        states.SetTexture(0, nullptr);
        states.SetTexture(1, nullptr);
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        for (DWORD stage = 0; stage < 2; ++stage) {
            states.SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            states.SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        }
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        CScreen::End();
        CScreen::Show();
    }
};

std::unique_ptr<World> g_world;

World& GetWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

void BM_EnginePasses(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) world.EngineFrame();
    // Reports how many patches were visible in the first frame.
    state.counters["patches"] = static_cast<double>(world.visiblePatches);
}

void BM_RawPath(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) world.RawFrame();
}

BENCHMARK(BM_EnginePasses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPath)->Unit(benchmark::kMillisecond)->UseRealTime();

class FpsReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The times are in nanoseconds, so 1e9 / real is frames a second: 25e6 ns gives 40 fps.
        const STimes engine = Median("BM_EnginePasses"), raw = Median("BM_RawPath");
        // A missing or zero median prints nothing.
        if (engine.real <= 0 || raw.real <= 0) return;
        std::printf(
            "GL at %d x %d, %zu visible patches, %u water triangles: engine passes %.1f fps, raw path %.1f fps; "
            "the engine's frame = %.2f x the raw path's\n",
            kWidth, kHeight, g_world ? g_world->visiblePatches : 0, g_world ? g_world->rawWaterTriangles : 0,
            1e9 / engine.real, 1e9 / raw.real, engine.real / raw.real);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps any values already set in the environment; these are set before
    // any benchmark builds the world.
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("TORVA2_NO_MESSAGEBOX", "1", 0);
    benchmark::Initialize(&argc, argv);
    FpsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Tears the world down after the library has shut down, before static destruction.
    g_world.reset();
    return 0;
}
