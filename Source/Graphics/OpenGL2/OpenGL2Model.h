#pragma once

#include "Entities/Model.h"

namespace Veltrane
{
    // The model kind of the OpenGL 2 driver: it hands its surfaces to their batches, or
    // queues its blended ones to be drawn farthest first.
    class OpenGL2Model : public Model
    {
    public:
        // Outside the sorted pass the model gathers instances and runs the entity's draw
        // step; in it, only its sorting surfaces are drawn, at once.
        void Draw(Camera* camera, const bool recursive, const bool sortedpass) override;
    };
}
