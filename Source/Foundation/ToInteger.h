#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace Veltrane
{
    // A number from a script as one of the engine's integers: truncated toward zero to
    // 64 bits, of which the integer keeps its low bits in two's complement (-1 gives
    // 4294967295 as unsigned int, 2^31 gives -2147483648 as int). NaN and numbers
    // beyond the 64-bit range give 0, where a plain cast would be undefined.
    template <class Integer>
    Integer ToInteger(const double number)
    {
        static_assert(std::is_integral<Integer>::value && !std::is_same<Integer, bool>::value, "an integer type");
        // Written so that NaN fails the test too.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return 0;
        using Bits = std::make_unsigned_t<Integer>;
        const Bits bits = static_cast<Bits>(static_cast<uint64_t>(static_cast<int64_t>(number)));
        if constexpr (std::is_signed<Integer>::value)
        {
            // The bits above the highest value are the negative numbers, counted up
            // from the lowest.
            constexpr Bits highest = static_cast<Bits>(std::numeric_limits<Integer>::max());
            if (bits > highest)
                return static_cast<Integer>(static_cast<Integer>(bits - highest - 1) + std::numeric_limits<Integer>::min());
        }
        return static_cast<Integer>(bits);
    }
}
