#include "Physics/Simulation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Entities/Entity.h"
#include "Foundation/Time.h"
#include "Navigation/NavMesh.h"
#include "Physics/Body.h"
#include "Physics/CharacterController.h"
#include "World/World.h"

namespace Veltrane
{
    constexpr double Simulation::StepMilliseconds;
    constexpr float Simulation::StepSeconds;

    namespace
    {
        // A hook may free either entity; the rest of the hooks are then not called.
        template <typename Alive>
        void CallCollisionHooks(Entity* entity, Entity* other, const Vec3& position, const Vec3& normal,
                                const float speed, const Alive& alive)
        {
            for (const Object::Hook hook : entity->GetHooks(Entity::CollisionHook))
            {
                if (!alive()) return;
                // Hooks may write into the arrays; each gets fresh copies.
                float p[3] = {position.x, position.y, position.z};
                float n[3] = {normal.x, normal.y, normal.z};
                // Collision hooks are kept in the object's table under its one hook type.
                const auto generic = reinterpret_cast<void (*)()>(hook);
                reinterpret_cast<Simulation::CollisionHook>(generic)(entity, other, p, n, speed);
            }
        }

        Entity* EntityOf(Body* body) { return body ? body->entity : nullptr; }

        // Neither a script nor a native hook of the entity can hear a collision.
        bool Deaf(const Entity* entity) { return entity->components.empty() && !entity->hooks; }

        // Lowers a flag as the scope ends, whichever way it ends.
        struct Lowered
        {
            bool& flag;
            ~Lowered() { flag = false; }
        };
    }

    Simulation::~Simulation() { JoinWorker(); }

    void Simulation::JoinWorker()
    {
        if (!stepping) return;
        worker.Wait();
        stepping = false;
    }

    bool Simulation::Halted() const { return world && world->Released(); }

    // A stepped clock keeps the fractions of its frames' milliseconds apart, in units of
    // 1 / ups ms: a frame of thirty a second is 33, 33 and 34 ms by turns, and a body the
    // script moves by as much at every frame moves on at one speed only if the steps end
    // where the frames do.
    double Simulation::Clock()
    {
        const double fraction = stepups__ > 0 ? static_cast<double>(stepcarry__) / stepups__ : 0;
        return Time::GetCurrent() + fraction;
    }

    void Simulation::Update()
    {
        const Keepable::Keep hold(world);
        const double now = Clock();
        const double acc = now - laststeptime + remainder;
        // A paused clock owes nothing, however its frames are counted: step mode alone
        // would step at every update. The clock counts whole milliseconds, so a frame
        // is up to one short of its true length: a step due within one is owed now, where
        // frames of 33 and 34 ms at 30 updates a second would otherwise take one, three
        // and two steps by turns, and frames of 16 and 17 ms none and two.
        constexpr double slack = 1;
        const bool owed = stepmode__ || !begun || acc + slack >= StepMilliseconds;
        if (timepausestate || !owed)
        {
            if (timepausestate)
            {
                DropForces();
                PauseMoves();
            }
            if (begun) Interpolate();
            return;
        }
        ++updatecounter;
        updating = true;
        const Lowered stepped{updating};
        JoinWorker();
        const bool first = !begun;
        EndStep();
        if (Halted()) return;
        // The update that begins the first step owes nothing: counting from clock 0, a
        // world made late in a session would run its whole past at once.
        int count = 0;
        double carried = 0;
        if (!first)
        {
            const double d = acc - StepMilliseconds;
            count = std::max(0, static_cast<int>(std::floor((d + slack) / StepMilliseconds)));
            carried = d - count * StepMilliseconds;
            // A stepped frame shorter than a step still takes one, which its time never
            // owed: it carries nothing.
            if (stepmode__ && carried < 0) carried = 0;
        }
        // The steps end a step apart, the newest where the clock's time not yet stepped
        // begins.
        updateclock = now;
        remainder = 0;
        for (int n = 0; n < count; ++n)
        {
            stepclock = now - carried - (count - n) * StepMilliseconds;
            BeginStep();
            if (Halted()) return;
            StepLibrary();
            EndStep();
            if (Halted()) return;
        }
        remainder = carried;
        stepclock = now - carried;
        BeginStep();
        if (Halted()) return;
        begun = true;
        // A step too small to be worth a hand-over, or one without a thread, runs here;
        // the frame only loses the overlap.
        stepping = !Quiet() && worker.Begin();
        if (!stepping) StepLibrary();
    }

    // A game that adds a force every frame would otherwise have all its paused frames'
    // forces land on the first step after Resume: what this update's scripts add still
    // acts there, as the last frame's would in a game that never paused. The step in
    // progress took its forces over at its push.
    void Simulation::DropForces()
    {
        if (!world) return;
        for (Body* const body : world->bodies) body->force = body->torque = Vec3();
        for (CharacterController* const controller : world->charactercontrollers) controller->DropForces();
    }

