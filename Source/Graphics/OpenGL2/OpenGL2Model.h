#pragma once

#include "Entities/Model.h"

namespace Veltrane
{
    // The model kind of the OpenGL 2 driver; its drawing comes with the render pass.
    class OpenGL2Model : public Model
    {
    };
}
