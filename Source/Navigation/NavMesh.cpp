#include "Navigation/NavMesh.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "Entities/Entity.h"
#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Navigation/Agent.h"
#include "Navigation/Gathering.h"
#include "Navigation/NavMeshDebugger.h"
#include "Navigation/NavPath.h"
#include "Navigation/NavTile.h"
#include "Physics/Body.h"
#include "Physics/Shape.h"
#include "World/World.h"

namespace Veltrane
{
    NavMesh::Creator NavMesh::Backend = nullptr;
    NavMesh::Starter NavMesh::StartThread = Thread::Create;

    namespace
    {
        constexpr int MaxPolygons = 256;
        constexpr int MaxSearchNodes = 2048;
        constexpr int MaxAgents = 64;

        void Store(const Vec3& v, float* out)
        {
            out[0] = v.x;
            out[1] = v.y;
            out[2] = v.z;
        }

        int MachineThreads()
        {
            const int count = static_cast<int>(std::thread::hardware_concurrency());
            return count < 1 ? 1 : count;
        }
    }

    NavMesh::NavMesh() : threadlimit(MachineThreads()) {}

    void NavMesh::Install() { Backend = Create; }

    NavMesh* NavMesh::Create(World* world, float, float, float, const float centerx, const float centery,
                             const float centerz, const float radius, const float height, const float climb)
    {
        NavMesh* const mesh = new NavMesh;
        mesh->world = world;
        mesh->agentheight = height;
        mesh->agentradius = radius;
        mesh->agentclimb = climb;
        mesh->debugger = new NavMeshDebugger;
        mesh->context = new rcContext(false);

        // The grid decides the cube, whatever size was asked for.
        const float edge = mesh->tilesize * mesh->cellsize * mesh->tilesperside;
        const Vec3 center(centerx, centery, centerz);
        mesh->bounds.min = center - Vec3(edge / 2, edge / 2, edge / 2);
        mesh->bounds.max = center + Vec3(edge / 2, edge / 2, edge / 2);
        mesh->bounds.Update();

        rcConfig* const config = mesh->config = new rcConfig;
        std::memset(config, 0, sizeof(rcConfig));
        config->cs = mesh->cellsize;
        mesh->SetCellHeight(*config, mesh->cellheight);
        config->walkableSlopeAngle = mesh->maxslope;
        // Recast blocks every cell a wall reaches into, so a gap loses up to a cell at each
        // side besides the erosion: eroded by the radius rounded down, the mesh keeps 0.4
        // to 0.53 from a wall (the characters are 0.4 across the middle), leads agents
        // through a door 1.07 wide or wider wherever it stands and never through one of
        // 0.93 or narrower.
        config->walkableRadius = static_cast<int>(std::floor(radius / config->cs));
        // Lengths and areas are those of quarter-unit cells in world units: finer cells
        // are there for doors and treads, not for smaller islands or shorter edges.
        const auto cells = [config](const float length) { return static_cast<int>(std::lround(length / config->cs)); };
        config->maxEdgeLen = cells(12);
        config->maxSimplificationError = 1.3f;
        config->minRegionArea = cells(2) * cells(2);
        config->mergeRegionArea = cells(5) * cells(5);
        config->maxVertsPerPoly = 6;
        config->tileSize = mesh->tilesize;
        // The border's outermost cells stand at a drop for Recast's ledge filter, and the
        // erosion eats the radius in from them: with one cell more than that, the cells
        // next to the tile are walkable wherever the neighbour's own are, and Recast knows
        // the floor goes on across the tile's side. With one cell fewer they were walls to
        // it: the half of a doorway a cell wide along the side was simplified away, and
        // the part of a landing in a tile, smaller than a region and touching no border,
        // was dropped.
        config->borderSize = config->walkableRadius + 2;
        config->width = config->tileSize + 2 * config->borderSize;
        config->height = config->width;
        // As coarse as with quarter-unit cells: finer detail only costs the build time.
        config->detailSampleDist = 1.5f;
        config->detailSampleMaxError = 0.25f;

        mesh->MakeTiles();
        mesh->MakeDetourObjects();
        mesh->MakeCrowd();
        return mesh;
    }

    void NavMesh::SetCellHeight(rcConfig& config, const float ch) const
    {
        config.ch = ch;
        // Recast ends a floor's top a cell above it, rounds a ceiling's underside down, and
        // keeps only gaps taller than the walkable height: with the gap the agent's cells
        // fill being enough, a 1.8 agent passes under any lintel 1.85 up and never under
        // one of 1.81 or lower in cells of 1/32.
        config.walkableHeight = static_cast<int>(std::ceil(agentheight / ch)) - 1;
        // The tops of two faces h apart lie h / ch cells apart rounded either way, and
        // Recast joins them up to the climb's cells: in cells of 1/32 every step up to the
        // climb (0.5) is joined and none of 0.53 or more, which characters of step height
        // 0.5 all climb.
        config.walkableClimb = static_cast<int>(std::floor(agentclimb / ch));
    }

