#pragma once

#include <cstddef>

namespace Veltrane
{
    // Lexicographic order over the components of a value: a component that cannot decide
    // (equal, or unordered because of a NaN) passes the decision on to the next one, and
    // the last decides by `<` alone. `a > b` is the same rule with the operands swapped.
    template <typename T, std::size_t N>
    bool LexicalLess(const T (&a)[N], const T (&b)[N])
    {
        for (std::size_t n = 0; n + 1 < N; ++n)
        {
            if (a[n] < b[n]) return true;
            if (b[n] < a[n]) return false;
        }
        return a[N - 1] < b[N - 1];
    }
}
