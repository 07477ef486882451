#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

        struct Gathering
        {
            // The least distance between two of them at any step.
            float closest = 1e9f;
            // The most any of them walked in the last two seconds.
            float walked = 0;
            // How far from the point the farthest of them stands at the end.
            float farthest = 0;
        };

        // Characters from the starting points sent to (0, 0, 0), for 24 s to get there (the
        // last of a ring of 48 walk round those standing to a free place nearer the point)
        // and 2 s more in which they should stand.
        Gathering Gather(const std::vector<Vec3>& starts)
        {
            const int gathering = 24 * 60, standing = 2 * 60;
            std::vector<Pivot*> walkers;
            for (const Vec3& start : starts) walkers.push_back(VeltraneTest::MakeCharacter(start.x, 0, start.z));
            for (Pivot* const w : walkers) EXPECT_TRUE(w->GoToPoint(0, 0, 0));
            Gathering result;
            std::vector<float> walked(walkers.size(), 0);
            std::vector<Vec3> before(walkers.size());
            for (int step = 0; step < gathering + standing; ++step)
            {
                for (size_t a = 0; a < walkers.size(); ++a) before[a] = walkers[a]->GetPosition(true);
                Steps(1);
                for (size_t a = 0; a < walkers.size(); ++a)
                {
                    const Vec3 p = walkers[a]->GetPosition(true);
                    if (step >= gathering) walked[a] += p.DistanceToPoint(before[a]);
                    for (size_t b = a + 1; b < walkers.size(); ++b)
                    {
                        const Vec3 q = walkers[b]->GetPosition(true);
                        result.closest = std::min(result.closest, std::hypot(p.x - q.x, p.z - q.z));
                    }
                }
            }
            result.walked = *std::max_element(walked.begin(), walked.end());
            for (Pivot* const w : walkers) result.farthest = std::max(result.farthest, w->GetPosition(true).Length());
            return result;
        }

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


// Walkers sent to one point stand around it: on an open floor a ring of 48 closes in on
// its centre, and in a corridor a file of them queues towards a point halfway along.
// None ever stands inside another, and once there they stand still.
TEST_F(CharacterNavigationTest, WalkersSentToOnePointStandAroundItApartAndStill)
{
    std::vector<Vec3> ring;
    for (int n = 0; n < 48; ++n)
    {
        const float angle = 6.2831853f * n / 48;
        ring.push_back(Vec3(9 * std::cos(angle), 0, 9 * std::sin(angle)));
    }
    const Gathering open = Gather(ring);
    EXPECT_GE(open.closest, 2 * Controller()->GetRadius());
    EXPECT_LT(open.walked, 0.05f);
    EXPECT_LT(open.farthest, 6);
}

TEST_F(CharacterNavigationTest, WalkersSentToOnePointOfACorridorQueueApartAndStill)
{
    for (int x = 15; x <= 16; ++x)
        for (int z = 15; z <= 16; ++z) ASSERT_TRUE(BuildTile(mesh->GetTile(x, z), {Floor(-12, -1.1f, 12, 1.1f)}));
    std::vector<Vec3> file;
    for (int n = 0; n < 6; ++n) file.push_back(Vec3(-10 + n * 1.1f, 0, 0));
    const Gathering queue = Gather(file);
    EXPECT_GE(queue.closest, 2 * Controller()->GetRadius());
    EXPECT_LT(queue.walked, 0.05f);
    EXPECT_LT(queue.farthest, 6);
}
