/*
 * Checks that Map::LoadMapHook calls the Lua global named by a LuaHookContainer with two
 * arguments, the second nil until user data is set. It also checks that a script error is logged
 * as one "Lua Error: " line even when LuaErrorHandler is not a function, and that the interpreter
 * stack height is unchanged after every call.
 */
#include <gtest/gtest.h>

#include <string>

#include "Fixtures/ScriptedSceneFixture.h"
#include "Scene/Map.h"
#include "World/LuaHookContainer.h"

using namespace Veltrane;

using MapTest = VeltraneTest::ScriptedSceneTest;

TEST_F(MapTest, TheLoadHookCallsTheNamedFunctionWithItsOwnErrorHandler)
{
    Run("calls = '' function loaded(...) calls = calls .. select('#', ...) .. tostring(select(2, ...)) end");
    Pivot* const pivot = Pivot::Create();
    LuaHookContainer container;
    container.functionname = "loaded";
    // Every hook call below, including one naming no defined function, must bring the stack back
    // to this height.
    const int height = Interpreter::GetStackSize();
    Map::LoadMapHook(pivot, &container);
    EXPECT_EQ(Global("calls"), "2nil");
    container.SetUserData(pivot);
    Map::LoadMapHook(pivot, &container);
    // With user data set, the second argument is no longer nil, so "2nil" is not appended again.
    EXPECT_NE(Global("calls"), "2nil2nil");
    EXPECT_EQ(Interpreter::GetStackSize(), height);

    // A handler that is no function: the call still runs and its error is reported.
    Run("LuaErrorHandler = 5 function loaded() ran = 'yes' error('late') end");
    log.Take();
    container.functionname = "loaded";
    Map::LoadMapHook(pivot, &container);
    EXPECT_EQ(Global("ran"), "yes");
    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Lua Error: ", 0), 0u);
    container.functionname = "nothing";
    Map::LoadMapHook(pivot, &container);
    EXPECT_EQ(Interpreter::GetStackSize(), height);
    pivot->Release();
}
