#pragma once

#include <LinearMath/btMotionState.h>
#include <LinearMath/btVector3.h>

#include <list>

#include "Physics/Body.h"

class btCollisionShape;
class btRigidBody;

namespace Veltrane
{
    class BulletSimulation;

    // A body on a Bullet rigid body, made at the first step that finds it has a
    // collision: a shape, or mass alone.
    class BulletBody : public Body, public btMotionState
    {
    public:
        // The most, in radians, that a pull or a turn moves a body that joints hold about
        // them in one step: faster than that, a joint gives way.
        static constexpr float JointTurn = 0.1f;

        btRigidBody* rigid = nullptr;
        btCollisionShape* collision = nullptr;
        // Whether the collision is this body's copy (scaled, or empty for mass alone)
        // rather than its shape's.
        bool ownscollision = false;
        // The shape whose collision is shared, kept until the next update swaps it.
        Shape* collisionshape = nullptr;
        // Where Bullet turns the body, in its space: its matrix sits this far behind
        // Bullet's.
        Vec3 centre;
        bool inupdatelist = false;
        // Listed only for what wakes nothing: the weight of a character at rest on it, or
        // to shed what stood on it.
        bool quiet = false;
        std::list<BulletBody*>::iterator updatelink;
        bool shapedirty = false;
        bool matrixdirty = false;
        bool scalechanged = false;
        bool massdirty = false;
        bool velocityset = false;
        bool omegaset = false;
        bool collisiontypechanged = false;
        int pendingcollisiontype = 0;
        bool pendinggravitymode = true;
        int lastpulledstep = -1;
        int lastmovedstep = -1;
        // The step at whose beginning a setting that places or shapes the body reached
        // Bullet: a character at rest about it looks again. Forces alone count only once
        // they move it.
        int lastchangedstep = -1;
        // The step at whose beginning the body was put where it is, made or set in place.
        int lastplacedstep = -1;
        bool sleeping = true;
        bool triggertouched = false;
        // A static body moved on by the script, as a lift or a door is moved at every
        // frame: Bullet gives it the speed of that move for the step, as it gives a
        // kinematic body, so that what rides on it or stands in its way goes along with it
        // instead of sinking into it, at any speed (see BulletDynamicsWorld). It stops at
        // the first step it is not moved at.
        bool gliding = false;
        // A move is a speed only where it goes on a move made at the update before, or
        // earlier in this one: a door snapped shut once, or a panel turned in one frame, is
        // put where it goes, and what it is put into is pushed out of it, not thrown at the
        // speed of a move made in one step (a door snapped 0.32 m in a frame beside a crate
        // threw it at 19 m/s). So is a move that waited through a paused update, however it
        // was made: it would be played on resume as the speed of one step. The stepping
        // update the body was last moved at, and whether the move waiting for the next push
        // waited through a pause.
        int movedupdate = -2;
        bool pausedmove = false;
        // A move by the script between two updates is made along the way the script moved
        // the body, at the pace of the clock: it is at the target the script moved it to
        // at the update's time on the clock, and at the one before at that one's, and in
        // between at each step's share of the way. All at the update's first step, a
        // platform moved at every frame of thirty a second went twice its speed for a step
        // and stood for the next, and what rode on it slid off; spread over the update's
        // steps, it went twice its speed through an update that owed one step, and a crate
        // on a platform at 20 m/s slid 1.4 m. A move in an update, from "UpdatePhysics",
        // is made in that step. Where the way begins and ends, and when on the clock, and
        // whether the step in progress reaches its end.
        btTransform glidefrom = btTransform::getIdentity();
        btTransform glidetarget = btTransform::getIdentity();
        double glidefromclock = 0;
        double glideclock = 0;
        bool arrived = false;
        bool spread = false;
        // Where a gliding body ends the step in progress. Bullet meets it where it starts
        // the step and moves it there at the step's end (see BulletDynamicsWorld).
        btTransform stepend = btTransform::getIdentity();
        // A static body put where it goes, while what it was put into is still in it, and
        // where it was before. What it was put into leaves it by the face that met it on
        // its way (see BulletDynamicsWorld).
        bool putting = false;
        btTransform putfrom = btTransform::getIdentity();
        // The entity's character mode, copied before each step: the stepping thread
        // never reads the entity, which the main thread may free meanwhile.
        bool charactermode = false;
        // A move longer than this in one step is swept against static geometry (see
        // BulletDynamicsWorld); negative for never. Half the collision's thinnest part,
        // or 0 in swept collision mode, set at each update.
        float sweepdistance = -1;
        // Half the least extent of the collision's thinnest convex part, measured as the
        // collision is made; negative without one.
        float thinnest = -1;
        // Whether the sweep held the body back in its last step; the stepping thread's.
        bool held = false;
        // The face the sweep last stopped the body at, turned to where it came from, and
        // where it met it, in world space; zero before any, and once the script puts the
        // body elsewhere. The stepping thread's, but at a push.
        btVector3 stopped = btVector3(0, 0, 0);
        btVector3 stoppedat = btVector3(0, 0, 0);
        Vec3 velocity;
        Vec3 omega;
        Vec3 velocitytoset;
        Vec3 omegatoset;
        float staticfriction = 0;
        float kineticfriction = 0;
        float elasticity = 0;
        float pendingstaticfriction = 0.2f;
        float pendingkineticfriction = 0.2f;
        float pendingelasticity = 0.1f;
        // Where PullToward pulls the body at the steps of the update it lasts, and how
        // hard.
        Vec3 pulltarget;
        float pullgain = 0;
        bool pulling = false;
        int pullupdate = 0;
        // Where TurnToward turns the body at the steps of the update it lasts, and by
        // what share.
        Quat turntarget;
        float turnstrength = 0;
        bool turning = false;
        int turnupdate = 0;
        // Bullet's mass and inertia of the body's own, without what stands on it.
        float ownmass = 0;
        btVector3 owninertia = btVector3(0, 0, 0);
        // What stands on the body until the next push: its mass and the inertia that adds
        // about the body's axes; whether something stood on it at the last push.
        float loadmass = 0;
        Vec3 loadinertia;
        bool loaded = false;
        // What characters do to the body until the next step, at the points they touch, as
        // Bullet's contacts do, so that a pull that discards the script's forces keeps it:
        // the change of velocity and of spin their shoves ask, worked out as the body is
        // when they shove, and the weight of those standing on it, the torque about
        // Bullet's centre of the body in newton metres.
        Vec3 shove;
        Vec3 shovespin;
        Vec3 weight;
        Vec3 weighttorque;
        // What Push handed to the step in progress: the force callback applies it.
        Vec3 stepforce;
        Vec3 steptorque;
        Vec3 stepshove;
        Vec3 stepshovespin;
        Vec3 stepweight;
        Vec3 stepweighttorque;

