/*
 * Tests picking against sphere-picked pivots. It covers the empty record, the exact entry point on
 * a sphere, closest hit against first hit, filtering by collision type through a physics driver,
 * and entities that were moved, grown or made infinite after they were placed. It also covers
 * thick picks on children and a record that forgets a released entity. Ball makes a pivot through
 * the fixture and gives it a pick radius and sphere picking.
 */
#include <gtest/gtest.h>

#include "Fixtures/SceneFixture.h"
#include "Geometry/PickInfo.h"
#include "Physics/Collision.h"
#include "World/OctreeNode.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

class PickTest : public SceneTest
{
protected:
    PickInfo pick;

    Pivot* Ball(const float x, const float y, const float z, const float radius = 0.5f, Entity* parent = nullptr)
    {
        Pivot* const ball = At(x, y, z, parent);
        ball->SetPickRadius(radius);
        ball->SetPickMode(Entity::SpherePick);
        return ball;
    }
};

TEST_F(PickTest, AFreshRecordHoldsNothing)
{
    EXPECT_EQ(pick.position, Vec3(0, 0, 0));
    EXPECT_EQ(pick.normal, Vec3(0, 0, 0));
    EXPECT_EQ(pick.entity, nullptr);
    EXPECT_EQ(pick.surface, nullptr);
    EXPECT_EQ(pick.face, nullptr);
    EXPECT_EQ(pick.triangle, -1);
    EXPECT_EQ(pick.GetClassName(), "PickInfo");
}

TEST_F(PickTest, TheSphereTestIsExact)
{
    Pivot* const ball = Ball(0, 0, 0);
    struct Case
    {
        float offset;  // of the ray from the centre
        bool closest;
        bool hits;
    };
    // The ray runs along x with a ray radius of 0.5, against a ball whose pick radius is also 0.5.
    // It hits whenever its offset is under 1: 0.9 hits and 1.1 misses, whether or not the closest
    // hit is sought.
    for (const Case& c : {Case{0.9f, true, true}, Case{1.1f, true, false}, Case{0.9f, false, true},
                          Case{1.1f, false, false}})
    {
        PickInfo record;
        EXPECT_EQ(world->Pick(Vec3(-5, c.offset, 0), Vec3(5, c.offset, 0), record, 0.5f, c.closest), c.hits);
        if (!c.hits) continue;
        // Entry on the sphere of radius 1 (pick radius and ray radius), in world space in
        // both modes.
        const float x = -std::sqrt(1 - c.offset * c.offset);
        // For an offset of 0.9, the entry x is -sqrt(1 - 0.81), about -0.436.
        EXPECT_NEAR(record.position.x, x, 1e-5f);
        EXPECT_NEAR(record.position.y, c.offset, 1e-5f);
        EXPECT_NEAR(record.normal.Length(), 1, 1e-5f);
        EXPECT_EQ(record.entity, ball);
    }
    EXPECT_FALSE(world->Pick(Vec3(0, 0, 0), Vec3(5, 0, 0), pick, 0, true));  // starts inside
    EXPECT_FALSE(world->Pick(Vec3(-5, 0, 0), Vec3(-3, 0, 0), pick, 0, true));  // stops short
    ball->SetPickRadius(0);
    EXPECT_FALSE(world->Pick(Vec3(-5, 0, 0), Vec3(5, 0, 0), pick, 0, true));  // no sphere
    ball->Release();
}

TEST_F(PickTest, ClosestFindsTheNearestAndAStartOnASurfaceEndsTheSearch)
{
    // Three balls in one smallest node, on a ray along z, placed nearest first.
    Pivot* const near = Ball(100, 104, 97);
    // Updating the octree after each ball places them one by one in the same smallest node,
    // nearest first; the newest ball is placed by the pick.
    world->UpdateOctree();
    Pivot* const middle = Ball(100, 104, 99.5f);
    world->UpdateOctree();
    Pivot* const newest = Ball(100, 104, 102);
    EXPECT_TRUE(world->Pick(Vec3(100, 104, 90), Vec3(100, 104, 110), pick, 0, true));
    EXPECT_EQ(pick.entity, near);
    // The ray from z 90 enters near's sphere at 97 - 0.5.
    EXPECT_NEAR(pick.position.z, 96.5f, 1e-5f);
    EXPECT_EQ(near->octreenode, newest->octreenode);
    EXPECT_TRUE(world->Pick(Vec3(100, 104, 90), Vec3(100, 104, 110), pick, 0, false));
    EXPECT_EQ(pick.entity, newest);  // first in search order: the front of the node's list

    // A ray that starts exactly on near's surface hits at its start point, and the search ends
    // there.
    EXPECT_TRUE(world->Pick(Vec3(100, 104, 96.5f), Vec3(100, 104, 110), pick, 0, true));
    EXPECT_EQ(pick.entity, near);
    EXPECT_EQ(pick.position, Vec3(100, 104, 96.5f));
    (void)middle;
    // Clear(true) releases every ball, middle included.
    world->Clear(true);
}

