#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Entities/EntityList.h"

using namespace Veltrane;

namespace
{
    // The list never reads its entities, so numbered addresses stand in for them.
    Entity* Fake(const int n) { return reinterpret_cast<Entity*>(static_cast<std::uintptr_t>(64 * (n + 1))); }

    std::vector<Entity*> Listed(const EntityList& list)
    {
        std::vector<Entity*> listed;
        for (Entity* const entity : list.items) listed.push_back(entity);
        return listed;
    }

    // A list of `count` fakes, pushed in order, so that the last one is at the front.
    struct Filled
    {
        EntityList list;
        std::vector<EntityList::Link> links;

        explicit Filled(const int count) : links(count)
        {
            for (int n = 0; n < count; ++n) list.PushFront(Fake(n), links[n]);
        }
    };
}

// Erasing most of a long list squeezes its array; the survivors' links must follow them,
// or a later erase would take out the wrong entity.
TEST(EntityListTest, LinksFollowTheirEntitiesWhenTheListSqueezes)
{
    Filled filled(60);
    for (int n = 0; n < 60; ++n)
        if (n % 10 != 3) filled.list.Erase(filled.links[n]);
    EXPECT_EQ(filled.list.Size(), 6u);
    EXPECT_EQ(Listed(filled.list), (std::vector<Entity*>{Fake(53), Fake(43), Fake(33), Fake(23), Fake(13), Fake(3)}));

    filled.list.Erase(filled.links[33]);
    filled.list.Erase(filled.links[33]);  // a second erase through a spent link changes nothing
    EntityList::Link link;
    filled.list.PushFront(Fake(99), link);
    EXPECT_EQ(Listed(filled.list), (std::vector<Entity*>{Fake(99), Fake(53), Fake(43), Fake(23), Fake(13), Fake(3)}));
    EXPECT_EQ(filled.list.items.front(), Fake(99));
    for (const int n : {3, 13, 23, 43, 53}) filled.list.Erase(filled.links[n]);
    filled.list.Erase(link);
    EXPECT_TRUE(filled.list.Empty());
    EXPECT_EQ(filled.list.items.begin(), filled.list.items.end());
}

// While a walk runs the array keeps its places, whatever the callee takes out or adds.
TEST(EntityListTest, AWalkSurvivesErasuresAndSkipsWhatJoinsDuringIt)
{
    Filled filled(40);
    std::vector<Entity*> visited;
    EntityList::Link late;
    {
        EntityList::Walk walk(filled.list);
        while (walk.Next())
        {
            visited.push_back(walk.Current());
            if (walk.Current() != Fake(39)) continue;
            // The callee erases itself, the next one and most of the rest, and adds one.
            walk.EraseCurrent();
            EXPECT_TRUE(walk.Gone());
            for (int n = 0; n < 39; ++n)
                if (n % 4 != 0) filled.list.Erase(filled.links[n]);
            filled.list.PushFront(Fake(77), late);
        }
    }
    std::vector<Entity*> expected{Fake(39)};
    for (int n = 36; n >= 0; n -= 4) expected.push_back(Fake(n));
    EXPECT_EQ(visited, expected);

    // After the walk the list squeezes; every link still names its own entity.
    filled.list.Erase(filled.links[36]);
    filled.list.Erase(late);
    expected.assign(1, Fake(32));
    for (int n = 28; n >= 0; n -= 4) expected.push_back(Fake(n));
    EXPECT_EQ(Listed(filled.list), expected);
    for (int n = 32; n >= 0; n -= 4) filled.list.Erase(filled.links[n]);
    EXPECT_TRUE(filled.list.Empty());
}

// An entity that moves from one list to another (a new octree node) during a walk of
// the first is neither visited twice there nor lost from the second.
TEST(EntityListTest, AnEntityMovedToAnotherListDuringAWalk)
{
    Filled from(3);
    EntityList to;
    std::vector<Entity*> visited;
    {
        EntityList::Walk walk(from.list);
        while (walk.Next())
        {
            visited.push_back(walk.Current());
            if (walk.Current() != Fake(1)) continue;
            from.list.Erase(from.links[1]);
            to.PushFront(Fake(1), from.links[1]);
        }
    }
    EXPECT_EQ(visited, (std::vector<Entity*>{Fake(2), Fake(1), Fake(0)}));
    EXPECT_EQ(Listed(from.list), (std::vector<Entity*>{Fake(2), Fake(0)}));
    to.Erase(from.links[1]);
    EXPECT_TRUE(to.Empty());
}

// By index the list answers as a walk from its front would, whatever joined or left since
// the last answer, its own entity included, and whether or not a walk keeps the holes.
TEST(EntityListTest, ByIndexTheListAnswersAsAWalkFromTheFront)
{
    std::mt19937 random(5);
    EntityList list;
    std::vector<std::unique_ptr<EntityList::Link>> links;
    std::vector<Entity*> listed;
    int made = 0;
    // Fake(n) was pushed with the link links[n].
    const auto linkof = [&](Entity* entity) -> EntityList::Link& {
        return *links[reinterpret_cast<std::uintptr_t>(entity) / 64 - 1];
    };
    const auto push = [&] {
        links.push_back(std::make_unique<EntityList::Link>());
        list.PushFront(Fake(made++), *links.back());
    };
    for (int n = 0; n < 200; ++n) push();
    std::unique_ptr<EntityList::Walk> walk;
    for (int round = 0; round < 400; ++round)
    {
        listed = Listed(list);
        const int count = static_cast<int>(listed.size());
        ASSERT_EQ(count, static_cast<int>(list.Size()));
        const int index = count > 0 ? static_cast<int>(random() % count) : 0;
        switch (random() % 6)
        {
        case 0: push(); break;
        // The entity the list answered last leaves, or any other.
        case 1:
            if (count > 0) list.Erase(linkof(list.At(index)));
            break;
        case 2: list.Erase(*links[random() % links.size()]); break;
        case 3: walk = random() % 2 ? std::make_unique<EntityList::Walk>(list) : nullptr; break;
        default:
            // A run of neighbours, up or down.
            for (int i = index, step = random() % 2 ? 1 : -1; i >= 0 && i < count && i != index + 20 * step; i += step)
                ASSERT_EQ(list.At(i), listed[static_cast<size_t>(i)]) << "round " << round << ", index " << i;
        }
    }
    walk.reset();
}
