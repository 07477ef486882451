/*
 * Tests agents and paths on a navigation mesh built by the fixture. Each `Agent` takes a slot in
 * the mesh's Detour crowd when constructed. It moves only when the crowd is stepped, either
 * through `Walk` or through the physics simulation. `SetPosition` can take a slot that was full at
 * construction. `FindPath` registers the path with the mesh until it is deleted, and deleting the
 * mesh first leaves agents and paths with null mesh pointers and index -1.
 */
#include <gtest/gtest.h>

#include <DetourCrowd.h>

#include <memory>
#include <vector>

#include "Fixtures/NavigationFixture.h"
#include "Foundation/Time.h"
#include "Navigation/Agent.h"
#include "Navigation/NavPath.h"
#include "Physics/Simulation.h"

using namespace Veltrane;
using VeltraneTest::NavigationTest;

class AgentTest : public NavigationTest
{
protected:
    // A floor at height 0 over x -30..60, z -30..30: tiles 15 to 17 by 15 and 16.
    void BuildFloor(const std::vector<Surface*>& surfaces)
    {
        // An `ASSERT` inside this void helper returns only from the helper, so a failed tile skips
        // the remaining tiles while the calling test keeps running.
        for (int x = 15; x <= 17; ++x)
            for (int z = 15; z <= 16; ++z) ASSERT_TRUE(BuildTile(mesh->GetTile(x, z), surfaces));
    }

    void BuildFloor() { BuildFloor({Floor(-30, -30, 60, 30)}); }

    // Reads Detour's own record of the agent, for velocity and target state that `Agent` does not
    // expose.
    const dtCrowdAgent* Member(const Agent& agent) { return mesh->crowd->getAgent(agent.index); }

    void Walk(const int steps)
    {
        // Each step is 1/60 s, so `Walk(30 * 60)` is 30 simulated seconds, enough for the 70-unit
        // walk below.
        for (int n = 0; n < steps; ++n) mesh->UpdateCrowd(1.0f / 60.0f);
    }
};

TEST_F(AgentTest, AnAgentWalksAcrossTilesToItsDestinationAndStops)
{
    BuildFloor();
    Agent agent(mesh, Vec3(-20, 0, 0));
    // The stored position changes only when the crowd steps, so right after construction it is
    // still the origin, not the start point.
    EXPECT_EQ(agent.position, Vec3(0, 0, 0));
    EXPECT_EQ(agent.index, 0);
    EXPECT_EQ(mesh->agents.front(), &agent);
    // Anticipated turns and optimised visibility and topology; neither avoidance nor the
    // crowd's separation, which slows a walker pushed along its way.
    EXPECT_EQ(agent.parameters.updateFlags, 25);
    EXPECT_EQ(agent.parameters.collisionQueryRange, 6.0f);
    EXPECT_EQ(agent.parameters.pathOptimizationRange, 15.0f);
    EXPECT_TRUE(agent.SetDestination(50, 0, 0));
    EXPECT_TRUE(agent.moving);
    EXPECT_NE(agent.targetpolygon, 0u);
    Walk(30 * 60);
    EXPECT_NEAR(agent.position.x, 50, 0.5f);
    EXPECT_NEAR(agent.position.z, 0, 0.5f);

    // Far above the mesh there is no polygon to aim at.
    EXPECT_FALSE(agent.SetDestination(0, 6, 0));
    EXPECT_FALSE(agent.moving);
    EXPECT_TRUE(agent.SetDestination(0, 3, 0));
}

