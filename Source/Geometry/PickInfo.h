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

        // The end of the segment from p0 to p1 that a closest pick goes on testing once it
        // hit at the position: the point of the segment nearest to it. A hit worked out in
        // an entity's own space comes back a rounding off the line, and a segment ending
        // there would pass beside a box whose face the line runs along.
        static Vec3 Cut(const Vec3& p0, const Vec3& p1, const Vec3& position);
    };
}
