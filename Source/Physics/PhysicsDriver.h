#pragma once

#include "Foundation/Driver.h"

namespace Veltrane
{
    class Body;
    class CharacterController;
    class Entity;
    class Joint;
    class Shape;
    class Simulation;
    class Surface;

    // The abstract physics driver: it makes the physics objects and answers, from its
    // response table, how a pair of collision types meets. Until a back end is installed
    // there is none: entities get no body, worlds no simulation, and picks filtered by
    // collision type skip every entity.
    class PhysicsDriver : public Driver
    {
    public:
        // Collision types run from 0 to TypeCount - 1.
        static constexpr int TypeCount = 100;

        // The registration point of the physics back end; the first request for the
        // current driver makes one through it.
        static PhysicsDriver* (*Backend)();

        PhysicsDriver();

        static PhysicsDriver* GetCurrent();
        static void SetCurrent(PhysicsDriver* driver);

        virtual Body* CreateBody() = 0;
        // A joint of the back end, queued for its world's next step; null by default.
        virtual Joint* CreateJoint();
        // A character controller of the back end for the entity; null by default.
        virtual CharacterController* CreateCharacterController(Entity* entity, const float radius,
                                                               const float height, const float stepheight,
                                                               const float maxslope, const float crouchheight);
        virtual Simulation* CreateSimulation() = 0;
        // Primitives at an offset (position, Euler rotation) with their size; the
        // cylinder and cone stand along y and take their radius from the width.
        virtual Shape* CreateShapeBox(const float x, const float y, const float z, const float pitch,
                                      const float yaw, const float roll, const float width, const float height,
                                      const float depth) = 0;
        virtual Shape* CreateShapeCylinder(const float x, const float y, const float z, const float pitch,
                                           const float yaw, const float roll, const float width,
                                           const float height, const float depth) = 0;
        virtual Shape* CreateShapeCone(const float x, const float y, const float z, const float pitch,
                                       const float yaw, const float roll, const float width, const float height,
                                       const float depth) = 0;
        virtual Shape* CreateShapeSphere(const float x, const float y, const float z, const float pitch,
                                         const float yaw, const float roll, const float width, const float height,
                                         const float depth) = 0;

        // An empty shape for the file reader.
        virtual Shape* CreateShape() = 0;
        // One more collision in the given shape, or in a new one when it is null.
        virtual Shape* CreateShapeConvexHull(Surface* surface, Shape* shape) = 0;
        virtual Shape* CreateShapePolyMesh(Surface* surface, Shape* shape) = 0;
        // Convex pieces approximating the surface's triangles, in a new shape.
        virtual Shape* CreateShapeConvexDecomposition(Surface* surface) = 0;

        // Every pair passes through (Collision::None).
        virtual void ClearCollisionResponses();
        // The response of the unordered pair; a type outside 0 to 99 is ignored.
        virtual void SetCollisionResponse(const int type1, const int type2, const int response);
        // The response of the unordered pair; 0 when a type is outside 0 to 99.
        virtual int GetCollisionResponse(const int type1, const int type2);

    private:
        // Kept at [min][max] only, so the table is symmetric by construction.
        int responses[TypeCount][TypeCount];
    };
}
