#include "Script/LuaThreads.h"

#include "Script/BoundObjects.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

// The list of every collectable object is the only place that knows each coroutine.
extern "C"
{
#include "lstate.h"
}

namespace Veltrane
{
    namespace
    {
        // Lua's own resume and wrap, but for the state the engine works on.
        const char* const StatusNames[] = {"running", "suspended", "normal", "dead"};
        enum Status { Running, Suspended, Normal, Dead };

        Status StatusOf(lua_State* L, lua_State* co)
        {
            if (L == co) return Running;
            switch (lua_status(co))
            {
            case LUA_YIELD: return Suspended;
            case 0:
            {
                lua_Debug ar;
                if (lua_getstack(co, 0, &ar) > 0) return Normal;
                return lua_gettop(co) == 0 ? Dead : Suspended;
            }
            default: return Dead;
            }
        }

        // The count of results moved onto L, or -1 with the error value on top.
        int Resume(lua_State* L, lua_State* co, const int arguments)
        {
            const Status status = StatusOf(L, co);
            if (!lua_checkstack(co, arguments)) luaL_error(L, "too many arguments to resume");
            if (status != Suspended)
            {
                lua_pushfstring(L, "cannot resume %s coroutine", StatusNames[status]);
                return -1;
            }
            lua_xmove(L, co, arguments);
            lua_setlevel(L, co);
            // lua_resume catches whatever the coroutine raises, so the resumer comes back
            // on every way out.
            lua_State* const resumer = Interpreter::L;
            Interpreter::L = co;
            const int result = lua_resume(co, arguments);
            Interpreter::L = resumer;
            if (result == 0 || result == LUA_YIELD)
            {
                const int count = lua_gettop(co);
                if (!lua_checkstack(L, count + 1)) luaL_error(L, "too many results to resume");
                lua_xmove(co, L, count);
                return count;
            }
            lua_xmove(co, L, 1);
            return -1;
        }

        int CoroutineResume(lua_State* L)
        {
            lua_State* const co = lua_tothread(L, 1);
            luaL_argcheck(L, co, 1, "coroutine expected");
            const int count = Resume(L, co, lua_gettop(L) - 1);
            if (count < 0)
            {
                lua_pushboolean(L, 0);
                lua_insert(L, -2);
                return 2;
            }
            lua_pushboolean(L, 1);
            lua_insert(L, -(count + 1));
            return count + 1;
        }

        int RunWrapped(lua_State* L)
        {
            lua_State* const co = lua_tothread(L, lua_upvalueindex(1));
            const int count = Resume(L, co, lua_gettop(L));
            if (count >= 0) return count;
            if (lua_isstring(L, -1))
            {
                luaL_where(L, 1);
                lua_insert(L, -2);
                lua_concat(L, 2);
            }
            return lua_error(L);
        }

        int CoroutineWrap(lua_State* L)
        {
            lua_State* const co = lua_newthread(L);
            luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
            lua_pushvalue(L, 1);
            lua_xmove(L, co, 1);
            lua_pushcclosure(L, RunWrapped, 1);
            return 1;
        }
    }

    namespace
    {
        // Each coroutine's own hook (a game's debug.sethook) while another stands in for
        // it, kept by the coroutine itself as a key of a table of weak keys: a coroutine
        // collected meanwhile takes its entry along, and one made later where it stood
        // never finds it.
        const char* const LentHooks = "veltrane.lenthooks";

        struct OwnHook
        {
            LuaThreads::Hook hook;
            int mask;
            int count;
        };

        // The hook lent to every coroutine, and its mask, while one is.
        LuaThreads::Hook lenthook = nullptr;
        int lentmask = 0;

        void PushThread(lua_State* L, lua_State* thread)
        {
            setthvalue(L, L->top, thread);
            ++L->top;
        }

        // Keeps the coroutine's hook as its own in the table of lent hooks at the index,
        // and lends it the hook.
        void Lend(lua_State* L, lua_State* thread, const int lent, const LuaThreads::Hook hook, const int mask)
        {
            const LuaThreads::Hook own = lua_gethook(thread);
            if (own == hook) return;
            PushThread(L, thread);
            if (own)
            {
                OwnHook* const kept = static_cast<OwnHook*>(lua_newuserdata(L, sizeof(OwnHook)));
                *kept = {own, lua_gethookmask(thread), lua_gethookcount(thread)};
            }
            else
            {
                lua_pushnil(L);
            }
            lua_rawset(L, lent);
            lua_sethook(thread, hook, mask, 0);
        }

