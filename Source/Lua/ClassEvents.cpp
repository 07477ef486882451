#include "Lua/ClassEvents.h"

#include "Lua/ClassTables.h"

// The lookups read the tables directly: the events run on every field access and method
// call of every script, and each step through the stack interface costs as much as the
// lookup it wraps.
extern "C"
{
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"
}

namespace VeltraneLua
{
    namespace
    {
        // Upvalues of every event: the event it replaces, then its own key names.
        const int Replaced = 1;
        const int FirstKey = 2;

        // Whether Lua would read the name at the index as a number, as the runtime asks
        // before anything else; a name that starts with a letter other than those of
        // "inf" and "nan" never is, and needs no conversion attempt.
        bool NumericName(lua_State* L, const int index)
        {
            const char first = *lua_tostring(L, index);
            const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
            if (letter && first != 'i' && first != 'I' && first != 'n' && first != 'N') return false;
            return lua_isnumber(L, index) != 0;
        }

        // The object at index 1 and a plain name at index 2: the case the events serve.
        bool NamedObject(lua_State* L)
        {
            return ttisuserdata(L->base) && ttisstring(L->base + 1) && !NumericName(L, 2);
        }

        TString* OwnKey(lua_State* L) { return rawtsvalue(&clvalue(L->ci->func)->c.upvalue[FirstKey - 1]); }

        void Push(lua_State* L, const TValue* value)
        {
            setobj2s(L, L->top, value);
            ++L->top;
        }

        // The event this one replaces, called with the operands as they came.
        int Fallback(lua_State* L, const int operands, const int results)
        {
            lua_settop(L, operands);
            lua_pushvalue(L, lua_upvalueindex(Replaced));
            lua_insert(L, 1);
            lua_call(L, operands, results);
            return results;
        }

        // Calls the function with the first `arguments` values of the stack as its
        // arguments and keeps `results` results (0 or 1). A native function without
        // upvalues runs in place, on a stack that holds exactly its arguments, as a call
        // would give it.
        int Call(lua_State* L, const TValue* function, const int arguments, const int results)
        {
            const Closure* const closure = clvalue(function);
            if (!closure->c.isC || closure->c.nupvalues > 0)
            {
                lua_settop(L, arguments);
                Push(L, function);
                lua_insert(L, 1);
                lua_call(L, arguments, results);
                return results;
            }
            const lua_CFunction native = closure->c.f;
            lua_settop(L, arguments);
            const int given = native(L);
            if (results == 0) return 0;
            // Only the first result counts, as for a call that keeps one.
            if (given == 0) lua_pushnil(L);
            else if (given > 1) lua_settop(L, lua_gettop(L) - given + 1);
            return 1;
        }

        // Reading a name of an object: a script value stored on the object, then for each
        // class from the object's own to its root an entry of the class table, then a
        // field getter of the class.
        int Index(lua_State* L)
        {
            lua_settop(L, 2);
            // An object with script values of its own keeps them in its environment.
            if (!NamedObject(L) || uvalue(L->base)->env != hvalue(registry(L))) return Fallback(L, 2, 1);
            TString* const name = rawtsvalue(L->base + 1);
            TString* const getters = OwnKey(L);
            for (Table* table = uvalue(L->base)->metatable; table; table = table->metatable)
            {
                const TValue* const entry = luaH_getstr(table, name);
                if (!ttisnil(entry))
                {
                    Push(L, entry);
                    return 1;
                }
                const TValue* const fields = luaH_getstr(table, getters);
                if (!ttistable(fields)) continue;
                const TValue* const getter = luaH_getstr(hvalue(fields), name);
                if (ttisfunction(getter) && clvalue(getter)->c.isC) return Call(L, getter, 2, 1);
                // An array field: the runtime builds its proxy.
                if (ttistable(getter)) return Fallback(L, 2, 1);
            }
            lua_pushnil(L);
            return 1;
        }

        // Writing a name of an object: the field setter of the first class from the
        // object's own to its root that has one; a name no class sets is the runtime's
        // to store as a script value.
        int NewIndex(lua_State* L)
        {
            lua_settop(L, 3);
            if (!NamedObject(L)) return Fallback(L, 3, 0);
            TString* const name = rawtsvalue(L->base + 1);
            TString* const setters = OwnKey(L);
            for (Table* table = uvalue(L->base)->metatable; table; table = table->metatable)
            {
                const TValue* const fields = luaH_getstr(table, setters);
                if (!ttistable(fields)) continue;
                const TValue* const setter = luaH_getstr(hvalue(fields), name);
                if (!ttisfunction(setter) || !clvalue(setter)->c.isC) continue;
                // A setter takes the object and the value.
                lua_remove(L, 2);
                return Call(L, setter, 2, 0);
            }
            return Fallback(L, 3, 0);
        }

        // An operator: the entry under its key in the left operand's class or a base.
        int Operator(lua_State* L)
        {
            lua_settop(L, 2);
            if (!ttisuserdata(L->base)) return Fallback(L, 2, 1);
            TString* const key = OwnKey(L);
            for (Table* table = uvalue(L->base)->metatable; table; table = table->metatable)
            {
                const TValue* const entry = luaH_getstr(table, key);
                if (ttisfunction(entry)) return Call(L, entry, 2, 1);
            }
            return Fallback(L, 2, 1);
        }

        struct Event
        {
            const char* name;
            lua_CFunction function;
            const char* key;
        };

        const Event Events[] = {
            {"__index", Index, ".get"},
            {"__newindex", NewIndex, ".set"},
            {"__add", Operator, ".add"},
            {"__sub", Operator, ".sub"},
            {"__mul", Operator, ".mul"},
            {"__div", Operator, ".div"},
        };

        void ReplaceEvents(lua_State* L)
        {
            for (const Event& event : Events)
            {
                lua_pushstring(L, event.key);
                ClassTables::Wrap(L, event.name, event.function, 1);
            }
        }
    }

    void ClassEvents::Install(lua_State* L) { ClassTables::ForEach(L, ReplaceEvents); }
}
