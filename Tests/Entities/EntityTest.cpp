/*
 * Checks the core behaviour of entities through the Pivot kind, inside a fresh scene. It covers
 * joining the current world and its work lists, physics bodies, the parent/child tree and its
 * reference counts, and moves and turns in local and global space. It also covers matrix locking,
 * bounding boxes, octree placement and view ranges, hiding, renderable counts, key values, hooks
 * and point conversions. Fatal misuses run in a child process, so their exit status and printed
 * error can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Fixtures/SceneFixture.h"
#include "Math/Transform.h"
#include "Support/Fatal.h"
#include "World/OctreeNode.h"

using namespace Veltrane;
using VeltraneTest::Contains;
using VeltraneTest::ExpectNear;
using VeltraneTest::SceneTest;

class EntityTest : public SceneTest
{
};

// The physics driver is current only while the two pivots are created. Each still has its body
// afterwards, so the body is made at construction.
TEST_F(EntityTest, ConstructionJoinsTheCurrentWorldAndQueuesItsPlacement)
{
    VeltraneTest::TestPhysicsDriver physics;
    PhysicsDriver::SetCurrent(&physics);
    Pivot* const first = Pivot::Create();
    Pivot* const second = Pivot::Create();
    PhysicsDriver::SetCurrent(nullptr);

    // New entities go to the front of the entity list and of each work list, so the later pivot
    // comes first and the earlier one is at index 1.
    EXPECT_EQ(world->entities.items.front(), second);
    EXPECT_EQ(world->GetEntity(1), first);
    for (EntityList* const list : {&world->updateworldentities, &world->updatephysicsentities,
                                   &world->postrenderentities, &world->octreequeue})
        EXPECT_EQ(list->items.front(), second);
    EXPECT_TRUE(second->octreequeued);
    EXPECT_EQ(second->world, world);
    ASSERT_NE(second->body, nullptr);
    EXPECT_EQ(second->body->entity, second);
    EXPECT_EQ(static_cast<VeltraneTest::TestBody*>(second->body)->collisiontype, 1);
    EXPECT_EQ(second->GetClass(), Object::PivotClass);
    EXPECT_EQ(second->GetClassName(), "Pivot");
    first->Release();
    second->Release();
    // Releasing both entities empties the world, the octree queue and the update list together.
    EXPECT_EQ(world->CountEntities(), 0);
    EXPECT_TRUE(world->octreequeue.Empty());
    EXPECT_TRUE(world->updateworldentities.Empty());
}

// With no current world, the entity joins no list and gets no body. Its update flag still reads
// true, and moving it or updating its octree node places it nowhere.
TEST_F(EntityTest, WithoutAWorldAnEntityIsOnNoListAndHasNoBody)
{
    World::SetCurrent(nullptr);
    Pivot* const pivot = Pivot::Create();
    EXPECT_EQ(pivot->world, nullptr);
    EXPECT_EQ(pivot->body, nullptr);
    EXPECT_FALSE(pivot->octreequeued);
    EXPECT_TRUE(pivot->inupdateworldlist);
    pivot->SetPosition(1, 2, 3);
    pivot->UpdateOctreeNode(true);
    EXPECT_EQ(pivot->octreenode, nullptr);
    EXPECT_EQ(world->CountEntities(), 0);
    pivot->Release();
}

// Children are indexed from the last one attached, so b is at 0 and a at 1.
TEST_F(EntityTest, ChildrenCountFromTheLastAttachedAndSurviveTheirParentWhenHeld)
{
    Pivot* const parent = At(10, 0, 0);
    Pivot* const a = Pivot::Create(parent);
    Pivot* const b = Pivot::Create(parent);
    EXPECT_EQ(parent->GetChild(0), b);
    EXPECT_EQ(parent->GetChild(1), a);
    ExpectNear(a->GetPosition(true), Vec3(10, 0, 0));

    a->SetParent(parent, false);  // already its parent: nothing at all
    EXPECT_EQ(parent->GetChild(1), a);

    // The extra reference lets a survive its parent's release. Detached, it keeps its global
    // position (10,0,0), which now is also its local position.
    a->AddRef();
    parent->Release();  // releases both children once: b dies, a was held
    EXPECT_EQ(a->GetParent(), nullptr);
    ExpectNear(a->GetPosition(true), Vec3(10, 0, 0));
    ExpectNear(a->GetPosition(false), Vec3(10, 0, 0));
    EXPECT_EQ(world->CountEntities(), 1);
    a->Release();
}

// FindChild looks through the newest child's subtree before older children. So it finds the
// grandchild under branch before it tries later.
TEST_F(EntityTest, FreeDeletesWhateverTheCountAndFindChildSearchesDepthFirst)
{
    Pivot* const root = Pivot::Create();
    Pivot* const later = Pivot::Create(root);
    Pivot* const branch = Pivot::Create(root);
    Pivot* const grandchild = Pivot::Create(branch);
    later->SetKeyValue("name", "target");
    grandchild->SetKeyValue("name", "target");
    EXPECT_EQ(root->FindChild("target"), grandchild);  // branch is the newer child, searched first
    EXPECT_EQ(root->FindChild("none"), nullptr);

    // Free deletes root and its whole subtree even though root holds two extra references.
    root->AddRef();
    root->AddRef();
    root->Free();
    EXPECT_EQ(world->CountEntities(), 0);
}

// Each case must end its child process with status 1 and print its line. The second case parents
// an entity under its own grandchild, and the last asks for a renderable count below zero.
TEST_F(EntityTest, ParentingFaultsAndCountErrorsAreFatal)
{
    const std::function<void()> cases[] = {
        [] {
            Pivot* const pivot = Pivot::Create();
            pivot->SetParent(pivot);
        },
        [] {
            Pivot* const top = Pivot::Create();
            Pivot* const grandchild = Pivot::Create(Pivot::Create(top));
            top->SetParent(grandchild);
        },
        [] { Pivot::Create()->GetChild(0); },
        [] { Pivot::Create(Pivot::Create())->GetParent()->GetChild(-1); },
        [] { Pivot::Create()->IncrementRenderableEntityCount(-1); },
    };
    const std::string texts[] = {"Cannot parent an entity to itself.", "Cannot parent an entity to its own descendant.",
                                 "Child index out of range.", "Child index out of range.",
                                 "Renderable entity count error."};
    for (int i = 0; i < 5; ++i)
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild(cases[i]);
        EXPECT_EQ(outcome.status, 1) << i;
        EXPECT_NE(outcome.output.find("Error: " + texts[i] + "\n"), std::string::npos) << outcome.output;
    }
}

// With scale 3, a global move of 2 along z adds 2, but a local move of 2 adds 2 × 3 = 6, so z goes
// from 2 to 8.
TEST_F(EntityTest, MovesTurnsAndPositionsFollowTheirSpaces)
{
    Pivot* const pivot = Pivot::Create();
    pivot->SetScale(3);
    pivot->Move(0, 0, 2, true);
    ExpectNear(pivot->GetPosition(true), Vec3(0, 0, 2));
    pivot->Move(0, 0, 2, false);
    ExpectNear(pivot->GetPosition(true), Vec3(0, 0, 8));

    Pivot* const parent = At(10, 0, 0);
    Pivot* const child = Pivot::Create(parent);
    // The parent is at (10,0,0), so a global x of 1 is stored as a local x of 1 − 10 = −9.
    child->SetPosition(1, 2, 3, true);
    ExpectNear(child->position, Vec3(-9, 2, 3));
    ExpectNear(child->GetPosition(true), Vec3(1, 2, 3));

    // A global rotation of 370 degrees gives the same turn as 10 degrees. A local set stores 370
    // as given.
    pivot->SetRotation(0, 370, 0, true);
    EXPECT_NEAR(pivot->GetQuaternion().Dot(Quat(Vec3(0, 10, 0))), 1, 1e-4f);
    pivot->SetRotation(0, 370, 0, false);
    EXPECT_EQ(pivot->rotation.y, 370);

    const Quat q(Vec3(30, 0, 0));
    // Setting a local quaternion leaves the stored Euler y at 370, while the quaternion read back
    // matches q.
    pivot->SetQuaternion(q, false);
    EXPECT_EQ(pivot->GetRotation(false).y, 370);
    EXPECT_EQ(pivot->GetQuaternion(false).Dot(q), q.Dot(q));

    // With the same last three arguments, aligning to +z gives no rotation and aligning to +x
    // turns 90 degrees about y.
    pivot->AlignToVector(0, 0, 1, 2, 1, 0);
    ExpectNear(pivot->GetRotation(true), Vec3(0, 0, 0));
    pivot->AlignToVector(1, 0, 0, 2, 1, 0);
    EXPECT_NEAR(pivot->GetRotation(true).y, 90, 1e-3f);

    pivot->Translate(1, 0, 0, true);
    EXPECT_NEAR(pivot->GetPosition(true).x, 1, 1e-5f);
    pivot->Release();
    parent->Release();
}

// The octree update and world update clear the queue flags first. After that, zero moves and turns
// leave both flags unset, while a real turn queues a placement.
TEST_F(EntityTest, ZeroMovesAndTurnsQueueNothing)
{
    Pivot* const pivot = Pivot::Create();
    world->UpdateOctree();
    world->Update();
    pivot->Move(0, 0, 0, true);
    pivot->Turn(0, 0, 0, false);
    EXPECT_FALSE(pivot->octreequeued);
    EXPECT_FALSE(pivot->navigationqueued);
    pivot->Turn(0, 90, 0, false);
    EXPECT_TRUE(pivot->octreequeued);
    pivot->Release();
}

// While the matrix is locked, SetPosition changes only the local position. The global position
// follows at UnlockMatrix.
TEST_F(EntityTest, TheMatrixLockDefersTheGlobalMatrix)
{
    Pivot* const pivot = Pivot::Create();
    pivot->LockMatrix();
    pivot->SetPosition(5, 0, 0);
    EXPECT_EQ(pivot->position, Vec3(5, 0, 0));
    EXPECT_EQ(pivot->GetPosition(true), Vec3(0, 0, 0));
    pivot->UnlockMatrix();
    EXPECT_EQ(pivot->GetPosition(true), Vec3(5, 0, 0));
    pivot->Release();
}

// Descendants without mass follow the top, at any depth, along with their global box. The child
// with mass 1 stays at the origin.
TEST_F(EntityTest, OnlyMasslessDescendantsFollowAtEveryDepth)
{
    Pivot* const top = Pivot::Create();
    Pivot* const child = Pivot::Create(top);
    Pivot* const grandchild = Pivot::Create(child);
    Pivot* const heavy = Pivot::Create(top);
    heavy->mass = 1;
    top->SetPosition(4, 0, 0);
    ExpectNear(grandchild->GetPosition(true), Vec3(4, 0, 0));
    ExpectNear(grandchild->GetAABB(Entity::GlobalAABB).center, Vec3(4, 0, 0));
    ExpectNear(heavy->GetPosition(true), Vec3(0, 0, 0));
    top->Release();
}

// Parenting with false keeps the local transform, so the pivot's box and body move to the parent's
// (100,0,0). Its octree node is cleared until the queue is processed.
TEST_F(EntityTest, ParentingKeepingTheLocalTransformMovesBoxBodyAndPlacement)
{
    VeltraneTest::TestPhysicsDriver physics;
    PhysicsDriver::SetCurrent(&physics);
    Pivot* const parent = At(100, 0, 0);
    Pivot* const pivot = Pivot::Create();
    PhysicsDriver::SetCurrent(nullptr);
    pivot->SetPickMode(Entity::SpherePick);
    world->UpdateOctree();
    pivot->SetParent(parent, false);
    ExpectNear(pivot->GetAABB().center, Vec3(100, 0, 0));
    ExpectNear(static_cast<VeltraneTest::TestBody*>(pivot->body)->matrix.GetTranslation(), Vec3(100, 0, 0));
    EXPECT_EQ(pivot->octreenode, nullptr);

    // Without a parent, the unchanged local position (0,0,0) becomes its global one, and the next
    // octree update places it there.
    pivot->SetParent(nullptr, false);  // back at the top, at its local place
    world->UpdateOctree();
    ASSERT_NE(pivot->octreenode, nullptr);
    EXPECT_TRUE(pivot->octreenode->aabb.IntersectsPoint(Vec3(0, 0, 0), 0));
    pivot->Release();
    parent->Release();
}

// A new pivot has an empty local box. Sphere picking with radius 2 gives a cube of ±2 and a radius
// of 2.
TEST_F(EntityTest, BoxesFollowThePickModeAndTheChildren)
{
    Pivot* const pivot = Pivot::Create();
    EXPECT_EQ(pivot->GetAABB(Entity::LocalAABB).size, Vec3(0, 0, 0));
    pivot->SetPickRadius(2);
    pivot->SetPickMode(Entity::SpherePick);
    const AABB local = pivot->GetAABB(Entity::LocalAABB);
    EXPECT_EQ(local.min, Vec3(-2, -2, -2));
    EXPECT_EQ(local.max, Vec3(2, 2, 2));
    EXPECT_EQ(local.radius, 2);

    Pivot* const child = Pivot::Create(pivot);
    Pivot* const grandchild = Pivot::Create(child);
    world->UpdateOctree();
    pivot->GetAABB(Entity::RecursiveAABB);
    // Two moves of the grandchild mark each ancestor's recursive box dirty but queue one
    // placement. The recomputed box then reaches the last y of 20.
    grandchild->SetPosition(0, 10, 0);
    grandchild->SetPosition(0, 20, 0);
    EXPECT_TRUE(child->recursiveaabbdirty);
    EXPECT_TRUE(pivot->recursiveaabbdirty);
    EXPECT_EQ(world->octreequeue.Size(), 1u);
    EXPECT_EQ(pivot->GetAABB(Entity::RecursiveAABB).max.y, 20);
    pivot->Release();
}

TEST_F(EntityTest, HidingShowingAndViewRanges)
{
    Pivot* const parent = Pivot::Create();
    Pivot* const child = Pivot::Create(parent);
    world->UpdateOctree();
    ASSERT_NE(parent->octreenode, nullptr);
    // A second Hide is harmless. Hiding removes the entity from its octree node. The child counts
    // as hidden through its parent while its own flag stays false.
    parent->Hide();
    parent->Hide();
    EXPECT_EQ(parent->octreenode, nullptr);
    EXPECT_TRUE(child->Hidden());
    EXPECT_FALSE(child->hidden);
    parent->Show();
    EXPECT_FALSE(parent->Hidden());
    EXPECT_EQ(world->octreequeue.Size(), 1u);

    Pivot* const unplaced = Pivot::Create();
    // An entity not yet placed stays unplaced when its range changes. The values 5 and −1 are
    // outside the range lists and leave the reading unchanged.
    unplaced->SetViewRange(Entity::NearViewRange);
    EXPECT_EQ(unplaced->octreenode, nullptr);
    EXPECT_EQ(unplaced->GetViewRange(), 0);
    unplaced->SetViewRange(5);  // past the lists: ignored
    unplaced->SetViewRange(-1);
    EXPECT_EQ(unplaced->GetViewRange(), 0);

    world->UpdateOctree();
    OctreeNode* const node = parent->octreenode;
    // An entity that is already placed keeps its node and moves from list 3 to list 4 of that
    // node.
    parent->SetViewRange(Entity::InfiniteViewRange);
    EXPECT_EQ(parent->octreenode, node);
    EXPECT_TRUE(Contains(node->entities[4], parent));
    EXPECT_FALSE(Contains(node->entities[3], parent));

    // An increment of 0 leaves even a negative count alone without a fatal error. The count is put
    // back to 0 before the release.
    child->renderableentitycount = -2;
    child->IncrementRenderableEntityCount(0);
    EXPECT_EQ(child->renderableentitycount, -2);
    child->renderableentitycount = 0;
    parent->Release();
    unplaced->Release();
}

TEST_F(EntityTest, RenderableCountsMoveWithTheSubtree)
{
    Pivot* const a = Pivot::Create();
    Pivot* const b = Pivot::Create();
    Pivot* const child = Pivot::Create(a);
    // An entity's renderable count moves with it to its new parent, so a drops to 0 and b rises to
    // 2.
    child->IncrementRenderableEntityCount(2);
    EXPECT_EQ(a->renderableentitycount, 2);
    child->SetParent(b);
    EXPECT_EQ(a->renderableentitycount, 0);
    EXPECT_EQ(b->renderableentitycount, 2);
    a->Release();
    b->Release();
}

TEST_F(EntityTest, KeyValuesAndDebugText)
{
    Pivot* const pivot = Pivot::Create();
    // Keys set in the order b, c, a list with c first and a at index 2, which is neither insertion
    // order nor ascending order. An empty key is ignored, and an index out of range gives an empty
    // string.
    for (const char* key : {"b", "c", "a"}) pivot->SetKeyValue(key, "x");
    pivot->SetKeyValue("", "ignored");
    EXPECT_EQ(pivot->CountKeys(), 3);
    EXPECT_EQ(pivot->GetKeyName(0), "c");
    EXPECT_EQ(pivot->GetKeyName(2), "a");
    EXPECT_EQ(pivot->GetKeyName(3), "");
    EXPECT_EQ(pivot->GetKeyName(-1), "");
    // Setting an empty value removes the key, so the lookup falls back to its default.
    pivot->SetKeyValue("a", "");
    EXPECT_EQ(pivot->GetKeyValue("a", "none"), "none");
    pivot->ClearKeys();
    EXPECT_EQ(pivot->CountKeys(), 0);

    const std::string text = pivot->Debug();
    // Debug text starts with the object's address and ends with a null parent and an empty child
    // list.
    EXPECT_EQ(text.rfind("{0xhexaddress=" + Object::GetAddress(pivot) + ",position=", 0), 0u);
    const std::string tail = "parent=0x00000000,kids={}}";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    pivot->Release();
}

TEST_F(EntityTest, HooksOfTheWorkListsBringAnEntityBack)
{
    Pivot* const pivot = Pivot::Create();
    // After one update and render, the pivot with nothing to do is off both lists.
    world->Update();
    world->Render();
    EXPECT_FALSE(pivot->inupdateworldlist);
    EXPECT_FALSE(pivot->inpostrenderlist);
    // A draw hook does not bring it back, but the update-world and update-physics hooks return it
    // to their lists. With a hook it stays there through the next Update.
    pivot->AddHook(Entity::DrawHook, [](Object*) {});
    EXPECT_FALSE(pivot->inupdateworldlist);
    pivot->AddHook(Entity::UpdateWorldHook, [](Object*) {});
    pivot->AddHook(Entity::UpdatePhysicsHook, [](Object*) {});
    EXPECT_TRUE(pivot->inupdateworldlist);
    EXPECT_TRUE(pivot->inupdatephysicslist);
    EXPECT_TRUE(Contains(world->updateworldentities, pivot));
    world->Update();
    EXPECT_TRUE(pivot->inupdateworldlist);
    pivot->Release();
}

TEST_F(EntityTest, EntityConversionsUseTheGlobalMatrices)
{
    // The pivot sits at z 5 and is turned 90 degrees about y. A point taken out of its space and
    // back in comes back unchanged.
    Pivot* const pivot = At(0, 0, 5);
    pivot->SetRotation(0, 90, 0);
    const Vec3 world_point = TFormPoint(0, 0, 1, pivot, nullptr);
    ExpectNear(TFormPoint(world_point, nullptr, pivot), Vec3(0, 0, 1));
    ExpectNear(TFormVector(0, 0, 1, nullptr, nullptr), Vec3(0, 0, 1));
    ExpectNear(Transform::Point(Vec3(0, 0, 0), pivot, nullptr), Vec3(0, 0, 5));
    // The entity at (3,4,5) is 3 along x and 4 along y from (0,0,5), so the distance is 5.
    // Clearing the world also deletes that unreleased entity.
    EXPECT_NEAR(pivot->GetDistanceToEntity(At(3, 4, 5)), 5, 1e-5f);
    world->Clear(true);
}
