#include "Components/Connection.h"

#include <algorithm>

#include "Components/Component.h"
#include "Script/Interpreter.h"
#include "Script/StackGuard.h"

namespace Veltrane
{
    namespace
    {
        void Leave(std::vector<Connection*>& list, Connection* connection)
        {
            const auto it = std::find(list.begin(), list.end(), connection);
            if (it != list.end()) list.erase(it);
        }
    }

    Connection::~Connection()
    {
        if (source) Leave(source->outputs, this);
        if (target) Leave(target->inputs, this);
    }

    void Connection::SetArgument(Component* component, const std::string& name, const int index)
    {
        if (index < 0) return;
        const size_t position = static_cast<size_t>(index);
        if (arguments.size() < position + 1) arguments.resize(position + 1);
        arguments[position] = Argument(component, name);
    }

    // Runs protected, as the component's own calls do.
    bool Connection::Fire()
    {
        const StackGuard guard;
        // An argument's function may destroy either end, and this connection with it:
        // the call works on copies.
        std::vector<Argument> values = arguments;
        const std::string function = functionname;
        Component* const receiver = target;
        bool called = false;
        Interpreter::Protect([&] {
            Interpreter::GetGlobal("LuaErrorHandler");
            const int handler = Interpreter::GetStackSize();
            if (!receiver->PushInstance()) return;
            Interpreter::GetField(function, -1);
            if (!Interpreter::IsFunction(-1)) return;
            Interpreter::PushValue(-2);
            for (Argument& argument : values) argument.PushResult();
            const int count = static_cast<int>(values.size());
            called = Interpreter::Invoke(count + 1, 0, handler - Interpreter::GetStackSize() - 1);
        });
        return called;
    }
}
