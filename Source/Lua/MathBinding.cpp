/*
 * Lets the Lua Math table's Hex and Pow2 take any Lua number by reducing it to a signed 32-bit int
 * before calling the engine's versions.
 */
#include "Lua/MathBinding.h"

#include "Lua/IndexBinding.h"

namespace VeltraneLua
{
    namespace
    {
        // Two's complement, as the engine's int would hold those bits.
        int ToInt32(const lua_Number n)
        {
            const unsigned int bits = ToUnsigned32(n);
            // Above 2147483647 the value goes down by 2147483648 while still unsigned, and by
            // 2147483648 again once it is an int, so no conversion is out of range. For example,
            // bits 4294967295 become 2147483647 and then -1.
            return bits > 2147483647u ? static_cast<int>(bits - 2147483648u) - 2147483647 - 1 : static_cast<int>(bits);
        }
    }

    std::string Math::Hex(const lua_Number n) { return Veltrane::Math::Hex(ToInt32(n)); }

    int Math::Pow2(const lua_Number n) { return Veltrane::Math::Pow2(ToInt32(n)); }
}