    void NavMesh::MakeTiles()
    {
        const float edge = bounds.max.x - bounds.min.x;
        const float count = static_cast<float>(tilesperside);
        tiles.assign(static_cast<size_t>(tilesperside * tilesperside), nullptr);
        for (int i = 0; i < tilesperside; ++i)
            for (int j = 0; j < tilesperside; ++j)
            {
                NavTile* const tile = new NavTile;
                tile->mesh = this;
                tile->x = i;
                tile->z = j;
                tile->box.min = Vec3(bounds.min.x + (i / count) * edge, bounds.min.y, bounds.min.z + (j / count) * edge);
                tile->box.max = Vec3(bounds.min.x + ((i + 1) / count) * edge, bounds.max.y,
                                     bounds.min.z + ((j + 1) / count) * edge);
                tile->box.Update();
                tiles[static_cast<size_t>(i * tilesperside + j)] = tile;
            }
    }

    void NavMesh::MakeDetourObjects()
    {
        navmesh = dtAllocNavMesh();
        if (!navmesh) Debug::Error("Could not allocate navmesh.");
        dtNavMeshParams parameters;
        std::memset(&parameters, 0, sizeof(parameters));
        Store(bounds.min, parameters.orig);
        parameters.tileWidth = tilesize * cellsize;
        parameters.tileHeight = tilesize * cellsize;
        parameters.maxTiles = tilesperside * tilesperside;
        parameters.maxPolys = 640;
        const dtStatus status = navmesh->init(&parameters);
        if (dtStatusFailed(status))
        {
            if (dtStatusDetail(status, DT_OUT_OF_MEMORY)) System::Print("Error: Out of memory.");
            if (dtStatusDetail(status, DT_INVALID_PARAM)) System::Print("Error: Invalid parameter.");
            Debug::Error("Could not init navmesh.");
        }
        query = dtAllocNavMeshQuery();
        if (!query || dtStatusFailed(query->init(navmesh, MaxSearchNodes)))
            Debug::Error("Could not init Detour navmesh query");
    }

    void NavMesh::MakeCrowd()
    {
        crowd = dtAllocCrowd();
        gathering = new Gathering(*this);
        crowd->init(MaxAgents, agentradius, navmesh);
        const dtObstacleAvoidanceParams base = *crowd->getObstacleAvoidanceParams(0);
        const unsigned char shapes[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int n = 0; n < 4; ++n)
        {
            dtObstacleAvoidanceParams parameters = base;
            parameters.velBias = 0.5f;
            parameters.adaptiveDivs = shapes[n][0];
            parameters.adaptiveRings = shapes[n][1];
            parameters.adaptiveDepth = shapes[n][2];
            crowd->setObstacleAvoidanceParams(n, &parameters);
        }
    }

    NavMesh::~NavMesh()
    {
        for (NavTile*& tile : tiles)
        {
            delete tile;
            tile = nullptr;
        }
        delete context;
        context = nullptr;
        delete config;
        config = nullptr;
        // A character kept past its world still holds its agent: it must not reach into
        // the crowd freed here.
        for (Agent* const agent : std::list<Agent*>(agents)) agent->Detach();
        for (NavPath* const path : std::list<NavPath*>(paths)) path->Detach();
        delete gathering;
        gathering = nullptr;
        dtFreeCrowd(crowd);
        dtFreeNavMesh(navmesh);
        dtFreeNavMeshQuery(query);
        crowd = nullptr;
        navmesh = nullptr;
        query = nullptr;
        delete debugger;
        debugger = nullptr;
        pendingtiles.clear();
        buildingtiles.clear();
        paths.clear();
        agents.clear();
    }

    int NavMesh::CountTilesPerSide() const { return tilesperside; }

    NavTile* NavMesh::GetTile(const int x, const int z)
    {
        if (x < 0 || z < 0 || x >= tilesperside || z >= tilesperside) return nullptr;
        return tiles[static_cast<size_t>(x * tilesperside + z)];
    }

    bool NavMesh::Finished()
    {
        for (NavTile* const tile : buildingtiles)
            if (tile->thread) return false;
        return true;
    }

    AABB NavMesh::Grown(const AABB& box) const
    {
        AABB grown = box;
        grown.min.x -= 2 * agentradius;
        grown.min.z -= 2 * agentradius;
        grown.max.x += 2 * agentradius;
        grown.max.z += 2 * agentradius;
        grown.Update();
        return grown;
    }

    void NavMesh::InvalidateTiles(const AABB& box)
    {
        const AABB grown = Grown(box);
        for (NavTile* const tile : tiles)
            if (!tile->queued && tile->box.IntersectsAABB(grown, 0)) tile->Invalidate();
    }

    bool NavMesh::UpdateTiles() { return true; }

    bool NavMesh::Update()
    {
        const bool started = StartTile();
        const bool finished = FinishTile();
        return started || finished;
    }

    NavTile* NavMesh::TakeablePendingTile()
    {
        if (static_cast<int>(buildingtiles.size()) >= threadlimit) return nullptr;
        for (NavTile* const tile : pendingtiles)
            if (!tile->thread) return tile;
        return nullptr;
    }

