#include "Physics/Bullet/BulletContacts.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <iterator>

#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletDispatcher.h"
#include "Physics/Bullet/BulletEdges.h"
#include "Physics/Bullet/BulletFaces.h"
#include "Physics/Bullet/BulletGeometry.h"
#include "Physics/Bullet/BulletSimulation.h"
#include "Physics/Bullet/BulletTouches.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"

namespace Veltrane
{
    constexpr float BulletContacts::SlipSpeed;

    namespace
    {
        BulletBody* BodyOf(const void* object)
        {
            return static_cast<BulletBody*>(static_cast<const btCollisionObject*>(object)->getUserPointer());
        }

        btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point)
        {
            const btRigidBody* const rigid = btRigidBody::upcast(object);
            if (!rigid) return btVector3(0, 0, 0);
            return rigid->getVelocityInLocalPoint(point - rigid->getCenterOfMassPosition());
        }

        // Any touching point makes one record of zeros for the pair; the manifolds are
        // emptied so that the solver gives the pair no contact.
        void RecordTrigger(btManifoldArray& manifolds, BulletBody* b0, BulletBody* b1)
        {
            bool touching = false;
            for (int m = 0; m < manifolds.size(); ++m)
            {
                for (int n = 0; n < manifolds[m]->getNumContacts(); ++n)
                    touching = touching || manifolds[m]->getContactPoint(n).getDistance() <= 0;
                manifolds[m]->clearManifold();
            }
            if (!touching) return;
            BulletSimulation* const simulation = static_cast<BulletSimulation*>(b0->simulation);
            static const float zero[3] = {0, 0, 0};
            simulation->RecordCollision(b0, b1, zero, zero, 0);
            b0->triggertouched = b1->triggertouched = true;
            simulation->triggertouched = true;
        }

        // The kinds of collision that are round all over, spheres and ellipsoids (see
        // BulletEllipsoid): they touch anything at one point.
        const int BallKinds[] = {SPHERE_SHAPE_PROXYTYPE, CUSTOM_CONVEX_SHAPE_TYPE};


        // How far a swept body goes into what it meets.
        const btScalar Into = 0.02f;

        // Faces whose normals lie this near, within 45 degrees, and whose places lie this
        // near along them lie in one plane.
        const btScalar SamePlane = 0.7071f;
        const btScalar OnPlane = 0.001f;

        // How far into a static body the script moves a body is placed to find the contacts
        // it meets that body by: a box touching a box, within the sweep's reach, makes none.
        const btScalar Overlap = 0.005f;

        // So many points of a manifold hold a face.
        const int Face = 3;

        // The normal of a box's face nearest the direction, in world space, and the axis
        // of the box it lies on.
        btVector3 BoxFace(const btMatrix3x3& basis, const btVector3& direction, int& axis)
        {
            const btVector3 local = direction * basis;
            axis = local.closestAxis();
            return basis.getColumn(axis) * (local[axis] < 0 ? -1 : 1);
        }

        // How near a contact's normal must be to a face's to be that face's contact.
        const btScalar Flat = 0.9999f;

        // How far off a face a point may lie and still be on it.
        const btScalar OnFace = 0.0001f;

        // How near a contact's normal must be to a face's to push only along it.
        const btScalar Upright = 0.999999f;

        // Whether the collision rolls over what it meets: a ball, or a cylinder, a wheel.
        bool Rolls(const btCollisionShape* shape)
        {
            return BulletContacts::Ball(shape) || shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
        }

        // A body that rolls as a pair meets it: its body, its collision and where that lies.
        struct BallAt
        {
            const btCollisionObject* body;
            const btConvexShape* shape;
            btTransform place;

            // Its point farthest against the normal, in world space.
            btVector3 Lowest(const btVector3& normal) const
            {
                return place * shape->localGetSupportingVertex(-normal * place.getBasis());
            }

            // The same, but for a cylinder with its side to the normal, whose farthest
            // points make a line along its axis: the point of that line across from `near`.
            btVector3 LowestBy(const btVector3& normal, const btVector3& near) const
            {
                const btVector3 lowest = Lowest(normal);
                if (shape->getShapeType() != CYLINDER_SHAPE_PROXYTYPE) return lowest;
                const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(shape);
                const int up = cylinder->getUpAxis();
                const btVector3 axis = place.getBasis().getColumn(up);
                // An end towards the normal: its rim's farthest point.
                if (axis.dot(normal) * axis.dot(normal) >= btScalar(0.5)) return lowest;
                const btScalar half = cylinder->getHalfExtentsWithMargin()[up];
                const btScalar along = btMax(-half, btMin(half, axis.dot(near - place.getOrigin())));
                return lowest + axis * (along - axis.dot(lowest - place.getOrigin()));
            }
        };

