#pragma once

struct lua_State;
struct lua_Debug;

namespace Veltrane
{
    // Lua 5.1 keeps one hook per coroutine, and a new coroutine takes its creator's.
    // Setting the hook of every coroutine of a state makes a change reach the code that
    // already runs, each coroutine at its next event.
    class LuaThreads
    {
    public:
        typedef void (*Hook)(lua_State* L, lua_Debug* ar);

        static void SetHook(lua_State* L, Hook hook, const int mask);
    };
}
