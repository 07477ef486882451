#pragma once

#include <memory>
#include <vector>

#include "Geometry/PickInfo.h"
#include "Physics/CharacterController.h"
#include "Physics/PushOut.h"

class btCollisionObject;
class btCollisionWorld;
class btConvexShape;
class btCylinderShape;
class btVector3;

namespace Veltrane
{
    class BulletBody;
    class BulletSimulation;

    // A character on Bullet's queries: it is never a simulated body. Its cylinder sits
    // on a collision object in no world; contacts come from pair tests against the
    // bodies around it, the ground from a sweep of the cylinder.
    class BulletCharacterController : public CharacterController
    {
    public:
        // Most contacts taken from one pair, most hits kept by the ground probe.
        static constexpr int MaxContacts = 100;
        static constexpr int MaxGroundHits = 10;
        static constexpr int MaxRayHits = 9;

        // A contact of a part of the cylinder with a body: the point, the normal towards
        // the character, the normal that tells what it meets there (a wall, a floor, a
        // ceiling) and the penetration.
        struct Contact
        {
            Vec3 point;
            Vec3 normal;
            Vec3 face;
            float depth;
            bool feet;
            // With a triangle, which has two sides: Bullet's way out may lead through it.
            bool triangle;
            // The body met, if it is one of the engine's.
            const BulletBody* body;
            // Set once the normals are turned towards the character: the face's slope in
            // degrees from horizontal, and whether the character may stand on it.
            float slope;
            bool stands;
        };

        // A hit of a ground probe: the point, the normal out of the ground, what was hit
        // and how far along the probe.
        struct GroundHit
        {
            Vec3 point;
            Vec3 normal;
            const btCollisionObject* object;
            float fraction;
        };

        // Per axis, the most negative and the most positive push-out of the step.
        Vec3 lowercorrection;
        Vec3 uppercorrection;
        // The push-outs of the step across the floor, each along its own way out.
        PushOut pushout;
        // How far off the collision pass sees the bodies the character does not touch.
        float nearby = 0;
        // The longest push-out of the step by another character, across the floor.
        float characterpush = 0;
        // Out from under what comes down on the character, across the floor.
        Vec3 squeeze;
        // What bodies that came into the character across the floor gave it in its latest
        // step, as a change of its velocity.
        Vec3 knock;
        Vec3 velocity;
        // What forces added to the velocity since the latest step.
        Vec3 forced;
        std::vector<Entity*> adjacent;
        // The velocity of the ground under the feet, by which what the character stands on
        // carries it, and how far that ground turns it about the vertical in a step, in
        // degrees; zero while airborne.
        Vec3 groundvelocity;
        float groundturn = 0;
        // What the character stands on in the current step; null while airborne.
        Entity* ground = nullptr;
        // The velocity of the step's own move, never downward: what it walks or rises
        // into goes along no faster.
        Vec3 going;
        // The velocity of the step's move, downward too but for the fall that the ground
        // took back: the speed at which it meets what it comes to touch.
        Vec3 travel;
        // The velocity the character came into the step with, as its step before left it:
        // the speed at which it meets what it touched at that step already, and so leans
        // on, as a body pressed against another by a steady force meets it at no speed.
        Vec3 arrived;
        // How far the character's top rose in the current step's own move past where it took
        // what it held on it at the step before: a step up, a jump, standing up, a landing that
        // stops it.
        float risen = 0;
        float carrying = 0;
        // A trigger overlaps the character in the current step: it stays awake to be heard.
        bool intrigger = false;
        // It shoves a body in the current step.
        bool pushing = false;
        // What the latest shove did to the body it met: nothing, stopped the body's coming,
        // or fell short of it.
        enum class Hold
        {
            None,
            Held,
            Overpowered
        };
        Hold hold = Hold::None;
        btCollisionObject* query = nullptr;
        // The contact queries: Bullet's plain pairs over the simulation's bodies.
        std::unique_ptr<btCollisionWorld> queries;
        // The hits of the latest ground probe.
        GroundHit groundhits[MaxGroundHits];
        int groundhitcount = 0;

        BulletCharacterController(Entity* entity, const float radius, const float height, const float stepheight,
                                  const float maxslope, const float crouchheight);
        ~BulletCharacterController() override;

        void Update() override;
        // An immediate change of velocity by the force over the entity's mass.
        void AddForce(const Vec3& force) override;
        void DropForces() override;
        Vec3 GetVelocity() override;
        // In the entity's own space when local.
        virtual Vec3 GetVelocity(const bool local);

