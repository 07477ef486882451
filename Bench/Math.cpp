// The hot math operations beside the same work in glm; after the runs, each
// operation's time is printed as a ratio Veltrane / glm.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

using namespace Veltrane;

namespace
{
    const int Count = 256;

    // Deterministic inputs, varied enough that nothing folds into constants.
    float Value(const int n, const int salt) { return static_cast<float>(((n * 7919 + salt * 104729) % 2000) - 1000) / 250.0f; }

    struct Inputs
    {
        std::vector<Vec3> v3;
        std::vector<glm::vec3> g3;
        std::vector<Mat4> m4;
        std::vector<glm::mat4> gm4;
        std::vector<Quat> q;
        std::vector<glm::quat> gq;
        std::vector<AABB> boxes;
        std::vector<Plane> planes;

        Inputs()
        {
            for (int n = 0; n < Count; ++n)
            {
                const Vec3 v(Value(n, 1), Value(n, 2), Value(n, 3));
                v3.push_back(v);
                g3.emplace_back(v.x, v.y, v.z);

                Mat4 m;
                m.MakeTransRotScale(Vec3(Value(n, 4), Value(n, 5), Value(n, 6)),
                                    Quat(Vec3(Value(n, 7) * 40, Value(n, 8) * 40, Value(n, 9) * 40)),
                                    Vec3(1.5f, 0.75f, 2));
                m4.push_back(m);
                gm4.push_back(glm::mat4(m.i.x, m.i.y, m.i.z, m.i.w, m.j.x, m.j.y, m.j.z, m.j.w, m.k.x, m.k.y, m.k.z,
                                        m.k.w, m.t.x, m.t.y, m.t.z, m.t.w));

                const Quat r = Quat(Vec3(Value(n, 10) * 40, Value(n, 11) * 40, Value(n, 12) * 40));
                q.push_back(r);
                gq.emplace_back(r.w, r.x, r.y, r.z);

                boxes.emplace_back(Value(n, 13), Value(n, 14), Value(n, 15), Value(n, 16), Value(n, 17), Value(n, 18));
                const Vec3 normal = Vec3(Value(n, 19), Value(n, 20), Value(n, 21) + 0.1f).Normalize();
                planes.emplace_back(normal.x, normal.y, normal.z, Value(n, 22));
            }
        }
    };

    const Inputs& Data()
    {
        static const Inputs inputs;
        return inputs;
    }

    // glm has no box type: the same eight-corner classification over glm vectors.
    int GlmBoxAgainstPlane(const glm::vec3& low, const glm::vec3& high, const glm::vec4& plane)
    {
        bool front = false;
        bool behind = false;
        for (int corner = 0; corner < 8; ++corner)
        {
            const glm::vec3 p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
            const float distance = glm::dot(glm::vec3(plane), p) + plane.w;
            if (distance > 0) front = true;
            if (distance < 0) behind = true;
            if (front && behind) return 0;
        }
        return front ? 1 : (behind ? -1 : 0);
    }
}

static void Veltrane_Vec3Arithmetic(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Vec3& a = d.v3[n];
        const Vec3& b = d.v3[(n + 1) & (Count - 1)];
        const Vec3 r = ((a + b) * 0.5f - a).Cross(b);
        benchmark::DoNotOptimize(r.x + r.Dot(a));
        n = (n + 1) & (Count - 1);
    }
}

static void glm_Vec3Arithmetic(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::vec3& a = d.g3[n];
        const glm::vec3& b = d.g3[(n + 1) & (Count - 1)];
        const glm::vec3 r = glm::cross((a + b) * 0.5f - a, b);
        benchmark::DoNotOptimize(r.x + glm::dot(r, a));
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_Vec3Normalize(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Vec3 r = d.v3[n].Normalize();
        benchmark::DoNotOptimize(r.x);
        n = (n + 1) & (Count - 1);
    }
}

static void glm_Vec3Normalize(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::vec3 r = glm::normalize(d.g3[n]);
        benchmark::DoNotOptimize(r.x);
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_Mat4Product(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Mat4 r = d.m4[n] * d.m4[(n + 1) & (Count - 1)];
        benchmark::DoNotOptimize(r.t.x);
        n = (n + 1) & (Count - 1);
    }
}

