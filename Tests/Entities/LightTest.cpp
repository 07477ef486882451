/*
 * Checks lights: point, spot and directional kinds, their ids, ranges, cone angles and boxes, and
 * the world's light lists. It also checks which models a light lights as it moves, hides and dies,
 * its single entry in octree light lists, copying, and the need for a graphics driver. Entries
 * counts a light across the whole octree, and Lights checks that the light and the entity each
 * list the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "Entities/Camera.h"
#include "Entities/DirectionalLight.h"
#include "Entities/Model.h"
#include "Entities/PointLight.h"
#include "Entities/SpotLight.h"
#include "Fixtures/SceneFixture.h"
#include "Support/Fatal.h"
#include "World/OctreeNode.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

namespace
{
    // Entries of the light in every node's light list of the tree.
    int Entries(OctreeNode* node, Entity* light)
    {
        // Entries counts the light in the node's own list and adds the counts of all children
        // recursively, so an empty tree gives 0.
        if (!node) return 0;
        int n = static_cast<int>(std::count(node->lights.begin(), node->lights.end(), light));
        for (OctreeNode* const child : node->children) n += Entries(child, light);
        return n;
    }

    bool Lights(Entity* entity, Light* light)
    {
        // The link must be recorded on both sides. A mismatch is reported even when the result is
        // false.
        const bool forward = std::count(light->litentities.items.begin(), light->litentities.items.end(), entity) == 1;
        const bool back = std::count(entity->lights.begin(), entity->lights.end(), light) == 1;
        EXPECT_EQ(forward, back);
        return forward && back;
    }
}

class LightTest : public SceneTest
{
};

TEST_F(LightTest, KindsHaveTheirIdsRangesConesBoxesAndWorldLists)
{
    struct Case
    {
        std::function<Light*()> make;
        int id;
        const char* name;
        float range;
        Vec2 cones;
        float box;
    };
    const Case cases[] = {
        {[] { return PointLight::Create(); }, Object::PointLightClass, "PointLight", 5, Vec2(0, 90), 5},
        {[] { return SpotLight::Create(); }, Object::SpotLightClass, "SpotLight", 10, Vec2(45, 35), 10},
        {[] { return DirectionalLight::Create(); }, Object::DirectionalLightClass, "DirectionalLight", 5, Vec2(0, 90),
         0},
    };
    for (const Case& c : cases)
    {
        Light* const light = c.make();
        EXPECT_EQ(light->GetClass(), c.id);
        EXPECT_EQ(light->GetClassName(), c.name);
        EXPECT_TRUE(light->islight);
        EXPECT_EQ(light->GetRange(), c.range);
        EXPECT_EQ(light->coneangles.x, c.cones.x);
        EXPECT_EQ(light->coneangles.y, c.cones.y);
        EXPECT_EQ(light->localaabb.max, Vec3(c.box, c.box, c.box)) << c.name;
        EXPECT_EQ(light->localaabb.min, Vec3(-c.box, -c.box, -c.box)) << c.name;
        EXPECT_EQ(world->lights.front(), light);
        // Only the directional kind joins the directional list, and only the other kinds start
        // with a light count of 1.
        const bool directional = c.id == Object::DirectionalLightClass;
        EXPECT_EQ(!world->directionallights.empty() && world->directionallights.front() == light, directional);
        EXPECT_EQ(light->lightcount, directional ? 0 : 1);
        // A local box of half-size b gives a sphere of radius b·√3, and the global box is the cube
        // around that sphere. For the point light, b = 5 gives about 8.66, and the directional
        // light's box is 0.
        light->UpdateAABB(Entity::LocalAABB | Entity::GlobalAABB | Entity::RecursiveAABB);
        EXPECT_EQ(light->localaabb.max.x, c.box);
        // The global box of an entity is the cube around its local box's sphere.
        EXPECT_NEAR(light->aabb.max.x, c.box * std::sqrt(3.0f), 1e-4f);
        light->Release();
        EXPECT_TRUE(world->lights.empty());
        EXPECT_TRUE(world->directionallights.empty());
    }
}

// At x 1 with range 2, the local box becomes ±2 and the global box reaches 1 + 2·√3 ≈ 4.46 around
// a center still at 1.
TEST_F(LightTest, SetRangeResizesBothBoxesAndQueuesThePlacement)
{
    PointLight* const light = PointLight::Create();
    light->SetPosition(1, 0, 0, true);
    world->UpdateOctree();
    light->SetRange(2);
    EXPECT_EQ(light->localaabb.max, Vec3(2, 2, 2));
    EXPECT_NEAR(light->aabb.max.x, 1 + 2 * std::sqrt(3.0f), 1e-4f);
    EXPECT_NEAR(light->aabb.center.x, 1, 1e-5f);
    EXPECT_TRUE(light->octreequeued);
    light->Release();
}

TEST_F(LightTest, OnlyModelsInRangeAreLitAsTheLightMovesAwayAndBack)
{
    Model* const model = Model::Box();
    Pivot* const holder = Pivot::Create();
    Model* const child = Model::Box(holder);
    holder->SetPosition(2, 0, 0, true);
    Pivot* const pivot = Pivot::Create();
    Camera* const camera = Camera::Create();
    // A light in the range, reaching neither model.
    SpotLight* const other = SpotLight::Create();
    other->SetRange(0.1f);
    other->SetPosition(0, 4, 0, true);
    // The point light at the origin with its default range of 5 reaches the model at 0 and the
    // child at x 2. Pivots, cameras, lights and the holder are never lit, so exactly two entries
    // result.
    PointLight* const light = PointLight::Create();
    light->SetPosition(0, 0, 0, true);
    EXPECT_TRUE(Lights(model, light));
    EXPECT_TRUE(Lights(child, light));
    for (Entity* const unlit : {static_cast<Entity*>(pivot), static_cast<Entity*>(camera), static_cast<Entity*>(other),
                                static_cast<Entity*>(holder)})
        EXPECT_EQ(std::count(light->litentities.items.begin(), light->litentities.items.end(), unlit), 0);
    EXPECT_EQ(light->litentities.Size(), 2u);

    // At x 100 both models are out of range and both lists empty. At x 0.5 the model is lit again.
    light->SetPosition(100, 0, 0, true);
    EXPECT_TRUE(light->litentities.Empty());
    EXPECT_TRUE(model->lights.empty());
    light->SetPosition(0.5f, 0, 0, true);
    EXPECT_TRUE(Lights(model, light));

    // A lit model that dies leaves the light's list; a hidden light lights nothing.
    model->Release();
    EXPECT_EQ(light->litentities.Size(), 1u);
    light->Hide();
    EXPECT_TRUE(light->litentities.Empty());
    EXPECT_TRUE(child->lights.empty());
    light->Show();
    EXPECT_TRUE(Lights(child, light));
    // Releasing the light clears it from the lists of the entities it lit.
    light->Release();
    EXPECT_TRUE(child->lights.empty());
    for (Entity* const e : {static_cast<Entity*>(holder), static_cast<Entity*>(pivot), static_cast<Entity*>(camera),
                            static_cast<Entity*>(other)})
        e->Release();
}

// The light stays in exactly one node's light list through a view range change and a move. Hiding
// removes that entry after the next octree update, and Show puts it back.
TEST_F(LightTest, ALightKeepsOneEntryInItsNodesLightList)
{
    PointLight* const light = PointLight::Create();
    world->UpdateOctree();
    ASSERT_NE(light->octreenode, nullptr);
    EXPECT_EQ(Entries(world->octree, light), 1);
    light->SetViewRange(Entity::NearViewRange);
    EXPECT_EQ(Entries(world->octree, light), 1);
    light->SetPosition(300, 40, -200, true);
    world->UpdateOctree();
    EXPECT_EQ(Entries(world->octree, light), 1);
    // In its new node the light is first in the light list.
    EXPECT_EQ(light->octreenode->lights.front(), light);
    light->Hide();
    world->UpdateOctree();
    EXPECT_EQ(Entries(world->octree, light), 0);
    light->Show();
    world->UpdateOctree();
    EXPECT_EQ(Entries(world->octree, light), 1);
    SpotLight* const spot = SpotLight::Create();
    spot->SetPosition(1, 0, 0, true);
    world->UpdateOctree();
    EXPECT_EQ(Entries(world->octree, spot), 1);
    // After release neither light appears anywhere in the tree. Entries only compares pointers, so
    // it can search for them.
    light->Release();
    spot->Release();
    EXPECT_EQ(Entries(world->octree, light), 0);
    EXPECT_EQ(Entries(world->octree, spot), 0);
}

TEST_F(LightTest, CopiesKeepTheRangeAndConesWithTheirBoxes)
{
    SpotLight* const light = SpotLight::Create();
    light->SetRange(3);
    light->SetConeAngles(20, 10);
    Pivot* const kid = Pivot::Create(light);
    // Both Copy and Instance keep range, cone angles and the resized box. The child pivot is taken
    // along only when recursive is true.
    for (const bool recursive : {false, true})
    {
        for (Entity* const copy : {light->Copy(recursive), light->Instance(recursive)})
        {
            SpotLight* const spot = dynamic_cast<SpotLight*>(copy);
            ASSERT_NE(spot, nullptr);
            EXPECT_EQ(spot->GetRange(), 3);
            EXPECT_EQ(spot->GetConeAngles().x, 20);
            EXPECT_EQ(spot->GetConeAngles().y, 10);
            EXPECT_EQ(spot->localaabb.max, Vec3(3, 3, 3));
            EXPECT_EQ(spot->CountChildren(), recursive ? 1 : 0);
            copy->Release();
        }
    }
    // Copies of the other two kinds keep their class.
    for (Light* const source : {static_cast<Light*>(PointLight::Create()), static_cast<Light*>(DirectionalLight::Create())})
    {
        Entity* const copy = source->Copy(false);
        EXPECT_EQ(copy->GetClass(), source->GetClass());
        copy->Release();
        source->Release();
    }
    (void)kid;
    light->Release();
}

TEST_F(LightTest, APointLightNeedsAGraphicsDriver)
{
    // With no current graphics driver and no backend, creating a point light ends the child
    // process with an assertion failure.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] {
        GraphicsDriver::SetCurrent(nullptr);
        GraphicsDriver::Backend = nullptr;
        PointLight::Create();
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("Error: Assert failed.\n"), std::string::npos) << outcome.output;
}
