// Frames a second of the sample world's game view on the OpenGL device without a GPU (Mesa's
// software rasteriser, two threads) at 800 x 600, drawn as the client draws it in the game: the
// application's frame (its update and render steps) with the sample's own game window and
// interface (sample/ui/game.py, gameui.py) run by the script host: the game update and render,
// the name tail over the person, the chat box with a few lines, the mini map and the quick-slot
// bar with its eight slots filled. The person walks its loop round the pond and the wanderer its
// path, the camera behind the person as the game window places it. Game frames with and without
// the interface and the name tail in turn show what they cost. Against them in the same run, a raw
// path: the triangles one game frame drew (caught as they went to the device, moved by their
// draw's world transform, with their first texture's coordinates) drawn again with one draw
// call per texture and no state changes between them: the world's with the game camera, the
// interface's (drawn with the screen's orthographic projection) after them with that
// projection; and the device's own share of a frame, clearing and presenting the screen. At the
// end: frames a second of each, the update and render time per game frame, the process's CPU
// time per frame, draw calls and triangles per frame, and the game view's frame over the raw
// path's (medians of the repetitions). The far clip stays at its full distance (the client
// shortens it when frames are slow), so every case draws the same world. Draws the raw path cannot
// redraw (screen-space vertices, declared shaders of other layouts, lines and points) are
// counted and left out of it. The captured game frame is saved as sample-world-game-view.png in
// the current folder. (The raw path's own picture shows little: every layer of the ground is
// drawn opaque, the white shadow layer last.)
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
#include <string_view>
#include <utility>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/app/PythonApplicationModule.h"
#include "client/base/FrontEndGlobals.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonBackgroundModule.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/PythonCharacterManagerModule.h"
#include "client/character/PythonCharacterModule.h"
#include "client/character/PythonTextTailModule.h"
#include "client/features/PythonChatModule.h"
#include "client/features/PythonMiniMapModule.h"
#include "client/player/PythonItemModule.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModule.h"
#include "client/player/PythonSkillModule.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/WindowManagerModule.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/TempFolder.h"
#include "tools/world/SampleTables.h"
#include "tools/world/SampleWorld.h"
#include "tools/world/tests/SampleWorldScene.h"
#include "world/actor/ItemManager.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kPersonVid = 1;
constexpr uint32_t kWandererVid = 2;
// The person's loop: the wanderer's path turned round the pond by half a turn.
const worldtool::SMapPoint kPersonPath[] = {{8000, 16800}, {8800, 8800}, {16800, 8400}, {17600, 16800}};
// What the person carries, in inventory cells 0, 1, ...; the eight quick slots point at them in
// turn.
const std::pair<uint32_t, int> kCarried[] = {{worldtool::kSampleSwordVnum, 1},
                                             {worldtool::kSampleJerkinVnum, 1},
                                             {worldtool::kSampleBraceletVnum, 1},
                                             {worldtool::kSampleRedDraughtVnum, 5},
                                             {worldtool::kSampleBlueDraughtVnum, 3}};
constexpr uint32_t kQuickSlots = 8;

// The sample's game window over the application, as the login flow opens it (its stream's
// progress lines are of no use here), the person's things in the inventory, and chat lines in
// the chat box. ShowInterface(False) hides the interface and keeps the name tails hidden.
constexpr const char* kGameScript = R"(
import chat
import player
import textTail
import wndMgr
wndMgr.SetScreenSize(800, 600)
import game

class Stream(object):
    def Log(self, text):
        pass
    def OnGameEntered(self):
        pass

screen = game.GameWindow(Stream())
screen.Open()
for cell, (vnum, count) in enumerate(CARRIED):
    player.SetItemData(cell, vnum, count)
screen.RefreshInventory()
for line in ('Sample : the pond is colder than it looks', 'Wanderer : round and round we go',
             'Sample : has anyone seen the house key?', 'Wanderer : under the second tree',
             'Sample : thanks!'):
    chat.AppendChat(chat.CHAT_TYPE_TALKING, line)

def ShowInterface(shown):
    if shown:
        screen.interface.Show()
        screen.__dict__.pop('UpdateNameTails', None)
    else:
        screen.interface.Hide()
        screen.UpdateNameTails = textTail.HideAllTextTail
)";

void Fail(const char* text) {
    std::fprintf(stderr, "sample_world_frame_benchmark: %s\n", text);
    std::exit(1);
}

