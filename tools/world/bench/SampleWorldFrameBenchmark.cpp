// Frames a second of the sample world's game view on the OpenGL device without a GPU (Mesa's
// software rasteriser, two threads) at 800 x 600: the application's game update and render
// with the person walking its loop round the pond and the wanderer walking its path, the
// camera behind the person. Against it in the same run, a raw path: the triangles one game
// frame drew (caught as they went to the device, moved into the world by their draw's world
// transform, with their first texture's coordinates) drawn again with one draw call per
// texture and no state changes between them; and the device's own share of a frame, clearing
// and presenting the screen. At the end: frames a second of each, the update and render time
// per game frame, the process's CPU time per frame, draw calls and triangles per frame and the
// game view's frame over the raw path's (medians of the repetitions). Draws the raw path
// cannot redraw (screen-space vertices, declared shaders of other layouts, lines and points)
// are counted and left out of it. The captured game frame is saved as
// sample-world-game-view.png in the current folder. (The raw path's own picture shows little:
// every layer of the ground is drawn opaque, the white shadow layer last.)
// Run: taskset -c 0,1 build/tools/world/sample_world_frame_benchmark --benchmark_repetitions=5
// (LP_NUM_THREADS=2 and SDL's offscreen video driver are set unless given.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/base/FrontEndGlobals.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"
#include "tools/world/SampleWorld.h"
#include "tools/world/tests/SampleWorldScene.h"
#include "world/actor/ItemManager.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kPersonVid = 1;
constexpr uint32_t kWandererVid = 2;
constexpr uint32_t kFrameMilliseconds = 33;
// The person's loop: the wanderer's path turned round the pond by half a turn.
const worldtool::SMapPoint kPersonPath[] = {{8000, 16800}, {8800, 8800}, {16800, 8400}, {17600, 16800}};

void Fail(const char* text) {
    std::fprintf(stderr, "sample_world_frame_benchmark: %s\n", text);
    std::exit(1);
}

// The raw path's vertex: a world position and one texture coordinate.
struct SRawVertex {
    float x, y, z, u, v;
};
constexpr DWORD kRawFormat = D3DFVF_XYZ | D3DFVF_TEX1;

// The triangles of one game frame's draws, by their first texture.
class CFrameCapture {
public:
    void Start() {
        CStateManager::Instance().SetDrawObserver([this](const CStateManager::SDraw& draw) { Catch(draw); });
    }
    void Stop() { CStateManager::Instance().SetDrawObserver({}); }

    const std::map<IDirect3DBaseTexture8*, std::vector<SRawVertex>>& Batches() const { return m_batches; }
    int DrawCalls() const { return m_drawCalls; }
    int LeftOut() const { return m_leftOut; }

private:
    struct SLayout {
        UINT stride = 0;
        UINT texCoordOffset = 0;
        UINT texCoordSets = 0;
    };

