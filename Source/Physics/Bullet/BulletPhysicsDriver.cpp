/*
 * Supplies the Bullet versions of the engine's physics objects. Install points the engine's
 * Backend at Create and registers the surface picks; each factory method then makes a Bullet body,
 * joint, character controller, simulation or shape, and stamps bodies, simulations and shapes with
 * this driver. Box, cylinder, cone and sphere all go through CreatePrimitive, which stores
 * placement and size before building the collision. Hull, mesh and decomposition builders add a
 * collision to a target shape from the surface's positions and triangle indices, then call
 * Finalize.
 */
#include "Physics/Bullet/BulletPhysicsDriver.h"

#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletCharacterController.h"
#include "Physics/Bullet/BulletDecomposition.h"
#include "Physics/Bullet/BulletJoint.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/Bullet/BulletSimulation.h"

namespace Veltrane
{
    PhysicsDriver* BulletPhysicsDriver::Create() { return new BulletPhysicsDriver; }

    void BulletPhysicsDriver::Install()
    {
        // Create matches Backend's signature, so it is stored as the factory itself.
        Backend = Create;
        Shape::RegisterSurfacePicks();
    }

    std::string BulletPhysicsDriver::GetName() { return "Bullet"; }

    std::string BulletPhysicsDriver::GetClassName() { return "BulletPhysicsDriver"; }

    Body* BulletPhysicsDriver::CreateBody()
    {
        BulletBody* const body = new BulletBody;
        // The body keeps the driver that made it.
        body->driver = this;
        return body;
    }

    // The joint's constructor queues it in its world's simulation when a world is set.
    Joint* BulletPhysicsDriver::CreateJoint() { return new BulletJoint; }

    CharacterController* BulletPhysicsDriver::CreateCharacterController(Entity* entity, const float radius,
                                                                        const float height, const float stepheight,
                                                                        const float maxslope,
                                                                        const float crouchheight)
    {
        return new BulletCharacterController(entity, radius, height, stepheight, maxslope, crouchheight);
    }

    Simulation* BulletPhysicsDriver::CreateSimulation()
    {
        BulletSimulation* const simulation = new BulletSimulation;
        // The simulation keeps the driver that made it.
        simulation->driver = this;
        return simulation;
    }

    BulletShape* BulletPhysicsDriver::CreatePrimitive(const int kind, const float x, const float y, const float z,
                                                      const float pitch, const float yaw, const float roll,
                                                      const float width, const float height, const float depth)
    {
        BulletShape* const shape = new BulletShape;
        shape->driver = this;
        // Placement and size are set first, then BuildPrimitive makes the collision of the given
        // kind.
        shape->position = Vec3(x, y, z);
        shape->rotation = Vec3(pitch, yaw, roll);
        shape->size = Vec3(width, height, depth);
        // The int kind is cast straight to the enum; the public builders pass the matching
        // BulletShape constant.
        shape->BuildPrimitive(static_cast<BulletShape::Primitive>(kind));
        return shape;
    }

    Shape* BulletPhysicsDriver::CreateShapeBox(const float x, const float y, const float z, const float pitch,
                                               const float yaw, const float roll, const float width,
                                               const float height, const float depth)
    {
        return CreatePrimitive(BulletShape::BoxPrimitive, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* BulletPhysicsDriver::CreateShapeCylinder(const float x, const float y, const float z, const float pitch,
                                                    const float yaw, const float roll, const float width,
                                                    const float height, const float depth)
    {
        return CreatePrimitive(BulletShape::CylinderPrimitive, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* BulletPhysicsDriver::CreateShapeCone(const float x, const float y, const float z, const float pitch,
                                                const float yaw, const float roll, const float width,
                                                const float height, const float depth)
    {
        return CreatePrimitive(BulletShape::ConePrimitive, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* BulletPhysicsDriver::CreateShapeSphere(const float x, const float y, const float z, const float pitch,
                                                  const float yaw, const float roll, const float width,
                                                  const float height, const float depth)
    {
        // A sphere takes the same nine arguments as a box, sized by width, height and depth.
        return CreatePrimitive(BulletShape::SpherePrimitive, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    // An empty shape of this driver, with nothing added and not finalized.
    Shape* BulletPhysicsDriver::CreateShape() { return Target(nullptr); }

    BulletShape* BulletPhysicsDriver::Target(Shape* shape)
    {
        // A given shape is cast to BulletShape without a check and is added to, keeping what it
        // already holds; null makes a fresh one.
        BulletShape* const target = shape ? static_cast<BulletShape*>(shape) : new BulletShape;
        target->driver = this;
        return target;
    }

    Shape* BulletPhysicsDriver::CreateShapeConvexHull(Surface* surface, Shape* shape)
    {
        BulletShape* const target = Target(shape);
        target->AddConvexHull(Shape::Positions(surface));
        // Finalize runs after each addition, so a shape reused through Target is finalized again.
        target->Finalize();
        return target;
    }

    Shape* BulletPhysicsDriver::CreateShapePolyMesh(Surface* surface, Shape* shape)
    {
        BulletShape* const target = Target(shape);
        target->AddPolyMesh(Shape::Positions(surface), Shape::TriangleIndices(surface));
        target->Finalize();
        return target;
    }

    Shape* BulletPhysicsDriver::CreateShapeConvexDecomposition(Surface* surface)
    {
        // Always a fresh shape: unlike hull and mesh, a decomposition cannot add to an existing
        // one.
        BulletShape* const target = Target(nullptr);
        target->AddCollision(BulletDecomposition::Decompose(Shape::Positions(surface), Shape::TriangleIndices(surface)));
        target->Finalize();
        return target;
    }
}
