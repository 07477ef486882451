/*
 * Declares the Bullet physics driver, a PhysicsDriver whose overrides build Bullet bodies, joints,
 * character controllers, simulations and shapes. Create and Install are static, so the back end
 * can be chosen before any driver exists, and Install stores Create as the factory. The private
 * Target and CreatePrimitive hold the steps the shape builders share.
 */
#pragma once

#include "Physics/PhysicsDriver.h"

namespace Veltrane
{
    // Only a forward declaration is needed, as BulletShape appears here only as a pointer return
    // type.
    class BulletShape;

    // The physics driver on Bullet, single precision.
    class BulletPhysicsDriver : public PhysicsDriver
    {
    public:
        // Makes a driver without making it current.
        static PhysicsDriver* Create();
        // Sets the physics registration point to this back end.
        static void Install();

        // GetName gives the short back-end name, GetClassName the class's own name.
        std::string GetName() override;
        std::string GetClassName() override;

        Body* CreateBody() override;
        Joint* CreateJoint() override;
        // The arguments pass straight to the BulletCharacterController constructor.
        CharacterController* CreateCharacterController(Entity* entity, const float radius, const float height,
                                                       const float stepheight, const float maxslope,
                                                       const float crouchheight) override;
        Simulation* CreateSimulation() override;
        // Each primitive builder takes position, then pitch, yaw and roll, then width, height and
        // depth, in that order.
        Shape* CreateShapeBox(const float x, const float y, const float z, const float pitch, const float yaw,
                              const float roll, const float width, const float height, const float depth) override;
        Shape* CreateShapeCylinder(const float x, const float y, const float z, const float pitch, const float yaw,
                                   const float roll, const float width, const float height,
                                   const float depth) override;
        Shape* CreateShapeCone(const float x, const float y, const float z, const float pitch, const float yaw,
                               const float roll, const float width, const float height, const float depth) override;
        Shape* CreateShapeSphere(const float x, const float y, const float z, const float pitch, const float yaw,
                                 const float roll, const float width, const float height, const float depth) override;

        Shape* CreateShape() override;
        // Given a shape, these add to it and finalize it again; given null, they make a new one.
        Shape* CreateShapeConvexHull(Surface* surface, Shape* shape) override;
        Shape* CreateShapePolyMesh(Surface* surface, Shape* shape) override;
        // Takes no target and always makes a new shape.
        Shape* CreateShapeConvexDecomposition(Surface* surface) override;

    private:
        // The given shape, or a new one of this driver's.
        BulletShape* Target(Shape* shape);

        // kind holds a BulletShape primitive as an int.
        BulletShape* CreatePrimitive(const int kind, const float x, const float y, const float z, const float pitch,
                                     const float yaw, const float roll, const float width, const float height,
                                     const float depth);
    };
}
