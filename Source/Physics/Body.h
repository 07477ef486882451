#pragma once

#include <list>

#include "Foundation/Object.h"
#include "Math/Mat4.h"
#include "Math/Quat.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Entity;
    class PhysicsDriver;
    class Shape;
    class Simulation;
    class World;

    // The rigid body of one entity in a world, made by the physics driver. Setters only
    // record a change and queue the body; the simulation hands the changes to the
    // library when the next step begins.
    class Body : public Object
    {
    public:
        PhysicsDriver* driver = nullptr;
        // The world whose body list holds the body; null once freed.
        World* world = nullptr;
        std::list<Body*>::iterator worldlink;
        float mass = 0;
        // The entity's scale, baked into the collision.
        Vec3 scale = Vec3(1, 1, 1);
        // The pose of the newest step and of the one before, without scale.
        Mat4 matrix;
        Mat4 prevmatrix;
        Quat prevquaternion;
        Quat quaternion;
        Simulation* simulation = nullptr;
        Entity* entity = nullptr;
        // Its collision shape, or null; a counted reference.
        Shape* shape = nullptr;
        // Accumulated until the next step; torque in degrees.
        Vec3 force;
        Vec3 torque;
        bool gravitymode = true;
        int collisiontype = 0;
        bool sweptcollision = false;

        // Joins the current world's body list; without a current world the fatal error
        // "No current world.".
        Body();
        ~Body() override;

        // A joint names the body's entity: a body without a library body gets one.
        virtual void UpdateJointState() = 0;
        virtual void SetFriction(const float staticfriction, const float kineticfriction) = 0;
        virtual Vec2 GetFriction() = 0;
        virtual Vec3 GetOmega() = 0;
        virtual Vec3 GetVelocity() = 0;
        virtual void SetGravityMode(const bool mode) = 0;
        virtual bool GetGravityMode();
        virtual void SetSweptCollisionMode(const bool mode) = 0;
        virtual bool GetSweptCollisionMode() = 0;
        virtual void SetCollisionType(const int type) = 0;
        virtual void AddForce(const Vec3& force) = 0;
        virtual void AddTorque(const Vec3& torque) = 0;
        virtual bool Awake() = 0;
        virtual bool Active() = 0;
        // Leaves the world; the back end destroys the body at once or, while the library
        // may still step it, after the next step's end.
        virtual void Free();
        virtual void SetShape(Shape* shape, const Mat4& offset) = 0;
        virtual void SetMass(const float mass) = 0;
        virtual void SetScale(const Vec3& scale) = 0;
        virtual void SetMatrix(const Mat4& matrix) = 0;
        virtual void SetVelocity(const float x, const float y, const float z) = 0;
        virtual void SetOmega(const float x, const float y, const float z) = 0;
        // Pulls the body toward the target at each step of the next world update that
        // steps (see Simulation::HoldingUpdate), with the force PullForce gives from the
        // pose and velocity the step starts from: worked out from a pose a step older, a
        // strong pull overshoots by more at every step.
        virtual void PullToward(const Vec3& target, const float gain) = 0;
        // The force that, at gain mass x 60, brings the body from the newest step's pose
        // and velocity onto the target in one step.
        Vec3 PullForce(const Vec3& target, const float gain);
        // Turns the body toward the orientation at each step of the same update, by the
        // share `strength` of the turn left as the step starts.
        virtual void TurnToward(const Quat& target, const float strength) = 0;
        // The spin, in degrees per second, that turns the body from the newest step's
        // orientation by that share of the way to the target in one step.
        Vec3 TurnSpin(const Quat& target, const float strength) const;

    private:
        void LeaveWorld();
    };
}
