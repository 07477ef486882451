/*
 * Files integer keys in a hash map of cubic cells whose edge is the tolerance, so a lookup
 * inspects only the 27 cells around a position and leaves the final judgement to the caller's
 * predicate. A zero size or a non-finite coordinate files a position by its float bits instead,
 * and then only that one cell is searched. Find takes the lowest accepted key, so its answer does
 * not depend on the order in which the map visits cells.
 */
#include "Geometry/KeyGrid.h"

#include <cmath>
#include <cstring>

namespace Veltrane
{
    namespace
    {
        // Far cells share the last one; `same` still tells their keys apart.
        int64_t Index(const float value, const float size)
        {
            // Floor in double, then clamp to ±4e18 so that Find's ±1 neighbour step cannot
            // overflow int64. For example, value -0.5 and size 1 give cell -1.
            const double index = std::floor(static_cast<double>(value) / size);
            const double limit = 4.0e18;
            return static_cast<int64_t>(index < -limit ? -limit : index > limit ? limit : index);
        }

        // Positive and negative zero are one position.
        int64_t Bits(const float value)
        {
            // -0.0 compares equal to 0, so it is replaced by +0.0 and both zeros share one bit
            // pattern and one cell.
            const float zeroed = value == 0 ? 0.0f : value;
            uint32_t bits = 0;
            std::memcpy(&bits, &zeroed, sizeof(bits));
            return bits;
        }
    }

    KeyGrid::KeyGrid(const float tolerance) : size(tolerance > 0 ? tolerance : 0) {}

    size_t KeyGrid::CellHash::operator()(const Cell& cell) const
    {
        const std::hash<int64_t> hash;
        return hash(cell.x) ^ (hash(cell.y) * 31) ^ (hash(cell.z) * 1009);
    }

    bool KeyGrid::Exact(const Vec3& position) const
    {
        return size == 0 || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z);
    }

    KeyGrid::Cell KeyGrid::CellOf(const Vec3& position) const
    {
        if (Exact(position)) return Cell{Bits(position.x), Bits(position.y), Bits(position.z)};
        return Cell{Index(position.x, size), Index(position.y, size), Index(position.z, size)};
    }

    int KeyGrid::Find(const Vec3& position, const std::function<bool(int key)>& same) const
    {
        const Cell centre = CellOf(position);
        // Two positions within one tolerance differ by at most one cell on each axis. With size
        // 0.1, x = 0.099 lands in cell 0 and x = 0.101 in cell 1, and those cells are neighbours.
        const int reach = Exact(position) ? 0 : 1;
        int found = -1;
        for (int64_t dx = -reach; dx <= reach; ++dx)
            for (int64_t dy = -reach; dy <= reach; ++dy)
                for (int64_t dz = -reach; dz <= reach; ++dz)
                {
                    const auto cell = cells.find(Cell{centre.x + dx, centre.y + dy, centre.z + dz});
                    if (cell == cells.end()) continue;
                    // The key < found test keeps the lowest match across every cell, and it spares
                    // calls to `same` for keys that could not win.
                    for (const int key : cell->second)
                        if ((found < 0 || key < found) && same(key)) found = key;
                }
        return found;
    }

    void KeyGrid::Insert(const Vec3& position, const int key) { cells[CellOf(position)].push_back(key); }
}
