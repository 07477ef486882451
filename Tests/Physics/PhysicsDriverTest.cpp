/*
 * Checks the collision response table of the abstract physics driver. The first test covers the
 * default pairs and their answers, and the second covers setting, clearing and out-of-range types.
 * Every lookup goes through a local driver that sends calls back to the base table, so the
 * fixture's own answers never take part. Each check reads a pair in both orders, because the table
 * is expected to answer the same whichever type comes first.
 */
#include <gtest/gtest.h>

#include "Physics/Collision.h"
#include "Fixtures/SceneFixture.h"
#include "Physics/PhysicsDriver.h"

using namespace Veltrane;

namespace
{
    // The table of the abstract driver, not the fixture's own answers.
    class TablePhysicsDriver : public VeltraneTest::TestPhysicsDriver
    {
    public:
        // The base class is named explicitly, so the fixture's override is passed over and the
        // driver's table answers.
        int GetCollisionResponse(const int a, const int b) override { return PhysicsDriver::GetCollisionResponse(a, b); }
    };
}

TEST(PhysicsDriverTest, DefaultResponsesAreSymmetricAndEverythingElsePassesThrough)
{
    TablePhysicsDriver driver;
    struct Case
    {
        int a, b, response;
    };
    // Each row is checked in both orders, so one row covers two lookups. The None and 99 rows show
    // that a pair with no entry answers None.
    const Case cases[] = {
        {Collision::Scene, Collision::Character, Collision::Collide},
        {Collision::Character, Collision::Character, Collision::Collide},
        {Collision::Prop, Collision::Character, Collision::Collide},
        {Collision::Debris, Collision::Scene, Collision::Collide},
        {Collision::Debris, Collision::Prop, Collision::Collide},
        {Collision::Scene, Collision::Prop, Collision::Collide},
        {Collision::Prop, Collision::Prop, Collision::Collide},
        {Collision::Character, Collision::Trigger, Collision::Trigger},
        {Collision::Scene, Collision::Scene, Collision::None},
        {Collision::Debris, Collision::Debris, Collision::None},
        {Collision::Debris, Collision::Character, Collision::None},
        {Collision::Prop, Collision::Trigger, Collision::None},
        {Collision::None, Collision::Prop, Collision::None},
        {99, 99, Collision::None},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(driver.GetCollisionResponse(c.a, c.b), c.response) << c.a << "," << c.b;
        EXPECT_EQ(driver.GetCollisionResponse(c.b, c.a), c.response) << c.b << "," << c.a;
    }
}

TEST(PhysicsDriverTest, SetAndClearKeepTheTableSymmetricAndIgnoreTypesOutOfRange)
{
    TablePhysicsDriver driver;
    // One set of 7 and 2 is read back as 2 and 7, so a single call writes both orders.
    driver.SetCollisionResponse(7, 2, Collision::Trigger);
    EXPECT_EQ(driver.GetCollisionResponse(2, 7), Collision::Trigger);
    // A response is stored as given, even one outside the named values. Type 99 is accepted here,
    // while 100 is refused below, so the table's edge lies between them.
    driver.SetCollisionResponse(99, 0, 9);
    EXPECT_EQ(driver.GetCollisionResponse(0, 99), 9);

    // Setting with -1, 100 or 1<<30 is ignored and every lookup with them answers None. The Prop
    // pair checked afterwards shows that no other entry was written in their place.
    for (const int outside : {-1, 100, 1 << 30})
    {
        driver.SetCollisionResponse(outside, Collision::Prop, Collision::Trigger);
        EXPECT_EQ(driver.GetCollisionResponse(outside, Collision::Prop), Collision::None);
        EXPECT_EQ(driver.GetCollisionResponse(Collision::Prop, outside), Collision::None);
    }
    EXPECT_EQ(driver.GetCollisionResponse(Collision::Prop, Collision::Prop), Collision::Collide);

    // Clearing empties every entry, the defaults included, so Prop with Prop answers None
    // afterwards instead of returning to Collide.
    driver.ClearCollisionResponses();
    EXPECT_EQ(driver.GetCollisionResponse(Collision::Prop, Collision::Prop), Collision::None);
    EXPECT_EQ(driver.GetCollisionResponse(2, 7), Collision::None);
}
