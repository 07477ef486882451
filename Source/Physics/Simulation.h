#pragma once

#include "Foundation/Object.h"

namespace Veltrane
{
    class World;

    // The stepped physics of one world.
    class Simulation : public Object
    {
    public:
        World* world = nullptr;

        virtual void Update() = 0;
    };
}
