// What the "player" module's hot calls cost from Python against its do-nothing method: each way
// is a Python loop of 10,000 calls of one method (player.Render the reference), run side by
// side. The ratio "Render/<method>" is the reference's time over the method's; 0.5 means the
// method takes twice as long as calling Render. A second benchmark times the inventory and
// skill-window refresh the interface does (258 cells x 3 reads, 255 skill slots x 4 reads) and
// reports it as a share of a 60 fps frame on one core.
// Run: build/client/player/client_player_module_benchmark (flags as Google Benchmark's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModule.h"
#include "tests/support/ScriptHost.h"
#include "tests/support/SideBySide.h"
#include "world/actor/ItemManager.h"

namespace {

constexpr int kCalls = 10000;

const char* const kCallNames[] = {"Render",          "GetItemIndex",     "GetItemCount",     "GetStatus",
                                  "IsSkillCoolTime", "GetSkillCoolTime", "GetLocalQuickSlot"};
const char* const kCallArguments[] = {"", "5", "5", "5", "3", "3", "2"};

const char* const kScripts =
    "import player as p\n"
    "def Refresh():\n"
    "    for c in range(258):\n"
    "        p.GetItemIndex(c)\n"
    "        p.GetItemCount(c)\n"
    "        p.GetItemFlags(c)\n"
    "    for s in range(255):\n"
    "        p.GetSkillIndex(s)\n"
    "        p.GetSkillGrade(s)\n"
    "        p.GetSkillLevel(s)\n"
    "        p.IsSkillCoolTime(s)\n";

struct World {
    CItemManager items;
    CPythonPlayer player;
    testsupport::ScriptHost host{initplayer};

    World() {
        std::string source = kScripts;
        for (size_t i = 0; i < std::size(kCallNames); ++i) {
            source += std::string("def Call") + kCallNames[i] + "():\n    for i in xrange(" + std::to_string(kCalls) +
                      "):\n        p." + kCallNames[i] + "(" + kCallArguments[i] + ")\n";
        }
        if (!host.IsReady() || !host.Run(source)) {
            std::fprintf(stderr, "the player module's scripts do not run\n");
            std::exit(1);
        }
        player.SetSkill(3, 1);
        player.SetSkillCoolTime(3, 10.0f, 0.0f);
        player.SetStatus(5, 100);
    }
};

World& GetWorld() {
    static World* world = new World;  // lives to the end of the program
    return *world;
}

void BM_HotCallsAgainstRender(benchmark::State& state) {
    World& world = GetWorld();
    std::vector<std::string> ways;
    std::vector<std::function<bool()>> works;
    std::vector<testsupport::SideBySideRatio> ratios;
    for (size_t i = 0; i < std::size(kCallNames); ++i) {
        ways.push_back(kCallNames[i]);
        const std::string call = std::string("Call") + kCallNames[i] + "()\n";
        works.push_back([&world, call] { return world.host.Run(call); });
        if (i > 0) ratios.push_back({std::string("Render/") + kCallNames[i], i, 0});
    }
    for (const auto& work : works) work();
    testsupport::SideBySide sides(testsupport::SideBySideClock::Cpu, ways, 0);
    for (auto _ : state) sides.RunEach(state, works);
    sides.Report(state, ratios);
}

BENCHMARK(BM_HotCallsAgainstRender)->Unit(benchmark::kMillisecond);

// The refresh's share of a 60 fps frame (16.7 ms), in percent of the processor time of one core.
void BM_WindowRefresh(benchmark::State& state) {
    World& world = GetWorld();
    double seconds = 0.0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        if (!world.host.Run("Refresh()\n")) state.SkipWithError("Refresh failed");
        seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    const double mean = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["frame %"] = mean * 60.0 * 100.0;
}

BENCHMARK(BM_WindowRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSideBySideBenchmarks(argc, argv, 15); }
