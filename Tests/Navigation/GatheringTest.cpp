#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Entities/Pivot.h"
#include "Fixtures/CharacterFixture.h"
#include "Fixtures/NavigationFixture.h"
#include "Foundation/Time.h"
#include "Physics/CharacterController.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"

using namespace Veltrane;

namespace
{
    const float Pi = 3.14159265f;

    // Characters of mass 1 walking crowds over floors of boxes, the navigation mesh built
    // from the boxes on this thread, the clock stepped a physics step at a time. Scenes
    // lie about the middle of one tile, so that nothing but the crowd turns a walker off
    // its line, and stand at At() of their own coordinates.
    class GatheringTest : public VeltraneTest::NavigationTest
    {
    protected:
        static Vec3 At(const float x, const float y, const float z) { return Vec3(16 + x, y, 16 + z); }

        // How far each character went along its way, step by step, from Watch on.
        std::vector<float> walked;
        std::vector<Pivot*> watched;
        std::vector<Vec3> last;
        // What the game does before each step.
        std::function<void()> everystep;

        void SetUp() override
        {
            NavigationTest::SetUp();
            timeinitialized = true;
            stepmode__ = 1;
            time__ = 1000;
            Box(At(0, -0.5f, 0), Vec3(30, 1, 30));
        }

        void TearDown() override
        {
            NavigationTest::TearDown();
            stepmode__ = 0;
            time__ = 0;
            timeinitialized = false;
        }

        // A box of the navigation mesh, turned by pitch about x; its tiles are built anew.
        Pivot* Box(const Vec3& centre, const Vec3& size, const float pitch = 0)
        {
            Shape* const shape = Shape::Box(0, 0, 0, 0, 0, 0, size.x, size.y, size.z);
            Pivot* const box = Pivot::Create();
            box->SetShape(shape);
            shape->Release();
            box->SetPosition(centre.x, centre.y, centre.z, true);
            box->SetRotation(pitch, 0, 0, true);
            box->navigationmode = true;
            BuildTiles();
            return box;
        }

        // The scene's tile, gathered and built as the mesh builds it, on this thread.
        void BuildTiles()
        {
            world->UpdateOctree();
            NavTile* const tile = mesh->GetTile(16, 16);
            AABB box = tile->box;
            box.min -= Vec3(2 * mesh->agentradius, 0, 2 * mesh->agentradius);
            box.max += Vec3(2 * mesh->agentradius, 0, 2 * mesh->agentradius);
            box.Update();
            tile->Initialize();
            world->ForEachEntityInAABBDo(box, NavMesh::AddEntityGeometryToNavTile, tile);
            tile->CopyGeometry();
            tile->Build();
            tile->Finalize();
        }

        // Characters on a ring about the point, the first on the +x side.
        static std::vector<Vec3> Ring(const Vec3& centre, const int count, const float radius)
        {
            std::vector<Vec3> starts;
            for (int n = 0; n < count; ++n)
            {
                const float angle = 2 * Pi * (n + 1) / count;
                starts.push_back(centre + Vec3(radius * std::cos(angle), 0, radius * std::sin(angle)));
            }
            return starts;
        }

        static std::vector<Pivot*> Characters(const std::vector<Vec3>& starts)
        {
            std::vector<Pivot*> made;
            for (const Vec3& start : starts) made.push_back(VeltraneTest::MakeCharacter(start.x, start.y, start.z));
            return made;
        }

        void Steps(const int count)
        {
            for (int n = 0; n < count; ++n)
            {
                if (everystep) everystep();
                time__ += 17;
                world->simulation->Update();
                for (size_t w = 0; w < watched.size(); ++w)
                {
                    const Vec3 now = watched[w]->GetPosition(true);
                    walked[w] += std::hypot(now.x - last[w].x, now.z - last[w].z);
                    last[w] = now;
                }
            }
        }