UINT Triangles(const CStateManager::SDraw& draw) {
    const bool triangles =
        draw.type == D3DPT_TRIANGLELIST || draw.type == D3DPT_TRIANGLESTRIP || draw.type == D3DPT_TRIANGLEFAN;
    return triangles ? draw.primitiveCount : 0;
}

// The raw path's vertex: a position and one texture coordinate.
struct SRawVertex {
    float x, y, z, u, v;
};
constexpr DWORD kRawFormat = D3DFVF_XYZ | D3DFVF_TEX1;

// The view and projection a draw was made with.
struct SCamera {
    D3DMATRIX view{};
    D3DMATRIX projection{};
    bool operator<(const SCamera& other) const { return std::memcmp(this, &other, sizeof *this) < 0; }
    // The interface's: no view, an orthographic projection of the screen.
    bool IsScreen() const {
        static const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        return std::memcmp(&view, &identity, sizeof view) == 0 && projection._34 == 0.0f && projection._44 == 1.0f;
    }
};

// The triangles of one game frame's draws, the world's and the screen's apart, by their first
// texture; and the triangles each camera drew.
class CFrameCapture {
public:
    using TKey = std::pair<bool, IDirect3DBaseTexture8*>;  // (on the screen, texture)

    void Start() {
        CStateManager::Instance().SetDrawObserver([this](const CStateManager::SDraw& draw) { Catch(draw); });
    }
    void Stop() { CStateManager::Instance().SetDrawObserver({}); }

    const std::map<TKey, std::vector<SRawVertex>>& Batches() const { return m_batches; }
    int DrawCalls() const { return m_drawCalls; }
    int LeftOut() const { return m_leftOut; }
    // The camera of the world or of the screen that drew the most triangles.
    SCamera MainCamera(bool screen) const {
        SCamera main;
        UINT most = 0;
        for (const auto& [camera, triangles] : m_cameras)
            if (camera.IsScreen() == screen && triangles > most) {
                main = camera;
                most = triangles;
            }
        return main;
    }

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
        D3DXMATRIX world, textureMatrix;
        SCamera camera;
        device.GetTransform(D3DTS_WORLD, &world);
        device.GetTransform(D3DTS_VIEW, &camera.view);
        device.GetTransform(D3DTS_PROJECTION, &camera.projection);
        device.GetTransform(D3DTS_TEXTURE0, &textureMatrix);
        const D3DXMATRIX view(camera.view);
        DWORD coordinates = 0, transformFlags = D3DTTFF_DISABLE;
        device.GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &coordinates);
        device.GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &transformFlags);
        D3DPtr<IDirect3DBaseTexture8> texture;
        device.GetTexture(0, texture.Receive());
        std::vector<SRawVertex>& batch = m_batches[{camera.IsScreen(), texture.Get()}];
        m_cameras[camera] += static_cast<UINT>(numbers.size() / 3);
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

    std::map<TKey, std::vector<SRawVertex>> m_batches;
    std::map<SCamera, UINT> m_cameras;
    int m_drawCalls = 0;
    int m_leftOut = 0;
};

// One batch of the raw path: a texture and its triangles in the shared vertex buffer.
struct SRawBatch {
    bool screen = false;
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

// The sample's root and ui packs as the build lays them out for the packer: the interface's
// scripts are imported from the ui folder, the images (the ui pack's, the mini map's and the
// quick-slot numbers of the root pack) are served to the pack manager under their entry names.
const std::filesystem::path kSamplePacks(TORVA2_SAMPLE_PACKS);
const std::filesystem::path kSampleScripts = kSamplePacks / "ui";

void ServeSamplePack(testsupport::PackedFiles& packs, const std::filesystem::path& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".py") continue;
        const std::vector<uint8_t> bytes = testsupport::ReadWholeFile(entry.path().string());
        packs.SetLooseFile(prefix + entry.path().lexically_relative(folder).generic_string(),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    if (error) Fail("cannot read the sample's packs (build the sample installation)");
}

// A case's game frames, summed over the frames drawn.
struct SFrames {
    double milliseconds = 0.0;  // the application's frames
    double update = 0.0;        // milliseconds, as the application measured its update step
    double render = 0.0;        // the rest of the frame: the render step and the present
    double cpu = 0.0;           // the process's CPU milliseconds
    double draws = 0.0;
    double triangles = 0.0;
    double frames = 0.0;
    double Each(double sum) const { return frames > 0.0 ? sum / frames : 0.0; }
};

struct World {
    std::filesystem::path started = std::filesystem::current_path();
    testsupport::TempFolder folder;
    std::unique_ptr<testsupport::ScopedCurrentFolder> current;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::unique_ptr<testsupport::ScriptHost> scripts;
    std::unique_ptr<CPythonApplication> application;
    SWalker person;
    SWalker wanderer;
    bool interfaceShown = true;
    SFrames gameView;
    // Frames with and without the interface in turn, so both see the same walk.
    SFrames pairedWith;
    SFrames pairedWithout;
    // The raw path, from the first game frame after the warm-up.
    D3DPtr<IDirect3DVertexBuffer8> rawVertices;
    std::vector<SRawBatch> rawBatches;
    SCamera worldCamera;
    SCamera screenCamera;
    int capturedDrawCalls = 0;
    int leftOutDrawCalls = 0;
    UINT rawTriangles = 0;
    UINT rawScreenTriangles = 0;

