/*
 * Releases a path's surface and unlinks it from its mesh's list through link, unless Detach
 * cleared the mesh first.
 */
#include "Navigation/NavPath.h"

#include "Geometry/Surface.h"
#include "Navigation/NavMesh.h"

namespace Veltrane
{
    NavPath::~NavPath()
    {
        if (surface) surface->Release();
        surface = nullptr;
        if (mesh) mesh->paths.erase(link);
        mesh = nullptr;
    }

    void NavPath::Detach() { mesh = nullptr; }
}
