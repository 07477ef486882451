#pragma once

#include <list>
#include <vector>

#include "Math/Vec3.h"

namespace Veltrane
{
    class NavMesh;
    class Surface;

    // A path found on a navigation mesh: its corners, one unit above the mesh, and a line
    // surface that shows them. Its owner deletes it.
    class NavPath
    {
    public:
        NavMesh* mesh = nullptr;
        Surface* surface = nullptr;
        std::vector<Vec3> points;
        std::list<NavPath*>::iterator link;

        NavPath() = default;
        virtual ~NavPath();

        // The mesh going away before its path.
        void Detach();
    };
}
