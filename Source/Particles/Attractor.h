#pragma once

#include <list>
#include <string>

#include "Entities/Entity.h"

namespace Veltrane
{
    // A placed range, force and fade-out flag that scenes carry for their scripts;
    // nothing in the engine reads them, and no particle feels them.
    class Attractor : public Entity
    {
    public:
        float range = 0;
        float force = 0;
        bool fadeout = true;
        std::list<Attractor*>::iterator worldlistposition;

        Attractor();
        ~Attractor() override;

        static Attractor* Create(const float range = 10, const float force = 1, Entity* parent = nullptr);

        // The fade-out flag.
        virtual bool GetAlphaMode();
        virtual void SetAlphaMode(const bool mode);
        virtual float GetForce();
        virtual void SetForce(const float force);
        virtual float GetRange();
        virtual void SetRange(const float range);

        int GetClass() override;
        std::string GetClassName() override;
        // Attractors are not copied: a copied subtree leaves their place empty.
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        void LeaveWorld() override;
    };
}