    // Where a vertex format keeps the texture coordinates (every set taken as two floats);
    // false for what has no world position. The models' declared shaders (odd handles) read
    // a position, a normal and one or two sets: 32 or 40 bytes.
    static bool Layout(DWORD format, UINT stride, SLayout& layout) {
        if (format & 1u) {
            layout = {stride, 24, stride == 40 ? 2u : 1u};
            return stride == 32 || stride == 40;
        }
        const DWORD position = format & D3DFVF_POSITION_MASK;
        if (format > 0xFFFFu || position == 0 || position == D3DFVF_XYZRHW) return false;
        UINT offset = 12;
        if (position >= D3DFVF_XYZB1) offset += 4 * ((position - D3DFVF_XYZ) / 2);
        if (format & D3DFVF_NORMAL) offset += 12;
        if (format & D3DFVF_PSIZE) offset += 4;
        if (format & D3DFVF_DIFFUSE) offset += 4;
        if (format & D3DFVF_SPECULAR) offset += 4;
        layout = {stride, offset, (format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT};
        return stride >= offset + 8 * layout.texCoordSets;
    }

    void Catch(const CStateManager::SDraw& draw) {
        ++m_drawCalls;
        if (!Gather(*CStateManager::Instance().GetDevice(), draw)) ++m_leftOut;
    }

    bool Gather(IDirect3DDevice8& device, const CStateManager::SDraw& draw) {
        if (draw.type != D3DPT_TRIANGLELIST && draw.type != D3DPT_TRIANGLESTRIP && draw.type != D3DPT_TRIANGLEFAN)
            return false;
        DWORD format = 0;
        device.GetVertexShader(&format);
        const BYTE* vertices = static_cast<const BYTE*>(draw.vertices);
        UINT stride = draw.stride;
        size_t size = SIZE_MAX;  // user memory holds what its draw reads
        D3DPtr<IDirect3DVertexBuffer8> buffer;
        BYTE* locked = nullptr;
        if (!vertices) {
            device.GetStreamSource(0, buffer.Receive(), &stride);
            D3DVERTEXBUFFER_DESC description{};
            if (!buffer || FAILED(buffer->GetDesc(&description)) ||
                FAILED(buffer->Lock(0, 0, &locked, D3DLOCK_READONLY)))
                return false;
            vertices = locked;
            size = description.Size;
        }
        SLayout layout;
        std::vector<UINT> numbers;
        const bool gathered = Layout(format, stride, layout) && Numbers(device, draw, numbers) &&
                              Add(device, layout, vertices, size, numbers);
        if (locked) buffer->Unlock();
        return gathered;
    }

    // The vertex numbers of the draw's triangles, three a triangle.
    static bool Numbers(IDirect3DDevice8& device, const CStateManager::SDraw& draw, std::vector<UINT>& numbers) {
        const UINT count = draw.type == D3DPT_TRIANGLELIST ? draw.primitiveCount * 3 : draw.primitiveCount + 2;
        std::vector<UINT> sequence(count);
        if (draw.indexed) {
            const void* indices = draw.indices;
            D3DFORMAT indexFormat = draw.indexFormat;
            UINT first = 0, base = 0;
            D3DPtr<IDirect3DIndexBuffer8> buffer;
            BYTE* locked = nullptr;
            if (!indices) {
                device.GetIndices(buffer.Receive(), &base);
                D3DINDEXBUFFER_DESC description{};
                if (!buffer || FAILED(buffer->GetDesc(&description))) return false;
                indexFormat = description.Format;
                const UINT width = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
                if ((static_cast<size_t>(draw.startIndex) + count) * width > description.Size ||
                    FAILED(buffer->Lock(0, 0, &locked, D3DLOCK_READONLY)))
                    return false;
                indices = locked;
                first = draw.startIndex;
            }
            for (UINT i = 0; i < count; ++i)
                sequence[i] = base + (indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[first + i]
                                                                    : static_cast<const uint16_t*>(indices)[first + i]);
            if (locked) buffer->Unlock();
        } else {
            for (UINT i = 0; i < count; ++i) sequence[i] = draw.startVertex + i;
        }
        if (draw.type == D3DPT_TRIANGLELIST) {
            numbers = std::move(sequence);
            return true;
        }
        for (UINT t = 0; t < draw.primitiveCount; ++t) {
            if (draw.type == D3DPT_TRIANGLEFAN)
                numbers.insert(numbers.end(), {sequence[0], sequence[t + 1], sequence[t + 2]});
            else if (t % 2 == 0)
                numbers.insert(numbers.end(), {sequence[t], sequence[t + 1], sequence[t + 2]});
            else
                numbers.insert(numbers.end(), {sequence[t + 1], sequence[t], sequence[t + 2]});
        }
        return true;
    }

    bool Add(IDirect3DDevice8& device, const SLayout& layout, const BYTE* vertices, size_t size,
             const std::vector<UINT>& numbers) {
        D3DXMATRIX world, view, textureMatrix;
        device.GetTransform(D3DTS_WORLD, &world);
        device.GetTransform(D3DTS_VIEW, &view);
        device.GetTransform(D3DTS_TEXTURE0, &textureMatrix);
        DWORD coordinates = 0, transformFlags = D3DTTFF_DISABLE;
        device.GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &coordinates);
        device.GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &transformFlags);
        D3DPtr<IDirect3DBaseTexture8> texture;
        device.GetTexture(0, texture.Receive());
        std::vector<SRawVertex>& batch = m_batches[texture.Get()];
        for (UINT number : numbers) {
            if ((static_cast<size_t>(number) + 1) * layout.stride > size) return false;
            const BYTE* vertex = vertices + static_cast<size_t>(number) * layout.stride;
            D3DXVECTOR3 position;
            std::memcpy(&position, vertex, sizeof position);
            D3DXVECTOR3 placed;
            D3DXVec3TransformCoord(&placed, &position, &world);
            D3DXVECTOR4 input(0.0f, 0.0f, 1.0f, 0.0f);
            const UINT set = coordinates & 0xFFFF;
            if ((coordinates & 0xFFFF0000u) == D3DTSS_TCI_CAMERASPACEPOSITION) {
                D3DXVECTOR3 seen;
                D3DXVec3TransformCoord(&seen, &placed, &view);
                input = D3DXVECTOR4(seen.x, seen.y, seen.z, 1.0f);
            } else if (set < layout.texCoordSets) {
                std::memcpy(&input.x, vertex + layout.texCoordOffset + 8 * set, 8);
            }
            if (transformFlags != D3DTTFF_DISABLE) D3DXVec4Transform(&input, &input, &textureMatrix);
            batch.push_back({placed.x, placed.y, placed.z, input.x, input.y});
        }
        return true;
    }

    std::map<IDirect3DBaseTexture8*, std::vector<SRawVertex>> m_batches;
    int m_drawCalls = 0;
    int m_leftOut = 0;
};

