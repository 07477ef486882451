/*
 * Fills the five fields of one contact or trigger record from its arguments, in declaration order.
 */
#include "Physics/Collision.h"

namespace Veltrane
{
    Collision::Collision(Body* first, Body* second, const Vec3& position, const Vec3& normal, const float speed)
        : first(first), second(second), position(position), normal(normal), speed(speed)
    {
    }
}
