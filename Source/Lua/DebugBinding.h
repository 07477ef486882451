#pragma once

#include "Foundation/Debug.h"

namespace VeltraneLua
{
    // The Lua table Debug offers two overloads the engine class has no form for.
    class Debug : public Veltrane::Debug
    {
    public:
        using Veltrane::Debug::Assert;
        using Veltrane::Debug::Stop;

        static void Assert(const bool condition);
        static void Stop();
    };
}
