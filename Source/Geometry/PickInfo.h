#pragma once

#include <string>

#include "Foundation/Object.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Entity;
    class Face;
    class Surface;

    // What a pick hit. It lives beside the surfaces and hulls that fill it, below the
    // entities and worlds that fill the rest; its pointers are plain, it owns nothing.
    class PickInfo : public Object
    {
    public:
        Vec3 position = Vec3(0, 0, 0);
        Vec3 normal = Vec3(0, 0, 0);
        Entity* entity = nullptr;
        Surface* surface = nullptr;
        Face* face = nullptr;
        int triangle = -1;

        std::string GetClassName() override;
    };
}
