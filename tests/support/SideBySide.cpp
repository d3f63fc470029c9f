/*
 * Times several ways of doing the same work side by side under Google Benchmark and reports their
 * ratios. SideBySide adds up each way's time over iterations in RunEach, turning the order each
 * iteration, and Report turns the totals into counters. Report registers every ratio label in
 * RatioNames. RatioReporter then keeps those counters from each benchmark's median run and prints
 * them after all benchmarks end. RunSideBySideBenchmarks wires the defaults, the reporter and the
 * exit code together.
 */
#include "tests/support/SideBySide.h"

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <set>

namespace testsupport {

namespace {

// The ratio counters every SideBySide has reported, for the closing summary.
std::set<std::string>& RatioNames() {
    // A function-local static, so the set exists on first use by whichever call reaches it first.
    static std::set<std::string> names;
    return names;
}

// The console's report, and the medians of the ratio counters.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Any errored run, such as one a failing way skipped, makes the program's exit code 1.
            if (run.error_occurred) m_failed = true;
            // A single run stands for its own median when there are no repetitions.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Each benchmark is read once: from its median aggregate when repetitions ran, or from
            // its single iteration run when there was only one.
            if (!median && !(run.run_type == Run::RT_Iteration && run.repetitions <= 1)) continue;
            for (const auto& [name, counter] : run.counters) {
                // Only counters whose names Report registered as ratios are kept, not the ms or
                // MB/s counters.
                if (RatioNames().count(name)) m_lines.push_back({run.run_name.str(), name, counter.value});
            }
        }
    }

    void PrintSummary() const {
        std::printf("\nmedian ratios (reference time / subject time; above 1 the subject is faster):\n");
        for (const Line& line : m_lines) {
            std::printf("  %-32s %-48s %.2fx\n", line.benchmark.c_str(), line.ratio.c_str(), line.value);
        }
    }
    bool Failed() const { return m_failed; }

private:
    struct Line {
        std::string benchmark;
        std::string ratio;
        double value;
    };
    std::vector<Line> m_lines;
    bool m_failed = false;
};

// User and system time of the process's threads and of its children that have been waited for.
double ProcessCpuSeconds() {
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) * 1e-6; };
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    // The sum only grows, so its difference around a piece of work is the processor time the
    // process's threads and waited-for children spent meanwhile.
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

}  // namespace

SideBySide::SideBySide(SideBySideClock clock, std::vector<std::string> ways, uint64_t bytes)
    : m_clock(clock),
      m_ways(std::move(ways)),
      m_bytes(bytes),
      m_seconds(m_ways.size(), 0.0),
      m_cpuSeconds(m_ways.size(), 0.0) {}

double SideBySide::Now() const {
    if (m_clock == SideBySideClock::Real) {
        // steady_clock is used so that changes to the system clock do not skew the times.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    timespec time;
    // Only the calling thread's processor time counts here.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

void SideBySide::RunEach(benchmark::State& state, const std::vector<std::function<bool()>>& works) {
    // Ways beyond the shorter of the two lists never run, and their totals stay zero.
    const size_t count = std::min(works.size(), m_ways.size());
    for (size_t step = 0; step < count; ++step) {
        // With three ways, iteration 0 runs 0, 1, 2; iteration 1 runs 1, 2, 0; iteration 2 runs 2,
        // 0, 1.
        const size_t way = (m_iterations + step) % count;
        const bool countCpu = m_clock == SideBySideClock::Real;
        // Only the wall clock takes process CPU separately; with the Cpu clock the measured time
        // already is processor time.
        const double cpuStart = countCpu ? ProcessCpuSeconds() : 0.0;
        const double start = Now();
        const bool done = works[way]();
        m_seconds[way] += Now() - start;
        if (countCpu) m_cpuSeconds[way] += ProcessCpuSeconds() - cpuStart;
        // A failing way is still timed and the other ways still run; the benchmark is marked
        // errored for the reporter.
        if (!done) state.SkipWithError((m_ways[way] + " failed").c_str());
    }
    ++m_iterations;
}

void SideBySide::Report(benchmark::State& state, const std::vector<SideBySideRatio>& ratios) const {
    if (m_iterations == 0) return;
    for (size_t way = 0; way < m_ways.size(); ++way) {
        // Totals are divided by the iteration count: 10 iterations totalling 0.5 s give 50 ms, and
        // with 10,000,000 bytes that makes 200 MB/s.
        const double seconds = m_seconds[way] / double(m_iterations);
        state.counters[m_ways[way] + " ms"] = seconds * 1e3;
        if (m_bytes > 0 && seconds > 0) state.counters[m_ways[way] + " MB/s"] = double(m_bytes) / seconds / 1e6;
        const double cpuSeconds = m_cpuSeconds[way] / double(m_iterations);
        if (m_bytes > 0 && cpuSeconds > 0)
            state.counters[m_ways[way] + " MB/CPU s"] = double(m_bytes) / cpuSeconds / 1e6;
    }
    for (const SideBySideRatio& ratio : ratios) {
        // Indices out of range, or a subject with no time, skip the ratio instead of dividing by
        // zero.
        if (ratio.subject >= m_ways.size() || ratio.reference >= m_ways.size() || m_seconds[ratio.subject] <= 0)
            continue;
        // Both totals cover the same iterations, so this equals the ratio of the means. A
        // reference of 2 s against a subject of 0.5 s gives 4, meaning the subject is four times
        // faster.
        state.counters[ratio.label] = m_seconds[ratio.reference] / m_seconds[ratio.subject];
        RatioNames().insert(ratio.label);
        if (m_cpuSeconds[ratio.subject] > 0 && m_cpuSeconds[ratio.reference] > 0) {
            const std::string label = ratio.label + " per CPU s";
            state.counters[label] = m_cpuSeconds[ratio.reference] / m_cpuSeconds[ratio.subject];
            RatioNames().insert(label);
        }
    }
}

int RunSideBySideBenchmarks(int argc, char** argv, int repetitions) {
    // Defaults first: flags given on the command line come later and win.
    std::string repetitionFlag = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string aggregatesFlag = "--benchmark_report_aggregates_only=true";
    std::vector<char*> arguments = {argv[0], repetitionFlag.data(), aggregatesFlag.data()};
    // `arguments` points into the two local strings and argv, so both must outlive Initialize.
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    // The count excludes the null pointer appended to end the array.
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The summary prints after Shutdown, once every benchmark has reported its medians.
    reporter.PrintSummary();
    return reporter.Failed() ? 1 : 0;
}

}  // namespace testsupport
