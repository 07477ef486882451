/*
 * Holds what every physics driver shares: the current driver, made on first request through the
 * registered back end; default joint and character controller factories that return null; and the
 * collision response table. The constructor first clears the table and then seeds the default
 * pairs. Each pair is stored under its smaller type first, so Set and Get agree whatever order the
 * two types come in.
 */
#include "Physics/PhysicsDriver.h"

#include <algorithm>

#include "Physics/Collision.h"

namespace Veltrane
{
    // Stays null until a back end registers, and GetCurrent returns null while it is.
    PhysicsDriver* (*PhysicsDriver::Backend)() = nullptr;

    namespace
    {
        // Shared by GetCurrent and SetCurrent; SetCurrent(nullptr) lets the next GetCurrent make a
        // fresh driver.
        PhysicsDriver* current = nullptr;

        bool ValidType(const int type) { return type >= 0 && type < PhysicsDriver::TypeCount; }
    }

    PhysicsDriver::PhysicsDriver()
    {
        // The table member has no initializer, so it must be cleared before the default pairs are
        // written.
        ClearCollisionResponses();
        SetCollisionResponse(Collision::Scene, Collision::Character, Collision::Collide);
        SetCollisionResponse(Collision::Character, Collision::Character, Collision::Collide);
        SetCollisionResponse(Collision::Prop, Collision::Character, Collision::Collide);
        SetCollisionResponse(Collision::Debris, Collision::Scene, Collision::Collide);
        SetCollisionResponse(Collision::Debris, Collision::Prop, Collision::Collide);
        SetCollisionResponse(Collision::Scene, Collision::Prop, Collision::Collide);
        SetCollisionResponse(Collision::Prop, Collision::Prop, Collision::Collide);
        SetCollisionResponse(Collision::Character, Collision::Trigger, Collision::Trigger);
    }

    PhysicsDriver* PhysicsDriver::GetCurrent()
    {
        // The engine's for the rest of the run.
        if (!current && Backend) current = Adopted(Backend());
        return current;
    }

    void PhysicsDriver::SetCurrent(PhysicsDriver* driver) { current = driver; }

    Joint* PhysicsDriver::CreateJoint() { return nullptr; }

    CharacterController* PhysicsDriver::CreateCharacterController(Entity*, const float, const float, const float,
                                                                  const float, const float)
    {
        return nullptr;
    }

    void PhysicsDriver::ClearCollisionResponses()
    {
        for (auto& row : responses) std::fill(std::begin(row), std::end(row), Collision::None);
    }

    void PhysicsDriver::SetCollisionResponse(const int type1, const int type2, const int response)
    {
        if (!ValidType(type1) || !ValidType(type2)) return;
        // For example, Set(7, 3, r) writes responses[3][7], the same cell Get(3, 7) and Get(7, 3)
        // read.
        responses[std::min(type1, type2)][std::max(type1, type2)] = response;
    }

    int PhysicsDriver::GetCollisionResponse(const int type1, const int type2)
    {
        if (!ValidType(type1) || !ValidType(type2)) return Collision::None;
        return responses[std::min(type1, type2)][std::max(type1, type2)];
    }
}
