#pragma once

#include <string>
#include <vector>

#include "Components/Argument.h"

namespace Veltrane
{
    class Component;

    // A flowgraph connection: firing the source's output calls the target's function
    // with the arguments' values. Listed in the source's outputs and the target's
    // inputs; whichever end dies first deletes it.
    class Connection
    {
    public:
        Component* target = nullptr;
        Component* source = nullptr;
        std::string outputname;
        std::string functionname;
        std::vector<Argument> arguments;

        Connection() = default;
        virtual ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;

        // Stores the argument at the position, filling any gap with empty arguments; a
        // negative position does nothing.
        void SetArgument(Component* component, const std::string& name, const int index);
        // True when the target's function ran without a Lua error.
        virtual bool Fire();
    };
}
