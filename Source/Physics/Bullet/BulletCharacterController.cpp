#include "Physics/Bullet/BulletCharacterController.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "Entities/Entity.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "Navigation/Agent.h"
#include "Physics/Bullet/BulletBody.h"
#include "Physics/Bullet/BulletContacts.h"
#include "Physics/Bullet/BulletConvert.h"
#include "Physics/Bullet/BulletGeometry.h"
#include "Physics/Bullet/BulletSimulation.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"
#include "World/World.h"

namespace Veltrane
{
    constexpr int BulletCharacterController::MaxContacts;
    constexpr int BulletCharacterController::MaxGroundHits;

    namespace
    {
        // The distance a contact part reaches over the step height.
        const float FeetMargin = 0.01f;
        // How far below the feet the ground probe reaches.
        const float GroundDepth = 0.1f;
        // How far into the character a body that came into it may have reached as the step
        // began: as far as a push out leaves one touching it.
        const float FromBehindSlack = 0.05f;
        // The speed under which a character comes to rest, and a point of a body counts as
        // still.
        const float RestSpeed = 0.01f;
        // How much deeper a flat ceiling may seem to press on a character that moves along
        // under it: Bullet's depth of the same contact differs a little from place to place.
        const float PressureNoise = 0.0001f;
        // How deep a contact met after a push across the floor must be to be pushed out of
        // as well, and how many times the character looks again.
        const float Beyond = 0.0001f;
        const int Looks = 3;
        // How much farther than its step's move across the floor the character sees bodies
        // it does not touch.
        const float NearMargin = 0.01f;
        // How far above where its step began a character must end on the ground to have
        // been raised onto a step, and how far a push out of a body across the floor must
        // move it for the ground under it to be looked for again.
        const float Lifted = 0.001f;
        const float Aside = 0.0001f;
        // How fast a character parts from a character or a body it was put into while it
        // walks slower, and how much deeper than its own step took it a body must reach into
        // it for it to have been put there.
        const float PartingPace = 1.0f;
        const float PutInto = 0.02f;
        // How deep what rests on a character's head stays in it: lifted wholly out, it
        // would lose the character's hold and fall back a step, again and again.
        const float Resting = 0.001f;
        // How hard a character's head holds up what lies on it, in newtons for each of the
        // character's kilograms: as its shove pushes at four points, as many as Bullet keeps
        // of a pair, however many points of the body touch the head at a step. Counted by
        // the points of a step, a crate of 150 kg on the head of a character that jumped was
        // too heavy at every step that met three.
        const float HeadHold = 40;
        // How many times what a character holds up on its head is passed over, point by
        // point, in a step.
        const int BearingPasses = 8;
        // What comes down on a character's head no faster than its weight brings it in this
        // many steps settles there; faster, it lands.
        const float Settling = 2;
        // How far past the edge of a step's face the feet find its top: within the margin by
        // which Bullet rounds a box's edges, short of where a small ball's top is steep.
        const float Tread = 0.02f;
        // How far in from the cylinder's side its rim is rounded, and more: ground found
        // farther out may slip from under it.
        const float RimWidth = 0.05f;
        // How far from the edge Bullet's contact point at an edge of a triangle lies, and how
        // far in from a rim and over it a look at the triangle goes.
        const btScalar EdgeReach = 0.001f;
        const btScalar Inset = 0.01f;
        // Normals this close, within a degree, are of one face, and faces this far apart
        // along it are level.
        const float SameFace = 0.9998f;
        const float Level = 0.02f;
        // How much faster than the character goes its way a body must come at it across the
        // floor to knock it along, and how fast, in metres per second squared, a character
        // so knocked gives way to what its input asks: no harder than it shoves.
        const float Knocking = 0.1f;
        const float Grip = 10;
        // Looking along a way for the first place clear of a mesh: how far apart the looks lie
        // near the character, how far that reaches, and by what share each look goes farther
        // beyond it.
        const float LookStep = 0.1f;
        const float LookNear = 4;
        const float LookSpread = 1.1f;
        // The ways a character looks from inside a mesh: up, and four across the floor, each
        // leaning a little off the axes so as not to pass between two triangles at their edge.
        const btVector3 LookWays[] = {btVector3(0.011f, 1, 0.007f), btVector3(1, 0.009f, 0.013f),
                                      btVector3(-1, 0.012f, -0.008f), btVector3(0.014f, 0.008f, 1),
                                      btVector3(-0.009f, 0.011f, -1)};

        // A face that presses more down than sideways, a ceiling: a wall, even one leaning
        // over the character, only pushes it aside.
        bool Overhead(const Vec3& face) { return face.y < 0 && face.y * face.y > face.x * face.x + face.z * face.z; }

        BulletBody* BodyOf(const btCollisionObject* object)
        {
            return static_cast<BulletBody*>(object->getUserPointer());
        }

        // Bullet's pairs as they come, for the characters' contact queries. The
        // simulation's own pairs meet triangles face to face and test each convex pair
        // again turned a little about, to gather several contacts a step for bodies
        // settling on large triangles; of what only pushes a character out, the character
        // keeps the deepest push each way, and would pay for all of that for nothing. A
        // query holds a few pairs at once: small pools.
        struct PlainPairs
        {
            btDefaultCollisionConfiguration configuration;
            btCollisionDispatcher dispatcher;

            PlainPairs() : configuration(Pools()), dispatcher(&configuration) {}

            static btDefaultCollisionConstructionInfo Pools()
            {
                btDefaultCollisionConstructionInfo info;
                info.m_defaultMaxPersistentManifoldPoolSize = 16;
                info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
                return info;
            }
        };

        // Per thread that steps characters.
        PlainPairs& Plain()
        {
            static thread_local PlainPairs pairs;
            return pairs;
        }

        // A Y cylinder standing on its base.
        btCylinderShape* Cylinder(const float radius, const float height)
        {
            return new btCylinderShape(btVector3(radius, height / 2, radius));
        }

        Shape* DrawnCylinder(const float radius, const float height)
        {
            Shape* const shape = Shape::Cylinder(0, height / 2, 0, 0, 0, 0, radius * 2, height, radius * 2);
            if (shape) shape->type = Shape::CylinderType;
            return shape;
        }

        // The cylinder's base at the point.
        btTransform Standing(const btCylinderShape& cylinder, const Vec3& base)
        {
            const btScalar half = cylinder.getHalfExtentsWithMargin().y();
            return btTransform(btMatrix3x3::getIdentity(), btVector3(base.x, base.y + half, base.z));
        }

        Vec3 Min(const Vec3& a, const Vec3& b)
        {
            return Vec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        }

        Vec3 Max(const Vec3& a, const Vec3& b)
        {
            return Vec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
        }

        btVector3 WorldNormal(const btCollisionObject* object, const btVector3& normal, const bool inworld)
        {
            return inworld ? normal : object->getWorldTransform().getBasis() * normal;
        }

        // What Bullet found of the edges of a mesh triangle (its triangle info map), and how
        // far a point lies from each edge.
        struct Edges
        {
            const btTriangleInfoMap* map = nullptr;
            const btTriangleInfo* info = nullptr;
            btScalar distances[3];
            int nearest = 0;
        };

        bool FindEdges(const btCollisionShape* mesh, const int part, const int index, Edges& edges)
        {
            if (mesh->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
                mesh = static_cast<const btScaledBvhTriangleMeshShape*>(mesh)->getChildShape();
            if (mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return false;
            edges.map = static_cast<const btBvhTriangleMeshShape*>(mesh)->getTriangleInfoMap();
            // Bullet's key of a triangle in the map.
            edges.info = edges.map ? edges.map->find(part << (31 - MAX_NUM_PARTS_IN_BITS) | index) : nullptr;
            return edges.info;
        }

        void Measure(const btVector3* corners, const btVector3& point, Edges& edges)
        {
            for (int n = 0; n < 3; ++n)
            {
                const btVector3 along = corners[(n + 1) % 3] - corners[n];
                const btScalar length = along.length2();
                const btScalar t =
                    length > 0 ? btClamped((point - corners[n]).dot(along) / length, btScalar(0), btScalar(1)) : 0;
                edges.distances[n] = (point - corners[n] - along * t).length();
            }
            edges.nearest = static_cast<int>(std::min_element(edges.distances, edges.distances + 3) - edges.distances);
        }

        // An edge shared with a neighbour in the triangle's plane or one folding away
        // behind it. Without a neighbour the edge keeps Bullet's default angle, a full turn.
        bool Inner(const Edges& edges, const int n)
        {
            const btTriangleInfo& info = *edges.info;
            const btScalar angles[] = {info.m_edgeV0V1Angle, info.m_edgeV1V2Angle, info.m_edgeV2V0Angle};
            const int convex[] = {TRI_INFO_V0V1_CONVEX, TRI_INFO_V1V2_CONVEX, TRI_INFO_V2V0_CONVEX};
            if (angles[n] >= SIMD_2_PI) return false;
            return btFabs(angles[n]) <= edges.map->m_planarEpsilon || !(info.m_flags & convex[n]);
        }

        // Whether the point of a triangle of a mesh lies at edges shared with a neighbour
        // in its plane or one that folds away behind it, as Bullet found the mesh's
        // edges: the nearest edge, and at a corner of the triangle the other one there.
        bool AtInnerEdge(const btCollisionObjectWrapper* triangle, const int part, const int index, const btVector3& point)
        {
            Edges edges;
            const btVector3* const corners =
                static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            if (!FindEdges(triangle->getCollisionObject()->getCollisionShape(), part, index, edges)) return false;
            Measure(corners, point, edges);
            for (int n = 0; n < 3; ++n)
                if (edges.distances[n] <= edges.distances[edges.nearest] + EdgeReach && !Inner(edges, n)) return false;
            return true;
        }

        // Whether a sweep met a mesh triangle at its rim, an edge where the mesh ends or
        // folds away from the face, as a ledge's top meets its front; or at a corner, which
        // the rim may pass through by the next triangle round it.
        bool AtRim(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo& info,
                   const btVector3* corners, const btVector3& point)
        {
            // Most hits lie inside a face: the map is looked in only at an edge.
            Edges edges;
            Measure(corners, point, edges);
            if (edges.distances[edges.nearest] > EdgeReach ||
                !FindEdges(object->getCollisionShape(), info.m_shapePart, info.m_triangleIndex, edges))
                return false;
            int at = 0;
            for (int n = 0; n < 3; ++n)
            {
                if (edges.distances[n] > EdgeReach) continue;
                if (!Inner(edges, n)) return true;
                ++at;
            }
            return at > 1;
        }

        // Whether the way from the character's axis to just inside the triangle at the point
        // of its rim, a centimetre over it, passes through the mesh: a face rises from the rim
        // between the character and the triangle, which is the underside of what that face
        // stands on, as the bottom of a gate is to a character in front of it.
        bool Covered(const btCollisionObject* object, const btVector3* corners, const btVector3& point,
                     const Vec3& axis)
        {
            const btVector3 middle = (corners[0] + corners[1] + corners[2]) / 3;
            if ((middle - point).length2() < SIMD_EPSILON) return false;
            const btVector3 to = point + (middle - point).normalized() * Inset + btVector3(0, Inset, 0);
            const btVector3 from(axis.x, to.y(), axis.z);
            if ((to - from).length2() < SIMD_EPSILON) return false;
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                            btTransform(btMatrix3x3::getIdentity(), to),
                                            const_cast<btCollisionObject*>(object), object->getCollisionShape(),
                                            object->getWorldTransform(), ray);
            return ray.hasHit();
        }

        // The ground a sweep met in a mesh triangle: the face, so that a seam between two
        // triangles of a floor holds the character as the floor does; at the rim, as at a
        // box's edge, the steeper of the face and Bullet's normal there, which lets the
        // character off a ledge it only grazes and never makes a wall a floor; and none
        // where the rim is covered (see Covered): a triangle has two sides, and a gate of
        // triangles raised past a character walking into it lifted it by its bottom.
        btVector3 GroundNormal(const btCollisionWorld::LocalConvexResult& result, const btVector3& met,
                               const Vec3& axis)
        {
            const btCollisionObject* const object = result.m_hitCollisionObject;
            btVector3 corners[3];
            if (!result.m_localShapeInfo || !BulletGeometry::Triangle(object, result.m_localShapeInfo, corners))
                return met;
            const btVector3 face = BulletGeometry::FaceNormal(corners, met);
            if (!AtRim(object, *result.m_localShapeInfo, corners, result.m_hitPointLocal)) return face;
            if (Covered(object, corners, result.m_hitPointLocal, axis)) return btVector3(0, 0, 0);
            return met.y() < face.y() ? met : face;
        }

        // The nearest hits of a sweep, all of them: the closest fraction is never
        // lowered, so a step the cast starts inside does not hide the floor. Only ground
        // takes a place: the triangles of a ceiling the cast starts in would crowd it out.
        struct SweepHits : public btCollisionWorld::ConvexResultCallback
        {
            BulletCharacterController& controller;
            const Vec3 from;
            const Vec3 to;

            SweepHits(BulletCharacterController& c, const Vec3& f, const Vec3& t) : controller(c), from(f), to(t) {}

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return ConvexResultCallback::needsCollision(proxy) &&
                       controller.Probes(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }

            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool inworld) override
            {
                const btCollisionObject* const object = result.m_hitCollisionObject;
                const btVector3 normal =
                    GroundNormal(result, WorldNormal(object, result.m_hitNormalLocal, inworld), from);
                const BulletCharacterController::GroundHit hit = {BulletConvert::Vector(result.m_hitPointLocal),
                                                                  BulletConvert::Vector(normal), object,
                                                                  result.m_hitFraction};
                if (controller.Standable(hit, from, to)) controller.KeepNearestHit(hit);
                return m_closestHitFraction;
            }
        };

        // The hits of one vertical ray, each placed on the centre line at its own
        // parameter. Bullet's normal faces the ray, out of the ground.
        struct RayHits : public btCollisionWorld::RayResultCallback
        {
            BulletCharacterController& controller;
            const Vec3 from;
            const Vec3 to;

            RayHits(BulletCharacterController& c, const Vec3& f, const Vec3& t) : controller(c), from(f), to(t) {}

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return RayResultCallback::needsCollision(proxy) &&
                       controller.Probes(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }

            btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool inworld) override
            {
                if (controller.groundhitcount >= BulletCharacterController::MaxRayHits) return m_closestHitFraction;
                const btCollisionObject* const object = result.m_collisionObject;
                const float t = result.m_hitFraction;
                controller.groundhits[controller.groundhitcount++] = {
                    from * (1 - t) + to * t, BulletConvert::Vector(WorldNormal(object, result.m_hitNormalLocal, inworld)),
                    object, t};
                // Farther hits of this ray are of no more use.
                m_collisionObject = object;
                m_closestHitFraction = t;
                return t;
            }
        };

        // The nearest hit of a vertical ray through the character's middle, among what the
        // ground probe looks at.
        struct AxisRay : public btCollisionWorld::ClosestRayResultCallback
        {
            const BulletCharacterController& controller;

            AxisRay(const BulletCharacterController& c, const Vec3& from, const Vec3& to)
                : ClosestRayResultCallback(BulletConvert::Vector(from), BulletConvert::Vector(to)), controller(c)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return ClosestRayResultCallback::needsCollision(proxy) &&
                       controller.Probes(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }
        };