        // The box of a static body that a contact touches, and where it lies: the body's
        // own, or the child of its compound that the contact names (a box set off its
        // entity); null for any other collision.
        const btBoxShape* BoxOf(const btCollisionObject* body, const int child, btTransform& place)
        {
            const btCollisionShape* shape = body->getCollisionShape();
            place = body->getWorldTransform();
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
                shape = compound->getChildShape(child);
                place = place * compound->getChildTransform(child);
            }
            return shape->getShapeType() == BOX_SHAPE_PROXYTYPE ? static_cast<const btBoxShape*>(shape) : nullptr;
        }

        // How far past a ball's lowest point a face that carries it may lie: as far as
        // a contact may find a ball from what it touches.
        const btScalar Below = 0.05f;

        // The nearest face of static geometry that a ball may rest on: neither the ball's
        // own nor the one it touches, where that is to be passed over, and solid to it.
        class Carrier : public btCollisionWorld::ClosestRayResultCallback
        {
        public:
            Carrier(const btCollisionObject* ball, const btCollisionObject* passed, const btVector3& from,
                    const btVector3& to)
                : ClosestRayResultCallback(from, to), ball(ball), passed(passed)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const btCollisionObject* const object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return object != ball && object != passed && object->isStaticOrKinematicObject() &&
                       BulletContacts::Solid(ball, object);
            }

            // Bullet calls this for each hit nearer than the one kept, so the last holds.
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, const bool inworld) override
            {
                const btCollisionWorld::LocalShapeInfo* const info = result.m_localShapeInfo;
                child = info && info->m_shapePart == -1 ? info->m_triangleIndex : -1;
                return ClosestRayResultCallback::addSingleResult(result, inworld);
            }

            // The face the ray hit and the point of its plane where it hit: a box's real
            // face, which Bullet's ray meets rounded by the box's margin near its edges.
            btVector3 Face(btVector3& plane) const
            {
                plane = m_hitPointWorld;
                btTransform place;
                const btBoxShape* const box = BoxOf(m_collisionObject, child, place);
                if (!box) return m_hitNormalWorld;
                int axis;
                const btVector3 face = BoxFace(place.getBasis(), m_hitNormalWorld, axis);
                const btVector3 middle = place.getOrigin() + face * box->getHalfExtentsWithMargin()[axis];
                plane += face * face.dot(middle - plane);
                return face;
            }

        private:
            const btCollisionObject* const ball;
            const btCollisionObject* const passed;
            // The child of a compound the hit is on, or -1.
            int child = -1;
        };

        // Whether static geometry other than `passed` has a face under the ball's lowest
        // point along `normal` (a wheel's across from `on`), facing along it, in the plane
        // through `on`: a face there carries the ball. Where none does, the ball hangs over
        // the edge of what it touches, or meets it from the side.
        bool Carried(const BallAt& ball, const btCollisionObject* passed, const btVector3& normal, const btVector3& on)
        {
            const BulletBody* const body = BodyOf(ball.body);
            if (!body || !body->simulation) return false;
            const btCollisionWorld* const world = static_cast<BulletSimulation*>(body->simulation)->dynamics;
            const btVector3 lowest = ball.LowestBy(normal, on);
            const btVector3 from = lowest + normal * normal.dot(ball.place.getOrigin() - lowest);
            const btVector3 to = lowest - normal * Below;
            Carrier carrier(ball.body, passed, from, to);
            world->rayTest(from, to, carrier);
            if (!carrier.hasHit()) return false;
            btVector3 plane;
            const btVector3 face = carrier.Face(plane);
            return face.dot(normal) > Flat && btFabs(normal.dot(plane - on)) < BulletFaces::Sag;
        }

        // A ball or a wheel rolling or sliding over a floor of boxes laid side by side
        // meets the next box's rim a little ahead of it, at the height it rolls on, with a
        // normal leaning back against its move: at speed it leaps, and a car on such
        // wheels is thrown up and turned. A ball or wheel touching a static box off its
        // faces, at an edge or a corner, that reaches no lower than the face nearest the
        // contact and that a neighbour's face in that plane carries lies on the neighbour.
        // Past the edge of a box with no such neighbour, a table's, the edge holds it, and
        // it turns over it as over a table of triangles.
        void DropRims(btPersistentManifold* manifold)
        {
            const btCollisionObject* ball = manifold->getBody0();
            const btCollisionObject* box = manifold->getBody1();
            // Bullet's normal points from the second body to the first.
            btScalar outward = 1;
            if (!Rolls(ball->getCollisionShape()))
            {
                std::swap(ball, box);
                outward = -1;
            }
            if (!Rolls(ball->getCollisionShape()) || !box->isStaticOrKinematicObject()) return;
            const BallAt at{ball, static_cast<const btConvexShape*>(ball->getCollisionShape()),
                            ball->getWorldTransform()};
            for (int n = manifold->getNumContacts() - 1; n >= 0; --n)
            {
                const btManifoldPoint& point = manifold->getContactPoint(n);
                btTransform place;
                const btBoxShape* const shape = BoxOf(box, outward > 0 ? point.m_index1 : point.m_index0, place);
                if (!shape) continue;
                const btVector3 half = shape->getHalfExtentsWithMargin();
                const btVector3 normal = point.m_normalWorldOnB * outward;
                int axis;
                const btVector3 face = BoxFace(place.getBasis(), normal, axis);
                // On the face, off its rim: a sphere's touch of a box's rim a hair ahead of it
                // has a normal as near the face's as a touch of the face. A rim straight below
                // the ball, a seam it rests on, pushes it nowhere but up.
                const btVector3 touch = outward > 0 ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
                const btVector3 on = place.invXform(touch);
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const bool inside = btFabs(on[u]) < half[u] - OnFace && btFabs(on[v]) < half[v] - OnFace;
                if ((face.dot(normal) > Flat && inside) || face.dot(normal) > Upright) continue;
                const btVector3 plane = place.getOrigin() + face * half[axis];
                // A wheel's line along the rim is carried or not where the rim meets it.
                const btVector3 rim = touch - face * face.dot(touch - plane);
                if (face.dot(at.Lowest(face) - plane) > -BulletFaces::Sag && Carried(at, box, face, rim))
                    manifold->removeContactPoint(n);
            }
        }

        // The face of what a sweep hit that the hit is on, nearest the normal it
        // reported: a box's (a compound's child too), or a mesh triangle's. A cast that
        // starts on a face reports a normal tilted a little, the more the larger the box.
        btVector3 HitFace(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
                          const btVector3& normal)
        {
            const btCollisionShape* shape = object->getCollisionShape();
            btMatrix3x3 basis = object->getWorldTransform().getBasis();
            // Bullet names the child of a compound, but only the innermost one's.
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && info && info->m_shapePart == -1)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                const int child = info->m_triangleIndex;
                if (child < 0 || child >= compound->getNumChildShapes()) return normal;
                for (int n = 0; n < compound->getNumChildShapes(); ++n)
                    if (compound->getChildShape(n)->isCompound()) return normal;
                shape = compound->getChildShape(child);
                basis *= compound->getChildTransform(child).getBasis();
            }
            if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return BulletGeometry::FaceNormal(object, info, normal);
            int axis;
            return BoxFace(basis, normal, axis);
        }

        // Whether a moving body stops at the object: static, solid to it and not jointed to it.
        bool StopsAt(const btRigidBody& rigid, const btCollisionObject* object)
        {
            return object != &rigid && object->isStaticOrKinematicObject() && rigid.checkCollideWith(object) &&
                   BulletContacts::Solid(&rigid, object);
        }

        // The collision's point at the place farthest along the way, in world space.
        btVector3 Farthest(const btCollisionShape* shape, const btTransform& place, const btVector3& way)
        {
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                btVector3 farthest = place.getOrigin();
                for (int n = 0; n < compound->getNumChildShapes(); ++n)
                {
                    const btVector3 point =
                        Farthest(compound->getChildShape(n), place * compound->getChildTransform(n), way);
                    if (n == 0 || way.dot(point) > way.dot(farthest)) farthest = point;
                }
                return farthest;
            }
            if (!shape->isConvex()) return place.getOrigin();
            return place * static_cast<const btConvexShape*>(shape)->localGetSupportingVertex(way * place.getBasis());
        }

        // The nearest static face along a ray that a moving body stops at.
        class FaceAhead : public btCollisionWorld::ClosestRayResultCallback
        {
        public:
            FaceAhead(const btRigidBody& rigid, const btVector3& from, const btVector3& to)
                : ClosestRayResultCallback(from, to), rigid(rigid)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return StopsAt(rigid, static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }

        private:
            const btRigidBody& rigid;
        };

        // The static bodies a moving body stops at, found along its move: the closest
        // fraction is how much of the move it makes.
        class StaticStop : public btCollisionWorld::ConvexResultCallback
        {
        public:
            const btVector3 motion;
            // The part being swept, and where it starts.
            const btConvexShape* part = nullptr;
            btTransform from = btTransform::getIdentity();
            // The face of the stop, where the body meets it, and how much of the move the
            // body makes before it touches that face.
            btVector3 face = btVector3(0, 0, 0);
            btVector3 at = btVector3(0, 0, 0);
            btScalar touch = 1;

            StaticStop(const btRigidBody& rigid, const btVector3& motion, const btScalar into)
                : motion(motion), rigid(rigid), into(into)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return StopsAt(rigid, static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }

            // Bullet's sweep, a search that closes in on a face step by step, now and then
            // slips through long thin triangles where two of them meet and meets nothing: a
            // thin body dropped on such a seam of a slope fell through it. A ray from the
            // body's middle along its move finds the face ahead, and a ray along the path of
            // the body's point nearest that face finds where that point meets a face: the
            // body stops there. The second ray starts where that path lies as far from the
            // face as the middle does, so that a body already sunk into the face by less
            // than that is met at once. Measured along the middle's ray, the gap of a long
            // body turned across its move is far longer than its end's, and it stopped in
            // the air.
            void Ahead(const btCollisionWorld& world)
            {
                const btScalar length = motion.length();
                if (m_closestHitFraction < 1 || length <= SIMD_EPSILON) return;
                const btVector3 way = motion / length;
                const btTransform& place = rigid.getWorldTransform();
                const btCollisionShape* const shape = rigid.getCollisionShape();
                const btScalar reach = std::max<btScalar>(way.dot(Farthest(shape, place, way) - place.getOrigin()), 0);
                const btVector3 far = place.getOrigin() + way * (length + reach);
                FaceAhead ahead(rigid, place.getOrigin(), far);
                world.rayTest(place.getOrigin(), far, ahead);
                if (!ahead.hasHit()) return;
                btVector3 normal = ahead.m_hitNormalWorld;
                if (normal.dot(way) > 0) normal = -normal;
                // A move along the face, or into it by less than a stop's depth, goes on.
                if (-normal.dot(motion - Travel(ahead.m_collisionObject, ahead.m_hitPointWorld)) <= into) return;
                const btVector3 nearest = Farthest(shape, place, -normal);
                const btScalar back =
                    std::max<btScalar>(normal.dot(place.getOrigin() - nearest), 0) / -normal.dot(way);
                const btVector3 start = nearest - way * back;
                const btVector3 end = nearest + motion;
                FaceAhead path(rigid, start, end);
                world.rayTest(start, end, path);
                if (!path.hasHit()) return;
                const btScalar touch = (path.m_closestHitFraction * (back + length) - back) / length;
                Stop(std::max<btScalar>(touch, 0), path.m_hitNormalWorld, path.m_hitPointWorld, path.m_collisionObject);
            }

            // A body slides along and leaves what it touches: only a move farther into a
            // face than a stop would take it stops it, as far into the face wherever it
            // meets it. The face is the hit's own: a body sliding along a floor of
            // triangles meets the next one's edge with a normal against its move. A ball
            // meeting an edge that no face there carries it over (see Carried) meets the
            // edge itself, as its contacts do: a curb's top edge, met on the upright
            // face's triangle, would stop it as a wall, and met on a box's top would let
            // it through; whether a face carries it is asked of the world once the sweep,
            // which the world's search of its bodies runs, is over (see Edges). Bullet asks
            // only for hits before the returned fraction.
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, const bool inworld) override
            {
                const btCollisionObject* const object = result.m_hitCollisionObject;
                btScalar fraction = result.m_hitFraction;
                btVector3 reported =
                    inworld ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
                btVector3 hit = result.m_hitPointLocal;
                if (part->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
                    object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE)
                    SharpHit(object, fraction, reported, hit);
                const btVector3 normal = HitFace(object, result.m_localShapeInfo, reported);
                if (BulletContacts::Ball(part) && btFabs(normal.dot(reported)) <= Flat)
                    edges.push_back(Edge{normal, reported, hit, fraction, object});
                else
                    Stop(fraction, normal, hit, object);
                return m_closestHitFraction;
            }

            // The edges the sweep met a ball at, each as the face that carries the ball over
            // it or as itself.
            void Edges()
            {
                for (int n = 0; n < edges.size(); ++n)
                {
                    const Edge& edge = edges[n];
                    BallAt ball{&rigid, part, from};
                    ball.place.setOrigin(from.getOrigin() + motion * edge.fraction);
                    // A box's neighbour carries the ball over its rim; a mesh's own triangles do.
                    const btCollisionObject* const passed =
                        edge.object->getCollisionShape()->isConcave() ? nullptr : edge.object;
                    const bool carried = Carried(ball, passed, edge.face, edge.hit);
                    Stop(edge.fraction, carried ? edge.face : edge.reported, edge.hit, edge.object);
                }
                edges.resize(0);
            }

        private:
            // An edge a ball met: the face the hit is on, the normal Bullet gave, where and
            // how far along the move, and what it met.
            struct Edge
            {
                btVector3 face;
                btVector3 reported;
                btVector3 hit;
                btScalar fraction;
                const btCollisionObject* object;
            };

            const btRigidBody& rigid;
            const btScalar into;
            btAlignedObjectArray<Edge> edges;

            // How far the object's point moves in the step: a static body moved at every
            // step (see BulletBody::gliding) carries along what rides on it, which meets
            // it at its place after the move; a thin plank riding a lift of triangles was
            // stopped at its face, a step behind it.
            static btVector3 Travel(const btCollisionObject* object, const btVector3& point)
            {
                const btRigidBody* const moving = btRigidBody::upcast(object);
                if (!moving || !moving->isKinematicObject()) return btVector3(0, 0, 0);
                return moving->getVelocityInLocalPoint(point - moving->getCenterOfMassPosition()) *
                       Simulation::StepSeconds;
            }

            void Stop(const btScalar fraction, btVector3 normal, const btVector3& hit, const btCollisionObject* object)
            {
                // A triangle has two faces, and a thin body touching one edge-on may be
                // given the far one's normal: what stops the body faces where it comes from.
                if (normal.dot(from.getOrigin() - hit) < 0) normal = -normal;
                const btScalar deeper = -normal.dot(motion - Travel(object, hit));
                if (deeper <= into) return;
                const btScalar stop = fraction + into / deeper;
                if (stop >= m_closestHitFraction) return;
                m_closestHitFraction = stop;
                face = normal;
                at = hit;
                touch = fraction;
            }

            // Where a sphere's move meets the box at its real edges, as its contacts meet
            // them (see Sharpen), not at the ones Bullet's sweep rounds by the margin.
            void SharpHit(const btCollisionObject* box, btScalar& fraction, btVector3& normal, btVector3& hit) const
            {
                btBoxShape sharp(static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin());
                sharp.setMargin(0);
                btTransform to = from;
                to.setOrigin(from.getOrigin() + motion);
                btCollisionWorld::ClosestConvexResultCallback met(from.getOrigin(), to.getOrigin());
                btCollisionWorld::objectQuerySingle(part, from, to, const_cast<btCollisionObject*>(box), &sharp,
                                                    box->getWorldTransform(), met, 0);
                if (!met.hasHit()) return;
                fraction = met.m_closestHitFraction;
                normal = met.m_hitNormalWorld;
                hit = met.m_hitPointWorld;
            }
        };

        // Every convex part of the collision at `from`, moved by `motion` without turning.
        void SweepParts(const btCollisionWorld& world, const btCollisionShape* shape, const btTransform& from,
                        StaticStop& stop)
        {
            if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                for (int n = 0; n < compound->getNumChildShapes() && stop.m_closestHitFraction > 0; ++n)
                    SweepParts(world, compound->getChildShape(n), from * compound->getChildTransform(n), stop);
                return;
            }
            if (!shape->isConvex()) return;
            btTransform to = from;
            to.setOrigin(from.getOrigin() + stop.motion);
            stop.part = static_cast<const btConvexShape*>(shape);
            stop.from = from;
            world.convexSweepTest(stop.part, from, to, stop);
            stop.Edges();
        }

        // Bullet's continuous collision while it cuts a swept body's move short: at moving
        // bodies only, the sweep has cut it at static geometry already.
        class MovingOnly
        {
        public:
            explicit MovingOnly(btCollisionWorld& world)
                : dispatcher(*static_cast<BulletDispatcher*>(world.getDispatcher()))
            {
                dispatcher.movingonly = true;
            }
            ~MovingOnly() { dispatcher.movingonly = false; }

        private:
            BulletDispatcher& dispatcher;
        };

        // Whether the point lies on the triangle, its edges and corners included.
        bool Holds(const btVector3 (&corners)[3], const btVector3& point)
        {
            btVector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
            if (normal.length2() <= SIMD_EPSILON * SIMD_EPSILON) return false;
            normal.normalize();
            if (btFabs(normal.dot(point - corners[0])) > OnFace) return false;
            for (int n = 0; n < 3; ++n)
            {
                const btVector3 along = corners[(n + 1) % 3] - corners[n];
                if (normal.cross(along).dot(point - corners[n]) < -OnFace * along.length()) return false;
            }
            return true;
        }

        // A ball's touch of a mesh triangle as Bullet found it: the normal from the
        // triangle to the ball, the triangle's point nearest the ball and how far the ball
        // is from it (less than 0 where it is in), the triangle's corners in world space, and
        // the manifold, the triangle and the orders of the pair that the touch goes to.
        struct Touch
        {
            btVector3 normal;
            btVector3 on;
            btScalar depth;
            btVector3 corners[3];
            btPersistentManifold* manifold;
            int part;
            int index;
            // Whether the ball comes first in the manifold, and in the result.
            bool first;
            bool ballfirst;
            // The corners where the triangle lies, and its place.
            btVector3 local[3];
            btTransform place;
        };

        // A sphere's contact with a box, the normal from the box to the sphere and the
        // point on the box, made the box's point nearest the sphere's middle: Bullet's
        // search meets a box drawn in by its margin and rounded by it, so that a ball
        // rolling off a box table turns down a few centimetres before the edge, and meets
        // a box's edge where a box of triangles' edge is not. A middle inside the box
        // keeps Bullet's way out.
        void Sharpen(const btCollisionObjectWrapper* ball, const btCollisionObjectWrapper* box, btVector3& normal,
                     btVector3& on, btScalar& depth)
        {
            const btTransform& place = box->getWorldTransform();
            const btVector3 half = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
            const btVector3 middle = place.invXform(ball->getWorldTransform().getOrigin());
            btVector3 nearest = middle;
            nearest.setMax(-half);
            nearest.setMin(half);
            const btVector3 out = middle - nearest;
            const btScalar distance = out.length();
            if (distance <= SIMD_EPSILON) return;
            normal = place.getBasis() * (out / distance);
            on = place * nearest;
            depth = distance - static_cast<const btSphereShape*>(ball->getCollisionShape())->getRadius();
        }

        // Bullet's result of a pair's search, which hands a sphere's contacts with boxes to
        // the manifold sharpened, and a ball's with the triangles of a mesh once the search
        // has met them all (see Flush).
        class Settled : public BulletTouches
        {
        public:
            using BulletTouches::BulletTouches;

            void addContactPoint(const btVector3& normal, const btVector3& point, const btScalar depth) override
            {
                // The ball's place in the result, which names the triangle a touch is of.
                const bool ballfirst = BulletContacts::Ball(m_body0Wrap->getCollisionShape());
                const btCollisionObjectWrapper* const ball = ballfirst ? m_body0Wrap : m_body1Wrap;
                const btCollisionObjectWrapper* const other = ballfirst ? m_body1Wrap : m_body0Wrap;
                const int kind = other->getCollisionShape()->getShapeType();
                const bool sphere = ball->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
                const bool settled = kind == TRIANGLE_SHAPE_PROXYTYPE || (kind == BOX_SHAPE_PROXYTYPE && sphere);
                if (!BulletContacts::Ball(ball->getCollisionShape()) || !settled)
                    return BulletTouches::addContactPoint(normal, point, depth);
                // Bullet's normal points from the manifold's second body to its first, and its
                // point lies on the second, whichever order the result has them in.
                const bool first = m_manifoldPtr->getBody0() == ball->getCollisionObject();
                btVector3 outward = first ? normal : -normal;
                btVector3 on = first ? point : point + normal * depth;
                btScalar deep = depth;
                if (kind == BOX_SHAPE_PROXYTYPE)
                {
                    Sharpen(ball, other, outward, on, deep);
                    return Add(first, outward, on, deep);
                }
                Touch touch{outward, on, depth, {}, m_manifoldPtr, ballfirst ? m_partId1 : m_partId0,
                            ballfirst ? m_index1 : m_index0, first, ballfirst, {}, other->getWorldTransform()};
                const btTriangleShape* const triangle = static_cast<const btTriangleShape*>(other->getCollisionShape());
                for (int n = 0; n < 3; ++n)
                {
                    touch.local[n] = triangle->m_vertices1[n];
                    touch.corners[n] = other->getWorldTransform() * triangle->m_vertices1[n];
                }
                touches.push_back(touch);
            }

            // Hands the ball's touches of mesh triangles to their manifolds, but for those
            // at a point that another triangle holds while it touches the ball elsewhere:
            // a triangle's point nearest the ball is the only one so near, so that one
            // touches the ball nearer, and the ball is not touched where Bullet found this
            // one. Bullet finds each triangle's point nearest the ball: beside a seam between
            // triangles in a plane, a triangle the ball is not over has its nearest point on
            // the seam, and touches the ball leaning against its move, so that a ball rolling
            // across a floor of triangles leaps; at a curb's top edge, the triangle below a
            // seam across the curb's face would push the ball back as a wall, and stop it
            // dead; a grid's triangle beside the ball touches it at a corner on the edge, and
            // pushes it aside. Where no other triangle holds the point, at an edge with
            // nothing beyond (a table's rim, a curb's top), in a valley or a corner, the ball
            // is touched there.
            void Flush() override
            {
                for (int n = 0; n < touches.size(); ++n)
                {
                    const Touch& touch = touches[n];
                    bool nearer = false;
                    for (int other = 0; other < touches.size() && !nearer; ++other)
                        nearer = touches[other].on.distance2(touch.on) > OnFace * OnFace &&
                                 Holds(touches[other].corners, touch.on);
                    if (nearer) continue;
                    setPersistentManifold(touch.manifold);
                    // The triangle as the search met it, within the mesh it is part of: the
                    // planes of a meeting with the mesh hold the ball on its side of each, as
                    // they hold a crate, where a ball pressed into a floor past its middle
                    // by a load went on through it.
                    const btCollisionObjectWrapper* const mesh = touch.ballfirst ? m_body1Wrap : m_body0Wrap;
                    const btTriangleShape shape(touch.local[0], touch.local[1], touch.local[2]);
                    const btCollisionObjectWrapper triangle(mesh, &shape, mesh->getCollisionObject(), touch.place,
                                                            touch.part, touch.index);
                    if (touch.ballfirst)
                    {
                        setBody1Wrap(&triangle);
                        setShapeIdentifiersB(touch.part, touch.index);
                    }
                    else
                    {
                        setBody0Wrap(&triangle);
                        setShapeIdentifiersA(touch.part, touch.index);
                    }
                    Add(touch.first, touch.normal, touch.on, touch.depth);
                    if (touch.ballfirst)
                        setBody1Wrap(mesh);
                    else
                        setBody0Wrap(mesh);
                }
                touches.resizeNoInitialize(0);
            }

        private:
            // Kept per stepping thread: every pair of every step gathers here.
            static thread_local btAlignedObjectArray<Touch> touches;

            // The contact in the manifold's order, from the normal towards the ball and the
            // point on what it touches.
            void Add(const bool first, const btVector3& normal, const btVector3& on, const btScalar depth)
            {
                if (first)
                    BulletTouches::addContactPoint(normal, on, depth);
                else
                    BulletTouches::addContactPoint(-normal, on + normal * depth, depth);
            }
        };

        thread_local btAlignedObjectArray<Touch> Settled::touches;

        // A contact's normal this near a cone's axis, within 10 degrees, meets it on its base.
        const btScalar Endwise = 0.985f;

        // Whether the body rolls over what it meets at points Bullet finds afresh at every
        // step, so that it forgets the points of the steps before: a cone, which lying on its
        // side rolls round its apex, and a ball on a mesh. Bullet keeps a point that the
        // step's search did not find again for as long as its two ends stay near each other,
        // and on a body that rolls, the body's end rolls round with it off the face: a cone
        // on its side, pushed there at every step, rolled round faster and faster up to
        // 10 rad/s, on boxes and triangles alike (Bullet forgets a sphere's points with a
        // sphere or a box at every step). A ball in a hollow of triangles, which touches each
        // of its faces nearly the same way, rolled about it for good: what the solver learnt
        // of the points it kept made the first push it met the strongest from step to step.
        bool Afresh(const btCollisionObject* body, const bool mesh)
        {
            btMatrix3x3 turn;
            const btCollisionShape* const shape = BulletGeometry::Part(body->getCollisionShape(), turn);
            return (mesh && BulletContacts::Ball(shape)) || shape->getShapeType() == CONE_SHAPE_PROXYTYPE;
        }

        // Whether a point of the body with the normal lies where it rolls: anywhere on a ball,
        // on a cone's side. A cone standing on its base rests on points about its rim, which
        // the search finds some of at each step, and holds them.
        bool Rolling(const btCollisionObject* body, const btVector3& normal)
        {
            btMatrix3x3 turn;
            const btCollisionShape* const shape = BulletGeometry::Part(body->getCollisionShape(), turn);
            if (shape->getShapeType() != CONE_SHAPE_PROXYTYPE) return true;
            const int up = static_cast<const btConeShape*>(shape)->getConeUpIndex();
            return btFabs((body->getWorldTransform().getBasis() * turn).getColumn(up).dot(normal)) < Endwise;
        }

        // Lets go of the body's points where it rolls, in the pair's manifolds and a mesh's
        // planes'. Kept per stepping thread: a pair's manifolds are listed in every step.
        void Forget(btCollisionAlgorithm& algorithm, const btCollisionObject* body)
        {
            static thread_local btManifoldArray manifolds;
            manifolds.resize(0);
            algorithm.getAllContactManifolds(manifolds);
            for (int n = 0; n < manifolds.size(); ++n)
                for (int p = manifolds[n]->getNumContacts() - 1; p >= 0; --p)
                    if (Rolling(body, manifolds[n]->getContactPoint(p).m_normalWorldOnB)) manifolds[n]->removeContactPoint(p);
        }

        // Bullet's own near callback, with that result.
        void Collide(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
        {
            btCollisionObject* const first = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            btCollisionObject* const second = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (!dispatcher.needsCollision(first, second)) return;
            const btCollisionObjectWrapper one(nullptr, first->getCollisionShape(), first, first->getWorldTransform(), -1,
                                               -1);
            const btCollisionObjectWrapper two(nullptr, second->getCollisionShape(), second, second->getWorldTransform(),
                                               -1, -1);
            if (!pair.m_algorithm)
                pair.m_algorithm = dispatcher.findAlgorithm(&one, &two, nullptr, BT_CONTACT_POINT_ALGORITHMS);
            if (!pair.m_algorithm) return;
            Settled result(&one, &two);
            if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE)
            {
                // What rolls on points found afresh at every step forgets the points of steps
                // before (see Afresh).
                const bool mesh = first->getCollisionShape()->isConcave() || second->getCollisionShape()->isConcave();
                if (Afresh(first, mesh)) Forget(*pair.m_algorithm, first);
                if (Afresh(second, mesh)) Forget(*pair.m_algorithm, second);
                pair.m_algorithm->processCollision(&one, &two, info, &result);
                result.Flush();
                return;
            }
            const btScalar impact = pair.m_algorithm->calculateTimeOfImpact(first, second, info, &result);
            if (info.m_timeOfImpact > impact) info.m_timeOfImpact = impact;
        }

        // The contacts of two collisions standing where given, as the pair's own search
        // finds them; they go with the search. The search of a body and a mesh reads where
        // they stand from the bodies themselves, which stand there meanwhile.
        class Search
        {
        public:
            btManifoldArray manifolds;

            Search(btDispatcher& dispatcher, const btDispatcherInfo& info, btCollisionObject& body,
                   const btTransform& place, btCollisionObject& other, const btTransform& otherplace)
                : dispatcher(dispatcher),
                  place(place),
                  otherplace(otherplace),
                  one(nullptr, body.getCollisionShape(), &body, this->place, -1, -1),
                  two(nullptr, other.getCollisionShape(), &other, this->otherplace, -1, -1)
            {
                algorithm = dispatcher.findAlgorithm(&one, &two, nullptr, BT_CONTACT_POINT_ALGORITHMS);
                if (!algorithm) return;
                const btTransform was = body.getWorldTransform(), otherwas = other.getWorldTransform();
                body.setWorldTransform(place);
                other.setWorldTransform(otherplace);
                Settled result(&one, &two);
                algorithm->processCollision(&one, &two, info, &result);
                result.Flush();
                body.setWorldTransform(was);
                other.setWorldTransform(otherwas);
                algorithm->getAllContactManifolds(manifolds);
            }

            ~Search()
            {
                if (!algorithm) return;
                algorithm->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(algorithm);
            }

            Search(const Search&) = delete;
            Search& operator=(const Search&) = delete;

            bool Touch() const
            {
                for (int n = 0; n < manifolds.size(); ++n)
                    if (manifolds[n]->getNumContacts() > 0) return true;
                return false;
            }

        private:
            btDispatcher& dispatcher;
            const btTransform place;
            const btTransform otherplace;
            const btCollisionObjectWrapper one;
            const btCollisionObjectWrapper two;
            btCollisionAlgorithm* algorithm = nullptr;
        };

        // Gives each point of the manifold the pair's restitution and friction, the
        // static one below the slip speed and the kinetic one above, and records it.
        // Contacts predicted ahead of a meeting have no restitution. Bullet places a swept
        // body's where the centre of the sphere inside the body would be, `inset` from the
        // face: the record has the point on the face.
        void RecordContacts(btPersistentManifold* manifold, const bool predicted, const btScalar inset = 0)
        {
            BulletBody* const first = BodyOf(manifold->getBody0());
            BulletBody* const second = BodyOf(manifold->getBody1());
            const float restitution = predicted ? 0 : first->elasticity * second->elasticity;
            const float grip = std::min(first->staticfriction, second->staticfriction);
            const float slide = std::min(first->kineticfriction, second->kineticfriction);
            for (int n = 0; n < manifold->getNumContacts(); ++n)
            {
                btManifoldPoint& point = manifold->getContactPoint(n);
                const btVector3& normal = point.m_normalWorldOnB;
                const btVector3 relative = VelocityAt(manifold->getBody0(), point.getPositionWorldOnA()) -
                                           VelocityAt(manifold->getBody1(), point.getPositionWorldOnB());
                const float closing = -relative.dot(normal);
                const float slip = (relative - normal * relative.dot(normal)).length();
                point.m_combinedRestitution = restitution;
                point.m_combinedFriction = slip < BulletContacts::SlipSpeed ? grip : slide;
                const btVector3 position = point.getPositionWorldOnB() - normal * inset;
                const btVector3 outward = -normal;
                first->simulation->RecordCollision(first, second, position, outward, closing);
            }
        }
    }

    void BulletContacts::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info)
    {
        const btCollisionObject* const first = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const btCollisionObject* const second = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const int response = Response(first, second);
        if (response == Collision::None) return;
        Collide(pair, dispatcher, info);
        if (!pair.m_algorithm) return;
        // Kept per stepping thread: a pair's manifolds are listed in every step.
        static thread_local btManifoldArray manifolds;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        if (response == Collision::Trigger)
        {
            RecordTrigger(manifolds, BodyOf(first), BodyOf(second));
            return;
        }
        for (int n = 0; n < manifolds.size(); ++n)
        {
            DropRims(manifolds[n]);
            RecordContacts(manifolds[n], false);
        }
    }

    int BulletContacts::Response(const btCollisionObject* first, const btCollisionObject* second)
    {
        const BulletBody* const b0 = BodyOf(first);
        const BulletBody* const b1 = BodyOf(second);
        if (!b0 || !b1 || b0->charactermode || b1->charactermode) return Collision::None;
        return b0->driver->GetCollisionResponse(b0->collisiontype, b1->collisiontype);
    }

    bool BulletContacts::Solid(const btCollisionObject* first, const btCollisionObject* second)
    {
        const int response = Response(first, second);
        return response != Collision::None && response != Collision::Trigger;
    }

    bool BulletContacts::Ball(const btCollisionShape* shape)
    {
        return std::find(std::begin(BallKinds), std::end(BallKinds), shape->getShapeType()) != std::end(BallKinds);
    }

    // Bullet's contacts with a mesh have the triangle second, and Bullet's triangles
    // meet bodies on either side. Cylinders and hulls meet triangles face to face, seams
    // and all (see BulletFaces): what Bullet's contacts they keep reach across an edge as
    // they are; balls' contacts are settled before they reach the manifold (see
    // Settled::Flush). A character's cylinder, pushed out by plain pairs, stays as it is too.
    bool BulletContacts::ContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                                      const btCollisionObjectWrapper* second, const int part, const int index)
    {
        const btCollisionShape* const shape = first->getCollisionShape();
        if (BulletFaces::Settles(shape->getShapeType()) || BulletContacts::Ball(shape)) return false;
        BulletEdges::Adjust(point, second, first, part, index,
                            BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
        return false;
    }

    btCollisionAlgorithmCreateFunc* BulletContacts::RegisterRound(btCollisionConfiguration& configuration,
                                                                  btCollisionDispatcher& dispatcher)
    {
        btCollisionAlgorithmCreateFunc* const convex =
            configuration.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE);
        // Bullet's own, with the same penetration solver; it makes no turned copies.
        btConvexPenetrationDepthSolver* const solver = static_cast<btConvexConvexAlgorithm::CreateFunc*>(convex)->m_pdSolver;
        btCollisionAlgorithmCreateFunc* const single = new btConvexConvexAlgorithm::CreateFunc(solver);
        for (const int round : BallKinds)
        {
            for (int other = 0; other < CONCAVE_SHAPES_START_HERE; ++other)
            {
                if (configuration.getCollisionAlgorithmCreateFunc(round, other) == convex)
                    dispatcher.registerCollisionCreateFunc(round, other, single);
                if (configuration.getCollisionAlgorithmCreateFunc(other, round) == convex)
                    dispatcher.registerCollisionCreateFunc(other, round, single);
            }
        }
        return single;
    }

    // Bullet's own integration, after the sweep: Bullet's continuous collision, which
    // only swept bodies have, takes only convex bodies, and only the sphere inside them.
    // Characters are no bodies of Bullet's: a swept body meets them apart.
    void BulletDynamicsWorld::integrateTransforms(const btScalar step)
    {
        // The bodies moving this step meet the static bodies the script moves where those
        // end it, as the sweep of a long move meets them (see StaticStop's Travel).
        for (int n = 0; n < movers.size(); ++n)
        {
            btRigidBody* const mover = movers[n];
            mover->setWorldTransform(BodyOf(mover)->stepend);
            mover->setInterpolationWorldTransform(mover->getWorldTransform());
            updateSingleAabb(mover);
        }
        BulletCharacterCylinders& characters = static_cast<BulletSimulation*>(getWorldUserInfo())->characters;
        for (int n = 0; n < m_nonStaticRigidBodies.size(); ++n)
        {
            btRigidBody* rigid = m_nonStaticRigidBodies[n];
            rigid->setHitFraction(1);
            if (!rigid->isActive() || rigid->isStaticOrKinematicObject()) continue;
            btTransform predicted;
            rigid->predictIntegratedTransform(step, predicted);
            btScalar reach = Move(*rigid, predicted);
            const BulletCharacterCylinders::Meeting meeting = characters.Meet(*rigid, step, reach);
            if (meeting) reach = meeting.fraction;
            if (rigid->getCcdMotionThreshold() > 0)
            {
                // Bullet's continuous collision, within what the sweep left of the move.
                const MovingOnly moving(*this);
                integrateTransformsInternal(&rigid, 1, step * reach);
            }
            else
            {
                if (reach < 1) rigid->predictIntegratedTransform(step * reach, predicted);
                rigid->proceedToTransform(predicted);
            }
            // Unless Bullet's continuous collision stopped it at a moving body first.
            if (meeting && rigid->getHitFraction() == 1) characters.Bounce(*rigid, meeting, step);
        }
    }

    BulletDynamicsWorld::Reach BulletDynamicsWorld::StaticReach(const btRigidBody& rigid,
                                                                const btTransform& predicted) const
    {
        Reach reach;
        const BulletBody* const body = BodyOf(static_cast<const btCollisionObject*>(&rigid));
        const btVector3 motion = predicted.getOrigin() - rigid.getWorldTransform().getOrigin();
        if (!body || body->sweepdistance < 0 || motion.length2() <= body->sweepdistance * body->sweepdistance)
            return reach;
        // A little into what it meets, a quarter of its thinnest part at most: a contact
        // just touching is not made by every pair of shapes (a sphere and a triangle), and
        // a body left there would stop short of it for ever.
        const btScalar into = std::min<btScalar>(body->thinnest / 2, Into);
        StaticStop stop(rigid, motion, into);
        SweepParts(*this, rigid.getCollisionShape(), rigid.getWorldTransform(), stop);
        stop.Ahead(*this);
        reach.fraction = stop.m_closestHitFraction;
        reach.face = stop.face;
        reach.at = stop.at;
        reach.touching = stop.touch * motion.length() < into;
        return reach;
    }

    btScalar BulletDynamicsWorld::Move(btRigidBody& rigid, const btTransform& predicted) const
    {
        BulletBody* const body = BodyOf(static_cast<const btCollisionObject*>(&rigid));
        if (!body) return 1;
        const bool held = body->held;
        const Reach reach = StaticReach(rigid, predicted);
        body->held = reach.fraction < 1;
        // A stop at the plane of the last keeps the side the body first came from: stopped
        // a little into the face, a small body turning fast may be stopped again there, its
        // middle past the face.
        const bool again = btFabs(body->stopped.dot(reach.face)) >= SamePlane &&
                           btFabs(body->stopped.dot(reach.at - body->stoppedat)) < OnPlane;
        if (body->held && !again)
        {
            body->stopped = reach.face;
            body->stoppedat = reach.at;
        }
        // Held back by what it touched at the start, or again after a step in which the
        // contacts had their say: the body turns about what it touches, as a disc tipping
        // over about its rim on a floor, and the speed its middle has into the face is not
        // spent there. Kept, it would grow step by step until the body slams through.
        const btScalar going = rigid.getLinearVelocity().dot(reach.face);
        if (body->held && (held || reach.touching) && going < 0)
            rigid.setLinearVelocity(rigid.getLinearVelocity() - reach.face * going);
        return reach.fraction;
    }

    // Bullet's contacts ahead of a swept body, which stop it at whatever it would reach
    // in the step, moving or not, are contacts as any other: they grip as the pair does
    // and reach the scripts. One with static geometry holds only where the sweep of the
    // whole body stops it too: the sphere inside a body sliding along a floor of
    // triangles meets the next one's edge, and the contact would throw the body up.
    void BulletDynamicsWorld::createPredictiveContacts(const btScalar step)
    {
        btDiscreteDynamicsWorld::createPredictiveContacts(step);
        for (int n = 0; n < m_predictiveManifolds.size(); ++n)
        {
            btPersistentManifold* const manifold = m_predictiveManifolds[n];
            btRigidBody* const rigid = btRigidBody::upcast(const_cast<btCollisionObject*>(manifold->getBody0()));
            if (rigid && manifold->getBody1()->isStaticOrKinematicObject())
            {
                btTransform predicted;
                rigid->predictIntegratedTransform(step, predicted);
                if (StaticReach(*rigid, predicted).fraction == 1) manifold->clearManifold();
            }
            RecordContacts(manifold, true, manifold->getBody0()->getCcdSweptSphereRadius());
        }
    }

    void BulletDynamicsWorld::performDiscreteCollisionDetection()
    {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        MeetMovers();
    }

    // Bullet places a kinematic body where it ends the step before the step is solved, and
    // gives it the speed that brought it there as well: what it met was pushed out of where
    // it ended and given its speed besides, a step behind it. A crate on a lift went down
    // a step behind it and was held up by the lift's speed a step above it: falling after a
    // lift lowered at 5 m/s, it stopped dead 0.08 m over it, touching nothing. What a wall
    // driven faster than half the thickness of itself and a crate in a step met lay mostly
    // behind it and was pushed out that way: past 20 m/s it went through a crate and a heap.
    // A static body the script moves on is met where it starts the step, at its speed, as
    // Bullet meets a moving body, and ends the step where the script put it.
    void BulletDynamicsWorld::saveKinematicState(const btScalar step)
    {
        movers.resize(0);
        placed.resize(0);
        for (int n = 0; n < m_collisionObjects.size(); ++n)
        {
            btRigidBody* const rigid = btRigidBody::upcast(m_collisionObjects[n]);
            const BulletBody* const body = rigid ? BodyOf(rigid) : nullptr;
            if (body && body->putting) placed.push_back(rigid);
            if (!rigid || !rigid->isKinematicObject() || rigid->getActivationState() == ISLAND_SLEEPING) continue;
            if (!body || !body->gliding)
            {
                rigid->saveKinematicState(step);
                continue;
            }
            btVector3 linear, angular;
            btTransformUtil::calculateVelocity(rigid->getWorldTransform(), body->stepend, step, linear, angular);
            rigid->setLinearVelocity(linear);
            rigid->setAngularVelocity(angular);
            rigid->setInterpolationWorldTransform(rigid->getWorldTransform());
            movers.push_back(rigid);
        }
    }

    // Bullet makes contacts only between bodies that touch as the step begins, and a box
    // only with a box it overlaps: a body moved on farther than the gap to what lies ahead
    // would go into it, and through it beyond half their thickness. What a mover reaches
    // within the step gets the contacts the two make where they meet, moved back with that
    // body to where it starts, each as far apart as it is there: the solver lets the gap
    // close and no more, at any speed, as it does Bullet's own contacts ahead of a swept
    // body. So does what touches it by fewer points than a face: a box just touching a box
    // face to face meets it at two corners at first, and a wall driven at 40 m/s into a
    // crate so met turned it, and went into it.
    //
    // What a static body put where it goes is put into leaves it by the face that met it
    // first on the way, as far as it is in, where Bullet's way out is the nearest face: a
    // lift plate snapped up past the middle of a crate on it, or a door past the middle of
    // one beside it, put the crate out under it or behind it. Bullet pushes a body out of
    // what it is deep in a fifth of the way a step, by place, not speed, so it is not
    // thrown; until it is out within a contact's reach, the step's own contacts would
    // take the nearest face again. Only what it is put into: put far off, it is a new
    // place, and what lay on its way stays.
    void BulletDynamicsWorld::MeetMovers()
    {
        if (movers.size() == 0 && placed.size() == 0) return;
        btAlignedObjectArray<btVector3> lows, highs;
        // Whether a body put is still deep in what it was put into.
        btAlignedObjectArray<bool> deep;
        deep.resize(placed.size(), false);
        for (int n = 0; n < movers.size(); ++n)
        {
            btVector3 low, high, endlow, endhigh;
            const btRigidBody& mover = *movers[n];
            mover.getCollisionShape()->getAabb(mover.getWorldTransform(), low, high);
            mover.getCollisionShape()->getAabb(BodyOf(&mover)->stepend, endlow, endhigh);
            low.setMin(endlow);
            high.setMax(endhigh);
            lows.push_back(low);
            highs.push_back(high);
        }
        for (int n = 0; n < m_nonStaticRigidBodies.size(); ++n)
        {
            btRigidBody& rigid = *m_nonStaticRigidBodies[n];
            if (!rigid.isActive() || rigid.isStaticOrKinematicObject()) continue;
            btVector3 low, high, endlow, endhigh;
            rigid.getCollisionShape()->getAabb(rigid.getWorldTransform(), low, high);
            rigid.getCollisionShape()->getAabb(rigid.getInterpolationWorldTransform(), endlow, endhigh);
            low.setMin(endlow);
            high.setMax(endhigh);
            for (int m = 0; m < movers.size(); ++m)
            {
                btRigidBody& mover = *movers[m];
                if (TestAabbAgainstAabb2(low, high, lows[m], highs[m]) && Meets(rigid, mover) && Touching(rigid, mover) < Face)
                    Meet(rigid, mover, mover.getWorldTransform(), BodyOf(&mover)->stepend, false);
            }
            for (int m = 0; m < placed.size(); ++m)
            {
                btRigidBody& put = *placed[m];
                if (!Meets(rigid, put) || Touching(rigid, put) == 0) continue;
                const btScalar depth = Meet(rigid, put, BodyOf(&put)->putfrom, put.getWorldTransform(), true);
                if (depth > gContactBreakingThreshold) deep[m] = true;
            }
        }
        for (int m = 0; m < placed.size(); ++m) BodyOf(placed[m])->putting = deep[m];
    }

    bool BulletDynamicsWorld::Meets(const btRigidBody& rigid, const btRigidBody& other)
    {
        return rigid.checkCollideWith(&other) && BulletContacts::Solid(&rigid, &other);
    }

    // The body's move as the other sees it, from `start` to `end`: the other stands where it
    // starts, and the body goes to where it would end beside the other's end. A mover
    // stands where it starts through the step, a body put where it ends.
    btScalar BulletDynamicsWorld::Meet(btRigidBody& rigid, btRigidBody& other, const btTransform& start,
                                       const btTransform& end, const bool put)
    {
        const btTransform& from = rigid.getWorldTransform();
        const btTransform to = start * end.inverse() * (put ? from : rigid.getInterpolationWorldTransform());
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
        // Where the two meet: where they start, touching there, or where the sweep meets
        // the other. A body put into a mesh it lay on meets it there; the sweep from there
        // meets the triangles beyond.
        btScalar fraction = 0;
        btVector3 hit = from.getOrigin();
        if (!put || !Search(*m_dispatcher1, getDispatchInfo(), rigid, from, other, start).Touch())
        {
            btCollisionWorld::ClosestConvexResultCallback met(from.getOrigin(), to.getOrigin());
            SweepAgainst(rigid.getCollisionShape(), from, to, other, start, met);
            if (!met.hasHit()) return 0;
            fraction = met.m_closestHitFraction;
            hit = met.m_hitPointWorld;
        }
        // A little past the first touch, so that every pair of shapes makes its contacts.
        const btScalar pace = (linear + angular.cross(hit - from.getOrigin())).length();
        fraction = btMin(btScalar(1), fraction + (pace > SIMD_EPSILON ? Overlap / pace : 0));
        btTransform meeting;
        btTransformUtil::integrateTransform(from, linear, angular, fraction, meeting);
        const Search found(*m_dispatcher1, getDispatchInfo(), rigid, meeting, other, start);
        // Where the other stands in the step, as seen from where it started.
        const btTransform shift = other.getWorldTransform() * start.inverse();
        btPersistentManifold* ahead = nullptr;
        btScalar depth = 0;
        for (int m = 0; m < found.manifolds.size(); ++m)
        {
            const btPersistentManifold& manifold = *found.manifolds[m];
            const bool first = manifold.getBody0() == &rigid;
            for (int n = 0; n < manifold.getNumContacts(); ++n)
            {
                const btManifoldPoint& point = manifold.getContactPoint(n);
                const btVector3 on = first ? point.getPositionWorldOnA() : point.getPositionWorldOnB();
                const btVector3 at = shift * (first ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
                const btVector3 normal = shift.getBasis() * (first ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
                const btVector3 local = meeting.invXform(on);
                btManifoldPoint predicted(local, other.getWorldTransform().invXform(at), normal,
                                          (from * local - at).dot(normal));
                predicted.m_positionWorldOnA = from * local;
                predicted.m_positionWorldOnB = at;
                depth = btMax(depth, -predicted.getDistance());
                if (!ahead) ahead = m_dispatcher1->getNewManifold(&rigid, &other);
                ahead->addManifoldPoint(predicted, true);
            }
        }
        if (!ahead) return 0;
        // The nearest face's way out would pull the other way.
        if (put) Forget(rigid, other);
        m_predictiveManifolds.push_back(ahead);
        RecordContacts(ahead, true);
        return depth;
    }

    int BulletDynamicsWorld::Touching(btRigidBody& rigid, btRigidBody& other)
    {
        btManifoldArray manifolds;
        Contacts(rigid, other, manifolds);
        int most = 0;
        for (int n = 0; n < manifolds.size(); ++n) most = std::max(most, manifolds[n]->getNumContacts());
        return most;
    }

    // The pair meets anew at the next step, the side of a mesh's face it holds the body on
    // taken from where the body is then.
    void BulletDynamicsWorld::Forget(btRigidBody& rigid, btRigidBody& other)
    {
        btBroadphasePair* const pair = Pair(rigid, other);
        if (pair) getPairCache()->cleanOverlappingPair(*pair, m_dispatcher1);
    }

    void BulletDynamicsWorld::Contacts(btRigidBody& rigid, btRigidBody& other, btManifoldArray& manifolds)
    {
        btBroadphasePair* const pair = Pair(rigid, other);
        if (pair && pair->m_algorithm) pair->m_algorithm->getAllContactManifolds(manifolds);
    }

    btBroadphasePair* BulletDynamicsWorld::Pair(btRigidBody& rigid, btRigidBody& other)
    {
        return getPairCache()->findPair(rigid.getBroadphaseHandle(), other.getBroadphaseHandle());
    }

    void BulletDynamicsWorld::SweepAgainst(const btCollisionShape* shape, const btTransform& from, const btTransform& to,
                                           btRigidBody& other, const btTransform& place,
                                           btCollisionWorld::ConvexResultCallback& met)
    {
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
        {
            const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
            for (int n = 0; n < compound->getNumChildShapes(); ++n)
            {
                const btTransform& child = compound->getChildTransform(n);
                SweepAgainst(compound->getChildShape(n), from * child, to * child, other, place, met);
            }
            return;
        }
        if (!shape->isConvex()) return;
        objectQuerySingle(static_cast<const btConvexShape*>(shape), from, to, &other, other.getCollisionShape(), place,
                          met, 0);
    }
}
