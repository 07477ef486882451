#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "Rounds.h"

namespace VeltraneBench
{
    // Milliseconds per step of a measure and its reference, by the wall clock and by the
    // processor time of every thread: the engine steps the physics library on a worker,
    // and on a busy machine that worker waits for a processor at every step, which the
    // wall clock counts.
    class StepTimes
    {
    public:
        std::vector<double> wall;
        std::vector<double> processor;

        void Measure(const std::function<void()>& run, const int steps)
        {
            const double start = ProcessSeconds();
            wall.push_back(Seconds(run) / steps);
            processor.push_back((ProcessSeconds() - start) / steps);
        }

        // The measures a run times: those whose name holds this, all when empty. Builds
        // timed against each other in turn on one core time one measure at a time.
        static std::string& Only()
        {
            static std::string only;
            return only;
        }

        // Rounds of the engine's scene and the hand-made one in turn, each made fresh for
        // its round, then the table row of their step times.
        template <typename EngineScene, typename RawScene>
        static void Compare(const std::string& measure, const std::string& reference, const int rounds,
                            const int steps)
        {
            if (measure.find(Only()) == std::string::npos) return;
            StepTimes engine, raw;
            for (int round = 0; round < rounds; ++round)
            {
                {
                    EngineScene scene;
                    engine.Measure([&] { scene.Run(); }, steps);
                }
                RawScene scene;
                raw.Measure([&] { scene.Run(); }, steps);
            }
            PrintHeader();
            Print(measure, reference, engine, raw);
        }

        static void PrintHeader() { std::printf("| measure | now | reference | ratio |\n|---|---|---|---|\n"); }

        static void Print(const std::string& measure, const std::string& reference, const StepTimes& now,
                          const StepTimes& plain)
        {
            Row(measure + ", wall clock", reference, now.wall, plain.wall);
            Row(measure + ", processor time of all threads", reference, now.processor, plain.processor);
        }

        static double ProcessSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

    private:

        static void Row(const std::string& measure, const std::string& reference, const std::vector<double>& now,
                        const std::vector<double>& plain)
        {
            const double a = Median(now), b = Median(plain);
            std::printf("| %s | %.3f ms | %s %.3f ms | %.2f |\n", measure.c_str(), a * 1e3, reference.c_str(), b * 1e3,
                        a / b);
        }
    };
}
