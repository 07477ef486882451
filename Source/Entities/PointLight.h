/*
 * Declares PointLight, a Light whose bounding boxes come from its range box; Create gets the light
 * from the current graphics driver rather than from new.
 */
#pragma once

#include <list>
#include <string>

#include "Entities/Light.h"

namespace Veltrane
{
    class PointLight : public Light
    {
    public:
        PointLight();

        static PointLight* Create(Entity* parent = nullptr);

        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;
        void UpdateAABB(const int flags) override;
    };
}
