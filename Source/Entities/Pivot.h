/*
 * Declares Pivot, an Entity with no fields of its own, made through Create with an optional parent
 * and copied through Copy or Instance.
 */
#pragma once

#include <string>

#include "Entities/Entity.h"

namespace Veltrane
{
    // A bare transform node.
    class Pivot : public Entity
    {
    public:
        Pivot();

        static Pivot* Create(Entity* parent = nullptr);

        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;
    };
}
