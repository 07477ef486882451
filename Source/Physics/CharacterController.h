#pragma once

#include <list>
#include <string>

#include "Foundation/Object.h"
#include "Math/Mat4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Agent;
    class Entity;
    class Shape;
    class World;

    // Walks one entity in character mode: an upright cylinder moved once per step by
    // the script's input or a navigation target, pushed out of what it overlaps and
    // kept on walkable ground. The back end does the step's physics.
    class CharacterController : public Object
    {
    public:
        Entity* entity = nullptr;
        // Degrees about y; the character faces and walks along (sin, 0, cos).
        float heading = 0;
        bool airborne = false;
        // Crouched: by the input, or let up where the latest step found no room to stand.
        bool crouched = false;
        // The crouch input.
        bool crouchinput = false;
        // The latest step moved the crouching cylinder.
        bool steppedcrouched = false;
        // Strafe, jump and move, as SetInput took them.
        Vec3 input;
        // A jump is a speed given, not a speed per step: given for one frame it goes into the
        // velocity once, at the next step, however many steps the frame holds (two at 30
        // updates a second, none at some frames of a faster game), and held on, at every
        // step. The jump of the latest SetInput not yet added, and whether the call before
        // gave one too.
        float jumpgiven = 0;
        bool jumpheld = false;
        // The largest change of each horizontal velocity component in one step.
        float maxacceleration = 1;
        float height = 0;
        // The poses of the newest step and of the one before; only their translations,
        // the feet, are used.
        Mat4 matrix;
        Mat4 prevmatrix;
        Quat rotation;
        Quat prevrotation;
        // The cylinders standing and crouching, for drawing; one reference each.
        Shape* standingshape = nullptr;
        Shape* crouchingshape = nullptr;
        float radius = 0;
        float maxslope = 45.1f;
        float crouchheight = 0;
        // The world whose controller list holds the controller, or null.
        World* world = nullptr;
        std::list<CharacterController*>::iterator worldlink;
        float stepheight = 0.5f;
        // How far below the feet the ground probe of the current step reaches.
        float probedepth = 0;
        // The crowd member on the world's navigation mesh, while awake; owned.
        Agent* agent = nullptr;
        bool navigating = false;
        Entity* followtarget = nullptr;
        std::list<CharacterController*>::iterator followerlink;
        Vec3 destination;
        // Physics steps until a follower looks again where its target is, and the state of its
        // own draw of their count (see Update).
        int repathsteps = 0;
        unsigned int repathdraw = 0;
        bool sleeping = false;
        // Put where it is since its latest step, by SetPosition.
        bool placed = false;

        // The entity's controller from the current physics driver; null without one.
        static CharacterController* Create(Entity* entity, const float radius, const float height,
                                           const float stepheight, const float maxslope, const float crouchheight);
        ~CharacterController() override;

        std::string GetClassName() override;

        virtual void Sleep();
        virtual void Wake();
        virtual void AddForce(const Vec3& force) = 0;
        // Takes back what forces added since the character's latest step, and a jump given
        // since: the clock is paused, and a game that adds one at every update would have
        // them all at Resume.
        virtual void DropForces() = 0;
        virtual Vec3 GetVelocity() = 0;
        virtual void SetRotation(const float pitch, const float yaw, const float roll, const bool global);
        // The entity interpolates a character itself: this does nothing.
        virtual void InterpolatePhysics(const float t);
        virtual void SetInput(const float angle, const float move, const float strafe, const float jump,
                              const bool crouch, const float maxacceleration);
        virtual bool GetCrouched();
        virtual bool GetAirborne();
        // The jump the next step adds to the vertical velocity; the step takes it.
        float NextJump() const;
        float TakeJump();
        // The navigation part of a step; the back end runs it first.
        virtual void Update();
        virtual void SetMatrix(const Mat4& matrix);
        virtual bool GoToPoint(const float x, const float y, const float z, const float maxspeed,
                               const float maxacceleration);
        virtual bool Follow(Entity* target, const float maxspeed, const float maxacceleration);
        virtual void Stop();
        virtual void SetRadius(const float radius);
        virtual float GetRadius();
        virtual void SetHeight(const float height);
        // The crouch height while crouched.
        virtual float GetHeight();
        virtual void SetCrouchHeight(const float height);
        virtual float GetCrouchHeight();
        virtual void SetStepHeight(const float height);
        virtual float GetStepHeight();
        virtual void SetMaxSlope(const float slope);
        virtual float GetMaxSlope();

        // Places the character at once: no interpolated slide across the jump.
        void SetPosition(const float x, const float y, const float z);
        Vec3 GetPosition() const { return matrix.GetTranslation(); }
        // Into the world's controller list, when the entity is in a world.
        void JoinWorld();
        // The world is going while the entity is held.
        virtual void LeaveWorld();

    protected:
        // A new agent where the entity is, when the world has a navigation mesh.
        void MakeAgent();

    private:
        void Unfollow();
        int RepathSteps();
        void DeleteAgent();
    };
}
