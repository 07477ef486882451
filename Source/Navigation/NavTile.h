#pragma once

#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Object.h"
#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Vec3.h"

class rcContext;
struct rcCompactHeightfield;
struct rcConfig;
struct rcContourSet;
struct rcHeightfield;
struct rcPolyMesh;
struct rcPolyMeshDetail;

namespace Veltrane
{
    class NavMesh;
    class NavMeshDebugger;
    class Surface;
    class Thread;

    // Leaves new elements uninitialised: the copy of a surface overwrites them all at once,
    // and zeroing a terrain's arrays first would cost the main thread as much again.
    template <typename T>
    struct CopyAllocator : std::allocator<T>
    {
        template <typename U>
        struct rebind
        {
            using other = CopyAllocator<U>;
        };
        CopyAllocator() = default;
        template <typename U>
        CopyAllocator(const CopyAllocator<U>&) noexcept
        {
        }
        template <typename U>
        void construct(U* place) noexcept
        {
            ::new (static_cast<void*>(place)) U;
        }
        template <typename U, typename... Arguments>
        void construct(U* place, Arguments&&... arguments)
        {
            ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
        }
    };

    // One piece of geometry gathered for a tile: a surface placed by a matrix. The
    // gathering counts a reference to the surface; a copy shares it uncounted. The build
    // thread reads only the corners copied on the main thread, never the surface, which
    // the scene may edit or release while the build runs.
    class NavGeom
    {
    public:
        Surface* surface = nullptr;
        Mat4 matrix;
        // The surface's vertex positions (x, y, z each) in its own space, and three of
        // their indices per triangle.
        std::vector<float, CopyAllocator<float>> positions;
        std::vector<int, CopyAllocator<int>> triangles;

        NavGeom() = default;
        NavGeom(Surface* surface, const Mat4& matrix);
        virtual ~NavGeom() = default;

        // Main thread only.
        void CopyCorners();
    };

    // The triangles of one piece of geometry that reach a tile, placed in world space, with
    // their corners in the order Recast takes them and the area of each.
    struct PlacedGeom
    {
        std::vector<float, CopyAllocator<float>> vertices;
        std::vector<int> triangles;
        std::vector<unsigned char> areas;
    };

    // One 32 x 32 column of a navigation mesh. It gathers the geometry that can reach
    // it, builds its Recast data on a thread of its own and swaps the result into the
    // Detour mesh on the main thread.
    class NavTile : public Object
    {
    public:
        int x = 0;
        int z = 0;
        AABB box;
        rcHeightfield* heightfield = nullptr;
        rcConfig* config;
        rcContext* context;
        rcCompactHeightfield* compactheightfield = nullptr;
        rcContourSet* contourset = nullptr;
        rcPolyMesh* polymesh = nullptr;
        rcPolyMeshDetail* detailmesh = nullptr;
        NavMesh* mesh = nullptr;
        NavMeshDebugger* debugger;
        unsigned char* navdata = nullptr;
        int navdatasize = 0;
        Thread* thread = nullptr;
        int pending = 0;
        bool queued = false;
        unsigned int tileref = 0;
        std::list<NavGeom> geometry;

        NavTile();
        ~NavTile() override;

        virtual void Invalidate();
        virtual bool Finalize();
        virtual void Clear();
        virtual NavTile* Copy();
        virtual bool Initialize();
        // Places the piece's triangles that reach the tile; the build rasterises them once
        // the heightfield's column is fitted to all of them.
        virtual void AddSurface(const NavGeom& piece);
        virtual bool Build();

        // The surfaces that show the tile's polygons, in drawing order.
        const std::list<Surface*>& GetDebugSurfaces() const;
        // Main thread, before the build starts: the build reads these copies only.
        void CopyGeometry();

    private:
        // The build's own, on its thread: what AddSurface placed, and the lowest and
        // highest corner of it.
        std::vector<PlacedGeom> placed;
        float lowest = 0;
        float highest = 0;
        // Where the geometry reaches higher above its lowest than the column holds in the
        // mesh's cells, the heights that no floor comes near are squeezed out of the column:
        // heights in the world and in the column, in pairs rising both ways, between which
        // the column follows the world in a straight line, and a metre for a metre beyond
        // them. Empty while the column is the world's.
        std::vector<std::pair<float, float>> squeeze;

        void ReleaseGeometry();
        void FitColumn();
        bool Squeeze(const float low, const float high, const float ch);
        float ToColumn(const float y) const;
        float ToWorld(const float y) const;
        float Carry(const float y, const int from) const;
        void SqueezePlaced();
        bool RasterizePlaced();
        void LowerToTileFloor();
        void FreeRecastObjects();
        bool Rasterize();
        bool BuildPolygons();
        void KeepCornerCells();
        void CreateNavData();
    };
}
