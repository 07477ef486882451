#pragma once

#include <string>

#include "Entities/Entity.h"

namespace Veltrane
{
    // The entity that renders a world's view; its projection, culling and render pass
    // come with the camera kind.
    class Camera : public Entity
    {
    public:
        std::string GetClassName() override;
    };
}