    bool NavMesh::StartTile()
    {
        NavTile* const tile = TakeablePendingTile();
        if (!tile) return false;
        const AABB box = Grown(tile->box);
        tile->Initialize();
        if (world) world->ForEachEntityInAABBDo(box, AddEntityGeometryToNavTile, tile);
        if (tile->geometry.empty())
        {
            tile->Clear();
            tile->Finalize();
        }
        else
        {
            tile->CopyGeometry();
            tile->thread = StartThread(UpdateNavMesh, tile);
            buildingtiles.push_back(tile);
        }
        tile->pending = 0;
        tile->queued = false;
        pendingtiles.remove(tile);
        return true;
    }

    bool NavMesh::FinishTile()
    {
        for (auto it = buildingtiles.begin(); it != buildingtiles.end(); ++it)
        {
            NavTile* const tile = *it;
            if (!tile->thread) Debug::Error("Error: Navtile has no thread");
            if (tile->thread->GetState() != Thread::Finished) continue;
            tile->thread->Wait();
            tile->thread->Release();
            tile->thread = nullptr;
            buildingtiles.erase(it);
            tile->Finalize();
            return true;
        }
        return false;
    }

    void NavMesh::AddEntityGeometryToNavTile(Entity* entity, Object* object)
    {
        if (!entity->navigationmode || !entity->body || !entity->body->shape) return;
        Surface* const surface = entity->body->shape->GetSurface();
        if (!surface) return;
        NavTile* const tile = static_cast<NavTile*>(object);
        tile->geometry.emplace_front(surface, entity->GetMatrix(true));
        entity->navtiles.push_back(tile);
    }

    Object* NavMesh::UpdateNavMesh(Object* tile)
    {
        static_cast<NavTile*>(tile)->Build();
        return nullptr;
    }

    void NavMesh::UpdateCrowd(const float step)
    {
        // An agent sent off while no polygon lay under it (its tile not built yet, or
        // rebuilt) is one the crowd never places again: it joins anew and takes up its
        // destination once the mesh is there.
        for (Agent* const agent : agents)
        {
            if (agent->moving && agent->index >= 0 &&
                crowd->getAgent(agent->index)->state == DT_CROWDAGENT_STATE_INVALID)
                agent->SetDestination(agent->destination.x, agent->destination.y, agent->destination.z);
        }
        gathering->Hide();
        gathering->Arrive(step);
        crowd->update(step, nullptr);
        gathering->Update(step);
        for (Agent* const agent : agents)
        {
            // An agent the full crowd refused has no slot to read.
            if (agent->index < 0) continue;
            const float* const place = crowd->getAgent(agent->index)->npos;
            agent->position = Vec3(place[0], place[1], place[2]);
        }
    }

    NavPath* NavMesh::FindPath(const Vec3& start, const Vec3& end)
    {
        dtQueryFilter filter;
        filter.setIncludeFlags(1);
        filter.setExcludeFlags(0);
        const float extents[3] = {2.01f * agentradius, 2.01f * agentheight, 2.01f * agentradius};
        float from[3], to[3];
        Store(start, from);
        Store(end, to);
        dtPolyRef startpolygon = 0;
        dtPolyRef endpolygon = 0;
        if (dtStatusFailed(query->findNearestPoly(from, extents, &filter, &startpolygon, nullptr)) || !startpolygon)
            return nullptr;
        if (dtStatusFailed(query->findNearestPoly(to, extents, &filter, &endpolygon, nullptr)) || !endpolygon)
            return nullptr;
        dtPolyRef corridor[MaxPolygons];
        int length = 0;
        if (dtStatusFailed(query->findPath(startpolygon, endpolygon, from, to, &filter, corridor, &length, MaxPolygons)))
            return nullptr;
        // A corridor that ends elsewhere leads only towards the end: no path.
        if (length < 1 || corridor[length - 1] != endpolygon) return nullptr;
        float points[MaxPolygons * 3];
        int count = 0;
        if (dtStatusFailed(query->findStraightPath(from, to, corridor, length, points, nullptr, nullptr, &count,
                                                   MaxPolygons, 0)) ||
            count < 1)
            return nullptr;
        return MakePath(points, count);
    }

    NavPath* NavMesh::MakePath(const float* points, const int count)
    {
        NavPath* const path = new NavPath;
        path->mesh = this;
        paths.push_front(path);
        path->link = paths.begin();
        path->surface = Surface::Create();
        if (path->surface) path->surface->primitivetype = Surface::Lines;
        for (int n = 0; n < count; ++n)
        {
            const Vec3 point(points[3 * n], points[3 * n + 1] + 1, points[3 * n + 2]);
            path->points.push_back(point);
            if (!path->surface) continue;
            // Inner corners end one segment and begin the next.
            const int copies = n == 0 || n == count - 1 ? 1 : 2;
            for (int c = 0; c < copies; ++c) path->surface->AddVertex(point.x, point.y, point.z);
        }
        return path;
    }
}
