/*
 * Tests the Bullet-backed character controller in a stepped world that holds a floor and a
 * character of mass 1 at the origin. Tests drive it with SetInput and Steps and read the
 * controller's position as the feet. Several tests loop over cases and call TearDown then SetUp,
 * so each case starts from a fresh world. Helpers build static boxes, ramps and triangle-mesh
 * walls. Others walk the character with input that is set again before every step. Collisions
 * caught by the listener hook land in the shared heard list, which SetUp clears.
 */
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <functional>
#include <memory>

#include "Entities/Camera.h"
#include "Entities/Pivot.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Fixtures/CharacterFixture.h"
#include "Fixtures/CollisionListener.h"
#include "Fixtures/SteppedWorld.h"
#include "Geometry/PickInfo.h"
#include "Physics/Body.h"
#include "Physics/Bullet/BulletCharacterController.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/CharacterController.h"
#include "Physics/Collision.h"
#include "World/World.h"

using namespace Veltrane;
using VeltraneTest::Heard;
using VeltraneTest::heard;

namespace
{
    // A character of mass 1 standing at the origin of a floor.
    class BulletCharacterTest : public VeltraneTest::SteppedWorld
    {
    protected:
        Pivot* walker = nullptr;

        void SetUp() override
        {
            SteppedWorld::SetUp();
            // Cleared before the floor and character exist, so only this test's collisions are in
            // the list.
            heard.clear();
            Floor();
            walker = VeltraneTest::MakeCharacter(0, 0, 0);
        }

        // A btBvhTriangleMeshShape reads the triangles it was built on, so they live here rather
        // than being freed at the end of Mesh. Each new Mesh call replaces the previous set.
        std::unique_ptr<btTriangleMesh> triangles;

        // A static entity whose shape is a mesh of the quads, each four corners in order.
        Pivot* Mesh(const std::vector<Vec3>& quads)
        {
            triangles.reset(new btTriangleMesh);
            // Only whole quads are taken, and a trailing one to three points is ignored. Each quad
            // splits along a-c into a, b, c and a, c, d.
            for (size_t n = 0; n + 3 < quads.size(); n += 4)
            {
                const btVector3 a(quads[n].x, quads[n].y, quads[n].z), b(quads[n + 1].x, quads[n + 1].y, quads[n + 1].z),
                    c(quads[n + 2].x, quads[n + 2].y, quads[n + 2].z), d(quads[n + 3].x, quads[n + 3].y, quads[n + 3].z);
                triangles->addTriangle(a, b, c);
                triangles->addTriangle(a, c, d);
            }
            BulletShape* const shape = new BulletShape;
            shape->driver = PhysicsDriver::GetCurrent();
            shape->type = Shape::PolyMeshType;
            // The second argument turns on Bullet's quantized AABB compression for the tree.
            shape->AddCollision(new btBvhTriangleMeshShape(triangles.get(), true));
            shape->collision = shape->collisions.front();
            Pivot* const pivot = Pivot::Create();
            pivot->SetShape(shape);
            shape->Release();
            return pivot;
        }

        CharacterController* Controller() const { return walker->charactercontroller; }
        Vec3 Feet() const { return Controller()->GetPosition(); }

        // Walks with the input for a number of steps.
        void Walk(const float angle, const float move, const float strafe, const int steps)
        {
            for (int n = 0; n < steps; ++n)
            {
                // Input is set again before each step, so a walk of n steps keeps moving for all
                // n.
                walker->SetInput(angle, move, strafe);
                Steps(1);
            }
        }

        // A static box as a ramp rising along +x at the angle, its foot at x = 1.
        void Ramp(const float angle)
        {
            const float length = 6;
            const float c = std::cos(angle * 3.14159265f / 180), s = std::sin(angle * 3.14159265f / 180);
            // The box is 6 long and 1 thick, and its centre sits half a length up the slope and
            // half a thickness below it. The top's near edge therefore lands at (1, 0) for any
            // angle. At 0 degrees the centre is (4, -0.5), so the top spans x from 1 to 7 at
            // height 0.
            Pivot* const ramp = Box(1 + c * length / 2 + s * 0.5f, s * length / 2 - c * 0.5f, 0, 0, Vec3(length, 1, 4));
            ramp->SetRotation(0, 0, angle, true);
            // Whichever way the engine turns a roll, the top must rise along +x.
            if (ramp->GetMatrix(true).j.x > 0) ramp->SetRotation(0, 0, -angle, true);
        }
    };
}

