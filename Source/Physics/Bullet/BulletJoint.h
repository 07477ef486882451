#pragma once

#include <list>

#include "Physics/Joint.h"

class btRigidBody;
class btTypedConstraint;

namespace Veltrane
{
    class BulletSimulation;

    // A joint on a Bullet constraint, made at the first step that finds the joint queued
    // from the poses the two bodies have then.
    class BulletJoint : public Joint
    {
    public:
        // The solver's passes over a ball or a fixed joint at each step, where contacts
        // get ten. Holding a body that turns easily at a long lever, they come near the
        // answer slowly: in ten passes a half-metre crate fixed 3 m out from a post sagged
        // 57 cm under its own weight, and a ball swinging 1.5 m from a ball joint
        // stretched it by 11 cm. A hinge's own rows come near within the ten.
        static constexpr int BallPasses = 60;
        // The passes over a hinge, and over the contacts solved with it (see
        // BulletSolver). A hinge carries the weight of one body to another that stands on
        // the ground, a car's body to its wheels, whose points are new at every step as
        // they roll and start from nothing: in ten passes the weight reached the wheels
        // solved first the most, and a car with its wheels spinning turned.
        static constexpr int HingePasses = 20;

        // Null until the first update; none for the kinds without a builder.
        btTypedConstraint* constraint = nullptr;
        bool inupdatelist = false;
        std::list<BulletJoint*>::iterator updatelink;

        // Queued for the next step when made in a world.
        BulletJoint();
        // The stepping thread may hold the constraint: it goes at the next step's end.
        ~BulletJoint() override;

        void SetLimits(const float first, const float second) override;
        void LeaveWorld() override;

        void AddToUpdateList();
        // Makes or refreshes the constraint; only while no worker steps. Either body
        // missing, or its Bullet body, is the fatal error "Joint error".
        void Update();
        // One of the bodies is losing its Bullet body: the constraint goes at once. The
        // joint makes a new one at its next update.
        void DropConstraint();
        // How far the body's centre lies from what the joint lets it turn about: the pin
        // of a hinge, the point of a ball; 0 for a fixed joint, which lets it turn about
        // nothing, and negative for a slider, which moves it along a line without a turn.
        float Lever(const btRigidBody& body) const;

    private:
        BulletSimulation* simulation = nullptr;

        btTypedConstraint* MakeConstraint(btRigidBody& child, btRigidBody& parent);
        void ApplyLimits();
        void LeaveSimulation();
        void Wake();
    };
}
