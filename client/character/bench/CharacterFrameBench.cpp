// What a crowd of characters costs the character manager per frame: 250, 500 and 1,000
// instances of a skinned race (a body of about 1,000 vertices on 20 bones) walking back and
// forth under queued server states around the main instance, the mouse over the crowd. A frame
// is the manager's update (states, motion, movement, collision, fading, picking), timed apart
// from its deform and render on the recording device (whose log is emptied every frame). The
// summary gives one character's cost per frame in microseconds against the aim (33: 0.2 % of a
// 60 fps frame on one core) and how that cost grows from 250 to 1,000 characters (the aim is
// within 15 %), both from the crowds measured one after the other and from the two measured in
// turn.
// Run: build/client/character/client_character_frame_benchmark
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/character/tests/CharacterWorld.h"
#include "engine/base/Timer.h"
#include "tests/support/MedianReporter.h"

namespace {

using charactertest::CCharacterWorld;

constexpr int kFrames = 120;
constexpr int kStatePeriod = 60;  // frames between the server's states
constexpr int kCounts[] = {250, 500, 1000};
constexpr uint32_t kMainVID = 1;
constexpr uint32_t kFirstVID = 100;
constexpr float kSpacing = 150.0f;
constexpr float kStride = 300.0f;  // how far each state sends a character
constexpr double kAimMicroseconds = 33.0;
constexpr double kAimGrowth = 1.15;

std::unique_ptr<CCharacterWorld> g_world;

double ThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

class CCrowd {
public:
    explicit CCrowd(int count) : m_count(count) {
        CPythonCharacterManager& characters = g_world->Manager();
        SInstanceCreateInfo main = CCharacterWorld::Info(kMainVID, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
        main.isMain = true;
        if (!characters.CreateInstance(main)) Fail("the main instance is not created");
        for (int i = 0; i < count; ++i) {
            const D3DXVECTOR3 home = Home(i);
            SInstanceCreateInfo info = CCharacterWorld::Info(kFirstVID + static_cast<uint32_t>(i));
            info.x = static_cast<int32_t>(home.x);
            info.y = static_cast<int32_t>(home.y);
            if (!characters.CreateInstance(info)) Fail("a character is not created");
        }
        // The mouse over the middle of the crowd, seen from above and behind.
        g_world->LookAt(D3DXVECTOR3(0.0f, -3000.0f, 2500.0f), D3DXVECTOR3(0.0f, 1000.0f, 0.0f));
        g_world->PointAt(D3DXVECTOR3(0.0f, 1000.0f, 40.0f));
        double update = 0.0, draw = 0.0;
        for (int frame = 0; frame < kStatePeriod; ++frame) Frame(update, draw);  // every buffer grown
        if (characters.GetLiveCount() != static_cast<size_t>(count) + 1) Fail("characters were lost");
        if (!characters.GetInstancePtr(kFirstVID)->IsWalking()) Fail("the characters do not walk");
    }
    ~CCrowd() {
        g_world->Manager().DeleteAllInstances();
        g_world->Manager().DestroyFadingInstances();
    }

    // One frame; the microseconds of the update and of the deform and render are added up.
    void Frame(double& update, double& draw) {
        if (m_frame++ % kStatePeriod == 0) QueueStates();
        g_world->Tick(16);
        CPythonCharacterManager& characters = g_world->Manager();
        const double start = ThreadMicroseconds();
        characters.Update();
        const double updated = ThreadMicroseconds();
        characters.Deform();
        characters.Render();
        const double drawn = ThreadMicroseconds();
        g_world->Device()->ClearCalls();
        update += updated - start;
        draw += drawn - updated;
    }

    int Count() const { return m_count; }

private:
    // A grid in front of the main instance, within its view.
    D3DXVECTOR3 Home(int i) const {
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(m_count))));
        return D3DXVECTOR3(static_cast<float>(i % side - side / 2) * kSpacing,
                           -(static_cast<float>(i / side) * kSpacing + 300.0f), 0.0f);
    }
    // Every character is sent to the other end of its stride, as the server would.
    void QueueStates() {
        const bool out = (m_frame / kStatePeriod) % 2 == 0;
        const uint32_t now = GetServerMilliseconds();
        for (int i = 0; i < m_count; ++i) {
            CInstanceBase* instance = g_world->Manager().GetInstancePtr(kFirstVID + static_cast<uint32_t>(i));
            if (!instance) continue;
            D3DXVECTOR3 target = Home(i);
            if (out) target.x += kStride;
            instance->PushTCPState(now, target, out ? 90.0f : 270.0f, CInstanceBase::FUNC_MOVE, 0);
        }
    }
    static void Fail(const char* what) {
        std::fprintf(stderr, "CharacterFrameBench: %s\n", what);
        std::exit(1);
    }

    int m_count;
    int m_frame = 0;
};

