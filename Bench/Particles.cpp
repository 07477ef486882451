// An emitter's step against a plain loop doing the same work: one emitter of 10,000
// looping particles with acceleration, a velocity spread, two colours, the default
// alpha curve and a rotation speed, stepped by Update() sixty times, against float
// arrays taken through the same ageing and release, integration, hue blend, alpha
// curve, rotation and box. Both hand their box on. The two are timed in rounds that run
// them back to back, in processor time; the table gives the median times and the median
// of the rounds' ratios.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchClock.h"
#include "Rounds.h"

#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Particles/Emitter.h"
#include "Platform/SDL/SDLWindow.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 15;
    const int Count = 10000;
    const int Steps = 60;
    const int Duration = 3000;
    const float Step = 1000.0f / 60.0f;

    volatile float sink = 0;

    float Rnd(const float low, const float high)
    {
        return (high - low) * (static_cast<float>(std::rand()) / 2147483648.0f) + low;
    }

    // The same particles as structure-of-arrays floats.
    struct Plain
    {
        std::vector<float> age, px, py, pz, vx, vy, vz, hue, saturation, value, alpha, rotation;
        float h0 = 0, s0 = 1, v0 = 255, h1 = 240, s1 = 1, v1 = 255;
        float speed = 90;
        float acceleration[3] = {0, -1, 0};
        float minimum[3] = {0, 0, 0}, maximum[3] = {0, 0, 0};

        Plain()
            : age(Count), px(Count), py(Count), pz(Count), vx(Count), vy(Count), vz(Count), hue(Count),
              saturation(Count), value(Count), alpha(Count), rotation(Count)
        {
            for (int n = 0; n < Count; ++n)
            {
                age[n] = -static_cast<float>(n) * Duration / Count;
                Release(n);
            }
        }

        static float Curve(const float t)
        {
            static const float times[4] = {0, 1.0f / 6, 2.0f / 3, 1}, values[4] = {0, 1, 1, 0};
            for (int n = 0; n < 4; ++n)
            {
                if (!(times[n] > t)) continue;
                if (n == 0) return values[0];
                return values[n - 1] + (values[n] - values[n - 1]) * (t - times[n - 1]) / (times[n] - times[n - 1]);
            }
            return values[3];
        }

        void Release(const int n)
        {
            vx[n] = Rnd(-0.5f, 0.5f);
            vy[n] = 2 + Rnd(-0.5f, 0.5f);
            vz[n] = Rnd(-0.5f, 0.5f);
            px[n] = py[n] = pz[n] = 0;
            if (age[n] > 0) age[n] = 0;
            alpha[n] = Curve(age[n] / Duration);
            rotation[n] = 0;
        }

        void Update()
        {
            const float d = h1 - h0;
            // The box starts at the emitter's place.
            for (int k = 0; k < 3; ++k) minimum[k] = maximum[k] = 0;
            for (int n = 0; n < Count; ++n)
            {
                if (age[n] > Duration) Release(n);
                const float a = age[n];
                if (a > 0 && a < Duration)
                {
                    vx[n] += acceleration[0] / 60;
                    vy[n] += acceleration[1] / 60;
                    vz[n] += acceleration[2] / 60;
                    px[n] += vx[n] / 60;
                    py[n] += vy[n] / 60;
                    pz[n] += vz[n] / 60;
                    const float t = a / Duration;
                    float h = std::fabs(d) < 180 ? h0 + (h1 - h0) * t
                                                 : (d < 0 ? h0 + (h1 + 360 - h0) * t : h0 + 360 + (h1 - h0 - 360) * t);
                    if (h >= 360) h = std::fmod(h, 360.0f);
                    hue[n] = h;
                    saturation[n] = s0 + (s1 - s0) * t;
                    value[n] = v0 + (v1 - v0) * t;
                    alpha[n] = Curve(t);
                    rotation[n] = speed * Duration / 1000 * t;
                    const float p[3] = {px[n], py[n], pz[n]};
                    for (int k = 0; k < 3; ++k)
                    {
                        if (p[k] - 0.1f < minimum[k]) minimum[k] = p[k] - 0.1f;
                        if (p[k] + 0.1f > maximum[k]) maximum[k] = p[k] + 0.1f;
                    }
                }
                age[n] = static_cast<float>(static_cast<double>(age[n]) + 1000.0 / 60.0);
            }
        }
    };
}

int main()
{
    // Emitters draw into a surface of the graphics driver.
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    World* const world = World::Create();
    std::srand(7);
    Emitter* const emitter = Emitter::Create(Count);
    emitter->SetVelocity(0, 2, 0, 0);
    emitter->SetVelocity(1, 1, 1, 1);
    emitter->SetAcceleration(0, -1, 0);
    emitter->SetParticleColor(1, 0, 0, 1, 0);
    emitter->SetParticleColor(0, 0, 1, 1, 1);
    emitter->SetRotationSpeed(90);
    emitter->SetEmissionVolume(0, 0, 0);
    Plain plain;
    // Both past their start, with every particle in its cycle.
    for (int n = 0; n < Duration / Step + 1; ++n)
    {
        emitter->Update();
        plain.Update();
    }

    // Processor time: the machine is shared, and waiting for it is not the code's.
    std::vector<double> nows, plains, ratios;
    for (int round = 0; round < Rounds; ++round)
    {
        double start = VeltraneBench::ThreadSeconds();
        for (int step = 0; step < Steps; ++step)
        {
            emitter->Update();
            sink = emitter->aabb.max.y - emitter->aabb.min.y;
        }
        nows.push_back(VeltraneBench::ThreadSeconds() - start);
        start = VeltraneBench::ThreadSeconds();
        for (int step = 0; step < Steps; ++step)
        {
            plain.Update();
            sink = plain.maximum[1] - plain.minimum[1];
        }
        plains.push_back(VeltraneBench::ThreadSeconds() - start);
        ratios.push_back(nows.back() / plains.back());
    }
    std::printf("| measure | now | reference | ratio |\n|---|---|---|---|\n");
    std::printf("| 10,000 looping particles, %d Update() | %.3f ms | float arrays, the same steps %.3f ms | %.2f |\n",
                Steps, VeltraneBench::Median(nows) * 1e3, VeltraneBench::Median(plains) * 1e3,
                VeltraneBench::Median(ratios));
    emitter->Release();
    world->Release();
    return 0;
}
