#pragma once

namespace Veltrane
{
    // Collision types and the responses the physics driver answers for a pair of them.
    class Collision
    {
    public:
        static constexpr int Prop = 1;
        static constexpr int Character = 3;

        static constexpr int Collide = 1;
    };
}
