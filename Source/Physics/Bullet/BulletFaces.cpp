#include "Physics/Bullet/BulletFaces.h"

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

#include <algorithm>
#include <iterator>

#include "Physics/Bullet/BulletPlanes.h"

namespace Veltrane
{
    namespace
    {
        // The kinds of collision whose contacts with faces are settled here.
        const int Kinds[] = {CYLINDER_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE};

        // How much deeper than Bullet's contacts the face's may reach and still be taken.
        // A body meeting a face's edge, or a step's top from the side, reaches far deeper
        // along the face's normal than across the edge, and must be pushed across it.
        const btScalar Deeper = 0.01f;

        // How much deeper a cylinder's side dips where a triangle's edge cuts it than at its
        // end on the triangle for the cut to bear it.
        const btScalar Dip = 0.001f;

        struct Contact
        {
            btVector3 normal;
            btVector3 point;
            btScalar depth;
        };
        typedef btAlignedObjectArray<Contact> Contacts;

        btScalar Deepest(const Contacts& contacts)
        {
            btScalar deepest = BT_LARGE_FLOAT;
            for (int n = 0; n < contacts.size(); ++n) deepest = std::min(deepest, contacts[n].depth);
            return deepest;
        }

        // Keeps the contacts a search finds instead of making them.
        class Gathered : public btDiscreteCollisionDetectorInterface::Result
        {
        public:
            explicit Gathered(Contacts& contacts) : contacts(contacts) { contacts.resize(0); }

            void setShapeIdentifiersA(int, int) override {}
            void setShapeIdentifiersB(int, int) override {}

            void addContactPoint(const btVector3& normal, const btVector3& point, const btScalar depth) override
            {
                contacts.push_back(Contact{normal, point, depth});
            }

        private:
            Contacts& contacts;
        };

        // The same for Bullet's pair algorithms, which write into a manifold's result.
        class GatheredManifold : public btManifoldResult
        {
        public:
            GatheredManifold(btManifoldResult& outer, Contacts& contacts)
                : btManifoldResult(outer.getBody0Wrap(), outer.getBody1Wrap()), gathered(contacts)
            {
                m_manifoldPtr = outer.getPersistentManifold();
                m_closestPointDistanceThreshold = outer.m_closestPointDistanceThreshold;
            }

            void addContactPoint(const btVector3& normal, const btVector3& point, const btScalar depth) override
            {
                gathered.addContactPoint(normal, point, depth);
            }

        private:
            Gathered gathered;
        };

        // A flat face in world space, its normal towards the body that meets it.
        struct Face
        {
            btVector3 corners[4];
            int count = 0;
            btVector3 normal;
        };

        // A cylinder in world space.
        struct Round
        {
            btVector3 centre;
            btVector3 axis;
            btScalar half;
            btScalar radius;
        };

        Round RoundOf(const btCollisionObjectWrapper* wrapper)
        {
            const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(wrapper->getCollisionShape());
            const int up = cylinder->getUpAxis();
            const btVector3 half = cylinder->getHalfExtentsWithMargin();
            const btTransform& place = wrapper->getWorldTransform();
            return Round{place.getOrigin(), place.getBasis().getColumn(up), half[up], half[(up + 1) % 3]};
        }

        bool IsRound(const btCollisionObjectWrapper* wrapper)
        {
            return wrapper->getCollisionShape()->getShapeType() == CYLINDER_SHAPE_PROXYTYPE;
        }

        // From the cylinder's axis out to its side, the farthest way along the direction.
        btVector3 Across(const Round& round, const btVector3& direction)
        {
            const btVector3 across = direction - round.axis * round.axis.dot(direction);
            return across.length2() > SIMD_EPSILON ? across.normalized() * round.radius : btVector3(0, 0, 0);
        }

        // Whether the cylinder lies with its side rather than an end towards the face:
        // its axis within 45 degrees of the face's plane.
        bool Sideways(const Round& round, const btVector3& normal)
        {
            const btScalar along = round.axis.dot(normal);
            return along * along < btScalar(0.5);
        }