TEST_F(BulletCharacterTest, CharacterModeMakesOneControllerWithTheDefaults)
{
    CharacterController* const controller = Controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_FLOAT_EQ(controller->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(controller->GetHeight(), 1.8f);
    EXPECT_FLOAT_EQ(controller->GetStepHeight(), 0.5f);
    EXPECT_FLOAT_EQ(controller->GetMaxSlope(), 45);
    EXPECT_FLOAT_EQ(controller->GetCrouchHeight(), 1.2f);
    EXPECT_EQ(walker->GetCollisionType(), Collision::Character);
    // In character mode the body has mass 0, while switching to rigid-body mode shows its mass of
    // 1. The collision type stays Character across both.
    EXPECT_EQ(walker->body->mass, 0.0f);
    EXPECT_EQ(controller->GetClassName(), "CharacterController");
    // Setting the same mode again keeps the same controller. Mode 0 removes it from the entity and
    // from the world's list.
    walker->SetPhysicsMode(Entity::CharacterPhysics);
    EXPECT_EQ(Controller(), controller);
    EXPECT_EQ(world->charactercontrollers.size(), 1u);
    walker->SetPhysicsMode(0);
    EXPECT_EQ(Controller(), nullptr);
    EXPECT_TRUE(world->charactercontrollers.empty());
    walker->SetPhysicsMode(Entity::CharacterPhysics);
    ASSERT_NE(Controller(), nullptr);
    EXPECT_FLOAT_EQ(Controller()->GetHeight(), 1.8f);
    walker->SetPhysicsMode(Entity::RigidBodyPhysics);
    EXPECT_EQ(walker->body->mass, 1.0f);
    EXPECT_EQ(walker->GetCollisionType(), Collision::Character);
}

TEST_F(BulletCharacterTest, OutsideCharacterModeTheCallsDoNothing)
{
    Pivot* const plain = Pivot::Create();
    plain->SetInput(90, 1);
    plain->Stop();
    EXPECT_FALSE(plain->GetCrouched());
    EXPECT_FALSE(plain->GetAirborne());
    EXPECT_FALSE(plain->GoToPoint(0, 0, 10));
    EXPECT_FALSE(plain->Follow(walker, 1, 1));
    // The angle is kept even though no controller exists.
    plain->SetCharacterControllerAngle(30);
    EXPECT_EQ(plain->GetCharacterControllerAngle(), 30);
}

TEST_F(BulletCharacterTest, ANewCharacterFacesTheEntitysWay)
{
    Pivot* const turned = Pivot::Create();
    turned->SetRotation(0, 30, 0, true);
    turned->SetPhysicsMode(Entity::CharacterPhysics);
    // The heading is taken from the entity's turn about y.
    EXPECT_NEAR(turned->charactercontroller->heading, 30, 0.01f);
}

TEST_F(BulletCharacterTest, InputWalksAlongTheHeading)
{
    struct Case
    {
        float angle, move, strafe;
        Vec3 way;
    };
    // At angle 90, moving forward goes along +x. At angle 0, moving goes along +z and strafing
    // along +x. At 90, strafing goes along -z.
    const Case cases[] = {
        {90, 1, 0, Vec3(1, 0, 0)},
        {0, 1, 0, Vec3(0, 0, 1)},
        {0, 0, 1, Vec3(1, 0, 0)},
        {90, 0, 1, Vec3(0, 0, -1)},
    };
    for (const Case& c : cases)
    {
        walker->SetPosition(0, 0, 0, true);
        Walk(c.angle, c.move, c.strafe, 60);
        const Vec3 moved = Feet();
        EXPECT_GT(moved.Dot(c.way), 0.5f) << c.angle << " " << c.move << " " << c.strafe;
        // The part of the move off the expected way must be near zero.
        EXPECT_NEAR((moved - c.way * moved.Dot(c.way)).Length(), 0, 0.01f);
        EXPECT_NEAR(moved.y, 0, 0.02f);
        // Sixty steps with no input let the character stop before the next case sets it back.
        Walk(c.angle, 0, 0, 60);
    }
}

TEST_F(BulletCharacterTest, StandingStillItSleepsUntilInputWakesIt)
{
    Steps(3);
    EXPECT_TRUE(Controller()->sleeping);
    EXPECT_FALSE(walker->GetAirborne());
    // Asleep, the pose shows where it rests from its first step asleep: the step that put it
    // to rest blends as any other.
    Steps(1);
    EXPECT_TRUE(Controller()->sleeping);
    // The step that put it to rest already matches both matrices, so interpolation shows no slide.
    EXPECT_EQ(Controller()->prevmatrix.GetTranslation(), Controller()->matrix.GetTranslation());
    // Zero input does not wake it, while a small move of 0.02 does.
    walker->SetInput(0, 0);
    EXPECT_TRUE(Controller()->sleeping);
    walker->SetInput(0, 0.02f);
    EXPECT_FALSE(Controller()->sleeping);
}

TEST_F(BulletCharacterTest, CrouchingChangesTheHeight)
{
    walker->SetInput(0, 0, 0, 0, true);
    EXPECT_FLOAT_EQ(Controller()->GetHeight(), 1.2f);
    EXPECT_TRUE(walker->GetCrouched());
    walker->SetInput(0, 0, 0, 0, false);
    EXPECT_FLOAT_EQ(Controller()->GetHeight(), 1.8f);
}

// The step height is 0.5, so the 0.4 box is climbed and the 0.6 box is not. Each box's near face
// is at x = 1, and the stopped case allows for the 0.4 radius.
TEST_F(BulletCharacterTest, ALowStepIsClimbedAndAHighOneStops)
{
    struct Case
    {
        float height;
        bool climbed;
    };
    for (const Case c : {Case{0.4f, true}, Case{0.6f, false}})
    {
        // A fresh world for each case.
        TearDown();
        SetUp();
        Box(4, c.height / 2, 0, 0, Vec3(6, c.height, 4));
        Walk(90, 2, 0, 120);
        if (c.climbed)
        {
            EXPECT_NEAR(Feet().y, c.height, 0.02f);
            EXPECT_GT(Feet().x, 1.5f);
        }
        else
        {
            EXPECT_NEAR(Feet().y, 0, 0.02f);
            EXPECT_LT(Feet().x, 0.65f);
        }
    }
}

TEST_F(BulletCharacterTest, ASteepRampStopsTheCharacterAndAGentleOneIsWalkedUp)
{
    struct Case
    {
        float angle;
        bool climbed;
    };
    // The maximum slope is 45, so 50 degrees stops the character and 40 is walked.
    for (const Case c : {Case{50, false}, Case{40, true}})
    {
        TearDown();
        SetUp();
        Ramp(c.angle);
        Walk(90, 2, 0, 120);
        if (c.climbed)
            EXPECT_GT(Feet().y, 1.0f) << c.angle;
        else
            EXPECT_LT(Feet().y, 0.6f) << c.angle;
    }
}

TEST_F(BulletCharacterTest, AJumpRisesByItsSpeedLessGravityInItsStep)
{
    Steps(3);
    walker->SetInput(0, 0, 0, 8);
    Steps(1);
    // One step is 1/60 s. Gravity of 20 takes 20/60 off the speed of 8 before moving, so the rise
    // is 7.667 / 60, about 0.128.
    EXPECT_NEAR(Feet().y, (8 - 20.0f / 60) / 60, 1e-4f);
    EXPECT_TRUE(walker->GetAirborne());
    walker->SetInput(0, 0, 0, 0);
    Steps(10);
    EXPECT_TRUE(walker->GetAirborne());
    EXPECT_GT(Feet().y, 0.3f);
    Steps(60);
    EXPECT_FALSE(walker->GetAirborne());
    EXPECT_NEAR(Feet().y, 0, 0.02f);
}

TEST_F(BulletCharacterTest, WithoutMassACharacterNeverMoves)
{
    Pivot* const still = Pivot::Create();
    still->SetPosition(5, 2, 0, true);
    still->SetPhysicsMode(Entity::CharacterPhysics);
    for (int n = 0; n < 30; ++n)
    {
        still->SetInput(90, 2);
        Steps(1);
    }
    // Without mass, the controller stays at (5, 2, 0) even in the air, ignoring both the input and
    // gravity.
    EXPECT_EQ(still->charactercontroller->GetPosition(), Vec3(5, 2, 0));
}

// The character of 1 kg shoves a crate of its own mass, and one of five times it.
TEST_F(BulletCharacterTest, TheCharacterShovesADynamicBox)
{
    for (const float mass : {1.0f, 5.0f})
    {
        TearDown();
        SetUp();
        // The crate's near face is at x = 1. Ending past 1.7 means it was pushed, not merely
        // touched.
        Pivot* const crate = Box(1.5f, 0.5f, 0, mass, Vec3(1, 1, 1));
        Walk(90, 2, 0, 90);
        EXPECT_GT(crate->body->matrix.t.x, 1.7f) << mass;
    }
}

TEST_F(BulletCharacterTest, ATriggerIsHeardButNeverPushes)
{
    Pivot* const trigger = Box(0, 1, 0, 0, Vec3(2, 2, 2));
    trigger->SetCollisionType(Collision::Trigger);
    trigger->AddHook(Entity::CollisionHook, VeltraneTest::CollisionListener::Hook());
    walker->SetInput(0, 0.5f);
    Steps(5);
    EXPECT_FALSE(heard.empty());
    // The trigger is heard, yet the feet stay put.
    EXPECT_NEAR(Feet().x, 0, 0.01f);
    EXPECT_NEAR(Feet().y, 0, 0.02f);
}

TEST_F(BulletCharacterTest, OverlappingCharactersPushEachOtherApart)
{
    // At 0.6 apart, the two overlap against the radius sum of 0.8.
    Pivot* const other = VeltraneTest::MakeCharacter(0.6f, 0, 0);
    walker->SetInput(0, 0);
    Steps(1);
    // One step with the overlap wakes the other character.
    EXPECT_FALSE(other->charactercontroller->sleeping);
    Steps(30);
    const Vec3 apart = other->charactercontroller->GetPosition() - Feet();
    EXPECT_GT(apart.Length(), 0.79f);
    EXPECT_NEAR(apart.z, 0, 0.01f);
}

// Characters meet when their distance is below the sum of their radii, and only then
// push each other apart.
TEST_F(BulletCharacterTest, CharactersMeetWithinTheSumOfTheirRadii)
{
    struct Case
    {
        float distance;
        bool meet;
    };
    for (const Case c : {Case{0.79f, true}, Case{0.81f, false}})
    {
        TearDown();
        SetUp();
        Pivot* const other = VeltraneTest::MakeCharacter(c.distance, 0, 0);
        Steps(5);
        EXPECT_EQ(other->charactercontroller->GetPosition().x > c.distance, c.meet) << c.distance;
        // Both move, in opposite x directions, only in the meeting case.
        EXPECT_EQ(Feet().x < 0, c.meet) << c.distance;
    }
}

TEST_F(BulletCharacterTest, SetPositionLeavesNoSlideAndTheEntityFollowsTheController)
{
    Walk(90, 2, 0, 10);
    walker->SetPosition(3, 0, 3, true);
    // SetPosition writes both the previous and the current matrix, so nothing blends from the old
    // place.
    EXPECT_EQ(Controller()->prevmatrix.GetTranslation(), Vec3(3, 0, 3));
    EXPECT_EQ(Controller()->matrix.GetTranslation(), Vec3(3, 0, 3));
    Walk(0, 1, 0, 30);
    // A blend factor of 1 puts the entity exactly at the controller's position.
    walker->InterpolatePhysics(1);
    EXPECT_EQ(walker->GetPosition(true), Feet());
    EXPECT_GT(walker->GetVelocity(true).z, 0.5f);
}

TEST_F(BulletCharacterTest, FollowingNothingStopsAndFollowingWithoutANavigationMeshFails)
{
    Pivot* const target = Pivot::Create();
    // Following fails here, and no follower is recorded on the target.
    EXPECT_FALSE(walker->Follow(target, 1, 1));
    EXPECT_TRUE(target->followers.empty());
    EXPECT_FALSE(walker->Follow(nullptr, 1, 1));
    EXPECT_FALSE(walker->GoToPoint(0, 0, 10));
    // Each failed call stops the character yet leaves it awake.
    EXPECT_FALSE(Controller()->sleeping);
}

TEST_F(BulletCharacterTest, ABoxFreedUnderACharacterIsSkipped)
{
    Pivot* const step = Box(0, 0.2f, 0, 0, Vec3(2, 0.4f, 2));
    walker->SetPosition(0, 0.4f, 0, true);
    Walk(0, 0.1f, 0, 5);
    // The character is standing on the box when it is released. Walking on, it must drop below the
    // box's top at 0.4.
    step->Release();
    Walk(0, 0.1f, 0, 5);
    EXPECT_LT(Feet().y, 0.4f);
}

TEST_F(BulletCharacterTest, AMeshWallAsHighAsTheCylinderPartsMeetStopsTheCharacter)
{
    // A wall 0.6 high across the way, and a 0.4 step of triangles beyond a gap.
    Mesh({Vec3(1, 0, -2), Vec3(1, 0.6f, -2), Vec3(1, 0.6f, 2), Vec3(1, 0, 2)});
    // The 0.6 wall is above the 0.5 step height, so the character stays on the floor in front of
    // it.
    Walk(90, 2, 0, 120);
    EXPECT_NEAR(Feet().y, 0, 0.02f);
    EXPECT_LT(Feet().x, 1);
    TearDown();
    SetUp();
    // The second mesh is a 0.4 riser at x = 1 with a top from x = 1 to 7, which the character
    // climbs.
    Mesh({Vec3(1, 0, -2), Vec3(1, 0.4f, -2), Vec3(1, 0.4f, 2), Vec3(1, 0, 2), Vec3(1, 0.4f, -2), Vec3(7, 0.4f, -2),
          Vec3(7, 0.4f, 2), Vec3(1, 0.4f, 2)});
    Walk(90, 2, 0, 120);
    EXPECT_NEAR(Feet().y, 0.4f, 0.02f);
    EXPECT_GT(Feet().x, 1.5f);
}

// The camera's debug-physics mode shows a character as its cylinder standing upright at
// the feet, whatever the entity's turn; awake orange, asleep blue. Without physics the
// entity keeps its body but has no controller: nothing is drawn.
TEST_F(BulletCharacterTest, DebugPhysicsDrawsTheCharactersUprightCylinder)
{
    Camera* const camera = Camera::Create();
    ASSERT_NE(camera, nullptr);
    camera->SetDebugPhysicsMode(true);
    Pivot* const crate = Box(3, 1, 0, 1, Vec3(1, 1, 1));
    walker->SetRotation(0, 30, 0, true);
    walker->SetPosition(1, 0, 2, true);
    const Vec4 awake(1, 0.5f, 0, 0), asleep(0.5f, 0.5f, 1, 1);
    struct Case
    {
        const char* name;
        std::function<void()> set;
        Entity* entity;
        Shape* shape;
        Vec4 color;
    };
    CharacterController* const controller = Controller();
    // The set lambdas are never undone, so the asleep case is still crouched. The box's expected
    // colour follows its body's activity.
    const Case cases[] = {
        {"awake", [] {}, walker, controller->standingshape, awake},
        {"crouched", [&] { controller->crouched = true; }, walker, controller->crouchingshape, awake},
        {"asleep", [&] { controller->sleeping = true; }, walker, controller->crouchingshape, asleep},
        {"box", [] {}, crate, crate->body->shape, crate->body->Active() ? awake : asleep},
    };
    for (const Case& c : cases)
    {
        c.set();
        c.entity->Draw(camera, false, false);
        ASSERT_EQ(camera->batches.Size(), 1u) << c.name;
        Batch& batch = *camera->batches[0];
        EXPECT_EQ(batch.surface, c.shape->outlinesurface) << c.name;
        ASSERT_EQ(batch.instancecount, 1) << c.name;
        EXPECT_EQ(batch.instanceentities[0], c.entity);
        const Mat4& m = batch.instancematrices[0];
        // The colour is carried in the w entries of the instance matrix.
        EXPECT_EQ(Vec4(m.i.w, m.j.w, m.k.w, m.t.w), c.color) << c.name;
        const Mat4& global = c.entity->GetMatrix(true);
        EXPECT_EQ(m.GetTranslation(), global.GetTranslation()) << c.name;
        // The character's cylinder keeps the x axis unturned despite the 30 degree turn, while the
        // box takes its own.
        const Vec3 x = c.entity == walker ? Vec3(1, 0, 0) : Vec3(global.i.x, global.i.y, global.i.z);
        EXPECT_EQ(Vec3(m.i.x, m.i.y, m.i.z), x) << c.name;
        // Batches are dropped between cases so each draw is counted alone.
        camera->batches.Drop();
    }
    walker->SetPhysicsMode(0);
    walker->Draw(camera, false, false);
    EXPECT_TRUE(camera->batches.Empty());
    camera->Release();
}

// The ray probe takes the highest walkable hit of its five rays, placed on the centre
// line, with the normal out of the ground; triggers and the empty space give nothing.
TEST_F(BulletCharacterTest, TheRayProbeFindsTheHighestGroundUnderTheCylinder)
{
    struct Case
    {
        const char* name;
        Vec3 feet;
        bool found;
        float y;
        bool onstep;
    };
    // A 0.4 step whose edge is at x = 0.2: a ray a radius off the centre meets its top.
    Pivot* const step = Box(2.2f, 0.2f, 0, 0, Vec3(4, 0.4f, 4));
    Pivot* const trigger = Box(-3, 0.1f, 0, 0, Vec3(2, 0.2f, 2));
    trigger->SetCollisionType(Collision::Trigger);
    // The bodies reach Bullet's world as the step begins.
    Steps(1);
    const Case cases[] = {
        {"floor", Vec3(-1, 0, 0), true, 0, false},
        {"step edge", Vec3(0, 0, 0), true, 0.4f, true},
        {"trigger over the floor", Vec3(-3, 0, 0), true, 0, false},
        {"nothing below", Vec3(30, 0, 0), false, 0, false},
    };
    auto* const controller = static_cast<BulletCharacterController*>(Controller());
    for (const Case& c : cases)
    {
        PickInfo pick;
        // Rays run from 0.525 above the feet to 0.1 below them.
        const Vec3 from = c.feet + Vec3(0, 0.525f, 0), to = c.feet - Vec3(0, 0.1f, 0);
        ASSERT_EQ(controller->PickGround(from, to, pick), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_NEAR(pick.position.y, c.y, 1e-4f) << c.name;
        // The hit is reported on the centre line even when an off-centre ray found it.
        EXPECT_NEAR(pick.position.x, c.feet.x, 1e-4f) << c.name;
        EXPECT_NEAR(pick.position.z, c.feet.z, 1e-4f) << c.name;
        EXPECT_NEAR((pick.normal - Vec3(0, 1, 0)).Length(), 0, 1e-5f) << c.name;
        if (c.onstep) EXPECT_EQ(pick.entity, step) << c.name;
        else EXPECT_NE(pick.entity, step) << c.name;
        EXPECT_NE(pick.entity, trigger) << c.name;
    }
}

TEST_F(BulletCharacterTest, TheVelocityTurnsIntoTheEntitysOwnSpace)
{
    Walk(90, 1, 0, 60);
    walker->InterpolatePhysics(1);
    auto* const controller = static_cast<BulletCharacterController*>(Controller());
    const Vec3 global = controller->GetVelocity(false);
    EXPECT_EQ(global, controller->GetVelocity());
    // After walking along +x at speed 1, the global velocity is about 0.985 in x.
    EXPECT_NEAR(global.x, 0.985f, 0.02f);
    EXPECT_NEAR(global.z, 0, 1e-3f);
    const Vec3 local = controller->GetVelocity(true);
    // Facing 90, the entity's forward axis is global +x, so the local z equals the global x.
    EXPECT_NEAR(local.z, global.x, 1e-3f);
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, global.y, 1e-3f);
}