// One batch of the raw path: a texture and its triangles in the shared vertex buffer.
struct SRawBatch {
    IDirect3DBaseTexture8* texture = nullptr;
    UINT first = 0;
    UINT triangles = 0;
};

double Milliseconds(std::chrono::steady_clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

// A character walking from point to point of a loop.
struct SWalker {
    CInstanceBase* instance = nullptr;
    const worldtool::SMapPoint* path = nullptr;
    size_t length = 0;
    size_t next = 0;

    void Step() {
        if (instance->IsWalking()) return;
        const worldtool::SMapPoint& point = path[next];
        next = (next + 1) % length;
        // The instance's pixel positions keep the world's sign of y.
        const float sign = instance->GetPixelPosition().y < 0.0f ? -1.0f : 1.0f;
        instance->MoveToDestPixelPosition(
            D3DXVECTOR3(static_cast<float>(point.x), sign * static_cast<float>(point.y), 0.0f));
    }
};

// What the screen shows, written as a PNG below the folder.
void SaveScreen(const std::filesystem::path& folder, const char* name) {
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    if (!ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels) ||
        !testsupport::WritePng((folder / name).string(), width, height,
                               std::vector<uint32_t>(pixels.begin(), pixels.end())))
        std::fprintf(stderr, "sample_world_frame_benchmark: cannot save %s\n", name);
}

struct World {
    std::filesystem::path started = std::filesystem::current_path();
    testsupport::TempFolder folder;
    std::unique_ptr<testsupport::ScopedCurrentFolder> current;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<CPythonApplication> application;
    SWalker person;
    SWalker wanderer;
    // Per frame of the game view, summed over the frames drawn.
    double updateMilliseconds = 0.0;
    double renderMilliseconds = 0.0;
    double cpuMilliseconds = 0.0;
    double triangles = 0.0;
    double frames = 0.0;
    // The raw path, from the first game frame after the warm-up.
    D3DPtr<IDirect3DVertexBuffer8> rawVertices;
    std::vector<SRawBatch> rawBatches;
    D3DMATRIX rawView{};
    D3DMATRIX rawProjection{};
    int capturedDrawCalls = 0;
    int leftOutDrawCalls = 0;
    UINT rawTriangles = 0;