    World() {
        if (!folder.Write("torva2.cfg", "WIDTH 800\nHEIGHT 600\nWINDOWED 1\nBPP 32\n"))
            Fail("cannot write the settings");
        current = std::make_unique<testsupport::ScopedCurrentFolder>(folder.Path());
        packs = worldtest::ServeSampleWorld();
        if (!packs->IsReady()) Fail("cannot serve the sample world");
        ServeSamplePack(*packs, kSamplePacks / "root", "");
        ServeSamplePack(*packs, kSampleScripts, "ui/");
        // The modules the game window's scripts import.
        scripts = std::make_unique<testsupport::ScriptHost>(std::initializer_list<testsupport::ScriptHost::ModuleInit>{
            initgrp, initgrpImage, initgrpText, initwndMgr, initime, initapp, initchr, initchrmgr, initplayer, inititem,
            initskill, initchat, inittextTail, initnet, initminiMap, initbackground});
        if (!scripts->IsReady()) Fail("the interpreter does not start");

        if (!window::Initialize()) Fail("no window system");
        RegisterGLDirect3D();
        application = std::make_unique<CPythonApplication>();
        SetDefaultFontName("DejaVu Sans:12");
        if (!application->Create("Torva2", kWidth, kHeight, true)) Fail("cannot create the application");
        testsupport::KeepLoadedLibraries();
        while (application->IsMessage()) application->MessageProcess();
        application->SetFrameSkip(false);
        // The whole view every frame: the far clip does not shrink as the frames slow down, so
        // the cases draw the same world.
        application->SetForceSightRange(CFarClipController::kFullFarClip);

        if (!worldtest::RegisterSampleRace(worldtool::kSamplePlayerRace, worldtool::kSamplePlayerFolder) ||
            !worldtest::RegisterSampleRace(worldtool::kSampleWandererRace, worldtool::kSampleWandererFolder))
            Fail("a race does not load");
        CItemManager& items = CItemManager::Instance();
        if (!items.LoadItemList(worldtool::kSampleItemList) || !items.LoadItemTable(worldtool::kSampleItemProto))
            Fail("cannot load the item tables");
        CPythonBackground& background = CPythonBackground::Instance();
        background.Initialize();
        background.Warp(worldtool::kSampleStart.x, worldtool::kSampleStart.y);
        if (!background.IsMapReady()) Fail("cannot load the sample map");

        person = {Create(kPersonVid, worldtool::kSamplePlayerRace, worldtool::kSampleStart, worldtool::kSampleSwordVnum,
                         CActorInstance::INSTANCE_TYPE_PLAYER),
                  kPersonPath, std::size(kPersonPath)};
        wanderer = {Create(kWandererVid, worldtool::kSampleWandererRace, worldtool::kSampleWandererPath[0], 0,
                           CActorInstance::INSTANCE_TYPE_ENEMY),
                    worldtool::kSampleWandererPath, std::size(worldtool::kSampleWandererPath)};
        CPythonCharacterManager::Instance().SetMainInstance(kPersonVid);
        CPythonPlayer& player = CPythonPlayer::Instance();
        player.SetMainCharacterIndex(kPersonVid);
        for (uint32_t slot = 0; slot < kQuickSlots; ++slot)
            player.SetQuickSlot(slot, CPythonPlayer::SLOT_TYPE_INVENTORY,
                                static_cast<uint8_t>(slot % std::size(kCarried)));
        std::string carried = "CARRIED = (";
        for (const auto& [vnum, count] : kCarried)
            carried += "(" + std::to_string(vnum) + ", " + std::to_string(count) + "), ";
        if (!scripts->Run(
                "import sys\nsys.path.append(r'" + kSampleScripts.string() + "')\n" + carried + ")\n" + kGameScript,
                "bench.py"))
            Fail("the game window does not open");

        // Faded in and walking.
        SFrames warmUp;
        for (int i = 0; i < 30; ++i) GameFrame(warmUp);
        CaptureRawPath();
    }

