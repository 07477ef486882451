#pragma once

#include <LinearMath/btScalar.h>

class btCollisionDispatcher;
class btVector3;
struct btBroadphasePair;
struct btCollisionObjectWrapper;
struct btDispatcherInfo;

namespace Veltrane
{
    // Which of the contacts Bullet finds for a pair reach its manifold. Bullet's pair
    // algorithms write every point they find into it, and the manifold holds four: a new
    // point pushes out one of them. Some points are no contact at all, some push out
    // the ones a body stands on; a pair meets here as Bullet meets it, and keeps:
    //  - only points that lie on both bodies (see Touches);
    //  - no point where a body's face crosses the seam between two triangles of a mesh
    //    that lie flat with each other: the triangles on either side hold the face there;
    //  - for bodies that roll, cylinders and hulls, a point that touches pushes out the
    //    point farthest apart first, not the one that leaves the widest four.
    class BulletTouches
    {
    public:
        // Bullet's default meeting of the pair in the near callback, through a result that
        // keeps the contacts above.
        static void Meet(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
        // Whether a contact found between two collisions as met (a compound's part, a
        // mesh's triangle, a stand-in) lies on both, within reach: its point on the
        // second, and that point moved by the depth along the normal on the first; a
        // triangle or a polyhedron is asked, any other collision is met by searches that
        // find points on it. Bullet's search for the way apart of a polyhedron and a
        // triangle (SAT) meets two edges on their lines, however far past their ends: a
        // crate lying on one of a floor's large triangles touches the next one where their
        // edges' lines cross, metres away, and that point rocks it.
        static bool Touches(const btCollisionObjectWrapper* first, const btCollisionObjectWrapper* second,
                            const btVector3& normal, const btVector3& point, btScalar depth, btScalar reach);
    };
}
