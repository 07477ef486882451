#pragma once

#include "Geometry/Surface.h"

namespace Veltrane
{
    // The driver's surface: it owns the surface's batch and draws one primitive list
    // from the arrays its Enable bound.
    class OpenGL2Surface : public Surface
    {
    public:
        OpenGL2Surface();

        Surface* Copy() override;
        void Draw() override;
    };
}