        // The body's point farthest along the direction, in world space: a cylinder's on
        // the rim of the end that way, a hull's its stand-in's.
        btVector3 Farthest(const btCollisionObjectWrapper* wrapper, const btVector3& direction)
        {
            if (IsRound(wrapper))
            {
                const Round round = RoundOf(wrapper);
                const btScalar end = round.axis.dot(direction) < 0 ? -round.half : round.half;
                return round.centre + round.axis * end + Across(round, direction);
            }
            const void* const standin = wrapper->getCollisionShape()->getUserPointer();
            const btConvexShape* const shape =
                static_cast<const btConvexShape*>(standin ? standin : wrapper->getCollisionShape());
            const btTransform& place = wrapper->getWorldTransform();
            return place * shape->localGetSupportingVertexWithoutMargin(direction * place.getBasis());
        }

        // The triangle's face, its normal towards the side the body is on; false when it
        // has no area. A body held on one side of the plane stays there (see
        // BulletPlanes::Held). Else a body whose middle is nearer the plane than half its
        // thickness across it has only crossed it by a slam, a disc swinging down about its
        // rim, and goes back to the front, which the winding faces (as the surface's normals
        // do); a body clearly behind stays behind.
        bool TriangleFace(const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* body, Face& face)
        {
            const btVector3* const corners = static_cast<const btTriangleShape*>(triangle->getCollisionShape())->m_vertices1;
            const btTransform& place = triangle->getWorldTransform();
            for (int n = 0; n < 3; ++n) face.corners[n] = place * corners[n];
            face.count = 3;
            const btVector3 normal = (face.corners[1] - face.corners[0]).cross(face.corners[2] - face.corners[0]);
            if (normal.length2() <= SIMD_EPSILON * SIMD_EPSILON) return false;
            face.normal = normal.normalized();
            const btVector3& centre = body->getWorldTransform().getOrigin();
            const btScalar up = (Farthest(body, face.normal) - centre).dot(face.normal);
            const btScalar down = (centre - Farthest(body, -face.normal)).dot(face.normal);
            if ((centre - face.corners[0]).dot(face.normal) < -std::min(up, down) / 2) face.normal = -face.normal;
            const btVector3 held = BulletPlanes::Held(triangle, body);
            if (!held.isZero()) face.normal = held;
            return true;
        }

        // The box's face that the body is least far through: where a barrel lies on a box,
        // the face under it.
        void BoxFace(const btCollisionObjectWrapper* box, const btCollisionObjectWrapper* body, Face& face)
        {
            const btVector3 half = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
            const btTransform& place = box->getWorldTransform();
            btScalar best = -BT_LARGE_FLOAT;
            int chosen = 0;
            for (int side = 0; side < 6; ++side)
            {
                const int axis = side / 2;
                const btVector3 normal = place.getBasis().getColumn(axis) * (side % 2 ? -1 : 1);
                const btScalar gap = (Farthest(body, -normal) - place.getOrigin()).dot(normal) - half[axis];
                if (gap <= best) continue;
                best = gap;
                chosen = side;
            }
            const int axis = chosen / 2;
            face.normal = place.getBasis().getColumn(axis) * (chosen % 2 ? -1 : 1);
            const btVector3 middle = place.getOrigin() + face.normal * half[axis];
            const btVector3 u = place.getBasis().getColumn((axis + 1) % 3) * half[(axis + 1) % 3];
            const btVector3 v = place.getBasis().getColumn((axis + 2) % 3) * half[(axis + 2) % 3];
            face.corners[0] = middle + u + v;
            face.corners[1] = middle - u + v;
            face.corners[2] = middle - u - v;
            face.corners[3] = middle + u - v;
            face.count = 4;
        }

