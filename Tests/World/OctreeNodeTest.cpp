/*
 * Tests an octree node's search for the deepest node that holds a box or a point, its per-kind
 * entity counts as entities go in and out, the box walk over a world's octree, and where an entity
 * outside the world's bounds is placed. Children counts the non-null children of a node.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Fixtures/SceneFixture.h"
#include "World/OctreeNode.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

class OctreeNodeTest : public SceneTest
{
protected:
    static int Children(OctreeNode* node)
    {
        int count = 0;
        for (OctreeNode* const child : node->children) count += child != nullptr;
        return count;
    }
};

TEST_F(OctreeNodeTest, BoxesFindTheDeepestNodeThatHoldsThem)
{
    // The root spans 0 to 8 at level 2. Its level-1 children span 4 units each, and their level-0
    // children span 2.
    OctreeNode* const root = OctreeNode::Create(AABB(0, 0, 0, 8, 8, 8), 2);
    EXPECT_EQ(root->FindNode(AABB(3, 3, 3, 5, 5, 5)), root);  // straddles the middle
    EXPECT_EQ(root->FindNode(AABB(-1, -1, -1, 9, 9, 9)), root);  // larger than the tree
    // The two searches that stayed at the root still made all eight of its children.
    EXPECT_EQ(Children(root), 8);

    // A box from 7.2 to 7.8 goes through child 7 (4 to 8), then that child's upper corner (6 to
    // 8), and ends at level 0.
    OctreeNode* const deep = root->FindNode(AABB(7.2f, 7.2f, 7.2f, 7.8f, 7.8f, 7.8f));
    EXPECT_EQ(deep->level, 0);
    EXPECT_EQ(deep->aabb.min, Vec3(6, 6, 6));
    EXPECT_EQ(deep->aabb.max, Vec3(8, 8, 8));
    EXPECT_EQ(deep->parent->index.x, 1);
    EXPECT_EQ(Children(root->children[7]), 8);  // the siblings tried on the way stay
    // A level-0 node has no children to pass the box to, so it holds the box itself.
    EXPECT_EQ(deep->FindNode(AABB(6.5f, 6.5f, 6.5f, 7, 7, 7)), deep);
    // The point (1, 1, 1) ends in the lowest-corner leaf, which spans 0 to 2.
    EXPECT_EQ(root->FindNode(Vec3(1, 1, 1))->aabb.max, Vec3(2, 2, 2));
    delete root;
}

TEST_F(OctreeNodeTest, InsertingAndRemovingRestoresEveryCount)
{
    OctreeNode* const root = OctreeNode::Create(AABB(0, 0, 0, 8, 8, 8), 2);
    // First child (1, 0, 0) of the root, then that child's child (0, 1, 1): a level-0 leaf.
    OctreeNode* const leaf = root->GetChild(1, 0, 0)->GetChild(0, 1, 1);
    auto* const light = new VeltraneTest::TestKind(Object::PointLightClass);
    auto* const plain = new VeltraneTest::TestKind;
    plain->SetViewRange(Entity::NearViewRange);
    leaf->InsertEntity(light);
    leaf->InsertEntity(plain);
    // The counts the leaf raises for the light and for the near-range entity reach the root as
    // well.
    EXPECT_EQ(root->counts[3], 1);
    EXPECT_EQ(root->counts[4], 1);
    EXPECT_EQ(root->counts[0], 1);
    EXPECT_EQ(leaf->lights.front(), light);
    EXPECT_EQ(light->octreenode, leaf);
    leaf->RemoveEntity(light);
    leaf->RemoveEntity(plain);
    // Removing both entities brings every count back to zero, at the leaf and at the root alike.
    for (OctreeNode* node : {root, leaf})
        for (const int count : node->counts) EXPECT_EQ(count, 0);
    leaf->lights.clear();
    light->Release();
    plain->Release();
    delete root;
}

TEST_F(OctreeNodeTest, TheBoxWalkSkipsInfiniteRangesAndRefreshesStaleBoxes)
{
    // The vector is static because the walk takes a capture-free callback.
    static std::vector<Entity*> found;
    found.clear();
    Pivot* const near = At(100, 104, 100);
    Pivot* const infinite = At(100, 104, 100);
    infinite->SetViewRange(Entity::InfiniteViewRange);
    world->UpdateOctree();
    // The box grows without a new placement: the walk must bring it up to date first.
    near->pickmode = Entity::SpherePick;
    // The query box lies 0.3 to 0.4 from the pivot's centre, so only the box that sphere picking
    // enlarged can meet it. The infinite-range pivot at the same spot is never returned.
    near->UpdateAABB(Entity::LocalAABB | Entity::GlobalAABB);
    world->octree->ForEachEntityInAABBDo(AABB(100.3f, 104.3f, 100.3f, 100.4f, 104.4f, 100.4f),
                                         [](Entity* e, Object*) { found.push_back(e); }, nullptr);
    EXPECT_EQ(found, std::vector<Entity*>{near});
    near->Release();
    infinite->Release();
}

TEST_F(OctreeNodeTest, AnEntityOutsideTheWorldStaysInTheRoot)
{
    Pivot* const far = Pivot::Create();
    // x 2000 lies beyond the world's ±512 bounds, so no child can hold the pivot and it stays in
    // the root.
    far->SetPosition(2000, 0, 0);
    world->UpdateOctree();
    EXPECT_EQ(far->octreenode, world->octree);
    far->Release();
}
