/*
 * Declares the directional light, whose directionallink keeps its place in the world's
 * directionallights list for removal when it leaves the world or is destroyed.
 */
#pragma once

#include <list>
#include <string>

#include "Entities/Light.h"

namespace Veltrane
{
    class DirectionalLight : public Light
    {
    public:
        std::list<DirectionalLight*>::iterator directionallink;

        DirectionalLight();
        ~DirectionalLight() override;

        static DirectionalLight* Create(Entity* parent = nullptr);

        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;
        void LeaveWorld() override;
    };
}
