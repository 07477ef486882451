#pragma once

#include <string>

#include "Entities/Entity.h"

namespace Veltrane
{
    // The place and orientation sound is heard from. The sound subsystem registers the
    // maker of its own listener kind, which passes every move on to the audio back end.
    class Listener : public Entity
    {
    public:
        // Set by the sound subsystem; without it, or when it makes none, a plain listener
        // is made.
        static Listener* (*Maker)();

        Listener();

        static Listener* Create(Entity* parent = nullptr);

        // Listeners are not copied.
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;
    };
}
