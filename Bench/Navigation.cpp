// One navigation tile's whole cycle (Initialize, gathering with the copy of the
// triangles, the Recast build, Finalize with its debug drawing and the Detour swap)
// against raw Recast and Detour building the same world-space triangles into a mesh of
// their own, for one tile and for the sixteen tiles of a 120-unit level built one after
// another on one processor; and one crowd step of 64 walking agents, and of 48 gathered at one point with
// one walking across them, with the copy of their positions against the raw crowd update
// reading the same positions. Each row is timed in paired rounds, the engine first in
// every other round: whichever runs second finds the heap as the first left it. The
// table gives the medians of the processor times and of the round ratios by processor
// time and by the wall clock, and the share of the tile cycle that stays on the main
// thread. An argument runs only the rows whose measure contains it.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "Rounds.h"

#include "Entities/Pivot.h"
#include "Geometry/Surface.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Navigation/Agent.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavTile.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/Shape.h"
#include "Platform/SDL/SDLWindow.h"
#include "Support/TempFolder.h"
#include "World/World.h"

using namespace Veltrane;
using VeltraneBench::Median;
using VeltraneBench::ThreadSeconds;

namespace
{
    const int Rounds = 41;
    const int CrowdSteps = 100;

    void Quad(std::vector<Vec3>& corners, const float x0, const float z0, const float x1, const float z1,
              const float y)
    {
        for (const Vec3& v : {Vec3(x0, y, z0), Vec3(x0, y, z1), Vec3(x1, y, z0), Vec3(x1, y, z0), Vec3(x0, y, z1),
                              Vec3(x1, y, z1)})
            corners.push_back(v);
    }

