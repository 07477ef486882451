#pragma once

#include <initializer_list>
#include <string>

#include "Foundation/Keepable.h"

namespace Veltrane
{
    // Carries the name of a global Lua function, and an extra object as its user data
    // (no reference taken), through a native callback's extra argument for the length of
    // one walk or load. A walk or load that a script started pushes the extra object
    // once, before it begins, and the calls pass that value on: a script that releases
    // the object meanwhile leaves the later calls its emptied userdata, never an object
    // that is gone.
    class LuaHookContainer : public Object
    {
    public:
        std::string functionname;
        // Absolute stack slots of the walk's error handler and of the pushed extra
        // object; 0 for none. Without a handler slot each call fetches the handler
        // itself; without an extra slot it pushes the user data.
        int handler = 0;
        int extra = 0;
        // The world the walk or load works in, kept by it: released by a script that a
        // look-up ran, the walk or load calls no further script.
        Keepable* world = nullptr;

        ~LuaHookContainer() override;

        // Looks the name up again as a global and, when it is a function, calls it with
        // the objects (null ones as nil) and the extra object, and no results; the stack
        // is left as found. The look-ups may run a script's metamethods: the objects are
        // kept over them, and the call is not made once one of them, or the world, was
        // released there.
        void Call(std::initializer_list<Keepable*> arguments);
    };
}
