#pragma once

#include <list>

#include "Entities/Entity.h"

namespace Veltrane
{
    // The base of the light kinds. Point and spot lights keep the entities they light,
    // the inverse of each entity's light list.
    class Light : public Entity
    {
    public:
        // Not counted: an entity leaves this list before it dies.
        std::list<Entity*> litentities;
        // The distance to the entity whose lights were sorted last.
        float sortdistance = 0;
    };
}
