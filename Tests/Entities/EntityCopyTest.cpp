/*
 * Checks that Copy and Instance duplicate an entity's base settings, children and script
 * components. Each test builds entities in the SceneTest world, duplicates them, compares the
 * duplicate with the source, and releases everything it made.
 */
#include <gtest/gtest.h>

#include "Components/Component.h"
#include "Fixtures/SceneFixture.h"
#include "Graphics/Material.h"
#include "Script/Interpreter.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

namespace
{
    class EntityCopyTest : public SceneTest
    {
    };
}

TEST_F(EntityCopyTest, CopiesCarryTheBaseSettingsButNotIntensitiesOrPicking)
{
    Pivot* const parent = At(5, 0, 0);
    Pivot* const source = Pivot::Create(parent);
    source->SetPosition(1, 2, 3);
    source->SetColor(0.5f, 0.5f, 0.5f, 1, COLOR_SPECULAR);
    source->SetIntensity(3);
    source->SetKeyValue("name", "door");
    source->SetPickMode(Entity::SpherePick);
    source->navigationmode = true;
    source->mass = 2;
    for (const int mode : {0, 1})
    {
        // Mode 1 goes through Copy and mode 0 through Instance, both passed false, so both paths
        // must meet the same expectations.
        Entity* const copy = mode == 1 ? source->Copy(false) : source->Instance(false);
        // The duplicate starts with no parent, even though the source has one.
        EXPECT_EQ(copy->GetParent(), nullptr);
        EXPECT_EQ(copy->GetPosition(true), source->GetPosition(true));
        EXPECT_EQ(copy->position, Vec3(1, 2, 3));
        EXPECT_EQ(copy->GetColor(COLOR_SPECULAR), source->GetColor(COLOR_SPECULAR));
        // Intensity goes back to 1 and pick mode to 0, while colour, key values, navigation mode,
        // mass and box carry over.
        EXPECT_EQ(copy->GetIntensity(), 1);
        EXPECT_EQ(copy->GetKeyValue("name"), "door");
        EXPECT_EQ(copy->GetPickMode(), 0);
        EXPECT_TRUE(copy->navigationmode);
        EXPECT_EQ(copy->GetMass(), 2);
        EXPECT_EQ(copy->GetAABB().max, source->GetAABB().max);
        copy->Release();
    }
    parent->Release();
}

TEST_F(EntityCopyTest, ChildrenAreDuplicatedInReverseAndOnlyThoseThereAtTheStart)
{
    Pivot* const source = Pivot::Create();
    Pivot* const a = Pivot::Create(source);
    a->SetKeyValue("name", "a");
    Pivot::Create(source)->SetKeyValue("name", "b");
    Entity* const copy = source->Copy();
    ASSERT_EQ(copy->CountChildren(), 2);
    EXPECT_EQ(copy->GetChild(0)->GetKeyValue("name"), "a");
    EXPECT_EQ(copy->GetChild(1)->GetKeyValue("name"), "b");

    // Into its own subtree: each child present at the start once.
    source->CopyKids(a, 1);
    // a started with no children and gets one copy each of a and b; the copy of a placed under a
    // is not copied again.
    EXPECT_EQ(a->CountChildren(), 2);
    source->CopyKids(source, 0);
    // Source holds a and b, then gains one copy of each, giving 4.
    EXPECT_EQ(source->CountChildren(), 4);
    copy->Release();
    source->Release();
    // Zero entities remain, so releasing a root also releases every copy made under it.
    EXPECT_EQ(world->CountEntities(), 0);
}

TEST_F(EntityCopyTest, ACopyGetsNewInstancesOfTheSameScripts)
{
    const VeltraneTest::GameFolder game;
    const VeltraneTest::WorkingFolder working(game.path);
    Interpreter::RegisterInterface = nullptr;
    Interpreter::Reset();
    game.Write("Scripts/Door.lua", "Script.open = false\n");
    game.Write("Scripts/Lamp.lua", "function Script:Draw() end\n");
    Pivot* const source = Pivot::Create();
    Component* const door = source->AddComponent("Scripts/Door.lua");
    door->SetBool("open", true);
    source->AddComponent("Scripts/Lamp.lua");
    Entity* const copy = source->Copy();
    ASSERT_EQ(copy->components.size(), 2u);
    // The lookup by "door" finds the component made from Scripts/Door.lua.
    Component* const copied = copy->GetComponent("door");
    EXPECT_NE(copied, door);
    // The copy's component is a new object that shares the source's base.
    EXPECT_EQ(copied->base, door->base);
    // The copy is expected to be renderable, and Lamp.lua defines a Draw function.
    EXPECT_TRUE(copy->renderable);
    copy->Release();
    source->Release();
    // The interpreter is reset again so that later tests do not see these scripts.
    Interpreter::Reset();
}
