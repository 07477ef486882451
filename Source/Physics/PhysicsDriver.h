#pragma once

#include "Foundation/Driver.h"

namespace Veltrane
{
    class Body;
    class Simulation;

    // The abstract physics driver. Until a back end is installed there is none: entities
    // get no body, worlds no simulation, and picks filtered by collision type skip every
    // entity.
    class PhysicsDriver : public Driver
    {
    public:
        // The registration point of the physics back end; the first request for the
        // current driver makes one through it.
        static PhysicsDriver* (*Backend)();

        static PhysicsDriver* GetCurrent();
        static void SetCurrent(PhysicsDriver* driver);

        virtual Body* CreateBody() = 0;
        virtual Simulation* CreateSimulation() = 0;
        // The response for the unordered pair of collision types (Collision::Collide and
        // the others).
        virtual int GetCollisionResponse(const int type1, const int type2) = 0;
    };
}
