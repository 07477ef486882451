/*
 * Registers each attractor at the front of its world's attractor list and keeps the iterator, so
 * the destructor or LeaveWorld can erase it directly. Otherwise it only stores range, force and
 * the fade-out flag, and copying is turned off.
 */
#include "Particles/Attractor.h"

#include "World/World.h"

namespace Veltrane
{
    Attractor::Attractor()
    {
        classid = AttractorClass;
        // Without a world the iterator is left unset, and every erase below checks world first.
        if (world)
        {
            world->attractors.push_front(this);
            worldlistposition = world->attractors.begin();
        }
    }

    Attractor::~Attractor()
    {
        if (world) world->attractors.erase(worldlistposition);
    }

    void Attractor::LeaveWorld()
    {
        // Erased before Entity::LeaveWorld runs, while world is still this attractor's.
        if (world) world->attractors.erase(worldlistposition);
        Entity::LeaveWorld();
    }

    Attractor* Attractor::Create(const float range, const float force, Entity* parent)
    {
        Attractor* const attractor = new Attractor;
        attractor->SetParent(parent, true);
        attractor->range = range;
        attractor->force = force;
        return attractor;
    }

    bool Attractor::GetAlphaMode() { return fadeout; }

    void Attractor::SetAlphaMode(const bool mode) { fadeout = mode; }

    float Attractor::GetForce() { return force; }

    void Attractor::SetForce(const float value) { force = value; }

    float Attractor::GetRange() { return range; }

    void Attractor::SetRange(const float value) { range = value; }

    int Attractor::GetClass() { return AttractorClass; }

    std::string Attractor::GetClassName() { return "Attractor"; }

    Entity* Attractor::Copy(const bool) { return nullptr; }

    Entity* Attractor::Instance(const bool) { return nullptr; }
}