        void Watch(const std::vector<Pivot*>& characters)
        {
            watched = characters;
            walked.assign(characters.size(), 0);
            last.clear();
            for (Pivot* const c : characters) last.push_back(c->GetPosition(true));
        }

        // The most any watched character went since Watch.
        float MostWalked() const { return walked.empty() ? 0 : *std::max_element(walked.begin(), walked.end()); }

        static float Across(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

        // The least distance across the floor between two of them.
        static float Closest(const std::vector<Pivot*>& characters)
        {
            float closest = 1e9f;
            for (size_t a = 0; a < characters.size(); ++a)
                for (size_t b = a + 1; b < characters.size(); ++b)
                    closest = std::min(closest, Across(characters[a]->GetPosition(true), characters[b]->GetPosition(true)));
            return closest;
        }

        static float ClosestTo(const std::vector<Pivot*>& characters, const Vec3& point)
        {
            float closest = 1e9f;
            for (Pivot* const c : characters) closest = std::min(closest, Across(c->GetPosition(true), point));
            return closest;
        }
    };
}

// Walkers on another floor never push each other: four gathered on a balcony 3.2 up stand
// still while one walks beneath them to a point of its own, on its line, and the other way
// round; the walker 7 to the side is the same scene out of their reach.
TEST_F(GatheringTest, WalkersOnAnotherFloorNeverPushEachOther)
{
    struct Row
    {
        const char* name;
        float gathered;
        float crossing;
        float lane;
    };
    const Row rows[] = {
        {"gathered on the balcony, one walking beneath them", 3.2f, 0, 0},
        {"gathered on the balcony, one walking 7 to the side", 3.2f, 0, 7},
        {"gathered beneath the balcony, one walking over them", 0, 3.2f, 0},
    };
    Box(At(0, 3.05f, 0), Vec3(8, 0.3f, 8));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<Pivot*> gathered = Characters({At(-1, row.gathered, 2), At(0, row.gathered, 2),
                                                   At(1, row.gathered, 2), At(2, row.gathered, 2)});
        const Vec3 point = At(0, row.gathered, 0);
        for (Pivot* const w : gathered) EXPECT_TRUE(w->GoToPoint(point));
        Steps(10 * 60);
        Watch(gathered);
        // Over the balcony the walk is as long as the balcony lets it be.
        const float end = row.crossing > 0 ? 3.4f : 12;
        const Vec3 from = At(-end, row.crossing, row.lane), to = At(end, row.crossing, row.lane);
        Pivot* const crossing = VeltraneTest::MakeCharacter(from.x, from.y, from.z);
        EXPECT_TRUE(crossing->GoToPoint(to));
        float off = 0;
        for (int step = 0; step < 20 * 60; ++step)
        {
            Steps(1);
            const Vec3 p = crossing->GetPosition(true);
            if (std::fabs(p.x - to.x) > 1 && std::fabs(p.x - from.x) > 1) off = std::max(off, std::fabs(p.z - to.z));
        }
        EXPECT_LT(Across(crossing->GetPosition(true), to), 0.1f);
        EXPECT_LT(off, 0.005f);
        EXPECT_LT(MostWalked(), 0.005f);
        for (Pivot* const w : gathered) w->Release();
        crossing->Release();
        Watch({});
    }
}

