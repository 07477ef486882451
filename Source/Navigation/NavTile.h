#pragma once

#include "Foundation/Object.h"

namespace Veltrane
{
    // One tile of a navigation mesh; it holds the geometry of the entities listed in
    // their navtiles.
    class NavTile : public Object
    {
    public:
        // Marks the tile for rebuilding.
        virtual void Invalidate() = 0;
    };
}
