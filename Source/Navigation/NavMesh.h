#pragma once

#include <list>
#include <vector>

#include "Foundation/Object.h"
#include "Foundation/Thread.h"
#include "Math/AABB.h"
#include "Math/Vec3.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class rcContext;
struct rcConfig;

namespace Veltrane
{
    class Agent;
    class Entity;
    class Gathering;
    class NavMeshDebugger;
    class NavPath;
    class NavTile;
    class World;

    // A world's tiled navigation mesh over a fixed cube: tiles are rebuilt one by one
    // from the collision shapes of navigation entities, the Recast work on a thread per
    // tile, and a crowd steers the agents of character controllers across the result.
    class NavMesh : public Object
    {
    public:
        typedef NavMesh* (*Creator)(World* world, float sizex, float sizey, float sizez, float centerx,
                                    float centery, float centerz, float radius, float height, float climb);
        typedef Thread* (*Starter)(Thread::EntryFunction entry, Object* argument);

        // The world makes its mesh through this; Install() fills it, and without it a
        // world has no navigation mesh.
        static Creator Backend;
        // How a tile's build thread is started; replaceable so that a failed start can
        // be shown.
        static Starter StartThread;

        std::list<Agent*> agents;
        float maxslope = 45;
        float agentheight = 0;
        float agentclimb = 0;
        AABB bounds;
        float agentradius = 0;
        rcContext* context = nullptr;
        rcConfig* config = nullptr;
        // tilesperside x tilesperside, x index major.
        std::vector<NavTile*> tiles;
        int tilesperside = 32;
        // 32 units a side: in cells fine enough that a door 1.2 wide loses no more than
        // the agent's radius at each side, and that no cell spans two risers of a stair's
        // 0.3 treads.
        int tilesize = 240;
        World* world = nullptr;
        dtNavMesh* navmesh = nullptr;
        dtNavMeshQuery* query = nullptr;
        float cellsize = 32.0f / 240;
        // The room under a lintel and the height of a step are measured in these. Recast
        // keeps span heights in 13 bits, 256 units in these cells: a tile's heightfield
        // reaches only from its lowest geometry to its highest, in cells twice as tall
        // where that is more.
        float cellheight = 1.0f / 32;
        std::list<NavPath*> paths;
        NavMeshDebugger* debugger = nullptr;
        dtCrowd* crowd = nullptr;
        Gathering* gathering = nullptr;
        std::list<NavTile*> pendingtiles;
        std::list<NavTile*> buildingtiles;
        // Builds running at once; each holds a worker thread, so a burst of invalidations
        // after a level load never starts more threads than the machine runs.
        int threadlimit;

        NavMesh();
        ~NavMesh() override;

        static void Install();
        static NavMesh* Create(World* world, float sizex, float sizey, float sizez, float centerx, float centery,
                               float centerz, float radius, float height, float climb);

        virtual bool Update();
        virtual void UpdateCrowd(const float step);
        virtual void InvalidateTiles(const AABB& box);
        virtual bool UpdateTiles();
        virtual NavPath* FindPath(const Vec3& start, const Vec3& end);

        // The grid is square; null outside it.
        int CountTilesPerSide() const;
        NavTile* GetTile(const int x, const int z);
        // No tile is being built any more.
        bool Finished();
        // The cell height and the agent's height and climb in cells of it.
        void SetCellHeight(rcConfig& config, float ch) const;

        static void AddEntityGeometryToNavTile(Entity* entity, Object* tile);
        static Object* UpdateNavMesh(Object* tile);

    private:
        void MakeTiles();
        void MakeDetourObjects();
        void MakeCrowd();
        AABB Grown(const AABB& box) const;
        bool StartTile();
        bool FinishTile();
        NavTile* TakeablePendingTile();
        NavPath* MakePath(const float* points, const int count);
    };
}