    void Simulation::RecordCollision(Body* first, Body* second, const Vec3& position, const Vec3& normal,
                                     const float speed)
    {
        const float p[3] = {position.x, position.y, position.z};
        const float n[3] = {normal.x, normal.y, normal.z};
        RecordCollision(first, second, p, n, speed);
    }

    void Simulation::RecordCollision(Body* first, Body* second, const float* position, const float* normal,
                                     const float speed)
    {
        if (collisioncount == static_cast<int>(collisions.size())) collisions.emplace_back();
        Record& record = collisions[collisioncount++];
        record.first = first;
        record.second = second;
        std::copy(position, position + 3, record.position);
        std::copy(normal, normal + 3, record.normal);
        record.speed = speed;
    }

    void Simulation::BeginStep()
    {
        ++stepcounter;
        if (world)
        {
            if (world->navmesh)
            {
                world->navmesh->UpdateCrowd(1.0f / 60.0f);
                world->navmesh->Update();
            }
            world->WalkWorkList(world->updatephysicsentities, "UpdatePhysics", Entity::UpdatePhysicsHook,
                                &Entity::inupdatephysicslist);
            if (Halted()) return;
        }
        PushBodies();
        collisioncount = 0;
    }

    void Simulation::EndStep()
    {
        PassToCharacters();
        UpdateCharacterControllers();
        if (Halted()) return;
        ReportCollisions();
        if (Halted()) return;
        PullBodies();
        laststeptime = Clock();
        Interpolate();
    }

    void Simulation::QueueCollisionCall(Entity* entity, Entity* other, const Vec3& position, const Vec3& normal)
    {
        collisioncalls.push_back({entity, other, entity->Life(), other->Life(), position, normal});
    }

    void Simulation::UpdateCharacterControllers()
    {
        if (!world) return;
        std::list<CharacterController*>& controllers = world->charactercontrollers;
        for (auto at = controllers.begin(); at != controllers.end();)
        {
            CharacterController* const controller = *at++;
            controller->Update();
            if (Halted()) return;
        }
        // The calls may free entities: each checks that both are still there.
        std::vector<CollisionCall> calls;
        calls.swap(collisioncalls);
        for (const CollisionCall& call : calls)
        {
            if (call.entitylife.expired() || call.otherlife.expired()) continue;
            // Each component of the entity gets the other one: both stay while they are
            // called, whatever the first releases.
            const Keepable::Keep entity(call.entity);
            const Keepable::Keep other(call.other);
            call.entity->CallFunction("Collision", call.other, call.position, call.normal, 0);
            if (Halted()) return;
        }
    }

    void Simulation::ReportCollisions()
    {
        // The points of one pair come in a row: while nobody is called nothing can change,
        // so the rest of a pair that had no listener is passed over.
        const Record* unheard = nullptr;
        for (int n = 0; n < collisioncount && !Halted(); ++n)
        {
            const Record& r = collisions[n];
            if (unheard && r.first == unheard->first && r.second == unheard->second) continue;
            unheard = ReportCollision(r) ? nullptr : &r;
        }
    }

    // An entity freed since the contact was recorded, or by an earlier call of this
    // pull, is gone from its body and hears nothing more; once a call released the
    // world, nobody does. False when nobody was called.
    bool Simulation::ReportCollision(const Record& r)
    {
        Entity* const a = EntityOf(r.first);
        Entity* const b = EntityOf(r.second);
        // Most contacts are between entities without scripts or hooks: nothing to call.
        if (!a || !b || a->Released() || b->Released() || (Deaf(a) && Deaf(b))) return false;
        const auto heard = [&] {
            return EntityOf(r.first) == a && EntityOf(r.second) == b && !a->Released() && !b->Released() && !Halted();
        };
        const Vec3 position(r.position[0], r.position[1], r.position[2]);
        const Vec3 normal(r.normal[0], r.normal[1], r.normal[2]);
        static const std::string name = "Collision";
        // Every component of each gets the other entity: both stay while they are called.
        const Keepable::Keep first(a);
        const Keepable::Keep second(b);
        // Scripts get the normal as recorded; each hook gets one pointing away from its
        // own entity.
        a->CallFunction(name, b, position, normal, r.speed);
        if (heard()) b->CallFunction(name, a, position, normal, r.speed);
        if (heard()) CallCollisionHooks(a, b, position, normal, r.speed, heard);
        if (heard()) CallCollisionHooks(b, a, position, -normal, r.speed, heard);
        return true;
    }

    void Simulation::Interpolate()
    {
        const float t = static_cast<float>(static_cast<float>(Clock() - laststeptime) / StepMilliseconds);
        InterpolateBodies(t);
        if (!world) return;
        for (CharacterController* const controller : world->charactercontrollers)
        {
            if (Halted()) return;
            Entity* const entity = controller->entity;
            if (entity && entity->physicsmode == Entity::CharacterPhysics) entity->InterpolatePhysics(t);
        }
    }
}
