// What starring out a chat line costs: 5,000 generated words (2-12 bytes, half ASCII, half
// CP949) and 80 lines of 200 bytes under CP949, the lines of a busy chat frame. Side by side in
// every iteration: the indexed filter over the 80 lines ("index") and the plain scan that tries
// every word at every place ("scan"), each on fresh copies of the lines. "index ms" over 80 is
// the time of one line (below 1.6 ms: below 20 µs a line); "scan/index" is how many times faster
// the index is.
// Run: build/client/features/client_features_insult_benchmark (flags as Google Benchmark's).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "client/features/InsultChecker.h"
#include "client/features/tests/InsultWords.h"
#include "engine/base/Locale.h"
#include "tests/support/SideBySide.h"

namespace {

constexpr uint32_t kWordCount = 5000;
constexpr uint32_t kLineCount = 80;
constexpr size_t kLineLength = 200;

void BM_IndexAgainstScan(benchmark::State& state) {
    SetDefaultCodePage(949);
    insulttest::Generator generator(2024);
    const std::vector<std::string> words = generator.Words(kWordCount);
    CInsultChecker checker;
    for (const std::string& word : words) checker.AppendInsult(word);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < kLineCount; ++i) lines.push_back(generator.Line(words, kLineLength));

    std::vector<std::string> work;
    const auto run = [&](bool indexed) {
        work = lines;
        for (std::string& line : work) {
            if (indexed)
                checker.FilterInsult(line.data(), static_cast<uint32_t>(line.size()));
            else
                checker.FilterInsultByScan(line.data(), static_cast<uint32_t>(line.size()));
        }
        benchmark::DoNotOptimize(work.data());
        return true;
    };
    run(true);
    testsupport::SideBySide sides(testsupport::SideBySideClock::Cpu, {"index", "scan"}, kLineCount * kLineLength);
    for (auto _ : state) sides.RunEach(state, {[&] { return run(true); }, [&] { return run(false); }});
    sides.Report(state, {{"scan/index", 0, 1}});
}

BENCHMARK(BM_IndexAgainstScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSideBySideBenchmarks(argc, argv, 9); }
