#pragma once
// A benchmark reporter that prints the runs as usual and keeps each benchmark's times, so a
// benchmark can end with a line of ratios between benchmarks measured in the same run. With
// repetitions it answers the median; with one run, that run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class CMedianReporter : public benchmark::ConsoleReporter {
public:
    struct STimes {
        double real = 0, cpu = 0;  // nanoseconds an iteration, whatever unit the run printed in
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const double scale = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const STimes times{run.GetAdjustedRealTime() * scale, run.GetAdjustedCPUTime() * scale};
            if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.function_name].push_back(times);
            else if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = times;
        }
    }

    // Zero times for a benchmark that did not run (filtered out or failed).
    STimes Median(const std::string& name) const {
        const auto median = m_medians.find(name);
        if (median != m_medians.end()) return median->second;
        const auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty()) return {};
        std::vector<double> real, cpu;
        for (const STimes& times : found->second) {
            real.push_back(times.real);
            cpu.push_back(times.cpu);
        }
        std::sort(real.begin(), real.end());
        std::sort(cpu.begin(), cpu.end());
        return {real[real.size() / 2], cpu[cpu.size() / 2]};
    }

private:
    std::map<std::string, std::vector<STimes>> m_times;
    std::map<std::string, STimes> m_medians;
};
