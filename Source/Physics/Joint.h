#pragma once

#include <list>
#include <string>

#include "Entities/Entity.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    // Ties a child entity's body to a parent entity's body in the simulation. The back
    // end makes the constraint at the next step that finds the joint queued.
    class Joint : public Entity
    {
    public:
        static constexpr int HINGE = 1;
        static constexpr int BALL = 2;
        static constexpr int SLIDER = 3;
        static constexpr int FIXED = 4;
        // Kinds without a builder: a joint of these does nothing.
        static constexpr int CORKSCREW = 5;
        static constexpr int UNIVERSAL = 6;
        // The smallest ball limit the builders store, in degrees.
        static constexpr float SmallestBallLimit = 0.01746f;

        std::list<Joint*>::iterator worldjointlink;
        // The two tied entities, not referenced; null once that entity is gone.
        Entity* childentity = nullptr;
        Entity* parententity = nullptr;
        Vec3 pin = Vec3(0, 0, 1);
        int kind = 0;
        bool limitsenabled = false;
        // A ball's cone and twist angles in degrees, a slider's lower and upper travel, a
        // hinge's lower and upper angle in degrees.
        Vec2 limits;
        Vec3 pivot;
        std::list<Joint*>::iterator childlink;
        std::list<Joint*>::iterator parentlink;

        Joint();
        ~Joint() override;

        // Each returns null without a physics driver, and when either entity is missing,
        // has no body, is of another world than the current one or is the other.
        static Joint* Hinge(const float x, const float y, const float z, const float px, const float py,
                            const float pz, Entity* child, Entity* parent);
        static Joint* Hinge(const float x, const float y, const float z, const float px, const float py,
                            const float pz, Entity* child, Entity* parent, const float first, const float second);
        static Joint* Ball(const float x, const float y, const float z, Entity* child, Entity* parent);
        static Joint* Ball(const float x, const float y, const float z, Entity* child, Entity* parent,
                           const float cone);
        static Joint* Ball(const float x, const float y, const float z, Entity* child, Entity* parent,
                           const float cone, const float twist);
        static Joint* Slider(const float x, const float y, const float z, const float px, const float py,
                             const float pz, Entity* child, Entity* parent);
        static Joint* Slider(const float x, const float y, const float z, const float px, const float py,
                             const float pz, Entity* child, Entity* parent, const float first, const float second);
        static Joint* Fixed(const float x, const float y, const float z, Entity* child, Entity* parent);

        virtual void SetLimits(const float first, const float second) = 0;
        virtual Vec2 GetLimits();

        std::string GetClassName() override;
        // A joint is never copied or instanced with an entity tree.
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;

        void LeaveWorld() override;

        // The entity is going: the joint forgets it, so that deleting the joint leaves
        // that entity's list alone.
        void Forget(Entity* entity);

    private:
        static Joint* Make(const int kind, const Vec3& pivot, const Vec3& pin, Entity* child, Entity* parent);
        static bool CanJoin(Entity* child, Entity* parent);
        static Joint* WithLimits(Joint* joint, const float first, const float second, const bool notify);
        void NotifyBodies();
    };
}
