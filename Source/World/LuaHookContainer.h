#pragma once

#include <initializer_list>
#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    // Carries the name of a global Lua function, and an extra object as its user data
    // (no reference taken), through a native callback's extra argument for the length
    // of one walk or load.
    class LuaHookContainer : public Object
    {
    public:
        std::string functionname;

        ~LuaHookContainer() override;

        // Looks the name up again as a global and, when it is a function, calls it with
        // the objects (null ones as nil) and no results; the stack is left as found.
        // The world's walks push the error handler once below everything and pass its
        // absolute slot; otherwise the handler is fetched here and passed as a
        // relative index.
        void Call(std::initializer_list<Object*> arguments, const bool ownhandler);
    };
}