        // A normal of a triangle, in world space, towards the point's side; not of unit
        // length.
        btVector3 Facing(const btCollisionObjectWrapper* triangle, const btVector3& point)
        {
            const btTriangleShape* const shape = static_cast<const btTriangleShape*>(triangle->getCollisionShape());
            const btVector3* const corners = shape->m_vertices1;
            const btTransform& place = triangle->getWorldTransform();
            const btVector3 normal = place.getBasis() * (corners[1] - corners[0]).cross(corners[2] - corners[0]);
            return normal.dot(point - place * corners[0]) < 0 ? -normal : normal;
        }

        // Penetrating points of a pair test, seen from the character.
        struct PairContacts : public btCollisionWorld::ContactResultCallback
        {
            using Contact = BulletCharacterController::Contact;
            const BulletCharacterController& controller;
            std::vector<Contact>& contacts;
            const bool feet;
            // How far apart a body may be and still be taken, as a near miss.
            const btScalar reach;

            PairContacts(const BulletCharacterController& c, std::vector<Contact>& found, const bool f,
                         const btScalar r = 0)
                : controller(c), contacts(found), feet(f), reach(r)
            {
                m_closestDistanceThreshold = r;
            }

            // What kind of contact a contact with a triangle is, as a normal: walls and
            // ceilings of triangles are known by their faces. Where the cylinder's rim
            // crosses an edge between triangles, Bullet's normal leans off the face's, up,
            // down or along it, as the way out past the edge; by it a wall would press on
            // the character from above or hold it up. At an edge between two triangles of
            // one flat face, or one folding away behind it, the contact takes the face's
            // normal, on the side of the cylinder part's centre, so that a ceiling does not
            // push the character about; elsewhere (a wall's end, a slab's rim) Bullet's way
            // out is the way out. The ground keeps Bullet's normals: its contacts are the
            // feet's and the ground probe's, and one at the front edge of a step of
            // triangles would make the step a floor at the character's ankles.
            btVector3 Face(btManifoldPoint& point, const btCollisionObjectWrapper* part,
                           const btCollisionObjectWrapper* triangle, const int mesh, const int index) const
            {
                const btVector3 facing = Facing(triangle, part->getWorldTransform().getOrigin());
                if (facing.y() >= Math::Cos(controller.maxslope) * facing.length())
                    return point.m_normalWorldOnB;
                const btVector3 face = facing.normalized();
                if (AtInnerEdge(triangle, mesh, index, point.m_localPointB))
                {
                    point.m_normalWorldOnB = face;
                    point.m_positionWorldOnB = point.m_positionWorldOnA - face * point.getDistance();
                }
                return face;
            }