TEST_F(PickTest, CollisionTypesFilterThroughThePhysicsDriver)
{
    Pivot* const plain = Ball(0, 0, 5);
    VeltraneTest::TestPhysicsDriver physics;
    // Responses are looked up by pair of collision types. A pick with type 2 collides and finds
    // only the ball made while the driver was current, type 4 finds nothing, and type 0 finds a
    // ball without filtering.
    physics.responses[{1, 2}] = Collision::Collide;
    physics.responses[{1, 4}] = 2;  // a trigger
    PhysicsDriver::SetCurrent(&physics);
    Pivot* const filtered = Ball(0, 0, 5);
    PhysicsDriver::SetCurrent(nullptr);
    const Vec3 a(0, 0, 0), b(0, 0, 10);
    EXPECT_TRUE(world->Pick(a, b, pick, 0, true, 2));
    EXPECT_EQ(pick.entity, filtered);
    EXPECT_FALSE(world->Pick(a, b, pick, 0, true, 4));
    EXPECT_TRUE(world->Pick(a, b, pick, 0, true, 0));
    EXPECT_FALSE(filtered->Pick(a, b, pick, 0, true, true, -1));  // no sphere test below 0
    plain->Release();
    filtered->Release();
}

TEST_F(PickTest, MovedGrownAndInfiniteEntities)
{
    Pivot* const ball = Ball(0, 0, 0);
    world->UpdateOctree();
    // The ball is moved with no octree update, yet the pick still finds it at its new spot.
    ball->SetPosition(100, 100, 100);
    EXPECT_TRUE(world->Pick(Vec3(100, 100, 90), Vec3(100, 100, 110), pick, 0, true));

    // Grown after it was placed in a small node: it must move up, or this pick misses.
    Pivot* const grown = Ball(-200.5f, 0.5f, 0.5f, 0.1f);
    world->UpdateOctree();
    const int level = grown->octreenode->level;
    // The radius grows from 0.1 to 40. The ray at y 35 passes about 34.5 from the centre, inside
    // only the grown sphere, so the entity must move up to a larger node.
    grown->SetPickRadius(40);
    EXPECT_TRUE(world->Pick(Vec3(-200, 35, -100), Vec3(-200, 35, 100), pick, 0, true));
    EXPECT_EQ(pick.entity, grown);
    EXPECT_GT(grown->octreenode->level, level);

    ball->SetViewRange(Entity::InfiniteViewRange);
    // An infinite view range takes the ball out of picking.
    EXPECT_FALSE(world->Pick(Vec3(100, 100, 90), Vec3(100, 100, 110), pick, 0, true));
    world->Clear(true);
}

TEST_F(PickTest, AThickPickMeetsChildrenAsItMeetsTopLevelEntities)
{
    Pivot* const parent = Ball(0, 0, 0);
    Pivot* const child = Ball(0, 3, 0, 0.5f, parent);
    // The child's reach is 3 + 0.5 + 0.5 = 4, so a ray at y 3.9 meets the child but not the parent
    // at 0.
    const Vec3 a(-5, 3.9f, 0), b(5, 3.9f, 0);
    EXPECT_TRUE(world->Pick(a, b, pick, 0.5f, true));
    EXPECT_EQ(pick.entity, child);
    child->Hide();
    // A hidden child is no longer picked.
    EXPECT_FALSE(world->Pick(a, b, pick, 0.5f, true));
    parent->Release();
}

TEST_F(PickTest, ARecordForgetsTheEntityThatDies)
{
    Pivot* const ball = Ball(0, 0, 0);
    ASSERT_TRUE(world->Pick(Vec3(-5, 0, 0), Vec3(5, 0, 0), pick, 0, true));
    // The copy is cleared as well, so each record follows the entity's death on its own.
    PickInfo copy = pick;
    ball->Release();
    EXPECT_EQ(pick.entity, nullptr);
    EXPECT_EQ(copy.entity, nullptr);
}
