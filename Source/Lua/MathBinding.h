#pragma once

#include <string>

#include "Math/Math.h"
#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    // The Lua table Math. Hex and Pow2 take a 32-bit integer; scripts may pass any
    // number, and a plain cast of one outside that range is undefined, so these take
    // the Lua number and keep its low 32 bits as the index entries do.
    class Math : public Veltrane::Math
    {
    public:
        static std::string Hex(const lua_Number n);
        static int Pow2(const lua_Number n);
    };
}
