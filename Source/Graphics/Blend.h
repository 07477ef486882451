#pragma once

namespace Veltrane
{
    // The blend modes of 2D drawing and materials.
    class Blend
    {
    public:
        static constexpr int Solid = 0;
        static constexpr int Alpha = 1;
        static constexpr int Shade = 2;
        static constexpr int Light = 3;
        static constexpr int Mod2X = 4;
    };
}