TEST_F(AgentTest, SetPositionReplacesTheCrowdAgentOnlyForANewPlaceAndKeepsItsCourse)
{
    BuildFloor();
    Agent agent(mesh, Vec3(-20, 0, 0));
    ASSERT_TRUE(agent.SetDestination(50, 0, 10));
    Walk(30);
    ASSERT_GT(Member(agent)->vel[0], 0);
    // The same coordinates keep the crowd agent and its velocity; the new place below swaps in a
    // fresh one at rest, which re-requests the stored target.
    agent.SetPosition(agent.position.x, agent.position.y, agent.position.z);
    EXPECT_GT(Member(agent)->vel[0], 0);  // the same crowd agent, still under way
    agent.SetPosition(0, 0, -20);
    EXPECT_EQ(Member(agent)->vel[0], 0);
    EXPECT_EQ(agent.position, Vec3(0, 0, -20));
    EXPECT_TRUE(agent.moving);
    EXPECT_EQ(Member(agent)->targetState, DT_CROWDAGENT_TARGET_REQUESTING);
    Walk(30 * 60);
    EXPECT_NEAR(agent.position.x, 50, 0.5f);
    EXPECT_NEAR(agent.position.z, 10, 0.5f);
}

TEST_F(AgentTest, StopAimsAtTheStoredPosition)
{
    BuildFloor();
    Agent agent(mesh, Vec3(20, 0, 0));
    agent.Stop();  // nothing stepped yet: the stored position is the origin
    EXPECT_FALSE(agent.moving);
    EXPECT_EQ(Member(agent)->targetPos[0], 0.0f);
    EXPECT_EQ(Member(agent)->targetPos[2], 0.0f);
    Walk(2);
    agent.Stop();
    EXPECT_EQ(Member(agent)->targetPos[0], agent.position.x);
}

// The crowd holds 64 agents: an 8 by 8 block 1.5 apart, each row walking straight along x.
TEST_F(AgentTest, SixtyFourAgentsWalkAndTheSixtyFifthWaitsForASlot)
{
    BuildFloor();
    std::vector<std::unique_ptr<Agent>> agents;
    for (int n = 0; n < 64; ++n)
    {
        agents.emplace_back(new Agent(mesh, Vec3(-25.0f + (n % 8) * 1.5f, 0, -20.0f + (n / 8) * 1.5f)));
        ASSERT_TRUE(agents.back()->SetDestination(50, 0, -20.0f + (n / 8) * 1.5f));
    }
    Agent late(mesh, Vec3(0, 0, 0));
    EXPECT_EQ(late.index, -1);
    EXPECT_FALSE(late.SetDestination(10, 0, 0));
    late.Stop();
    EXPECT_FALSE(late.moving);
    Walk(60);
    // The start column is rebuilt from the crowd index, which matches `n` only if slots are handed
    // out in creation order.
    for (const std::unique_ptr<Agent>& agent : agents) EXPECT_GT(agent->position.x, -25.0f + (agent->index % 8) * 1.5f);
    EXPECT_EQ(late.position, Vec3(0, 0, 0));
    // Destroying the last agent frees a slot, and `SetPosition` on the waiting agent claims it.
    agents.pop_back();
    late.SetPosition(5, 0, 5);
    EXPECT_NE(late.index, -1);
    EXPECT_TRUE(late.SetDestination(10, 0, 5));
}

TEST_F(AgentTest, AnAgentAddedBeforeItsTileWalksOnceItsDestinationIsSet)
{
    Agent agent(mesh, Vec3(-20, 0, 0));
    EXPECT_FALSE(agent.SetDestination(50, 0, 0));  // no tile yet
    BuildFloor();
    EXPECT_TRUE(agent.SetDestination(50, 0, 0));
    Walk(5 * 60);
    EXPECT_GT(agent.position.x, -10);
}