// A walker sent across a crowd of 48 gathered at one point goes through it, the gathered
// stepping aside, in no more time than walking round them takes: about 20 m at 1.4 a
// second, some 16 s with setting off and slowing down. Straight through the middle, 0.5 off
// it, and the middle one of three side by side; the crowd stands apart and still again
// once it is through, and the walker never presses into one of them.
TEST_F(GatheringTest, AWalkerCrossesAGatheredCrowdAsFastAsRoundIt)
{
    struct Row
    {
        const char* name;
        std::vector<float> lanes;
        size_t watched;
    };
    const Row rows[] = {
        {"through the middle", {0}, 0},
        {"0.5 off the middle", {0.5f}, 0},
        {"the middle one of three side by side", {-1.2f, 0, 1.2f}, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Vec3 point = At(0, 0, 0);
        std::vector<Pivot*> gathered = Characters(Ring(point, 48, 9));
        for (Pivot* const w : gathered) EXPECT_TRUE(w->GoToPoint(point));
        Steps(16 * 60);
        std::vector<Pivot*> crossing;
        for (const float lane : row.lanes)
        {
            const Vec3 from = At(-9, 0, lane), to = At(9, 0, lane);
            crossing.push_back(VeltraneTest::MakeCharacter(from.x, from.y, from.z));
            EXPECT_TRUE(crossing.back()->GoToPoint(to));
        }
        const Vec3 to = At(9, 0, row.lanes[row.watched]);
        int steps = 0;
        float inside = 1e9f;
        for (; steps < 30 * 60 && Across(crossing[row.watched]->GetPosition(true), to) > 0.5f; ++steps)
        {
            Steps(1);
            for (Pivot* const c : crossing) inside = std::min(inside, ClosestTo(gathered, c->GetPosition(true)));
        }
        EXPECT_LE(steps, 18 * 60);
        // Those stepping aside go no faster than they walk: it may brush them.
        EXPECT_GE(inside, 0.75f);
        Steps(60);
        Watch(gathered);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        EXPECT_GE(Closest(gathered), 0.8f);
        for (Pivot* const w : gathered) w->Release();
        for (Pivot* const c : crossing) c->Release();
        Watch({});
    }
}

// Walkers sent to where a character rests stand round it as round one of them standing on
// the point: two agents' radii or more from it, apart and still, and it is not moved (a
// walker there stays on its point). It
// rests asleep, awake turning on the spot, or as a walker on its own point; or the walkers
// follow it. Once it steps off, walking away by input or sent off, they stand still again,
// followers round it where it stopped: 48 of them, come 4 on after it, go round each other
// to free places nearer it for up to 45 s, the others stand within 15 s.
TEST_F(GatheringTest, WalkersSentToARestingCharacterStandRoundItApartAndStill)
{
    enum Rest
    {
        Asleep,
        Turning,
        OnItsPoint,
        Followed
    };
    struct Row
    {
        const char* name;
        int count;
        Rest rest;
        // Seconds to stand still again once it stepped off.
        int again;
    };
    const Row rows[] = {
        {"8 to a character asleep", 8, Asleep, 15},
        {"48 to a character asleep", 48, Asleep, 15},
        {"8 to a character turning on the spot", 8, Turning, 15},
        {"16 to a character turning on the spot", 16, Turning, 15},
        {"8 to a walker on its point", 8, OnItsPoint, 15},
        {"8 following a character", 8, Followed, 15},
        {"48 following a character", 48, Followed, 45},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Vec3 point = At(0, 0, 0);
        Pivot* const it = VeltraneTest::MakeCharacter(point.x, point.y, point.z);
        float heading = 0;
        if (row.rest == Turning) everystep = [&] { it->SetInput(heading += 1, 0); };
        if (row.rest == OnItsPoint)
        {
            EXPECT_TRUE(it->GoToPoint(point));
        }
        Steps(60);
        const Vec3 rest = it->GetPosition(true);
        std::vector<Pivot*> walkers = Characters(Ring(point, row.count, 8));
        for (Pivot* const w : walkers) EXPECT_TRUE(row.rest == Followed ? w->Follow(it, 1.4f, 1) : w->GoToPoint(point));
        Steps(20 * 60);
        Watch(walkers);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        EXPECT_GE(Closest(walkers), 0.8f);
        EXPECT_GE(ClosestTo(walkers, it->GetPosition(true)), 0.98f);
        // A walker on its point stays on it; a character is not moved at all.
        EXPECT_LT(Across(it->GetPosition(true), rest), row.rest == OnItsPoint ? 0.5f : 0.01f);

        everystep = nullptr;
        if (row.rest == OnItsPoint)
        {
            EXPECT_TRUE(it->GoToPoint(At(6, 0, 6)));
        }
        else
        {
            it->SetInput(45, 1.4f);
            Steps(3 * 60);
            it->SetInput(45, 0);
        }
        Steps(row.again * 60);
        Watch(walkers);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        EXPECT_GE(Closest(walkers), 0.8f);
        // Followers aim where it stood at their last plan, up to a unit from where it stopped.
        if (row.rest == Followed)
        {
            const float round = ClosestTo(walkers, it->GetPosition(true));
            EXPECT_GE(round, 0.98f);
            EXPECT_LT(round, 3);
        }
        for (Pivot* const w : walkers) w->Release();
        it->Release();
        Watch({});
    }
}

// Walkers sent to one point from all round stand round it apart and still: a ring of eight
// closing in on it would otherwise turn round it for ever, each sidestepping the next. On a
// ramp, where their levels differ by less than their height, they keep apart as on a floor;
// beside a wall, in a corner and in a doorway those from behind come round or through.
TEST_F(GatheringTest, WalkersFromAllRoundStandApartAndStill)
{
    struct Wall
    {
        Vec3 centre;
        Vec3 size;
    };
    struct Row
    {
        const char* name;
        int count;
        float pitch;
        std::vector<Wall> walls;
        // Those from behind a corner stop where they meet the others, along the walls.
        float within;
    };
    const Row rows[] = {
        {"8 on the floor", 8, 0, {}, 4},
        {"16 on the floor", 16, 0, {}, 4},
        {"8 on a ramp", 8, 12, {}, 4},
        {"16 beside a wall", 16, 0, {{At(1, 1, 0), Vec3(0.4f, 2, 12)}}, 6},
        {"16 in a corner", 16, 0, {{At(1.2f, 1, -4.8f), Vec3(0.4f, 2, 12)}, {At(-4.8f, 1, 1.2f), Vec3(12, 2, 0.4f)}}, 8},
        {"16 in a doorway", 16, 0, {{At(0, 1, -6.8f), Vec3(0.4f, 2, 12)}, {At(0, 1, 6.8f), Vec3(0.4f, 2, 12)}}, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<Pivot*> boxes;
        if (row.pitch) boxes.push_back(Box(At(0, 0, 0), Vec3(20, 0.2f, 20), row.pitch));
        for (const Wall& wall : row.walls) boxes.push_back(Box(wall.centre, wall.size));
        // The ramp's top through the point: its middle lies at height 0.1.
        const Vec3 point = At(0, row.pitch ? 0.1f : 0, 0);
        std::vector<Vec3> starts = Ring(point, row.count, 8);
        // Set down above the ramp, whichever way it slopes.
        for (Vec3& start : starts) start.y = point.y + std::tan(row.pitch * Pi / 180) * std::fabs(start.z - point.z) + 0.1f;
        std::vector<Pivot*> walkers = Characters(starts);
        for (Pivot* const w : walkers) EXPECT_TRUE(w->GoToPoint(point));
        Steps(50 * 60);
        Watch(walkers);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        EXPECT_GE(Closest(walkers), 0.8f);
        for (Pivot* const w : walkers) EXPECT_LT(Across(w->GetPosition(true), point), row.within);
        for (Pivot* const w : walkers) w->Release();
        for (Pivot* const box : boxes) box->Release();
        BuildTiles();
        Watch({});
    }
}

// A door closing and opening by a crowd gathered in a room rebuilds the mesh under it: the
// crowd stands where it stood, and a walker sent across the room still goes through it, the
// door shut or open. The crowd has 30 s to gather: the last of it go round those standing
// to free places nearer the point.
TEST_F(GatheringTest, ADoorClosingByAGatheredCrowdLeavesItStandingAndPassable)
{
    Box(At(0, 1, -7.5f), Vec3(0.4f, 2, 13));
    Box(At(0, 1, 7.5f), Vec3(0.4f, 2, 13));
    Pivot* const door = Box(At(0, 1, 12), Vec3(0.4f, 2, 2));
    std::vector<Vec3> starts;
    for (int n = 0; n < 16; ++n) starts.push_back(At(7 + (n % 4) * 1.5f, 0, -2.25f + (n / 4) * 1.5f));
    std::vector<Pivot*> gathered = Characters(starts);
    const Vec3 point = At(3, 0, 0);
    for (Pivot* const w : gathered) EXPECT_TRUE(w->GoToPoint(point));
    Steps(30 * 60);
    for (const float doorway : {0.0f, 12.0f})
    {
        SCOPED_TRACE(doorway ? "the door opened" : "the door shut");
        // One the door shuts on is put out of its way at once.
        door->SetPosition(At(0, 1, doorway), true);
        BuildTiles();
        Steps(10);
        Watch(gathered);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        const Vec3 from = At(3, 0, -9), to = At(3, 0, 9);
        Pivot* const crossing = VeltraneTest::MakeCharacter(from.x, from.y, from.z);
        EXPECT_TRUE(crossing->GoToPoint(to));
        int steps = 0;
        for (; steps < 30 * 60 && Across(crossing->GetPosition(true), to) > 0.5f; ++steps) Steps(1);
        EXPECT_LE(steps, 18 * 60);
        Steps(60);
        Watch(gathered);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        EXPECT_GE(Closest(gathered), 0.8f);
        for (Pivot* const w : gathered) EXPECT_GT(w->GetPosition(true).x, point.x - 2.5f);
        crossing->Release();
    }
    Watch({});
}

// Walkers sent to a point in a room through its doorway, from a block of them outside,
// all go in, or stand in the doorway at worst, and stand round it apart and still: those that stand already make room for
// the ones of their own gathering coming through, and none stops at the door for good.
TEST_F(GatheringTest, WalkersSentIntoARoomAllGoInThroughItsDoorway)
{
    struct Row
    {
        int count;
        float door;
    };
    const Row rows[] = {{8, 1.5f}, {16, 2}, {16, 3}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.count) + " through " + std::to_string(row.door));
        // A 12 m room, its door in the middle of the wall at x = -6.
        const float side = (12.4f - row.door) / 2;
        std::vector<Pivot*> boxes = {
            Box(At(-6, 1, -6.2f + side / 2), Vec3(0.4f, 2, side)), Box(At(-6, 1, 6.2f - side / 2), Vec3(0.4f, 2, side)),
            Box(At(0, 1, -6), Vec3(12.4f, 2, 0.4f)), Box(At(0, 1, 6), Vec3(12.4f, 2, 0.4f)),
            Box(At(6, 1, 0), Vec3(0.4f, 2, 12.4f))};
        std::vector<Vec3> starts;
        for (int n = 0; n < row.count; ++n) starts.push_back(At(-8.5f - (n / 4) * 1.2f, 0, -1.8f + (n % 4) * 1.2f));
        std::vector<Pivot*> walkers = Characters(starts);
        const Vec3 point = At(2, 0, 0);
        for (Pivot* const w : walkers) EXPECT_TRUE(w->GoToPoint(point));
        Steps(90 * 60);
        Watch(walkers);
        Steps(2 * 60);
        EXPECT_LT(MostWalked(), 0.05f);
        EXPECT_GE(Closest(walkers), 0.8f);
        for (Pivot* const w : walkers) EXPECT_GT(w->GetPosition(true).x, At(-6.7f, 0, 0).x);
        for (Pivot* const w : walkers) w->Release();
        for (Pivot* const box : boxes) box->Release();
        BuildTiles();
        Watch({});
    }
}
