#pragma once

// The hot math operations, each beside the same work in glm, on a ring of varied inputs.
// Every component of every result is consumed, on both sides alike, so that neither
// compiler can drop work on the parts nobody looks at.
#include <benchmark/benchmark.h>

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include "BenchClock.h"
#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Math.h"
#include "Math/Plane.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

namespace VeltraneBench
{
    using namespace Veltrane;

    const int Count = 256;

    // Deterministic inputs, varied enough that nothing folds into constants.
    inline float Value(const int n, const int salt) { return static_cast<float>(((n * 7919 + salt * 104729) % 2000) - 1000) / 250.0f; }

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

    inline const Inputs& Data()
    {
        static const Inputs inputs;
        return inputs;
    }

    inline int Next(const int n) { return (n + 1) & (Count - 1); }

    // The components go to memory that the compiler must assume is read afterwards.
    // Nothing else is declared touched: a clobber of all memory would force each side's
    // locals out of registers, which no caller of the operations does.
    template <typename... Components>
    inline void Sink(const Components... components)
    {
        const float sink[] = {components...};
        asm volatile("" : : "m"(sink));
    }

    inline void Consume(const Vec3& v) { Sink(v.x, v.y, v.z); }
    inline void Consume(const glm::vec3& v) { Sink(v.x, v.y, v.z); }
    inline void Consume(const Quat& q) { Sink(q.x, q.y, q.z, q.w); }
    inline void Consume(const glm::quat& q) { Sink(q.x, q.y, q.z, q.w); }
    inline void Consume(const Mat4& m)
    {
        Sink(m.i.x, m.i.y, m.i.z, m.i.w, m.j.x, m.j.y, m.j.z, m.j.w, m.k.x, m.k.y, m.k.z, m.k.w, m.t.x, m.t.y, m.t.z, m.t.w);
    }
    inline void Consume(const glm::mat4& m)
    {
        Sink(m[0].x, m[0].y, m[0].z, m[0].w, m[1].x, m[1].y, m[1].z, m[1].w, m[2].x, m[2].y, m[2].z, m[2].w, m[3].x,
             m[3].y, m[3].z, m[3].w);
    }

    // glm has no box type: the same eight-corner classification over glm vectors.
    inline int GlmBoxAgainstPlane(const glm::vec3& low, const glm::vec3& high, const glm::vec4& plane)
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

    // One kernel per side and operation: the operation on input n, its result consumed.
    // Each is a call of its own, on both sides alike: the compiler can neither spread one
    // operation over the next nor treat the two sides differently when it inlines.
    typedef void (*Kernel)(const Inputs& d, int n);

    [[gnu::noinline]] inline void Vec3Arithmetic(const Inputs& d, const int n)
    {
        const Vec3& a = d.v3[n];
        const Vec3& b = d.v3[Next(n)];
        const Vec3 r = ((a + b) * 0.5f - a).Cross(b);
        Sink(r.x, r.y, r.z, r.Dot(a));
    }

    [[gnu::noinline]] inline void GlmVec3Arithmetic(const Inputs& d, const int n)
    {
        const glm::vec3& a = d.g3[n];
        const glm::vec3& b = d.g3[Next(n)];
        const glm::vec3 r = glm::cross((a + b) * 0.5f - a, b);
        Sink(r.x, r.y, r.z, glm::dot(r, a));
    }

    [[gnu::noinline]] inline void Vec3Normalize(const Inputs& d, const int n) { Consume(d.v3[n].Normalize()); }
    [[gnu::noinline]] inline void GlmVec3Normalize(const Inputs& d, const int n) { Consume(glm::normalize(d.g3[n])); }

    [[gnu::noinline]] inline void Mat4Product(const Inputs& d, const int n) { Consume(d.m4[n] * d.m4[Next(n)]); }
    [[gnu::noinline]] inline void GlmMat4Product(const Inputs& d, const int n) { Consume(d.gm4[n] * d.gm4[Next(n)]); }

    // The engine's inverse is affine; glm's affine inverse is the fair counterpart.
    [[gnu::noinline]] inline void Mat4Inverse(const Inputs& d, const int n) { Consume(d.m4[n].Inverse()); }
    [[gnu::noinline]] inline void GlmMat4Inverse(const Inputs& d, const int n) { Consume(glm::affineInverse(d.gm4[n])); }

