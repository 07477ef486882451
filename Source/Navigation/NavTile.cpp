#include "Navigation/NavTile.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>
#include <RecastDebugDraw.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Foundation/Thread.h"
#include "Geometry/Surface.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/VertexArray.h"
#include "Math/Math.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavMeshDebugger.h"

namespace Veltrane
{
    static_assert(std::is_same<dtTileRef, unsigned int>::value, "tile references are kept as unsigned int");
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "surface banks are read in place as little-endian");

    namespace
    {
        // Flag 1 marks walkable polygons; queries and agents include nothing else.
        constexpr unsigned short WalkableFlag = 1;

        using Indices = std::vector<int, CopyAllocator<int>>;

        // Indices are little-endian shorts or ints, as the surface's bank writes them.
        void ReadIndices(const char* bytes, const int width, const int count, Indices& out)
        {
            out.resize(static_cast<size_t>(count));
            if (width == 4)
            {
                std::memcpy(out.data(), bytes, 4 * static_cast<size_t>(count));
                return;
            }
            for (int n = 0; n < count; ++n)
            {
                uint16_t index;
                std::memcpy(&index, bytes + 2 * n, 2);
                out[n] = index;
            }
        }

        // Read as unsigned, a negative index (one past 2^31 in the bank) is outside too.
        bool Inside(const int index, const int count)
        {
            return static_cast<unsigned int>(index) < static_cast<unsigned int>(count);
        }

        // One pass without branches for the common surface, all of whose indices are
        // in range; only a faulty one pays for the second. Eight independent lanes let
        // the compiler use vector instructions.
        bool AllInside(const Indices& indices, const int count)
        {
            const int* const index = indices.data();
            const size_t size = indices.size();
            const size_t whole = size & ~static_cast<size_t>(7);
            unsigned int outside[8] = {};
            for (size_t n = 0; n < whole; n += 8)
                for (size_t k = 0; k < 8; ++k) outside[k] |= !Inside(index[n + k], count);
            bool any = false;
            for (size_t n = whole; n < size; ++n) any |= !Inside(index[n], count);
            for (const unsigned int lane : outside) any |= lane != 0;
            return !any;
        }

        void DropTrianglesOutside(Indices& triangles, const int count)
        {
            size_t kept = 0;
            for (size_t t = 0; t < triangles.size(); t += 3)
            {
                const int* const corner = &triangles[t];
                if (!Inside(corner[0], count) || !Inside(corner[1], count) || !Inside(corner[2], count)) continue;
                for (int k = 0; k < 3; ++k) triangles[kept + k] = corner[k];
                kept += 3;
            }
            triangles.resize(kept);
        }

        // A matrix carrying points from its space into world space. Its rows are held
        // by value: read through the matrix, they would be fetched again for every point.
        struct Placement
        {
            const float i[3], j[3], k[3], t[3];

            explicit Placement(const Mat4& m)
                : i{m.i.x, m.i.y, m.i.z}, j{m.j.x, m.j.y, m.j.z}, k{m.k.x, m.k.y, m.k.z}, t{m.t.x, m.t.y, m.t.z}
            {
            }

            void operator()(const float* p, float* out) const
            {
                out[0] = p[0] * i[0] + p[1] * j[0] + p[2] * k[0] + t[0];
                out[1] = p[0] * i[1] + p[1] * j[1] + p[2] * k[1] + t[1];
                out[2] = p[0] * i[2] + p[1] * j[2] + p[2] * k[2] + t[2];
            }
        };

        // A triangle's corners, read in place among the placed vertices.
        using Corners = const float* const[3];

        float Lowest(const Corners& c, const int axis)
        {
            return Math::Min(c[0][axis], Math::Min(c[1][axis], c[2][axis]));
        }

        float Highest(const Corners& c, const int axis)
        {
            return Math::Max(c[0][axis], Math::Max(c[1][axis], c[2][axis]));
        }

        // The unit normal cross(c2 - c1, c0 - c1); zero for a degenerate triangle.
        void UnitNormal(const Corners& c, float* out)
        {
            const float a[3] = {c[2][0] - c[1][0], c[2][1] - c[1][1], c[2][2] - c[1][2]};
            const float b[3] = {c[0][0] - c[1][0], c[0][1] - c[1][1], c[0][2] - c[1][2]};
            const float x = a[1] * b[2] - a[2] * b[1];
            const float y = a[2] * b[0] - a[0] * b[2];
            const float z = a[0] * b[1] - a[1] * b[0];
            // The float root equals the double one rounded to float.
            const float length = std::sqrt(x * x + y * y + z * z);
            const float scale = length == 0 ? 0 : 1 / length;
            out[0] = x * scale;
            out[1] = length == 0 ? 0 : y / length;
            out[2] = z * scale;
        }

        // The least normal y whose slope, Math::ACos(y) in degrees, lies below the maximum:
        // a triangle is walkable exactly when its normal's y is at least this and not
        // above 1 (where the arc cosine has no value), without an arc cosine per triangle.
        // The arc cosine falls as y rises, so a search over the ordered bit patterns of
        // the floats from 0 to 1 finds it.
        float LeastWalkableNormalY(const float maxslope)
        {
            uint32_t low = 0;
            uint32_t high = 0x3f800000;  // 1.0f
            const auto walkable = [maxslope](const uint32_t bits) {
                float y;
                std::memcpy(&y, &bits, sizeof(y));
                return maxslope > Math::ACos(y);
            };
            if (!walkable(high)) return 2;  // nothing is
            while (low < high)
            {
                const uint32_t middle = low + (high - low) / 2;
                if (walkable(middle))
                    high = middle;
                else
                    low = middle + 1;
            }
            float y;
            std::memcpy(&y, &low, sizeof(y));
            return y;
        }

        void Store(const Vec3& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        }

        // A span of a cell in a corner of a tile: the cell's place in the tile, the span's
        // index in the compact heightfield.
        struct CornerCell
        {
            int x, z, span;
        };

        // The walkable spans of the tile's corner cells whose region is that cell alone, while
        // the cells across both of the tile's edges there are walkable. Recast's directions:
        // 0 towards -x, 1 towards +z, 2 towards +x, 3 towards -z.
        std::vector<CornerCell> LoneCornerCells(const rcCompactHeightfield& chf, const int border, const int size)
        {
            struct Corner
            {
                int x, z, across[2], inward[2];
            };
            const Corner corners[4] = {{0, 0, {0, 3}, {2, 1}},
                                       {size - 1, 0, {2, 3}, {0, 1}},
                                       {0, size - 1, {0, 1}, {2, 3}},
                                       {size - 1, size - 1, {2, 1}, {0, 3}}};
            std::vector<CornerCell> found;
            for (const Corner& corner : corners)
            {
                const int x = corner.x + border, z = corner.z + border;
                const rcCompactCell& cell = chf.cells[x + z * chf.width];
                for (unsigned int i = cell.index; i < cell.index + static_cast<unsigned int>(cell.count); ++i)
                {
                    const rcCompactSpan& span = chf.spans[i];
                    if (chf.areas[i] == RC_NULL_AREA || !span.reg) continue;
                    // The span joined in that direction, or -1.
                    const auto joined = [&](const int dir) {
                        if (rcGetCon(span, dir) == RC_NOT_CONNECTED) return -1;
                        const rcCompactCell& next = chf.cells[x + rcGetDirOffsetX(dir) + (z + rcGetDirOffsetY(dir)) * chf.width];
                        return static_cast<int>(next.index) + rcGetCon(span, dir);
                    };
                    bool lone = true, reached = true;
                    for (int k = 0; k < 2; ++k)
                    {
                        const int in = joined(corner.inward[k]), out = joined(corner.across[k]);
                        if (in >= 0 && chf.spans[in].reg == span.reg) lone = false;
                        if (out < 0 || chf.areas[out] == RC_NULL_AREA) reached = false;
                    }
                    if (lone && reached) found.push_back({corner.x, corner.z, static_cast<int>(i)});
                }
            }
            return found;
        }

        // Recast's mark of a polygon side along one of the tile's edges, a portal to the
        // neighbour there; none for a side within the tile.
        unsigned short PortalOf(const int* a, const int* b, const int size)
        {
            if (a[0] == 0 && b[0] == 0) return 0x8000 | 0;
            if (a[1] == size && b[1] == size) return 0x8000 | 1;
            if (a[0] == size && b[0] == size) return 0x8000 | 2;
            if (a[1] == 0 && b[1] == 0) return 0x8000 | 3;
            return RC_MESH_NULL_IDX;
        }

        // The array, of `count` elements, made `size` long in Recast's memory.
        template <typename T>
        void Grow(T*& array, const int count, const int size)
        {
            T* const grown = static_cast<T*>(rcAlloc(sizeof(T) * static_cast<size_t>(size), RC_ALLOC_PERM));
            if (array && count) std::memcpy(grown, array, sizeof(T) * static_cast<size_t>(count));
            rcFree(array);
            array = grown;
        }

        // A square polygon for each cell, at its span's height, after the mesh's own.
        void AddSquares(rcPolyMesh& mesh, const rcCompactHeightfield& chf, const std::vector<CornerCell>& cells,
                        const int size)
        {
            const int nvp = mesh.nvp, count = static_cast<int>(cells.size());
            const int polys = mesh.npolys + count;
            Grow(mesh.verts, 3 * mesh.nverts, 3 * (mesh.nverts + 4 * count));
            Grow(mesh.polys, 2 * nvp * mesh.npolys, 2 * nvp * polys);
            Grow(mesh.regs, mesh.npolys, polys);
            Grow(mesh.flags, mesh.npolys, polys);
            Grow(mesh.areas, mesh.npolys, polys);
            for (const CornerCell& cell : cells)
            {
                // Clockwise seen from above, as Recast winds its polygons.
                const int square[4][2] = {{cell.x, cell.z + 1}, {cell.x + 1, cell.z + 1}, {cell.x + 1, cell.z}, {cell.x, cell.z}};
                unsigned short* const polygon = &mesh.polys[2 * nvp * mesh.npolys];
                std::fill(polygon, polygon + 2 * nvp, RC_MESH_NULL_IDX);
                for (int k = 0; k < 4; ++k)
                {
                    unsigned short* const v = &mesh.verts[3 * (mesh.nverts + k)];
                    v[0] = static_cast<unsigned short>(square[k][0]);
                    v[1] = chf.spans[cell.span].y;
                    v[2] = static_cast<unsigned short>(square[k][1]);
                    polygon[k] = static_cast<unsigned short>(mesh.nverts + k);
                    polygon[nvp + k] = PortalOf(square[k], square[(k + 1) % 4], size);
                }
                mesh.nverts += 4;
                mesh.regs[mesh.npolys] = chf.spans[cell.span].reg;
                mesh.flags[mesh.npolys] = 0;
                mesh.areas[mesh.npolys] = chf.areas[cell.span];
                ++mesh.npolys;
            }
            mesh.maxpolys = mesh.npolys;
        }
    }

    NavGeom::NavGeom(Surface* surface, const Mat4& matrix) : surface(surface), matrix(matrix)
    {
        surface->AddHold();
    }

    // Read straight from the surface's banks: the copy is the main thread's share of a
    // build, and a terrain surface has tens of thousands of triangles. A triangle naming a
    // vertex the surface lacks is dropped.
    void NavGeom::CopyCorners()
    {
        Debug::Assert(surface->refcount != 0, "Assert failed.");
        positions.clear();
        triangles.clear();
        const int vertices = surface->CountVertices();
        const int count = surface->CountTriangles();
        const int width = surface->bytesperindice;
        if (vertices == 0 || count == 0 || (width != 2 && width != 4)) return;
        positions.resize(3 * static_cast<size_t>(vertices));
        std::memcpy(positions.data(), surface->arrays[Surface::Position]->bank->buf, 12 * static_cast<size_t>(vertices));
        ReadIndices(surface->indices->bank->buf, width, 3 * count, triangles);
        if (!AllInside(triangles, vertices)) DropTrianglesOutside(triangles, vertices);
    }

    NavTile::NavTile() : config(new rcConfig), context(new rcContext(false)), debugger(new NavMeshDebugger)
    {
        std::memset(config, 0, sizeof(rcConfig));
    }

    NavTile::~NavTile()
    {
        if (thread)
        {
            thread->Wait();
            thread->Release();
            thread = nullptr;
        }
        Clear();
        delete debugger;
        delete context;
        delete config;
        debugger = nullptr;
        context = nullptr;
        config = nullptr;
    }

    void NavTile::Invalidate()
    {
        if (queued) return;
        queued = true;
        pending = 1;
        mesh->pendingtiles.push_back(this);
    }

    bool NavTile::Initialize()
    {
        Clear();
        *config = *mesh->config;
        const float border = config->borderSize * config->cs;
        Store(Vec3(box.min.x - border, box.min.y, box.min.z - border), config->bmin);
        Store(Vec3(box.max.x + border, box.max.y, box.max.z + border), config->bmax);
        // Its columns are made by the build, on its thread, once it knows how high they
        // reach: clearing them costs as much as the rest of the main thread's share.
        heightfield = rcAllocHeightfield();
        if (!heightfield) return false;
        compactheightfield = rcAllocCompactHeightfield();
        contourset = rcAllocContourSet();
        polymesh = rcAllocPolyMesh();
        detailmesh = rcAllocPolyMeshDetail();
        return true;
    }

    void NavTile::CopyGeometry()
    {
        for (NavGeom& piece : geometry) piece.CopyCorners();
    }

    // The per-triangle work stays in plain floats and locals: a terrain tile places tens of
    // thousands of triangles. Each vertex is placed in world space once, however many
    // triangles share it, and Recast reads the kept triangles' corners through their
    // indices; a face too steep to walk on that faces across the floor has corners of its
    // own (see below). The tests are those of the tile's box against the triangle's box
    // grown in x and z, and of the slope of cross(c2 - c1, c0 - c1). The triangles kept go
    // to Recast corners in the order 0, 2, 1, in the order they come.
    void NavTile::AddSurface(const NavGeom& piece)
    {
        placed.emplace_back();
        PlacedGeom& out = placed.back();
        const size_t vertices = piece.positions.size() / 3;
        out.vertices.resize(piece.positions.size());
        const Placement place(piece.matrix);
        for (size_t v = 0; v < vertices; ++v) place(&piece.positions[3 * v], &out.vertices[3 * v]);
        const float* const world = out.vertices.data();
        const float margin = 2 * mesh->agentradius;
        const float least = LeastWalkableNormalY(mesh->maxslope);
        const float lowx = box.min.x, lowy = box.min.y, lowz = box.min.z;
        const float highx = box.max.x, highy = box.max.y, highz = box.max.z;
        const int* const triangles = piece.triangles.data();
        const size_t trianglecount = piece.triangles.size() / 3;
        // The corners of the steep faces, each face's own, after the surface's.
        std::vector<float> inward;
        const float shift = config->cs / 100;
        for (size_t t = 0; t < trianglecount; ++t)
        {
            const int* const corner = triangles + 3 * t;
            const Corners c = {world + 3 * corner[0], world + 3 * corner[1], world + 3 * corner[2]};
            const float bottom = Lowest(c, 1), top = Highest(c, 1);
            if (Lowest(c, 0) - margin > highx || Highest(c, 0) + margin < lowx || bottom > highy || top < lowy ||
                Lowest(c, 2) - margin > highz || Highest(c, 2) + margin < lowz)
                continue;
            lowest = Math::Min(lowest, bottom);
            highest = Math::Max(highest, top);
            float normal[3];
            UnitNormal(c, normal);
            // Exactly the maximum is not walkable, nor is a face turned down.
            const bool walkable = normal[1] >= least && normal[1] <= 1;
            out.areas.push_back(walkable ? RC_WALKABLE_AREA : RC_NULL_AREA);
            if (walkable || (normal[0] == 0 && normal[2] == 0))
            {
                out.triangles.insert(out.triangles.end(), {corner[0], corner[2], corner[1]});
                continue;
            }
            // Recast tells the row of cells a face starts in by one reckoning and clips the
            // faces at the lines between rows by another, and the two part by a rounding at
            // a line: a riser lying on one, facing +x or +z, filled the row in front of its
            // step as a wall as high as the step, while the tread, clipped at the line, left
            // that row no floor, and no walker got onto stairs rising towards -x or -z there.
            // Moved a hundredth of a cell away from the way it faces, into what it bounds, a
            // wall or a riser falls in a row of its own body wherever the two part, and
            // nowhere else a whole row farther: Recast's roundings at the mesh's far corners
            // are some tenths of a millimetre.
            const int first = static_cast<int>(vertices + inward.size() / 3);
            for (const int k : {0, 2, 1})
                inward.insert(inward.end(), {c[k][0] - normal[0] * shift, c[k][1], c[k][2] - normal[2] * shift});
            out.triangles.insert(out.triangles.end(), {first, first + 1, first + 2});
        }
        out.vertices.insert(out.vertices.end(), inward.begin(), inward.end());
    }

    // Recast keeps span heights in 13 bits, too few for the mesh's whole height in its
    // cells: the column reaches from the lowest placed corner to the highest instead, in
    // the mesh's cell height where that covers them. Where not, a mast or a tower standing
    // in the tile, the heights no floor comes near are squeezed out of it, so that a door
    // beside the mast keeps the cells every other door has; only where the floors
    // themselves lie farther apart than the column holds are the cells twice as tall, and
    // again. Its floor lies on the cells counted up from the tile's own, so that a height
    // falls in the same cell in every tile.
    void NavTile::FitColumn()
    {
        const float low = Math::Max(lowest, box.min.y), high = Math::Min(highest, box.max.y);
        float ch = mesh->cellheight;
        float bottom = 0, top = high;
        // A flat face's top lies a cell above the face.
        const auto cells = [&] { return std::ceil((top - bottom) / ch) + 1; };
        const auto ground = [&] { bottom = box.min.y + std::floor((low - box.min.y) / ch) * ch; };
        squeeze.clear();
        ground();
        if (cells() > RC_SPAN_MAX_HEIGHT && Squeeze(low, high, ch)) top = ToColumn(high);
        for (;;)
        {
            ground();
            if (cells() <= RC_SPAN_MAX_HEIGHT) break;
            ch *= 2;
        }
        mesh->SetCellHeight(*config, ch);
        config->bmin[1] = bottom;
        config->bmax[1] = bottom + cells() * ch;
    }

    // The heights within twice the agent's height of a walkable face stay as they are: the
    // agent's clearance under what hangs over a floor, the climb to the next and the fall
    // from a ledge are all measured within them. Each stretch between them longer than two
    // metres is squeezed to one, on whole cells, and the triangles crossing it are cut
    // where it begins and ends. False, with nothing squeezed, where the column would
    // still not hold it all.
    bool NavTile::Squeeze(const float low, const float high, const float ch)
    {
        const float reach = 2 * mesh->agentheight;
        const float left = 1;
        std::vector<std::pair<float, float>> floors;
        for (const PlacedGeom& piece : placed)
        {
            const float* const world = piece.vertices.data();
            for (size_t t = 0; t < piece.areas.size(); ++t)
            {
                if (piece.areas[t] != RC_WALKABLE_AREA) continue;
                const int* const corner = &piece.triangles[3 * t];
                const Corners c = {world + 3 * corner[0], world + 3 * corner[1], world + 3 * corner[2]};
                floors.emplace_back(Lowest(c, 1) - reach, Highest(c, 1) + reach);
            }
        }
        std::sort(floors.begin(), floors.end());
        float lowered = 0, from = low;
        const auto skip = [&](const float to) {
            const float cut = std::floor((to - from - left) / ch) * ch;
            if (to - from <= 2 * left || cut <= 0) return;
            squeeze.emplace_back(from, from - lowered);
            lowered += cut;
            squeeze.emplace_back(to, to - lowered);
        };
        for (const auto& kept : floors)
        {
            if (kept.first > from) skip(Math::Min(kept.first, high));
            from = Math::Max(from, kept.second);
            if (from >= high) break;
        }
        if (from < high) skip(high);
        const float bottom = box.min.y + std::floor((low - box.min.y) / ch) * ch;
        if (squeeze.empty() || std::ceil((high - lowered - bottom) / ch) + 1 > RC_SPAN_MAX_HEIGHT)
        {
            squeeze.clear();
            return false;
        }
        return true;
    }

    float NavTile::ToColumn(const float y) const { return Carry(y, 0); }

    float NavTile::ToWorld(const float y) const { return Carry(y, 1); }

    // A height of the world (the first of each pair) or of the column (the second) in the
    // other.
    float NavTile::Carry(const float y, const int from) const
    {
        const auto at = [](const std::pair<float, float>& pair, const int which) {
            return which == 0 ? pair.first : pair.second;
        };
        const int to = 1 - from;
        if (y <= at(squeeze.front(), from)) return y + at(squeeze.front(), to) - at(squeeze.front(), from);
        for (size_t n = 1; n < squeeze.size(); ++n)
        {
            const auto& a = squeeze[n - 1];
            const auto& b = squeeze[n];
            if (y > at(b, from)) continue;
            const float span = at(b, from) - at(a, from);
            return span > 0 ? at(a, to) + (y - at(a, from)) * (at(b, to) - at(a, to)) / span : at(b, to);
        }
        return y + at(squeeze.back(), to) - at(squeeze.back(), from);
    }

    // Each corner goes where the column has its height. A triangle reaching across where
    // the column bends is cut there first, and each part placed in the column whole, as
    // the straight stretch of column it lies in places it.
    void NavTile::SqueezePlaced()
    {
        struct Point
        {
            float at[3];
        };
        // The part of the polygon between the heights, in its order.
        const auto slab = [](const std::vector<Point>& in, const float low, const float high) {
            std::vector<Point> out = in, next;
            for (const float side : {1.0f, -1.0f})
            {
                const float edge = side > 0 ? low : high;
                next.clear();
                for (size_t n = 0; n < out.size(); ++n)
                {
                    const Point& a = out[n];
                    const Point& b = out[(n + 1) % out.size()];
                    const bool ain = side * (a.at[1] - edge) >= 0, bin = side * (b.at[1] - edge) >= 0;
                    if (ain) next.push_back(a);
                    if (ain == bin) continue;
                    const float t = (edge - a.at[1]) / (b.at[1] - a.at[1]);
                    next.push_back({{a.at[0] + t * (b.at[0] - a.at[0]), edge, a.at[2] + t * (b.at[2] - a.at[2])}});
                }
                out.swap(next);
            }
            return out;
        };
        const float lowest = -std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::max();
        for (PlacedGeom& piece : placed)
        {
            const size_t vertices = piece.vertices.size() / 3;
            std::vector<float> heights(vertices);
            for (size_t v = 0; v < vertices; ++v)
            {
                heights[v] = piece.vertices[3 * v + 1];
                piece.vertices[3 * v + 1] = ToColumn(heights[v]);
            }
            const size_t count = piece.areas.size();
            size_t kept = 0;
            for (size_t t = 0; t < count; ++t)
            {
                const int* const corner = &piece.triangles[3 * t];
                const unsigned char area = piece.areas[t];
                const float bottom = Math::Min(heights[corner[0]], Math::Min(heights[corner[1]], heights[corner[2]]));
                const float top = Math::Max(heights[corner[0]], Math::Max(heights[corner[1]], heights[corner[2]]));
                // The stretch of column, between two bends or beyond the last, it lies in.
                size_t from = 0;
                while (from < squeeze.size() && squeeze[from].first < bottom) ++from;
                const float next = from < squeeze.size() ? squeeze[from].first : highest;
                if (top <= next)
                {
                    for (int k = 0; k < 3; ++k) piece.triangles[3 * kept + k] = corner[k];
                    piece.areas[kept++] = area;
                    continue;
                }
                std::vector<Point> polygon;
                for (int k = 0; k < 3; ++k)
                {
                    const float* const v = &piece.vertices[3 * static_cast<size_t>(corner[k])];
                    polygon.push_back({{v[0], heights[corner[k]], v[2]}});
                }
                for (size_t n = from; n <= squeeze.size(); ++n)
                {
                    const float low = n > 0 ? squeeze[n - 1].first : lowest;
                    const float high = n < squeeze.size() ? squeeze[n].first : highest;
                    if (low >= top) break;
                    const std::vector<Point> part = slab(polygon, low, high);
                    if (part.size() < 3) continue;
                    const int first = static_cast<int>(piece.vertices.size() / 3);
                    for (const Point& p : part)
                        piece.vertices.insert(piece.vertices.end(), {p.at[0], ToColumn(p.at[1]), p.at[2]});
                    for (size_t k = 2; k < part.size(); ++k)
                    {
                        piece.triangles.insert(piece.triangles.end(),
                                               {first, first + static_cast<int>(k) - 1, first + static_cast<int>(k)});
                        piece.areas.push_back(area);
                    }
                }
            }
            // The triangles kept whole come first, the parts after them.
            const size_t parts = piece.areas.size() - count;
            std::copy(piece.triangles.begin() + 3 * static_cast<std::ptrdiff_t>(count), piece.triangles.end(),
                      piece.triangles.begin() + 3 * static_cast<std::ptrdiff_t>(kept));
            std::copy(piece.areas.begin() + static_cast<std::ptrdiff_t>(count), piece.areas.end(),
                      piece.areas.begin() + static_cast<std::ptrdiff_t>(kept));
            piece.triangles.resize(3 * (kept + parts));
            piece.areas.resize(kept + parts);
        }
    }

    // The heightfield's columns are made here, once the build knows how high they reach.
    bool NavTile::RasterizePlaced()
    {
        // Nothing reaches the tile: it has no polygons.
        if (lowest > highest) return false;
        FitColumn();
        if (!squeeze.empty()) SqueezePlaced();
        if (!rcCreateHeightfield(context, *heightfield, config->width, config->height, config->bmin, config->bmax,
                                 config->cs, config->ch))
            return false;
        for (const PlacedGeom& piece : placed)
        {
            if (piece.areas.empty()) continue;
            rcRasterizeTriangles(context, piece.vertices.data(), static_cast<int>(piece.vertices.size() / 3),
                                 piece.triangles.data(), piece.areas.data(), static_cast<int>(piece.areas.size()),
                                 *heightfield, 1);
        }
        return true;
    }

    bool NavTile::Build()
    {
        // A heightfield that could not be allocated leaves nothing to build on.
        if (!heightfield) return false;
        lowest = std::numeric_limits<float>::max();
        highest = -std::numeric_limits<float>::max();
        for (const NavGeom& piece : geometry) AddSurface(piece);
        const bool rasterized = RasterizePlaced();
        placed.clear();
        if (!rasterized || !Rasterize() || !BuildPolygons()) return false;
        LowerToTileFloor();
        CreateNavData();
        return true;
    }

    bool NavTile::Rasterize()
    {
        rcFilterLowHangingWalkableObstacles(context, config->walkableClimb, *heightfield);
        rcFilterLedgeSpans(context, config->walkableHeight, config->walkableClimb, *heightfield);
        rcFilterWalkableLowHeightSpans(context, config->walkableHeight, *heightfield);
        if (!compactheightfield ||
            !rcBuildCompactHeightfield(context, config->walkableHeight, config->walkableClimb, *heightfield,
                                       *compactheightfield))
            return false;
        // Not needed past here: the passes that follow run in the memory it held.
        rcFreeHeightField(heightfield);
        heightfield = nullptr;
        return rcErodeWalkableArea(context, config->walkableRadius, *compactheightfield) &&
               rcBuildDistanceField(context, *compactheightfield) &&
               rcBuildRegions(context, *compactheightfield, config->borderSize, config->minRegionArea,
                              config->mergeRegionArea);
    }

    bool NavTile::BuildPolygons()
    {
        if (!contourset || !polymesh || !detailmesh) return false;
        if (!rcBuildContours(context, *compactheightfield, config->maxSimplificationError, config->maxEdgeLen,
                             *contourset, RC_CONTOUR_TESS_WALL_EDGES))
            return false;
        if (contourset->nconts > 0 && !rcBuildPolyMesh(context, *contourset, config->maxVertsPerPoly, *polymesh))
            return false;
        KeepCornerCells();
        for (int n = 0; n < polymesh->npolys; ++n)
            if (polymesh->areas[n] == RC_WALKABLE_AREA) polymesh->flags[n] = WalkableFlag;
        return rcBuildPolyMeshDetail(context, *polymesh, *compactheightfield, config->detailSampleDist,
                                     config->detailSampleMaxError, *detailmesh);
    }

    // A way that turns from one neighbouring tile into the other across a corner of this
    // one, a doorway in a wall turned off the axes whose middle lies near where four tiles
    // meet, may cross this tile on the one cell in its corner. Recast makes no contour of a
    // region of a single cell, and Detour links tiles only along their sides: without a
    // polygon of its own there, the two tiles meet in a point and the way is cut. Such a
    // cell, walkable across both of the tile's edges but on neither side inside it, gets a
    // square polygon whose two sides on the edges link it to both neighbours.
    void NavTile::KeepCornerCells()
    {
        const std::vector<CornerCell> cells = LoneCornerCells(*compactheightfield, config->borderSize, config->tileSize);
        if (cells.empty()) return;
        rcPolyMesh& mesh = *polymesh;
        if (mesh.nvp == 0)
        {
            // Nothing else in the tile made a polygon.
            rcVcopy(mesh.bmin, contourset->bmin);
            rcVcopy(mesh.bmax, contourset->bmax);
            mesh.cs = contourset->cs;
            mesh.ch = contourset->ch;
            mesh.borderSize = contourset->borderSize;
            mesh.maxEdgeError = contourset->maxError;
            mesh.nvp = config->maxVertsPerPoly;
        }
        AddSquares(mesh, *compactheightfield, cells, config->tileSize);
    }

    // Detour places a tile's vertices from the floor of the tile's box, Recast from the
    // floor of the fitted column: the polygons' heights are counted from the tile's floor,
    // in cells of the column's height. The detail mesh is in the column's heights, which
    // are the world's unless the column was squeezed.
    void NavTile::LowerToTileFloor()
    {
        const float ch = config->ch;
        if (squeeze.empty())
        {
            const int below = static_cast<int>(std::lround((config->bmin[1] - box.min.y) / ch));
            for (int v = 0; v < polymesh->nverts; ++v) polymesh->verts[3 * v + 1] += static_cast<unsigned short>(below);
        }
        else
        {
            for (int v = 0; v < polymesh->nverts; ++v)
            {
                unsigned short& y = polymesh->verts[3 * v + 1];
                y = static_cast<unsigned short>(std::lround((ToWorld(config->bmin[1] + y * ch) - box.min.y) / ch));
            }
            for (int v = 0; v < detailmesh->nverts; ++v)
                detailmesh->verts[3 * v + 1] = ToWorld(detailmesh->verts[3 * v + 1]);
        }
        polymesh->bmin[1] = box.min.y;
    }

    void NavTile::CreateNavData()
    {
        dtNavMeshCreateParams parameters;
        std::memset(&parameters, 0, sizeof(parameters));
        parameters.verts = polymesh->verts;
        parameters.vertCount = polymesh->nverts;
        parameters.polys = polymesh->polys;
        parameters.polyFlags = polymesh->flags;
        parameters.polyAreas = polymesh->areas;
        parameters.polyCount = polymesh->npolys;
        parameters.nvp = polymesh->nvp;
        parameters.detailMeshes = detailmesh->meshes;
        parameters.detailVerts = detailmesh->verts;
        parameters.detailVertsCount = detailmesh->nverts;
        parameters.detailTris = detailmesh->tris;
        parameters.detailTriCount = detailmesh->ntris;
        parameters.tileX = x;
        parameters.tileY = z;
        parameters.tileLayer = 0;
        // Detour's bounds are the tile's own box: the heightfield's border belongs to
        // the neighbours.
        Store(box.min, parameters.bmin);
        Store(box.max, parameters.bmax);
        parameters.walkableHeight = mesh->agentheight;
        parameters.walkableRadius = mesh->agentradius;
        parameters.walkableClimb = mesh->agentclimb;
        parameters.cs = config->cs;
        parameters.ch = config->ch;
        parameters.buildBvTree = true;
        if (!dtCreateNavMeshData(&parameters, &navdata, &navdatasize))
        {
            navdata = nullptr;
            navdatasize = 0;
        }
    }

    bool NavTile::Finalize()
    {
        System::CallHooks(System::CALLBACK_NAVTILEUPDATE, "");
        ReleaseGeometry();
        debugger->Clear();
        if (tileref)
        {
            mesh->navmesh->removeTile(tileref, nullptr, nullptr);
            tileref = 0;
        }
        if (!navdata) return false;
        duDebugDrawPolyMesh(debugger, *polymesh);
        FreeRecastObjects();
        dtTileRef added = 0;
        const dtStatus status = mesh->navmesh->addTile(navdata, navdatasize, DT_TILE_FREE_DATA, 0, &added);
        if (dtStatusFailed(status))
        {
            dtFree(navdata);
            navdata = nullptr;
            Debug::Error("dtNavMesh::addTile failed");
        }
        navdata = nullptr;
        navdatasize = 0;
        tileref = added;
        return true;
    }

    void NavTile::Clear()
    {
        if (navdata) dtFree(navdata);
        navdata = nullptr;
        navdatasize = 0;
        FreeRecastObjects();
        ReleaseGeometry();
    }

    void NavTile::FreeRecastObjects()
    {
        rcFreeCompactHeightfield(compactheightfield);
        rcFreeHeightField(heightfield);
        rcFreeContourSet(contourset);
        rcFreePolyMesh(polymesh);
        rcFreePolyMeshDetail(detailmesh);
        compactheightfield = nullptr;
        heightfield = nullptr;
        contourset = nullptr;
        polymesh = nullptr;
        detailmesh = nullptr;
    }

    void NavTile::ReleaseGeometry()
    {
        for (NavGeom& piece : geometry) piece.surface->ReleaseHold();
        geometry.clear();
    }

    NavTile* NavTile::Copy()
    {
        NavTile* const tile = new NavTile;
        tile->box = box;
        tile->x = x;
        tile->z = z;
        tile->mesh = mesh;
        tile->debugger->color = debugger->color;
        return tile;
    }

    const std::list<Surface*>& NavTile::GetDebugSurfaces() const { return debugger->surfaces; }
}
