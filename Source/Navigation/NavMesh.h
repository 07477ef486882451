#pragma once

#include "Foundation/Object.h"

namespace Veltrane
{
    class AABB;

    // A world's tiled navigation mesh. Nothing makes one yet: a world's navmesh stays
    // null and its navigation steps only clear the queues.
    class NavMesh : public Object
    {
    public:
        // Marks every tile under the box for rebuilding.
        virtual void InvalidateTiles(const AABB& box) = 0;
        // Starts pending tile rebuilds.
        virtual bool Update() = 0;
        // No tile is being built any more.
        virtual bool Finished() = 0;
    };
}
