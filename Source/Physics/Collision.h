#pragma once

#include "Math/Vec3.h"

namespace Veltrane
{
    class Body;

    // Collision types and responses, and the record of one contact or trigger overlap
    // that a step hands to scripts and hooks.
    class Collision
    {
    public:
        static constexpr int None = 0;
        static constexpr int Prop = 1;
        static constexpr int Collide = 1;
        static constexpr int Scene = 2;
        static constexpr int Character = 3;
        static constexpr int Trigger = 4;
        static constexpr int Debris = 5;

        Body* first = nullptr;
        Body* second = nullptr;
        // Zero for a trigger overlap.
        Vec3 position;
        Vec3 normal;
        float speed = 0;

        Collision() = default;
        Collision(Body* first, Body* second, const Vec3& position, const Vec3& normal, const float speed);
    };
}
