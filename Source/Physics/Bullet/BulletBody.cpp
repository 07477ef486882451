#include "Physics/Bullet/BulletBody.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "Entities/Entity.h"
#include "Math/Math.h"
#include "Physics/Bullet/BulletConvert.h"
#include "Physics/Bullet/BulletGeometry.h"
#include "Physics/Bullet/BulletJoint.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/Bullet/BulletSimulation.h"
#include "Physics/PhysicsInput.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // Bullet moves a body by its turning point; the body's matrix sits at its origin.
        btTransform Shifted(const btTransform& transform, const Vec3& by)
        {
            return transform * btTransform(btMatrix3x3::getIdentity(), BulletConvert::Vector(by));
        }

        bool Orthonormal(const Mat4& m)
        {
            const Vec3 i = m.i.xyz(), j = m.j.xyz(), k = m.k.xyz();
            constexpr float tolerance = 1e-4f;
            return std::fabs(i.Dot(j)) < tolerance && std::fabs(j.Dot(k)) < tolerance && std::fabs(k.Dot(i)) < tolerance &&
                   i.Cross(j).Dot(k) > 0;
        }

        // A body's pose is a turn and a place. An entity under a parent scaled unevenly and
        // turned has a sheared matrix, whose unit columns are no turn; Bullet's joints would
        // read a quaternion of the wrong length from it and their limits would give NaN, so
        // the nearest turn stands in.
        Mat4 RigidPose(const Mat4& m)
        {
            Mat4 pose(m.i.xyz().Normalize(), m.j.xyz().Normalize(), m.k.xyz().Normalize(), m.t.xyz());
            if (Orthonormal(pose)) return pose;
            pose.MakeTransRotScale(m.t.xyz(), pose.GetQuaternion().Normalize(), Vec3(1, 1, 1));
            return pose;
        }
    }

    BulletBody::~BulletBody()
    {
        DestroyRigid();
        DestroyCollision();
    }

    BulletSimulation* BulletBody::GetSimulation() const { return static_cast<BulletSimulation*>(simulation); }

    void BulletBody::AddToUpdateList()
    {
        quiet = false;
        if (inupdatelist || !simulation) return;
        inupdatelist = true;
        std::list<BulletBody*>& list = GetSimulation()->updatelist;
        updatelink = list.insert(list.begin(), this);
    }

    void BulletBody::UpdateJointState()
    {
        if (rigid) return;
        shapedirty = true;
        AddToUpdateList();
    }

    void BulletBody::SetFriction(const float s, const float k)
    {
        pendingstaticfriction = s;
        pendingkineticfriction = k;
        AddToUpdateList();
    }

    Vec2 BulletBody::GetFriction() { return Vec2(staticfriction, kineticfriction); }

    Vec3 BulletBody::GetOmega() { return omega; }

    Vec3 BulletBody::GetVelocity() { return velocity; }

    void BulletBody::SetGravityMode(const bool mode)
    {
        if (mode == gravitymode) return;
        pendinggravitymode = mode;
        AddToUpdateList();
    }

    void BulletBody::SetSweptCollisionMode(const bool mode)
    {
        if (mode == sweptcollision) return;
        sweptcollision = mode;
        AddToUpdateList();
    }

    bool BulletBody::GetSweptCollisionMode() { return sweptcollision; }

    void BulletBody::SetCollisionType(const int type)
    {
        pendingcollisiontype = type;
        collisiontypechanged = true;
        if (world) AddToUpdateList();
    }

    void BulletBody::AddForce(const Vec3& f)
    {
        AddToUpdateList();
        force += f;
    }

    void BulletBody::AddTorque(const Vec3& t)
    {
        AddToUpdateList();
        torque += t;
    }

    // Worked out as the body is now: a body a character stopped standing on is lighter at
    // the next step, and the push it asked would fling it.
    void BulletBody::Touch(const Vec3& f, const Vec3& point)
    {
        if (!rigid) return;
        AddToUpdateList();
        const btScalar step = Simulation::StepSeconds;
        const btVector3 arm = BulletConvert::Vector(point) - rigid->getCenterOfMassPosition();
        shove += f * (rigid->getInvMass() * step);
        shovespin += BulletConvert::Vector(rigid->getInvInertiaTensorWorld() * arm.cross(BulletConvert::Vector(f)) * step);
    }

    // Listed as moved, so that the pull after the step in progress reads where it is.
    void BulletBody::Shift(const Vec3& offset)
    {
        if (!rigid || offset == Vec3()) return;
        btTransform place = rigid->getWorldTransform();
        place.getOrigin() += BulletConvert::Vector(offset);
        rigid->setWorldTransform(place);
        rigid->setInterpolationWorldTransform(place);
        rigid->activate();
        setWorldTransform(place);
    }

    // The weight is a force: it acts on the body as it is at the next step, the mass
    // standing on it in it.
    void BulletBody::Load(const float m, const Vec3& point, const Vec3& gravity, const bool wakes)
    {
        if (!rigid || rigid->getInvMass() <= 0) return;
        if (wakes)
        {
            AddToUpdateList();
        }
        else
        {
            if (!rigid->isActive()) return;
            if (!inupdatelist)
            {
                AddToUpdateList();
                quiet = true;
            }
        }
        const btVector3 centre = rigid->getCenterOfMassPosition();
        weight += gravity * m;
        weighttorque += (point - BulletConvert::Vector(centre)).Cross(gravity * m);
        const btVector3 arm = rigid->getWorldTransform().invXform(BulletConvert::Vector(point));
        const btVector3 square = arm * arm;
        loadmass += m;
        loadinertia += Vec3(square.y() + square.z(), square.x() + square.z(), square.x() + square.y()) * m;
    }

    void BulletBody::KeepListed()
    {
        if (inupdatelist) return;
        AddToUpdateList();
        quiet = true;
    }

    float BulletBody::MassAt(const Vec3& point, const Vec3& direction) const
    {
        if (!rigid || rigid->getInvMass() <= 0) return 0;
        return 1 / rigid->computeImpulseDenominator(BulletConvert::Vector(point), BulletConvert::Vector(direction));
    }

    Vec3 BulletBody::Coming(const Vec3& point) const
    {
        if (!rigid) return Vec3();
        const btVector3 arm = BulletConvert::Vector(point) - rigid->getCenterOfMassPosition();
        const btScalar step = Simulation::StepSeconds;
        const btVector3 fall = gravitymode && world ? BulletConvert::Vector(world->gravity) : btVector3(0, 0, 0);
        const btVector3 spun =
            rigid->getInvInertiaTensorWorld() * BulletConvert::Vector(torque * Math::Radians(1.0f) + weighttorque) * step +
            BulletConvert::Vector(shovespin);
        const btVector3 pushed =
            BulletConvert::Vector(force + weight) * rigid->getInvMass() * step + BulletConvert::Vector(shove);
        return BulletConvert::Vector(rigid->getVelocityInLocalPoint(arm) + pushed + fall * step + spun.cross(arm));
    }

    bool BulletBody::Awake() { return !sleeping; }

    bool BulletBody::Active() { return simulation && lastpulledstep == simulation->stepcounter - 1; }

    void BulletBody::Free()
    {
        if (inupdatelist) GetSimulation()->updatelist.erase(updatelink);
        inupdatelist = false;
        if (loaded)
        {
            std::vector<BulletBody*>& list = GetSimulation()->loaded;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        // Its Bullet body stays as it is: the worker may be stepping it now.
        if (gliding) LeaveGliding();
        Body::Free();
        // The worker may be stepping it, and the last pull may have listed it for
        // interpolation: it goes at the next pull's end.
        if (simulation)
            GetSimulation()->deferred.push_back(this);
        else
            delete this;
    }

    void BulletBody::SetShape(Shape* s, const Mat4&)
    {
        SetHeld(shape, s);
        shapedirty = true;
        AddToUpdateList();
    }

    void BulletBody::SetMass(const float m)
    {
        if (m == mass) return;
        mass = m;
        AddToUpdateList();
        massdirty = true;
        if (!shape) shapedirty = true;
    }

    void BulletBody::SetScale(const Vec3& s)
    {
        if (s == scale) return;
        scale = s;
        AddToUpdateList();
        scalechanged = true;
    }

    void BulletBody::SetMatrix(const Mat4& m)
    {
        const Vec3 lengths(m.i.xyz().Length(), m.j.xyz().Length(), m.k.xyz().Length());
        if (lengths.DistanceToPoint(scale) > 0.01f) SetScale(lengths);
        prevmatrix = matrix = RigidPose(m);
        prevquaternion = quaternion = matrix.GetQuaternion();
        AddToUpdateList();
        matrixdirty = true;
        spread = !simulation || !simulation->updating;
    }

    void BulletBody::SetVelocity(const float x, const float y, const float z)
    {
        AddToUpdateList();
        velocityset = true;
        velocitytoset = Vec3(x, y, z);
    }

    void BulletBody::SetOmega(const float x, const float y, const float z)
    {
        AddToUpdateList();
        omegaset = true;
        omegatoset = Vec3(x, y, z);
    }

    void BulletBody::PullToward(const Vec3& target, const float gain)
    {
        AddToUpdateList();
        pulling = true;
        pulltarget = target;
        pullgain = gain;
        pullupdate = simulation ? simulation->HoldingUpdate() : 0;
    }

    void BulletBody::TurnToward(const Quat& target, const float strength)
    {
        AddToUpdateList();
        turning = true;
        turntarget = target;
        turnstrength = strength;
        turnupdate = simulation ? simulation->HoldingUpdate() : 0;
    }

    bool BulletBody::HoldsMesh() const { return shape && shape->type == Shape::PolyMeshType; }

    bool BulletBody::HasJoints() const { return entity && !entity->joints.empty(); }

    // A static body wakes what hangs from it.
    void BulletBody::WakeJoined()
    {
        for (int n = 0; n < rigid->getNumConstraintRefs(); ++n)
        {
            btTypedConstraint* const constraint = rigid->getConstraintRef(n);
            btRigidBody& a = constraint->getRigidBodyA();
            (&a == rigid ? constraint->getRigidBodyB() : a).activate();
        }
    }

    // Bullet wakes nothing that rests on a body when the body goes, moves or changes its
    // collision or its collision type: a crate asleep on a ledge would stay in the air.
    // Bullet keeps no list of a body's contacts, but its broadphase box, which takes in the
    // contact margin, meets whatever touches it; a neighbour woken without need soon sleeps
    // again. Static bodies stay as they are.
    void BulletBody::WakeTouching()
    {
        const btBroadphaseProxy* const proxy = rigid ? rigid->getBroadphaseHandle() : nullptr;
        if (proxy) WakeWithin(proxy->m_aabbMin, proxy->m_aabbMax);
    }

    void BulletBody::WakeWithin(const btVector3& low, const btVector3& high)
    {
        struct Waker : btBroadphaseAabbCallback
        {
            bool process(const btBroadphaseProxy* other) override
            {
                static_cast<btCollisionObject*>(other->m_clientObject)->activate();
                return true;
            }
        } waker;
        GetSimulation()->dynamics->getBroadphase()->aabbTest(low, high, waker);
    }

    // Asked before the rebuild: the collision in place is of the shape and scale it was
    // made of.
    bool BulletBody::Reshaped() const { return scalechanged || shape != collisionshape; }

    bool BulletBody::Moved() const { return rigid && !(rigid->getWorldTransform() == Pose()); }

    btTransform BulletBody::Pose() const { return Shifted(BulletConvert::Transform(matrix), centre); }

    void BulletBody::Update()
    {
        inupdatelist = false;
        if (shapedirty || scalechanged || massdirty || matrixdirty || collisiontypechanged || velocityset || omegaset)
            lastchangedstep = GetSimulation()->stepcounter;
        if (matrixdirty) lastplacedstep = GetSimulation()->stepcounter;
        // A character moves by its controller, not by Bullet; it keeps a Bullet body only
        // while a joint holds it, which then hangs from wherever the character goes (its
        // contacts are skipped in character mode).
        if (entity && entity->physicsmode == Entity::CharacterPhysics && rigid && !HasJoints())
        {
            DestroyRigid();
            return;
        }
        staticfriction = pendingstaticfriction;
        kineticfriction = pendingkineticfriction;
        elasticity = pendingelasticity;
        gravitymode = pendinggravitymode;
        if (scalechanged) shapedirty = true;
        // Only a real change wakes what rests on the body: a floor set every frame where
        // it already is would keep a stack on it awake, creeping until it topples. It wakes
        // what the body leaves and, once in place, what it arrives at: a wall set into a
        // crate asleep there would leave the crate inside it for good.
        const bool retyped = collisiontypechanged && pendingcollisiontype != collisiontype;
        const bool changed = retyped || (shapedirty && Reshaped()) || (matrixdirty && Moved());
        if (changed) WakeTouching();
        if (collisiontypechanged)
        {
            collisiontypechanged = false;
            collisiontype = pendingcollisiontype;
        }
        if (shapedirty) RebuildCollision();
        if (massdirty) UpdateMass();
        TakeLoad();
        if (matrixdirty) MoveToMatrix();
        if (changed) WakeTouching();
        TakePull();
        TakeTurn();
        // Forces wait for the step in progress to end; the force callback reads only
        // what was handed over here.
        stepforce = force;
        steptorque = torque;
        stepshove = shove;
        stepshovespin = shovespin;
        stepweight = weight;
        stepweighttorque = weighttorque;
        force = torque = shove = shovespin = weight = weighttorque = Vec3();
        if (!rigid) return;
        // Past half its thinnest part a step could carry the body through a floor's
        // face before any contact is made.
        sweepdistance = thinnest < 0 ? -1 : sweptcollision ? 0 : thinnest / 2;
        // Swept, Bullet's continuous collision also stops the sphere inside the body at
        // whatever it would reach in a step, static or moving, once it moves half its
        // thinnest part a step: below that contacts catch it.
        const bool continuous = sweptcollision && thinnest > 0;
        rigid->setCcdMotionThreshold(continuous ? thinnest / 2 : 0);
        rigid->setCcdSweptSphereRadius(continuous ? thinnest : 0);
        // A static body stays asleep, as Bullet keeps it: Bullet then skips its pairs with
        // sleeping bodies, where an awake floor has every crate at rest on it collided with
        // it at every step.
        if (!quiet) rigid->activate();
        quiet = false;
        if (omegaset) rigid->setAngularVelocity(BulletConvert::Vector(omegatoset));
        if (velocityset) rigid->setLinearVelocity(BulletConvert::Vector(velocitytoset));
        omegaset = velocityset = false;
        if (mass == 0) WakeJoined();
    }

    void BulletBody::RebuildCollision()
    {
        matrixdirty = massdirty = true;
        shapedirty = scalechanged = false;
        btDiscreteDynamicsWorld* const dynamics = GetSimulation()->dynamics;
        if (rigid) dynamics->removeRigidBody(rigid);
        TakeCollision();
        thinnest = collision ? BulletGeometry::Thinnest(collision) : -1;
        if (!collision)
        {
            DestroyRigid();
            return;
        }
        if (!rigid)
        {
            rigid = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, this, collision));
            rigid->setUserPointer(this);
        }
        rigid->setCollisionShape(collision);
        // Contacts with a mesh's triangles are bent at the edges between them.
        const int flags = rigid->getCollisionFlags() & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        rigid->setCollisionFlags(HoldsMesh() ? flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK : flags);
        dynamics->addRigidBody(rigid);
    }

    // The new collision is in place before the old one goes: the shape may be the same.
    void BulletBody::TakeCollision()
    {
        btCollisionShape* const oldcollision = ownscollision ? collision : nullptr;
        Shape* const oldshape = collisionshape;
        BulletShape* const bulletshape = static_cast<BulletShape*>(shape);
        collision = nullptr;
        collisionshape = nullptr;
        ownscollision = false;
        centre = Vec3();
        if (bulletshape && bulletshape->collision)
        {
            centre = bulletshape->centre * scale;
            // A scaled copy of a mesh shares the shape's tree, so the shape stays either way.
            collisionshape = bulletshape;
            bulletshape->PrepareEdges();
            collisionshape->AddHold();
            if (scale == Vec3(1, 1, 1))
            {
                collision = bulletshape->collision;
            }
            else
            {
                collision = bulletshape->RequestCollision(scale);
                ownscollision = true;
            }
        }
        else if (mass > 0 || HasJoints())
        {
            collision = new btEmptyShape;
            ownscollision = true;
        }
        if (oldshape) oldshape->ReleaseHold();
        BulletShape::Destroy(oldcollision);
    }

    void BulletBody::UpdateMass()
    {
        massdirty = false;
        if (!rigid) return;
        const float m = HoldsMesh() ? 0 : mass;
        if (m > 0) Glide(false);
        btVector3 inertia(0, 0, 0);
        // An empty collision has no volume to ask about.
        const bool empty = dynamic_cast<btEmptyShape*>(collision) || HoldsMesh();
        if (m > 0 && !empty) collision->calculateLocalInertia(m, inertia);
        if (inertia.isZero()) inertia = btVector3(1, 1, 1) * (0.001f * m);
        btDiscreteDynamicsWorld* const dynamics = GetSimulation()->dynamics;
        dynamics->removeRigidBody(rigid);
        rigid->setMassProps(m, inertia);
        rigid->updateInertiaTensor();
        dynamics->addRigidBody(rigid);
        ownmass = m;
        owninertia = inertia;
        loaded = false;
    }

    // A body that characters stand on moves with their mass as if crates of it stood
    // there: a see-saw's arm under one is as slow to fling up as under a crate, and a light
    // body is no lighter to turn under a heavy load. Without, its weight alone at a point
    // of a light crate would rock it off the one under it. A body that hinges or ball joints
    // hold turns about them with it, but does not carry its mass at its own centre, where
    // they hold it: there the mass of a load standing at its end held it to them as a crate
    // there does not, and a see-saw resting on a stand under its hinge tipped short.
    void BulletBody::TakeLoad()
    {
        const bool load = loadmass > 0;
        if ((load || loaded) && rigid && ownmass > 0)
        {
            bool pivoted = rigid->getNumConstraintRefs() > 0;
            for (int n = 0; n < rigid->getNumConstraintRefs(); ++n)
            {
                const int type = rigid->getConstraintRef(n)->getConstraintType();
                pivoted = pivoted && (type == HINGE_CONSTRAINT_TYPE || type == CONETWIST_CONSTRAINT_TYPE);
            }
            rigid->setMassProps(ownmass + (pivoted ? 0 : loadmass), owninertia + BulletConvert::Vector(loadinertia));
            rigid->updateInertiaTensor();
        }
        // Looked at again at the next push, where it sheds the load if nothing stands on it.
        if (load) GetSimulation()->loaded.push_back(this);
        loaded = load;
        loadmass = 0;
        loadinertia = Vec3();
    }

    // A pull toward a point out of a jointed body's reach asks a speed no joint follows:
    // a ball on a hinge held toward a point far off swung through the point it should
    // rest at faster at every step, and the solver let it tear from its pin. So a body
    // that joints hold is pulled no faster than it turns a tenth of a radian
    // (JointTurn) about them in a step, as hard as the pull asks up to that speed, and
    // rests where they let it, as a free body rests against a wall. Every joint carries
    // the pull to what it holds, so two free bodies joined are pulled no faster either.
    // A fixed joint, about which nothing turns, and a pin through the body's centre
    // stand in its own size: how far it reaches from its centre, judged by how hard it
    // is to turn. A slider's straight travel and a free body go as fast as they are
    // pulled.
    float BulletBody::JointSpeed() const
    {
        if (!rigid || rigid->getInvMass() <= 0 || rigid->getNumConstraintRefs() == 0) return -1;
        const btVector3 inertia = rigid->getLocalInertia();
        const float size = std::sqrt(2.5f * inertia[inertia.maxAxis()] * rigid->getInvMass());
        float reach = -1;
        for (int n = 0; n < rigid->getNumConstraintRefs(); ++n)
        {
            const auto* const joint = static_cast<const BulletJoint*>(rigid->getConstraintRef(n)->getUserConstraintPtr());
            const float lever = joint ? joint->Lever(*rigid) : -1;
            if (lever < 0) continue;
            reach = reach < 0 ? std::max(lever, size) : std::min(reach, std::max(lever, size));
        }
        return reach < 0 ? -1 : reach * JointTurn / Simulation::StepSeconds;
    }

    // The pose and velocity were read back at the step's end just before: the pull acts
    // from where the body starts the step it acts in.
    void BulletBody::TakePull()
    {
        if (!Holding(pulling, pullupdate)) return;
        Vec3 pull = PullForce(pulltarget, pullgain);
        if (!PhysicsInput::Finite(pull)) return;
        const float fastest = JointSpeed();
        if (fastest >= 0)
        {
            const float step = rigid->getInvMass() * Simulation::StepSeconds;
            const Vec3 velocity = GetVelocity();
            const Vec3 pulled = velocity + pull * step;
            const float speed = pulled.Length();
            if (speed > fastest) pull = (pulled * (fastest / speed) - velocity) / step;
        }
        force += pull;
    }

    // The turn acts from the orientation the step starts from, as the pull does. The
    // torque that gives a spin in one step is the spin times how hard the body is to turn
    // about its axis, not times its mass: a small or long body, light to turn for its
    // mass, would overshoot the target further at every step and spin up.
    void BulletBody::TakeTurn()
    {
        if (!Holding(turning, turnupdate) || !rigid) return;
        // A body that joints hold turns no more than JointTurn in a step: a faster turn,
        // against a joint or carried over by it, tears the joint.
        Vec3 wanted = TurnSpin(turntarget, turnstrength);
        const float fastest = Math::Degrees(JointTurn) / Simulation::StepSeconds;
        if (HasJoints() && wanted.Length() > fastest) wanted *= fastest / wanted.Length();
        const btMatrix3x3& basis = rigid->getWorldTransform().getBasis();
        const btVector3 spin = basis.transpose() * BulletConvert::Vector(wanted);
        const Vec3 turn = BulletConvert::Vector(basis * (spin * rigid->getLocalInertia())) / Simulation::StepSeconds;
        if (PhysicsInput::Finite(turn)) torque += turn;
        // The spin of a step before, the turn's own, would add to it.
        omegaset = true;
        omegatoset = Vec3();
    }

    // A hold acts at every step of its update: acting at the first alone, a strong one
    // carries the body on past the target through the rest of a long frame, further at
    // every frame, and a weak one lets it sag the more the longer the frames.
    bool BulletBody::Holding(bool& held, const int update)
    {
        if (!held) return false;
        held = update == simulation->updatecounter;
        if (held) GetSimulation()->holding.push_back(this);
        return held;
    }

    void BulletBody::MoveToMatrix()
    {
        matrixdirty = false;
        stopped = stoppedat = btVector3(0, 0, 0);
        const bool paused = pausedmove;
        pausedmove = false;
        if (!rigid) return;
        const btTransform transform = Pose();
        const btTransform was = rigid->getWorldTransform();
        // A static body glides on as fast as the script moves it on, whatever its
        // thickness or shape: a platform of a box 0.2 m thick moved 6 cm a step was put
        // there at every step, and neither carried nor pushed what it met, where one
        // 0.4 m thick or of triangles did. A body Bullet moves is put once it goes farther
        // than a step carries it unswept.
        const bool still = rigid->getInvMass() <= 0;
        const bool moves = !(transform == was);
        const bool goeson = still && moves && !paused && movedupdate >= simulation->updatecounter - 1;
        if (still && moves) movedupdate = simulation->updatecounter;
        const btScalar far = thinnest / 2;
        const bool put = still ? moves && !goeson
                               : far >= 0 && (transform.getOrigin() - was.getOrigin()).length2() > far * far;
        rigid->setWorldTransform(transform);
        // What it was put into leaves it the way it came, however it moves on meanwhile.
        if (still && put)
        {
            putting = true;
            putfrom = was;
        }
        const bool wasgliding = gliding;
        Glide(goeson);
        rigid->setInterpolationWorldTransform(gliding ? was : transform);
        if (gliding)
        {
            // The way goes on from where the move before was to end, when it was to end
            // there; a new one, or one made in an update, from where the body is now.
            const double begins = simulation->stepclock - Simulation::StepMilliseconds;
            const bool on = wasgliding && spread && glideclock > begins;
            glidefrom = on ? glidetarget : was;
            glidefromclock = on ? glideclock : begins;
            glidetarget = transform;
            glideclock = spread ? std::max(simulation->updateclock, simulation->stepclock) : simulation->stepclock;
            rigid->setWorldTransform(was);
            GlideOn();
        }
        // A teleport stops the body's travel; a wheel moved elsewhere spins on.
        rigid->setLinearVelocity(btVector3(0, 0, 0));
        btDiscreteDynamicsWorld* const dynamics = GetSimulation()->dynamics;
        dynamics->updateSingleAabb(rigid);
        // Bullet keeps a pair's points, and what a body's meeting with a mesh holds it by,
        // while the two still overlap: a crate put into the room under the floor it lay
        // on, both floors of one mesh, kept its points on the upper floor, deep now, which
        // pushed it back up through the floor. Put farther than a step carries it unswept
        // (see sweepdistance), or a static body put where it goes, a body meets what is
        // there anew; a lift or a door gliding on keeps what rests on it.
        if (put && !still && rigid->getBroadphaseHandle())
            dynamics->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(rigid->getBroadphaseHandle(),
                                                                                     dynamics->getDispatcher());
    }

    void BulletBody::Glide(const bool on)
    {
        const int flags = rigid->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (on)
        {
            rigid->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            // Bullet takes the move of a kinematic body only while it is awake.
            rigid->forceActivationState(ACTIVE_TAG);
            if (!gliding) GetSimulation()->gliding.push_back(this);
        }
        else if (gliding)
        {
            rigid->setCollisionFlags(flags);
            rigid->setLinearVelocity(btVector3(0, 0, 0));
            rigid->setAngularVelocity(btVector3(0, 0, 0));
            rigid->forceActivationState(ISLAND_SLEEPING);
            LeaveGliding();
        }
        gliding = on;
    }

    void BulletBody::GlideOn()
    {
        const btTransform at = rigid->getWorldTransform();
        rigid->setInterpolationWorldTransform(at);
        const double span = glideclock - glidefromclock;
        const double share = span > 0 ? (GetSimulation()->stepclock - glidefromclock) / span : 1;
        arrived = share >= 1;
        const btScalar part = static_cast<btScalar>(std::max(0.0, std::min(1.0, share)));
        stepend = arrived ? glidetarget
                          : btTransform(glidefrom.getRotation().slerp(glidetarget.getRotation(), part),
                                        glidefrom.getOrigin().lerp(glidetarget.getOrigin(), part));
        // What lies asleep anywhere on its way this step wakes, to be met.
        btVector3 low, high, endlow, endhigh;
        collision->getAabb(at, low, high);
        collision->getAabb(stepend, endlow, endhigh);
        low.setMin(endlow);
        high.setMax(endhigh);
        const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        WakeWithin(low - margin, high + margin);
    }

    void BulletBody::LeaveGliding()
    {
        std::vector<BulletBody*>& list = GetSimulation()->gliding;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    void BulletBody::EndGlide()
    {
        if (lastplacedstep == GetSimulation()->stepcounter) return;
        if (arrived)
            Glide(false);
        else
            GlideOn();
    }

    void BulletBody::Pull(const int step)
    {
        lastpulledstep = step;
        ReadState();
        // A teleport since the step began wins over where the step moved the body.
        if (!entity || matrixdirty) return;
        prevmatrix = matrix;
        prevquaternion = quaternion;
        matrix = BulletConvert::Matrix(Shifted(rigid->getWorldTransform(), -centre));
        quaternion = matrix.GetQuaternion();
    }

    void BulletBody::PullAsleep()
    {
        ReadState();
        prevmatrix = matrix;
        prevquaternion = quaternion;
    }

    void BulletBody::ReadState()
    {
        velocity = BulletConvert::Vector(rigid->getLinearVelocity());
        omega = BulletConvert::Vector(rigid->getAngularVelocity());
        sleeping = !rigid->isActive();
    }

    // Bullet asks where a body is as it makes it; a gliding body's steps are the world's
    // own (see BulletDynamicsWorld).
    void BulletBody::getWorldTransform(btTransform& transform) const { transform = Pose(); }

    // Runs on the stepping thread, which alone writes the moved list during a step.
    void BulletBody::setWorldTransform(const btTransform&)
    {
        BulletSimulation* const bulletsimulation = GetSimulation();
        if (!bulletsimulation || lastmovedstep == bulletsimulation->stepcounter) return;
        lastmovedstep = bulletsimulation->stepcounter;
        bulletsimulation->moved.push_back(this);
    }

    void BulletBody::DestroyRigid()
    {
        if (!rigid) return;
        Glide(false);
        putting = false;
        WakeTouching();
        // No constraint may outlive a body it holds: the dead go now, the living are
        // made again at their joints' next update.
        GetSimulation()->DeleteDeadConstraints();
        while (rigid->getNumConstraintRefs() > 0)
            static_cast<BulletJoint*>(rigid->getConstraintRef(0)->getUserConstraintPtr())->DropConstraint();
        GetSimulation()->dynamics->removeRigidBody(rigid);
        delete rigid;
        rigid = nullptr;
    }

    void BulletBody::DestroyCollision()
    {
        if (ownscollision) BulletShape::Destroy(collision);
        if (collisionshape) collisionshape->ReleaseHold();
        collision = nullptr;
        collisionshape = nullptr;
        ownscollision = false;
    }
}
