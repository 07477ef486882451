#include "Lua/TypeCheck.h"

#include <cstdint>

// The metatable of the value is read directly: the check runs for self and every object
// argument of every call, and the stack interface would cost more than the answer.
extern "C"
{
#include "lobject.h"
#include "lstate.h"
}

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

        // The metatable of the full userdata at the positive index, or null for anything
        // else (the runtime's own check then answers).
        const void* UserdataMetatable(lua_State* L, const int index)
        {
            if (index <= 0) return nullptr;
            const TValue* const value = L->base + (index - 1);
            if (value >= L->top || !ttisuserdata(value)) return nullptr;
            return uvalue(value)->metatable;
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
        const void* const metatable = UserdataMetatable(L, index);
        if (!metatable) return tolua_isusertype(L, index, type, def, error);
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