    World() {
        if (!folder.Write("torva2.cfg", "WIDTH 800\nHEIGHT 600\nWINDOWED 1\nBPP 32\n"))
            Fail("cannot write the settings");
        current = std::make_unique<testsupport::ScopedCurrentFolder>(folder.Path());
        packs = worldtest::ServeSampleWorld();
        if (!packs->IsReady()) Fail("cannot serve the sample world");

        if (!window::Initialize()) Fail("no window system");
        RegisterGLDirect3D();
        application = std::make_unique<CPythonApplication>();
        SetDefaultFontName("DejaVu Sans:12");
        if (!application->Create("Torva2", kWidth, kHeight, true)) Fail("cannot create the application");
        testsupport::KeepLoadedLibraries();
        while (application->IsMessage()) application->MessageProcess();
        application->SetFrameSkip(false);

        if (!worldtest::RegisterSampleRace(worldtool::kSamplePlayerRace, worldtool::kSamplePlayerFolder) ||
            !worldtest::RegisterSampleRace(worldtool::kSampleWandererRace, worldtool::kSampleWandererFolder))
            Fail("a race does not load");
        if (!CItemManager::Instance().LoadItemList(worldtool::kSampleItemList)) Fail("cannot load the item list");
        CPythonBackground& background = CPythonBackground::Instance();
        background.Initialize();
        background.Warp(worldtool::kSampleStart.x, worldtool::kSampleStart.y);
        if (!background.IsMapReady()) Fail("cannot load the sample map");
        background.SetShadowLevel(CPythonBackground::SHADOW_ALL);

        person = {Create(kPersonVid, worldtool::kSamplePlayerRace, worldtool::kSampleStart, worldtool::kSampleSwordVnum,
                         CActorInstance::INSTANCE_TYPE_PLAYER),
                  kPersonPath, std::size(kPersonPath)};
        wanderer = {Create(kWandererVid, worldtool::kSampleWandererRace, worldtool::kSampleWandererPath[0], 0,
                           CActorInstance::INSTANCE_TYPE_ENEMY),
                    worldtool::kSampleWandererPath, std::size(worldtool::kSampleWandererPath)};
        CPythonCharacterManager::Instance().SetMainInstance(kPersonVid);
        CPythonPlayer::Instance().SetMainCharacterIndex(kPersonVid);
        GameFrame();
        application->SetCamera(1200.0f, 15.0f, 0.0f, 100.0f);
        // Faded in and walking.
        for (int i = 0; i < 30; ++i) GameFrame();
        CaptureRawPath();
        updateMilliseconds = renderMilliseconds = cpuMilliseconds = triangles = frames = 0.0;
    }

