#include "Components/Argument.h"

#include "Components/Component.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"

namespace Veltrane
{
    Argument::Argument(Component* component, const std::string& name)
        : component(component), name(name), life(component ? component->Life() : std::weak_ptr<const bool>())
    {
    }

    bool Argument::PushResult()
    {
        const int height = Interpreter::GetStackSize();
        const auto nil = [height] {
            Interpreter::SetStackSize(height);
            Interpreter::PushNull();
            return false;
        };
        if (!component || life.expired()) return nil();
        Interpreter::GetGlobal("LuaErrorHandler");
        const int handler = Interpreter::GetStackSize();
        // A component without an instance table has no function to warn about.
        if (!component->PushInstance()) return nil();
        Interpreter::GetField(name, -1);
        if (!Interpreter::IsFunction(-1))
        {
            System::Print("Warning: Componentis missing function \"" + name + "\".");
            return nil();
        }
        Interpreter::PushValue(-2);
        Interpreter::Invoke(1, 1, handler - Interpreter::GetStackSize() - 1);
        while (Interpreter::GetStackSize() != height + 1) Interpreter::Remove(-2);
        return true;
    }
}
