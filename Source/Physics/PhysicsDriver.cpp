#include "Physics/PhysicsDriver.h"

namespace Veltrane
{
    PhysicsDriver* (*PhysicsDriver::Backend)() = nullptr;

    namespace
    {
        PhysicsDriver* current = nullptr;
    }

    PhysicsDriver* PhysicsDriver::GetCurrent()
    {
        if (!current && Backend) current = Backend();
        return current;
    }

    void PhysicsDriver::SetCurrent(PhysicsDriver* driver) { current = driver; }
}
