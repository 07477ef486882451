// Script calls against the Lua C API doing the same work: an entity's CallFunction of
// "UpdateWorld" on its one component against the raw look-ups of the error handler,
// "componenttable", the instance table and the function, and the protected call; the
// world's box walk calling a global Lua function by name against the native walk with
// a C callback. Each row is timed in rounds that run the measure and its reference back
// to back; the table gives the medians and their ratio.
#include <random>
#include <vector>

#include "BenchInterpreter.h"
#include "Components/Component.h"
#include "Entities/Pivot.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Platform/SDL/SDLWindow.h"
#include "Rounds.h"
#include "Script/LuaHeaders.h"
#include "World/World.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 7;
    const int Calls = 100000;
    const int Count = 10000;
    const int Queries = 1000;

    volatile int sink = 0;
    int found = 0;
}

int main()
{
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    VeltraneBench::StartInterpreter();
    lua_State* const L = Interpreter::L;
    VeltraneTest::WriteFile("Scripts/Mover.lua", "function Script:UpdateWorld() self.n = (self.n or 0) + 1 end\n");
    std::string visit = "visits = 0 function visit(entity, extra) visits = visits + 1 end";
    Interpreter::ExecuteString(visit);

    World* const world = World::Create();
    Pivot* const mover = Pivot::Create();
    Component* const component = mover->AddComponent("Scripts/Mover.lua");

    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-500, 500);
    for (int i = 0; i < Count; ++i)
    {
        Pivot* const pivot = Pivot::Create();
        pivot->SetPickMode(Entity::SpherePick);
        pivot->SetPosition(place(random), place(random), place(random));
    }
    world->UpdateOctree();
    std::vector<AABB> boxes(Queries);
    for (int i = 0; i < Queries; ++i)
    {
        const Vec3 c(place(random), place(random), place(random));
        boxes[i] = AABB(c - Vec3(20), c + Vec3(20));
    }

    int round = 0;
    const VeltraneBench::Row rows[] = {
        {"100,000 CallFunction(\"UpdateWorld\"), one component", "the Lua C API's look-ups and call",
         [&] {
             for (int i = 0; i < Calls; ++i) mover->CallFunction("UpdateWorld", nullptr);
         },
         [&] {
             for (int i = 0; i < Calls; ++i)
             {
                 const int top = lua_gettop(L);
                 lua_getglobal(L, "LuaErrorHandler");
                 lua_getglobal(L, "componenttable");
                 component->Push(false);
                 lua_rawget(L, -2);
                 lua_getfield(L, -1, "UpdateWorld");
                 if (lua_isfunction(L, -1))
                 {
                     lua_pushvalue(L, -2);
                     lua_pcall(L, 1, 0, top + 1);
                 }
                 lua_settop(L, top);
             }
         }},
        {"1,000 named box walks (Lua function)", "native box walks (C callback)",
         [&] {
             for (int i = 0; i < Queries; ++i) world->ForEachEntityInAABBDo(boxes[i], "visit", nullptr);
         },
         [&] {
             for (int i = 0; i < Queries; ++i)
                 world->ForEachEntityInAABBDo(boxes[i], [](Entity*, Object*) { ++found; }, nullptr);
             sink = found;
         }},
    };
    VeltraneBench::PrintRows(rows, Rounds, round);
    world->Release();
    return 0;
}
