#pragma once

struct lua_State;

int tolua_luacommands_open(lua_State* L);

namespace Veltrane
{
    // The program's part in starting the interpreter: the interface library stands
    // above the interpreter, which reaches it only through the registration seam.
    class LuaInterface
    {
    public:
        // Makes every new Lua state register the whole programming interface.
        static void Install();
    };
}
