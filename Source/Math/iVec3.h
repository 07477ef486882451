#pragma once

#include "Math/Lexical.h"

namespace Veltrane
{
    // A plain integer triple: an octree child's place within its parent.
    class iVec3
    {
    public:
        int x = 0;
        int y = 0;
        int z = 0;

        iVec3() = default;
        iVec3(const int x, const int y, const int z) : x(x), y(y), z(z) {}
    };

    inline bool operator<(const iVec3 a, const iVec3 b)
    {
        const int left[] = {a.x, a.y, a.z};
        const int right[] = {b.x, b.y, b.z};
        return LexicalLess(left, right);
    }

    inline bool operator>(const iVec3 a, const iVec3 b) { return b < a; }
}
