#pragma once

struct lua_State;
struct lua_Debug;

namespace Veltrane
{
    // Coroutines of the interpreter's state. The engine works on the state that runs the
    // script calling it: a coroutine's own stack when a coroutine calls, so that what the
    // engine pushes makes room on that stack, an error it raises is caught where that
    // script catches it, and a call the engine makes into scripts runs on it (a yield
    // there is refused as across any C call). The coroutine library's resume and wrap are
    // therefore the interpreter's own: they point `Interpreter::L` at the coroutine while
    // it runs and back at its resumer when it yields, returns or fails, so no engine code
    // keeps a coroutine's state past the resume that ran it.
    class LuaThreads
    {
    public:
        typedef void (*Hook)(lua_State* L, lua_Debug* ar);

        // Replaces coroutine.resume and coroutine.wrap in a new state, and debug.sethook
        // and debug.gethook, which work on a coroutine's own hook while one is lent.
        static void Install(lua_State* L);

        // Lua 5.1 keeps one hook per coroutine, and a new coroutine takes its creator's.
        // Setting the hook of every coroutine of a state makes a change reach the code that
        // already runs, each coroutine at its next event. A coroutine's own hook waits
        // meanwhile, set, cleared and read by the game as if it were in place, and is back
        // when the lent one is returned.
        static void LendHook(lua_State* L, Hook hook, const int mask);
        static void ReturnHooks(lua_State* L, Hook hook);
    };
}
