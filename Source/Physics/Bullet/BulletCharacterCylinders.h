#pragma once

#include <LinearMath/btVector3.h>

#include <vector>

class btRigidBody;

namespace Veltrane
{
    class Body;
    class World;

    // The characters of a world as the swept bodies of a step meet them. A character is no
    // body of Bullet's: it meets bodies only in its own step, after Bullet's, in what then
    // overlaps it, and a body faster than that passes through it unseen. A body in swept
    // collision mode is swept against the cylinder of every character that the response
    // table lets it collide with, from where the character stood when the step began and
    // going as its input takes it, and stops where it first touches one: it bounces with
    // the pair's elasticity, the character takes the push a body of its mass would, and
    // both hear it. What comes up under a character's feet is its ground, and a body that a
    // character walks into, going no faster its way, the character shoves in its own step
    // as it shoves any body.
    class BulletCharacterCylinders
    {
    public:
        // Where a body's move first touches a character.
        struct Meeting
        {
            int index = -1;
            // How much of its step's move the body makes before it touches.
            btScalar fraction = 1;
            // Out of the character towards the body, and the point of the character
            // touched, where the character is at that moment.
            btVector3 normal = btVector3(0, 0, 0);
            btVector3 point = btVector3(0, 0, 0);

            explicit operator bool() const { return index >= 0; }
        };

        // Main thread, at a step's push: the characters as they stand, while any body of the
        // world is swept; none otherwise.
        void Take(World& world, const bool swept);
        // Stepping thread: the first character that the body's move of the step touches
        // before the fraction `within` of it.
        Meeting Meet(const btRigidBody& rigid, const btScalar step, const btScalar within) const;
        // Stepping thread: the body, moved up to the meeting, stops there and bounces off the
        // character, and both hear it; the character's push waits for its step.
        void Bounce(btRigidBody& rigid, const Meeting& meeting, const btScalar step);
        // Main thread, before the characters step: each character hit takes its push.
        void Pass();

    private:
        struct Cylinder
        {
            // The character's body, which stays until the step's end: it hears the
            // collision, and tells whether the character is still there.
            Body* body;
            btVector3 centre;
            btVector3 half;
            // Where the character's step will take it, by the second.
            btVector3 velocity;
            float mass;
            int collisiontype;
            float elasticity;
        };

        // What a body's bounce gives a character: an impulse.
        struct Blow
        {
            int index;
            btVector3 impulse;
        };

        std::vector<Cylinder> cylinders;
        std::vector<Blow> blows;
    };
}
