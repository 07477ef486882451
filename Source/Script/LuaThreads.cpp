#include "Script/LuaThreads.h"

// The list of every collectable object is the only place that knows each coroutine.
extern "C"
{
#include "lstate.h"
}

namespace Veltrane
{
    void LuaThreads::SetHook(lua_State* L, Hook hook, const int mask)
    {
        for (GCObject* object = G(L)->rootgc; object; object = object->gch.next)
        {
            if (object->gch.tt == LUA_TTHREAD) lua_sethook(gco2th(object), hook, mask, 0);
        }
    }
}
