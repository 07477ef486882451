#pragma once

#include <vector>

#include "Entities/Entity.h"
#include "Math/Vec3.h"

namespace VeltraneTest
{
    // A collision hook that keeps what each call was given.
    class CollisionListener
    {
    public:
        struct Heard
        {
            Veltrane::Entity* entity;
            Veltrane::Entity* other;
            Veltrane::Vec3 position;
            Veltrane::Vec3 normal;
            float speed;
        };
        static inline std::vector<Heard> heard;

        static void Listen(Veltrane::Entity* entity, Veltrane::Entity* other, float* p, float* n, const float speed)
        {
            heard.push_back({entity, other, Veltrane::Vec3(p[0], p[1], p[2]), Veltrane::Vec3(n[0], n[1], n[2]), speed});
        }

        // Collision hooks are kept under the object's one hook type.
        static Veltrane::Object::Hook Hook()
        {
            return reinterpret_cast<Veltrane::Object::Hook>(reinterpret_cast<void (*)()>(Listen));
        }
    };

    using Heard = CollisionListener::Heard;
    inline std::vector<Heard>& heard = CollisionListener::heard;
}