    [[gnu::noinline]] inline void PointTransform(const Inputs& d, const int n) { Consume(d.m4[n] * d.v3[n]); }
    [[gnu::noinline]] inline void GlmPointTransform(const Inputs& d, const int n) { Consume(glm::vec3(d.gm4[n] * glm::vec4(d.g3[n], 1.0f))); }

    [[gnu::noinline]] inline void QuatProduct(const Inputs& d, const int n) { Consume(d.q[n] * d.q[Next(n)]); }
    [[gnu::noinline]] inline void GlmQuatProduct(const Inputs& d, const int n) { Consume(d.gq[n] * d.gq[Next(n)]); }

    [[gnu::noinline]] inline void QuatSlerp(const Inputs& d, const int n) { Consume(d.q[n].Slerp(d.q[Next(n)], 0.3f)); }
    [[gnu::noinline]] inline void GlmQuatSlerp(const Inputs& d, const int n) { Consume(glm::slerp(d.gq[n], d.gq[Next(n)], 0.3f)); }

    [[gnu::noinline]] inline void AABBPlane(const Inputs& d, const int n) { benchmark::DoNotOptimize(d.boxes[n].IntersectsPlane(d.planes[n])); }
    [[gnu::noinline]] inline void GlmAABBPlane(const Inputs& d, const int n)
    {
        const AABB& box = d.boxes[n];
        const Plane& plane = d.planes[n];
        benchmark::DoNotOptimize(GlmBoxAgainstPlane(glm::vec3(box.min.x, box.min.y, box.min.z),
                                                    glm::vec3(box.max.x, box.max.y, box.max.z),
                                                    glm::vec4(plane.a, plane.b, plane.c, plane.d)));
    }

    // glm's slerp with the engine's trigonometry: double-precision acos and sin through
    // degrees. What the engine's slerp costs beyond this is the engine's own.
    [[gnu::noinline]] inline void GlmQuatSlerpDoubleTrig(const Inputs& d, const int n)
    {
        const glm::quat& x = d.gq[n];
        glm::quat y = d.gq[Next(n)];
        float c = glm::dot(x, y);
        if (c < 0)
        {
            y = -y;
            c = -c;
        }
        float a = 0.7f;
        float b = 0.3f;
        if (c < 1)
        {
            const float angle = Math::ACos(c);
            const float s = Math::Sin(angle);
            a = Math::Sin(a * angle) / s;
            b = Math::Sin(b * angle) / s;
        }
        Consume(x * a + y * b);
    }

    // The benchmark loop of one kernel; a template, so the kernel is inlined into it.
    template <Kernel K>
    void Loop(benchmark::State& state)
    {
        const Inputs& d = Data();
        int n = 0;
        for (auto _ : state)
        {
            K(d, n);
            n = Next(n);
        }
    }

    // The same loop timed by hand over a number of operations: processor seconds per operation.
    template <Kernel K>
    double Timed(const int operations)
    {
        const Inputs& d = Data();
        int n = 0;
        const double start = ThreadSeconds();
        for (int i = 0; i < operations; ++i)
        {
            K(d, n);
            n = Next(n);
        }
        return (ThreadSeconds() - start) / operations;
    }

    struct KernelPair
    {
        const char* name;
        void (*veltrane)(benchmark::State&);
        void (*glm)(benchmark::State&);
        double (*timedveltrane)(int operations);
        double (*timedglm)(int operations);
    };

    template <Kernel V, Kernel G>
    KernelPair Pair(const char* name)
    {
        return KernelPair{name, Loop<V>, Loop<G>, Timed<V>, Timed<G>};
    }

    // The operations of the hot-path table first, then the others.
    const KernelPair HotKernels[] = {
        Pair<Vec3Arithmetic, GlmVec3Arithmetic>("Vec3Arithmetic"),
        Pair<Mat4Product, GlmMat4Product>("Mat4Product"),
        Pair<Mat4Inverse, GlmMat4Inverse>("Mat4Inverse"),
        Pair<PointTransform, GlmPointTransform>("PointTransform"),
        Pair<QuatProduct, GlmQuatProduct>("QuatProduct"),
        Pair<QuatSlerp, GlmQuatSlerp>("QuatSlerp"),
        Pair<QuatSlerp, GlmQuatSlerpDoubleTrig>("QuatSlerpDoubleTrig"),
    };
    const KernelPair OtherKernels[] = {
        Pair<Vec3Normalize, GlmVec3Normalize>("Vec3Normalize"),
        Pair<AABBPlane, GlmAABBPlane>("AABBPlane"),
    };
}