    // Tile (16, 16) covers x and z from 0 to 32: a floor with an 8 x 8 grid of raised squares.
    std::vector<Vec3> RaisedSquares()
    {
        std::vector<Vec3> corners;
        Quad(corners, -1, -1, 33, 33, 0);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) Quad(corners, 2 + i * 4.0f, 2 + j * 4.0f, 3.5f + i * 4.0f, 3.5f + j * 4.0f, 1);
        return corners;
    }

    // Rolling ground sampled every quarter unit: 128 x 128 cells, two triangles each.
    std::vector<Vec3> Terrain()
    {
        std::vector<Vec3> corners;
        const auto height = [](const float x, const float z) { return std::sin(x * 0.3f) + std::cos(z * 0.2f); };
        for (int i = 0; i < 128; ++i)
            for (int j = 0; j < 128; ++j)
            {
                const float x0 = i * 0.25f, z0 = j * 0.25f, x1 = x0 + 0.25f, z1 = z0 + 0.25f;
                for (const Vec3& v : {Vec3(x0, height(x0, z0), z0), Vec3(x0, height(x0, z1), z1),
                                      Vec3(x1, height(x1, z0), z0), Vec3(x1, height(x1, z0), z0),
                                      Vec3(x0, height(x0, z1), z1), Vec3(x1, height(x1, z1), z1)})
                    corners.push_back(v);
            }
        return corners;
    }

    // The twelve triangles of a box, wound outwards.
    void Block(std::vector<Vec3>& corners, const Vec3& low, const Vec3& high)
    {
        const Vec3 p[8] = {Vec3(low.x, low.y, low.z),    Vec3(high.x, low.y, low.z),  Vec3(high.x, high.y, low.z),
                           Vec3(low.x, high.y, low.z),   Vec3(low.x, low.y, high.z),  Vec3(high.x, low.y, high.z),
                           Vec3(high.x, high.y, high.z), Vec3(low.x, high.y, high.z)};
        const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                  {3, 6, 2}, {3, 7, 6}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
        for (const auto& face : faces)
            for (const int k : face) corners.push_back(p[k]);
    }

    // A level 120 units square about the origin, over tiles 14 to 17 on both sides: rooms of
    // 10 with walls 0.3 thick and 3 high and a doorway 1.2 wide in the middle of each side,
    // and in each room a platform 0.6 high and five steps of 0.35 on 0.3 treads.
    std::vector<Vec3> Level()
    {
        std::vector<Vec3> corners;
        Block(corners, Vec3(-60, -1, -60), Vec3(60, 0, 60));
        for (int i = -6; i <= 6; ++i)
            for (int j = -6; j < 6; ++j)
            {
                const float p = i * 10.0f, a = j * 10.0f;
                Block(corners, Vec3(a, 0, p - 0.15f), Vec3(a + 4.4f, 3, p + 0.15f));
                Block(corners, Vec3(a + 5.6f, 0, p - 0.15f), Vec3(a + 10, 3, p + 0.15f));
                Block(corners, Vec3(p - 0.15f, 0, a), Vec3(p + 0.15f, 3, a + 4.4f));
                Block(corners, Vec3(p - 0.15f, 0, a + 5.6f), Vec3(p + 0.15f, 3, a + 10));
            }
        for (int i = -6; i < 6; ++i)
            for (int j = -6; j < 6; ++j)
            {
                const float x = i * 10.0f, z = j * 10.0f;
                Block(corners, Vec3(x + 1, 0, z + 1), Vec3(x + 3, 0.6f, z + 3));
                for (int s = 0; s < 5; ++s)
                    Block(corners, Vec3(x + 5 + s * 0.3f, 0, z + 6), Vec3(x + 6.5f, (s + 1) * 0.35f, z + 8));
            }
        return corners;
    }

    Surface* MakeSurface(const std::vector<Vec3>& corners)
    {
        Surface* const surface = Surface::Create();
        for (size_t n = 0; n < corners.size(); n += 3)
        {
            const int first = surface->AddVertex(corners[n].x, corners[n].y, corners[n].z);
            surface->AddVertex(corners[n + 1].x, corners[n + 1].y, corners[n + 1].z);
            surface->AddVertex(corners[n + 2].x, corners[n + 2].y, corners[n + 2].z);
            surface->AddTriangle(first, first + 1, first + 2);
        }
        return surface;
    }

    // The same build done with the libraries alone, into a Detour mesh of its own.
    class RawTile
    {
    public:
        rcConfig config;
        rcContext context{false};
        dtNavMesh* detour = dtAllocNavMesh();
        dtTileRef reference = 0;
        std::vector<float> vertices;
        std::vector<int> indices;
        std::vector<unsigned char> areas;
        AABB box;
        float agentheight, agentradius, agentclimb;

        RawTile(const NavMesh& mesh, const NavTile& tile, const std::vector<Vec3>& corners)
            : box(tile.box), agentheight(mesh.agentheight), agentradius(mesh.agentradius), agentclimb(mesh.agentclimb)
        {
            config = *mesh.config;
            const float border = config.borderSize * config.cs;
            config.bmin[0] = box.min.x - border;
            config.bmin[1] = box.min.y;
            config.bmin[2] = box.min.z - border;
            config.bmax[0] = box.max.x + border;
            config.bmax[1] = box.max.y;
            config.bmax[2] = box.max.z + border;
            // Only the triangles that reach the heightfield, as a build of one tile of a
            // level takes them.
            for (size_t n = 0; n + 2 < corners.size(); n += 3)
            {
                const Vec3* const t = &corners[n];
                if (std::max({t[0].x, t[1].x, t[2].x}) < config.bmin[0] || std::min({t[0].x, t[1].x, t[2].x}) > config.bmax[0] ||
                    std::max({t[0].z, t[1].z, t[2].z}) < config.bmin[2] || std::min({t[0].z, t[1].z, t[2].z}) > config.bmax[2])
                    continue;
                for (int k = 0; k < 3; ++k)
                {
                    vertices.insert(vertices.end(), {t[k].x, t[k].y, t[k].z});
                    indices.push_back(static_cast<int>(indices.size()));
                }
            }
            areas.assign(indices.size() / 3, 0);
            FitColumn();
            dtNavMeshParams parameters;
            std::memcpy(&parameters, mesh.navmesh->getParams(), sizeof(parameters));
            detour->init(&parameters);
        }

        ~RawTile() { dtFreeNavMesh(detour); }

        // The column from the lowest corner to the highest, its floor on the cells counted
        // from the tile's own; the grounds here need no coarser cells than the mesh's.
        void FitColumn()
        {
            float low = vertices[1], high = vertices[1];
            for (size_t n = 1; n < vertices.size(); n += 3)
            {
                low = std::min(low, vertices[n]);
                high = std::max(high, vertices[n]);
            }
            config.bmin[1] = box.min.y + std::floor((low - box.min.y) / config.ch) * config.ch;
            config.bmax[1] = config.bmin[1] + (std::ceil((high - config.bmin[1]) / config.ch) + 1) * config.ch;
        }

        void Cycle(const int tilex, const int tilez)
        {
            rcHeightfield* const heightfield = rcAllocHeightfield();
            rcCreateHeightfield(&context, *heightfield, config.width, config.height, config.bmin, config.bmax,
                                config.cs, config.ch);
            std::fill(areas.begin(), areas.end(), 0);
            const int triangles = static_cast<int>(areas.size());
            rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, vertices.data(),
                                    static_cast<int>(vertices.size() / 3), indices.data(), triangles, areas.data());
            rcRasterizeTriangles(&context, vertices.data(), static_cast<int>(vertices.size() / 3), indices.data(),
                                 areas.data(), triangles, *heightfield, 1);
            rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *heightfield);
            rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *heightfield);
            rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *heightfield);
            rcCompactHeightfield* const compact = rcAllocCompactHeightfield();
            rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *heightfield, *compact);
            rcFreeHeightField(heightfield);
            rcErodeWalkableArea(&context, config.walkableRadius, *compact);
            rcBuildDistanceField(&context, *compact);
            rcBuildRegions(&context, *compact, config.borderSize, config.minRegionArea, config.mergeRegionArea);
            rcContourSet* const contours = rcAllocContourSet();
            rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours,
                            RC_CONTOUR_TESS_WALL_EDGES);
            rcPolyMesh* const polygons = rcAllocPolyMesh();
            rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polygons);
            for (int n = 0; n < polygons->npolys; ++n)
                if (polygons->areas[n] == RC_WALKABLE_AREA) polygons->flags[n] = 1;
            rcPolyMeshDetail* const detail = rcAllocPolyMeshDetail();
            rcBuildPolyMeshDetail(&context, *polygons, *compact, config.detailSampleDist, config.detailSampleMaxError,
                                  *detail);
            const int below = static_cast<int>(std::lround((config.bmin[1] - box.min.y) / config.ch));
            for (int v = 0; v < polygons->nverts; ++v) polygons->verts[3 * v + 1] += static_cast<unsigned short>(below);
            dtNavMeshCreateParams parameters;
            std::memset(&parameters, 0, sizeof(parameters));
            parameters.verts = polygons->verts;
            parameters.vertCount = polygons->nverts;
            parameters.polys = polygons->polys;
            parameters.polyFlags = polygons->flags;
            parameters.polyAreas = polygons->areas;
            parameters.polyCount = polygons->npolys;
            parameters.nvp = polygons->nvp;
            parameters.detailMeshes = detail->meshes;
            parameters.detailVerts = detail->verts;
            parameters.detailVertsCount = detail->nverts;
            parameters.detailTris = detail->tris;
            parameters.detailTriCount = detail->ntris;
            parameters.tileX = tilex;
            parameters.tileY = tilez;
            parameters.bmin[0] = box.min.x;
            parameters.bmin[1] = box.min.y;
            parameters.bmin[2] = box.min.z;
            parameters.bmax[0] = box.max.x;
            parameters.bmax[1] = box.max.y;
            parameters.bmax[2] = box.max.z;
            parameters.walkableHeight = agentheight;
            parameters.walkableRadius = agentradius;
            parameters.walkableClimb = agentclimb;
            parameters.cs = config.cs;
            parameters.ch = config.ch;
            parameters.buildBvTree = true;
            unsigned char* data = nullptr;
            int size = 0;
            dtCreateNavMeshData(&parameters, &data, &size);
            rcFreeCompactHeightfield(compact);
            rcFreeContourSet(contours);
            rcFreePolyMesh(polygons);
            rcFreePolyMeshDetail(detail);
            if (reference) detour->removeTile(reference, nullptr, nullptr);
            reference = 0;
            if (data) detour->addTile(data, size, DT_TILE_FREE_DATA, 0, &reference);
        }
    };

    // FNV-1a over the tile's polygons and detail triangles, leaving out the links, which
    // Detour writes as it joins the tile to its mesh.
    uint64_t MeshHash(const dtNavMesh& detour, const int tilex, const int tilez)
    {
        const dtMeshTile* const tile = detour.getTileAt(tilex, tilez, 0);
        if (!tile || !tile->header) return 0;
        uint64_t hash = 14695981039346656037ull;
        const auto add = [&hash](const void* data, const size_t size) {
            const unsigned char* const bytes = static_cast<const unsigned char*>(data);
            for (size_t n = 0; n < size; ++n) hash = (hash ^ bytes[n]) * 1099511628211ull;
        };
        const dtMeshHeader& header = *tile->header;
        add(tile->verts, sizeof(float) * 3 * header.vertCount);
        for (int n = 0; n < header.polyCount; ++n)
        {
            const dtPoly& polygon = tile->polys[n];
            add(polygon.verts, sizeof(polygon.verts));
            add(polygon.neis, sizeof(polygon.neis));
            add(&polygon.flags, sizeof(polygon.flags));
            add(&polygon.vertCount, sizeof(polygon.vertCount));
            add(&polygon.areaAndtype, sizeof(polygon.areaAndtype));
        }
        add(tile->detailMeshes, sizeof(dtPolyDetail) * header.detailMeshCount);
        add(tile->detailVerts, sizeof(float) * 3 * header.detailVertCount);
        add(tile->detailTris, 4 * header.detailTriCount);
        return hash;
    }

    // Everything here runs on this thread: its processor time leaves out the waits for a
    // processor that a shared machine adds to the wall clock.
    struct Time
    {
        double wall = 0;
        double processor = 0;
    };

    Time Timing(const std::function<void()>& work)
    {
        const double processor = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        work();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return Time{wall, ThreadSeconds() - processor};
    }

    // Paired rounds of the engine and the raw libraries, the engine first in the even
    // ones; `prepare` runs untimed before each side.
    class Pairs
    {
    public:
        std::vector<double> ours, raws, ratios, wallratios;

        void Round(const int round, const std::function<void()>& prepare, const std::function<void()>& engine,
                   const std::function<void()>& raw, const double share = 1)
        {
            Time a, b;
            const auto side = [&](const std::function<void()>& work) {
                prepare();
                return Timing(work);
            };
            if (round % 2 == 0)
            {
                a = side(engine);
                b = side(raw);
            }
            else
            {
                b = side(raw);
                a = side(engine);
            }
            ours.push_back(a.processor * share);
            raws.push_back(b.processor * share);
            ratios.push_back(a.processor / b.processor);
            wallratios.push_back(a.wall / b.wall);
        }
    };

    struct Timed
    {
        Pairs pairs;
        // Median processor time the tile cycle spends outside the build, or -1.
        double mainthread = -1;
        // The hash of the tile built, and whether the raw build made the same one.
        uint64_t mesh = 0;
        bool same = true;
    };

    const std::function<void()> Nothing = [] {};

    // A navigation entity whose polygon-mesh shape holds the triangles.
    struct Ground
    {
        Shape* shape;
        Pivot* pivot;

        explicit Ground(const std::vector<Vec3>& corners)
        {
            Surface* const surface = MakeSurface(corners);
            shape = Shape::PolyMesh(surface);
            surface->Release();
            pivot = Pivot::Create();
            pivot->SetShape(shape);
            pivot->navigationmode = true;
            pivot->world->UpdateOctree();
        }

        ~Ground()
        {
            pivot->Free();
            shape->Release();
        }

        // The world-space triangles the tiles gather, for the raw build.
        std::vector<Vec3> Corners() const
        {
            Surface* const surface = shape->GetSurface();
            std::vector<Vec3> corners;
            for (int t = 0; t < surface->CountTriangles(); ++t)
                for (int k = 0; k < 3; ++k) corners.push_back(surface->GetVertexPosition(surface->GetTriangleVertex(t, k)));
            return corners;
        }
    };

    // The engine's cycle of one tile as the start phase and the finish phase run it, all
    // on this thread; `build` gets the processor time of the build, the rest of it is the
    // main thread's share.
    void Cycle(NavMesh& mesh, NavTile& tile, double& build)
    {
        AABB box = tile.box;
        box.min -= Vec3(2 * mesh.agentradius, 0, 2 * mesh.agentradius);
        box.max += Vec3(2 * mesh.agentradius, 0, 2 * mesh.agentradius);
        box.Update();
        tile.Initialize();
        mesh.world->ForEachEntityInAABBDo(box, NavMesh::AddEntityGeometryToNavTile, &tile);
        tile.CopyGeometry();
        build = Timing([&] { tile.Build(); }).processor;
        tile.Finalize();
    }

    // The tiles from..to on both sides, each built once a round in turn; the hash is that
    // of tile (16, 16).
    Timed TileRow(NavMesh& mesh, const std::vector<Vec3>& corners, const int from = 16, const int to = 16,
                  const int rounds = Rounds)
    {
        const Ground ground(corners);
        const std::vector<Vec3> placed = ground.Corners();
        std::vector<NavTile*> tiles;
        std::vector<std::unique_ptr<RawTile>> raws;
        for (int x = from; x <= to; ++x)
            for (int z = from; z <= to; ++z)
            {
                tiles.push_back(mesh.GetTile(x, z));
                raws.emplace_back(new RawTile(mesh, *tiles.back(), placed));
            }
        Timed timed;
        std::vector<double> mains;
        for (int round = 0; round < rounds; ++round)
        {
            double builds = 0;
            const auto engine = [&] {
                for (NavTile* const tile : tiles)
                {
                    double build = 0;
                    Cycle(mesh, *tile, build);
                    builds += build;
                }
            };
            const auto raw = [&] {
                for (size_t n = 0; n < tiles.size(); ++n) raws[n]->Cycle(tiles[n]->x, tiles[n]->z);
            };
            timed.pairs.Round(round, Nothing, engine, raw);
            mains.push_back(timed.pairs.ours.back() - builds);
        }
        timed.mainthread = Median(mains);
        const size_t middle = static_cast<size_t>((16 - from) * (to - from + 1) + (16 - from));
        timed.mesh = MeshHash(*mesh.navmesh, 16, 16);
        timed.same = timed.mesh == MeshHash(*raws[middle]->detour, 16, 16);
        return timed;
    }

    // A floor over tiles 15 to 17 on both sides, built.
    struct CrowdFloor
    {
        Ground ground;

        static std::vector<Vec3> Corners()
        {
            std::vector<Vec3> corners;
            Quad(corners, -32, -32, 64, 64, 0);
            return corners;
        }

        explicit CrowdFloor(NavMesh& mesh) : ground(Corners())
        {
            double build = 0;
            for (int x = 15; x <= 17; ++x)
                for (int z = 15; z <= 17; ++z) Cycle(mesh, *mesh.GetTile(x, z), build);
        }
    };

    // Paired rounds of crowd steps: the engine's, and the raw update copying the same
    // positions; `start` sets the agents going before each.
    Timed CrowdRounds(NavMesh& mesh, const std::vector<std::unique_ptr<Agent>>& agents,
                      const std::function<void(int round)>& start)
    {
        std::vector<Vec3> positions(agents.size());
        Timed timed;
        for (int round = 0; round < Rounds; ++round)
            timed.pairs.Round(
                round, [&] { start(round); },
                [&] {
                    for (int s = 0; s < CrowdSteps; ++s) mesh.UpdateCrowd(1.0f / 60.0f);
                },
                [&] {
                    for (int s = 0; s < CrowdSteps; ++s)
                    {
                        mesh.crowd->update(1.0f / 60.0f, nullptr);
                        for (size_t n = 0; n < agents.size(); ++n)
                        {
                            const float* const p = mesh.crowd->getAgent(agents[n]->index)->npos;
                            positions[n] = Vec3(p[0], p[1], p[2]);
                        }
                    }
                },
                1.0 / CrowdSteps);
        return timed;
    }

    Timed CrowdRow(NavMesh& mesh)
    {
        const CrowdFloor floor(mesh);
        std::vector<std::unique_ptr<Agent>> agents;
        for (int n = 0; n < 64; ++n)
            agents.emplace_back(new Agent(&mesh, Vec3(-28 + (n % 8) * 2.0f, 0, -28 + (n / 8) * 2.0f)));
        // To and fro across the three tiles, so that every agent keeps walking.
        return CrowdRounds(mesh, agents, [&](const int round) {
            const float goal = round % 2 ? -28.0f : 60.0f;
            for (int n = 0; n < 64; ++n) agents[n]->SetDestination(goal, 0, -28 + (n / 8) * 2.0f + (n % 8) * 0.25f);
        });
    }

    // 48 agents gathered at one point and one walking across them from the crowd's edge,
    // sent as characters send them: each round starts the walker at the edge again. The
    // raw update steps the same agents without the gathering.
    Timed GatheredRow(NavMesh& mesh)
    {
        const CrowdFloor floor(mesh);
        const auto walker = [&](const Vec3& start) {
            Agent* const agent = new Agent(&mesh, start);
            agent->parameters.maxSpeed = 1.4f;
            agent->parameters.maxAcceleration = 1;
            agent->parameters.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            mesh.crowd->updateAgentParameters(agent->index, &agent->parameters);
            return std::unique_ptr<Agent>(agent);
        };
        std::vector<std::unique_ptr<Agent>> agents;
        for (int n = 0; n < 48; ++n)
        {
            const float angle = 6.2831853f * n / 48;
            agents.push_back(walker(Vec3(9 * std::cos(angle), 0, 9 * std::sin(angle))));
            agents.back()->SetDestination(0, 0, 0);
        }
        for (int s = 0; s < 16 * 60; ++s) mesh.UpdateCrowd(1.0f / 60.0f);
        agents.push_back(walker(Vec3(-4.5f, 0, 0)));
        Agent& crossing = *agents.back();
        return CrowdRounds(mesh, agents, [&](int) {
            crossing.SetPosition(-4.5f, 0, 0);
            crossing.SetDestination(9, 0, 0);
        });
    }

    std::string filter;

    void Row(const char* measure, const std::function<Timed()>& row)
    {
        if (std::string(measure).find(filter) == std::string::npos) return;
        const Timed t = row();
        std::printf("| %s | %.3f ms | %.3f ms | %.2f | %.2f |", measure, Median(t.pairs.ours) * 1e3,
                    Median(t.pairs.raws) * 1e3, Median(t.pairs.ratios), Median(t.pairs.wallratios));
        if (t.mainthread >= 0)
            std::printf(" %.3f ms |\n", t.mainthread * 1e3);
        else
            std::printf(" - |\n");
        if (t.mesh) std::printf("%s: mesh %016llx%s\n", measure, static_cast<unsigned long long>(t.mesh),
                                t.same ? "" : ", NOT the one raw Recast built");
    }
}

