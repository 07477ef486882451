/*
 * Makes listeners through the sound subsystem's registered maker when one is set and returns one,
 * and otherwise a plain listener; listeners refuse to be copied or instanced.
 */
#include "Entities/Listener.h"

namespace Veltrane
{
    Listener* (*Listener::Maker)() = nullptr;

    Listener::Listener() { classid = ListenerClass; }

    Listener* Listener::Create(Entity* parent)
    {
        Listener* const made = Maker ? Maker() : nullptr;
        Listener* const listener = made ? made : new Listener;
        if (parent) listener->SetParent(parent, true);
        // Set again after the maker and SetParent, so every listener made here carries
        // ListenerClass.
        listener->classid = ListenerClass;
        return listener;
    }

    Entity* Listener::Copy(const bool) { return nullptr; }

    Entity* Listener::Instance(const bool) { return nullptr; }

    std::string Listener::GetClassName() { return "Listener"; }
}
