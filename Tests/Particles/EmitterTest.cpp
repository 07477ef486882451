/*
 * Exercises the emitter's particle simulation through its settings and public fields without
 * drawing: the default schedule, release grouping, alpha and scale curves, colours kept as RGB and
 * HSV, per-update ageing, looping, pausing, degenerate settings, the bounding box, spawn shapes,
 * seeding, velocities, copying, world clearing and the default material. Tests advance the emitter
 * with Update or the fixture's Step, each adding about 16.67 ms to every particle, and read ages,
 * positions and alive flags directly. A waiting particle holds a negative age that counts up
 * toward zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/Pivot.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/VertexArray.h"
#include "Particles/Attractor.h"
#include "Particles/ParticleFixture.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;

class EmitterTest : public VeltraneTest::ParticleTest
{
};

TEST_F(EmitterTest, NewEmitterReleasesOneParticleEachInterval)
{
    Emitter* const emitter = Emitter::Create();
    EXPECT_EQ(emitter->GetClass(), Object::EmitterClass);
    EXPECT_EQ(emitter->GetClassName(), "Emitter");
    EXPECT_TRUE(emitter->renderable);
    EXPECT_EQ(emitter->renderableentitycount, 1);
    EXPECT_EQ(world->emitters.front(), emitter);
    // Ten particles over the default 3000 ms cycle give a 300 ms interval, 3000 / 10.
    EXPECT_EQ(emitter->GetParticleCount(), 10);
    EXPECT_EQ(emitter->GetInterval(), 300);
    EXPECT_EQ(emitter->CountAlphaControlPoints(), 4);
    EXPECT_EQ(emitter->GetAlphaControlPointTime(1), 1.0f / 6.0f);
    EXPECT_EQ(emitter->GetAlphaControlPointValue(3), 0);
    EXPECT_EQ(emitter->CountScaleControlPoints(), 0);
    ASSERT_EQ(emitter->particles.size(), 10u);
    // Each particle owns a quad of four vertices and two triangles: 10 particles make 40 and 20.
    EXPECT_EQ(emitter->surface->CountVertices(), 40);
    EXPECT_EQ(emitter->surface->CountTriangles(), 20);
    EXPECT_TRUE(emitter->surface->arrays[Surface::Position]->dynamic);
    std::vector<float> expected;
    // Particle n waits n intervals: ages 0, -300, and so on down to -2700.
    for (int n = 0; n < 10; ++n) expected.push_back(-300.0f * n);
    EXPECT_EQ(Ages(emitter), expected);

    // Every quad is drawn by exactly one particle.
    std::vector<int> quads;
    for (const Particle& particle : emitter->particles) quads.push_back(particle.quadindex);
    std::sort(quads.begin(), quads.end());
    for (int n = 0; n < 10; ++n) EXPECT_EQ(quads[n], n);

    Surface* const surface = emitter->surface;
    // The last quad, vertices 36 to 39, is checked for its corner texture coordinates and its
    // vertex alpha of about 0.5.
    const Vec2 corners[4] = {Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), Vec2(0, 0)};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(surface->GetVertexTexCoords(36 + k, 0).x, corners[k].x);
        EXPECT_EQ(surface->GetVertexTexCoords(36 + k, 0).y, corners[k].y);
        EXPECT_NEAR(surface->GetVertexColor(36 + k).w, 0.5f, 1 / 255.0);
    }
    // Triangle 19, the last quad's second, runs from vertex 38 back to 36.
    EXPECT_EQ(surface->GetTriangleVertex(19, 0), 38);
    EXPECT_EQ(surface->GetTriangleVertex(19, 2), 36);
    emitter->Release();
}

TEST_F(EmitterTest, ReleaseQuantityGroupsTheStarts)
{
    Emitter* const emitter = Emitter::Create(9);
    emitter->SetReleaseQuantity(3);
    // Three released at once: 9 particles form three groups a 1000 ms interval apart, 3000 * 3 /
    // 9.
    EXPECT_EQ(emitter->GetInterval(), 1000);
    EXPECT_EQ(Ages(emitter), (std::vector<float>{0, 0, 0, -1000, -1000, -1000, -2000, -2000, -2000}));
    // The interval products do not overflow.
    emitter->SetReleaseQuantity(INT_MAX);
    // The expected figure is formed in double, INT_MAX times 3000 over 9, and cast to float once.
    EXPECT_EQ(emitter->GetInterval(), static_cast<float>(2147483647.0 * 3000) / 9.0f);
    emitter->Release();
}

TEST_F(EmitterTest, CurvesWalkThePointsInTheOrderAdded)
{
    Emitter* const emitter = Emitter::Create(1);
    const struct
    {
        float t, alpha;
    } cases[] = {{-0.5f, 0}, {0, 0}, {1.0f / 12, 0.5f}, {0.5f, 1}, {5.0f / 6, 0.5f}, {1, 0}, {7, 0}};
    for (const auto& c : cases) EXPECT_NEAR(emitter->GetAlphaAtTime(c.t), c.alpha, 1e-6) << c.t;
    // With no scale points the scale reads 1.
    EXPECT_EQ(emitter->GetScaleAtTime(0.3f), 1);
    // Points are added out of time order: (0.5, 4), (0.2, 8), (1, 2).
    emitter->AddScaleControlPoint(0.5f, 4);
    emitter->AddScaleControlPoint(0.2f, 8);
    emitter->AddScaleControlPoint(1, 2);
    // The second point ends the walk early for every time it lies above.
    EXPECT_EQ(emitter->GetScaleAtTime(0.1f), 4);
    EXPECT_EQ(emitter->GetScaleAtTime(0.4f), 4);
    EXPECT_NEAR(emitter->GetScaleAtTime(0.6f), 5, 1e-6);
    EXPECT_EQ(emitter->GetScaleAtTime(3), 2);
    EXPECT_EQ(emitter->GetScaleControlPointTime(1), 0.2f);
    // Indices below zero or past the end read 0 for both time and value; the alpha list has four
    // points, so index 4 is its first out of range.
    for (const int index : {-1, 3, INT_MAX})
    {
        EXPECT_EQ(emitter->GetScaleControlPointTime(index), 0);
        EXPECT_EQ(emitter->GetScaleControlPointValue(index), 0);
        EXPECT_EQ(emitter->GetAlphaControlPointTime(index == 3 ? 4 : index), 0);
        EXPECT_EQ(emitter->GetAlphaControlPointValue(index == 3 ? 4 : index), 0);
    }
    emitter->ClearAlphaControlPoints();
    emitter->ClearScaleControlPoints();
    // With no alpha points the alpha reads 1.
    EXPECT_EQ(emitter->GetAlphaAtTime(0.5f), 1);
    EXPECT_EQ(emitter->CountScaleControlPoints(), 0);
    emitter->Release();
}

TEST_F(EmitterTest, ColoursAreKeptAsGivenAndAsHueSaturationValue)
{
    const struct
    {
        float r, g, b;
        Vec3 hsv;
    } cases[] = {
        {1, 0, 0, Vec3(0, 1, 255)},       {0, 1, 0, Vec3(120, 1, 255)},     {0, 0, 1, Vec3(240, 1, 255)},
        {1, 1, 1, Vec3(0, 0, 255)},       {0, 0, 0, Vec3(0, 0, 0)},         {1, 0, 1, Vec3(300, 1, 255)},
        {1, 1, 0, Vec3(60, 1, 255)},      {1, 0, 0.5f, Vec3(330, 1, 255)},  {0.5f, 0.5f, 0.25f, Vec3(60, 0.5f, 127.5f)},
    };
    Emitter* const emitter = Emitter::Create(1);
    for (const auto& c : cases)
    {
        emitter->SetParticleColor(c.r, c.g, c.b, 0.25f, 1);
        const Vec4 hsv = emitter->hsvcolor[1];
        ExpectNear(Vec3(hsv.x, hsv.y, hsv.z), c.hsv);
        EXPECT_EQ(hsv.w, 0.25f);
        EXPECT_EQ(emitter->GetParticleColor(1), Vec4(c.r, c.g, c.b, 0.25f));
    }
    // A tie goes to the later branch: red equal to green above blue is green's.
    EXPECT_EQ(Emitter::RGBToHSV(200, 200, 100).x, 60);
    // Green equal to blue takes blue's branch: 240 + 60 * (100 - 200) / 100 = 180.
    EXPECT_EQ(Emitter::RGBToHSV(100, 200, 200).x, 180);
    // Slot 0 defaults to opaque white, kept as hue 0, saturation 0, value 255.
    EXPECT_EQ(emitter->GetParticleColor(0), Vec4(1, 1, 1, 1));
    EXPECT_EQ(emitter->hsvcolor[0], Vec4(0, 0, 255, 1));

    // Slots past the two entries change nothing and read as zero.
    for (const int slot : {-1, 2, INT_MAX})
    {
        emitter->SetParticleColor(0, 1, 0, 1, slot);
        emitter->SetVelocity(9, 9, 9, slot);
        EXPECT_EQ(emitter->GetParticleColor(slot), Vec4(0, 0, 0, 0));
        EXPECT_EQ(emitter->GetVelocity(slot), Vec3(0, 0, 0));
    }
    // Slot 0 defaults to a velocity of 0.3 upward and slot 1 to zero; the out-of-range calls above
    // left both as they were.
    EXPECT_EQ(emitter->GetVelocity(0), Vec3(0, 0.3f, 0));
    EXPECT_EQ(emitter->GetVelocity(1), Vec3(0, 0, 0));
    emitter->Release();
}

// The step a particle turns alive, its motion, and its death at and past the duration.
TEST_F(EmitterTest, SteppingAgesMovesAndKillsByUpdateCount)
{
    Emitter* const emitter = Single(50);
    // An acceleration of 60 per second adds 1 to velocity each 1/60 s step.
    emitter->SetAcceleration(0, 60, 0);
    emitter->SetLoopMode(false);
    Particle& particle = emitter->particles[0];
    const struct
    {
        float age;
        int alive;
        float velocity, height;
    } steps[] = {
        {16.666666f, 1, 0, 0},         // turns alive while ageing: it has not moved yet
        {33.333332f, 1, 1, 1 / 60.0f}, // one step of acceleration, then one of velocity
        {50, 1, 2, 3 / 60.0f},         // an age equal to the duration changes nothing
        {66.666664f, 0, 2, 3 / 60.0f}, // dead: stays where it died
        {83.33333f, 0, 2, 3 / 60.0f},  // without loop the age keeps growing
    };
    // Velocity is updated before position within a step, so the third step's height is 1/60 + 2/60
    // = 3/60.
    for (const auto& step : steps)
    {
        emitter->Update();
        EXPECT_EQ(particle.age, step.age);
        EXPECT_EQ(emitter->alivecount, step.alive) << step.age;
        EXPECT_EQ(emitter->aliveflags[0], step.alive == 1);
        EXPECT_NEAR(particle.velocity.y, step.velocity, 1e-5);
        EXPECT_NEAR(particle.position.y, step.height, 1e-6);
    }
    emitter->Release();
}

TEST_F(EmitterTest, LoopingReleasesTheDeadOneCycleBack)
{
    Emitter* const emitter = Single(50);
    // Four steps reach 66.67 ms, past the 50 ms life, so nothing is alive.
    Step(emitter, 4);
    EXPECT_EQ(emitter->alivecount, 0);
    // The cycle equals the life: released straight to age 0, alive again at once.
    emitter->Update();
    EXPECT_EQ(emitter->particles[0].age, 16.666666f);
    EXPECT_EQ(emitter->alivecount, 1);

    // A cycle longer than the life waits out the rest.
    emitter->SetInterval(100);
    Step(emitter, 5);
    EXPECT_EQ(emitter->particles[0].age, -33.333332f);
    EXPECT_EQ(emitter->alivecount, 0);

    // Setting the loop off leaves running particles alone; setting it on restarts.
    Step(emitter, 3);
    const float age = emitter->particles[0].age;
    emitter->SetLoopMode(false);
    EXPECT_EQ(emitter->particles[0].age, age);
    emitter->SetLoopMode(true);
    EXPECT_EQ(emitter->particles[0].age, 0);
    emitter->Release();
}

TEST_F(EmitterTest, PausingHoldsWaitingParticlesAndDelaysTheNextRelease)
{
    Emitter* const emitter = Emitter::Create(2);
    emitter->SetVelocity(0, 0, 0);
    // With two particles the interval is 3000 / 2 = 1500 ms: the second waits at -1500 and steps
    // to -1466.67 before the pause.
    Step(emitter, 2);
    emitter->Pause();
    EXPECT_TRUE(emitter->GetPaused());
    // While paused the flying particle goes on ageing to 83.33 and records the three paused steps,
    // 50 ms, while the waiting one holds its age.
    Step(emitter, 3);
    Particle& flying = emitter->particles[0];
    EXPECT_EQ(flying.age, 83.33333f);
    EXPECT_EQ(flying.pausedtime, 50);
    EXPECT_EQ(emitter->particles[1].age, -1466.6667f);
    emitter->Play();

    // Its release after death comes later by the paused time.
    flying.age = 3001;
    emitter->Update();
    EXPECT_EQ(flying.age, -33.333332f);
    EXPECT_EQ(flying.pausedtime, 0);
    emitter->Release();
}

TEST_F(EmitterTest, APausedEmitterWithNothingAliveResetsOnEveryUpdate)
{
    Emitter* const emitter = Single(50);
    Step(emitter, 2);
    emitter->Pause();
    Step(emitter, 2);
    EXPECT_EQ(emitter->alivecount, 0);
    for (int n = 0; n < 3; ++n)
    {
        // Paused with nothing alive, each update puts the particle back to age 0 instead of
        // counting on.
        emitter->Update();
        EXPECT_EQ(emitter->particles[0].age, 0);
    }
    emitter->Play();
    emitter->Update();
    EXPECT_EQ(emitter->particles[0].age, 16.666666f);
    EXPECT_EQ(emitter->alivecount, 1);
    emitter->Release();
}

// Counts, quantities and durations that would divide by zero make nothing alive.
TEST_F(EmitterTest, DegenerateSchedulesReleaseNothing)
{
    VeltraneTest::LogCapture log;
    // Out-of-range counts return nullptr and log the rejected count; MaxParticleCount + 1 shows as
    // 1048577.
    EXPECT_EQ(Emitter::Create(-1), nullptr);
    EXPECT_EQ(Emitter::Create(Emitter::MaxParticleCount + 1), nullptr);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Error: Particle count -1 is out of range.",
                                                     "Error: Particle count 1048577 is out of range."}));
    Emitter* const emitter = Emitter::Create(4);
    log.Take();
    emitter->SetParticleCount(INT_MIN);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Error: Particle count -2147483648 is out of range."}));
    // A rejected count keeps the four particles and their 750 ms interval, 3000 / 4.
    EXPECT_EQ(emitter->GetParticleCount(), 4);
    EXPECT_EQ(emitter->GetInterval(), 750);

    // Each setting puts a zero or negative count, quantity or duration into the schedule; 400
    // steps, about 6.7 s, cover more than two default cycles.
    const std::function<void(Emitter*)> settings[] = {
        [](Emitter* e) { e->SetParticleCount(0); },   [](Emitter* e) { e->SetReleaseQuantity(0); },
        [](Emitter* e) { e->SetReleaseQuantity(-3); }, [](Emitter* e) { e->SetDuration(0); },
        [](Emitter* e) { e->SetDuration(-100); },
    };
    for (const auto& setting : settings)
    {
        Emitter* const degenerate = Emitter::Create(4);
        setting(degenerate);
        Step(degenerate, 400);
        EXPECT_EQ(degenerate->alivecount, 0);
        for (const Particle& particle : degenerate->particles)
        {
            // Finite age, alpha and size show that no division by zero reached the particles.
            EXPECT_TRUE(std::isfinite(particle.age));
            EXPECT_TRUE(std::isfinite(particle.color.w));
            EXPECT_TRUE(std::isfinite(particle.size));
        }
        degenerate->Release();
    }
    emitter->Release();
}

TEST_F(EmitterTest, TheBoxHoldsTheGlobalPositionAndTheLiveParticles)
{
    Pivot* const parent = At(10, 0, 0);
    Emitter* const emitter = Emitter::Create(1, parent);
    emitter->SetVelocity(0, 0, 0);
    emitter->SetEmissionVolume(0, 0, 0);
    emitter->SetPosition(1, 0, 0);
    emitter->SetDuration(0);
    // The parent at x 10 plus the local x 1 puts the emitter at 11; with zero duration nothing
    // lives and the box shrinks to that point.
    emitter->Update();
    EXPECT_EQ(emitter->aabb.min, Vec3(11, 0, 0));
    EXPECT_EQ(emitter->aabb.max, Vec3(11, 0, 0));
    EXPECT_EQ(emitter->aabb.center, Vec3(11, 0, 0));

    emitter->SetDuration(3000);
    emitter->SetVelocity(60, 0, 0);
    // At 60 per second a particle moves one unit per step; after two it sits at 12, so the box
    // spans from the emitter at 11 to 12 with 0.1 of padding around the particle, centred at
    // 11.55.
    Step(emitter, 2);
    ExpectNear(emitter->aabb.min, Vec3(11, -0.1f, -0.1f));
    ExpectNear(emitter->aabb.max, Vec3(12.1f, 0.1f, 0.1f));
    ExpectNear(emitter->aabb.center, Vec3(11.55f, 0, 0));

    // A move after the first update takes the new place in.
    emitter->SetPosition(-5, 0, 0);
    ExpectNear(emitter->aabb.min, Vec3(5, -0.1f, -0.1f));
    EXPECT_EQ(emitter->GetAABB(Entity::GlobalAABB).max.x, emitter->aabb.max.x);

    // A particle that left every finite place leaves the box alone.
    emitter->SetVelocity(INFINITY, 0, 0);
    Step(emitter, 2);
    EXPECT_TRUE(std::isinf(emitter->particles[0].position.x));
    // The box falls back to the emitter's point at 5 alone.
    EXPECT_EQ(emitter->aabb.min, Vec3(5, 0, 0));
    EXPECT_EQ(emitter->aabb.max, Vec3(5, 0, 0));
    parent->Release();
}

TEST_F(EmitterTest, WaitingParticlesFollowTheEmitterAndFlyingOnesDoNot)
{
    Emitter* const emitter = Emitter::Create(2);
    emitter->SetVelocity(0, 0, 0);
    emitter->SetEmissionVolume(0, 0, 0);
    Step(emitter, 2);
    // After two steps particle 0 flies and keeps its place, while particle 1 still waits and
    // follows the emitter.
    emitter->SetPosition(5, 0, 0);
    EXPECT_EQ(emitter->particles[0].position, Vec3(0, 0, 0));
    EXPECT_EQ(emitter->particles[1].position, Vec3(5, 0, 0));
    Pivot* const parent = At(0, 3, 0);
    // With false the emitter keeps its local place, so the waiting particle and its spawn position
    // move by the parent's 3 on y.
    emitter->SetParent(parent, false);
    EXPECT_EQ(emitter->particles[1].position, Vec3(5, 3, 0));
    EXPECT_EQ(emitter->particles[1].spawnposition, Vec3(5, 3, 0));
    parent->Release();
}

TEST_F(EmitterTest, SpawnShapesStayWithinTheirVolumes)
{
    Emitter* const emitter = Emitter::Create(300);
    emitter->SetEmissionVolume(1, 2, 1);
    const auto horizontal = [](const Vec3& p) { return std::sqrt(p.x * p.x + p.z * p.z); };
    // Shape 0 fills a box, 1 lies on an ellipsoid surface with y half-axis 2, 2 fills a cylinder,
    // 3 lies on its wall, 4 lies on a torus around a ring of radius 1, 5 on a cone from the origin
    // down to radius 1 at y -2, and 6 is the single origin point.
    const std::function<bool(const Vec3&)> within[] = {
        [](const Vec3& p) { return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 1; },
        [](const Vec3& p) { return std::fabs(p.x * p.x + p.y * p.y / 4 + p.z * p.z - 1) < 1e-4; },
        [&](const Vec3& p) { return horizontal(p) <= 1 + 1e-5 && std::fabs(p.y) <= 2; },
        [&](const Vec3& p) { return std::fabs(horizontal(p) - 1) < 1e-5 && std::fabs(p.y) <= 2; },
        [&](const Vec3& p) { return std::fabs(std::pow(horizontal(p) - 1, 2) + p.y * p.y / 4 - 1) < 1e-4; },
        [&](const Vec3& p) { return p.y >= -2 && p.y <= 0 && std::fabs(horizontal(p) - std::fabs(p.y) / 2) < 1e-5; },
        [](const Vec3& p) { return p == Vec3(0, 0, 0); },
    };
    for (int shape = 0; shape <= 6; ++shape)
    {
        emitter->SetEmissionShape(shape);
        bool spread = false;
        for (const Particle& particle : emitter->particles)
        {
            EXPECT_TRUE(within[shape](particle.spawnoffset)) << shape;
            // With the emitter at the origin and unturned, the spawn position equals the offset.
            EXPECT_EQ(particle.spawnposition, particle.spawnoffset);
            spread |= particle.spawnoffset != emitter->particles[0].spawnoffset;
        }
        // Every shape except the point spreads its 300 particles apart.
        EXPECT_EQ(spread, shape < 6) << shape;
    }
    // No volume: every shape releases at the origin.
    emitter->SetEmissionVolume(Vec3(0, 0, 0));
    for (int shape = 0; shape <= 5; ++shape)
    {
        emitter->SetEmissionShape(shape);
        for (const Particle& particle : emitter->particles) EXPECT_EQ(particle.spawnoffset, Vec3(0, 0, 0));
    }
    emitter->Release();
}

// Spawns, spreads and the drawing order come from the C library generator, so a seed
// repeats a run.
TEST_F(EmitterTest, TheGeneratorsSeedRepeatsARun)
{
    const auto run = [](const unsigned seed) {
        std::srand(seed);
        Emitter* const emitter = Emitter::Create(20);
        // A spread in slot 1 makes velocities random too, so velocity z joins quad order and spawn
        // x in the compared values.
        emitter->SetVelocity(1, 1, 1, 1);
        std::vector<float> values;
        for (const Particle& particle : emitter->particles)
        {
            values.push_back(static_cast<float>(particle.quadindex));
            values.push_back(particle.spawnoffset.x);
            values.push_back(particle.velocity.z);
        }
        emitter->Release();
        return values;
    };
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12));
}

TEST_F(EmitterTest, VelocitiesSpreadAndTurnWithTheEmitter)
{
    Emitter* const emitter = Emitter::Create(100);
    // Slot 0 is the base velocity and slot 1 a spread around it, half each side: 2 on x gives
    // within 1, 4 on z within 2, and none on y keeps it exactly 1.
    emitter->SetVelocity(0, 1, 0, 0);
    emitter->SetVelocity(2, 0, 4, 1);
    bool spread = false;
    for (const Particle& particle : emitter->particles)
    {
        EXPECT_LE(std::fabs(particle.velocity.x), 1);
        EXPECT_EQ(particle.velocity.y, 1);
        EXPECT_LE(std::fabs(particle.velocity.z), 2);
        spread |= particle.velocity.z != emitter->particles[0].velocity.z;
    }
    EXPECT_TRUE(spread);

    // Turned 90 degrees about y, the base velocity along z comes out along x, and the volume along
    // x lies along z.
    emitter->SetRotation(0, 90, 0);
    emitter->SetEmissionVolume(1, 0, 0);
    emitter->SetVelocity(0, 0, 0, 1);
    emitter->SetVelocity(0, 0, 1, 0);
    for (const Particle& particle : emitter->particles)
    {
        ExpectNear(particle.velocity, Vec3(1, 0, 0));
        EXPECT_NEAR(particle.spawnposition.x, 0, 1e-5);
        EXPECT_NEAR(std::fabs(particle.spawnposition.z), std::fabs(particle.spawnoffset.x), 1e-5);
    }
    emitter->Release();
}

TEST_F(EmitterTest, CopiesTakeEverySettingAndStartAtTheirOwnPlace)
{
    Emitter* const emitter = Emitter::Create(6);
    emitter->SetPosition(3, 0, 0);
    emitter->SetEmissionVolume(0, 0, 0);
    emitter->SetDuration(1200);
    emitter->SetEmissionShape(2);
    emitter->SetVelocity(1, 2, 3, 0);
    emitter->SetVelocity(0, 0, 0, 1);
    emitter->SetAcceleration(0, -1, 0);
    emitter->SetRotationSpeed(45);
    emitter->SetRotationByVelocityMode(true);
    emitter->SetReleaseQuantity(2);
    emitter->SetLoopMode(false);
    emitter->SetMaxScale(3);
    emitter->AddScaleControlPoint(0, 2);
    emitter->SetParticleColor(1, 0, 0, 0.5f, 1);
    emitter->SetViewMode(2);
    emitter->SetFacingDirection(0, 0, 2);
    emitter->SetAnimationRows(4);
    emitter->SetAnimationColumns(4);
    emitter->SetAnimationCycles(2);
    Attractor::Create(1, 1, emitter);
    Emitter::Create(2, emitter);
    Step(emitter, 3);

    // Copy and Instance both build a separate emitter with every setting; the facing direction
    // reads normalised, so 0, 0, 2 comes back as 0, 0, 1.
    for (Emitter* const copy : {static_cast<Emitter*>(emitter->Copy()), static_cast<Emitter*>(emitter->Instance())})
    {
        EXPECT_EQ(copy->GetParticleCount(), 6);
        EXPECT_EQ(copy->GetDuration(), 1200);
        EXPECT_EQ(copy->GetEmissionShape(), 2);
        EXPECT_EQ(copy->GetVelocity(0), Vec3(1, 2, 3));
        EXPECT_EQ(copy->GetAcceleration(), Vec3(0, -1, 0));
        EXPECT_EQ(copy->GetRotationSpeed(), 45);
        EXPECT_TRUE(copy->GetRotationByVelocityMode());
        EXPECT_EQ(copy->GetReleaseQuantity(), 2);
        // The interval is 1200 * 2 / 6 = 400.
        EXPECT_EQ(copy->GetInterval(), 400);
        EXPECT_FALSE(copy->GetLoopMode());
        EXPECT_EQ(copy->GetMaxScale(), 3);
        EXPECT_EQ(copy->GetScaleAtTime(0.5f), 2);
        EXPECT_EQ(copy->GetParticleColor(1), Vec4(1, 0, 0, 0.5f));
        EXPECT_EQ(copy->hsvcolor[1], emitter->hsvcolor[1]);
        EXPECT_EQ(copy->GetViewMode(), 2);
        EXPECT_EQ(copy->GetFacingDirection(), Vec3(0, 0, 1));
        EXPECT_EQ(copy->GetAnimationRows(), 4);
        EXPECT_EQ(copy->GetAnimationColumns(), 4);
        EXPECT_EQ(copy->GetAnimationCycles(), 2);
        EXPECT_NE(copy->surface, emitter->surface);
        EXPECT_EQ(copy->surface->CountVertices(), 24);
        // A fresh schedule at the copy's place, every particle its own.
        EXPECT_EQ(Ages(copy), (std::vector<float>{0, 0, -400, -400, -800, -800}));
        EXPECT_EQ(copy->alivecount, 0);
        for (const Particle& particle : copy->particles)
        {
            EXPECT_EQ(particle.emitter, copy);
            EXPECT_EQ(particle.position, Vec3(3, 0, 0));
        }
        // The attractor's place stays empty.
        ASSERT_EQ(copy->CountChildren(), 1);
        EXPECT_EQ(copy->GetChild(0)->GetClassName(), "Emitter");
        copy->Release();
    }
    emitter->Release();
}

TEST_F(EmitterTest, ClearingTheWorldTakesEmittersAndAttractorsOutOfItsLists)
{
    Emitter::Create();
    Attractor::Create();
    Emitter* const kept = Emitter::Create();
    Attractor* const held = Attractor::Create();
    // Held twice more: through this clearing and the world's own.
    for (Entity* const entity : {static_cast<Entity*>(kept), static_cast<Entity*>(held)})
    {
        entity->AddRef();
        entity->AddRef();
    }
    // Clearing drops the emitter and attractor held by nothing else from the world's lists; the
    // held ones stay.
    world->Clear(true);
    EXPECT_EQ(world->emitters, std::list<Emitter*>{kept});
    EXPECT_EQ(world->attractors, std::list<Attractor*>{held});
    // Releasing the world clears the world pointer of each entity still held.
    world->Release();
    world = nullptr;
    EXPECT_EQ(kept->world, nullptr);
    EXPECT_EQ(held->world, nullptr);
    kept->Release();
    held->Release();
}

TEST_F(EmitterTest, TheDefaultMaterialSortsAndBlends)
{
    VeltraneTest::TempFolder folder;
    VeltraneTest::WorkingFolder working(folder.path);
    // Copies the sample game's materials into the temporary working folder so the default material
    // can be loaded from there.
    std::filesystem::copy(VELTRANE_SAMPLE_GAME "/Materials", folder / "Materials", std::filesystem::copy_options::recursive);
    Emitter* const emitter = Emitter::Create(1);
    Material* const material = emitter->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetPath(), folder / "Materials/Effects/default.mat");
    EXPECT_EQ(emitter->surface->GetMaterial(), material);
    EXPECT_TRUE(material->GetSortMode());
    EXPECT_EQ(material->GetBlendMode(), 1);
    EXPECT_FALSE(material->GetDepthMaskMode());
    EXPECT_FALSE(material->GetBackFaceCullMode());
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetRefCount(), 2);
    emitter->Release();
}

TEST_F(EmitterTest, WithoutTheDefaultMaterialAnEmitterStillWorks)
{
    VeltraneTest::TempFolder folder;
    VeltraneTest::WorkingFolder working(folder.path);
    // In an empty working folder there is no default material, yet the three particles are still
    // built.
    Emitter* const emitter = Emitter::Create(3);
    EXPECT_EQ(emitter->GetMaterial(), nullptr);
    EXPECT_EQ(emitter->particles.size(), 3u);
    emitter->Release();
}
