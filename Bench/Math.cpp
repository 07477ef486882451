// The hot math operations beside the same work in glm, whole results consumed on both
// sides; after the runs, each operation's time is printed as a ratio Veltrane / glm.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "MathKernels.h"
#include "RatioReporter.h"

using namespace VeltraneBench;

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<KernelPair> pairs(std::begin(HotKernels), std::end(HotKernels));
    pairs.insert(pairs.end(), std::begin(OtherKernels), std::end(OtherKernels));
    for (const KernelPair& pair : pairs)
    {
        benchmark::RegisterBenchmark((std::string("Veltrane_") + pair.name).c_str(), pair.veltrane);
        benchmark::RegisterBenchmark((std::string("glm_") + pair.name).c_str(), pair.glm);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-18s %s\n", "operation", "Veltrane / glm");
    for (const KernelPair& pair : pairs)
    {
        const double ratio = reporter.Ratio(std::string("Veltrane_") + pair.name, std::string("glm_") + pair.name);
        if (ratio > 0) std::printf("%-18s %.2f\n", pair.name, ratio);
    }
    return 0;
}
