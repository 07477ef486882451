/*
 * Holds four plain ints with no virtual methods, compared through LexicalLess in x, y, z, w order.
 */
#pragma once

#include "Math/Lexical.h"

namespace Veltrane
{
    // A plain integer quadruple: the four bone indices of a vertex.
    class iVec4
    {
    public:
        int x = 0;
        int y = 0;
        int z = 0;
        int w = 0;

        iVec4() = default;
        iVec4(const int x, const int y, const int z, const int w) : x(x), y(y), z(z), w(w) {}
    };

    inline bool operator<(const iVec4 a, const iVec4 b)
    {
        const int left[] = {a.x, a.y, a.z, a.w};
        const int right[] = {b.x, b.y, b.z, b.w};
        return LexicalLess(left, right);
    }

    // Swaps the operands into operator<, so both orderings share one comparison.
    inline bool operator>(const iVec4 a, const iVec4 b) { return b < a; }
}
