/*
 * Keeps a connection listed in its two ends and, when fired, passes its stored arguments to the
 * target's function. The destructor removes the connection from the source's outputs and the
 * target's inputs, and only where it is still listed.
 */
#include "Components/Connection.h"

#include <algorithm>

#include "Components/Component.h"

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
        // Index 3 on an empty list grows it to four entries, the first three default-constructed,
        // before slot 3 is set.
        if (arguments.size() < position + 1) arguments.resize(position + 1);
        arguments[position] = Argument(component, name);
    }

    bool Connection::Fire()
    {
        // An argument's function may destroy either end, and this connection with it:
        // the call works on copies.
        std::vector<Argument> values = arguments;
        const std::string function = functionname;
        bool ran = false;
        // The callback pushes each copied argument's result in order and returns how many it
        // pushed.
        target->Call(function, [&values] {
            for (Argument& argument : values) argument.PushResult();
            return static_cast<int>(values.size());
        }, &ran);
        return ran;
    }
}
