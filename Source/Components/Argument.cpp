/*
 * Calls a component's named function with only the instance table as self and leaves exactly one
 * value above the stack height it found: the first result, or nil when the component is gone, has
 * left its entity, lacks the function, or a script run by the look-up ended the call.
 */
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
        // Every early exit goes back to this height before pushing nil, so partial pushes by
        // PushMethod never leak.
        const int height = Interpreter::GetStackSize();
        const auto nil = [height] {
            Interpreter::SetStackSize(height);
            Interpreter::PushNull();
            return false;
        };
        // The weak life is checked before the component is touched, so a component that died gives
        // nil instead of a freed pointer.
        if (!component || life.expired() || component->Released()) return nil();
        // The function may release the component: it stays until the call is over.
        const Keepable::Keep keep(component);
        // A changed call count shows that a script ran during the look-up (an __index of the
        // instance) and may have ended the component or its frame.
        const unsigned int calls = Interpreter::calls;
        const int handler = Component::PushHandler();
        bool instance = false;
        if (!component->PushMethod(name, handler, &instance))
        {
            // A component without an instance table has no function to warn about.
            if (instance) System::Print("Warning: Componentis missing function \"" + name + "\".");
            return nil();
        }
        if (Interpreter::calls != calls && !component->Stands()) return nil();
        // One argument (self), one result; the handler's relative index, for example handler at 5
        // and top 7 gives 5 - 7 - 1 = -3, which is slot 5.
        Interpreter::Invoke(1, 1, handler - Interpreter::GetStackSize() - 1);
        while (Interpreter::GetStackSize() != height + 1) Interpreter::Remove(-2);
        return true;
    }
}
