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
    // Since a record may outlive what it names, every live record is known, and a dying
    // entity, surface or face clears itself from all of them (Forget).
    class PickInfo : public Object
    {
    public:
        Vec3 position = Vec3(0, 0, 0);
        Vec3 normal = Vec3(0, 0, 0);
        Entity* entity = nullptr;
        Surface* surface = nullptr;
        Face* face = nullptr;
        int triangle = -1;

        PickInfo();
        PickInfo(const PickInfo& other);
        PickInfo& operator=(const PickInfo& other) = default;
        ~PickInfo() override;

        std::string GetClassName() override;

        // Clears every record's pointer to the object, which is being destroyed.
        static void Forget(const void* object);
    };
}
