/*
 * Checks the drawing side of entities: colour and intensity slots, material reference counts, draw
 * hooks per frame and per camera, and which lights an entity gathers. Hooks append to a shared
 * call log that tests clear before each check. Lights are test subclasses whose class id and pick
 * radius set their kind and reach.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/Light.h"
#include "Fixtures/SceneFixture.h"
#include "Graphics/Material.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

namespace
{
    class TestLight : public Light
    {
    public:
        // Setting classid lets one subclass pose as a point, spot or directional light.
        explicit TestLight(const int id) { classid = id; }
        // Copy and Instance are overridden only so the class can be instantiated; these tests
        // never duplicate lights.
        Entity* Copy(const bool) override { return nullptr; }
        Entity* Instance(const bool) override { return nullptr; }
    };

    // Hook calls are logged in order, so one comparison checks both the count and the sequence.
    std::vector<std::string> calls;

    void DrawHook(Object*) { calls.push_back("draw"); }
    // The camera address is recorded so the log shows which camera a per-camera draw ran for.
    void DrawEachHook(Object*, Camera* camera) { calls.push_back("each " + Object::GetAddress(camera)); }

    // A point light (or another kind) whose box reaches `reach` around the position.
    Light* LightAt(const int kind, const Vec3& position, const float reach)
    {
        Light* const light = new TestLight(kind);
        // The count is raised so the entity is treated as a light when the octree is queried.
        light->IncrementLightCount(1);
        light->SetPickMode(Entity::SpherePick);
        // The pick sphere's radius sets how far the light's box reaches around its position.
        light->SetPickRadius(reach);
        light->SetPosition(position, true);
        return light;
    }

    class EntityDrawingTest : public SceneTest
    {
    };
}

TEST_F(EntityDrawingTest, ColoursAndIntensitiesBySlot)
{
    Pivot* const parent = Pivot::Create();
    Pivot* const child = Pivot::Create(parent);
    // The trailing true also sets the child, so the child reads back the same specular colour.
    parent->SetColor(0.1f, 0.2f, 0.3f, 0.4f, COLOR_SPECULAR, true);
    EXPECT_EQ(child->GetColor(COLOR_SPECULAR), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    parent->SetColor(Vec4(1, 0, 0, 0.5f));
    // Three components change only RGB, so the 0.5 alpha from the previous call stays; the child
    // keeps its default white because the call is not recursive.
    parent->SetColor(0, 1, 0);
    EXPECT_EQ(parent->GetColor(), Vec4(0, 1, 0, 0.5f));
    EXPECT_EQ(child->GetColor(), Vec4(1, 1, 1, 1));
    parent->SetIntensity(2, COLOR_EDIT, true);
    EXPECT_EQ(child->GetIntensity(COLOR_EDIT), 2);
    // Only the COLOR_EDIT slot changed, so the default slot still reads 1.
    EXPECT_EQ(parent->GetIntensity(), 1);
    // Out-of-range slots on either side are ignored by setters and read back as zero.
    for (const int slot : {-1, 3, 1000})
    {
        parent->SetColor(5, 5, 5, 5, slot, true);
        parent->SetIntensity(5, slot, true);
        EXPECT_EQ(parent->GetColor(slot), Vec4(0, 0, 0, 0));
        EXPECT_EQ(parent->GetIntensity(slot), 0);
    }
    parent->SetSelected(true);
    EXPECT_TRUE(parent->GetSelected());
    EXPECT_EQ(parent->GetVelocity(true), Vec3(0, 0, 0));
    EXPECT_FALSE(parent->Active());
    parent->Release();
}

TEST_F(EntityDrawingTest, MaterialsAreCountedOncePerEntity)
{
    Material* const material = GraphicsDriver::GetCurrent()->CreateMaterial();
    Pivot* const parent = Pivot::Create();
    Pivot::Create(parent);
    Pivot::Create(parent);
    parent->SetMaterial(material, true);
    // The count is 4: one reference from creation plus one each for the parent and its two
    // children.
    EXPECT_EQ(material->GetRefCount(), 4);
    parent->SetMaterial(nullptr);
    EXPECT_EQ(parent->GetMaterial(), nullptr);
    // Clearing the parent alone drops only its own reference, leaving 3.
    EXPECT_EQ(material->GetRefCount(), 3);

    // Held by the entity alone, set again: it must survive the swap.
    Pivot* const alone = Pivot::Create();
    alone->SetMaterial(material);
    parent->Release();
    material->Release();
    // After the parent and its children are released and the creation reference is dropped, alone
    // holds the only reference.
    EXPECT_EQ(material->GetRefCount(), 1);
    // Setting a material that is already set must not release the last reference before taking it
    // again.
    alone->SetMaterial(material);
    EXPECT_EQ(alone->GetMaterial(), material);
    EXPECT_EQ(material->GetRefCount(), 1);
    // Copying onto itself must leave the count unchanged.
    alone->CopyTo(alone, 1);
    EXPECT_EQ(material->GetRefCount(), 1);
    alone->Release();
}

TEST_F(EntityDrawingTest, DrawRunsOncePerFrameAndDrawEachForEveryCamera)
{
    Camera* const first = Camera::Create();
    Camera* const second = Camera::Create();
    Pivot* const pivot = Pivot::Create();
    Pivot* const shown = Pivot::Create(pivot);
    Pivot* const hidden = Pivot::Create(pivot);
    Pivot::Create(pivot);  // renders nothing
    pivot->AddHook(Entity::DrawHook, DrawHook);
    for (Entity* const entity : {shown, hidden})
    {
        // DrawEachHook takes a camera as well as the object, so it is cast through a plain
        // function pointer to the hook type.
        entity->AddHook(Entity::DrawEachHook, reinterpret_cast<Object::Hook>(reinterpret_cast<void (*)()>(DrawEachHook)));
        entity->IncrementRenderableEntityCount(1);
    }
    hidden->Hide();
    calls.clear();
    // A render starts a new frame, after which the draw hook may run once.
    world->Render();
    pivot->Draw(first, true, false);
    pivot->Draw(second, false, false);
    // Across both draws in this frame the log holds one draw and one per-camera call for the first
    // camera; the hidden child and the child with no renderable count add nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"draw", "each " + Object::GetAddress(first)}));
    world->Render();
    calls.clear();
    pivot->Draw(second, true, false);
    // In the next frame the draw hook runs again, with the per-camera call now for the second
    // camera.
    EXPECT_EQ(calls, (std::vector<std::string>{"draw", "each " + Object::GetAddress(second)}));
    pivot->Release();
    first->Release();
    second->Release();
}

TEST_F(EntityDrawingTest, LitEntitiesFindTheLightsWhoseBoxesTheyMeetNearestFirst)
{
    Light* const near = LightAt(Object::PointLightClass, Vec3(1, 0, 0), 1);
    Light* const far = LightAt(Object::SpotLightClass, Vec3(0, 0, 3), 2.5f);
    // The directional light reaches the entity but is still left out of the gathered lights.
    Light* const directional = LightAt(Object::DirectionalLightClass, Vec3(0, 0, 0), 10);
    Light* const away = LightAt(Object::PointLightClass, Vec3(50, 0, 0), 1);
    Pivot* const holder = Pivot::Create();
    Light* const nested = LightAt(Object::PointLightClass, Vec3(-1.5f, 0, 0), 1.2f);
    nested->SetParent(holder);
    Pivot* const pivot = Pivot::Create();
    pivot->SetPickMode(Entity::SpherePick);
    pivot->lit = true;
    // The octree is updated before drawing so that the light query can find the new lights.
    world->UpdateOctree();
    pivot->Draw(nullptr, false, false);
    EXPECT_FALSE(pivot->lightingdirty);
    // The three lights are near (distance 1), nested (distance 1.5) and far (distance 3); away is
    // beyond reach, and nested is found through its parent.
    ASSERT_EQ(pivot->lights.size(), 3u);
    EXPECT_TRUE(pivot->lightsunsorted);
    pivot->SortLights();
    EXPECT_EQ(pivot->lights.front(), near);
    EXPECT_EQ(pivot->lights.back(), far);
    EXPECT_FLOAT_EQ(far->sortdistance, 3);
    // The link runs both ways: each gathered light also lists the entity it lights.
    EXPECT_EQ(near->litentities.items.front(), pivot);
    EXPECT_EQ(nested->litentities.Size(), 1u);
    EXPECT_TRUE(away->litentities.Empty());
    EXPECT_TRUE(directional->litentities.Empty());

    // At equal distances the higher address goes first, whichever way round.
    near->sortdistance = nested->sortdistance = 1;
    // std::max on the two pointers picks the one with the higher address.
    Light* const high = std::max(near, nested);
    Light* const low = std::min(near, nested);
    EXPECT_TRUE(Entity::CompareLights(high, low));
    EXPECT_FALSE(Entity::CompareLights(low, high));

    pivot->Release();
    // Releasing the entity removes it from every light's list.
    EXPECT_TRUE(near->litentities.Empty());
    EXPECT_TRUE(nested->litentities.Empty());
    for (Entity* const entity : std::vector<Entity*>{near, far, directional, away, holder}) entity->Release();
}
