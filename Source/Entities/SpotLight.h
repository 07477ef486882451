/*
 * Declares SpotLight, a Light made directly with new, whose bounding boxes come from its range box
 * and which adds a pair of cone angles.
 */
#pragma once

#include <list>
#include <string>

#include "Entities/Light.h"

namespace Veltrane
{
    class SpotLight : public Light
    {
    public:
        SpotLight();

        static SpotLight* Create(Entity* parent = nullptr);

        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;
        void UpdateAABB(const int flags) override;
        /* Stores both angles as given, with no check; the constructor's defaults are 45 and 35. */
        virtual void SetConeAngles(const float first, const float second);
        virtual Vec2 GetConeAngles();
    };
}