        // The contacts of a cylinder's side: its line nearest the face, clipped to the face,
        // one contact at each end of what is left.
        void SideContacts(const Round& round, const Face& face, const btScalar reach,
                          btDiscreteCollisionDetectorInterface::Result& result)
        {
            const btVector3 lowest = round.centre + Across(round, -face.normal);
            const btVector3 from = lowest - round.axis * round.half;
            const btVector3 to = lowest + round.axis * round.half;
            btVector3 inside(0, 0, 0);
            for (int n = 0; n < face.count; ++n) inside += face.corners[n];
            inside /= btScalar(face.count);
            btScalar low = 0, high = 1;
            for (int n = 0; n < face.count; ++n)
            {
                const btVector3& a = face.corners[n];
                btVector3 inward = face.normal.cross(face.corners[(n + 1) % face.count] - a);
                if (inward.dot(inside - a) < 0) inward = -inward;
                const btScalar start = (from - a).dot(inward), end = (to - a).dot(inward);
                if (start < 0 && end < 0) return;
                if (start < 0) low = std::max(low, start / (start - end));
                if (end < 0) high = std::min(high, start / (start - end));
            }
            if (low > high) return;
            const btVector3 ends[2] = {from.lerp(to, low), from.lerp(to, high)};
            btScalar depths[2];
            for (int n = 0; n < 2; ++n) depths[n] = (ends[n] - face.corners[0]).dot(face.normal);
            // Where a triangle's edge cuts the line and the line goes on over its
            // neighbour, the neighbour holds the rest: a contact at the cut would weigh the
            // line unevenly, and a wheel spinning across a seam would pull aside. Only where
            // the line dips at the cut, over a ridge or a floor's edge, does it rest there.
            const bool cut[2] = {low > 0 && high == 1, high < 1 && low == 0};
            for (int n = 0; n < 2; ++n)
            {
                if (n == 1 && high - low <= SIMD_EPSILON) return;
                if (face.count == 3 && cut[n] && depths[n] > depths[1 - n] - Dip) continue;
                if (depths[n] <= reach) result.addContactPoint(face.normal, ends[n] - face.normal * depths[n], depths[n]);
            }
        }

        // The contacts of a stand-in's face lying towards the face, clipped against it.
        void FlatContacts(const btConvexHullShape* standin, const btTransform& place, const Face& face,
                          const btScalar reach, btDiscreteCollisionDetectorInterface::Result& result)
        {
            // Kept per stepping thread, as Bullet's own clipping keeps its lists.
            static thread_local btVertexArray corners, clipped;
            corners.resize(0);
            for (int n = 0; n < face.count; ++n) corners.push_back(face.corners[n]);
            btPolyhedralContactClipping::clipFaceAgainstHull(face.normal, *standin->getConvexPolyhedron(), place, corners,
                                                            clipped, -BT_LARGE_FLOAT, reach, result);
        }

        // Calls `use` with the wrapper of the collision as Bullet's search meets the face
        // with it: as its stand-in, unless it is a cylinder with its side to the face.
        template <typename Use>
        void AsMet(const btCollisionObjectWrapper* wrapper, const bool side, const Use& use)
        {
            const void* const standin = wrapper->getCollisionShape()->getUserPointer();
            if (side || !standin)
            {
                use(wrapper);
                return;
            }
            const btCollisionObjectWrapper replaced(wrapper, static_cast<const btCollisionShape*>(standin),
                                                    wrapper->getCollisionObject(), wrapper->getWorldTransform(),
                                                    wrapper->m_partId, wrapper->m_index);
            use(&replaced);
        }

        // Bullet's own algorithm for the pair, and the face's contacts where they hold.
        class FaceAlgorithm : public btCollisionAlgorithm
        {
        public:
            FaceAlgorithm(const btCollisionAlgorithmConstructionInfo& info, btCollisionAlgorithm* inner,
                          btPersistentManifold* manifold, const bool swapped)
                : btCollisionAlgorithm(info), inner(inner), manifold(manifold), swapped(swapped)
            {
            }

            ~FaceAlgorithm() override
            {
                inner->~btCollisionAlgorithm();
                m_dispatcher->freeCollisionAlgorithm(inner);
                if (manifold) m_dispatcher->releaseManifold(manifold);
            }

