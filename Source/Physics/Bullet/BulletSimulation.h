#pragma once

#include <list>
#include <vector>

#include "Physics/Bullet/BulletCharacterCylinders.h"
#include "Physics/Simulation.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btTypedConstraint;
struct btCollisionAlgorithmCreateFunc;

namespace Veltrane
{
    class BulletBody;
    class BulletJoint;
    class BulletSolver;

    // One Bullet world per simulation, with Bullet's own gravity 0: the force callback
    // pulls each body by its world's gravity and mass, and a near callback answers
    // pairs from the driver's response table and records the contacts.
    class BulletSimulation : public Simulation
    {
    public:
        btDiscreteDynamicsWorld* dynamics = nullptr;
        // Bodies whose settings changed since the last push.
        std::list<BulletBody*> updatelist;
        // Bodies Bullet moved in the step in progress, written by the stepping thread.
        std::vector<BulletBody*> moved;
        // Bodies with an entity that moved in the newest pulled step.
        std::vector<BulletBody*> interpolation;
        // Bodies moved in the newest pulled step: those not moved in the next one have
        // fallen asleep.
        std::vector<BulletBody*> awake;
        // Freed while Bullet may still step them: they go at the next pull's end.
        std::vector<BulletBody*> deferred;
        // Bodies whose hold lasts the update in progress: they come again at its next push.
        std::vector<BulletBody*> holding;
        // Bodies that characters stood on at the last push: the next shows whether any still do.
        std::vector<BulletBody*> loaded;
        // Static bodies gliding on at a push: the next shows whether they move on.
        std::vector<BulletBody*> gliding;
        // Joints whose constraint must be made or refreshed at the next push.
        std::list<BulletJoint*> jointupdates;
        // Constraints of joints gone while Bullet may still step them: they go at the
        // next pull, before the deferred bodies.
        std::vector<btTypedConstraint*> deadconstraints;
        // A trigger overlap was recorded in the step in progress.
        bool triggertouched = false;
        // The world's gravity as the step in progress began.
        Vec3 stepgravity;
        // The characters as the step in progress began, for its swept bodies.
        BulletCharacterCylinders characters;

        // How long a group's bodies must all have been slow before it falls asleep. In a
        // heap of 300 crates one crate or another settles a few degrees further now and then
        // long after the heap has come to rest, and each time the whole heap stays awake for
        // this long again: with Bullet's two seconds, a heap of crates of half a metre whose
        // last crate settled at 9 s slept at 11 s.
        static constexpr float SleepSeconds = 1;

        BulletSimulation();
        ~BulletSimulation() override;

        // Only while no worker steps.
        void DeleteDeadConstraints();

    protected:
        void StepLibrary() override;
        bool Quiet() override;
        void PushBodies() override;
        void PauseMoves() override;
        void PassToCharacters() override;
        void PullBodies() override;
        void InterpolateBodies(const float t) override;

    private:
        btDefaultCollisionConfiguration* configuration = nullptr;
        btCollisionDispatcher* dispatcher = nullptr;
        btBroadphaseInterface* broadphase = nullptr;
        BulletSolver* solver = nullptr;
        btCollisionAlgorithmCreateFunc* triangles = nullptr;
        btCollisionAlgorithmCreateFunc* faces = nullptr;
        btCollisionAlgorithmCreateFunc* round = nullptr;

        void DeleteDeferred();
    };
}
