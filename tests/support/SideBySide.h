#pragma once
// Benchmarks that time the engine against a reference doing the same work, side by side: each
// iteration runs every way once, in an order that turns from one iteration to the next, so a
// busy machine slows all of them alike. Each repetition reports, as counters, every way's mean
// time and MB/s and every ratio; the program runs several repetitions and ends with the ratios'
// medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The wall clock, for work spread over threads or processes; or the benchmark thread's CPU
// time, for work on that thread alone, which a machine that takes the processor away now and
// then does not count. With the wall clock the processor time of the process and its children
// is counted too, so a busy machine, which stretches the wall times of work on several cores,
// still shows what each way costs per core.
enum class SideBySideClock { Real, Cpu };

struct SideBySideRatio {
    std::string label;
    size_t subject;    // index of a way
    size_t reference;  // index of the way it is compared with
};

class SideBySide {
public:
    // bytes: what one run of a way processes (0: no MB/s).
    SideBySide(SideBySideClock clock, std::vector<std::string> ways, uint64_t bytes);

    // One iteration: runs each way once, timed; works[i] is way i. A way answering false fails
    // the benchmark.
    void RunEach(benchmark::State& state, const std::vector<std::function<bool()>>& works);
    // After the loop: the counters "<way> ms", "<way> MB/s" and one per ratio, named by its
    // label, worth the reference's time over the subject's (above 1 the subject is faster).
    // With the wall clock also "<way> MB/CPU s" and, per ratio, "<label> per CPU s": the
    // reference's processor time over the subject's.
    void Report(benchmark::State& state, const std::vector<SideBySideRatio>& ratios) const;

private:
    double Now() const;

    SideBySideClock m_clock;
    std::vector<std::string> m_ways;
    uint64_t m_bytes;
    std::vector<double> m_seconds;
    std::vector<double> m_cpuSeconds;  // of the process and its children, with the wall clock
    size_t m_iterations = 0;
};

// Runs the registered benchmarks with the command line's flags; without flags that say
// otherwise, repetitions times each, aggregates only. Then prints the median of every ratio.
// Answers the exit code (1 when a benchmark failed).
int RunSideBySideBenchmarks(int argc, char** argv, int repetitions);

}  // namespace testsupport