            void processCollision(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second,
                                  const btDispatcherInfo& info, btManifoldResult* result) override
            {
                if (manifold) result->setPersistentManifold(manifold);
                const btCollisionObjectWrapper* const body = swapped ? second : first;
                const btCollisionObjectWrapper* const flat = swapped ? first : second;
                const btScalar reach = result->getPersistentManifold()->getContactBreakingThreshold();
                Face face;
                bool found = true;
                const bool round = IsRound(body);
                if (flat->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
                    found = TriangleFace(flat, body, face);
                else
                    BoxFace(flat, body, face);
                const bool side = round && (!found || Sideways(RoundOf(body), face.normal));

                // Kept per stepping thread: every pair of every step gathers here.
                static thread_local Contacts bullets, owns;
                GatheredManifold bullet(*result, bullets);
                AsMet(body, side, [&](const btCollisionObjectWrapper* met) {
                    inner->processCollision(swapped ? flat : met, swapped ? met : flat, info, &bullet);
                });
                Gathered own(owns);
                if (found && side)
                    SideContacts(RoundOf(body), face, reach, own);
                else if (found && body->getCollisionShape()->getUserPointer())
                    FlatContacts(static_cast<const btConvexHullShape*>(body->getCollisionShape()->getUserPointer()),
                                 body->getWorldTransform(), face, reach, own);

                const bool faced = owns.size() > 0 && (bullets.size() == 0 || Deepest(owns) >= Deepest(bullets) - Deeper);
                if (faced)
                {
                    for (int n = 0; n < owns.size(); ++n)
                    {
                        const Contact& c = owns[n];
                        if (swapped)
                            result->addContactPoint(-c.normal, c.point + c.normal * c.depth, c.depth);
                        else
                            result->addContactPoint(c.normal, c.point, c.depth);
                    }
                }
                else
                {
                    // Where the body is not over the triangle but no lower than its plane,
                    // it lies on a neighbour in the plane, which holds it: Bullet's touch of
                    // the edge between them would only push it aside. Over a floor's edge
                    // the body sinks past the plane, and the edge holds it.
                    if (found && face.count == 3 && owns.size() == 0 &&
                        (Farthest(body, -face.normal) - face.corners[0]).dot(face.normal) > -BulletFaces::Sag)
                        bullets.resize(0);
                    for (int n = 0; n < bullets.size(); ++n)
                        result->addContactPoint(bullets[n].normal, bullets[n].point, bullets[n].depth);
                }
                if (manifold) result->refreshContactPoints();
            }

            btScalar calculateTimeOfImpact(btCollisionObject* first, btCollisionObject* second,
                                           const btDispatcherInfo& info, btManifoldResult* result) override
            {
                return inner->calculateTimeOfImpact(first, second, info, result);
            }

            void getAllContactManifolds(btManifoldArray& manifolds) override
            {
                if (manifold)
                    manifolds.push_back(manifold);
                else
                    inner->getAllContactManifolds(manifolds);
            }

        private:
            btCollisionAlgorithm* const inner;
            // Owned where the pair has no manifold of a caller's (a box's, not a mesh's).
            btPersistentManifold* const manifold;
            // Whether the flat one comes first.
            const bool swapped;
        };

        class FaceFunction : public btCollisionAlgorithmCreateFunc
        {
        public:
            explicit FaceFunction(btCollisionAlgorithmCreateFunc* inner) : inner(inner) {}

            btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                           const btCollisionObjectWrapper* first,
                                                           const btCollisionObjectWrapper* second) override
            {
                const int kind = first->getCollisionShape()->getShapeType();
                const bool swapped = kind == BOX_SHAPE_PROXYTYPE || kind == TRIANGLE_SHAPE_PROXYTYPE;
                btPersistentManifold* owned = nullptr;
                if (!info.m_manifold)
                {
                    owned = info.m_dispatcher1->getNewManifold(first->getCollisionObject(), second->getCollisionObject());
                    info.m_manifold = owned;
                }
                btCollisionAlgorithm* const algorithm = inner->CreateCollisionAlgorithm(info, first, second);
                void* const memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FaceAlgorithm));
                return new (memory) FaceAlgorithm(info, algorithm, owned, swapped);
            }

        private:
            btCollisionAlgorithmCreateFunc* const inner;
        };
    }

    btCollisionAlgorithmCreateFunc* BulletFaces::Function(btCollisionAlgorithmCreateFunc* convex)
    {
        // Every pair here meets by the convex pair's algorithm, the stand-ins too.
        return new FaceFunction(convex);
    }

    void BulletFaces::Register(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc* function)
    {
        for (const int kind : Kinds)
        {
            dispatcher.registerCollisionCreateFunc(kind, TRIANGLE_SHAPE_PROXYTYPE, function);
            dispatcher.registerCollisionCreateFunc(kind, BOX_SHAPE_PROXYTYPE, function);
            dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, kind, function);
        }
    }

    bool BulletFaces::Settles(const int kind)
    {
        return std::find(std::begin(Kinds), std::end(Kinds), kind) != std::end(Kinds);
    }
}
