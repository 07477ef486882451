/*
 * Checks how an entity hands its physics settings to its body: shapes and offset shapes with their
 * reference counts, mass and collision type, character versus rigid modes, copies and instances,
 * point forces with their torque, average angular velocity, and interpolation between two steps.
 * The fixture sets the time flags and step mode before it makes a world and a pivot. TearDown
 * releases the world, clears the current world and resets the flags in reverse order, so each test
 * starts from the same state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Math/Quat.h"
#include "Physics/Body.h"
#include "Physics/Collision.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
#include "Support/Fatal.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    class EntityPhysicsTest : public ::testing::Test
    {
    protected:
        World* world = nullptr;
        Pivot* pivot = nullptr;

        void SetUp() override
        {
            timeinitialized = true;
            stepmode__ = 1;
            world = World::Create();
            pivot = Pivot::Create();
        }

        void TearDown() override
        {
            world->Release();
            // The current world is cleared after its release so that nothing made by a later test
            // lands in it.
            World::SetCurrent(nullptr);
            stepmode__ = 0;
            timeinitialized = false;
        }
    };
}

TEST_F(EntityPhysicsTest, SettingsReachTheBodyAndTheOffsetFormKeepsTheEntitysShape)
{
    Shape* const box = Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1);
    Shape* const ball = Shape::Sphere(0, 0, 0, 0, 0, 0, 1, 1, 1);
    pivot->SetShape(box);
    EXPECT_EQ(box->refcount, 3u);  // the caller, the entity and the body
    // Passing a matrix gives only the body the new shape; GetShape still answers the box the
    // entity holds.
    pivot->SetShape(ball, Mat4());
    EXPECT_EQ(pivot->GetShape(), box);
    EXPECT_EQ(pivot->body->shape, ball);
    pivot->SetShape(box);
    // Setting the shape the entity already has must not drop its last reference, so the count
    // stays at 3.
    pivot->SetShape(box);  // the same shape again keeps it alive
    EXPECT_EQ(box->refcount, 3u);
    pivot->SetMass(2);
    pivot->SetCollisionType(Collision::Scene);
    EXPECT_EQ(pivot->body->mass, 2.0f);
    // The mass is on the body at once, but the collision type is only checked after a simulation
    // update.
    world->simulation->Update();
    EXPECT_EQ(pivot->body->collisiontype, Collision::Scene);
    box->Release();
    ball->Release();
}

TEST_F(EntityPhysicsTest, CharacterModeTakesTheMassAwayAndRigidModeGivesItBack)
{
    pivot->SetMass(3);
    pivot->SetPhysicsMode(Entity::CharacterPhysics);
    // Character mode leaves zero on the body, and rigid mode brings back 3, so the entity keeps
    // its mass apart from the body's.
    EXPECT_EQ(pivot->body->mass, 0.0f);
    pivot->SetPhysicsMode(Entity::RigidBodyPhysics);
    EXPECT_EQ(pivot->body->mass, 3.0f);
    // Mode 0 leaves the body's mass as it was.
    pivot->SetPhysicsMode(0);
    EXPECT_EQ(pivot->body->mass, 3.0f);
    // Mode 7 ends in a fatal error, so the call goes through RunInChild, whose outcome holds the
    // exit status and the printed text.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { pivot->SetPhysicsMode(7); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Error: Invalid physics mode."), std::string::npos);
}

TEST_F(EntityPhysicsTest, CopiesAndInstancesHaveTheBodyOfTheOriginalWhereTheyStand)
{
    Shape* const box = Shape::Box(0, 0, 0, 0, 0, 0, 1, 1, 1);
    pivot->SetShape(box);
    pivot->SetMass(2);
    pivot->SetPosition(3, 5, 0, true);
    Pivot* const walker = Pivot::Create();
    walker->SetMass(1);
    walker->SetPhysicsMode(Entity::CharacterPhysics);
    // A copy and an instance must both share the box, carry mass 2 and stand at the original's
    // position (3, 5, 0).
    for (Entity* const copy : {pivot->Copy(true), pivot->Instance(true)})
    {
        ASSERT_NE(copy->body, nullptr);
        EXPECT_EQ(copy->body->shape, box);
        EXPECT_EQ(copy->body->mass, 2.0f);
        EXPECT_EQ(copy->body->matrix.GetTranslation(), Vec3(3, 5, 0));
    }
    // A character's copy walks too, with no mass on its body.
    Entity* const other = walker->Copy(true);
    EXPECT_NE(other->charactercontroller, nullptr);
    EXPECT_EQ(other->body->mass, 0.0f);
    // GetMass still answers the entity's mass of 1 while the copy's body holds 0.
    EXPECT_EQ(other->GetMass(), 1.0f);
    box->Release();
}

TEST_F(EntityPhysicsTest, APointForceAddsOneForceAndTheTorqueOfItsLever)
{
    pivot->SetMass(1);
    pivot->SetPosition(1, 2, 3, true);
    // The force acts at the entity's own position (1, 2, 3), so its lever is zero and it adds no
    // torque.
    pivot->AddPointForce(Vec3(0, 0, 10), Vec3(1, 2, 3), true);
    EXPECT_EQ(pivot->body->force, Vec3(0, 0, 10));
    EXPECT_EQ(pivot->body->torque, Vec3());
    // At (2, 2, 3) the lever is (1, 0, 0), and its cross product with (0, 0, 10) is (0, -10, 0);
    // the torque is expected in degrees, -10 times 57.29578 per radian, and the forces sum to 20.
    pivot->AddPointForce(Vec3(0, 0, 10), Vec3(2, 2, 3), true);
    EXPECT_EQ(pivot->body->force, Vec3(0, 0, 20));
    EXPECT_NEAR(pivot->body->torque.y, -10 * 57.29578f, 0.01f);
}

TEST(EntityPhysics, AverageOmegaTurnsTheShorterWayInDegreesPerSecond)
{
    const Quat q(Vec3(10, 20, 30));
    // A quaternion and its negation give the same rotation, so the average omega between them must
    // be zero rather than a full turn.
    const Quat negated(-q.x, -q.y, -q.z, -q.w);
    EXPECT_EQ(Entity::CalcAverageOmega(q, q, 1), Vec3());
    EXPECT_EQ(Entity::CalcAverageOmega(q, negated, 1), Vec3());
    // From no rotation to 90 degrees about y in one second the omega is 90 degrees per second
    // along y; only its size is checked, not its sign.
    const Vec3 quarter = Entity::CalcAverageOmega(Quat(), Quat(90, Vec3(0, 1, 0)), 1);
    EXPECT_NEAR(quarter.Length(), 90.0f, 0.01f);
    EXPECT_NEAR(std::abs(quarter.y), 90.0f, 0.01f);
}

TEST_F(EntityPhysicsTest, InterpolationPlacesTheEntityBetweenTheLastTwoSteps)
{
    pivot->SetMass(1);
    // Ten steps with mass 1 let the body fall, so its previous and current matrices differ; the
    // last line checks that it moved down.
    for (int n = 0; n < 10; ++n) world->simulation->Update();
    const Body* const body = pivot->body;
    // At 0.5 the entity must stand halfway between the body's prevmatrix and matrix, and its body
    // pointer stays the same.
    pivot->InterpolatePhysics(0.5f);
    EXPECT_NEAR(pivot->GetPosition(true).y, (body->prevmatrix.t.y + body->matrix.t.y) / 2, 1e-5f);
    EXPECT_EQ(pivot->body, body);
    EXPECT_LT(body->matrix.t.y, body->prevmatrix.t.y);
}
