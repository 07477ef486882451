#include "Physics/Shape.h"

#include "Physics/PhysicsDriver.h"

namespace Veltrane
{
    namespace
    {
        typedef Shape* (PhysicsDriver::*Factory)(float, float, float, float, float, float, float, float, float);

        Shape* Build(const Factory factory, const float x, const float y, const float z, const float pitch,
                     const float yaw, const float roll, const float width, const float height, const float depth)
        {
            PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
            if (!driver) return nullptr;
            return (driver->*factory)(x, y, z, pitch, yaw, roll, width, height, depth);
        }
    }

    std::string Shape::GetClassName() { return "Shape"; }

    void Shape::Reset() { type = NoType; }

    Shape* Shape::Box(const float x, const float y, const float z, const float pitch, const float yaw,
                      const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeBox, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::Cylinder(const float x, const float y, const float z, const float pitch, const float yaw,
                           const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeCylinder, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::Cone(const float x, const float y, const float z, const float pitch, const float yaw,
                       const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeCone, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::Sphere(const float x, const float y, const float z, const float pitch, const float yaw,
                         const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeSphere, x, y, z, pitch, yaw, roll, width, height, depth);
    }
}