        ~BulletBody() override;

        void UpdateJointState() override;
        void SetFriction(const float staticfriction, const float kineticfriction) override;
        Vec2 GetFriction() override;
        Vec3 GetOmega() override;
        Vec3 GetVelocity() override;
        void SetGravityMode(const bool mode) override;
        void SetSweptCollisionMode(const bool mode) override;
        bool GetSweptCollisionMode() override;
        void SetCollisionType(const int type) override;
        void AddForce(const Vec3& force) override;
        void AddTorque(const Vec3& torque) override;
        bool Awake() override;
        bool Active() override;
        void Free() override;
        void SetShape(Shape* shape, const Mat4& offset) override;
        void SetMass(const float mass) override;
        void SetScale(const Vec3& scale) override;
        void SetMatrix(const Mat4& matrix) override;
        void SetVelocity(const float x, const float y, const float z) override;
        void SetOmega(const float x, const float y, const float z) override;
        void PullToward(const Vec3& target, const float gain) override;
        void TurnToward(const Quat& target, const float strength) override;

        void AddToUpdateList();
        // At a push that did not move a gliding body: it goes on with what is left of its
        // move, or stops.
        void EndGlide();
        // A push at a point of the body over the next step, turning it as Bullet's
        // applyForce there does.
        void Touch(const Vec3& force, const Vec3& point);
        // Moves the body by the offset where it is, its speed kept, as Bullet's split impulse
        // moves a body out of another; only while no worker steps.
        void Shift(const Vec3& offset);
        // What stands on the body at the point, as a crate there would: the body carries
        // its mass at the next step, and its weight. What `wakes` not acts only while the
        // body is awake, and never keeps it so.
        void Load(const float mass, const Vec3& point, const Vec3& gravity, const bool wakes);
        // Listed again for the next push, which takes what stands on it then, and wakes nothing.
        void KeepListed();
        // How heavy the body is to a push at the point along the unit direction: what an
        // impulse there changes the point's speed by, as Bullet's solver reckons it; 0
        // for a body Bullet does not move.
        float MassAt(const Vec3& point, const Vec3& direction) const;
        // The velocity the point has at the next step by what acts on the body until then:
        // its own weight, the script's forces, and what characters do to it.
        Vec3 Coming(const Vec3& point) const;
        // Hands the queued changes to Bullet; only while no worker steps.
        void Update();
        // Reads a step's results back; the pull calls it once per moved body.
        void Pull(const int step);
        // Bullet tells nothing of a body that fell asleep in a step: the pull reads its
        // state once more, and it rests where the last step left it.
        void PullAsleep();

        // Bullet's motion state: the pose it starts from, and a note that it moved.
        void getWorldTransform(btTransform& transform) const override;
        void setWorldTransform(const btTransform& transform) override;

    private:
        BulletSimulation* GetSimulation() const;
        bool HoldsMesh() const;
        bool HasJoints() const;
        void WakeJoined();
        void WakeTouching();
        // Wakes every body whose broadphase box meets the box.
        void WakeWithin(const btVector3& low, const btVector3& high);
        bool Reshaped() const;
        bool Moved() const;
        // Where Bullet holds the body when it stands at its matrix.
        btTransform Pose() const;
        void ReadState();
        void RebuildCollision();
        void TakeCollision();
        void UpdateMass();
        void TakeLoad();
        // The speed a pull may give the body; negative for any it asks.
        float JointSpeed() const;
        void TakePull();
        void TakeTurn();
        // Whether a hold asked for the update is still to act; it comes again at the
        // update's next push.
        bool Holding(bool& held, const int update);
        void MoveToMatrix();
        void Glide(const bool on);
        // Gives a gliding body its place on its way at the end of the step in progress, and
        // wakes what lies on the way there.
        void GlideOn();
        void LeaveGliding();
        void DestroyRigid();
        void DestroyCollision();
    };
}
