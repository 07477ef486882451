#pragma once

#include <string>

#include "Scene/Map.h"

namespace Veltrane
{
    class Entity;
    class Stream;

    // The reader of prefab files: a map without brush merging or callback, whose root
    // entity is what the load gives.
    class Prefab : public Map
    {
    public:
        using Map::Map;

        static Entity* Load(const std::string& path, const int flags);
        static Entity* Load(Stream* stream, const int flags);
    };
}
