#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "Math/Vec3.h"

namespace Veltrane
{
    // Files keys by position so that the welding and smoothing operations find the first
    // earlier key that a tolerance makes the same as a new value. Their tolerant orderings
    // are not strict, so no sorted structure may be built on them: a key is only ever
    // compared with the values near it, and the caller's test decides.
    class KeyGrid
    {
    public:
        // Positions farther apart than the tolerance never meet; 0 or less files only
        // equal positions together.
        explicit KeyGrid(const float tolerance);

        // The lowest key filed near the position that `same` accepts, or -1.
        int Find(const Vec3& position, const std::function<bool(int key)>& same) const;
        void Insert(const Vec3& position, const int key);

    private:
        struct Cell
        {
            int64_t x, y, z;
            bool operator==(const Cell& other) const { return x == other.x && y == other.y && z == other.z; }
        };
        struct CellHash
        {
            size_t operator()(const Cell& cell) const;
        };

        float size;
        std::unordered_map<Cell, std::vector<int>, CellHash> cells;

        // Exact positions (and those no cell of the grid can hold) are filed by their bits.
        bool Exact(const Vec3& position) const;
        Cell CellOf(const Vec3& position) const;
    };
}
