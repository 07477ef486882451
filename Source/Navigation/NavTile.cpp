#include "Navigation/NavTile.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastDebugDraw.h>

#include <cstring>
#include <type_traits>

#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Foundation/Thread.h"
#include "Geometry/Surface.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "Math/Triangle.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavMeshDebugger.h"

namespace Veltrane
{
    static_assert(std::is_same<dtTileRef, unsigned int>::value, "tile references are kept as unsigned int");

    namespace
    {
        // Flag 1 marks walkable polygons; queries and agents include nothing else.
        constexpr unsigned short WalkableFlag = 1;

        void Store(const Vec3& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        }
    }

    NavGeom::NavGeom(Surface* surface, const Mat4& matrix) : surface(surface), matrix(matrix)
    {
        surface->AddRef();
    }

    void NavGeom::CopyCorners()
    {
        // A zero count here is a surface already destroyed under the tile.
        Debug::Assert(surface->refcount != 0, "Assert failed.");
        const int count = surface->CountTriangles();
        corners.resize(static_cast<size_t>(count) * 3);
        for (int t = 0; t < count; ++t)
            for (int k = 0; k < 3; ++k) corners[3 * t + k] = surface->GetVertexPosition(surface->GetTriangleVertex(t, k));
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
        heightfield = rcAllocHeightfield();
        if (!heightfield ||
            !rcCreateHeightfield(context, *heightfield, config->width, config->height, config->bmin, config->bmax,
                                 config->cs, config->ch))
            return false;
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

    void NavTile::AddSurface(const std::vector<Vec3>& corners, const Mat4& matrix)
    {
        const Mat4 identity;
        const float margin = 2 * mesh->agentradius;
        for (size_t t = 0; t + 2 < corners.size(); t += 3)
        {
            Vec3 world[3];
            for (int k = 0; k < 3; ++k) world[k] = TFormPoint(corners[t + k], matrix, identity);
            AABB reach;
            reach.min = world[0];
            reach.max = world[0];
            for (int k = 1; k < 3; ++k)
            {
                reach.min = Math::Min(reach.min, world[k]);
                reach.max = Math::Max(reach.max, world[k]);
            }
            reach.min.x -= margin;
            reach.min.z -= margin;
            reach.max.x += margin;
            reach.max.z += margin;
            reach.Update();
            if (!box.IntersectsAABB(reach, 0)) continue;
            const Vec3 normal = Triangle(world[0], world[1], world[2]).GetNormal();
            const float slope = Math::ACos(normal.y);
            const unsigned char area = mesh->maxslope > slope ? RC_WALKABLE_AREA : RC_NULL_AREA;
            float a[3], b[3], c[3];
            Store(world[0], a);
            Store(world[1], b);
            Store(world[2], c);
            rcRasterizeTriangle(context, a, c, b, area, *heightfield, 1);
        }
    }

    bool NavTile::Build()
    {
        // A heightfield that could not be made leaves nothing to build on.
        if (!heightfield) return false;
        for (const NavGeom& piece : geometry) AddSurface(piece.corners, piece.matrix);
        if (!Rasterize() || !BuildPolygons()) return false;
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
        for (int n = 0; n < polymesh->npolys; ++n)
            if (polymesh->areas[n] == RC_WALKABLE_AREA) polymesh->flags[n] = WalkableFlag;
        return rcBuildPolyMeshDetail(context, *polymesh, *compactheightfield, config->detailSampleDist,
                                     config->detailSampleMaxError, *detailmesh);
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
        for (NavGeom& piece : geometry) piece.surface->Release();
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
