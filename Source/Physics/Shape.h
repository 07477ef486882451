#pragma once

#include "Assets/Asset.h"
#include "Math/AABB.h"

namespace Veltrane
{
    // A collision shape; its local box widens the global box of an entity whose body
    // carries it. The physics back end makes and fills it.
    class Shape : public Asset
    {
    public:
        AABB aabb;
    };
}