        // Places the feet on walkable ground found below them; false when there is none.
        bool AlignToGround();
        // The same, looking for ground no higher than `reach` over the feet.
        bool AlignToGround(const float reach);
        // Ground probes from `from` down to `to`: the cylinder swept, or five vertical
        // rays (the centre line and the lines a radius off it along x and z). Both fill
        // the pick with the highest walkable ground between the two ends.
        bool PickGroundConvex(const Vec3& from, const Vec3& to, PickInfo& pick);
        bool PickGround(const Vec3& from, const Vec3& to, PickInfo& pick);
        // Chooses the ground among the probe's hits.
        bool ProcessCollisions(const Vec3& from, const Vec3& to, PickInfo& pick);
        // Into the ten nearest hits: once full, the farthest gives way.
        void KeepNearestHit(const GroundHit& hit);
        // Whether a probe's hit is walkable ground between the two ends.
        bool Standable(const GroundHit& hit, const Vec3& from, const Vec3& to) const;
        // Whether the body, met at the point, comes at the character across the floor; see
        // the source.
        bool Onrushing(const BulletBody& body, const Vec3& point) const;
        // Turns a contact with a static body the script moves on, whose way out leads back
        // against its move, to the face it came in by; see the source.
        void FromBehind(const BulletBody& body, Contact& c);
        void GetAdjacentBodies();
        void UpdateCollision();
        // Half the size of the whole cylinder its next step begins in, crouching or standing.
        Vec3 HalfExtents() const;
        // The velocity its next step takes it at, as its input asks now: a walker goes
        // faster or slower towards what it asks by its acceleration, and off the ground it
        // falls; a navigating one follows its agent; one without mass stands.
        Vec3 Stride() const;
        // Whether the ground probe looks at the object: another entity's body that
        // collides with the character.
        bool Probes(const btCollisionObject* object) const;
        // For a character at rest: whether the object is a body that collides with the
        // character and changed at this step's beginning or moves where the character is.
        bool Stirs(const btCollisionObject* object);

    private:
        // Bullet reports one deepest point per convex pair, so the cylinder is tested in
        // two parts: the feet up to just over the step height, and the rest above.
        btCylinderShape* feet = nullptr;
        btCylinderShape* standingrest = nullptr;
        btCylinderShape* crouchingrest = nullptr;
        // Whole, for the ground probe.
        btCylinderShape* standing = nullptr;
        btCylinderShape* crouching = nullptr;
        // What standing up adds to the crouching cylinder.
        btCylinderShape* standingtop = nullptr;
        // The ground of the latest step, while that entity lives; none after a step in the
        // air.
        Entity* bed = nullptr;
        std::weak_ptr<const bool> bedlife;
        // Where the character's weight bore down at its latest step, each place an equal
        // share: the body there, while its entity lives, and the point.
        struct Carrier
        {
            Entity* entity;
            std::weak_ptr<const bool> life;
            Vec3 point;
        };
        static constexpr int MostCarriers = 5;
        Carrier carriers[MostCarriers];
        int carriercount = 0;
        // Where a step of its own last left the character on the ground, and whether it
        // has moved only by its own steps since; where the latest step left it.
        Vec3 footing;
        bool footed = false;
        // Whether the current step looked for ground under the character.
        bool probed = false;
        // Whether its latest step put it to rest.
        bool settling = false;
        Vec3 ended;
        // An entity, known while it lives.
        struct Known
        {
            const Entity* entity;
            std::weak_ptr<const bool> life;

            static bool Among(const std::vector<Known>& known, const Entity* entity);
        };
        // What pressed on the crouching cylinder's top when the character last looked for
        // room to stand; whether each was known by its entity.
        std::vector<Known> pressers;
        bool pressersknown = false;
        // The bodies that may move, or the static meshes, which the character was put inside
        // and parts from in the current step, and in the step before: those that may move give
        // way as another character does.
        std::vector<Known> insides;
        std::vector<Known> wereinside;
        // The bodies that came down on the character faster than it holds them up at two
        // steps running, while it overlaps them still, in the current step and in the step
        // before: it is never lifted onto one, which passed down through it while it was
        // squeezed out from under it.
        std::vector<Known> passing;
        std::vector<Known> passed;
        // The bodies that came down on the character faster than it holds them up, in the
        // current step and in the step before.
        std::vector<Known> coming;
        std::vector<Known> came;
        // The bodies the character holds up on its head in the current step, and in the step
        // before.
        std::vector<Known> held;
        std::vector<Known> wereheld;
        // The bodies the character was pushed out of in the current step, and in the step
        // before.
        std::vector<Known> touching;
        std::vector<Known> touched;
        // What the character's shove across the floor asked of a body in the current step,
        // and in the step before: its speed along the way, before what the body's own
        // contacts take from it in Bullet's step.
        struct Asked
        {
            Known body;
            Vec3 way;
            float speed;
            // What its contacts had taken at the step before, if anything was asked then.
            float taken;
        };
        std::vector<Asked> asking;
        std::vector<Asked> asked;
        // The velocity of the ground that carried the character at its step before.
        Vec3 carried;
        // Put into a body that may move, or parting from one, in the current step: it steps
        // up onto nothing.
        bool parting = false;
        // The way out of the static bodies the character was put into, once found in the
        // current step.
        Contact stillway;
        bool leftstill = false;

