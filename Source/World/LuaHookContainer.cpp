#include "World/LuaHookContainer.h"

#include "Script/Interpreter.h"
#include "Script/StackGuard.h"

namespace Veltrane
{
    LuaHookContainer::~LuaHookContainer() = default;

    // A walk gives its handler's absolute slot, which Invoke checks; the map hook fetches
    // the handler for every entity and gives it relative to the top, unchecked.
    void LuaHookContainer::Call(std::initializer_list<Keepable*> arguments)
    {
        // The call may change this container's name; the lookup uses the name as it was.
        const std::string name = functionname;
        const StackGuard guard;
        Keepable::KeepList kept;
        for (Keepable* const argument : arguments)
        {
            if (argument) kept.Add(argument);
        }
        if (!handler) Interpreter::GetGlobal("LuaErrorHandler");
        Interpreter::GetGlobal(name);
        if (!Interpreter::IsFunction(-1) || (world && world->Released())) return;
        for (std::size_t i = 0; i < kept.Size(); ++i)
        {
            if (kept[i]->Released()) return;
        }
        for (Keepable* const argument : arguments) Interpreter::PushObject(argument);
        if (extra) Interpreter::PushValue(extra);
        else Interpreter::PushObject(static_cast<Object*>(GetUserData()));
        const int count = static_cast<int>(arguments.size()) + 1;
        Interpreter::Invoke(count, 0, handler ? handler : -(count + 2));
    }
}