static void glm_Mat4Product(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::mat4 r = d.gm4[n] * d.gm4[(n + 1) & (Count - 1)];
        benchmark::DoNotOptimize(r[3].x);
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_Mat4Inverse(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Mat4 r = d.m4[n].Inverse();
        benchmark::DoNotOptimize(r.t.x);
        n = (n + 1) & (Count - 1);
    }
}

// The engine's inverse is affine; glm's affine inverse is the fair counterpart.
static void glm_Mat4Inverse(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::mat4 r = glm::affineInverse(d.gm4[n]);
        benchmark::DoNotOptimize(r[3].x);
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_PointTransform(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Vec3 r = d.m4[n] * d.v3[n];
        benchmark::DoNotOptimize(r.x);
        n = (n + 1) & (Count - 1);
    }
}

static void glm_PointTransform(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::vec3 r = glm::vec3(d.gm4[n] * glm::vec4(d.g3[n], 1.0f));
        benchmark::DoNotOptimize(r.x);
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_QuatProduct(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Quat r = d.q[n] * d.q[(n + 1) & (Count - 1)];
        benchmark::DoNotOptimize(r.w);
        n = (n + 1) & (Count - 1);
    }
}

static void glm_QuatProduct(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::quat r = d.gq[n] * d.gq[(n + 1) & (Count - 1)];
        benchmark::DoNotOptimize(r.w);
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_QuatSlerp(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const Quat r = d.q[n].Slerp(d.q[(n + 1) & (Count - 1)], 0.3f);
        benchmark::DoNotOptimize(r.w);
        n = (n + 1) & (Count - 1);
    }
}

static void glm_QuatSlerp(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const glm::quat r = glm::slerp(d.gq[n], d.gq[(n + 1) & (Count - 1)], 0.3f);
        benchmark::DoNotOptimize(r.w);
        n = (n + 1) & (Count - 1);
    }
}

static void Veltrane_AABBPlane(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d.boxes[n].IntersectsPlane(d.planes[n]));
        n = (n + 1) & (Count - 1);
    }
}

static void glm_AABBPlane(benchmark::State& state)
{
    const Inputs& d = Data();
    int n = 0;
    for (auto _ : state)
    {
        const AABB& box = d.boxes[n];
        const Plane& plane = d.planes[n];
        benchmark::DoNotOptimize(GlmBoxAgainstPlane(glm::vec3(box.min.x, box.min.y, box.min.z),
                                                    glm::vec3(box.max.x, box.max.y, box.max.z),
                                                    glm::vec4(plane.a, plane.b, plane.c, plane.d)));
        n = (n + 1) & (Count - 1);
    }
}

BENCHMARK(Veltrane_Vec3Arithmetic);
BENCHMARK(glm_Vec3Arithmetic);
BENCHMARK(Veltrane_Vec3Normalize);
BENCHMARK(glm_Vec3Normalize);
BENCHMARK(Veltrane_Mat4Product);
BENCHMARK(glm_Mat4Product);
BENCHMARK(Veltrane_Mat4Inverse);
BENCHMARK(glm_Mat4Inverse);
BENCHMARK(Veltrane_PointTransform);
BENCHMARK(glm_PointTransform);
BENCHMARK(Veltrane_QuatProduct);
BENCHMARK(glm_QuatProduct);
BENCHMARK(Veltrane_QuatSlerp);
BENCHMARK(glm_QuatSlerp);
BENCHMARK(Veltrane_AABBPlane);
BENCHMARK(glm_AABBPlane);

namespace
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
                if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                {
                    times[run.benchmark_name()] = run.GetAdjustedCPUTime();
                }
            }
            ConsoleReporter::ReportRuns(runs);
        }
    };
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-18s %s\n", "operation", "Veltrane / glm");
    const std::string prefix = "Veltrane_";
    for (const auto& entry : reporter.times)
    {
        if (entry.first.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string operation = entry.first.substr(prefix.size());
        const auto glm = reporter.times.find("glm_" + operation);
        if (glm == reporter.times.end() || glm->second <= 0) continue;
        std::printf("%-18s %.2f\n", operation.c_str(), entry.second / glm->second);
    }
    return 0;
}
