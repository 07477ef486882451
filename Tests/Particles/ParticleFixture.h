#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Fixtures/SceneFixture.h"
#include "Particles/Emitter.h"

namespace VeltraneTest
{
    // A fresh world with the C library generator seeded, so that spawns, spreads and
    // the drawing order repeat from run to run.
    class ParticleTest : public SceneTest
    {
    protected:
        void SetUp() override
        {
            SceneTest::SetUp();
            std::srand(7);
        }

        static void Step(Veltrane::Emitter* emitter, const int steps)
        {
            for (int n = 0; n < steps; ++n) emitter->Update();
        }

        static std::vector<float> Ages(Veltrane::Emitter* emitter)
        {
            std::vector<float> ages;
            for (const Veltrane::Particle& particle : emitter->particles) ages.push_back(particle.age);
            return ages;
        }

        // One particle that stays put and lives the duration, alive from the first step.
        static Veltrane::Emitter* Single(const int duration = 3000)
        {
            Veltrane::Emitter* const emitter = Veltrane::Emitter::Create(1);
            emitter->SetDuration(duration);
            emitter->SetVelocity(0, 0, 0);
            emitter->SetEmissionVolume(0, 0, 0);
            return emitter;
        }
    };
}
