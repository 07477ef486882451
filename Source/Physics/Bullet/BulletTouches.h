#pragma once

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

class btManifoldPoint;

namespace Veltrane
{
    // The result a pair's contacts are written into, which decides which of the points
    // Bullet finds reach the pair's manifold. Bullet's pair algorithms write every point
    // they find, and the manifold holds four: a new point pushes out one of them. Some
    // points are no contact at all, some push out the ones a body stands on. It keeps:
    //  - only points that lie on both bodies (see Touches);
    //  - no point where a body's face crosses the seam between two triangles of a mesh
    //    that lie flat with each other: the triangles on either side hold the face there;
    //  - for bodies that roll, cylinders and hulls, a point that touches pushes out the
    //    point farthest apart first, not the one that leaves the widest four;
    //  - no new point on a mesh among four held there that still touch: a plank across
    //    many triangles of a grid meets points on every seam under it, and each, pushing
    //    out one of the four, took with it what the solver had learnt of that point's push
    //    in the steps before. Pressed by a crate many times its weight, with all but one
    //    of its points new at every step, it sank through the floor, where on a box it
    //    holds.
    // A point on a mesh's triangle goes to the manifold of the triangle's plane (see
    // BulletPlanes).
    class BulletTouches : public btManifoldResult
    {
    public:
        using btManifoldResult::btManifoldResult;

        void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override;
        // Hands on what the result holds back until the pair's search has met every
        // triangle; a body's meeting with a mesh calls it while the meeting stands, so that
        // the points go to their planes and hold the body on its side.
        virtual void Flush() {}

        // Whether a contact found between two collisions as met (a compound's part, a
        // mesh's triangle, a stand-in) lies on both, within reach and its depth: its point
        // on the second, and that point moved by the depth along the normal on the first; a
        // triangle or a polyhedron is asked, any other collision is met by searches that
        // find points on it. Bullet's search for the way apart of a polyhedron and a
        // triangle (SAT) meets two edges on their lines, however far past their ends: a
        // crate lying on one of a floor's large triangles touches the next one where their
        // edges' lines cross, metres away, and that point rocks it.
        static bool Touches(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second,
                            const btVector3& normal, const btVector3& point, btScalar depth, btScalar reach);

    private:
        // The pair's two collisions in the order of the manifold the result is bound for,
        // the order every contact comes in: its normal points from the second to the first
        // and its point lies on the second. The result has them in the order the pair met,
        // which puts a mesh first where it reached the world before the body.
        const btCollisionObjectWrapper* First() const;
        const btCollisionObjectWrapper* Second() const;
        // The box of a static body that a moving body meets, if either is one.
        static const btCollisionObjectWrapper* Ground(const btCollisionObjectWrapper* first,
                                                      const btCollisionObjectWrapper* second);
        // The way the manifold's points with the same part of the ground push the body, where
        // one of them, on the face it pushes out of, pushes it more than 135 degrees against
        // `way`; else zero. A body pressed into a static box by a load far heavier than
        // itself, its middle past the box's own, was pushed out of the far face: a ball of
        // 1 kg under a block of 1000 kg went down through a plate 0.1 m thick, where a floor
        // 1 m thick held it. It is held on the side it came from for as long as it touches
        // the box, as on a mesh (see BulletPlanes::Held).
        btVector3 Pressed(const btCollisionObjectWrapper* ground, const btVector3& way) const;
        // A point of the ground's face whose outward normal is `way`, in world space.
        static btVector3 Surface(const btCollisionObjectWrapper* ground, const btVector3& way);
        // The point, into the manifold the result is bound for, where it is one to keep.
        void Keep(const btVector3& normal, const btVector3& point, btScalar depth);
        // Bullet makes room for a new point among four by keeping the widest four, and a
        // round body that rolls leaves behind it the points it rolled off, apart from the
        // floor and the widest: a barrel keeps last steps' points and loses one end's new
        // one, drops at that end, turns and veers. A point that touches, and is no refresh
        // of one held, pushes out the one farthest apart first.
        void MakeRoom(const btVector3& normal, const btVector3& point, btScalar depth);
        // Whether the point is new to a manifold holding four. Bullet makes room for it.
        bool Fresh(const btVector3& normal, const btVector3& point, btScalar depth) const;
        // How far apart a held point's bodies are as they stand now.
        btScalar Gap(const btManifoldPoint& held) const;
        // Whether a point new to four held that still touch is kept, as the bodies stand
        // now: not where it lies among the four and is no deeper than the deepest, for it
        // holds nothing up that they do not, and Bullet would push one of them out for it.
        // Where one of the four, but the deepest, lies among the others and it, that one
        // goes to make room: Bullet's own choice, by a measure of the area that the order
        // of the points sways, may push out a corner for it and leave the one inside.
        bool Widens(const btVector3& normal, const btVector3& point, btScalar depth);
    };
}