int main(int argc, char** argv)
{
    if (argc > 1) filter = argv[1];
    // Surfaces need a graphics driver and shapes a physics driver; the debug drawer loads
    // the game's material.
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    BulletPhysicsDriver::Install();
    NavMesh::Install();
    static const VeltraneTest::WorkingFolder working(VELTRANE_SAMPLE_GAME);
    World* const world = World::Create();
    NavMesh& mesh = *world->navmesh;
    std::printf("| measure | ours | raw Recast and Detour | median ratio | by the wall clock | main thread |\n"
                "|---|---|---|---|---|---|\n");
    Row("tile cycle, floor with 64 raised squares (130 triangles)", [&] { return TileRow(mesh, RaisedSquares()); });
    Row("tile cycle, terrain (32,768 triangles)", [&] { return TileRow(mesh, Terrain()); });
    Row("tile cycles of a 120 x 120 level of rooms, 16 tiles (17,868 triangles)",
        [&] { return TileRow(mesh, Level(), 14, 17, 9); });
    Row("UpdateCrowd(1/60), 64 walking agents", [&] { return CrowdRow(mesh); });
    Row("UpdateCrowd(1/60), 48 gathered agents and one crossing", [&] { return GatheredRow(mesh); });
    world->Release();
    return 0;
}