    void ShowInterface(bool shown) {
        if (shown == interfaceShown) return;
        if (!scripts->Run(shown ? "ShowInterface(True)\n" : "ShowInterface(False)\n", "bench.py"))
            Fail("cannot show or hide the interface");
        interfaceShown = shown;
    }

    // One game frame caught draw by draw, and its triangles put in one vertex buffer a texture
    // after the other, the world's before the screen's.
    void CaptureRawPath() {
        CFrameCapture capture;
        capture.Start();
        application->Process();
        capture.Stop();
        SaveScreen(started, "sample-world-game-view.png");
        capturedDrawCalls = capture.DrawCalls();
        leftOutDrawCalls = capture.LeftOut();
        worldCamera = capture.MainCamera(false);
        screenCamera = capture.MainCamera(true);
        size_t count = 0;
        for (const auto& [key, vertices] : capture.Batches()) count += vertices.size();
        if (count == 0) Fail("the game frame drew nothing the raw path can draw");
        const UINT length = static_cast<UINT>(count * sizeof(SRawVertex));
        IDirect3DDevice8* device = CStateManager::Instance().GetDevice();
        if (FAILED(device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, kRawFormat, D3DPOOL_MANAGED,
                                              rawVertices.Receive())))
            Fail("cannot make the raw path's vertex buffer");
        BYTE* data = nullptr;
        if (FAILED(rawVertices->Lock(0, 0, &data, 0))) Fail("cannot fill the raw path's vertex buffer");
        UINT first = 0;
        for (const auto& [key, vertices] : capture.Batches()) {
            if (vertices.empty()) continue;
            std::memcpy(data + first * sizeof(SRawVertex), vertices.data(), vertices.size() * sizeof(SRawVertex));
            const UINT triangles = static_cast<UINT>(vertices.size() / 3);
            rawBatches.push_back({key.first, key.second, first, triangles});
            rawTriangles += triangles;
            if (key.first) rawScreenTriangles += triangles;
            first += static_cast<UINT>(vertices.size());
        }
        rawVertices->Unlock();
    }

    // The raw path: the caught triangles, one draw call a texture, the states set once for the
    // world and once for the screen (the untextured triangles in their vertex colour, the sky's
    // gradient and the interface's bars, white here).
    void RawFrame() {
        CStateManager& states = CStateManager::Instance();
        CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
        if (!CScreen::Begin()) Fail("the frame cannot begin");
        CScreen::Clear();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        states.SetTransform(D3DTS_WORLD, &identity);
        states.SetTransform(D3DTS_VIEW, &worldCamera.view);
        states.SetTransform(D3DTS_PROJECTION, &worldCamera.projection);
        states.SetRenderState(D3DRS_ZENABLE, TRUE);
        states.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        states.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        states.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        states.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        // Trilinear, as the game's render state filters (the interface, drawn last, leaves none).
        SetFilters(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        states.SetVertexShader(kRawFormat);
        states.SetStreamSource(0, rawVertices.Get(), sizeof(SRawVertex));
        bool onScreen = false;
        for (const SRawBatch& batch : rawBatches) {
            if (batch.screen && !onScreen) {
                // The interface over the world, blended and unfiltered as the client draws it.
                onScreen = true;
                states.SetTransform(D3DTS_VIEW, &screenCamera.view);
                states.SetTransform(D3DTS_PROJECTION, &screenCamera.projection);
                states.SetRenderState(D3DRS_ZENABLE, FALSE);
                states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                SetFilters(D3DTEXF_POINT, D3DTEXF_NONE);
            }
            // The untextured world batch (the sky's) comes first, as the background of the rest.
            states.SetRenderState(D3DRS_ZWRITEENABLE, batch.texture != nullptr && !batch.screen);
            states.SetTexture(0, batch.texture);
            states.DrawPrimitive(D3DPT_TRIANGLELIST, batch.first, batch.triangles);
        }
        states.SetTexture(0, nullptr);
        states.SetRenderState(D3DRS_ZENABLE, TRUE);
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        CScreen::End();
        CScreen::Show();
    }

    static void SetFilters(D3DTEXTUREFILTERTYPE filter, D3DTEXTUREFILTERTYPE mipFilter) {
        CStateManager& states = CStateManager::Instance();
        states.SetTextureStageState(0, D3DTSS_MINFILTER, filter);
        states.SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
        states.SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter);
    }

