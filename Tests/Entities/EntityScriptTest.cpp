/*
 * Checks how Lua script files become components of entities. The fixture writes scripts into a
 * game folder, entities load them with AddComponent, and CallFunction or an emitted Event runs
 * their methods. Each script records what ran in Lua globals, which the tests read back through
 * Global. Each test starts with the fixture's fresh world and interpreter, so those globals start
 * unset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/Component.h"
#include "Fixtures/ScriptedSceneFixture.h"
#include "Foundation/Event.h"
#include "Foundation/String.h"
#include "Script/Interpreter.h"

using namespace Veltrane;
using VeltraneTest::Contains;

namespace
{
    // Scripts of a game folder on entities of a fresh world.
    class EntityScriptTest : public VeltraneTest::ScriptedSceneTest
    {
    protected:
        // The base SetUp has to run first, because the world, the interpreter and the game folder
        // must exist before any file is written into it.
        void SetUp() override
        {
            ScriptedSceneTest::SetUp();
            // Door and Lamp both define Open and append to the same string, so the order of the
            // calls can be read from the result.
            game.Write("Scripts/Door.lua", "function Script:Open(a, b) calls = (calls or '') .. 'door' .. tostring(a) .. tostring(b) end\n"
                                           "function Script:Draw(camera) draws = (draws or 0) + 1 end\n");
            game.Write("Scripts/Lamp.lua", "function Script:DrawEach() each = (each or 0) + 1 end\n"
                                           "function Script:Open(a, b) calls = (calls or '') .. 'lamp' end\n"
                                           "function Script:OnKeyDown(key, b) keys = (keys or '') .. key .. ',' .. b end\n");
            // This file's lower-cased name is the same key as Door's, which is what the duplicate
            // check in the first test needs.
            game.Write("Other/door.lua", "");
            game.Write("Scripts/Plain.lua", "function Script:Start() started = true end\n");
        }
    };
}

// A component's key is its lower-cased file name without folder or extension. Asking by the full
// path finds nothing.
TEST_F(EntityScriptTest, ComponentsAreKeyedByTheirLowerCasedFileName)
{
    Pivot* const pivot = Pivot::Create();
    Component* const door = pivot->AddComponent("Scripts/Door.lua");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(pivot->GetComponent("Door"), door);
    EXPECT_EQ(pivot->GetComponent("Scripts/Door.lua"), nullptr);
    // Take empties the log, so the next Take holds only the lines of the rejected add. The error
    // is the second of its three lines.
    log.Take();
    EXPECT_EQ(pivot->AddComponent("Other/door.lua"), nullptr);
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Error: Script class name \"door\" is already a global.");
    EXPECT_EQ(pivot->GetComponent("door"), door);
    // A file that does not exist gives null and adds nothing, so the entity keeps its one
    // component, which holds one reference.
    EXPECT_EQ(pivot->AddComponent("Scripts/None.lua"), nullptr);
    EXPECT_EQ(pivot->components.size(), 1u);
    EXPECT_EQ(door->GetRefCount(), 1);

    // The instance knows its entity.
    door->PushInstance();
    // PushInstance leaves values on the stack and getfield adds one more. The pop of three clears
    // them all, so later tests start with an empty stack.
    lua_getfield(Interpreter::L, -1, "entity");
    EXPECT_EQ(lua_touserdata(Interpreter::L, -1), pivot);
    lua_pop(Interpreter::L, 3);

    // Ten references held elsewhere do not end the game.
    for (int i = 0; i < 9; ++i) door->AddRef();
    EXPECT_TRUE(pivot->CallFunction("Open", nullptr));
    for (int i = 0; i < 9; ++i) door->Release();

    // Releasing the entity deletes its script exactly once, and logs the lower-cased full path of
    // the file.
    log.Take();
    pivot->Release();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Deleting script \"" + String::Lower(game / "Scripts/Door.lua") + "\""}));
}

// Components run in the order of their keys, so "door" runs before "lamp" even though Lamp was
// added first: Door appends door12 and Lamp appends lamp.
TEST_F(EntityScriptTest, CallsGoToEveryComponentInKeyOrder)
{
    Pivot* const pivot = Pivot::Create();
    pivot->AddComponent("Scripts/Lamp.lua");
    pivot->AddComponent("Scripts/Door.lua");
    EXPECT_TRUE(pivot->CallFunction("Open", 1, 2));
    EXPECT_EQ(Global("calls"), "door12lamp");
    EXPECT_TRUE(pivot->CallFunction("Draw", pivot));
    // Only Door defines Draw, so one call runs one method.
    EXPECT_EQ(Global("draws"), "1");
    // CallFunction returns false when no component defines the name. This holds for a hook name
    // too, and for an entity with no components.
    EXPECT_FALSE(pivot->CallFunction("Missing", nullptr));
    EXPECT_FALSE(pivot->CallFunction(Entity::UpdateMatrixHook, nullptr));
    EXPECT_FALSE(Pivot::Create()->CallFunction("Draw", nullptr));

    // The key event reaches Lamp's OnKeyDown with 65 as key and 0 as its second argument.
    Event(Event::KeyDown, nullptr, 65).Emit();
    EXPECT_EQ(Global("keys"), "65,0");
    pivot->Release();
}

// Plain defines no drawing method, so it does not make the entity renderable. Lamp and Door each
// define one, yet the counts of the entity and its parent rise only once.
TEST_F(EntityScriptTest, ADrawingComponentMakesTheEntityRenderableOnce)
{
    Pivot* const parent = Pivot::Create();
    Pivot* const pivot = Pivot::Create(parent);
    pivot->AddComponent("Scripts/Plain.lua");
    EXPECT_FALSE(pivot->renderable);
    pivot->AddComponent("Scripts/Lamp.lua");
    pivot->AddComponent("Scripts/Door.lua");
    EXPECT_TRUE(pivot->renderable);
    EXPECT_EQ(pivot->renderableentitycount, 1);
    EXPECT_EQ(parent->renderableentitycount, 1);
    parent->Release();
}

// After one Update and Render, a pivot with nothing to do has left the update-world and
// post-render lists. The test also removes it from the physics list by hand.
TEST_F(EntityScriptTest, AComponentBringsTheEntityBackToTheUpdateListsOnly)
{
    Pivot* const pivot = Pivot::Create();
    world->Update();
    world->Render();
    EXPECT_FALSE(Contains(world->updateworldentities, pivot));
    EXPECT_FALSE(Contains(world->postrenderentities, pivot));
    pivot->inupdatephysicslist = false;
    world->updatephysicsentities.Erase(pivot->updatephysicslink);

    game.Write("Scripts/Mover.lua", "function Script:UpdateWorld() updates = (updates or 0) + 1 end\n"
                                    "function Script:PostRender() renders = true end\n");
    // The script defines both UpdateWorld and PostRender, but adding it puts the entity back on
    // the two update lists only. So the two updates run and the render never does.
    pivot->AddComponent("Scripts/Mover.lua");
    EXPECT_TRUE(Contains(world->updateworldentities, pivot));
    EXPECT_TRUE(Contains(world->updatephysicsentities, pivot));
    EXPECT_FALSE(Contains(world->postrenderentities, pivot));
    world->Update();
    world->Update();
    world->Render();
    EXPECT_EQ(Global("updates"), "2");
    EXPECT_EQ(Global("renders"), "nil");
    pivot->Release();
}

// A's Go frees the entity while components are still being walked. B then never runs, A's Delete
// does run, and no entity or component-table entry remains.
TEST_F(EntityScriptTest, AScriptThatFreesItsEntityEndsTheWalk)
{
    Pivot* const pivot = Pivot::Create();
    lua_pushlightuserdata(Interpreter::L, pivot);
    lua_setglobal(Interpreter::L, "victim");
    lua_register(Interpreter::L, "free", [](lua_State* L) {
        static_cast<Entity*>(lua_touserdata(L, 1))->Free();
        return 0;
    });
    game.Write("Scripts/A.lua", "function Script:Go() free(victim) order = 'a' end\n"
                                "function Script:Delete() deleted = true end\n");
    game.Write("Scripts/B.lua", "function Script:Go() order = order .. 'b' end\n");
    pivot->AddComponent("Scripts/A.lua");
    pivot->AddComponent("Scripts/B.lua");
    EXPECT_TRUE(pivot->CallFunction("Go", nullptr));
    EXPECT_EQ(Global("order"), "a");
    EXPECT_EQ(Global("deleted"), "true");
    EXPECT_EQ(world->CountEntities(), 0);
    // On an empty table lua_next pushes nothing and returns 0, so the single pop removes the table
    // itself.
    lua_getglobal(Interpreter::L, "componenttable");
    lua_pushnil(Interpreter::L);
    EXPECT_EQ(lua_next(Interpreter::L, -2), 0);
    lua_pop(Interpreter::L, 1);
}