    // One game frame caught draw by draw, and its triangles put in one vertex buffer a texture
    // after the other.
    void CaptureRawPath() {
        CFrameCapture capture;
        capture.Start();
        GameFrame();
        capture.Stop();
        SaveScreen(started, "sample-world-game-view.png");
        capturedDrawCalls = capture.DrawCalls();
        leftOutDrawCalls = capture.LeftOut();
        // The game camera, as the application left it.
        rawView = CGraphicBase::ViewMatrix;
        rawProjection = CGraphicBase::ProjectionMatrix;
        size_t count = 0;
        for (const auto& [texture, vertices] : capture.Batches()) count += vertices.size();
        if (count == 0) Fail("the game frame drew nothing the raw path can draw");
        const UINT length = static_cast<UINT>(count * sizeof(SRawVertex));
        IDirect3DDevice8* device = CStateManager::Instance().GetDevice();
        if (FAILED(device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, kRawFormat, D3DPOOL_MANAGED,
                                              rawVertices.Receive())))
            Fail("cannot make the raw path's vertex buffer");
        BYTE* data = nullptr;
        if (FAILED(rawVertices->Lock(0, 0, &data, 0))) Fail("cannot fill the raw path's vertex buffer");
        UINT first = 0;
        for (const auto& [texture, vertices] : capture.Batches()) {
            if (vertices.empty()) continue;
            std::memcpy(data + first * sizeof(SRawVertex), vertices.data(), vertices.size() * sizeof(SRawVertex));
            const UINT triangles = static_cast<UINT>(vertices.size() / 3);
            rawBatches.push_back({texture, first, triangles});
            rawTriangles += triangles;
            first += static_cast<UINT>(vertices.size());
        }
        rawVertices->Unlock();
    }

    // The raw path: the caught triangles, one draw call a texture, the states set once (the
    // untextured triangles in their vertex colour, the sky's gradient, white here).
    void RawFrame() {
        CStateManager& states = CStateManager::Instance();
        CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
        if (!CScreen::Begin()) Fail("the frame cannot begin");
        CScreen::Clear();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        states.SetTransform(D3DTS_WORLD, &identity);
        states.SetTransform(D3DTS_VIEW, &rawView);
        states.SetTransform(D3DTS_PROJECTION, &rawProjection);
        states.SetRenderState(D3DRS_ZENABLE, TRUE);
        states.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        states.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        states.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        states.SetVertexShader(kRawFormat);
        states.SetStreamSource(0, rawVertices.Get(), sizeof(SRawVertex));
        for (const SRawBatch& batch : rawBatches) {
            // The untextured batch (the sky's) comes first, as the background of the rest.
            states.SetRenderState(D3DRS_ZWRITEENABLE, batch.texture != nullptr);
            states.SetTexture(0, batch.texture);
            states.DrawPrimitive(D3DPT_TRIANGLELIST, batch.first, batch.triangles);
        }
        states.SetTexture(0, nullptr);
        CScreen::End();
        CScreen::Show();
    }

    ~World() {
        rawVertices.Reset();
        application->Destroy();
        application.reset();
        packs.reset();
        SetDirect3DFactory(nullptr);
        window::Shutdown();
    }

    static CInstanceBase* Create(uint32_t vid, uint32_t race, const worldtool::SMapPoint& at, uint32_t weapon,
                                 uint8_t type) {
        SInstanceCreateInfo info;
        info.type = type;
        info.race = race;
        info.vid = vid;
        info.x = at.x;
        info.y = at.y;
        info.moveSpeed = 100;
        info.attackSpeed = 100;
        info.weapon = weapon;
        info.name = vid == kPersonVid ? "Sample" : "Wanderer";
        info.isMain = vid == kPersonVid;
        CInstanceBase* instance = CPythonCharacterManager::Instance().CreateInstance(info);
        if (!instance) Fail("a character cannot be made");
        instance->SetWalkMode();
        return instance;
    }

    // One frame of the game view: the clock and the application's own step, the game update,
    // then the game render and the present.
    void GameFrame() {
        const std::clock_t cpuStart = std::clock();
        CTimer::Instance().AddTime(kFrameMilliseconds);
        application->Process();
        person.Step();
        wanderer.Step();
        const auto updateStart = std::chrono::steady_clock::now();
        application->UpdateGame();
        const auto renderStart = std::chrono::steady_clock::now();
        CStateManager::Instance().ResetPrimitiveCount();
        CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
        if (!CScreen::Begin()) Fail("the frame cannot begin");
        CScreen::Clear();
        application->RenderGame();
        CScreen::End();
        triangles += CStateManager::Instance().GetPrimitiveCount();
        CScreen::Show();
        const auto end = std::chrono::steady_clock::now();
        updateMilliseconds += Milliseconds(renderStart - updateStart);
        renderMilliseconds += Milliseconds(end - renderStart);
        cpuMilliseconds += 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        frames += 1.0;
    }

    // The reference: the screen cleared and presented.
    static void BareFrame() {
        CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
        if (!CScreen::Begin()) Fail("the frame cannot begin");
        CScreen::Clear();
        CScreen::End();
        CScreen::Show();
    }
};

std::unique_ptr<World> g_world;

World& GetWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

void BM_GameView(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) world.GameFrame();
}

void BM_RawPath(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) world.RawFrame();
    state.counters["draws"] = static_cast<double>(world.rawBatches.size());
}

void BM_ClearAndPresent(benchmark::State& state) {
    GetWorld();
    for (auto _ : state) World::BareFrame();
}

BENCHMARK(BM_GameView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

class FpsReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes game = Median("BM_GameView"), raw = Median("BM_RawPath"), bare = Median("BM_ClearAndPresent");
        if (game.real <= 0 || raw.real <= 0 || bare.real <= 0 || !g_world || g_world->frames <= 0) return;
        const World& world = *g_world;
        std::printf(
            "GL at %d x %d: game view %.1f fps (update %.2f ms, render and present %.2f ms, process CPU %.2f ms a "
            "frame; %d draw calls, %.0f triangles a frame); raw path %.1f fps (%zu draw calls, %u triangles; %d of "
            "the game's draws left out); clear and present alone %.1f fps; the game view's frame = %.2f x the raw "
            "path's\n",
            kWidth, kHeight, 1e9 / game.real, world.updateMilliseconds / world.frames,
            world.renderMilliseconds / world.frames, world.cpuMilliseconds / world.frames, world.capturedDrawCalls,
            world.triangles / world.frames, 1e9 / raw.real, world.rawBatches.size(), world.rawTriangles,
            world.leftOutDrawCalls, 1e9 / bare.real, game.real / raw.real);
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("TORVA2_NO_MESSAGEBOX", "1", 0);
    benchmark::Initialize(&argc, argv);
    FpsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
