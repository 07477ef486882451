#pragma once

#include <memory>
#include <vector>

#include "Foundation/Object.h"
#include "Physics/Collision.h"
#include "Physics/StepWorker.h"

namespace Veltrane
{
    class Entity;
    class PhysicsDriver;
    class World;

    // The stepped physics of one world: fixed steps of 1/60 s on the engine clock. The
    // library's work for the newest step runs on a worker thread while the frame goes
    // on; the next update that owes a step joins it, finishes the step, runs the steps
    // still owed on the main thread and begins a new one. Back ends supply the library
    // step and move their bodies in and out around it.
    class Simulation : public Object
    {
    public:
        static constexpr double StepMilliseconds = 16.666666666666668;
        static constexpr float StepSeconds = 1.0f / 60.0f;

        // What a hook under Entity::CollisionHook is called as: the entity, the other
        // one, the contact point and the normal (three floats each) and the speed.
        typedef void (*CollisionHook)(Entity* entity, Entity* other, float* position, float* normal, float speed);

        PhysicsDriver* driver = nullptr;
        World* world = nullptr;
        // The clock at the end of the newest finished step.
        double laststeptime = 0;
        int stepcounter = 0;
        // The clock's time past the newest step, in milliseconds with their fractions: a
        // frame of 33 or 34 ms at 30 updates a second holds two steps of 16.67 on the
        // average only if nothing of it is dropped.
        double remainder = 0;
        // Counts the updates that step, and whether one is stepping. A hold asked for
        // between two updates (Body::PullToward, Body::TurnToward) acts at every step of
        // the next, however many the clock owes; one asked for during an update, from
        // "UpdatePhysics", at the rest of that one's.
        int updatecounter = 0;
        bool updating = false;
        // The clock's time, in milliseconds, that the update in progress steps the world
        // towards, and the time the step in progress ends at: the script's moves since the
        // update that stepped before are due at the first, and made as far as the second.
        double updateclock = 0;
        double stepclock = 0;

        // The update whose steps a hold asked for now acts at.
        int HoldingUpdate() const { return updating ? updatecounter : updatecounter + 1; }

        ~Simulation() override;

        // Advances to the engine clock; the world calls it at the start of its update.
        virtual void Update();
        // One contact or trigger overlap as kept until the step's end: plain floats, for a
        // busy step makes tens of thousands of them on the stepping thread.
        struct Record
        {
            Body* first;
            Body* second;
            float position[3];
            float normal[3];
            float speed;
        };

        // Keeps a contact or trigger overlap for the step's end. The library calls back
        // from the thread that steps it; the lists are this simulation's own, so worlds
        // stepping at once never share them.
        void RecordCollision(Body* first, Body* second, const Vec3& position, const Vec3& normal, const float speed);
        // The same from three floats each.
        void RecordCollision(Body* first, Body* second, const float* position, const float* normal, const float speed);
        // The records of the step in progress or just finished.
        int CountCollisions() const { return collisioncount; }
        const Record& GetCollision(const int index) const { return collisions[index]; }
        // A character pair's "Collision" call on the entity's scripts: it waits until
        // every controller has stepped, for scripts may free what the loop is using.
        void QueueCollisionCall(Entity* entity, Entity* other, const Vec3& position, const Vec3& normal);

    protected:
        // The library's update by one step; runs on the worker or on the main thread.
        virtual void StepLibrary() = 0;
        // Hands queued body changes to the library before a step.
        virtual void PushBodies() {}
        // At an update the paused clock holds back: the moves the script made that wait
        // for the next step waited through a pause, and put their bodies where they go.
        virtual void PauseMoves() {}
        // Whether the step begun is so small (no moving bodies) that waking the worker
        // would take longer than stepping here.
        virtual bool Quiet() { return false; }
        // Hands the characters what the library's step did to them, before they step.
        virtual void PassToCharacters() {}
        // Reads the step's results back into the bodies, after the collisions went out.
        virtual void PullBodies() {}
        // Places moving entities between the previous and the newest step: t is 0 just
        // after a step and grows towards 1 as the next one comes due.
        virtual void InterpolateBodies(const float) {}
        // Back ends join the worker in their destructors before their library world
        // goes; the worker may still be stepping it.
        void JoinWorker();
        // A script released the world during the update: it calls no further script and
        // returns at once, and the world goes when its update is over.
        bool Halted() const;
        // The engine clock in milliseconds, with a stepped clock's fractions.
        static double Clock();

    private:
        StepWorker worker{[this] { StepLibrary(); }};
        // The worker is stepping the library.
        bool stepping = false;
        bool begun = false;
        // Entries past the count stay for reuse: a busy step allocates nothing.
        std::vector<Record> collisions;
        int collisioncount = 0;

        struct CollisionCall
        {
            Entity* entity;
            Entity* other;
            std::weak_ptr<const bool> entitylife;
            std::weak_ptr<const bool> otherlife;
            Vec3 position;
            Vec3 normal;
        };
        std::vector<CollisionCall> collisioncalls;

        void DropForces();
        void UpdateCharacterControllers();
        void BeginStep();
        void EndStep();
        void ReportCollisions();
        bool ReportCollision(const Record& record);
        void Interpolate();
    };
}