    ~World() {
        rawVertices.Reset();
        if (!scripts->Run("screen.Close()\n", "bench.py")) std::fprintf(stderr, "the game window does not close\n");
        application->Destroy();
        application.reset();
        scripts.reset();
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

    // One frame of the game view: the walkers' next steps, then the application's frame as the
    // client runs it (its clock, the update step with the game window's game update, and the
    // render step with the game render, the name tails and the interface, and the present).
    void GameFrame(SFrames& frames) {
        const std::clock_t cpuStart = std::clock();
        person.Step();
        wanderer.Step();
        int draws = 0;
        UINT triangles = 0;
        CStateManager& states = CStateManager::Instance();
        states.SetDrawObserver([&](const CStateManager::SDraw& draw) {
            ++draws;
            triangles += Triangles(draw);
        });
        const auto start = std::chrono::steady_clock::now();
        application->Process();
        const double frame = Milliseconds(std::chrono::steady_clock::now() - start);
        states.SetDrawObserver({});
        const double update = application->GetUpdateTime();
        frames.milliseconds += frame;
        frames.update += update;
        frames.render += frame - update;
        frames.cpu += 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        frames.draws += draws;
        frames.triangles += triangles;
        frames.frames += 1.0;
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
    world.ShowInterface(true);
    for (auto _ : state) world.GameFrame(world.gameView);
}

// Two game frames an iteration, the first with the interface, the second without.
void BM_GameViewWithAndWithoutInterface(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) {
        world.ShowInterface(true);
        world.GameFrame(world.pairedWith);
        world.ShowInterface(false);
        world.GameFrame(world.pairedWithout);
    }
    world.ShowInterface(true);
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
BENCHMARK(BM_GameViewWithAndWithoutInterface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

class FpsReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes game = Median("BM_GameView"), raw = Median("BM_RawPath"), clear = Median("BM_ClearAndPresent");
        if (!g_world) return;
        const World& world = *g_world;
        if (game.real > 0) Print("game view", 1e9 / game.real, world.gameView);
        const SFrames &with = world.pairedWith, &without = world.pairedWithout;
        if (with.frames > 0 && without.frames > 0) {
            Print("game view without the interface and name tail (frames in turn with the game view's)",
                  1000.0 / without.Each(without.milliseconds), without);
            const double cost = with.Each(with.milliseconds) - without.Each(without.milliseconds);
            std::printf("the interface and name tail: %.2f ms a frame (%.0f%% of the game view's frame of %.2f ms)\n",
                        cost, 100.0 * cost / with.Each(with.milliseconds), with.Each(with.milliseconds));
        }
        if (raw.real > 0)
            std::printf(
                "raw path: %.1f fps (%zu draw calls, %u triangles, %u of them the interface's; %d of the game "
                "frame's %d draws left out)\n",
                1e9 / raw.real, world.rawBatches.size(), world.rawTriangles, world.rawScreenTriangles,
                world.leftOutDrawCalls, world.capturedDrawCalls);
        if (clear.real > 0) std::printf("clear and present alone: %.1f fps\n", 1e9 / clear.real);
        if (game.real > 0 && raw.real > 0)
            std::printf("GL at %d x %d: the game view's frame = %.2f x the raw path's\n", kWidth, kHeight,
                        game.real / raw.real);
    }

private:
    static void Print(const char* name, double framesASecond, const SFrames& frames) {
        std::printf(
            "%s: %.1f fps (update %.2f ms, render and present %.2f ms, process CPU %.2f ms a frame; %.0f draw "
            "calls, %.0f triangles a frame)\n",
            name, framesASecond, frames.Each(frames.update), frames.Each(frames.render), frames.Each(frames.cpu),
            frames.Each(frames.draws), frames.Each(frames.triangles));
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
