#include "Lua/ClassEvents.h"

#include <cstddef>
#include <cstdint>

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
            const char first = *svalue(L->base + (index - 1));
            const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
            if (letter && first != 'i' && first != 'I' && first != 'n' && first != 'N') return false;
            return lua_isnumber(L, index) != 0;
        }

        // The object at index 1 and a plain name at index 2: the case the events serve.
        bool NamedObject(lua_State* L)
        {
            return ttisuserdata(L->base) && ttisstring(L->base + 1) && !NumericName(L, 2);
        }

        // The upvalues sit after the closure's header, a trailing array declared with one place.
        TString* OwnKey(lua_State* L) { return rawtsvalue(clvalue(L->ci->func)->c.upvalue + (FirstKey - 1)); }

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

        // What a name of an object stands for through its classes: the entry of a class
        // table, an accessor of a fields table (a native getter or setter), nothing, or
        // something only the runtime's event handles (an array field).
        enum class Found { Nothing, Entry, Accessor, Other };

        struct Resolution
        {
            Found found = Found::Nothing;
            TValue value;
        };

        // Resolutions are kept, keyed by the object's metatable, the name and the key of
        // the fields tables, each with every table its walk read. Lua sets one bit of a
        // table's flags that it never uses itself when it makes the table, and clears all
        // flags on every write of a key; a kept walk is therefore still right while each
        // of its tables has that bit and the chain of classes is the same. A table found
        // written gets the bit again only with a new generation, which drops every kept
        // walk, since others may have read it too.
        const lu_byte Unchanged = 0x80;
        const int MaxDepth = 8;

        struct Walk
        {
            const Table* metatable = nullptr;
            const TString* name = nullptr;
            const TString* fieldskey = nullptr;
            unsigned generation = 0;
            int depth = 0;
            Table* classes[MaxDepth];
            // The fields table read at each depth, null where none was read.
            Table* fields[MaxDepth];
            Resolution resolution;
        };

        const std::size_t Walks = 1024;
        Walk walks[Walks];
        unsigned generation = 1;

        Walk& Slot(const Table* metatable, const TString* name, const TString* fieldskey)
        {
            std::uintptr_t key = reinterpret_cast<std::uintptr_t>(metatable) ^ (reinterpret_cast<std::uintptr_t>(name) * 31) ^
                (reinterpret_cast<std::uintptr_t>(fieldskey) * 17);
            key ^= key >> 11;
            return walks[(key >> 3) & (Walks - 1)];
        }

        bool Unwritten(const Table* table) { return !table || (table->flags & Unchanged); }

        bool StillRight(const Walk& walk)
        {
            if (walk.generation != generation) return false;
            for (int i = 0; i < walk.depth; ++i)
            {
                if (!Unwritten(walk.classes[i]) || !Unwritten(walk.fields[i])) return false;
                const Table* const next = i + 1 < walk.depth ? walk.classes[i + 1] : nullptr;
                // The walk ended at the root unless it found something.
                if (next || walk.resolution.found == Found::Nothing)
                {
                    if (walk.classes[i]->metatable != next) return false;
                }
            }
            return true;
        }

        void Keep(Walk& walk)
        {
            bool written = false;
            for (int i = 0; i < walk.depth; ++i) written = written || !Unwritten(walk.classes[i]) || !Unwritten(walk.fields[i]);
            if (written) ++generation;
            for (int i = 0; i < walk.depth; ++i)
            {
                walk.classes[i]->flags |= Unchanged;
                if (walk.fields[i]) walk.fields[i]->flags |= Unchanged;
            }
            walk.generation = generation;
        }

        // The runtime's walk: for each class from the object's own to its root, an entry
        // of the class table (when entries count), then an accessor in its fields table.
        Resolution Resolve(Table* metatable, TString* name, TString* fieldskey, const bool entries)
        {
            Walk& walk = Slot(metatable, name, fieldskey);
            if (walk.metatable == metatable && walk.name == name && walk.fieldskey == fieldskey && StillRight(walk))
                return walk.resolution;
            walk.metatable = metatable;
            walk.name = name;
            walk.fieldskey = fieldskey;
            walk.depth = 0;
            walk.resolution = Resolution();
            bool keep = true;
            for (Table* table = metatable; table; table = table->metatable)
            {
                if (walk.depth == MaxDepth) keep = false;
                const int depth = keep ? walk.depth++ : 0;
                walk.classes[depth] = table;
                walk.fields[depth] = nullptr;
                if (entries)
                {
                    const TValue* const entry = luaH_getstr(table, name);
                    if (!ttisnil(entry))
                    {
                        walk.resolution.found = Found::Entry;
                        walk.resolution.value = *entry;
                        break;
                    }
                }
                const TValue* const fields = luaH_getstr(table, fieldskey);
                if (!ttistable(fields)) continue;
                walk.fields[depth] = hvalue(fields);
                const TValue* const accessor = luaH_getstr(hvalue(fields), name);
                if (ttisfunction(accessor) && clvalue(accessor)->c.isC)
                {
                    walk.resolution.found = Found::Accessor;
                    walk.resolution.value = *accessor;
                    break;
                }
                if (ttistable(accessor))
                {
                    walk.resolution.found = Found::Other;
                    break;
                }
            }
            if (keep) Keep(walk);
            else walk.metatable = nullptr;
            return walk.resolution;
        }

        // Reading a name of an object: a script value stored on the object, then for each
        // class from the object's own to its root an entry of the class table, then a
        // field getter of the class.
        int Index(lua_State* L)
        {
            lua_settop(L, 2);
            // An object with script values of its own keeps them in its environment.
            if (!NamedObject(L) || uvalue(L->base)->env != hvalue(registry(L))) return Fallback(L, 2, 1);
            const Resolution resolution = Resolve(uvalue(L->base)->metatable, rawtsvalue(L->base + 1), OwnKey(L), true);
            switch (resolution.found)
            {
            case Found::Entry: Push(L, &resolution.value); return 1;
            case Found::Accessor: return Call(L, &resolution.value, 2, 1);
            case Found::Other: return Fallback(L, 2, 1);
            case Found::Nothing: break;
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
            const Resolution resolution = Resolve(uvalue(L->base)->metatable, rawtsvalue(L->base + 1), OwnKey(L), false);
            if (resolution.found != Found::Accessor) return Fallback(L, 3, 0);
            // A setter takes the object and the value.
            lua_remove(L, 2);
            return Call(L, &resolution.value, 2, 0);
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
