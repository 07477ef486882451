#include "Physics/Bullet/BulletSimulation.h"

#include <btBulletDynamicsCommon.h>

#include <mutex>

#include "Entities/Entity.h"
#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletContacts.h"
#include "Physics/Bullet/BulletDispatcher.h"
#include "Physics/Bullet/BulletFaces.h"
#include "Physics/Bullet/BulletJoint.h"
#include "Physics/Bullet/BulletSolver.h"
#include "Physics/Bullet/BulletTriangles.h"
#include "Physics/Bullet/BulletConvert.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // Before every Bullet tick: gravity times mass and what Push handed over. What
        // characters do to a body is a change of its velocity before the tick, as a
        // contact's push is, so that the friction of its own contacts holds against the
        // turn too: Bullet's friction rows leave out the spin a torque adds in the tick, and
        // a plank a character stands on at one end would slide off what it rests on.
        void ApplyForces(btDynamicsWorld* dynamics, btScalar step)
        {
            BulletSimulation* const simulation = static_cast<BulletSimulation*>(dynamics->getWorldUserInfo());
            const Vec3 gravity = simulation->stepgravity;
            btAlignedObjectArray<btRigidBody*>& bodies =
                static_cast<btDiscreteDynamicsWorld*>(dynamics)->getNonStaticRigidBodies();
            for (int n = 0; n < bodies.size(); ++n)
            {
                btRigidBody* const rigid = bodies[n];
                BulletBody* const body = static_cast<BulletBody*>(rigid->getUserPointer());
                if (!body) continue;
                Vec3 force = body->stepforce;
                const Vec3 torque = body->steptorque * (SIMD_PI / 180.0f);
                const Vec3 shove = body->stepshove, spin = body->stepshovespin;
                const Vec3 weight = body->stepweight, turn = body->stepweighttorque;
                body->stepforce = body->steptorque = body->stepshove = body->stepshovespin = Vec3();
                body->stepweight = body->stepweighttorque = Vec3();
                // The mass set at the push, the body's own without what stands on it: the
                // body's may change meanwhile.
                if (!rigid->isActive() || rigid->getInvMass() <= 0) continue;
                if (body->gravitymode) force += gravity * body->ownmass;
                rigid->applyCentralForce(BulletConvert::Vector(force));
                rigid->applyTorque(BulletConvert::Vector(torque));
                // Most bodies no character touches.
                if (shove == Vec3() && spin == Vec3() && weight == Vec3()) continue;
                rigid->setLinearVelocity(rigid->getLinearVelocity() + BulletConvert::Vector(shove));
                rigid->setAngularVelocity(rigid->getAngularVelocity() + BulletConvert::Vector(spin));
                rigid->applyCentralImpulse(BulletConvert::Vector(weight * step));
                rigid->applyTorqueImpulse(BulletConvert::Vector(turn * step));
            }
        }
    }

    BulletSimulation::BulletSimulation()
        : configuration(new btDefaultCollisionConfiguration),
          dispatcher(new BulletDispatcher(configuration)),
          broadphase(new btDbvtBroadphase),
          solver(new BulletSolver)
    {
        dynamics = new BulletDynamicsWorld(dispatcher, broadphase, solver, configuration);
        dynamics->setGravity(btVector3(0, 0, 0));
        dynamics->setInternalTickCallback(ApplyForces, this, true);
        dispatcher->setNearCallback(BulletContacts::NearCallback);
        // Friction across each contact both ways, not only along the way it slips: with
        // one direction a crate on a crate creeps under a push far smaller than friction
        // allows, stacks creep down gentle slopes and towers kept awake lean and fall.
        dynamics->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        // Contacts with triangles, however large, hold a body as contacts with a box do:
        // boxes, and the stand-ins of cylinders and hulls, are clipped against the
        // triangle's face, so that every corner on it is a contact at once, and other
        // convex shapes gather several contacts in one step, not one a step. With a
        // single contact a body landing or settling on a large triangle tumbles, and
        // sinks through it.
        dynamics->getDispatchInfo().m_enableSatConvex = true;
        configuration->setConvexConvexMultipointIterations(3, 3);
        triangles = BulletTriangles::Function(*configuration);
        BulletTriangles::Register(*dispatcher, triangles);
        faces = BulletFaces::Function(triangles);
        BulletFaces::Register(*dispatcher, faces);
        round = BulletContacts::RegisterRound(*configuration, *dispatcher);
        // Bullet has one such call for all its worlds: set once, before any world steps. So
        // is the time a group's bodies must all have been slow for before it falls asleep
        // (see SleepSeconds).
        static std::once_flag contactcall;
        std::call_once(contactcall, [] {
            gContactAddedCallback = BulletContacts::ContactAdded;
            gDeactivationTime = SleepSeconds;
        });
    }

    BulletSimulation::~BulletSimulation()
    {
        JoinWorker();
        // Bodies freed during the last step die with the simulation, before its world.
        DeleteDeadConstraints();
        DeleteDeferred();
        delete dynamics;
        delete solver;
        delete broadphase;
        delete dispatcher;
        delete configuration;
        delete faces;
        delete triangles;
        delete round;
    }

    void BulletSimulation::StepLibrary() { dynamics->stepSimulation(StepSeconds, 0); }

    // Static bodies alone: Bullet has nothing to move or solve.
    bool BulletSimulation::Quiet() { return dynamics->getNonStaticRigidBodies().size() == 0; }

    void BulletSimulation::PushBodies()
    {
        while (!updatelist.empty())
        {
            BulletBody* const body = updatelist.front();
            updatelist.pop_front();
            body->Update();
        }
        for (BulletBody* const body : holding) body->AddToUpdateList();
        holding.clear();
        for (BulletBody* const body : loaded) body->KeepListed();
        loaded.clear();
        // Each that stops leaves the list, behind those still to be looked at.
        for (std::size_t n = gliding.size(); n-- > 0;) gliding[n]->EndGlide();
        // After the bodies: a joint's bodies have their Bullet bodies by now.
        while (!jointupdates.empty())
        {
            BulletJoint* const joint = jointupdates.front();
            jointupdates.pop_front();
            joint->Update();
        }
        if (world)
        {
            stepgravity = world->gravity;
            const btVector3 down = BulletConvert::Vector(stepgravity);
            solver->down = down.fuzzyZero() ? btVector3(0, 0, 0) : down.normalized();
            bool swept = false;
            for (Body* const body : world->bodies)
            {
                Entity* const entity = body->entity;
                BulletBody* const bulletbody = static_cast<BulletBody*>(body);
                bulletbody->charactermode = entity && entity->physicsmode == Entity::CharacterPhysics;
                swept = swept || (bulletbody->rigid && bulletbody->sweepdistance == 0);
            }
            characters.Take(*world, swept);
        }
        moved.clear();
    }

    void BulletSimulation::PauseMoves()
    {
        for (BulletBody* const body : updatelist) body->pausedmove = body->pausedmove || body->matrixdirty;
    }

    void BulletSimulation::PassToCharacters() { characters.Pass(); }

    void BulletSimulation::PullBodies()
    {
        // A body that touched a trigger gets an update, and with it a wake-up, next step.
        for (int n = 0; triggertouched && n < CountCollisions(); ++n)
        {
            for (Body* const body : {GetCollision(n).first, GetCollision(n).second})
            {
                BulletBody* const bulletbody = static_cast<BulletBody*>(body);
                if (!bulletbody->triggertouched) continue;
                bulletbody->triggertouched = false;
                if (bulletbody->world) bulletbody->AddToUpdateList();
            }
        }
        triggertouched = false;
        interpolation.clear();
        for (BulletBody* const body : moved)
        {
            if (body->lastpulledstep == stepcounter || !body->rigid) continue;
            body->Pull(stepcounter);
            if (body->entity) interpolation.push_back(body);
        }
        for (BulletBody* const body : awake)
        {
            if (body->lastpulledstep == stepcounter || !body->rigid || !body->world) continue;
            body->PullAsleep();
            if (body->entity) interpolation.push_back(body);
        }
        // Freed bodies go below; the next pull must not find them here.
        awake.clear();
        for (BulletBody* const body : moved)
            if (body->world && body->lastpulledstep == stepcounter) awake.push_back(body);
        moved.clear();
        DeleteDeadConstraints();
        DeleteDeferred();
    }

    // A body freed since the pull listed it has no entity: it waits in the deferred
    // list until the next pull, and is skipped here.
    void BulletSimulation::InterpolateBodies(const float t)
    {
        for (BulletBody* const body : interpolation)
        {
            if (Halted()) return;
            Entity* const entity = body->entity;
            if (entity && entity->physicsmode == Entity::RigidBodyPhysics) entity->InterpolatePhysics(t);
        }
    }

    void BulletSimulation::DeleteDeadConstraints()
    {
        for (btTypedConstraint* const constraint : deadconstraints)
        {
            constraint->getRigidBodyA().activate();
            constraint->getRigidBodyB().activate();
            dynamics->removeConstraint(constraint);
            delete constraint;
        }
        deadconstraints.clear();
    }

    void BulletSimulation::DeleteDeferred()
    {
        for (BulletBody* const body : deferred) delete body;
        deferred.clear();
    }
}
