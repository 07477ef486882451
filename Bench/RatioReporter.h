#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace VeltraneBench
{
    // Console output as usual, with each run's time per iteration kept for the ratios.
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        std::map<std::string, double> times;

        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
            {
                if (run.run_type == Run::RT_Iteration && !run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }

        // Time of one run over time of the other; 0 when either is missing.
        double Ratio(const std::string& run, const std::string& reference) const
        {
            const auto a = times.find(run);
            const auto b = times.find(reference);
            if (a == times.end() || b == times.end() || b->second <= 0) return 0;
            return a->second / b->second;
        }
    };
}
