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

    private:
        BulletSimulation* simulation = nullptr;

        btTypedConstraint* MakeConstraint(btRigidBody& child, btRigidBody& parent);
        void ApplyLimits();
        void LeaveSimulation();
        void Wake();
    };
}