            // A level triangle over the part, under the character's middle, that the mesh
            // covers from the character (see Covered): the underside of a gate of triangles
            // raised past its feet, which the whole character, its middle over it, took for a
            // floor under its feet and stood up on.
            bool Hidden(const btCollisionObjectWrapper* part, const btCollisionObjectWrapper* triangle,
                        const btVector3& at) const
            {
                const Vec3 feet = controller.matrix.GetTranslation();
                if (at.y() <= feet.y + FeetMargin || at.y() >= feet.y + controller.height / 2) return false;
                const btVector3 facing = Facing(triangle, part->getWorldTransform().getOrigin());
                if (facing.y() >= 0 || facing.y() * facing.y() <= facing.x() * facing.x() + facing.z() * facing.z())
                    return false;
                const btVector3* const local = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
                const btTransform& place = triangle->getWorldTransform();
                const btVector3 corners[] = {place * local[0], place * local[1], place * local[2]};
                return Covered(triangle->getCollisionObject(), corners, at, feet);
            }

            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                     const btCollisionObjectWrapper* b, const int part, const int index) override
            {
                // Bullet reports near misses too.
                if (point.getDistance() >= reach ||
                    static_cast<int>(contacts.size()) >= BulletCharacterController::MaxContacts)
                    return 0;
                const bool first = a->getCollisionObject() == controller.query;
                const btVector3 face = first && b->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE
                                           ? Face(point, a, b, part, index)
                                           : point.m_normalWorldOnB;
                const btVector3& at = first ? point.getPositionWorldOnB() : point.getPositionWorldOnA();
                const btScalar side = first ? 1 : -1;
                const btCollisionObjectWrapper* const other = first ? b : a;
                const bool triangle = other->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
                if (triangle && first && Hidden(a, b, at)) return 0;
                contacts.push_back({BulletConvert::Vector(at), BulletConvert::Vector(point.m_normalWorldOnB * side),
                                    BulletConvert::Vector(face * side), static_cast<float>(-point.getDistance()),
                                    feet, triangle, BodyOf(other->getCollisionObject()), 0, false});
                return 0;
            }
        };

        // The penetrating points of the bodies the ground probe looks at.
        struct ProbedContacts : public PairContacts
        {
            ProbedContacts(const BulletCharacterController& c, std::vector<Contact>& found) : PairContacts(c, found, false)
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return PairContacts::needsCollision(proxy) &&
                       controller.Probes(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }
        };

        // Whether any body about a character at rest stirs it.
        struct Disturbances : public btBroadphaseAabbCallback
        {
            BulletCharacterController& controller;
            bool stirred = false;

            explicit Disturbances(BulletCharacterController& c) : controller(c) {}

            bool process(const btBroadphaseProxy* proxy) override
            {
                stirred = stirred || controller.Stirs(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                return true;
            }
        };

        // The first object, of those `takes` accepts, that a contact test of the object
        // `tested` finds deeper in it than `deeper`.
        struct FirstMet : public btCollisionWorld::ContactResultCallback
        {
            const btCollisionObject* const tested;
            const btScalar deeper;
            const std::function<bool(const btCollisionObject*)> takes;
            const btCollisionObject* met = nullptr;

            FirstMet(const btCollisionObject* t, const btScalar d, std::function<bool(const btCollisionObject*)> k)
                : tested(t), deeper(d), takes(std::move(k))
            {
            }

            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                return ContactResultCallback::needsCollision(proxy) &&
                       takes(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }

            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                     const btCollisionObjectWrapper* b, int, int) override
            {
                if (!met && point.getDistance() < -deeper)
                    met = (a->getCollisionObject() == tested ? b : a)->getCollisionObject();
                return 0;
            }
        };

        // How far apart two bodies of a pair Bullet stepped may be at a point and still touch
        // there: what rests on a body touches it, what lands on it comes into it.
        const btScalar Touching = 0.01f;

        // The objects whose box meets the object's in Bullet's world, whose pair with it holds a
        // point where they touch, and whose way from it there is more `upward` than across: the
        // bodies that rest on it, or, downward, what it rests on. Bullet's contacts of its latest
        // step, a pair's points as they stood then.
        struct Touches : public btBroadphaseAabbCallback
        {
            btDiscreteDynamicsWorld& dynamics;
            const btCollisionObject& object;
            const bool upward;
            std::vector<const btCollisionObject*>& found;
            btManifoldArray manifolds;

            Touches(btDiscreteDynamicsWorld& d, const btCollisionObject& o, const bool u,
                    std::vector<const btCollisionObject*>& f)
                : dynamics(d), object(o), upward(u), found(f)
            {
                btVector3 low, high;
                object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
                found.clear();
                dynamics.getBroadphase()->aabbTest(low, high, *this);
            }

            bool process(const btBroadphaseProxy* proxy) override
            {
                const btCollisionObject* const other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (other == &object) return true;
                btBroadphasePair* const pair =
                    dynamics.getPairCache()->findPair(const_cast<btBroadphaseProxy*>(object.getBroadphaseHandle()),
                                                      const_cast<btBroadphaseProxy*>(proxy));
                if (!pair || !pair->m_algorithm) return true;
                manifolds.resize(0);
                pair->m_algorithm->getAllContactManifolds(manifolds);
                for (int m = 0; m < manifolds.size(); ++m)
                {
                    const btPersistentManifold& manifold = *manifolds[m];
                    // Bullet's normal points from the second body to the first.
                    const btScalar side = manifold.getBody0() == &object ? -1 : 1;
                    for (int n = 0; n < manifold.getNumContacts(); ++n)
                    {
                        const btManifoldPoint& point = manifold.getContactPoint(n);
                        const btVector3 way = point.m_normalWorldOnB * (upward ? side : -side);
                        if (point.getDistance() > Touching || way.y() <= 0 ||
                            way.y() * way.y() <= way.x() * way.x() + way.z() * way.z())
                            continue;
                        found.push_back(other);
                        return true;
                    }
                }
                return true;
            }
        };

        struct Candidates : public btBroadphaseAabbCallback
        {
            std::vector<Entity*>& entities;

            explicit Candidates(std::vector<Entity*>& e) : entities(e) {}

            bool process(const btBroadphaseProxy* proxy) override
            {
                const BulletBody* const body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                // A body freed this frame stays in Bullet's world until the next pull.
                Entity* const entity = body ? body->entity : nullptr;
                if (entity && entity->physicsmode == Entity::RigidBodyPhysics) entities.push_back(entity);
                return true;
            }
        };
    }

    BulletCharacterController::BulletCharacterController(Entity* e, const float r, const float h, const float step,
                                                         const float slope, const float crouch)
    {
        entity = e;
        radius = r;
        height = h;
        crouchheight = crouch;
        maxslope = slope;
        stepheight = step;
        standingshape = DrawnCylinder(r, h);
        crouchingshape = DrawnCylinder(r, crouch);
        const float feetheight = step + FeetMargin;
        feet = Cylinder(r, feetheight);
        standingrest = Cylinder(r, std::max(h - feetheight, FeetMargin));
        crouchingrest = Cylinder(r, std::max(crouch - feetheight, FeetMargin));
        standing = Cylinder(r, h);
        crouching = Cylinder(r, crouch);
        standingtop = Cylinder(r, std::max(h - crouch, FeetMargin));
        if (entity->world)
        {
            query = new btCollisionObject;
            query->setCollisionShape(standing);
        }
        JoinWorld();
        MakeAgent();
        if (query && GetSimulation())
            queries.reset(new btCollisionWorld(&Plain().dispatcher, GetSimulation()->dynamics->getBroadphase(),
                                               &Plain().configuration));
    }

    BulletCharacterController::~BulletCharacterController()
    {
        delete query;
        for (btCylinderShape* const shape : {feet, standingrest, crouchingrest, standing, crouching, standingtop})
            delete shape;
    }

    Vec3 BulletCharacterController::Heading(const Vec3& strafejumpmove) const
    {
        const float c = Math::Cos(heading), s = Math::Sin(heading);
        const float strafe = strafejumpmove.x, move = strafejumpmove.z;
        return Vec3(c * strafe + s * move, 0, c * move - s * strafe);
    }

    BulletSimulation* BulletCharacterController::GetSimulation() const
    {
        return world ? static_cast<BulletSimulation*>(world->simulation) : nullptr;
    }

    void BulletCharacterController::AddForce(const Vec3& force)
    {
        const float mass = entity->GetMass();
        if (mass <= 0 || force == Vec3()) return;
        velocity += force / mass;
        forced += force / mass;
        // It goes at once, as when it is moved.
        if (sleeping) Wake();
    }

    void BulletCharacterController::DropForces()
    {
        velocity -= forced;
        forced = Vec3();
        jumpgiven = 0;
    }

    Vec3 BulletCharacterController::GetVelocity() { return velocity; }

    Vec3 BulletCharacterController::GetVelocity(const bool local)
    {
        return local ? Transform::Vector(velocity, nullptr, entity) : velocity;
    }

    void BulletCharacterController::Update()
    {
        CharacterController::Update();
        if (!queries || !GetSimulation()) return;
        if (sleeping)
        {
            // Asleep it shows where it rests, not a blend towards it, from the step after
            // the one that put it to rest: that one blends as any other, or a landing would
            // show two steps' fall at once.
            if (settling)
            {
                prevmatrix = matrix;
                prevrotation = rotation;
                settling = false;
            }
            if (!Stirred())
            {
                Rest();
                return;
            }
            Wake();
        }
        forced = Vec3();
        arrived = velocity;
        carried = airborne ? Vec3() : groundvelocity;
        prevmatrix = matrix;
        prevrotation = rotation;
        const float tall = steppedcrouched ? crouchheight : height;
        // Let up under a ceiling, it stays crouched until it has room to stand.
        crouched = crouchinput || (steppedcrouched && !RoomToStand());
        steppedcrouched = crouched;
        query->setCollisionShape(crouched ? crouching : standing);
        const bool led = navigating && agent;
        const Vec3 feet = Feet();
        Vec3 target = led ? Vec3(agent->position.x - feet.x, 0, agent->position.z - feet.z) * (60 * 0.2f)
                          : Heading(input);
        velocity.y += TakeJump();
        if (airborne)
        {
            groundvelocity = Vec3();
            groundturn = 0;
        }
        target += groundvelocity;
        const bool free = !navigating && !followtarget;
        if (entity->GetMass() <= 0)
        {
            // It stands still, and so does its agent.
            if (free && agent) agent->SetDestination(feet.x, feet.y, feet.z);
            return;
        }
        // It turns with what it stands on.
        heading += groundturn;
        // Knocked along by a body, it holds its ground no harder than it shoves.
        const float grip = knock == Vec3() ? maxacceleration : std::min(maxacceleration, Grip / 60.0f);
        velocity.x = Math::Inc(target.x, velocity.x, grip);
        velocity.z = Math::Inc(target.z, velocity.z, grip);
        // A navigating character turns towards where it goes, 5 degrees a step at most.
        if (navigating && velocity.Length() > 0.01f)
            heading = Math::IncAngle(Math::ATan2(velocity.x, velocity.z), heading, 5);
        const Vec3 fall = world->gravity / 60.0f;
        velocity += fall;
        const bool flying = airborne;
        const Vec3 moving = velocity;
        const float falling = flying ? std::max(0.0f, -velocity.y) : 0.0f;
        // A character found elsewhere than its last step left it was put there.
        if (feet != ended) footed = false;
        airborne = true;
        ground = nullptr;
        intrigger = false;
        pushing = false;
        Vec3 start = feet;
        const Vec3 guide = led ? agent->position : Vec3();
        const bool follows = led && !std::isnan(guide.x) && !std::isnan(guide.y) && !std::isnan(guide.z);
        matrix.t = Vec4(follows ? AfterAgent(feet, guide + fall) : feet + velocity / 60.0f, 1);
        const Vec3 moved = Feet() - feet;
        going = Vec3(moved.x, std::max(moved.y, 0.0f), moved.z) * 60.0f;
        GetAdjacentBodies();
        // On its way up it looks for no ground. The snap onto the ground does not count as
        // travel. It snaps down only from the ground, which so holds it going down stairs
        // and ramps: in the air its fall brings it down, and a fall ends at its own speed. A
        // walker led by its agent comes down as far as the agent's height finds the ground.
        // A walker's move takes it half-way down to a step's fall under its agent, a sixth
        // of a metre below the tread it stands on, and farther where the mesh lies below
        // the tread: it steps up as far over where it stood as one walking by input does,
        // or, slow on stairs of high risers, it would never reach the next tread. Put into a
        // body that may move, it steps up onto nothing while it parts from it but back to
        // where its step's fall began: put into a column of two crates half a metre high, it
        // was lifted onto the lower one and the next step onto the top of the column.
        // What it stood on went up or down meanwhile: a lift raised faster than a step's
        // height in a step, past 31 m/s, came up out of its reach and it fell through, and
        // one lowered faster than 6 m/s left it in the air.
        const float rise = std::max(carried.y, 0.0f) / 60.0f, sink = std::max(-carried.y, 0.0f) / 60.0f;
        probed = velocity.y <= 0;
        probedepth = flying && !follows ? 0.0f : GroundDepth + sink;
        const float drawn = follows ? std::max(feet.y - Feet().y, 0.0f) : 0.0f;
        parting = ((placed || parting || PlacedAround()) && InMovable(placed || parting)) || PartsFromMovable();
        const float fell = std::max(feet.y - Feet().y, 0.0f);
        const bool found = probed && AlignToGround(parting ? FeetMargin + fell : stepheight * 1.05f + drawn + rise);
        if (found) start.y = Feet().y;
        travel = (Feet() - start) * 60.0f;
        risen = std::max(0.0f, Feet().y + GetHeight() - feet.y - tall - carrying);
        lowercorrection = uppercorrection = Vec3();
        knock = Vec3();
        pushout.Clear();
        nearby = Vec3(moved.x, 0, moved.z).Length() + NearMargin;
        characterpush = 0;
        UpdateCollision();
        carrying = Head().y / 60.0f;
        placed = false;
        // On the ground, what presses from above never pushes the character into it; where
        // it presses deeper than where the character stood, the character does not fit.
        // Landing from a jump, it stood last where it took off.
        const Vec3 stood = flying && footed ? footing : feet;
        if (!airborne && lowercorrection.y < 0 && Wedged(stood))
            start = StepBack(feet, moved.y, stood);
        else
        {
            if (!airborne) lowercorrection.y = 0;
            const Vec3 before = Feet();
            GetOut(lowercorrection + uppercorrection);
            if (!airborne && !KeepsGround(before, stood, Feet().y > feet.y + Lifted, found))
                start.y = Refuse(feet.y + moved.y, feet.y);
        }
        velocity = (Feet() - start) * 60.0f * 0.985f;
        // Landing or stepping up never launches the character, and being pushed out of a
        // body that moved into it never flings it: it leaves no faster than it went, or
        // than another character pushed it.
        if (!airborne) velocity.y = std::min(velocity.y, 0.0f);
        LimitSpeed(moved);
        velocity += knock;
        SqueezeOut(feet);
        if (flying && !airborne) Land(moving);
        BearDown(falling);
        // A walker held back keeps its agent with it: the crowd steers from where it is,
        // and keeps the others from walking into it.
        if (follows) agent->KeepWithin(Feet(), Pace());
        KeepBed();
        if (!airborne)
        {
            footing = Feet();
            footed = true;
        }
        ended = Feet();
        // It rests only on still ground, and not where a trigger would stop hearing it, nor
        // while it holds up a body, which would fall through it while it rests, nor while it
        // parts from a body it was put into or one passes down through it, nor at a step that
        // moved it, though not by its
        // speed: put into stairs, the snap onto the tread its feet were in, or the way out of
        // the steps over them, left its toes in a step's riser, where it rested for good,
        // though the next step's probe lifts it onto that step.
        settling = free && !airborne && !intrigger && !pushing && insides.empty() && passing.empty() &&
                   velocity.Length() < RestSpeed &&
                   input == Vec3() && Still(ground) && (Feet() - feet).Length() <= Lifted;
        if (settling) Sleep();
        adjacent.clear();
        // The crowd keeps the agent with a character that walks by input.
        if (agent && free)
        {
            const Vec3 p = Feet();
            agent->SetDestination(p.x, p.y, p.z);
        }
        rotation = Quat(Vec3(0, heading, 0));
    }

    // Where the step took it the character does not fit: it goes back over where the step
    // began, keeping only its fall, onto the ground there. One set down sunk in the floor
    // is so lifted out of it, though the floor's ceiling presses on it deeper than where
    // it was set down, for it never stood elsewhere. A jump that would land nowhere its
    // head fits as well as where it took off, over stairs or a ramp under a slab, lands
    // back there. Gives where the character starts the step from, for its velocity.
    Vec3 BulletCharacterController::StepBack(const Vec3& from, const float fall, const Vec3& stood)
    {
        Vec3 start = from;
        if (Settle(from + Vec3(0, fall, 0))) start = Feet();
        if (stood != from && Wedged(stood))
        {
            Settle(stood);
            start = Feet();
        }
        return start;
    }

    bool BulletCharacterController::PushedAcross(const Vec3& before) const
    {
        const Vec3 p = Feet();
        return Vec3(p.x - before.x, 0, p.z - before.z).Length() > Aside;
    }

    // The ground was found before the collision pass. Raised onto a step, by the probe or
    // by a face it may stand on, the character keeps it only where nothing presses it from
    // above deeper than where it stood; pushed across the floor by a body, as back off a
    // ledge by the face of a slab over it that leaves no room for its head, only while the
    // ground is under its feet where the push left it: the point the probe found still
    // well inside its rim, or else ground the probe finds again there.
    bool BulletCharacterController::KeepsGround(const Vec3& before, const Vec3& stood, const bool raised,
                                                const bool found)
    {
        if (raised && Wedged(stood)) return false;
        if (!pushout.Bodies() || !PushedAcross(before)) return true;
        const Vec3 p = Feet(), under = groundpick.position;
        const float within = radius - RimWidth;
        if (found && (under.x - p.x) * (under.x - p.x) + (under.z - p.z) * (under.z - p.z) < within * within)
            return true;
        return AlignToGround(FeetMargin);
    }

    // Without the ground, the character stays at the height its own move took it to, in
    // the air, where the push left it, and comes down onto ground there no higher than its
    // feet if the probe finds any: the ledge it may not stand on does not lift it again,
    // and it falls on as it fell. Gives the height its step starts from, for its velocity.
    float BulletCharacterController::Refuse(const float own, const float began)
    {
        const Vec3 p = Feet();
        matrix.t = Vec4(p.x, own, p.z, 1);
        airborne = true;
        ground = nullptr;
        return probed && AlignToGround(FeetMargin) ? Feet().y : began;
    }

    bool BulletCharacterController::Settle(const Vec3& feet)
    {
        matrix.t = Vec4(feet, 1);
        airborne = true;
        ground = nullptr;
        return AlignToGround();
    }

    // Half-way to the agent, no faster across the floor than the walker's top speed: the
    // agent walks on through what the mesh does not know (a wall, a door shut, a platform
    // low over the floor) while the walker is held back, and the walker would close the
    // gap in one snap, its middle past a wall's and out at the far side.
    Vec3 BulletCharacterController::AfterAgent(const Vec3& feet, const Vec3& guide) const
    {
        Vec3 to = (feet + guide) * 0.5f;
        const Vec3 across(to.x - feet.x, 0, to.z - feet.z);
        const float length = across.Length(), most = Pace();
        if (length <= most) return to;
        const Vec3 along = across * (most / length);
        return Vec3(feet.x + along.x, to.y, feet.z + along.z);
    }

    float BulletCharacterController::Pace() const { return std::max(agent->parameters.maxSpeed, 0.0f) / 60.0f; }

    // Kept from step to step, and taken again only when the ground is another: a
    // character put to rest between steps (a refused destination) rests on it.
    void BulletCharacterController::KeepBed()
    {
        if (airborne)
        {
            bed = nullptr;
            bedlife.reset();
        }
        else if (ground != bed || bedlife.expired())
        {
            bed = ground;
            bedlife = ground->Life();
        }
    }

    // Off the ground, or in a trigger that must go on hearing it, it is never at rest. One
    // held crouched against its input stands up as soon as there is room, however the
    // ceiling went: released or stripped of its shape, nothing is left to be seen moving,
    // so it watches what held it down and looks again once any of that changes.
    bool BulletCharacterController::Stirred()
    {
        if (intrigger || bedlife.expired() || !Still(bed)) return true;
        if (steppedcrouched && !crouchinput && PressersStirred() && RoomToStand()) return true;
        const Vec3 p = Feet();
        Disturbances disturbances(*this);
        GetSimulation()->dynamics->getBroadphase()->aabbTest(
            btVector3(p.x - radius, p.y - GroundDepth, p.z - radius),
            btVector3(p.x + radius, p.y + GetHeight(), p.z + radius), disturbances);
        return disturbances.stirred;
    }

    // A body freed this frame stays in Bullet's world until the next pull, without entity.
    bool BulletCharacterController::Stirs(const btCollisionObject* object)
    {
        const BulletBody* const body = BodyOf(object);
        const Entity* const other = body ? body->entity : nullptr;
        if (!other || other->physicsmode != Entity::RigidBodyPhysics) return false;
        return ResponseTo(*body) != Collision::None && Moves(*body);
    }

    int BulletCharacterController::ResponseTo(const BulletBody& body) const
    {
        return entity->physicsdriver->GetCollisionResponse(body.collisiontype, entity->GetCollisionType());
    }

    bool BulletCharacterController::Moves(const BulletBody& body)
    {
        if (body.lastchangedstep == GetSimulation()->stepcounter) return true;
        if (!body.rigid) return false;
        const Vec3 p = Feet();
        const btVector3 middle(p.x, p.y + GetHeight() / 2, p.z);
        return body.rigid->getVelocityInLocalPoint(middle - body.rigid->getCenterOfMassPosition()).length() > RestSpeed;
    }

    // Ground that left rigid-body mode, or its world, is no ground; a character is still while
    // it rests.
    bool BulletCharacterController::Still(const Entity* under)
    {
        if (under->physicsmode == Entity::CharacterPhysics)
            return under->charactercontroller && under->charactercontroller->sleeping;
        const BulletBody* const body = static_cast<const BulletBody*>(under->body);
        return under->physicsmode == Entity::RigidBodyPhysics && body && !Moves(*body);
    }

    // Another character's top is ground as a crate's of its size is: where the cylinders
    // overlap across the floor, and where that character bears this one, as it bears a crate
    // on its head. Put on another's head, a character went down into it while the two parted,
    // half a metre deep.
    Entity* BulletCharacterController::HeadUnder(const float high, const float low, float& top) const
    {
        const Vec3 p = Feet();
        const float weight = entity->GetMass() * world->gravity.Length();
        Entity* under = nullptr;
        for (CharacterController* const other : world->charactercontrollers)
        {
            Entity* const e = other->entity;
            if (!e || e == entity || e->physicsmode != Entity::CharacterPhysics) continue;
            const Vec3 q = other->matrix.GetTranslation();
            const float reach = radius + other->radius, y = q.y + other->GetHeight();
            const float dx = p.x - q.x, dz = p.z - q.z;
            if (dx * dx + dz * dz >= reach * reach || y < low || y > high || (under && y <= top)) continue;
            if ((e->GetMass() > 0 && weight > e->GetMass() * HeadHold) ||
                entity->physicsdriver->GetCollisionResponse(entity->GetCollisionType(), e->GetCollisionType()) !=
                    Collision::Collide)
                continue;
            under = e;
            top = y;
        }
        return under;
    }

    float BulletCharacterController::Pressure(btCylinderShape* part, const Vec3& base, const bool holding)
    {
        contacts.clear();
        PlaceQuery(part, base);
        ProbedContacts found(*this, contacts);
        queries->contactTest(query, found);
        float deepest = 0;
        for (const Contact& c : contacts)
        {
            const bool lifted = holding && c.body && Known::Among(held, c.body->entity);
            if (Overhead(c.face) && !lifted) deepest = std::max(deepest, -c.face.y * c.depth);
        }
        return deepest;
    }

    // What it holds up on its head goes up with its head, where there is room for it up
    // there: a crate on the head no longer keeps it crouched for good.
    bool BulletCharacterController::RoomToStand()
    {
        Pressure(standingtop, Feet() + Vec3(0, crouchheight, 0), false);
        bool room = true;
        const BulletBody* raised = nullptr;
        pressers.clear();
        pressersknown = true;
        for (const Contact& c : contacts)
        {
            // A body freed this frame stays in Bullet's world until the next pull.
            Entity* const over = c.body ? c.body->entity : nullptr;
            // Bullet's way out of a small crate deep in the cylinder may lead down or aside.
            const bool load = over && Known::Among(held, over);
            if (!load && !Overhead(c.face)) continue;
            if (load && (c.body == raised || Raisable(*c.body)))
            {
                raised = c.body;
                continue;
            }
            room = false;
            pressersknown = pressersknown && over;
            const auto same = [over](const Known& p) { return p.entity == over; };
            if (over && std::none_of(pressers.begin(), pressers.end(), same)) pressers.push_back({over, over->Life()});
        }
        return room;
    }

    // Raised by what standing up adds to the character, the body overlaps no static body
    // it collides with.
    bool BulletCharacterController::Raisable(const BulletBody& body)
    {
        if (!body.rigid) return false;
        btCollisionObject raised;
        raised.setCollisionShape(body.rigid->getCollisionShape());
        btTransform place = body.rigid->getWorldTransform();
        place.getOrigin() += btVector3(0, height - crouchheight, 0);
        raised.setWorldTransform(place);
        FirstMet over(&raised, Beyond, [&body](const btCollisionObject* object) {
            const BulletBody* const other = BodyOf(object);
            return object != body.rigid && object->isStaticObject() && other && other->entity &&
                   other->entity->physicsdriver->GetCollisionResponse(body.collisiontype, other->collisiontype) ==
                       Collision::Collide;
        });
        queries->contactTest(&raised, over);
        return !over.met;
    }

    // Known by their lives: one freed may leave its block to another entity at once.
    bool BulletCharacterController::PressersStirred()
    {
        if (!pressersknown) return true;
        for (const Known& p : pressers)
        {
            if (p.life.expired()) return true;
            const BulletBody* const body = static_cast<const BulletBody*>(p.entity->body);
            if (p.entity->physicsmode != Entity::RigidBodyPhysics || !body || ResponseTo(*body) == Collision::None ||
                Moves(*body))
                return true;
        }
        return false;
    }

    // A character already pressed where it stood may walk on as long as it is pressed no
    // deeper: out from under a ceiling it was put under, or from under a crate.
    bool BulletCharacterController::Wedged(const Vec3& stood)
    {
        btCylinderShape* const rest = crouched ? crouchingrest : standingrest;
        const Vec3 above(0, stepheight + FeetMargin, 0);
        // Nothing pressing where it is now, nothing presses deeper; that spares a query.
        const float now = Pressure(rest, Feet() + above, true);
        return now > PressureNoise && now > Pressure(rest, stood + above, true) + PressureNoise;
    }

    void BulletCharacterController::LimitSpeed(const Vec3& moved)
    {
        const float limit = std::max(Vec3(moved.x, 0, moved.z).Length(), characterpush) * 60.0f * 0.985f;
        const float speed = Vec3(velocity.x, 0, velocity.z).Length();
        if (speed <= limit) return;
        velocity.x *= limit / speed;
        velocity.z *= limit / speed;
    }

    void BulletCharacterController::GetAdjacentBodies()
    {
        const Vec3 p = Feet();
        for (CharacterController* const other : world->charactercontrollers)
        {
            Entity* const e = other->entity;
            if (!e || e == entity || e->physicsmode != Entity::CharacterPhysics) continue;
            // Nothing moves either character sideways before the collision pass, so one
            // out of reach now cannot touch this one there: the pass is spared the pair.
            const float dx = p.x - other->matrix.t.x, dz = p.z - other->matrix.t.z;
            const float reach = (radius + other->radius) * 1.001f + 0.001f;
            if (dx * dx + dz * dz < reach * reach) adjacent.push_back(e);
        }
        const btVector3 low(p.x - radius - 1, p.y - 1, p.z - radius - 1);
        const btVector3 high(p.x + radius + 1, p.y + height + 1, p.z + radius + 1);
        Candidates candidates(adjacent);
        GetSimulation()->dynamics->getBroadphase()->aabbTest(low, high, candidates);
    }

    Vec3 BulletCharacterController::HalfExtents() const
    {
        return BulletConvert::Vector((crouchinput || crouched ? crouching : standing)->getHalfExtentsWithMargin());
    }

    Vec3 BulletCharacterController::Stride() const
    {
        if (entity->GetMass() <= 0) return Vec3();
        if (navigating && agent)
        {
            // The crowd has moved the agent for the step by now.
            const Vec3 guide = agent->position;
            if (std::isnan(guide.x) || std::isnan(guide.y) || std::isnan(guide.z)) return velocity;
            return (AfterAgent(Feet(), guide + world->gravity / 60.0f) - Feet()) * 60.0f;
        }
        const Vec3 target = Heading(input) + (airborne ? Vec3() : groundvelocity);
        Vec3 stride(Math::Inc(target.x, velocity.x, maxacceleration), velocity.y,
                    Math::Inc(target.z, velocity.z, maxacceleration));
        const float jump = NextJump();
        stride.y += jump;
        if (airborne || jump > 0) stride.y += world->gravity.y / 60.0f;
        return stride;
    }

    bool BulletCharacterController::Probes(const btCollisionObject* object) const
    {
        const BulletBody* const body = BodyOf(object);
        if (!body || body == entity->body || !body->entity) return false;
        const int response =
            entity->physicsdriver->GetCollisionResponse(entity->GetCollisionType(), body->entity->GetCollisionType());
        return response == Collision::Collide;
    }

    bool BulletCharacterController::AlignToGround() { return AlignToGround(stepheight * 1.05f); }

    bool BulletCharacterController::AlignToGround(const float reach)
    {
        const Vec3 p = Feet();
        const float high = p.y + reach, low = p.y - probedepth;
        const bool found = PickGroundConvex(Vec3(p.x, high, p.z), Vec3(p.x, low, p.z), groundpick);
        float top = 0;
        Entity* const head = HeadUnder(high, low, top);
        if (head && (!found || top >= groundpick.position.y))
        {
            groundpick.entity = head;
            groundpick.position = Vec3(p.x, top, p.z);
            groundpick.normal = Vec3(0, 1, 0);
        }
        else if (!found)
        {
            return false;
        }
        matrix.t.y = groundpick.position.y;
        airborne = false;
        ground = groundpick.entity;
        velocity.y = std::max(velocity.y, 0.0f);
        Ride(*groundpick.entity, groundpick.position.y);
        return true;
    }

    bool BulletCharacterController::PickGroundConvex(const Vec3& from, const Vec3& to, PickInfo& pick)
    {
        groundhitcount = 0;
        btCylinderShape* const cylinder = crouched ? crouching : standing;
        SweepHits hits(*this, from, to);
        GetSimulation()->dynamics->convexSweepTest(cylinder, Standing(*cylinder, from), Standing(*cylinder, to), hits);
        return ProcessCollisions(from, to, pick);
    }

    bool BulletCharacterController::PickGround(const Vec3& from, const Vec3& to, PickInfo& pick)
    {
        groundhitcount = 0;
        const Vec3 offsets[] = {Vec3(), Vec3(radius, 0, 0), Vec3(0, 0, radius), Vec3(-radius, 0, 0), Vec3(0, 0, -radius)};
        for (const Vec3& offset : offsets)
        {
            RayHits hits(*this, from, to);
            GetSimulation()->dynamics->rayTest(BulletConvert::Vector(from + offset), BulletConvert::Vector(to + offset),
                                               hits);
        }
        return ProcessCollisions(from, to, pick);
    }

    void BulletCharacterController::KeepNearestHit(const GroundHit& hit)
    {
        if (groundhitcount < MaxGroundHits)
        {
            groundhits[groundhitcount++] = hit;
            return;
        }
        GroundHit* const farthest =
            std::max_element(groundhits, groundhits + groundhitcount,
                             [](const GroundHit& a, const GroundHit& b) { return a.fraction < b.fraction; });
        if (hit.fraction < farthest->fraction) *farthest = hit;
    }

    bool BulletCharacterController::Standable(const GroundHit& hit, const Vec3& from, const Vec3& to) const
    {
        const float y = hit.point.y;
        if (!BodyOf(hit.object) || y < to.y || y > from.y || hit.normal.y <= 0) return false;
        const BulletBody& body = *BodyOf(hit.object);
        return 90 - Math::ASin(std::min(1.0f, hit.normal.y)) <= maxslope && !Onrushing(body, hit.point) &&
               !Known::Among(passing, body.entity) && !Known::Among(insides, body.entity);
    }

    // A body that comes at the character across the floor, more than it rises or falls, and
    // closes on it, is no ground to step onto but a body that meets it, its feet as the rest:
    // it pushes the character out and knocks it along as a body of its mass, as it knocks a
    // crate. A ball rolling into the feet lifted the character onto its shoulder half a
    // metre in one step, and one that got under its middle carried it standing on it. What
    // the character stood on at its latest step it rides, one that goes its way as fast it
    // lands back on, and a body it was put into it parts from.
    bool BulletCharacterController::Onrushing(const BulletBody& body, const Vec3& point) const
    {
        if (!body.rigid || body.rigid->getInvMass() <= 0 || (body.entity == bed && !bedlife.expired()) ||
            Known::Among(wereinside, body.entity))
            return false;
        const Vec3 p = Feet();
        Vec3 in(p.x - point.x, 0, p.z - point.z);
        if (in == Vec3()) return false;
        in = in.Normalize();
        const Vec3 coming = BulletConvert::Vector(body.rigid->getLinearVelocity());
        const float across = coming.Dot(in);
        return across > Knocking && across - velocity.Dot(in) > Knocking && across > std::fabs(coming.y);
    }

    // A static body the script moves on came into the character this step, its front
    // behind the character where it started the step: Bullet's shortest way out leads back
    // through it once the step carried it past the character's middle, and a wall 0.2 m
    // thick driven at 30 m/s went through. Such a way leads out of the face it came in by,
    // across the floor, as far as that face is. A body that reached over the character
    // already, a platform passing over a head, is left as it is.
    void BulletCharacterController::FromBehind(const BulletBody& body, Contact& c)
    {
        if (c.depth <= 0 || Underfoot(c) || PointVelocity(body, c.point).Dot(c.normal) >= 0) return;
        const btRigidBody& rigid = *body.rigid;
        btVector3 going = rigid.getLinearVelocity();
        going.setY(0);
        const btScalar move = going.length() * Simulation::StepSeconds;
        if (move <= RestSpeed) return;
        going.normalize();
        btVector3 low, high;
        rigid.getCollisionShape()->getAabb(rigid.getWorldTransform(), low, high);
        const btScalar front = btMax(low.x() * going.x(), high.x() * going.x()) + btMax(low.z() * going.z(), high.z() * going.z());
        const Vec3 p = Feet();
        if (front - move > p.x * going.x() + p.z * going.z() - radius + FromBehindSlack) return;
        Vec3 way(-c.normal.x, 0, -c.normal.z);
        if (way.Length() <= RestSpeed) return;
        way = way.Normalize();
        Vec3 point;
        const float depth = Back(*body.rigid, way, point, Feet());
        if (depth <= 0) return;
        c.point = point;
        c.normal = c.face = way;
        c.depth = depth;
        c.slope = 90;
        c.stands = false;
    }

    // The highest walkable hit between the two ends; its normal stays out of the ground.
    bool BulletCharacterController::ProcessCollisions(const Vec3& from, const Vec3& to, PickInfo& pick)
    {
        const GroundHit* ground = nullptr;
        for (int n = 0; n < groundhitcount; ++n)
        {
            const GroundHit& hit = groundhits[n];
            if (Standable(hit, from, to) && (!ground || hit.point.y > ground->point.y)) ground = &hit;
        }
        if (!ground) return false;
        pick.entity = BodyOf(ground->object)->entity;
        pick.position = ground->point;
        pick.normal = ground->normal;
        return true;
    }

    void BulletCharacterController::UpdateCollision()
    {
        squeeze = Vec3();
        wereinside.swap(insides);
        insides.clear();
        passed.swap(passing);
        passing.clear();
        came.swap(coming);
        coming.clear();
        wereheld.swap(held);
        held.clear();
        touched.swap(touching);
        touching.clear();
        asked.swap(asking);
        asking.clear();
        leftstill = false;
        for (Entity* const other : adjacent)
        {
            if (other->physicsmode == Entity::RigidBodyPhysics)
                CollideWithBody(other);
            else if (other->charactercontroller)
                CollideWithCharacter(other);
        }
    }

    void BulletCharacterController::PlaceQuery(btCylinderShape* shape, const Vec3& base)
    {
        query->setCollisionShape(shape);
        query->setWorldTransform(Standing(*shape, base));
    }

    void BulletCharacterController::GatherContacts(btCollisionWorld& pairs, const btCollisionObject* other,
                                                   btCylinderShape* part, const float bottom, const bool isfeet,
                                                   const float reach)
    {
        PlaceQuery(part, Feet() + Vec3(0, bottom, 0));
        PairContacts found(*this, contacts, isfeet, reach);
        pairs.contactPairTest(query, const_cast<btCollisionObject*>(other), found);
    }

    void BulletCharacterController::GatherBody(btCollisionWorld& pairs, const btCollisionObject* other,
                                               const bool withfeet, const float reach)
    {
        contacts.clear();
        if (withfeet) GatherContacts(pairs, other, feet, 0, true, 0);
        GatherContacts(pairs, other, crouched ? crouchingrest : standingrest, stepheight + FeetMargin, false, reach);
        query->setCollisionShape(crouched ? crouching : standing);
    }

    void BulletCharacterController::CollideWithBody(Entity* other)
    {
        BulletBody* const body = static_cast<BulletBody*>(other->body);
        if (!body || !body->rigid) return;
        const int response = ResponseTo(*body);
        if (response == Collision::None) return;
        // A body the character shoves meets it as bodies meet each other, every contact
        // pushing it; any other only pushes the character out, by its deepest points, and
        // is seen a little way off as well, where a push out of another could take it.
        const bool shoves = response == Collision::Collide && other->GetMass() > 0;
        btCollisionWorld& pairs = shoves ? *GetSimulation()->dynamics : *queries;
        GatherBody(pairs, body->rigid, true, response == Collision::Collide && !shoves ? nearby : 0);
        if (response == Collision::Trigger && !contacts.empty())
        {
            intrigger = true;
            GetSimulation()->RecordCollision(entity->body, body, Vec3(), Vec3(), 0);
        }
        const Vec3 p = Feet();
        const Vec3 centre(p.x, p.y + height / 2, p.z);
        // What came down through the character, while it overlaps it still, is no ground to
        // be lifted onto; what came down on it and stopped there, it leaves as a body it was
        // put into.
        const auto touches = [](const Contact& c) { return c.depth > 0; };
        const bool through = Known::Among(passed, other) && std::any_of(contacts.begin(), contacts.end(), touches);
        if (through) passing.push_back({other, other->Life()});
        for (Contact& contact : contacts)
        {
            Orient(centre, contact);
            if (!shoves && body->gliding) FromBehind(*body, contact);
            if ((contact.stands || contact.feet) && Onrushing(*body, contact.point)) contact.stands = contact.feet = false;
            if (through || (parting && shoves && contact.feet)) contact.stands = false;
        }
        const bool stopped = through && body->rigid->getLinearVelocity().y() >= -RestSpeed && Deep();
        if (response == Collision::Collide && ((Known::Among(wereinside, other) && (shoves || Deep())) || stopped ||
                                               Embedded(*body, shoves) || (!shoves && PutIntoStatic(*body))))
            LeaveAcross(other, *body, shoves || through);
        hold = Hold::None;
        const bool leaving = shoves && Shove(*body);
        // Nothing holds up a static body moved at every step, a lift or a gate: where it
        // comes down on the character it overpowers it.
        if (!shoves && body->gliding && Descends(*body)) hold = Hold::Overpowered;
        for (const Contact& contact : contacts)
        {
            if (contact.depth > 0)
                TakeContact(other, body, response, leaving, contact);
            else
                pushout.AddGap(Across(contact));
        }
        SqueezeFrom(*body, through);
        if (hold == Hold::Held && Pressing()) held.push_back({other, other->Life()});
        if (shoves && contacts.empty()) Accompany(*body);
    }

    // A body the character shoved across the floor at its step before and now touches
    // without being inside it, as a crate it walks into goes along at its walk, is held at
    // its walk against what its contacts take from it in Bullet's step, as a wall going the
    // character's way holds it in Bullet's solver while they touch: it comes no nearer than
    // the gap between them lets it in a step. Only shoved when the character came into it,
    // such a crate went along one step in three, at a third of the walk.
    void BulletCharacterController::Accompany(BulletBody& body)
    {
        const auto shoved = [&body](const Asked& a) { return !a.body.life.expired() && a.body.entity == body.entity; };
        if (std::none_of(asked.begin(), asked.end(), shoved)) return;
        GatherBody(*queries, body.rigid, false, nearby);
        const Contact* nearest = nullptr;
        for (const Contact& c : contacts)
            if (!nearest || c.depth > nearest->depth) nearest = &c;
        const Vec3 in = nearest ? Vec3(-nearest->normal.x, 0, -nearest->normal.z) : Vec3();
        if (in == Vec3() || body.rigid->getInvMass() <= 0)
        {
            contacts.clear();
            return;
        }
        // On the line through its centre, as a crate going as fast as the walk is pushed:
        // Bullet's nearest points lie anywhere on the face, and pushed there it rocks.
        const Vec3 way = in.Normalize(), centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition());
        const Vec3 at = centre + way * (nearest->point - centre).Dot(way);
        contacts.clear();
        const Vec3 coming = body.Coming(at);
        float taken = -1;
        const float drag = Dragged(body, way, taken);
        const float gap = (coming - going).Dot(way);
        if (Comes(body, way, coming)) return;
        Ask(body, way, taken);
        if (gap - drag >= 0) return;
        const float push = std::min(-gap * 60.0f * body.MassAt(at, way) + drag * 60.0f / body.rigid->getInvMass(),
                                    entity->GetMass() * 10.0f);
        body.Touch(way * push, at);
        asking.back().speed = body.Coming(centre).Dot(way);
    }

    // A walkable face it would rise onto above the height of a step, standing on the ground;
    // or, where the character or a body that may move was put where they are now, the body
    // reaching farther into it than their steps came: the character was put inside the body.
    // What presses on it from above, sunk in or coming down, holds it down or squeezes it out
    // from under it instead.
    bool BulletCharacterController::Embedded(const BulletBody& body, const bool moves) const
    {
        const auto above = [this](const Contact& c) { return c.depth > 0 && !Underfoot(c) && Overhead(c.face); };
        if (std::any_of(contacts.begin(), contacts.end(), above)) return false;
        const float top = Feet().y + stepheight + FeetMargin;
        const bool put = moves && (placed || body.lastplacedstep == GetSimulation()->stepcounter);
        const float step = Vec3(going.x, 0, going.z).Length() / 60.0f + PutInto;
        for (const Contact& c : contacts)
        {
            if (c.depth <= 0 || Underfoot(c)) continue;
            if (!airborne && c.stands && !c.feet && c.point.y > top) return true;
            if (put && Across(c).Length() > step + PointVelocity(body, c.point).Length() / 60.0f) return true;
        }
        return false;
    }

    Vec3 BulletCharacterController::PointVelocity(const BulletBody& body, const Vec3& point)
    {
        const btRigidBody& rigid = *body.rigid;
        return BulletConvert::Vector(rigid.getVelocityInLocalPoint(BulletConvert::Vector(point) - rigid.getCenterOfMassPosition()));
    }

    // Bullet's way out of a body the character is deep inside may lead up over it or down
    // through the floor: it leaves across the floor instead. Out of a body that may move it
    // parts at its own walk, or at a slow walk while it stands or walks back in, or as fast
    // as the body comes, the body giving way as another character does; a wall puts it out
    // at once.
    void BulletCharacterController::LeaveAcross(Entity* other, const BulletBody& body, const bool gives)
    {
        const auto in = [this](const Contact& c) { return c.depth > 0 && !Underfoot(c); };
        Contact out = {Vec3(), Vec3(), Vec3(), 0, false, false, &body, 90, false};
        // Inside a mesh, it may touch none of its faces: the way out tells.
        bool found = (!gives && body.rigid->getCollisionShape()->isConcave()) ||
                     std::any_of(contacts.begin(), contacts.end(), in);
        // Out of static bodies, one way in a step: the way out of one goes on out of those it
        // leads into (see WayAcross), and two ways, each out of all, would push it past both.
        if (found && !gives && leftstill)
        {
            out = stillway;
            out.body = &body;
        }
        else
        {
            found = found && WayAcross(*body.rigid, out);
            if (found && !gives)
            {
                stillway = out;
                leftstill = true;
            }
        }
        contacts.clear();
        if (!found) return;
        if (gives) out.depth = std::min(out.depth, PartingStep(body, out.normal, out.point));
        // A mesh's contacts do not tell, at the next step, that the character is still in it.
        if (gives || body.rigid->getCollisionShape()->isConcave()) insides.push_back({other, other->Life()});
        contacts.push_back(out);
    }

    // How far a step parts the character along the way from a body that may move, met at
    // the point: at its own walk, or at a slow walk while it stands or walks back in, or as
    // fast as the body comes.
    float BulletCharacterController::PartingStep(const BulletBody& body, const Vec3& way, const Vec3& point) const
    {
        const float own = Vec3(going.x, 0, going.z).Dot(way) / 60.0f;
        return std::max(0.0f, std::max(PartingPace / 60.0f - own, PointVelocity(body, point).Length() / 60.0f));
    }

    // The shortest of eight ways, each found by sweeping the cylinder over the feet back in
    // from outside the body; the first looks away from the body's middle, or behind the
    // character at it. A way goes on out of the static bodies it leads into; one that leads
    // into a static body still, as into the wall a crate stands against, is taken only where
    // every way does: the wall would push the character back into the crate, and it stayed
    // inside it for good.
    bool BulletCharacterController::WayAcross(const btCollisionObject& object, Contact& out)
    {
        btVector3 low, high;
        object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
        const Vec3 base = Feet(), middle = BulletConvert::Vector((low + high) * 0.5f);
        Vec3 away(base.x - middle.x, 0, base.z - middle.z);
        away = away.Length() > RestSpeed ? away.Normalize() : -Heading(Vec3(0, 0, 1));
        // The middle of a mesh's box tells nothing of the solid the character is in: it looks
        // first out through the nearest face it is behind, or else Bullet's way out of the
        // deepest face it meets, along the floor.
        if (object.getCollisionShape()->isConcave()) away = FaceWay(object, base, away);
        bool clear = false;
        const auto look = [&](const Vec3& way) {
            Vec3 point;
            float depth = Leave(object, way, point, base, Span(object));
            if (depth <= 0) return;
            // Out of one static body into another, as out of one of two walls meeting at a
            // corner into the other, it goes on through that one as well, a few at most: each
            // pushed it out into the other, and it stayed in the corner.
            const btCollisionObject* in = Within(object, base + way * depth);
            for (int n = 0; in && n < Looks; ++n)
            {
                Vec3 beyond;
                const float more = Leave(*in, way, beyond, base + way * depth, Span(*in));
                if (more <= 0) break;
                depth += more;
                in = Within(object, base + way * depth);
            }
            const bool free = !in;
            if ((clear && !free) || (out.depth > 0 && free == clear && depth >= out.depth - Beyond)) return;
            clear = free;
            out.point = point;
            out.normal = out.face = way;
            out.depth = depth;
        };
        const auto turned = [](const Vec3& way, const float angle) {
            const float c = Math::Cos(angle), s = Math::Sin(angle);
            return Vec3(way.x * c - way.z * s, 0, way.x * s + way.z * c);
        };
        for (int n = 0; n < 8; ++n) look(turned(away, n * 45.0f));
        // The shortest way lies between two of the eight, as straight out of the face of a box
        // the character stands in off its middle: it looks half as far to each side of the
        // best found, and again, to a degree or so. Out of a ledge 0.3 m off its middle it
        // went 0.5 m aside as well.
        for (float angle = 22.5f; angle > 1 && out.depth > 0; angle /= 2)
        {
            const Vec3 best = out.normal;
            look(turned(best, angle));
            look(turned(best, -angle));
        }
        return out.depth > 0;
    }

    // The static body, other than the one it leaves, that the cylinder over the feet is
    // inside, standing at the point; none when it is in none.
    const btCollisionObject* BulletCharacterController::Within(const btCollisionObject& leaving, const Vec3& feet)
    {
        const Vec3 at = Feet();
        matrix.t = Vec4(feet, 1);
        btCylinderShape* const rest = crouched ? crouchingrest : standingrest;
        PlaceQuery(rest, feet + Vec3(0, stepheight + FeetMargin, 0));
        FirstMet walls(query, Beyond, [this, &leaving](const btCollisionObject* object) {
            return object != &leaving && object->isStaticObject() && Probes(object);
        });
        queries->contactTest(query, walls);
        query->setCollisionShape(crouched ? crouching : standing);
        matrix.t = Vec4(at, 1);
        return walls.met;
    }

    // Bullet's way out of the body met: the push of its deepest contact.
    Vec3 BulletCharacterController::Out() const
    {
        const Contact* deepest = nullptr;
        for (const Contact& c : contacts)
            if (c.depth > 0 && !Underfoot(c) && (!deepest || c.depth > deepest->depth)) deepest = &c;
        return deepest ? deepest->normal * deepest->depth : Vec3();
    }

    // The cylinder, where the character stands, is inside a body that may move, farther than
    // a body's step could have taken it: over the feet, where it was put there; once parting,
    // anywhere, for the feet part from the lower crate of a column once out of the upper.
    bool BulletCharacterController::InMovable(const bool any)
    {
        const int step = GetSimulation()->stepcounter;
        FirstMet movables(query, PutInto, [this, any, step](const btCollisionObject* object) {
            return !object->isStaticObject() && Probes(object) && (any || BodyOf(object)->lastplacedstep == step);
        });
        PlaceQuery(crouched ? crouchingrest : standingrest, Feet() + Vec3(0, stepheight + FeetMargin, 0));
        queries->contactTest(query, movables);
        if (parting && !movables.met)
        {
            PlaceQuery(feet, Feet());
            queries->contactTest(query, movables);
        }
        query->setCollisionShape(crouched ? crouching : standing);
        return movables.met != nullptr;
    }

    // A crate or a column of crates made, or put, where the character stands was put into it
    // as much as the character put into them: made with it in a frame, before Bullet had them,
    // the character was lifted onto the lower crate and the next step onto the column's top.
    bool BulletCharacterController::PlacedAround() const
    {
        const int step = GetSimulation()->stepcounter;
        const auto placed = [step](const Entity* other) {
            const BulletBody* const body = Movable(const_cast<Entity*>(other));
            return body && body->lastplacedstep == step;
        };
        return std::any_of(adjacent.begin(), adjacent.end(), placed);
    }

    bool BulletCharacterController::PartsFromMovable() const
    {
        const auto movable = [](const Known& k) {
            const BulletBody* const body = k.life.expired() ? nullptr : static_cast<const BulletBody*>(k.entity->body);
            return body && body->rigid && body->rigid->getInvMass() > 0;
        };
        return std::any_of(insides.begin(), insides.end(), movable);
    }

    // Deeper in the body met than its own step across the floor took it: it was put there.
    // Not by a face it may stand on within the height of a step, the next tread of stairs
    // it was put into, onto which it steps: it was led 2.7 m out of the stairs, and fell.
    bool BulletCharacterController::Deep() const
    {
        const float step = Vec3(going.x, 0, going.z).Length() / 60.0f + PutInto;
        const auto in = [this, step](const Contact& c) {
            return c.depth > step && !Underfoot(c) && !(c.feet && c.stands);
        };
        return std::any_of(contacts.begin(), contacts.end(), in);
    }

    // Swept back in along the way from outside the object to where it is, the cylinder over
    // the feet meets it first at the point, this far short of where it is; 0 when it does not.
    float BulletCharacterController::Back(const btCollisionObject& object, const Vec3& way, Vec3& point,
                                          const Vec3& feet, float far)
    {
        btCylinderShape* const rest = crouched ? crouchingrest : standingrest;
        const Vec3 base = feet + Vec3(0, stepheight + FeetMargin, 0);
        if (far < 0) far = Span(object);
        const btTransform from = Standing(*rest, base + way * far), to = Standing(*rest, base);
        btCollisionWorld::ClosestConvexResultCallback hit(from.getOrigin(), to.getOrigin());
        btCollisionWorld::objectQuerySingle(rest, from, to, const_cast<btCollisionObject*>(&object),
                                            object.getCollisionShape(), object.getWorldTransform(), hit, 0);
        if (!hit.hasHit()) return 0;
        point = BulletConvert::Vector(hit.m_hitPointWorld);
        return far * (1 - hit.m_closestHitFraction);
    }

    float BulletCharacterController::Span(const btCollisionObject& object) const
    {
        btVector3 low, high;
        object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
        return (high - low).length() + radius * 2 + height;
    }

    // A mesh may hold many solids, a level's floor, ledges, walls and blocks in one, and a
    // sweep in from outside it along the way meets the first of them there, not the one the
    // character is in: put into a ledge, it was led out past a block beyond it, or through a
    // wall of the level. Out of a mesh, it looks along the way, a step at a time near it and
    // farther apart beyond, for the first place where the cylinder over the feet is clear of
    // the mesh, and sweeps back in from there; none within `reach`, it goes `reach` at least.
    float BulletCharacterController::Leave(const btCollisionObject& object, const Vec3& way, Vec3& point,
                                           const Vec3& feet, const float reach)
    {
        if (!object.getCollisionShape()->isConcave()) return Back(object, way, point, feet);
        for (float s = 0; s < reach; s = s < LookNear ? s + LookStep : s * LookSpread)
        {
            if (Inside(object, feet + way * s)) continue;
            if (s == 0) return 0;
            const float back = Back(object, way, point, feet, s);
            if (back > 0) return back;
            point = feet + way * s;
            return s;
        }
        point = feet + way * reach;
        return reach;
    }

    bool BulletCharacterController::Inside(const btCollisionObject& object, const Vec3& feet)
    {
        btCylinderShape* const rest = crouched ? crouchingrest : standingrest;
        PlaceQuery(rest, feet + Vec3(0, stepheight + FeetMargin, 0));
        FirstMet met(query, Beyond, [&object](const btCollisionObject* other) { return other == &object; });
        queries->contactPairTest(query, const_cast<btCollisionObject*>(&object), met);
        query->setCollisionShape(crouched ? crouching : standing);
        return met.met || Enclosed(object, feet);
    }

    Vec3 BulletCharacterController::FaceWay(const btCollisionObject& object, const Vec3& feet, const Vec3& otherwise) const
    {
        btScalar nearest = BT_LARGE_FLOAT;
        Vec3 way = otherwise;
        for (int n = 1; n < 5; ++n)
        {
            btVector3 normal;
            const btScalar at = Behind(object, feet, LookWays[n], normal);
            const Vec3 across(normal.x(), 0, normal.z());
            if (at >= 0 && at < nearest && across.Length() > RestSpeed)
            {
                nearest = at;
                way = across.Normalize();
            }
        }
        if (nearest < BT_LARGE_FLOAT) return way;
        const Contact* deepest = nullptr;
        for (const Contact& c : contacts)
            if (c.depth > 0 && !Underfoot(c) && (!deepest || c.depth > deepest->depth)) deepest = &c;
        const Vec3 out = deepest ? Vec3(deepest->normal.x, 0, deepest->normal.z) : Vec3();
        return out.Length() > RestSpeed ? out.Normalize() : otherwise;
    }

    float BulletCharacterController::Behind(const btCollisionObject& object, const Vec3& feet, const btVector3& way,
                                               btVector3& normal) const
    {
        const float rest = (crouched ? crouchheight : height) - stepheight - FeetMargin;
        const btVector3 middle = BulletConvert::Vector(feet + Vec3(0, stepheight + FeetMargin + rest / 2, 0));
        const btVector3 to = middle + way.normalized() * Span(object);
        btCollisionWorld::ClosestRayResultCallback ray(middle, to);
        ray.m_flags |= btTriangleRaycastCallback::kF_KeepUnflippedNormal;
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), middle),
                                        btTransform(btMatrix3x3::getIdentity(), to), const_cast<btCollisionObject*>(&object),
                                        object.getCollisionShape(), object.getWorldTransform(), ray);
        normal = ray.m_hitNormalWorld;
        return ray.hasHit() && normal.dot(way) > 0 ? ray.m_closestHitFraction * (to - middle).length() : -1;
    }

    // Inside a closed mesh, touching none of its faces, the cylinder's middle is behind the
    // first face every way it looks, up and across the floor, as a modelling program winds a
    // solid's faces outwards. A room, wound inwards, and a floor above, seen from below with
    // nothing round the character, enclose nothing.
    bool BulletCharacterController::Enclosed(const btCollisionObject& object, const Vec3& feet) const
    {
        btVector3 normal;
        for (const btVector3& way : LookWays)
            if (Behind(object, feet, way, normal) < 0) return false;
        return true;
    }

    // A triangle has two sides, and Bullet's way out of it leads to its nearer side: put into
    // a wall of triangles thinner than itself, a character meets both its faces, whose pushes
    // cancel, and put into a table of triangles, its faces press on it from above, where
    // Bullet's way out of a box lifts it over the box. Put deep into two walls of boxes at
    // their corner, Bullet's way out of each led into the other; into a block of a box wider
    // than it is high, up through its top, which the character refused; into the landing of
    // stairs of boxes, into the steps. Put into a static body, it leaves it across the floor
    // by the shortest way, unless the body lies over it as a ceiling it was set down under,
    // the shortest way out of it down; one put over its head leaves it no way down.
    bool BulletCharacterController::PutIntoStatic(const BulletBody& body)
    {
        const btCollisionObject& object = *body.rigid;
        // A body moved a little at every step, a door or a lift, is not put anywhere.
        const bool put = body.lastplacedstep == GetSimulation()->stepcounter && !body.gliding;
        const bool mesh = object.getCollisionShape()->isConcave();
        if ((!placed && !put) || !(Deep() || (mesh && Enclosed(object, Feet())))) return false;
        // Bullet's way out of one solid is the way out, but for where it is in another, where
        // that way leads into another, as from the landing of stairs of boxes into the steps,
        // and where it leads up or down, out of the top of a block wider than it is high.
        if (!mesh && !Within(object, Feet()))
        {
            const Vec3 out = Out();
            const Vec3 across(out.x, 0, out.z);
            if (across.Length() >= std::fabs(out.y) && !Within(object, Feet() + across)) return false;
        }
        // Reaching down as far as the cylinder over the feet goes, as a block on the floor
        // does, the body lies around the character, not over it: put into the middle of a
        // block 4 m across, it stayed inside for good.
        Vec3 point;
        const float deepest = GetHeight() - stepheight - FeetMargin;
        const float down = Leave(object, Vec3(0, -1, 0), point, Feet(), deepest);
        if (down <= 0 || down >= deepest) return true;
        // Put over the character's head by the script, it leaves it no way down.
        if (!placed) return true;
        const float up = Leave(object, Vec3(0, 1, 0), point, Feet(), down);
        Contact across = {Vec3(), Vec3(), Vec3(), 0, false, false, &body, 90, false};
        return (up > 0 && up < down) || (WayAcross(object, across) && across.depth < down);
    }

    // Known by their lives: one freed may leave its block to another entity at once.
    bool BulletCharacterController::Known::Among(const std::vector<Known>& known, const Entity* entity)
    {
        const auto same = [entity](const Known& k) { return !k.life.expired() && k.entity == entity; };
        return std::any_of(known.begin(), known.end(), same);
    }

    // Put at the very point of another, each character leaves it its own way, turned by the
    // golden angle from the way of the one before it in the world's list, so that a crowd put
    // at one point spreads out, the same way at every run.
    Vec3 BulletCharacterController::OwnWay() const
    {
        int rank = 0;
        for (const CharacterController* const other : world->charactercontrollers)
        {
            if (other == this) break;
            ++rank;
        }
        const float angle = rank * 137.5f;
        return Vec3(Math::Sin(angle), 0, Math::Cos(angle));
    }

    float BulletCharacterController::Parting() const
    {
        return std::max(Vec3(going.x, 0, going.z).Length(), PartingPace) / 60.0f;
    }

    void BulletCharacterController::Orient(const Vec3& centre, Contact& c) const
    {
        c.normal = c.normal.Normalize();
        c.face = c.face.Normalize();
        // Bullet's way out of a solid is the way out, however deep it has come into the
        // character; a triangle has two sides, and the middle tells the character's.
        if (c.triangle && (centre - c.point).Dot(c.normal) < 0)
        {
            c.normal = -c.normal;
            c.face = -c.face;
        }
        c.slope = 90 - Math::ASin(std::max(-1.0f, std::min(1.0f, c.face.y)));
        c.stands = c.normal.y >= 0.001f && c.slope < maxslope;
    }

    void BulletCharacterController::TakeContact(Entity* other, BulletBody* body, const int response,
                                                const bool leaving, Contact c)
    {
        Vec3 n = c.normal;
        if (Underfoot(c)) return;
        if (c.feet && c.point.y <= Feet().y + stepheight + FeetMargin && c.slope <= maxslope)
            Ride(*other, c.point.y);
        if (c.stands)
        {
            airborne = false;
            ground = other;
            n = Vec3(0, 1, 0);
            velocity.y = 0;
        }
        else if (n.y >= 0.001f)
        {
            n.y = 0;
        }
        if (n == Vec3()) return;
        n *= c.depth;
        const bool inside = other->GetMass() > 0 && Known::Among(insides, other);
        if (!inside) n = Squeezed(*body, c.point, n);
        // Put into bodies that may move, it parts from each of them no faster than from the
        // one it was put into: a column of two crates a metre high put it out 0.8 m in a
        // step, the crate over it pushing as a wall.
        const Vec3 across(n.x, 0, n.z);
        if (parting && other->GetMass() > 0 && across != Vec3())
        {
            const Vec3 way = across.Normalize();
            const float most = PartingStep(*body, way, c.point);
            if (across.Length() > most)
            {
                n.x = way.x * most;
                n.z = way.z * most;
            }
        }
        // What goes away from the character faster than it comes after leaves it where it
        // is: a ball thrown from inside it does not shove it back. What the character holds
        // up rests on its head and does not push it about.
        const bool rests = hold == Hold::Held && Overhead(c.face);
        if (response == Collision::Collide && !rests && (c.stands || !leaving)) Push(n, Moves(*body) || inside);
        // Heard at the speed at which the two meet along the contact's normal, in metres a
        // second, as bodies hear each other: what the character touched at its step before
        // already stopped it there, and it leans on it at the speed it came with, not at
        // what its input adds at every step. Held against a wall by its walk, it heard the
        // wall at every frame at its input's speed.
        const bool leaning = Known::Among(touched, other);
        const float meeting = (PointVelocity(*body, c.point) - (leaning ? arrived : travel)).Dot(c.normal);
        GetSimulation()->RecordCollision(entity->body, body, c.point, n, meeting);
        if (!Known::Among(touching, other)) touching.push_back({other, other->Life()});
    }

    // The probe that sets the feet on the ground makes no contact, and a landing was heard
    // by nobody: it is heard once, at the speed at which the two meet along the ground's
    // normal, as a crate landing is. What the step met as a contact already was heard.
    void BulletCharacterController::Land(const Vec3& coming)
    {
        if (!ground || Known::Among(touching, ground)) return;
        BulletBody* const body = static_cast<BulletBody*>(ground->body);
        if (!body || !body->rigid) return;
        const bool picked = groundpick.entity == ground;
        const Vec3 point = picked ? groundpick.position : Feet();
        const Vec3 normal = picked ? groundpick.normal : Vec3(0, 1, 0);
        const float meeting = (PointVelocity(*body, point) - coming).Dot(normal);
        GetSimulation()->RecordCollision(entity->body, body, point, normal, meeting);
    }

    // Feet contacts belong to the ground probe; steep faces under the step height let it
    // lift the character onto the step. A step that has not looked for ground, on its way
    // up, is lifted onto nothing: there they are walls, and its feet do not sink into the
    // face of a ledge it jumps at.
    bool BulletCharacterController::Underfoot(const Contact& c) const
    {
        if (!c.feet) return false;
        const float y = Feet().y;
        return c.point.y <= y + FeetMargin || (probed && c.point.y <= y + stepheight + FeetMargin && c.slope > maxslope);
    }

    // The face of a step the character walks into, under the height of a step, with ground
    // on top it may stand on just past the face's edge: it steps up onto the body there, as
    // the ground probe lifts it as soon as its feet are over the top. It does not shove that
    // face, as it is not held back by it: walking on from a stop, its feet came a few
    // millimetres over the edge of a plank bridge at their first step, where the probe finds
    // the edge rounded and steep, and it pushed the plank along at its walk until its feet
    // were over the top, half a metre along, and off its far support.
    bool BulletCharacterController::Treads(const BulletBody& body, const Contact& c) const
    {
        const float feet = Feet().y;
        const Vec3 in(-c.normal.x, 0, -c.normal.z);
        if (!Underfoot(c) || in == Vec3() || going.Dot(in) <= 0) return false;
        const Vec3 on = c.point + in.Normalize() * Tread;
        const btVector3 from = BulletConvert::Vector(Vec3(on.x, feet + stepheight + FeetMargin, on.z));
        const btVector3 to = BulletConvert::Vector(Vec3(on.x, std::min(feet, c.point.y) - FeetMargin, on.z));
        btCollisionWorld::ClosestRayResultCallback top(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                        btTransform(btMatrix3x3::getIdentity(), to), body.rigid,
                                        body.rigid->getCollisionShape(), body.rigid->getWorldTransform(), top);
        return top.hasHit() && top.m_hitNormalWorld.y() >= Math::Cos(maxslope);
    }

    // As off a wall going the character's way, along the contacts' mean way in, with the
    // pair's elasticity: a crate walked into goes along at the walk's speed, a ball
    // thrown from inside the character at its own, and one falling onto its head stops
    // there, and is lifted out of it as a floor lifts a body sunk into it, a fifth of the
    // way at each step. What the character stands on takes its weight instead, and a body
    // is never pressed down, nor pushed harder than by ten times the character's mass at
    // each point, so a heavy body stands where friction holds it. The push brings the
    // point it acts at to the walk's speed (see Pressed): a bar walked into at its end
    // turns, as a body of the character's would turn it.
    bool BulletCharacterController::Shove(BulletBody& body)
    {
        // What lies over the feet, inside the cylinder under the height of a step, is no load
        // on the head that its weight brings in at every step: it came in there another way,
        // as the end of a plank the character slid down comes down into its feet, and is
        // lifted out as Bullet lifts a body out of another, by a speed only as deep as its
        // split impulse begins. Lifted out at a fifth of half a metre at each step, the plank
        // was flung over the block it leant on.
        const float deep = -GetSimulation()->dynamics->getSolverInfo().m_splitImpulsePenetrationThreshold;
        Vec3 into;
        float sunk = 0;
        int points = 0, over = 0;
        for (const Contact& c : contacts)
        {
            if (c.stands || Treads(body, c)) continue;
            // The character's top is flat: Bullet's way in there leans out where the
            // cylinder's rim is rounded by its margin, and would slide what rests on its
            // head off it.
            const Vec3 way = Overhead(c.face) ? Vec3(0, 1, 0) : -c.normal;
            into += Vec3(way.x, std::max(way.y, 0.0f), way.z) * c.depth;
            sunk = std::max(sunk, (c.feet ? std::min(c.depth, deep) : c.depth) * way.y);
            ++points;
            if (Overhead(c.face)) ++over;
        }
        if (into == Vec3() || body.rigid->getInvMass() <= 0) return false;
        const Vec3 way = into.Normalize();
        // What lies on the head alone is a load, with what rests on it; it goes as the top of
        // the head goes, down too.
        const bool load = over == points;
        stackmass = 0;
        const float above = load ? Stack(body) : 0.0f;
        const Vec3 top = load ? Head() : going;
        // In the air, what it held on its head goes as its head goes, up and down: the
        // character slows as a body in the air does not, and a crate on the head of one that
        // jumped flew on over it.
        const bool carried = load && airborne && Known::Among(wereheld, body.entity);
        // Its shove holds at each point; its head, whatever lies on it, holds as at four.
        const float mass = entity->GetMass(), most = mass * (load ? HeadHold : 10.0f * points);
        const bool bears = Bears(body, way, most, above);
        const Vec3 at = Pressed(body, way);
        const Vec3 coming = body.Coming(at);
        const float closing = (coming - top).Dot(way);
        const bool across = !Overhead(-way) && !Overhead(way) && !Comes(body, way, coming);
        float taken = -1;
        const float drag = across ? Dragged(body, way, taken) : 0.0f;
        if (!carried && closing - Lift(sunk) * way.y - drag >= 0)
        {
            if (across) Ask(body, way, taken);
            return closing - Lift(sunk) * way.y > RestSpeed;
        }
        // Only the speed the body came with bounces: one resting on the character, which its
        // weight brings in again at every step, stays.
        const float elasticity = body.elasticity * static_cast<BulletBody*>(entity->body)->elasticity;
        const float bounce = elasticity * std::max(0.0f, -(PointVelocity(body, at) - top).Dot(way));
        const float heft = body.MassAt(at, way);
        pushing = true;
        const float stopping = (bounce - std::min(closing, 0.0f)) * 60.0f * heft * (1 + above * body.rigid->getInvMass());
        hold = bears || stopping <= most ? Hold::Held : Hold::Overpowered;
        // What it bears goes up where it is as far as its top rose into it in the step, a
        // step up, a jump or standing up, and as far as it is deeper than where Bullet's split
        // impulse lifts a body out of another, and at the head's speed: lifted out by a speed,
        // a crate on the head of a character that jumped flew on up to a metre over it, one
        // carried up stairs stayed a riser deep in the head for some frames at each step, and
        // one a crate landed on was driven into it.
        const float raised = std::max(std::min(sunk - Resting, risen), sunk - deep);
        if (load && hold == Hold::Held && raised > 0)
        {
            Raise(raised);
            sunk -= raised;
            for (Contact& c : contacts)
                if (!c.stands) c.depth = std::max(0.0f, c.depth - raised);
        }
        const float gap = closing - Lift(sunk) * way.y;
        float push = (load && !carried ? std::max(0.0f, bounce - gap) : bounce - gap) * 60.0f * heft +
                     drag * 60.0f / body.rigid->getInvMass();
        if (Comes(body, way, coming) && mass > 0)
        {
            // What comes into the character across the floor meets it as a body of its mass:
            // the two share what the body brings, and the character takes its part.
            push *= mass / (heft + mass);
            knock -= way * (push / 60.0f / mass);
        }
        else if (hold == Hold::Held && load && !Thrown(sunk) && Settled(closing))
        {
            // What it bears it holds up, with what rests on it, at every point as that needs;
            // else no harder than a shove pushes at a point.
            Bear(body, elasticity, bears ? FLT_MAX : mass * 10.0f / 60.0f, carried);
            return false;
        }
        else if (!bears)
        {
            push = std::min(push, most);
        }
        body.Touch(way * push, at);
        if (across) Ask(body, way, taken);
        if (!Overhead(-way)) return false;
        Steady(body, push / 60.0f);
        if (hold == Hold::Held)
            HoldStack(body, body.Coming(BulletConvert::Vector(body.rigid->getCenterOfMassPosition())).y, carried);
        return false;
    }

    // A wall going the character's way holds a crate at its speed against the friction of
    // the crate's floor, in Bullet's solver, along with it. The shove comes before Bullet's
    // step, which takes from it what the crate's contacts hold back: the speed it gave the
    // crate as much as friction takes in a step, or all of it where friction holds the crate
    // still. So the shove gives again what the body's contacts took from its last one. A
    // crate walked into slower than friction stops it in a step stood where it was for good,
    // and faster ones went along slower than the walk. Where the contacts hold more at each
    // step, as on a crate that friction holds still, the shove grows by that each step until
    // it moves the crate or reaches its most.
    // It goes by the body's own speed, which a push anywhere changes alike: the point pushed
    // moves from step to step, and the body turns a little about it.
    float BulletCharacterController::Dragged(const BulletBody& body, const Vec3& way, float& taken) const
    {
        taken = -1;
        for (const Asked& a : asked)
        {
            if (a.body.life.expired() || a.body.entity != body.entity) continue;
            const float got = BulletConvert::Vector(body.rigid->getLinearVelocity()).Dot(a.way);
            if (a.speed <= 0) return 0;
            // What a body that rolls lost went into its spin, and stays with it: the share
            // of the speed asked that its underside rolls at, rather than slips, is given
            // nothing again.
            btVector3 low, high;
            body.rigid->getAabb(low, high);
            const Vec3 centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition());
            const float slips = PointVelocity(body, Vec3(centre.x, low.y(), centre.z)).Dot(a.way);
            const float rolls = std::max(0.0f, std::min(1.0f, (got - slips) / a.speed));
            taken = std::max(0.0f, std::min(a.speed, a.speed - got)) * (1 - rolls) * std::max(0.0f, a.way.Dot(way));
            return a.taken >= 0 ? std::min(taken, a.taken) : taken;
        }
        return 0;
    }

    // After the shove: the body's speed comes with it.
    void BulletCharacterController::Ask(const BulletBody& body, const Vec3& way, const float taken)
    {
        const Vec3 centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition());
        asking.push_back({{body.entity, body.entity->Life()}, way, body.Coming(centre).Dot(way), taken});
    }

    bool BulletCharacterController::Over(const BulletBody& body) const
    {
        const Vec3 centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition()), feet = Feet();
        return Vec3(centre.x - feet.x, 0, centre.z - feet.z).Length() <= radius;
    }

    // In the air, the speed its next step takes it up or down at, slowed as the character
    // slows there, before what it meets.
    Vec3 BulletCharacterController::Head() const
    {
        const float rise = airborne ? travel.y * 0.985f + world->gravity.y / 60.0f : travel.y;
        return Vec3(going.x, rise, going.z);
    }

    // Through what rests on the body, level by level, each body's weight shared among the
    // bodies it rests on, as a stack on a crate presses on its top: a stack of five crates
    // of 40 kg sank a quarter of a metre into the head, held up as though its lowest crate
    // were alone. A few levels of a few bodies: past that, a heap.
    float BulletCharacterController::Stack(BulletBody& body)
    {
        btDiscreteDynamicsWorld& dynamics = *GetSimulation()->dynamics;
        resting.clear();
        resting.push_back({&body, 1});
        float above = 0, momentum = 0;
        for (std::size_t n = 0; n < resting.size() && n < MostResting; ++n)
        {
            const Stacked under = resting[n];
            const Touches on(dynamics, *under.body->rigid, true, lying);
            for (const btCollisionObject* const object : lying)
            {
                BulletBody* const other = BodyOf(object);
                if (!other || !other->entity || other->charactermode || object->isStaticOrKinematicObject()) continue;
                const Touches supports(dynamics, *object, false, beneath);
                const float share = under.share / static_cast<float>(std::max<std::size_t>(beneath.size(), 1));
                const Vec3 middle = BulletConvert::Vector(other->rigid->getCenterOfMassPosition());
                above += share * other->ownmass;
                momentum += share * other->ownmass * other->Coming(middle).y;
                const auto same = [other](const Stacked& r) { return r.body == other; };
                const auto known = std::find_if(resting.begin(), resting.end(), same);
                if (known == resting.end())
                    resting.push_back({other, share});
                else
                    known->share += share;
            }
        }
        stackmass = above;
        stackcoming = above > 0 ? momentum / above : 0.0f;
        return above;
    }

    // What rests on the body goes with it: each body held up at `rising` where it is, its share
    // of it, as the head holds the body, and pulled across the head towards the body's speed
    // there as far as the friction between them lets its weight: held up through the body
    // under it, a body Bullet's solver must bring to its speed in a step, a stack on the head
    // swayed more at every step until it fell. Never pulled down, but in the air.
    void BulletCharacterController::HoldStack(BulletBody& body, const float rising, const bool carried)
    {
        const Vec3 centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition());
        const float slowed = world->gravity.Length() * Simulation::StepSeconds;
        for (std::size_t n = 1; n < resting.size(); ++n)
        {
            BulletBody& on = *resting[n].body;
            const float mass = resting[n].share * on.ownmass;
            const Vec3 middle = BulletConvert::Vector(on.rigid->getCenterOfMassPosition());
            const Vec3 coming = on.Coming(middle), under = body.Coming(Vec3(middle.x, centre.y, middle.z));
            const float up = mass * (rising - coming.y);
            Vec3 across(under.x - coming.x, 0, under.z - coming.z);
            const float most = std::min(on.staticfriction, body.staticfriction) * slowed;
            if (across.Length() > most) across *= most / across.Length();
            const Vec3 push(across.x * mass, up > 0 || carried ? up : 0.0f, across.z * mass);
            on.Touch(push * 60.0f, middle);
        }
    }

    // The body and what rests on it, where they are, their speed kept.
    void BulletCharacterController::Raise(const float height)
    {
        for (const Stacked& r : resting) r.body->Shift(Vec3(0, height, 0));
    }

    // What lands on the head goes along with the character as on a crate: its slip is
    // stopped as far as the pair's friction lets the `impulse` that holds it up in the step,
    // while its centre lies over the top: tipping off past the edge of the head of a walker,
    // a crate dragged along so went into its back and shoved it on.
    void BulletCharacterController::Steady(BulletBody& body, const float impulse)
    {
        Carried(body);
        if (Over(body)) Rub(body, impulse);
    }

    // Across the head, at each point where the body lies on it, as far as the pair's friction
    // lets an equal share of the impulse that presses the body onto the head, as over a face:
    // the points nearest its middle, which bear most, would leave one that spins on the head
    // grip to stop it by nothing, and held at its middle alone, one that landed turning turned
    // on for good. At the height of the body's centre: it turns the body about the upright
    // only, and tips no body off the head's rim. Bullet's solver passes over the points of a
    // contact the same way.
    void BulletCharacterController::Rub(BulletBody& body, const float impulse)
    {
        const Vec3 top = Head();
        const BulletBody& own = *static_cast<const BulletBody*>(entity->body);
        const float centre = body.rigid->getCenterOfMassPosition().y();
        rubs.clear();
        int count = 0;
        for (const Contact& c : contacts)
        {
            const bool on = !c.stands && Overhead(c.face);
            const Vec3 level(c.point.x, centre, c.point.z), slip = body.Coming(level) - top;
            const float friction = Vec3(slip.x, 0, slip.z).Length() < BulletContacts::SlipSpeed
                                       ? std::min(body.staticfriction, own.staticfriction)
                                       : std::min(body.kineticfriction, own.kineticfriction);
            rubs.push_back({level, on ? friction : 0.0f, Vec3()});
            if (on) ++count;
        }
        if (count == 0 || impulse <= 0) return;
        for (int pass = 0; pass < BearingPasses; ++pass)
        {
            for (Rubbing& r : rubs)
            {
                if (r.friction <= 0) continue;
                Vec3 slip = body.Coming(r.level) - top;
                slip.y = 0;
                const float length = slip.Length();
                if (length <= 0) continue;
                Vec3 rub = r.rub - slip * body.MassAt(r.level, slip / length);
                const float grip = r.friction * impulse / count;
                if (rub.Length() > grip) rub *= grip / rub.Length();
                body.Touch((rub - r.rub) * 60.0f, r.level);
                r.rub = rub;
            }
        }
    }

    // What lies on the head, no heavier there than the character holds up and left to
    // itself, the character bears: it lands there however fast it comes and stays, the
    // character standing on the ground under it as a crate would. Its coming down is no
    // push the character gives way to: judged by how fast it came, a crate dropped on the
    // head from a few decimetres passed down through the character as a lift does. What
    // the script moves, a lift, and what outweighs it, it cannot bear.
    bool BulletCharacterController::Bears(const BulletBody& body, const Vec3& way, const float most,
                                          const float above) const
    {
        const float weight = body.gravitymode ? world->gravity.Length() : 0.0f;
        return Overhead(-way) && !body.pulling && !body.turning &&
               weight * (1 + above * body.rigid->getInvMass()) <= most * body.rigid->getInvMass();
    }

    // A fifth of the way at each step to a millimetre in, as a floor lifts a body sunk into
    // it: one less deep at its deepest point, on one edge, sinks in until it rests on its
    // face. And out no faster than its weight brings it to a stop there, on the head, as
    // the steps take it: deep in it, as under a crate when the character stands up, a fifth
    // of the way was a throw, and the crate flew half a metre over the head.
    float BulletCharacterController::Lift(const float depth) const
    {
        const float out = depth - Resting, lift = out * 0.2f / Simulation::StepSeconds;
        return out > 0 ? std::min(lift, Throw(out)) : lift;
    }

    float BulletCharacterController::Throw(const float height) const
    {
        const float fall = world->gravity.Length(), slowed = fall * Simulation::StepSeconds;
        return fall > 0 ? (std::sqrt(slowed * slowed + 8 * fall * height) - slowed) / 2 : FLT_MAX;
    }

    // So deep in the head that it is thrown out, not lifted a fifth of the way: held at
    // every point, the points Bullet finds deep in the character, each at its own depth,
    // would spin it as it goes.
    bool BulletCharacterController::Thrown(const float depth) const
    {
        const float out = depth - Resting;
        return out > 0 && Throw(out) < out * 0.2f / Simulation::StepSeconds;
    }

    // What lies on its head, come down no faster than its weight brings it in a few steps,
    // rests there; what lands faster, it stops under its middle.
    bool BulletCharacterController::Settled(const float closing) const
    {
        return -closing <= Settling * world->gravity.Length() * Simulation::StepSeconds;
    }

    // What has come to rest on the character's top rests on it at every point where it
    // presses in, as on the face of a crate: each point comes to the head's speed, a
    // millimetre in, pushed there no harder than `most` and pulled only where the head
    // carries it in the air, and the friction of each point, as far as the pair's friction
    // lets what holds it up there, stops its slip across the head. A body tipping presses in
    // deeper at its lower side, which holds it up there and rights it, so a stack on an idle
    // head stays; one on an edge falls onto its face; one that spins stops, for its points
    // slip different ways. Bullet's solver passes over the points of a contact the same way.
    void BulletCharacterController::Bear(BulletBody& body, const float elasticity, const float most, const bool carried)
    {
        const float least = carried ? -FLT_MAX : 0.0f;
        const Vec3 up(0, 1, 0), top = Head();
        Carried(body);
        Underneath(body);
        borne.clear();
        for (const Contact& c : contacts)
        {
            const bool on = !c.stands && Overhead(c.face);
            const float bounce = on ? elasticity * std::max(0.0f, -(PointVelocity(body, c.point) - top).Dot(up)) : 0;
            borne.push_back({on ? body.MassAt(c.point, up) : 0.0f, bounce + std::max(0.0f, Lift(c.depth)), 0.0f});
        }
        for (int pass = 0; pass < BearingPasses; ++pass)
        {
            for (std::size_t n = 0; n < contacts.size(); ++n)
            {
                Bearing& b = borne[n];
                if (b.heft <= 0) continue;
                const Vec3& point = contacts[n].point;
                const float speed = body.Coming(point).y - top.y;
                const float total = std::max(least, std::min(most, b.impulse + (b.speed - speed) * b.heft));
                body.Touch(up * ((total - b.impulse) * 60.0f), point);
                b.impulse = total;
            }
        }
        // What rests on the body presses it onto the head too.
        float pressed = stackmass * std::max(0.0f, top.y - stackcoming);
        for (const Bearing& b : borne) pressed += b.impulse;
        Rub(body, std::fabs(pressed));
        HoldStack(body, top.y, carried);
    }

    // Where the face of the body lying on the head touches the head under the body's centre,
    // as Bullet's points of the face on the head's rim may not: a point there. Held only where
    // Bullet's points were, the face lay on them alone, and a crate left near the back of
    // the head of a walker tipped off it, where on a crate's top it rides.
    void BulletCharacterController::Underneath(const BulletBody& body)
    {
        const btVector3 centre = body.rigid->getCenterOfMassPosition();
        const Vec3 feet = Feet();
        const float top = feet.y + GetHeight();
        const float across = Vec3(centre.x() - feet.x, 0, centre.z() - feet.z).Length();
        const Contact* over = nullptr;
        for (const Contact& c : contacts)
            if (!c.stands && Overhead(c.face) && (!over || c.depth > over->depth)) over = &c;
        if (!over || across > radius) return;
        const btVector3 from(centre.x(), top - over->depth - radius, centre.z()), to(centre.x(), centre.y(), centre.z());
        btCollisionWorld::ClosestRayResultCallback face(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), from),
                                        btTransform(btMatrix3x3::getIdentity(), to), body.rigid,
                                        body.rigid->getCollisionShape(), body.rigid->getWorldTransform(), face);
        if (!face.hasHit() || face.m_closestHitFraction <= 0) return;
        const float depth = top - face.m_hitPointWorld.y();
        if (depth <= 0) return;
        Contact under = *over;
        under.point = BulletConvert::Vector(face.m_hitPointWorld);
        under.depth = depth;
        // First, so that it takes what it can hold there before the points off the centre
        // turn the body.
        contacts.insert(contacts.begin(), under);
    }

    // What rests on the head goes where what carries the character takes it, as the
    // character does, at once: a crate on the head of a character riding a platform stayed
    // behind and fell.
    void BulletCharacterController::Carried(BulletBody& body) const
    {
        if (!Known::Among(wereheld, body.entity)) return;
        const Vec3 centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition());
        const Vec3 change = groundvelocity - carried;
        body.Touch(Vec3(change.x, 0, change.z) * (60.0f / body.rigid->getInvMass()), centre);
    }

    // Across the floor, into the side of the character over its feet, faster than the
    // character goes its way: not what it stands on, nor what lies over it, nor what it
    // walks into, nor what only its feet meet.
    bool BulletCharacterController::Comes(const BulletBody& body, const Vec3& way, const Vec3& coming) const
    {
        const auto under = [](const Contact& c) { return c.stands || Overhead(c.face); };
        const auto side = [](const Contact& c) { return !c.feet; };
        return body.entity != ground && !Overhead(-way) &&
               -coming.Dot(way) > std::max(0.0f, going.Dot(way)) + Knocking &&
               std::none_of(contacts.begin(), contacts.end(), under) &&
               std::any_of(contacts.begin(), contacts.end(), side);
    }

    // Where the character walks or rises into the body, where the contacts spread across
    // the shove, the point of them nearest to the line through the body's centre along it:
    // at the end of a bar walked into there, which turns. Else, and where the body lies
    // over the character, on that line, as on a crate under it: what rests on its head
    // stays there, and a lift lowered onto walkers is not turned by them. Bullet's points
    // of one pair differ from step to step, and their middle would rock a body on the head
    // off it.
    Vec3 BulletCharacterController::Pressed(const BulletBody& body, const Vec3& way) const
    {
        const Vec3 across = std::fabs(way.y) < 0.9f ? way.Cross(Vec3(0, 1, 0)).Normalize()
                                                    : way.Cross(Vec3(1, 0, 0)).Normalize();
        const Vec3 other = way.Cross(across);
        float low[2] = {FLT_MAX, FLT_MAX}, high[2] = {-FLT_MAX, -FLT_MAX};
        Vec3 plane;
        int points = 0;
        for (const Contact& c : contacts)
        {
            if (c.stands) continue;
            const float u = c.point.Dot(across), v = c.point.Dot(other);
            low[0] = std::min(low[0], u);
            high[0] = std::max(high[0], u);
            low[1] = std::min(low[1], v);
            high[1] = std::max(high[1], v);
            plane += c.point;
            ++points;
        }
        const Vec3 centre = BulletConvert::Vector(body.rigid->getCenterOfMassPosition());
        const Vec3 through = centre + way * ((plane / static_cast<float>(points)) - centre).Dot(way);
        if (going.Dot(way) <= std::max(0.0f, body.Coming(through).Dot(way)) || Pressing())
            return through;
        const float u = std::max(low[0], std::min(high[0], through.Dot(across)));
        const float v = std::max(low[1], std::min(high[1], through.Dot(other)));
        return through + across * (u - through.Dot(across)) + other * (v - through.Dot(other));
    }

    Vec3 BulletCharacterController::Squeezed(const BulletBody& body, const Vec3& point, const Vec3& push) const
    {
        const btRigidBody& rigid = *body.rigid;
        const btVector3 arm = BulletConvert::Vector(point) - rigid.getCenterOfMassPosition();
        const float speed = rigid.getVelocityInLocalPoint(arm).length();
        // One at rest holds as a wall does.
        if (speed <= RestSpeed) return push;
        const float most = (speed + Vec3(going.x, 0, going.z).Length()) / 60.0f;
        const float length = push.Length();
        return length > most ? push * (most / length) : push;
    }

    // A ceiling only holds the character down; one that comes down on it, faster than the
    // character holds it up, pushes it out sideways, away from its middle, as fast as it
    // comes and past what the character walks back under it: a lift lowered onto walkers
    // squeezes them out from under it as it comes, however wide it is, and walkers sent
    // to a point under it stand at its edge. A crate the character's shove holds up rests
    // on its head, however it rocks there.
    void BulletCharacterController::SqueezeFrom(const BulletBody& body, const bool through)
    {
        const btRigidBody& rigid = *body.rigid;
        // What passes down through the character goes on squeezing it out while it comes on
        // down, its underside below the character's top: a lift lowered to the floor over a
        // character standing under its middle went down around it when half way out.
        const bool passes = through && rigid.getLinearVelocity().y() < -RestSpeed;
        if (!passes && (hold != Hold::Overpowered || !Pressing())) return;
        // Coming down on it at two steps running, it passes down through the character; what
        // lands on it, it holds up at the next, and is squeezed out from under it by nothing.
        // What the script moves holds nothing up on it: it passes down through the character
        // from the first, and where it stops over it the character leaves it as a body it was
        // put into. A slab snapped down onto a character's head in one step and left there
        // stayed in its head for good.
        coming.push_back({body.entity, body.entity->Life()});
        const bool again = Known::Among(came, body.entity);
        const bool moved = rigid.getInvMass() <= 0;
        if ((again || moved) && !Known::Among(passing, body.entity)) passing.push_back({body.entity, body.entity->Life()});
        const float speed = rigid.getLinearVelocity().length();
        if (speed <= RestSpeed || !(again || passes)) return;
        // By the shortest way out across the floor, else away from its middle: under a gate
        // off its middle, away from the middle led along the gate, which came down through
        // the character on its way to the gate's end.
        Contact way = {Vec3(), Vec3(), Vec3(), 0, false, false, &body, 90, false};
        const Vec3 out = Feet() - BulletConvert::Vector(rigid.getCenterOfMassPosition());
        const Vec3 across = WayAcross(rigid, way) ? way.normal : Vec3(out.x, 0, out.z);
        if (across == Vec3()) return;
        const Vec3 away = across.Normalize() * (speed / 60.0f);
        squeeze = Vec3(std::fabs(away.x) > std::fabs(squeeze.x) ? away.x : squeeze.x, 0,
                       std::fabs(away.z) > std::fabs(squeeze.z) ? away.z : squeeze.z);
    }

    // Squeezed out from under what comes down on it: no speed of its own. On the ground it
    // goes along the ground there, as far up as a slope it may walk rises: its feet left in
    // a slope rising its way, the next step's probe would lift it as onto a step, which
    // what presses on its head refuses, and it would sink through the ground.
    void BulletCharacterController::SqueezeOut(const Vec3& from)
    {
        if (squeeze == Vec3()) return;
        // Along each axis, as far from where the step began as the squeeze goes: past what
        // the character walks back in under the body, and not on top of what the body's
        // contacts pushed it out by already.
        const Vec3 moved = Feet() - from;
        const auto rest = [](const float squeezed, const float gone) {
            return squeezed > 0 ? std::max(0.0f, squeezed - gone) : std::min(0.0f, squeezed - gone);
        };
        const Vec3 more(rest(squeeze.x, moved.x), 0, rest(squeeze.z, moved.z));
        matrix.t = Vec4(Feet() + more, 1);
        if (airborne) return;
        const float rise = std::min(more.Length() * Math::Tan(std::min(maxslope, 89.0f)), stepheight);
        AlignToGround(rise + FeetMargin);
    }

    bool BulletCharacterController::Descends(const BulletBody& body) const
    {
        const auto down = [this, &body](const Contact& c) {
            return c.depth > 0 && !Underfoot(c) && Overhead(c.face) && PointVelocity(body, c.point).y < -RestSpeed;
        };
        return std::any_of(contacts.begin(), contacts.end(), down);
    }

    bool BulletCharacterController::Pressing() const
    {
        const auto overhead = [](const Contact& c) { return Overhead(c.face); };
        return std::any_of(contacts.begin(), contacts.end(), overhead);
    }

    BulletBody* BulletCharacterController::Movable(Entity* other)
    {
        if (!other || other->physicsmode != Entity::RigidBodyPhysics || other->GetMass() <= 0) return nullptr;
        BulletBody* const body = static_cast<BulletBody*>(other->body);
        return body && body->rigid ? body : nullptr;
    }

    BulletBody* BulletCharacterController::Pushable(Entity* other) const
    {
        BulletBody* const body = Movable(other);
        return body && ResponseTo(*body) == Collision::Collide ? body : nullptr;
    }

    // The faces level with the ground the probe met, under the middle and half way out to
    // the rim along each axis, each carry a share, there: a plank, level or tipped, under
    // the middle, as a crate standing there would press on it; the crates of a row a
    // character stands across, each its part. Where none is level with it, as on the top
    // of a ball or over the edge of a plank, the ground carries it all where the probe met
    // it; ground met by a face the character stands on, under the feet.
    void BulletCharacterController::FindCarriers()
    {
        carriercount = 0;
        const Vec3 p = Feet();
        if (groundpick.entity != ground)
        {
            carriers[carriercount++] = {ground, ground->Life(), p};
            return;
        }
        const Vec3 normal = groundpick.normal, at = groundpick.position;
        const float half = radius / 2;
        const Vec3 offsets[MostCarriers] = {Vec3(), Vec3(half, 0, 0), Vec3(-half, 0, 0), Vec3(0, 0, half),
                                            Vec3(0, 0, -half)};
        for (const Vec3& offset : offsets)
        {
            // As low as a face the character may stand on lies there.
            const Vec3 from = p + offset + Vec3(0, stepheight, 0), to = p + offset - Vec3(0, GroundDepth + half, 0);
            AxisRay ray(*this, from, to);
            GetSimulation()->dynamics->rayTest(BulletConvert::Vector(from), BulletConvert::Vector(to), ray);
            const BulletBody* const under = ray.hasHit() ? BodyOf(ray.m_collisionObject) : nullptr;
            const Vec3 hit = BulletConvert::Vector(ray.m_hitPointWorld);
            if (under && under->entity && BulletConvert::Vector(ray.m_hitNormalWorld).Dot(normal) > SameFace &&
                std::fabs((hit - at).Dot(normal)) < Level)
                carriers[carriercount++] = {under->entity, under->entity->Life(), hit};
        }
        if (carriercount == 0) carriers[carriercount++] = {ground, ground->Life(), at};
    }

    // As a crate of the character's mass standing there, at the points that carry it:
    // held up, a body carries all its weight and turns by it; falling away, as a light
    // platform on a slider does, the two go together; a see-saw's arm flung up under it
    // goes as slowly as under a crate. One landing on a body brings its speed down to the
    // body's, as much as a body of its mass would.
    void BulletCharacterController::BearDown(const float landing)
    {
        carriercount = 0;
        // The rays look only on bodies that move: on a floor the character is spared them.
        if (airborne || !Movable(ground) || world->gravity == Vec3()) return;
        FindCarriers();
        Carry(true, landing);
    }

    void BulletCharacterController::Carry(const bool wakes, const float landing)
    {
        if (carriercount == 0) return;
        const float share = entity->GetMass() / carriercount;
        const Vec3 down = world->gravity.Normalize();
        for (int n = 0; n < carriercount; ++n)
        {
            const Carrier& c = carriers[n];
            BulletBody* const body = c.life.expired() ? nullptr : Pushable(c.entity);
            if (!body) continue;
            const float coming = landing - body->Coming(c.point).Dot(down);
            if (coming > 0)
            {
                const float heft = body->MassAt(c.point, down);
                body->Touch(down * (coming * 60.0f * heft * share / (heft + share)), c.point);
            }
            body->Load(share, c.point, world->gravity, wakes);
        }
    }

    // Still ground carries the character at rest only while it is awake: a body asleep
    // under it sleeps on.
    void BulletCharacterController::Rest() { Carry(false, 0); }

    // At the point under the feet, as the body turns it in a step: along the arc, not the
    // tangent, which would carry a rider outwards off a turntable.
    void BulletCharacterController::Ride(const Entity& on, const float y)
    {
        groundvelocity = Vec3();
        groundturn = 0;
        if (on.physicsmode == Entity::CharacterPhysics)
        {
            if (on.charactercontroller) groundvelocity = on.charactercontroller->GetVelocity();
            return;
        }
        const BulletBody* const body = static_cast<const BulletBody*>(on.body);
        if (!body || !body->rigid) return;
        const btRigidBody& rigid = *body->rigid;
        const Vec3 p = Feet();
        const btVector3 arm = btVector3(p.x, y, p.z) - rigid.getCenterOfMassPosition();
        const btVector3 spin = rigid.getAngularVelocity();
        const btScalar step = Simulation::StepSeconds;
        const btScalar turn = spin.length() * step;
        const btVector3 turned = turn > 0 ? quatRotate(btQuaternion(spin / spin.length(), turn), arm) : arm;
        groundvelocity = BulletConvert::Vector(rigid.getLinearVelocity() + (turned - arm) / step);
        groundturn = Math::Degrees(spin.y() * step);
    }

    void BulletCharacterController::Push(const Vec3& push, const bool moving)
    {
        lowercorrection = Min(lowercorrection, push);
        uppercorrection = Max(uppercorrection, push);
        if (moving)
            pushout.AddShared(push);
        else
            pushout.Add(push);
    }

    // Up or down by the deepest push each way; across the floor by the shortest push that
    // clears every contact, so that pressed into a corner or a V at any turn it rests where
    // it touches both sides. A push out of one face can carry it into another that the
    // step did not reach, as into the far side of a V: from where the push leaves it, it
    // looks again and clears what it meets there as well. Where no push across the floor
    // clears everything within a radius, it is pressed from opposite sides, and takes the
    // largest push each way along each axis, which cancel.
    void BulletCharacterController::GetOut(const Vec3& axes)
    {
        const Vec3 from = Feet();
        Vec3 across;
        bool clears = pushout.Solve(across, radius);
        for (int look = 0; clears && pushout.Bodies() && across.Length() > nearby && look < Looks; ++look)
        {
            matrix.t = Vec4(from + Vec3(across.x, axes.y, across.z), 1);
            if (!MetBeyond(across)) break;
            clears = pushout.Solve(across, radius);
        }
        if (!clears) across = Vec3(axes.x, 0, axes.z);
        matrix.t = Vec4(from + Vec3(across.x, axes.y, across.z), 1);
    }

    bool BulletCharacterController::MetBeyond(const Vec3& across)
    {
        const Vec3 p = Feet();
        const Vec3 centre(p.x, p.y + height / 2, p.z);
        bool met = false;
        for (Entity* const other : adjacent)
        {
            if (other->physicsmode != Entity::RigidBodyPhysics) continue;
            BulletBody* const body = static_cast<BulletBody*>(other->body);
            // A body that moves pushes only as far as it comes, along each axis, and one the
            // character was put into as far as it parts from it.
            if (!body || !body->rigid || ResponseTo(*body) != Collision::Collide || Moves(*body) || Known::Among(insides, other))
                continue;
            // For a character that looked for ground, what its feet meet is the ground
            // probe's, and a body wholly under the step height, such as the floor, is met
            // by its feet alone.
            if (probed && body->rigid->getBroadphaseHandle()->m_aabbMax.y() <= p.y + stepheight + FeetMargin) continue;
            GatherBody(*queries, body->rigid, !probed);
            for (Contact& c : contacts)
            {
                Orient(centre, c);
                const Vec3 push = Across(c);
                if (push.Length() <= Beyond) continue;
                pushout.Add(push, across);
                met = true;
            }
        }
        return met;
    }

    Vec3 BulletCharacterController::Across(const Contact& c) const
    {
        if (Underfoot(c) || c.stands) return Vec3();
        return Vec3(c.normal.x, 0, c.normal.z) * c.depth;
    }

    void BulletCharacterController::CollideWithCharacter(Entity* other)
    {
        CharacterController* const o = other->charactercontroller;
        const Vec3 p = Feet(), q = o->GetPosition();
        // One standing on the other's head is beside it no more than a crate on it.
        if (q.y >= p.y + GetHeight() - FeetMargin || p.y >= q.y + o->GetHeight() - FeetMargin) return;
        Vec3 d(p.x - q.x, 0, p.z - q.z);
        const float overlap = radius + o->radius - d.Length();
        if (overlap <= 0) return;
        o->Wake();
        const int response =
            GetSimulation()->driver->GetCollisionResponse(entity->GetCollisionType(), other->GetCollisionType());
        if (response == Collision::None) return;
        Simulation* const simulation = GetSimulation();
        if (response == Collision::Trigger)
        {
            simulation->QueueCollisionCall(other, entity, Vec3(), Vec3());
            simulation->QueueCollisionCall(entity, other, Vec3(), Vec3());
            return;
        }
        // Each character takes half, no faster than it walks. Walkers too: the crowd keeps
        // their agents apart, but a body that sweeps two of them together leaves their agents
        // as close. Each parts in its own step, pushing the other nothing.
        const float pace = std::max(Parting(), static_cast<BulletCharacterController*>(o)->Parting());
        d = (d != Vec3() ? d.Normalize() : OwnWay()) * std::min(overlap / 2, pace);
        characterpush = std::max(characterpush, d.Length());
        lowercorrection = Vec3(std::min(lowercorrection.x, d.x), lowercorrection.y, std::min(lowercorrection.z, d.z));
        uppercorrection = Vec3(std::max(uppercorrection.x, d.x), uppercorrection.y, std::max(uppercorrection.z, d.z));
        pushout.AddShared(d);
        const Vec3 at = entity->GetPosition(true) + d;
        simulation->QueueCollisionCall(other, entity, at, d);
        simulation->QueueCollisionCall(entity, other, at, d);
    }
}
