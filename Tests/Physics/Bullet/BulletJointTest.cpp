/*
 * Exercises Bullet joints in a stepped world where each test starts with a static anchor at (0, 5,
 * 0) and a bob of mass 1 two units along x. Builders link the two entities, enter the joint in the
 * world's list and in both entities' lists, and store limits that can be changed later. The
 * helpers step the world one step at a time while they track the bob's droop below the x axis or
 * its turn about z, so swings and twists can be compared with the joint's limits. Other tests
 * cover refused builders, release order, character mode, a fatal update before the bodies exist,
 * and joints made and freed across steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Entities/Pivot.h"
#include "Fixtures/SteppedWorld.h"
#include "Math/Math.h"
#include "Physics/Body.h"
#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletJoint.h"
#include "Physics/Joint.h"
#include "Support/Fatal.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    // A static anchor and a box of mass 1 beside it.
    class BulletJointTest : public VeltraneTest::SteppedWorld
    {
    protected:
        Pivot* anchor = nullptr;
        Pivot* bob = nullptr;

        void SetUp() override
        {
            // The base SetUp runs first so that the world exists before Box makes the two entities
            // in it.
            SteppedWorld::SetUp();
            anchor = Box(0, 5, 0, 0, Vec3(0.2f, 0.2f, 0.2f));
            bob = Box(2, 5, 0, 1, Vec3(0.5f, 0.5f, 0.5f));
        }

        // The angle in degrees between the bob's offset from the anchor and the x axis,
        // measured towards -y.
        float Droop() const
        {
            // With the bob at its start, d is (2, 0, 0) and the droop is 0; straight below the
            // anchor, d is (0, -2, 0) and ATan2(2, 0) gives 90.
            const Vec3 d = bob->body->matrix.GetTranslation() - anchor->body->matrix.GetTranslation();
            return Math::ATan2(-d.y, d.x);
        }

        float MostDroop(const int steps)
        {
            // -180 is the lowest angle ATan2 gives in degrees, so the first step's droop always
            // replaces it.
            float most = -180;
            for (int n = 0; n < steps; ++n)
            {
                Steps(1);
                most = std::max(most, Droop());
            }
            return most;
        }

        // The bob's turn about z, right-handed, in degrees.
        float Turn() const { return Math::ATan2(bob->body->matrix.i.y, bob->body->matrix.i.x); }

        // Torque about z on the bob, in degrees, for a number of steps; the turn's range
        // meanwhile.
        Vec2 Twist(const float torque, const int steps)
        {
            // The range starts reversed, minimum 180 and maximum -180, so the first turn read sets
            // both ends.
            Vec2 range(180, -180);
            for (int n = 0; n < steps; ++n)
            {
                // The torque is added again before every step, and the turn is read after each
                // step.
                bob->AddTorque(0, 0, torque, true);
                Steps(1);
                range = Vec2(std::min(range.x, Turn()), std::max(range.y, Turn()));
            }
            return range;
        }
    };
}

TEST_F(BulletJointTest, AJointIsAnEntityThatIsNeverCopied)
{
    // A fixed joint at the anchor's centre; the expectations show a joint is an entity whose Copy
    // and Instance both give null, with limits (0, 0) and disabled.
    Joint* const joint = Joint::Fixed(0, 5, 0, bob, anchor);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetClassName(), "Joint");
    EXPECT_EQ(joint->GetClass(), Object::JointClass);
    EXPECT_EQ(joint->Copy(true), nullptr);
    EXPECT_EQ(joint->Instance(true), nullptr);
    EXPECT_EQ(joint->GetLimits().x, 0);
    EXPECT_EQ(joint->GetLimits().y, 0);
    EXPECT_FALSE(joint->limitsenabled);
    EXPECT_EQ(world->joints.size(), 1u);
    EXPECT_EQ(bob->joints.front(), joint);
    EXPECT_EQ(anchor->joints.front(), joint);
    // Copying the anchor's tree leaves the joint's place empty.
    joint->SetParent(anchor);
    Entity* const copy = anchor->Copy(true);
    EXPECT_EQ(copy->CountChildren(), 0);
    copy->Release();
}

TEST_F(BulletJointTest, BuildersRefuseMissingStrangeAndSameEntities)
{
    // The stranger is made while the other world is current, and the bodiless pivot while no world
    // is current, before the fixture's world is current again.
    World* const other = World::Create();
    Pivot* const stranger = Pivot::Create();
    World::SetCurrent(nullptr);
    Pivot* const bodiless = Pivot::Create();
    World::SetCurrent(world);
    // A missing child, a missing parent, a pivot with no body, a pivot of another world and the
    // same entity on both ends each give null and leave the world's list empty.
    EXPECT_EQ(Joint::Ball(0, 0, 0, bob, nullptr), nullptr);
    EXPECT_EQ(Joint::Ball(0, 0, 0, nullptr, anchor), nullptr);
    EXPECT_EQ(Joint::Ball(0, 0, 0, bodiless, anchor), nullptr);
    EXPECT_EQ(Joint::Ball(0, 0, 0, stranger, anchor), nullptr);
    EXPECT_EQ(Joint::Ball(0, 0, 0, bob, bob), nullptr);
    EXPECT_TRUE(world->joints.empty());
    bodiless->Release();
    stranger->Release();
    other->Release();
    // The fixture's world is made current again after the other world's release, for the rest of
    // the test and its TearDown.
    World::SetCurrent(world);
}

TEST_F(BulletJointTest, BuildersStoreTheirLimits)
{
    struct Case
    {
        Joint* joint;
        Vec2 limits;
        bool enabled;
    };
    // Negative ball limits are stored as SmallestBallLimit: -10 gives (Smallest, 0) and (30, -1)
    // gives (30, Smallest); a ball without limits keeps (0, 0) disabled, while hinges and sliders
    // store their limits as given.
    const Case cases[] = {
        {Joint::Ball(0, 5, 0, bob, anchor, -10), Vec2(Joint::SmallestBallLimit, 0), true},
        {Joint::Ball(0, 5, 0, bob, anchor, 30, -1), Vec2(30, Joint::SmallestBallLimit), true},
        {Joint::Ball(0, 5, 0, bob, anchor), Vec2(0, 0), false},
        {Joint::Hinge(0, 5, 0, 0, 0, 1, bob, anchor, -45, 45), Vec2(-45, 45), true},
        {Joint::Slider(0, 5, 0, 0, 0, 5, bob, anchor, -1, 1), Vec2(-1, 1), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.joint->GetLimits().x, c.limits.x);
        EXPECT_EQ(c.joint->GetLimits().y, c.limits.y);
        EXPECT_EQ(c.joint->limitsenabled, c.enabled);
    }
    // The slider's pin (0, 0, 5) is stored at unit length.
    EXPECT_EQ(cases[4].joint->pin, Vec3(0, 0, 1));
}

TEST_F(BulletJointTest, AFixedJointHoldsTheChildWhereItWas)
{
    // The joint point lies midway between the anchor and the bob; after 120 steps under gravity
    // the bob should still be near (2, 5) and turned by less than 5 degrees.
    Joint::Fixed(1, 5, 0, bob, anchor);
    Steps(120);
    // Bullet's constraints give a little under a lever of 1.
    EXPECT_NEAR(bob->body->matrix.t.x, 2, 0.02f);
    EXPECT_NEAR(bob->body->matrix.t.y, 5, 0.1f);
    EXPECT_NEAR(Turn(), 0, 5);
}

TEST_F(BulletJointTest, ASliderTravelsAlongItsPinWithinItsLimitsAndALaterChangeTakes)
{
    // The pin runs along y with limits -1 to 1 from the bob's start at y 5, so gravity carries it
    // down to y 4 while x stays at 2.
    BulletJoint* const slider =
        static_cast<BulletJoint*>(Joint::Slider(2, 5, 0, 0, 1, 0, bob, anchor, -1, 1));
    Steps(120);
    EXPECT_NEAR(bob->body->matrix.t.y, 4, 0.05f);
    EXPECT_NEAR(bob->body->matrix.t.x, 2, 0.01f);
    const btTypedConstraint* const made = slider->constraint;
    // Widening to -2 to 2 lets the bob drop to y 3 while the Bullet constraint stays the same
    // object, so the limits are changed in place.
    slider->SetLimits(-2, 2);
    Steps(120);
    EXPECT_NEAR(bob->body->matrix.t.y, 3, 0.05f);
    EXPECT_EQ(slider->constraint, made);
}

TEST_F(BulletJointTest, ABallSwingsFreelyOrWithinItsCone)
{
    Joint* const ball = Joint::Ball(0, 5, 0, bob, anchor);
    // With no cone the bob swings more than 85 degrees below the x axis, close to straight down,
    // while it stays about 2 from the anchor.
    EXPECT_GT(MostDroop(120), 85);
    EXPECT_NEAR((bob->body->matrix.GetTranslation() - anchor->body->matrix.GetTranslation()).Length(), 2, 0.1f);
    // The freed joint's bob is put back at its start so that the coned ball starts from the same
    // place.
    ball->Free();
    bob->SetPosition(2, 5, 0, true);
    Joint::Ball(0, 5, 0, bob, anchor, 30);
    // Bullet's cone is soft: the bob swings past it a little and settles near it.
    EXPECT_LT(MostDroop(120), 45);
    Steps(300);
    EXPECT_NEAR(Droop(), 30, 6);
}

TEST_F(BulletJointTest, AHingeTurnsRightHandedAboutItsPinWithinItsLimits)
{
    bob->SetGravityMode(false);
    // The pin runs along z through the bob's centre with limits 0 to 30; gravity is off, so only
    // the applied torque turns the bob.
    Joint* const hinge = Joint::Hinge(2, 5, 0, 0, 0, 1, bob, anchor, 0, 30);
    const Vec2 up = Twist(30, 120);
    EXPECT_NEAR(up.y, 30, 2);
    EXPECT_NEAR(Turn(), 30, 2);
    // Twisting back must stop near 0 and never pass below -2, and the bob's x stays at 2 because
    // the pin passes through its centre.
    const Vec2 down = Twist(-30, 120);
    EXPECT_GT(down.x, -2);
    EXPECT_NEAR(Turn(), 0, 2);
    EXPECT_NEAR(bob->body->matrix.t.x, 2, 0.01f);
    hinge->Free();
    // The same hinge without limits turns more than 45 degrees in only 30 steps.
    Joint::Hinge(2, 5, 0, 0, 0, 1, bob, anchor);
    EXPECT_GT(Twist(30, 30).y, 45);
}

TEST_F(BulletJointTest, AReleasedJointFreesItsChildAndADyingChildTakesItsJoints)
{
    Joint* const joint = Joint::Fixed(1, 5, 0, bob, anchor);
    Joint::Ball(0, 5, 0, bob, anchor);
    Steps(10);
    // Releasing one of the two joints leaves only the ball in the bob's list; releasing the bob
    // then clears that joint from the anchor's list and the world's.
    joint->Release();
    EXPECT_EQ(bob->joints.size(), 1u);
    bob->Release();
    EXPECT_TRUE(anchor->joints.empty());
    EXPECT_TRUE(world->joints.empty());
    Steps(2);
    Pivot* const other = Box(2, 5, 0, 1, Vec3(0.5f, 0.5f, 0.5f));
    // A joint released at once must leave no constraint behind: within 30 steps the new box falls
    // from y 5 to below y 4.
    Joint::Fixed(1, 5, 0, other, anchor)->Release();
    Steps(30);
    EXPECT_LT(other->body->matrix.t.y, 4);
}

TEST_F(BulletJointTest, AJointedCharacterKeepsItsBulletBodyAndTheConstraint)
{
    BulletJoint* const joint = static_cast<BulletJoint*>(Joint::Fixed(1, 5, 0, bob, anchor));
    // Two steps give both entities their Bullet bodies, so the constraint exists before the mode
    // is switched.
    Steps(2);
    btTypedConstraint* const constraint = joint->constraint;
    ASSERT_NE(constraint, nullptr);
    // In character mode the jointed bob keeps its Bullet rigid body, and the constraint stays the
    // same object.
    bob->SetPhysicsMode(Entity::CharacterPhysics);
    Steps(2);
    EXPECT_EQ(joint->constraint, constraint);
    EXPECT_NE(static_cast<BulletBody*>(bob->body)->rigid, nullptr);
    // Free of the joint, the character's body goes at its next update.
    joint->Release();
    bob->SetPosition(0, 4, 0);
    Steps(2);
    EXPECT_EQ(static_cast<BulletBody*>(bob->body)->rigid, nullptr);
}

TEST_F(BulletJointTest, AnUpdateWithoutBothBulletBodiesIsFatal)
{
    // Before the first step neither body has its Bullet body yet.
    BulletJoint* const joint = static_cast<BulletJoint*>(Joint::Fixed(1, 5, 0, bob, anchor));
    // The update finds no Bullet bodies and is fatal, so it goes through RunInChild, which reports
    // exit status 1 and the printed message.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { joint->Update(); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Error: Joint error"), std::string::npos);
}

TEST_F(BulletJointTest, JointsMadeAndFreedWhileTheWorkerSteps)
{
    // Fifty rounds alternate fixed joints on even rounds and balls on odd ones, change their
    // limits between steps and release them; every tenth round adds a step so the next joint comes
    // after two steps rather than one, and the world's list must end empty.
    for (int round = 0; round < 50; ++round)
    {
        Joint* const joint = round % 2 ? Joint::Ball(0, 5, 0, bob, anchor) : Joint::Fixed(1, 5, 0, bob, anchor);
        Steps(1);
        joint->SetLimits(10, 10);
        Steps(1);
        joint->Release();
        if (round % 10 == 0) Steps(1);
    }
    EXPECT_TRUE(world->joints.empty());
}
