#include "Physics/Bullet/BulletSolver.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cstring>

#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletContacts.h"
#include "Physics/Bullet/BulletGeometry.h"

namespace Veltrane
{
    constexpr btScalar BulletSolver::Relaxation;
    constexpr btScalar BulletSolver::LeaningPush;
    constexpr btScalar BulletSolver::StillSpeed;
    constexpr btScalar BulletSolver::StillTurn;
    constexpr btScalar BulletSolver::JostlingSpeed;
    constexpr btScalar BulletSolver::JostlingTurn;

    namespace
    {
        // Fewer points hold a line or a corner, whose share of the push is not in doubt.
        const int FacePoints = 3;
        // A point made in this step has had one refresh.
        const int Settled = 2;
        // Normals this close are one, within a degree.
        const btScalar Parallel = 0.9999f;
        // A face sunk deeper has landed hard and is pushed back out in Bullet's own way;
        // resting, even under a stack of ten, it sinks a few millimetres.
        const btScalar Sunk = 0.02f;

        // The orders of so many points, up to a manifold's most.
        const int Orders[MANIFOLD_CACHE_SIZE + 1] = {1, 1, 2, 6, 24};

        // Whether the shape meets others only with flat faces: polyhedra, meshes, and
        // compounds of them. A round face, a cylinder's or a cone's end, is met at points
        // Bullet finds afresh about its rim, which take no fresh order calmly: a column
        // of upright cylinders would creep off and fall.
        bool Flat(const btCollisionShape& shape)
        {
            if (shape.isPolyhedral() || shape.isConcave()) return true;
            if (!shape.isCompound()) return false;
            const btCompoundShape& compound = static_cast<const btCompoundShape&>(shape);
            for (int n = 0; n < compound.getNumChildShapes(); ++n)
                if (!Flat(*compound.getChildShape(n))) return false;
            return true;
        }

        // As Bullet's own relaxation does for every row: the same push, in smaller parts.
        void Relax(btSolverConstraint& row)
        {
            row.m_jacDiagABInv *= BulletSolver::Relaxation;
            row.m_rhs *= BulletSolver::Relaxation;
            row.m_rhsPenetration *= BulletSolver::Relaxation;
            row.m_cfm *= BulletSolver::Relaxation;
        }

        // The part of a velocity along a face, off its normal.
        btVector3 Along(const btVector3& velocity, const btVector3& normal)
        {
            return velocity - normal * normal.dot(velocity);
        }

        // How much faster than its bodies move apart a contact slides when it slides by
        // their spin. A crate sliding and turning slides about as fast as it moves.
        const btScalar SpinShare = 2;
        // How fast a contact slides by spin at the least, in m/s. The corners of crates
        // jostling in a heap as it settles slide a few tenths of a metre a second as they
        // rock, mostly by their turn: across such slides the heap needs its full grip, or
        // it goes on rocking and never sleeps. A wheel spinning on the ground slides metres
        // a second.
        const btScalar SpinSlide = 0.5f;

        // The friction rows of a contact with friction across it both ways: one along the
        // way it slides, one across.
        const int Directions = 2;

        // A contact's normal this near gravity's, within 10 degrees, holds a body up; this
        // near square to it, within 10 degrees, holds it beside the other.
        const btScalar Upward = 0.985f;
        const btScalar Sideways = 0.174f;
        // A contact's normal this near a cylinder's axis, within 10 degrees, meets it on an
        // end.
        const btScalar Endwise = 0.985f;

        // Four floats at once, as the processor's vector registers hold them: a btVector3 and
        // its fourth float, which rides along unread.
        typedef float Lanes __attribute__((vector_size(16)));

        Lanes Load(const btVector3& v)
        {
            Lanes lanes;
            std::memcpy(&lanes, v.m_floats, sizeof lanes);
            return lanes;
        }

        void Store(btVector3& v, const Lanes lanes) { std::memcpy(v.m_floats, &lanes, sizeof lanes); }

        // Summed in the order btVector3::dot sums.
        btScalar Dot(const btVector3& u, const btVector3& v)
        {
            const Lanes product = Load(u) * Load(v);
            return product[0] + product[1] + product[2];
        }

