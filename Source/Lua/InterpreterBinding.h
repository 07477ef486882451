#pragma once

#include "Script/Interpreter.h"

namespace VeltraneLua
{
    // The Lua table Interpreter offers a Connect without arguments, which the engine
    // class has no form for.
    class Interpreter : public Veltrane::Interpreter
    {
    public:
        using Veltrane::Interpreter::Connect;

        static const int DefaultPort = 7777;
        static const int DefaultTimeout = 5000;

        // A debugger on this machine, at the default port.
        static bool Connect();
    };
}
