/*
 * Tests that entities on a stepped world fall, rest, collide, sleep and wake as expected.
 * Collision hooks push every contact they hear into the shared `heard` list, which the tests then
 * inspect. `Steps(n)` advances the world n times before each check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Entities/Pivot.h"
#include "Fixtures/CollisionListener.h"
#include "Fixtures/SteppedWorld.h"
#include "Foundation/Time.h"
#include "Physics/Body.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
#include "World/World.h"

using namespace Veltrane;
using VeltraneTest::Heard;
using VeltraneTest::heard;

namespace
{
    Object::Hook ListenHook() { return VeltraneTest::CollisionListener::Hook(); }

    class BulletSimulationTest : public VeltraneTest::SteppedWorld
    {
    protected:
        void SetUp() override
        {
            SteppedWorld::SetUp();
            // `heard` is shared by every test, so it must be emptied or one test would see
            // contacts left over from an earlier one.
            heard.clear();
        }
    };
}

TEST_F(BulletSimulationTest, MassAloneFallsByGravityTimesMass)
{
    Pivot* const ball = Pivot::Create();
    ball->SetMass(1);
    Steps(61);
    // With no floor the ball falls freely; the checks fix both its height and its speed after the
    // same number of steps.
    EXPECT_NEAR(ball->body->matrix.t.y, -10.1667f, 0.001f);
    EXPECT_NEAR(ball->GetVelocity(true).y, -20.0f, 0.001f);
}

TEST_F(BulletSimulationTest, ABoxComesToRestOnAStaticFloorAndBothHearTheContact)
{
    Pivot* const floor = Floor();
    Pivot* const box = Box(0, 3, 0, 1, Vec3(1, 1, 1));
    for (Entity* e : {static_cast<Entity*>(floor), static_cast<Entity*>(box)})
        e->AddHook(Entity::CollisionHook, ListenHook());
    Steps(200);
    // A unit box resting on the floor has its centre half its height up, at 0.5.
    EXPECT_NEAR(box->body->matrix.t.y, 0.5f, 0.05f);
    // Each hook's normal points away from its own entity.
    int boxheard = 0, floorheard = 0;
    for (const Heard& h : heard)
    {
        const bool isbox = h.entity == box;
        // Each contact is heard once by the box's hook and once by the floor's, so the two counts
        // must match.
        ++(isbox ? boxheard : floorheard);
        EXPECT_EQ(h.other, isbox ? static_cast<Entity*>(floor) : box);
        EXPECT_NEAR(h.normal.y, isbox ? -1.0f : 1.0f, 0.01f);
    }
    EXPECT_GT(boxheard, 0);
    EXPECT_EQ(boxheard, floorheard);
}

TEST_F(BulletSimulationTest, AnOffsetShapeRestsWithTheEntityAtItsOrigin)
{
    Floor();
    Pivot* const box = Box(0, 3, 0, 1, Vec3(1, 1, 1), Vec3(0, 1, 0));
    Steps(200);
    // The shape sits 1 above the entity's origin, so its resting centre at 0.5 puts the origin at
    // 0.5 - 1 = -0.5.
    EXPECT_NEAR(box->body->matrix.t.y, -0.5f, 0.05f);
}

TEST_F(BulletSimulationTest, PairsWithoutAResponsePassThrough)
{
    Pivot* const floor = Floor();
    Pivot* const box = Box(0, 3, 0, 1, Vec3(1, 1, 1));
    floor->SetCollisionType(Collision::Scene);
    box->SetCollisionType(Collision::Scene);
    // Two Scene bodies get no contact response, so the box falls through the floor and ends below
    // -1.
    Steps(60);
    EXPECT_LT(box->body->matrix.t.y, -1.0f);
}

TEST_F(BulletSimulationTest, TriggersAreRecordedWithZerosAndGiveNoContact)
{
    Pivot* const trigger = Floor();
    Pivot* const box = Box(0, 1, 0, 1, Vec3(1, 1, 1));
    trigger->SetCollisionType(Collision::Trigger);
    box->SetCollisionType(Collision::Character);
    box->AddHook(Entity::CollisionHook, ListenHook());
    Steps(60);
    // A trigger reports the overlap to the hook but never pushes back, so the box keeps falling.
    EXPECT_LT(box->body->matrix.t.y, -1.0f);
    ASSERT_FALSE(heard.empty());
    for (const Heard& h : heard)
    {
        EXPECT_EQ(h.other, trigger);
        EXPECT_EQ(h.position, Vec3());
        EXPECT_EQ(h.normal, Vec3());
        EXPECT_EQ(h.speed, 0.0f);
    }
}

TEST_F(BulletSimulationTest, EntitiesFreedWhileTheirBodiesStepAreForgottenSafely)
{
    Pivot* const floor = Floor();
    Pivot* const box = Box(0, 0.5f, 0, 1, Vec3(1, 1, 1));
    floor->AddHook(Entity::CollisionHook, ListenHook());
    Steps(5);
    heard.clear();
    // Releasing the box mid-run must drop it from the contacts, so the floor's hook hears nothing
    // afterwards.
    box->Release();
    Steps(5);
    EXPECT_TRUE(heard.empty());
}

TEST_F(BulletSimulationTest, SetMatrixTakesTheScaleFromTheRowsBeyondATolerance)
{
    Pivot* const pivot = Pivot::Create();
    Body* const body = pivot->body;
    Mat4 m;
    m.i.x = m.j.y = m.k.z = 1.005f;
    body->SetMatrix(m);
    // A scale of 1.005 lies within the tolerance and is read as 1.
    EXPECT_EQ(body->scale, Vec3(1, 1, 1));
    m.i.x = m.j.y = m.k.z = 2;
    body->SetMatrix(m);
    EXPECT_EQ(body->scale, Vec3(2, 2, 2));
    // Scale 2 is taken out of the rows, leaving the body's basis at unit length.
    EXPECT_FLOAT_EQ(body->matrix.i.x, 1.0f);
}

TEST_F(BulletSimulationTest, AScaledBoxRestsOnItsScaledHeight)
{
    Floor();
    Pivot* const box = Box(0, 3, 0, 1, Vec3(1, 1, 1));
    box->SetScale(1, 2, 1);
    Steps(200);
    // Scaling y by 2 makes the box 2 tall, so it rests with its centre at 1.0.
    EXPECT_NEAR(box->body->matrix.t.y, 1.0f, 0.05f);
}

TEST_F(BulletSimulationTest, ARestingBoxFallsAsleepAndAForceWakesIt)
{
    Floor();
    Pivot* const box = Box(0, 0.5f, 0, 1, Vec3(1, 1, 1));
    Steps(2);
    EXPECT_TRUE(box->body->Awake());
    EXPECT_TRUE(box->body->Active());
    Steps(300);
    EXPECT_FALSE(box->body->Awake());
    EXPECT_FALSE(box->body->Active());
    // An upward force on a sleeping body has to wake it, or the push would be lost.
    box->AddForce(0, 600, 0, true);
    Steps(2);
    EXPECT_TRUE(box->body->Awake());
    EXPECT_TRUE(box->body->Active());
    EXPECT_GT(box->body->matrix.t.y, 0.5f);
}