        void Push(btVector3& linear, btVector3& angular, const btVector3& along, const btVector3& mass,
                  const btVector3& turn, const btScalar push)
        {
            Store(linear, Load(linear) + Load(along) * Load(mass) * push);
            Store(angular, Load(angular) + Load(turn) * push);
        }
    }

    // The hinges of the group ask for their passes before Bullet sets its rows up, and
    // a group whose bodies lean on each other for its passes and its push.
    btScalar BulletSolver::solveGroupCacheFriendlySetup(btCollisionObject** const bodies, const int numBodies,
                                                        btPersistentManifold** const manifolds, const int numManifolds,
                                                        btTypedConstraint** const constraints, const int numConstraints,
                                                        const btContactSolverInfo& info, btIDebugDraw* const drawer)
    {
        passes = info.m_numIterations;
        for (int n = 0; n < numConstraints; ++n)
        {
            const btTypedConstraint& constraint = *constraints[n];
            if (constraint.isEnabled() && constraint.getConstraintType() == HINGE_CONSTRAINT_TYPE)
                passes = std::max(passes, constraint.getOverrideNumSolverIterations());
        }
        for (int n = 0; n < numBodies && passes < LoadedPasses; ++n)
            if (Loaded(*bodies[n])) passes = LoadedPasses;
        if (passes < HollowPasses && InHollow(manifolds, numManifolds)) passes = HollowPasses;
        btContactSolverInfo group = info;
        for (int m = 0; m < numManifolds; ++m)
        {
            if (!Leaning(*manifolds[m])) continue;
            passes = std::max(passes, LeaningPasses);
            group.m_erp2 *= LeaningPush;
            break;
        }
        Stillness(bodies, numBodies, manifolds, numManifolds);
        const btScalar residual = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, group, drawer);
        // Bullet passes over a group as often as its joints ask.
        m_maxOverrideNumSolverIterations = std::max(m_maxOverrideNumSolverIterations, passes);
        return residual;
    }

    bool BulletSolver::Loaded(const btCollisionObject& body)
    {
        const btRigidBody* const rigid = btRigidBody::upcast(&body);
        const BulletBody* const owner = rigid ? static_cast<const BulletBody*>(rigid->getUserPointer()) : nullptr;
        return owner && owner->loaded;
    }

    // Bullet weighs a body's speeds against these once the group is solved, in the same step.
    void BulletSolver::Stillness(btCollisionObject** const bodies, const int numBodies,
                                 btPersistentManifold** const manifolds, const int numManifolds)
    {
        for (int n = 0; n < numBodies; ++n)
        {
            btRigidBody* const rigid = btRigidBody::upcast(bodies[n]);
            if (rigid) rigid->setSleepingThresholds(StillSpeed, StillTurn);
        }
        for (int m = 0; m < numManifolds; ++m)
        {
            const btPersistentManifold& manifold = *manifolds[m];
            if (manifold.getNumContacts() == 0) continue;
            btRigidBody* const first = btRigidBody::upcast(const_cast<btCollisionObject*>(manifold.getBody0()));
            btRigidBody* const second = btRigidBody::upcast(const_cast<btCollisionObject*>(manifold.getBody1()));
            const bool moving = first && second && !first->isStaticOrKinematicObject() &&
                                !second->isStaticOrKinematicObject();
            const btVector3& normal = manifold.getContactPoint(0).m_normalWorldOnB;
            for (btRigidBody* const rigid : {first, second})
            {
                if (!rigid || rigid->isStaticOrKinematicObject() || rigid->getNumConstraintRefs() > 0) continue;
                if (moving || OnRim(*rigid, normal)) rigid->setSleepingThresholds(JostlingSpeed, JostlingTurn);
            }
        }
    }

    // A cone rests on the rim of its base whichever way it lies, on its base or its side.
    bool BulletSolver::OnRim(const btRigidBody& rigid, const btVector3& normal)
    {
        btMatrix3x3 part;
        const btCollisionShape* const shape = BulletGeometry::Part(rigid.getCollisionShape(), part);
        const btMatrix3x3 turn = rigid.getWorldTransform().getBasis() * part;
        if (shape->getShapeType() == CONE_SHAPE_PROXYTYPE) return true;
        if (shape->getShapeType() != CYLINDER_SHAPE_PROXYTYPE) return false;
        const int axis = static_cast<const btCylinderShape*>(shape)->getUpAxis();
        return btFabs(turn.getColumn(axis).dot(normal)) > Endwise;
    }

    // The ball of a manifold with static geometry; null for any other manifold.
    const btCollisionObject* BulletSolver::Ball(const btPersistentManifold& manifold)
    {
        if (manifold.getNumContacts() == 0) return nullptr;
        for (const btCollisionObject* const body : {manifold.getBody0(), manifold.getBody1()})
        {
            const btCollisionObject* const other = body == manifold.getBody0() ? manifold.getBody1() : manifold.getBody0();
            btMatrix3x3 turn;
            if (!body->isStaticOrKinematicObject() && other->isStaticOrKinematicObject() &&
                BulletContacts::Ball(BulletGeometry::Part(body->getCollisionShape(), turn)))
                return body;
        }
        return nullptr;
    }

    bool BulletSolver::InHollow(btPersistentManifold** const manifolds, const int count)
    {
        for (int m = 0; m < count; ++m)
        {
            const btCollisionObject* const ball = Ball(*manifolds[m]);
            for (int other = m + 1; ball && other < count; ++other)
                if (Ball(*manifolds[other]) == ball) return true;
        }
        return false;
    }

    bool BulletSolver::Leaning(const btPersistentManifold& manifold) const
    {
        if (manifold.getNumContacts() == 0 || manifold.getBody0()->isStaticOrKinematicObject() ||
            manifold.getBody1()->isStaticOrKinematicObject())
            return false;
        const btScalar up = btFabs(manifold.getContactPoint(0).m_normalWorldOnB.dot(down));
        return up < Upward && up > Sideways;
    }

    // Bullet's own loop, noting where each resting face's rows and each held body's go.
    void BulletSolver::convertContacts(btPersistentManifold** const manifolds, const int count,
                                       const btContactSolverInfo& info)
    {
        btConstraintArray& rows = m_tmpSolverContactConstraintPool;
        faces.resize(0);
        held.resize(0);
        for (int m = 0; m < count; ++m)
        {
            const int first = rows.size();
            convertContact(manifolds[m], info);
            SlideAlong(first, info);
            if (rows.size() - first >= FacePoints && Resting(*manifolds[m]))
            {
                for (int n = first; n < rows.size(); ++n) Relax(rows[n]);
                faces.push_back(first);
                faces.push_back(rows.size());
            }
            else if (rows.size() - first > 1 && Held(*manifolds[m]))
            {
                held.push_back(first);
                held.push_back(rows.size());
            }
        }
    }

    bool BulletSolver::Resting(const btPersistentManifold& manifold)
    {
        if (!Flat(*manifold.getBody0()->getCollisionShape()) || !Flat(*manifold.getBody1()->getCollisionShape()))
            return false;
        const btVector3& normal = manifold.getContactPoint(0).m_normalWorldOnB;
        for (int n = 0; n < manifold.getNumContacts(); ++n)
        {
            const btManifoldPoint& point = manifold.getContactPoint(n);
            if (point.getLifeTime() < Settled || point.getDistance() < -Sunk) return false;
            if (point.m_normalWorldOnB.dot(normal) < Parallel) return false;
        }
        return true;
    }

    bool BulletSolver::Held(const btPersistentManifold& manifold)
    {
        for (const btCollisionObject* const body : {manifold.getBody0(), manifold.getBody1()})
        {
            const btRigidBody* const rigid = btRigidBody::upcast(body);
            if (rigid && rigid->getNumConstraintRefs() > 0) return true;
        }
        return false;
    }

    // As the contact stood at the step's end: the pushes of this step are not in it.
    bool BulletSolver::Spinning(const btSolverConstraint& row) const
    {
        const btManifoldPoint& point = *static_cast<const btManifoldPoint*>(row.m_originalContactPoint);
        const btSolverBody& first = m_tmpSolverBodyPool[row.m_solverBodyIdA];
        const btSolverBody& second = m_tmpSolverBodyPool[row.m_solverBodyIdB];
        const btVector3& normal = point.m_normalWorldOnB;
        const btVector3 apart = Along(first.m_linearVelocity - second.m_linearVelocity, normal);
        const btVector3 turning =
            first.m_angularVelocity.cross(point.getPositionWorldOnA() - first.getWorldTransform().getOrigin()) -
            second.m_angularVelocity.cross(point.getPositionWorldOnB() - second.getWorldTransform().getOrigin());
        const btScalar slide = (apart + Along(turning, normal)).length();
        return slide > SpinSlide && slide > apart.length() * SpinShare;
    }

    // The second friction row of a contact, across its slide, may hold nothing; what
    // Bullet carried over into it from the step before is taken back.
    void BulletSolver::SlideAlong(const int first, const btContactSolverInfo& info)
    {
        if (!(info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS)) return;
        btConstraintArray& rows = m_tmpSolverContactConstraintPool;
        for (int n = first; n < rows.size(); ++n)
        {
            if (!Spinning(rows[n])) continue;
            btSolverConstraint& across = m_tmpSolverContactFrictionConstraintPool[rows[n].m_frictionIndex + 1];
            across.m_friction = 0;
            const btScalar held = -across.m_appliedImpulse;
            across.m_appliedImpulse = 0;
            btSolverBody& one = m_tmpSolverBodyPool[across.m_solverBodyIdA];
            btSolverBody& two = m_tmpSolverBodyPool[across.m_solverBodyIdB];
            one.internalApplyImpulse(across.m_contactNormal1 * one.internalGetInvMass(), across.m_angularComponentA, held);
            two.internalApplyImpulse(across.m_contactNormal2 * two.internalGetInvMass(), across.m_angularComponentB, held);
        }
    }

    btScalar BulletSolver::solveSingleIteration(const int iteration, btCollisionObject** const bodies,
                                                const int numBodies, btPersistentManifold** const manifolds,
                                                const int numManifolds, btTypedConstraint** const constraints,
                                                const int numConstraints, const btContactSolverInfo& info,
                                                btIDebugDraw* const drawer)
    {
        // Bullet solves contact rows while the pass is below the count it is given.
        btContactSolverInfo contacts = info;
        contacts.m_numIterations = passes;
        Reorder(iteration, info);
        return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds,
                                                                         numManifolds, constraints, numConstraints,
                                                                         contacts, drawer);
    }

    void BulletSolver::Reorder(const int iteration, const btContactSolverInfo& info)
    {
        if (iteration >= passes) return;
        for (int f = 0; f < faces.size(); f += 2) Shuffle(faces[f], faces[f + 1] - faces[f], false);
        for (int f = 0; f < held.size(); f += 2)
            Shuffle(held[f], held[f + 1] - held[f], info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS);
    }

    // Bullet's own passes, as it makes them: penetrations pushed out apart first, then each
    // pass, to the last or until no row's change of speed squared passes the threshold.
    btScalar BulletSolver::solveGroupCacheFriendlyIterations(btCollisionObject** const bodies, const int numBodies,
                                                             btPersistentManifold** const manifolds,
                                                             const int numManifolds,
                                                             btTypedConstraint** const constraints,
                                                             const int numConstraints, const btContactSolverInfo& info,
                                                             btIDebugDraw* const drawer)
    {
        if (!ContactsAlone(numConstraints, info))
            return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
                bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, drawer);
        solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints,
                                                      numConstraints, info, drawer);
        changes.resize(m_tmpSolverBodyPool.size());
        for (int n = 0; n < m_tmpSolverBodyPool.size(); ++n)
        {
            const btSolverBody& body = m_tmpSolverBodyPool[n];
            Change& change = changes[n];
            change.linear = body.m_deltaLinearVelocity;
            change.angular = body.m_deltaAngularVelocity;
            change.mass = body.m_invMass;
            change.mass.setW(body.m_originalBody ? 1 : 0);
        }
        const int most = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
        for (int iteration = 0; iteration < most; ++iteration)
        {
            Reorder(iteration, info);
            m_leastSquaresResidual = Pass(iteration);
            if (m_leastSquaresResidual <= info.m_leastSquaresResidualThreshold) break;
        }
        for (int n = 0; n < m_tmpSolverBodyPool.size(); ++n)
        {
            btSolverBody& body = m_tmpSolverBodyPool[n];
            body.m_deltaLinearVelocity = changes[n].linear;
            body.m_deltaAngularVelocity = changes[n].angular;
        }
        return 0;
    }

    // Bullet scales each push by factors that hold a body to axes; the engine's bodies have
    // none, and a group with one is left to Bullet.
    bool BulletSolver::ContactsAlone(const int numConstraints, const btContactSolverInfo& info) const
    {
        if (numConstraints > 0 || m_tmpSolverNonContactConstraintPool.size() > 0 ||
            m_tmpSolverContactRollingFrictionConstraintPool.size() > 0 ||
            (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)))
            return false;
        const btVector3 one(1, 1, 1);
        for (int n = 0; n < m_tmpSolverBodyPool.size(); ++n)
        {
            const btSolverBody& body = m_tmpSolverBodyPool[n];
            if (body.m_linearFactor != one || body.m_angularFactor != one) return false;
        }
        return true;
    }

    SIMD_FORCE_INLINE btScalar BulletSolver::Solve(Change& first, Change& second, btSolverConstraint& row,
                                                   const bool upper)
    {
        const btScalar one = Dot(row.m_contactNormal1, first.linear) + Dot(row.m_relpos1CrossNormal, first.angular);
        const btScalar two = Dot(row.m_contactNormal2, second.linear) + Dot(row.m_relpos2CrossNormal, second.angular);
        btScalar push = row.m_rhs - btScalar(row.m_appliedImpulse) * row.m_cfm;
        push -= one * row.m_jacDiagABInv;
        push -= two * row.m_jacDiagABInv;
        const btScalar sum = row.m_appliedImpulse + push;
        if (sum < row.m_lowerLimit)
        {
            push = row.m_lowerLimit - row.m_appliedImpulse;
            row.m_appliedImpulse = row.m_lowerLimit;
        }
        else if (upper && sum > row.m_upperLimit)
        {
            push = row.m_upperLimit - row.m_appliedImpulse;
            row.m_appliedImpulse = row.m_upperLimit;
        }
        else
            row.m_appliedImpulse = sum;
        if (first.mass.w() != 0)
            Push(first.linear, first.angular, row.m_contactNormal1, first.mass, row.m_angularComponentA, push);
        if (second.mass.w() != 0)
            Push(second.linear, second.angular, row.m_contactNormal2, second.mass, row.m_angularComponentB, push);
        const btScalar speed = push * (1. / row.m_jacDiagABInv);
        return speed * speed;
    }

    btScalar BulletSolver::Pass(const int iteration)
    {
        btScalar residual = 0;
        if (iteration >= passes) return residual;
        for (int n = 0; n < m_tmpSolverContactConstraintPool.size(); ++n)
        {
            btSolverConstraint& row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[n]];
            residual = btMax(residual, Solve(changes[row.m_solverBodyIdA], changes[row.m_solverBodyIdB], row, false));
        }
        // Friction holds up to its share of what its contact presses with.
        for (int n = 0; n < m_tmpSolverContactFrictionConstraintPool.size(); ++n)
        {
            btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[n]];
            const btScalar pressed = m_tmpSolverContactConstraintPool[row.m_frictionIndex].m_appliedImpulse;
            if (!(pressed > 0)) continue;
            row.m_lowerLimit = -(row.m_friction * pressed);
            row.m_upperLimit = row.m_friction * pressed;
            residual = btMax(residual, Solve(changes[row.m_solverBodyIdA], changes[row.m_solverBodyIdB], row, true));
        }
        return residual;
    }

    // Contact rows are met in the order this names; one number draws the whole order of
    // a manifold's few points. A contact's friction rows follow it: its place in their
    // order goes where the contact's goes.
    void BulletSolver::Shuffle(const int first, const int count, const bool friction)
    {
        btAlignedObjectArray<int>& order = m_orderTmpConstraintPool;
        btAlignedObjectArray<int>& frictions = m_orderFrictionConstraintPool;
        const int along = m_tmpSolverContactConstraintPool[first].m_frictionIndex;
        int draw = Random(Orders[count]);
        for (int n = count - 1; n > 0; --n)
        {
            const int other = draw % (n + 1);
            order.swap(first + n, first + other);
            for (int d = 0; friction && d < Directions; ++d)
                frictions.swap(along + n * Directions + d, along + other * Directions + d);
            draw /= n + 1;
        }
    }

    int BulletSolver::Random(const int count)
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(count)) >> 32);
    }
}
