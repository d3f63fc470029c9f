// Frames a second of the sample world's game view on the OpenGL device without a GPU (Mesa's
// software rasteriser, two threads) at 800 x 600: the application's game update and render
// with the person walking its loop round the pond and the wanderer walking its path, the
// camera behind the person. The reference in the same run is the device's own share of a
// frame: clearing and presenting the screen and nothing else. At the end: frames a second,
// the update and render time per frame, the process's CPU time per frame, triangles per frame
// and the game view's frame over the reference's (medians of the repetitions).
// Run: taskset -c 0,1 build/tools/world/sample_world_frame_benchmark --benchmark_repetitions=5
// (LP_NUM_THREADS=2 and SDL's offscreen video driver are set unless given.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/base/FrontEndGlobals.h"
#include "client/base/LocaleService.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/map/MapText.h"
#include "tools/map/SampleMap.h"
#include "tools/world/SampleWorld.h"
#include "world/actor/ActorConstants.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"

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

struct World {
    testsupport::TempFolder folder;
    std::unique_ptr<testsupport::ScopedCurrentFolder> current;
    std::unique_ptr<testsupport::PackedFiles> packs;
    std::vector<uint8_t> properties;
    std::unique_ptr<CPythonApplication> application;
    SWalker person;
    SWalker wanderer;
    // Per frame of the game view, summed over the frames drawn.
    double updateMilliseconds = 0.0;
    double renderMilliseconds = 0.0;
    double cpuMilliseconds = 0.0;
    double triangles = 0.0;
    double frames = 0.0;

    World() {
        if (!folder.Write("torva2.cfg", "WIDTH 800\nHEIGHT 600\nWINDOWED 1\nBPP 32\n"))
            Fail("cannot write the settings");
        current = std::make_unique<testsupport::ScopedCurrentFolder>(folder.Path());
        maptool::CMapFiles files;
        worldtool::AddSampleWorld(files);
        maptool::AddText(files, "d:/dorn work/effect/etc/dropitem/dropitem.mse", "BoundingSphereRadius 0\n");
        maptool::AddText(files, std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt",
                         maptool::MakeAtlasInfoText({{"map_sample", 0, 0, 2, 2}}));
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        if (!packs->IsReady()) Fail("cannot serve the sample world");
        properties = maptool::MakeSamplePropertyPack();
        packs->SetLooseFile(std::string(CPythonBackground::kPropertyPack) + ".velmarix",
                            std::string_view(reinterpret_cast<const char*>(properties.data()), properties.size()));

        if (!window::Initialize()) Fail("no window system");
        RegisterGLDirect3D();
        application = std::make_unique<CPythonApplication>();
        SetDefaultFontName("DejaVu Sans:12");
        if (!application->Create("Torva2", kWidth, kHeight, true)) Fail("cannot create the application");
        testsupport::KeepLoadedLibraries();
        while (application->IsMessage()) application->MessageProcess();
        application->SetFrameSkip(false);

        RegisterRace(worldtool::kSamplePlayerRace, worldtool::kSamplePlayerFolder);
        RegisterRace(worldtool::kSampleWandererRace, worldtool::kSampleWandererFolder);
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
        updateMilliseconds = renderMilliseconds = cpuMilliseconds = triangles = frames = 0.0;
    }

    ~World() {
        application->Destroy();
        application.reset();
        packs.reset();
        SetDirect3DFactory(nullptr);
        window::Shutdown();
    }

    static void RegisterRace(uint32_t number, const char* raceFolder) {
        CRaceManager& races = CRaceManager::Instance();
        races.RegisterRaceName(number, (std::string("#") + raceFolder).c_str());
        CRaceData* race = nullptr;
        if (!races.GetRaceDataPointer(number, &race)) Fail("a race does not load");
        race->RegisterAttachingBoneName(CRaceData::PART_WEAPON, worldtool::kSampleWeaponBone);
        race->RegisterMotionMode(MOTION_MODE_ONEHAND_SWORD);
        for (const worldtool::SSampleMotion& motion : worldtool::kSampleMotions)
            race->RegisterMotionData(MOTION_MODE_ONEHAND_SWORD,
                                     static_cast<uint16_t>(CRaceManager::FindMotionIndex(motion.listName)),
                                     (std::string(raceFolder) + motion.stem + ".msa").c_str(), 100);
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

void BM_ClearAndPresent(benchmark::State& state) {
    GetWorld();
    for (auto _ : state) World::BareFrame();
}

BENCHMARK(BM_GameView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

class FpsReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes game = Median("BM_GameView"), bare = Median("BM_ClearAndPresent");
        if (game.real <= 0 || bare.real <= 0 || !g_world || g_world->frames <= 0) return;
        const World& world = *g_world;
        std::printf(
            "GL at %d x %d: game view %.1f fps (update %.2f ms, render and present %.2f ms, process CPU %.2f ms a "
            "frame, %.0f triangles a frame); clear and present alone %.1f fps; the game view's frame = %.2f x "
            "clear and present\n",
            kWidth, kHeight, 1e9 / game.real, world.updateMilliseconds / world.frames,
            world.renderMilliseconds / world.frames, world.cpuMilliseconds / world.frames,
            world.triangles / world.frames, 1e9 / bare.real, game.real / bare.real);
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
