/*
 * Runs Google Benchmark with default flags placed before the user's, through a reporter that
 * prints the usual console report and also records one time per benchmark name. Then each ratio
 * looks up the medians of its subject and reference and prints how much faster the subject is. The
 * flow is fixed: flags, Initialize, RunSpecifiedBenchmarks with the reporter, Shutdown, then the
 * ratio table built from the reporter's maps.
 */
#include "tests/support/BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace testsupport {

namespace {

// The console's report, and the median time of each benchmark in seconds (a single run's
// time when there are no repetitions).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianReporter(RatioClock clock) : m_clock(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.error_occurred) {
                // A failed run marks its name, and GetMedian then refuses it even if a time was
                // recorded.
                m_failed[name] = true;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The "median" aggregate is always stored and overwrites anything earlier. A plain run
            // is stored only when the name has no value yet, so with one repetition the single
            // run's time is used.
            if (!median && (run.run_type == Run::RT_Aggregate || m_medians.count(name))) continue;
            const double time = m_clock == RatioClock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            // The adjusted times come in the run's time unit. Dividing by the unit's multiplier
            // gives seconds: 1500 with milliseconds gives 1500 / 1e3 = 1.5 s.
            m_medians[name] = time / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    // False when the benchmark did not run or failed.
    bool GetMedian(const std::string& name, double& seconds) const {
        const auto found = m_medians.find(name);
        if (found == m_medians.end() || m_failed.count(name)) return false;
        seconds = found->second;
        // A zero time is refused so that the ratio never divides by zero.
        return seconds > 0;
    }

private:
    RatioClock m_clock;
    std::map<std::string, double> m_medians;
    std::map<std::string, bool> m_failed;
};

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv, int repetitions, RatioClock clock,
                            const std::vector<BenchmarkRatio>& ratios) {
    // Defaults first: flags given on the command line come later and win.
    std::string repetitionFlag = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string interleaveFlag = "--benchmark_enable_random_interleaving=true";
    std::string aggregatesFlag = "--benchmark_report_aggregates_only=true";
    std::vector<char*> arguments = {argv[0], repetitionFlag.data(), interleaveFlag.data(), aggregatesFlag.data()};
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    // The count leaves out the trailing null. Initialize removes the flags it recognises and
    // lowers the count, so only leftovers are reported as unrecognised.
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

    MedianReporter reporter(clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int result = 0;
    std::printf("\nspeed against the reference, from median %s times:\n", clock == RatioClock::Real ? "real" : "CPU");
    for (const BenchmarkRatio& ratio : ratios) {
        double subject = 0, reference = 0;
        if (!reporter.GetMedian(ratio.subject, subject) || !reporter.GetMedian(ratio.reference, reference)) {
            std::printf("  %-40s not measured (%s against %s)\n", ratio.label.c_str(), ratio.subject.c_str(),
                        ratio.reference.c_str());
            // A missing pair sets exit code 1, but the remaining ratios are still printed.
            result = 1;
            continue;
        }
        // For example, reference 3 ms and subject 1.5 ms print 2.00x.
        std::printf("  %-40s %.2fx  (%s %.3f ms, %s %.3f ms)\n", ratio.label.c_str(), reference / subject,
                    ratio.subject.c_str(), subject * 1e3, ratio.reference.c_str(), reference * 1e3);
    }
    return result;
}

}  // namespace testsupport
