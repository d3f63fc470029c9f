// What 50 running particle systems with 10,000 live particles in all cost the CPU per frame at
// 60 updates a second. Each system emits 200 particles a second that live one second (steady
// emission, so about 200 live in each), and each particle runs a colour, scale x and y,
// gravity (with its table), rotation and forward texture-animation step over four textures.
// Measured: one update of all systems, and building every live particle's quad (billboard 0,
// facing a fixed camera) as drawing does before its draw call. No graphics device is made: the
// texture factor each quad sets would go through the state manager's cache to the device, which
// is the drawing's cost, not the quad's. The reference, in the same run, moves the same
// particles by their velocities in a plain loop, the least an update must do.
// At the end the update is printed as a share of 1.67 ms (a tenth of a 60 fps frame) and as a
// multiple of the reference, with the quads beside it.
// Run: build/engine/effect/engine_effect_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"

namespace {

constexpr int kSystemCount = 50;
constexpr float kRatePerSecond = 200.0f;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kBudgetNanoseconds = 1.67e6;

std::string Image(uint32_t argb) {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(4, 4, std::vector<uint32_t>(16, argb));
    return std::string(bytes.begin(), bytes.end());
}

struct ParticleWorld {
    std::unique_ptr<testsupport::PackedFiles> files;
    std::unique_ptr<CResourceManager> resources;
    std::unique_ptr<CCameraManager> cameras;
    CTimer timer;
    std::vector<CParticleSystemData*> data;
    std::vector<CParticleSystemInstance*> systems;

    ParticleWorld() {
        testsupport::PackedFiles::TEntries entries;
        for (int i = 0; i < 4; ++i)
            entries.push_back({"fx/" + std::to_string(i) + ".tga", Image(0xFF203040u * (i + 1))});
        files = std::make_unique<testsupport::PackedFiles>(entries);
        resources = std::make_unique<CResourceManager>();
        resources->RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        cameras = std::make_unique<CCameraManager>();
        cameras->GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0.0f, -800.0f, 200.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                                   D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        timer.SetRealTimeMode(false);
        SetRandomSeed(99);

        for (int s = 0; s < kSystemCount; ++s) {
            CParticleSystemData* element = CParticleSystemData::New();
            element->Clear();
            CEmitterProperty& e = *element->GetEmitterData();
            e.maxEmissionCount = 400;
            e.cycleLength = 10.0f;
            e.cycleLoopEnable = true;
            e.emitterShape = EMITTER_SHAPE_SPHERE;
            e.emittingRadius = 40.0f;
            e.emitterAdvancedType = EMITTER_ADVANCED_TYPE_OUTER;
            e.emissionCountPerSecondTable = {{0.0f, kRatePerSecond}};
            e.lifeTimeTable = {{0.0f, 1.0f}};
            e.sizeXTable = {{0.0f, 8.0f}};
            e.sizeYTable = {{0.0f, 8.0f}};
            e.emittingVelocityTable = {{0.0f, 1.0f}};
            e.emittingDirectionZTable = {{0.0f, 50.0f}};
            CParticleProperty& p = *element->GetParticleData();
            p.colorTable = {{0.0f, 0xFFFFFFFFu}, {0.5f, 0xFFFF8040u}, {1.0f, 0x00FF0000u}};
            p.scaleXTable = {{0.0f, 0.5f}, {1.0f, 2.0f}};
            p.scaleYTable = {{0.0f, 0.5f}, {1.0f, 2.0f}};
            p.gravityTable = {{0.0f, 10.0f}, {1.0f, 40.0f}};
            p.rotationType = ROTATION_TYPE_CW;
            p.rotationSpeed = 90.0f;
            p.textureAnimationType = TEXTURE_ANIMATION_TYPE_CW;
            p.textureAnimationFrameDelay = 0.1f;
            for (int i = 0; i < 4; ++i)
                p.textures.push_back(static_cast<CGraphicImage*>(
                    resources->GetResourcePointer(("fx/" + std::to_string(i) + ".tga").c_str())));
            data.push_back(element);

            CParticleSystemInstance* system = CParticleSystemInstance::New();
            system->Initialize();
            system->BindData(element);
            systems.push_back(system);
        }
        // Two seconds to reach the steady state.
        for (int frame = 0; frame < 120; ++frame) Update();
    }
    ~ParticleWorld() {
        for (CParticleSystemInstance* system : systems) CParticleSystemInstance::Delete(system);
        for (CParticleSystemData* element : data) CParticleSystemData::Delete(element);
        CParticleSystemInstance::DestroySystem();
        CParticleInstance::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        CEffectData::DestroySystem();
        cameras.reset();
        resources.reset();
        files.reset();
    }

    void Update() {
        for (CParticleSystemInstance* system : systems) system->Update(kFrameSeconds);
    }
    size_t LiveCount() const {
        size_t live = 0;
        for (const CParticleSystemInstance* system : systems) live += static_cast<size_t>(system->GetLiveCount());
        return live;
    }
    template <typename Each>
    void ForEachParticle(Each each) {
        for (CParticleSystemInstance* system : systems)
            for (uint32_t f = 0; const std::vector<CParticleInstance*>* list = system->GetParticlesOfFrame(f); ++f)
                for (CParticleInstance* particle : *list) each(*particle);
    }
};

std::unique_ptr<ParticleWorld> g_world;

ParticleWorld& World() {
    if (!g_world) g_world = std::make_unique<ParticleWorld>();
    return *g_world;
}

void BM_UpdateSystems(benchmark::State& state) {
    ParticleWorld& world = World();
    for (auto _ : state) world.Update();
    state.counters["live"] = static_cast<double>(world.LiveCount());
}

void BM_BuildQuads(benchmark::State& state) {
    ParticleWorld& world = World();
    for (auto _ : state) {
        world.ForEachParticle([](CParticleInstance& particle) { particle.BuildQuad(nullptr); });
        benchmark::ClobberMemory();
    }
    state.counters["live"] = static_cast<double>(world.LiveCount());
}

void BM_MoveReference(benchmark::State& state) {
    ParticleWorld& world = World();
    for (auto _ : state) {
        world.ForEachParticle([](CParticleInstance& particle) {
            particle.lastPosition = particle.position;
            particle.position += particle.velocity * kFrameSeconds;
        });
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MoveReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateSystems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildQuads)->Unit(benchmark::kMicrosecond);

class BudgetReporter : public CMedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const STimes move = Median("BM_MoveReference");
        const STimes update = Median("BM_UpdateSystems");
        const STimes quads = Median("BM_BuildQuads");
        if (move.cpu <= 0 || update.cpu <= 0 || quads.cpu <= 0) return;
        std::printf(
            "update of %d systems, %zu particles: %.3f ms processor = %.1f%% of 1.67 ms, %.1f x the plain move "
            "(%.3f ms); quads %.3f ms = %.1f%% of 1.67 ms\n",
            kSystemCount, World().LiveCount(), update.cpu / 1e6, 100.0 * update.cpu / kBudgetNanoseconds,
            update.cpu / move.cpu, move.cpu / 1e6, quads.cpu / 1e6, 100.0 * quads.cpu / kBudgetNanoseconds);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