TEST_F(AgentTest, PathsAreCompleteLinesOneUnitAboveTheMesh)
{
    // An L of two strips, and an island apart from it.
    BuildFloor({Floor(-30, -30, -20, 30), Floor(-30, 20, 60, 30), Floor(10, -30, 60, -10)});
    NavPath* const path = mesh->FindPath(Vec3(-25, 0, -25), Vec3(55, 0, 25));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(mesh->paths.front(), path);
    ASSERT_GE(path->points.size(), 3u);
    EXPECT_NEAR(path->points.front().x, -25, 0.01f);
    EXPECT_NEAR(path->points.front().y, 1, 0.3f);
    EXPECT_NEAR(path->points.back().z, 25, 0.01f);
    for (const Vec3& point : path->points) EXPECT_NEAR(point.y, 1, 0.3f);
    ASSERT_NE(path->surface, nullptr);
    EXPECT_EQ(path->surface->primitivetype, Surface::Lines);
    // Each segment has its own two vertices with no index buffer. For example, 4 points make 3
    // segments and 6 vertices, and vertices 1 and 2 both hold `points[1]`.
    EXPECT_EQ(path->surface->CountVertices(), 2 * static_cast<int>(path->points.size()) - 2);
    EXPECT_EQ(path->surface->CountIndices(), 0);
    EXPECT_EQ(path->surface->GetVertexPosition(1), path->surface->GetVertexPosition(2));
    EXPECT_EQ(path->surface->GetVertexPosition(1), path->points[1]);

    EXPECT_EQ(mesh->FindPath(Vec3(-25, 0, -25), Vec3(50, 0, -20)), nullptr);  // the island
    // The origin lies in the gap between the strips and the island.
    EXPECT_EQ(mesh->FindPath(Vec3(-25, 0, -25), Vec3(0, 0, 0)), nullptr);  // off the mesh
    delete path;
    // Deleting a path removes it from the mesh's list.
    EXPECT_TRUE(mesh->paths.empty());
}

TEST_F(AgentTest, AMeshDeletedFirstLeavesItsAgentsAndPathsDetached)
{
    BuildFloor();
    Agent* const agent = new Agent(mesh, Vec3(-20, 0, 0));
    NavPath* const path = mesh->FindPath(Vec3(-20, 0, 0), Vec3(20, 0, 0));
    ASSERT_NE(path, nullptr);
    delete world->navmesh;
    world->navmesh = nullptr;
    EXPECT_EQ(agent->mesh, nullptr);
    EXPECT_EQ(agent->index, -1);
    EXPECT_EQ(path->mesh, nullptr);
    EXPECT_FALSE(agent->SetDestination(0, 0, 0));
    // Detached agents still accept these calls without a mesh.
    agent->SetPosition(1, 0, 0);
    agent->Stop();
    delete agent;
    delete path;
}

TEST_F(AgentTest, EveryPhysicsStepRunsTheCrowdAndOneTileStepCatchUpStepsIncluded)
{
    timeinitialized = true;
    time__ = 1000;
    ASSERT_NE(world->simulation, nullptr);
    ASSERT_TRUE(BuildTile(mesh->GetTile(16, 16), {Floor(1, 1, 30, 30)}));
    Agent agent(mesh, Vec3(5, 0, 5));
    ASSERT_TRUE(agent.SetDestination(25, 0, 5));
    world->simulation->Update();  // begins the first step, owing nothing
    const float first = agent.position.x;
    EXPECT_NEAR(first, 5, 0.01f);
    // Each step that begins rebuilds one pending tile, so three beginnings empty the queue of
    // three invalidated tiles.
    for (int x = 0; x < 3; ++x) mesh->GetTile(x, 0)->Invalidate();
    time__ += 51;  // a step ends, two more catch up and the next begins: three beginnings
    world->simulation->Update();
    EXPECT_TRUE(mesh->pendingtiles.empty());
    EXPECT_GT(agent.position.x, first);
    mesh->GetTile(9, 9)->Invalidate();
    time__ += 10;  // no step is due
    world->simulation->Update();
    // With no step due, the invalidated tile stays queued.
    EXPECT_EQ(mesh->pendingtiles.size(), 1u);
    world->simulation->Update();
    // The clock values are globals, so they are reset here for the tests that follow.
    time__ = 0;
    timeinitialized = false;
}