        BulletSimulation* GetSimulation() const;
        Vec3 Feet() const { return matrix.GetTranslation(); }
        // The horizontal velocity the input asks for along the heading.
        Vec3 Heading(const Vec3& strafejumpmove) const;
        // Where a navigating character's step takes its feet towards the agent's place.
        Vec3 AfterAgent(const Vec3& feet, const Vec3& guide) const;
        // The farthest a navigating character goes across the floor in a step.
        float Pace() const;
        void CollideWithBody(Entity* other);
        void CollideWithCharacter(Entity* other);
        // A push out of a body; one that moves gives way as another character does.
        void Push(const Vec3& push, const bool moving);
        // Out of what the step met, `axes` the push along each axis; see the source.
        void GetOut(const Vec3& axes);
        // Adds the pushes out of the bodies met where the character stands now, which a
        // push across the floor took it to; whether it met any.
        bool MetBeyond(const Vec3& across);
        // The part across the floor of a contact's push out, as the step takes it; the
        // contact turned towards the character.
        Vec3 Across(const Contact& c) const;
        // Whether a contact, turned towards the character, is the ground probe's to take,
        // not a push.
        bool Underfoot(const Contact& c) const;
        // Turns the contact's normals towards the character and tells what it meets.
        void Orient(const Vec3& centre, Contact& c) const;
        // Gives a body the character walks or rises into, by the contacts found with it,
        // the speed of the character's move its way, and tells in `hold` whether that
        // stops the body's coming; true when the body already goes away faster.
        bool Shove(BulletBody& body);
        // Whether the contact is with the face of a step the character walks onto; see the
        // source.
        bool Treads(const BulletBody& body, const Contact& c) const;
        // Holds up the body lying on its head at each point, pushing each point `most` at
        // most, and pulling it down too where it is `carried` in the air; see the source.
        void Bear(BulletBody& body, const float elasticity, const float most, const bool carried);
        // Holds up what rests on the body lying on the head; see the source.
        void HoldStack(BulletBody& body, const float rising, const bool carried);
        // Whether the body's centre lies over the character's top.
        bool Over(const BulletBody& body) const;
        // Friction on the head, where the `impulse` presses the body onto it: see the source.
        void Steady(BulletBody& body, const float impulse);
        void Rub(BulletBody& body, const float impulse);
        // A contact of the body lying on the head under its centre; see the source.
        void Underneath(const BulletBody& body);
        // The change of the speed of what carries the character, given to what it held on its
        // head at the step before.
        void Carried(BulletBody& body) const;
        // Whether the character bears the body pressing on it along `way`, with the mass
        // `above` resting on it, where it holds up `most`; see the source.
        bool Bears(const BulletBody& body, const Vec3& way, const float most, const float above) const;
        // The velocity of the character's top in the current step: its walk across the floor,
        // and its move up or down as the ground lets it.
        Vec3 Head() const;
        // What rests on the body, into `resting`, the body first; gives the mass of it that
        // bears down on the body; see the source.
        float Stack(BulletBody& body);
        // Lifts what `resting` holds by the height; see the source.
        void Raise(const float height);
        // Whether what lies on its head, coming in at `closing`, has come to rest there; see the
        // source.
        bool Settled(const float closing) const;
        // The speed at which a body `depth` into the character is lifted out of it; see the
        // source.
        float Lift(const float depth) const;
        // The speed that throws a body up by the height as the steps take it and its weight
        // brings it to a stop there.
        float Throw(const float height) const;
        // Whether a body that deep is thrown out rather than lifted; see the source.
        bool Thrown(const float depth) const;
        // Whether the body, going at `coming`, comes into the character across the floor.
        bool Comes(const BulletBody& body, const Vec3& way, const Vec3& coming) const;
        // Shoves on a body it shoved at its step before and still touches; see the source.
        void Accompany(BulletBody& body);
        // What the body's own contacts took, in Bullet's step since, from the speed along the
        // way the character's shove of the step before asked of its point; see the source.
        float Dragged(const BulletBody& body, const Vec3& way, float& taken) const;
        // Notes what a shove along the way asked of the body's speed, and what its contacts
        // took from the shove before.
        void Ask(const BulletBody& body, const Vec3& way, const float taken);
        // Where a shove along the way presses on the body: see the source.
        Vec3 Pressed(const BulletBody& body, const Vec3& way) const;
        // The push-out by a moving body, no longer than the body and the character's own
        // move go in a step.
        Vec3 Squeezed(const BulletBody& body, const Vec3& point, const Vec3& push) const;
        // What the character stands on carries its weight; `landing` is how fast it came
        // down onto it.
        void BearDown(const float landing);
        // Come down onto the ground from the air at the velocity given: both hear it.
        void Land(const Vec3& coming);
        // At rest, on what it rests on.
        void Rest();
        // The character on the carriers, coming down onto them at the speed `landing`.
        void Carry(const bool wakes, const float landing);
        // Where the weight bears down now: see the source.
        void FindCarriers();
        // Carried by what it stands on, as the point under its feet at the height goes.
        void Ride(const Entity& on, const float y);
        // The body of an entity that Bullet moves; one that also collides with the
        // character, which it may push.
        static BulletBody* Movable(Entity* other);
        BulletBody* Pushable(Entity* other) const;
        // Out from under a body that comes down on the character, as fast as it comes; one
        // that passes down `through` it too.
        void SqueezeFrom(const BulletBody& body, const bool through);
        // Takes the character out from under what overpowers it, where SqueezeFrom found.
        void SqueezeOut(const Vec3& from);
        // Whether a contact of the body met presses on the character from above.
        bool Pressing() const;
        // Whether the body comes down on the character where it presses on it from above.
        bool Descends(const BulletBody& body) const;
        // Whether the step's contacts with a body tell the character was put inside it, where
        // the body `moves` as a dynamic body may; see the source.
        bool Embedded(const BulletBody& body, const bool moves) const;
        // The velocity of the point of the body.
        static Vec3 PointVelocity(const BulletBody& body, const Vec3& point);
        // The contacts with the body become one: the way out across the floor, as far as the
        // character parts from it in a step where the body `gives`.
        void LeaveAcross(Entity* other, const BulletBody& body, const bool gives);
        // How far a step parts the character along the way from a body that may move; see the
        // source.
        float PartingStep(const BulletBody& body, const Vec3& way, const Vec3& point) const;
        // The shortest way out of the body across the floor, and out of the static bodies it
        // leads into, into the contact; false when the cylinder over the feet is not inside it.
        bool WayAcross(const btCollisionObject& object, Contact& out);
        // How far the cylinder over the feet, standing at `feet`, goes along the way to leave
        // the object, and where it meets it; see the source.
        float Back(const btCollisionObject& object, const Vec3& way, Vec3& point, const Vec3& feet, float far = -1);
        // How far from the object a sweep starts, whichever way, to start outside it.
        float Span(const btCollisionObject& object) const;
        // How far the cylinder over the feet, standing at `feet`, goes along the way to be clear
        // of the object, and where it meets it then; see the source.
        float Leave(const btCollisionObject& object, const Vec3& way, Vec3& point, const Vec3& feet, const float reach);
        // Whether the cylinder over the feet, standing at `feet`, overlaps the object or is
        // enclosed by it.
        bool Inside(const btCollisionObject& object, const Vec3& feet);
        // Whether the middle of the cylinder over the feet, standing at `feet`, lies inside the
        // solid a mesh bounds; see the source.
        bool Enclosed(const btCollisionObject& object, const Vec3& feet) const;
        // How far a ray from the middle of the cylinder over the feet, standing at `feet`, goes
        // along the way to the first face of the object, where it meets that face from behind,
        // and the face's normal; -1 where it meets none so.
        float Behind(const btCollisionObject& object, const Vec3& feet, const btVector3& way, btVector3& normal) const;
        // The way out of a mesh across the floor to look first; see WayAcross.
        Vec3 FaceWay(const btCollisionObject& object, const Vec3& feet, const Vec3& otherwise) const;
        // Whether the character was put into a static body and leaves it across the floor; see
        // the source.
        bool PutIntoStatic(const BulletBody& body);
        // The static body but the one it leaves that the cylinder over the feet, standing at
        // the point, is inside; none when it is in none.
        const btCollisionObject* Within(const btCollisionObject& leaving, const Vec3& feet);
        // Whether a contact of the step reaches deeper into the character than its own step
        // across the floor took it.
        bool Deep() const;
        // Bullet's way out of the body met; see the source.
        Vec3 Out() const;
        // Whether it stands in a body that may move, `any` or one put there at this step, and
        // whether it parts from one it was put into; see the source.
        bool InMovable(const bool any);
        // Whether a body that may move about it was put where it is at this step.
        bool PlacedAround() const;
        bool PartsFromMovable() const;
        // The farthest a push by another character moves it across the floor in a step: no
        // farther than it walks, or than a slow walk.
        float Parting() const;
        // The way it leaves a character put at the very same point; see the source.
        Vec3 OwnWay() const;
        void KeepBed();
        // At rest: whether what it rests on went, or changed or moves, or a body about it
        // changed or moves, so that it must step again.
        bool Stirred();
        int ResponseTo(const BulletBody& body) const;
        bool Moves(const BulletBody& body);
        bool Still(const Entity* under);
        // The highest top of another character that the character, where it stands, stands on
        // between the heights; see the source.
        Entity* HeadUnder(const float high, const float low, float& top) const;
        // How deep what lies above presses down into the cylinder part standing at the
        // point, leaving out, while `holding`, what the character holds up in the current
        // step; 0 when nothing does.
        float Pressure(btCylinderShape* part, const Vec3& base, const bool holding);
        // Nothing above the crouching cylinder presses down where the standing one would be.
        // Notes what does, for a character at rest to watch.
        bool RoomToStand();
        // Whether the body has room to go up as the character stands up; see the source.
        bool Raisable(const BulletBody& body);
        // What held the character down when it last looked for room to stand went,
        // changed or moves, or was not all known.
        bool PressersStirred();
        // Pressed from above deeper at the feet than where they stood: before the step, or
        // where a jump took off. What the character holds up on its head goes up with it
        // and holds it nowhere.
        bool Wedged(const Vec3& stood);
        // Back from where a step would leave it wedged; see the source.
        Vec3 StepBack(const Vec3& from, const float fall, const Vec3& stood);
        // The feet put at the point and onto the ground there, if any is within reach.
        bool Settle(const Vec3& feet);
        // Whether the character stands elsewhere across the floor than before.
        bool PushedAcross(const Vec3& before) const;
        // Whether the character keeps the ground it found; see the source.
        bool KeepsGround(const Vec3& before, const Vec3& stood, const bool raised, const bool found);
        float Refuse(const float own, const float began);
        // At most the horizontal speed of the step's own move or of another character's
        // push: what only a body pushed adds is not kept as speed, and a push does not add
        // to a walk.
        void LimitSpeed(const Vec3& moved);
        void PlaceQuery(btCylinderShape* shape, const Vec3& base);
        // Each point of what the character holds up: how heavy the body is there, the speed
        // it is to have there, and what the character pushes there in the step so far.
        struct Bearing
        {
            float heft;
            float speed;
            float impulse;
        };
        // Each point where the character's friction acts on what lies on its head, at the
        // height of the body's centre: the friction there, and what it rubbed the body by
        // across the head in the step so far.
        struct Rubbing
        {
            Vec3 level;
            float friction;
            Vec3 rub;
        };
        // A body resting on the one the character holds up, or that body, and the share of its
        // weight that bears down on the head through it; the most bodies looked at.
        struct Stacked
        {
            BulletBody* body;
            float share;
        };
        static constexpr std::size_t MostResting = 16;
        // Kept from step to step: a step allocates nothing once they have grown.
        std::vector<Stacked> resting;
        // The mass of what rests on the body the character holds up, bearing on it, and the
        // upward speed it comes at, on the whole.
        float stackmass = 0;
        float stackcoming = 0;
        // What lies on a body of the stack, and what a body lies on, by the latest contacts.
        std::vector<const btCollisionObject*> lying;
        std::vector<const btCollisionObject*> beneath;
        std::vector<Contact> contacts;
        std::vector<Bearing> borne;
        std::vector<Rubbing> rubs;
        PickInfo groundpick;

        // The contacts of a part of the cylinder with the body, and near misses of the part
        // over the feet up to `reach` apart, with a negative depth.
        void GatherContacts(btCollisionWorld& pairs, const btCollisionObject* other, btCylinderShape* part,
                            const float bottom, const bool isfeet, const float reach);
        // The contacts of both parts of the cylinder with the body, or of the part over the
        // feet alone.
        void GatherBody(btCollisionWorld& pairs, const btCollisionObject* other, const bool withfeet = true,
                        const float reach = 0);
        void TakeContact(Entity* other, BulletBody* body, const int response, const bool leaving, Contact c);
    };
}