        // Gives the coroutine back the hook the table of lent hooks at the index keeps
        // as its own.
        void GiveBack(lua_State* L, lua_State* thread, const int lent)
        {
            PushThread(L, thread);
            lua_rawget(L, lent);
            const OwnHook* const own = static_cast<const OwnHook*>(lua_touserdata(L, -1));
            if (own) lua_sethook(thread, own->hook, own->mask, own->count);
            else lua_sethook(thread, nullptr, 0, 0);
            lua_pop(L, 1);
        }

        // Calls visit on every coroutine of the state with the table of lent hooks at
        // the given index. Nothing is collected meanwhile, so the walk stays on the list.
        template <typename Visit>
        void EachThread(lua_State* L, const Visit& visit)
        {
            if (!lua_checkstack(L, 4)) return;
            const Interpreter::CollectorPause pause(L);
            BoundObjects::PushWeakTable(L, LentHooks, "k");
            const int lent = lua_gettop(L);
            for (GCObject* object = G(L)->rootgc; object; object = object->gch.next)
            {
                if (object->gch.tt == LUA_TTHREAD) visit(gco2th(object), lent);
            }
            lua_settop(L, lent - 1);
        }

        void LendAgain(lua_State* L, lua_State* thread)
        {
            BoundObjects::PushWeakTable(L, LentHooks, "k");
            Lend(L, thread, lua_gettop(L), lenthook, lentmask);
            lua_pop(L, 1);
        }

        // Lua's debug.sethook or debug.gethook, its upvalue, on a coroutine that has a
        // hook lent: the coroutine's own hook stands in place while the function runs,
        // and whatever hook it then has is kept as its own. So a game that sets, clears
        // or reads its hook while a hook is lent works on its own, which waits.
        int OnOwnHook(lua_State* L)
        {
            const lua_CFunction function = lua_tocfunction(L, lua_upvalueindex(1));
            lua_State* const thread = lua_isthread(L, 1) ? lua_tothread(L, 1) : L;
            if (!lenthook || lua_gethook(thread) != lenthook) return function(L);
            luaL_checkstack(L, 4, "hooks");
            BoundObjects::PushWeakTable(L, LentHooks, "k");
            GiveBack(L, thread, lua_gettop(L));
            lua_pop(L, 1);
            int results = 0;
            try
            {
                results = function(L);
            }
            catch (...)
            {
                LendAgain(L, thread);
                throw;
            }
            LendAgain(L, thread);
            return results;
        }
    }

    void LuaThreads::Install(lua_State* L)
    {
        lua_getglobal(L, "coroutine");
        if (lua_istable(L, -1))
        {
            lua_pushcfunction(L, CoroutineResume);
            lua_setfield(L, -2, "resume");
            lua_pushcfunction(L, CoroutineWrap);
            lua_setfield(L, -2, "wrap");
        }
        lua_pop(L, 1);
        lua_getglobal(L, "debug");
        if (lua_istable(L, -1))
        {
            for (const char* const name : {"sethook", "gethook"})
            {
                lua_getfield(L, -1, name);
                if (!lua_iscfunction(L, -1))
                {
                    lua_pop(L, 1);
                    continue;
                }
                lua_pushcclosure(L, OnOwnHook, 1);
                lua_setfield(L, -2, name);
            }
        }
        lua_pop(L, 1);
    }

    void LuaThreads::LendHook(lua_State* L, Hook hook, const int mask)
    {
        lenthook = hook;
        lentmask = mask;
        EachThread(L, [L, hook, mask](lua_State* thread, const int lent) { Lend(L, thread, lent, hook, mask); });
    }

    void LuaThreads::ReturnHooks(lua_State* L, Hook hook)
    {
        lenthook = nullptr;
        EachThread(L, [L, hook](lua_State* thread, const int lent) {
            // A hook set meanwhile other than through the debug library stays.
            if (lua_gethook(thread) == hook) GiveBack(L, thread, lent);
        });
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, LentHooks);
    }
}
