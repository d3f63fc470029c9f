#pragma once
// A main for benchmarks that compare the engine with a reference measured in the same run:
// every benchmark runs several times, the repetitions of all of them interleaved at random so
// a busy machine slows each alike, and the speed ratios are printed from the medians.
#include <string>
#include <vector>

namespace testsupport {

struct BenchmarkRatio {
    std::string label;
    std::string subject;    // benchmark names as registered, with their arguments ("BM_Get/1")
    std::string reference;  // the same work done the reference way
};

// Which time the ratios compare: the wall clock, for work spread over threads or processes, or
// the benchmark thread's CPU time, for work on that thread alone, which a busy machine that
// takes the processor away now and then does not count.
enum class RatioClock { Real, Cpu };

// Runs the registered benchmarks with the command line's flags; without flags that say
// otherwise, repetitions times each, interleaved, aggregates only. Then prints each ratio as
// the reference's median time over the subject's: above 1 the subject is faster.
// Answers the program's exit code (1 when a ratio lacks a benchmark or one failed).
int RunBenchmarksWithRatios(int argc, char** argv, int repetitions, RatioClock clock,
                            const std::vector<BenchmarkRatio>& ratios);

}  // namespace testsupport
