#pragma once

#include "Graphics/Batch.h"

namespace Veltrane
{
    // The OpenGL 2 record of a surface's instances; the render pass fills it.
    class OpenGL2Batch : public Batch
    {
    };
}
