#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace VeltraneBench
{
    // A measure and its reference, timed in rounds that run the two back to back.
    struct Row
    {
        std::string measure;
        std::string reference;
        std::function<void()> now;
        std::function<void()> plain;
    };

    inline double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    inline double Seconds(const std::function<void()>& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Prints the table of medians and their ratios; `round` counts the rounds for
    // measures that change with them.
    template <size_t N>
    void PrintRows(const Row (&rows)[N], const int rounds, int& round)
    {
        std::printf("| measure | now | reference | ratio |\n|---|---|---|---|\n");
        for (const Row& row : rows)
        {
            std::vector<double> nows, plains;
            for (round = 0; round < rounds; ++round)
            {
                nows.push_back(Seconds(row.now));
                plains.push_back(Seconds(row.plain));
            }
            const double now = Median(nows), plain = Median(plains);
            std::printf("| %s | %.3f ms | %s %.3f ms | %.2f |\n", row.measure.c_str(), now * 1e3,
                        row.reference.c_str(), plain * 1e3, now / plain);
        }
    }
}
