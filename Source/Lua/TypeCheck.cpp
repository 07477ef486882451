#include "Lua/TypeCheck.h"

#include <cstdint>

namespace VeltraneLua
{
    namespace
    {
        struct Answer
        {
            const void* metatable = nullptr;
            const char* type = nullptr;
            unsigned generation = 0;
            bool passes = false;
        };

        // Direct-mapped: a collision only costs the runtime's own check.
        const std::size_t Slots = 512;
        Answer answers[Slots];
        unsigned generation = 1;

        Answer& Slot(const void* metatable, const char* type)
        {
            std::uintptr_t key = reinterpret_cast<std::uintptr_t>(metatable) ^ (reinterpret_cast<std::uintptr_t>(type) * 31);
            key ^= key >> 9;
            return answers[(key >> 3) & (Slots - 1)];
        }

        void Refuse(const int index, const char* type, tolua_Error* error)
        {
            error->index = index;
            error->array = 0;
            error->type = type;
        }
    }

    int TypeCheck::IsUserType(lua_State* L, const int index, const char* type, const int def, tolua_Error* error)
    {
        if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return tolua_isusertype(L, index, type, def, error);
        const void* const metatable = lua_topointer(L, -1);
        lua_pop(L, 1);
        Answer& answer = Slot(metatable, type);
        if (answer.metatable != metatable || answer.type != type || answer.generation != generation)
        {
            answer.passes = tolua_isusertype(L, index, type, def, error) != 0;
            answer.metatable = metatable;
            answer.type = type;
            answer.generation = generation;
            return answer.passes;
        }
        if (!answer.passes) Refuse(index, type, error);
        return answer.passes;
    }

    void TypeCheck::Forget() { ++generation; }
}
