#include "World/LuaHookContainer.h"

#include "Script/Interpreter.h"
#include "Script/StackGuard.h"

namespace Veltrane
{
    LuaHookContainer::~LuaHookContainer() = default;

    void LuaHookContainer::Call(std::initializer_list<Object*> arguments, const bool ownhandler)
    {
        // The call may change this container's name; the lookup uses the name as it was.
        const std::string name = functionname;
        const StackGuard guard;
        if (ownhandler) Interpreter::GetGlobal("LuaErrorHandler");
        Interpreter::GetGlobal(name);
        if (!Interpreter::IsFunction(-1)) return;
        for (Object* const argument : arguments) Interpreter::PushObject(argument);
        const int count = static_cast<int>(arguments.size());
        Interpreter::Invoke(count, 0, ownhandler ? -(count + 2) : Interpreter::GetStackSize() - count - 1);
    }
}
