#pragma once

#include "Math/Vec3.h"

namespace Veltrane
{
    // State of a handheld device, kept so that one game script runs on phones and
    // desktops alike. Nothing on a desktop feeds it; a script may store an orientation.
    class Device
    {
    public:
        static constexpr int Landscape = 0;
        static constexpr int Portrait = 1;
        static constexpr int LandscapeRight = 2;
        static constexpr int LandscapeLeft = 4;
        static constexpr int PortraitUpsideDown = 5;

        static Vec3 acceleration;
        static int orientation;

        static Vec3 GetAcceleration();
        static void SetOrientation(int orientation);
        static int GetOrientation();
    };
}
