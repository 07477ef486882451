#include <gtest/gtest.h>

#include "Entities/Pivot.h"
#include "Fixtures/CharacterFixture.h"
#include "Fixtures/NavigationFixture.h"
#include "Foundation/Time.h"
#include "Navigation/Agent.h"
#include "Physics/CharacterController.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"

using namespace Veltrane;

namespace
{
    // A character of mass 1 on a built floor, stepped with the clock moving a step at a
    // time.
    class CharacterNavigationTest : public VeltraneTest::NavigationTest
    {
    protected:
        Pivot* walker = nullptr;

        void SetUp() override
        {
            NavigationTest::SetUp();
            timeinitialized = true;
            stepmode__ = 1;
            time__ = 1000;
            for (int x = 15; x <= 17; ++x)
                for (int z = 15; z <= 16; ++z) ASSERT_TRUE(BuildTile(mesh->GetTile(x, z), {Floor(-30, -30, 60, 30)}));
            Shape* const slab = Shape::Box(0, 0, 0, 0, 0, 0, 100, 1, 100);
            Pivot* const ground = Pivot::Create();
            ground->SetShape(slab);
            ground->SetPosition(0, -0.5f, 0, true);
            slab->Release();
            walker = VeltraneTest::MakeCharacter(-20, 0, 0);
        }

        void TearDown() override
        {
            NavigationTest::TearDown();
            stepmode__ = 0;
            time__ = 0;
            timeinitialized = false;
        }

        CharacterController* Controller() const { return walker->charactercontroller; }

        void Steps(const int count)
        {
            for (int n = 0; n < count; ++n)
            {
                time__ += 17;
                world->simulation->Update();
            }
        }
    };
}

TEST_F(CharacterNavigationTest, ACharacterWalksToAPointOfTheMesh)
{
    ASSERT_NE(Controller()->agent, nullptr);
    EXPECT_TRUE(walker->GoToPoint(-10, 0, 5));
    EXPECT_TRUE(Controller()->navigating);
    Steps(10 * 60);
    const Vec3 there = Controller()->GetPosition();
    EXPECT_NEAR(there.x, -10, 0.5f);
    EXPECT_NEAR(there.z, 5, 0.5f);
    EXPECT_NEAR(there.y, 0, 0.05f);
}

TEST_F(CharacterNavigationTest, ANearlySameDestinationIssuesNothing)
{
    ASSERT_TRUE(walker->GoToPoint(10, 0, 0));
    EXPECT_TRUE(walker->GoToPoint(10.05f, 0, 0));
    EXPECT_EQ(Controller()->destination, Vec3(10, 0, 0));
    EXPECT_TRUE(walker->GoToPoint(10.1f, 0, 0));
    EXPECT_EQ(Controller()->destination, Vec3(10.1f, 0, 0));
}

TEST_F(CharacterNavigationTest, APointOffTheMeshIsRefusedAndTheCharacterSleeps)
{
    EXPECT_FALSE(walker->GoToPoint(0, 6, 0));
    EXPECT_FALSE(Controller()->navigating);
    EXPECT_TRUE(Controller()->sleeping);
    EXPECT_EQ(Controller()->agent, nullptr);
    walker->SetInput(0, 1);
    EXPECT_NE(Controller()->agent, nullptr);
}

TEST_F(CharacterNavigationTest, AFollowerReplansOnlyOnceItsTargetHasMoved)
{
    Pivot* const target = Pivot::Create();
    target->SetPosition(0, 0, 10, true);
    ASSERT_TRUE(walker->Follow(target, 1.4f, 1));
    EXPECT_EQ(target->followers.front(), Controller());
    EXPECT_FALSE(walker->Follow(target, 1.4f, 1));
    Steps(90);
    EXPECT_EQ(Controller()->destination, Vec3(0, 0, 10));
    target->SetPosition(0, 0, 20, true);
    // The next plan comes 750 to 1250 ms after the last.
    Steps(40);
    const Vec3 early = Controller()->destination;
    Steps(40);
    EXPECT_EQ(Controller()->destination, Vec3(0, 0, 20));
    EXPECT_TRUE(early == Vec3(0, 0, 10) || early == Vec3(0, 0, 20));

    // A new target is followed alone; the old one's list is left.
    Pivot* const other = Pivot::Create();
    other->SetPosition(10, 0, 0, true);
    ASSERT_TRUE(walker->Follow(other, 1.4f, 1));
    EXPECT_TRUE(target->followers.empty());
    EXPECT_EQ(Controller()->followtarget, other);
    // A dying target stops its followers.
    other->Release();
    EXPECT_EQ(Controller()->followtarget, nullptr);
    EXPECT_FALSE(Controller()->navigating);
}

TEST_F(CharacterNavigationTest, AWorldClearedWhileItsCharacterIsHeldLetsGoOfTheController)
{
    walker->AddRef();
    world->Release();
    EXPECT_EQ(Controller()->agent, nullptr);
    EXPECT_EQ(Controller()->world, nullptr);
    walker->Release();
    world = World::Create();
}
