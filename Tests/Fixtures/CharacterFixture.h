#pragma once

#include "Entities/Pivot.h"

namespace VeltraneTest
{
    // A pivot of mass 1 in character mode at the place, in the current world.
    inline Veltrane::Pivot* MakeCharacter(const float x, const float y, const float z)
    {
        Veltrane::Pivot* const pivot = Veltrane::Pivot::Create();
        pivot->SetPosition(x, y, z, true);
        pivot->SetMass(1);
        pivot->SetPhysicsMode(Veltrane::Entity::CharacterPhysics);
        return pivot;
    }
}