std::string Name(int count) { return "BM_CharacterFrame" + std::to_string(count); }

void RunCrowd(benchmark::State& state, int count) {
    CCrowd crowd(count);
    double update = 0.0, draw = 0.0;
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame) crowd.Frame(update, draw);
    const double frames = static_cast<double>(state.iterations()) * kFrames * count;
    state.counters["update_us"] = update / frames;
    state.counters["draw_us"] = draw / frames;
}

// The smallest and the largest crowd in turn, made afresh for each turn (the manager holds one
// crowd at a time), 60 frames each timed on the thread's processor clock, so that a load that
// comes and goes on the machine weighs on both alike; the counter is the median of the turns'
// ratios of one character's cost.
void BM_GrowthInTurn(benchmark::State& state) {
    constexpr int kTurns = 7;
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int turn = 0; turn < kTurns; ++turn) {
            double cost[2] = {};
            for (int side = 0; side < 2; ++side) {
                const int count = side == 0 ? kCounts[0] : kCounts[2];
                CCrowd crowd(count);
                double update = 0.0, draw = 0.0;
                for (int frame = 0; frame < kStatePeriod; ++frame) crowd.Frame(update, draw);
                cost[side] = (update + draw) / count;
            }
            ratios.push_back(cost[1] / cost[0]);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["growth"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

double g_growthInTurn = 0.0;

// Keeps each crowd's per-character counters (the median of the repetitions).
class CSummaryReporter : public CMedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        CMedianReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto growth = run.counters.find("growth");
            if (growth != run.counters.end() && run.run_type == Run::RT_Iteration) g_growthInTurn = growth->second;
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            const auto update = run.counters.find("update_us");
            const auto draw = run.counters.find("draw_us");
            if (update != run.counters.end() && draw != run.counters.end())
                m_perCharacter[run.run_name.function_name] = {update->second, draw->second};
        }
    }
    std::pair<double, double> PerCharacter(int count) const {
        const auto found = m_perCharacter.find(Name(count));
        return found == m_perCharacter.end() ? std::pair<double, double>{0.0, 0.0} : found->second;
    }

private:
    std::map<std::string, std::pair<double, double>> m_perCharacter;
};

}  // namespace

int main(int argc, char** argv) {
    for (int count : kCounts)
        benchmark::RegisterBenchmark(Name(count).c_str(), [count](benchmark::State& state) { RunCrowd(state, count); })
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GrowthInTurn", BM_GrowthInTurn)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<CCharacterWorld>(charactertest::SBodySize{1000, 20});
    if (!g_world->IsReady()) return 1;
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nOne character per frame (microseconds, processor time of the thread; aim: below %.0f):\n",
                kAimMicroseconds);
    for (int count : kCounts) {
        const auto [update, draw] = reporter.PerCharacter(count);
        std::printf("  %5d characters: update %6.2f + deform and render %6.2f = %6.2f (%.3f %% of a 60 fps frame)\n",
                    count, update, draw, update + draw, (update + draw) / (1e6 / 60.0) * 100.0);
    }
    const auto first = reporter.PerCharacter(kCounts[0]);
    const auto last = reporter.PerCharacter(kCounts[2]);
    const double firstTotal = first.first + first.second, lastTotal = last.first + last.second;
    if (firstTotal > 0.0)
        std::printf("Growth of one character's cost from %d to %d characters: %.2f (aim: below %.2f)\n", kCounts[0],
                    kCounts[2], lastTotal / firstTotal, kAimGrowth);
    if (g_growthInTurn > 0.0) std::printf("The same growth measured in turn: %.2f\n", g_growthInTurn);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
