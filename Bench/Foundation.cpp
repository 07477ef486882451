// Foundation benchmarks: String::Split on typical lines, and the log with the log mode off
// (the cost every System::Print call pays in a build that keeps the log quiet).
#include <benchmark/benchmark.h>

#include <string>

#include "Foundation/String.h"
#include "Foundation/System.h"

using namespace Veltrane;

namespace
{
    void SplitPath(benchmark::State& state)
    {
        const std::string path = "/home/user/Projects/Game/Materials/Concrete/wall01.mat";
        for (auto _ : state) benchmark::DoNotOptimize(String::Split(path, "/"));
    }
    BENCHMARK(SplitPath);

    void SplitCommaList(benchmark::State& state)
    {
        // A breakpoints-file line: a comma-separated list of line numbers.
        std::string list;
        for (int i = 0; i < state.range(0); ++i) list += (i ? "," : "") + std::to_string(i * 7);
        for (auto _ : state) benchmark::DoNotOptimize(String::Split(list, ","));
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
    BENCHMARK(SplitCommaList)->Arg(8)->Arg(64)->Arg(512);

    void SplitWhiteRuns(benchmark::State& state)
    {
        const std::string line = "v \t 1.000000  -2.500000\t\t3.250000   ";
        for (auto _ : state) benchmark::DoNotOptimize(String::Split(line, ""));
    }
    BENCHMARK(SplitWhiteRuns);

    void PrintLogOff(benchmark::State& state)
    {
        SetLogMode(false);
        const std::string text = "Loading texture \"Materials/Concrete/wall01.tex\"...";
        for (auto _ : state) System::Print(text);
        SetLogMode(true);
    }
    BENCHMARK(PrintLogOff);

    void PrintNumberLogOff(benchmark::State& state)
    {
        // A number overload with the log off: it must not even form the text.
        SetLogMode(false);
        double value = 0.0;
        for (auto _ : state)
        {
            System::Print(value);
            value += 0.25;
        }
        SetLogMode(true);
    }
    BENCHMARK(PrintNumberLogOff);
}
