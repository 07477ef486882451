#pragma once

#include <LinearMath/btAlignedObjectArray.h>
#include <LinearMath/btVector3.h>

class btDispatcher;
class btManifoldResult;
class btPersistentManifold;
struct btCollisionObjectWrapper;

namespace Veltrane
{
    // A body's contacts with a mesh, kept apart by the planes of the triangles they lie on:
    // a manifold of four points for each plane the body meets, as a floor and a wall of
    // boxes have one each. Bullet keeps all of a body's points on a mesh in one manifold
    // of four. A crate in the corner of a room made as one mesh keeps its points on the
    // floor and on the wall among those four: the widest four may leave the floor with
    // points at one end only, and a corner lying on the fold is one point, which the
    // floor's contact and the wall's take from each other step by step; each time the
    // crate's end drops into the floor, and a plank goes through it. Triangles that fold
    // gently, a grid on a hill, share their manifold as in Bullet. A plane is a direction
    // and a place: a floor and the ceiling over it, or two walls of a slot, lie the body's
    // own thickness apart and are two planes, each with its own side.
    class BulletPlanes
    {
    public:
        BulletPlanes() = default;
        ~BulletPlanes();
        BulletPlanes(const BulletPlanes&) = delete;
        BulletPlanes& operator=(const BulletPlanes&) = delete;

        // The manifold a point of the body on the triangle goes to, where the point is bound
        // for the manifold of a body and a mesh whose meeting stands on this thread: the one
        // of the triangle's plane. Any other point goes where it was bound. The first point
        // across the plane, its normal within 45 degrees of the plane's, on a face that the
        // body's middle lies before or behind, where the body's own point of the contact
        // lies over the triangle, holds the body on the side of it that its middle is on. A
        // point at an edge, or on a face the body is not over, holds it on none: a barrel
        // rolling off a table's top touches the side's face at the edge, its middle over the
        // top and behind the side's plane, and was held into the table; a cone sliding
        // towards the rim touched, from a centimetre over it, the corner of a side's triangle
        // whose edges all join the side's other triangles, and was held into the table and
        // pushed back off the rim. `point` is the body's point of the contact, `depth` how
        // deep it lies.
        static btPersistentManifold* Manifold(btPersistentManifold* bound, const btCollisionObjectWrapper* triangle,
                                              const btCollisionObjectWrapper* body, const btVector3& normal,
                                              const btVector3& point, btScalar depth);
        // The side of the triangle's plane that the body of the meeting standing on this
        // thread is held on while it touches that plane: the triangle's normal turned to the
        // side its middle was on when it first touched the plane across it; zero where it
        // is held on none yet or no meeting stands. A body pressed into a floor of
        // triangles by a load stays on the side it came from, as a box floor holds a body
        // pushed into it however deep: a triangle has no inside, and once the body's middle
        // has passed the plane, the way out Bullet finds is below.
        static btVector3 Held(const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* body);
        // Whether the triangle hangs under a plane of its mesh that the body of the meeting
        // standing on this thread is held on: it lies wholly on that plane's other side, more
        // than 45 degrees across it, as a table's sides under its top.
        static bool Hangs(const btCollisionObjectWrapper* triangle);
        // Whether a contact of the triangle pushing the body along `way` pushes it into a
        // plane of its mesh that the body of the meeting standing on this thread is held
        // on, more than 45 degrees against the side held and as far off the triangle's own
        // normal, where the triangle stands on that plane: wholly on its held side, more than
        // 45 degrees across it, a corner on it, as a wall on the floor it rises from. A body
        // pressed into the foot of such a wall, sunk into the floor by a load, is met by the
        // wall's bottom edge, and the way out of the wall alone is down, into the floor: a
        // plank pressed by a crate into the corner of a pit of triangles was pushed down
        // and through the wall, where a wall of boxes pushes it back out. Such a contact
        // pushes the body out of the wall's plane, to the side it is held on, which the
        // body's middle gives where it is held on none yet.
        static bool Foot(const btCollisionObjectWrapper* triangle, const btCollisionObjectWrapper* body,
                         const btVector3& way);

        // Refreshes the points of the planes' own manifolds once the pair's search is over,
        // as Bullet refreshes its own, and lets go of the planes, the shared manifold's too,
        // left empty.
        void Refresh(btManifoldResult& result);
        // Bullet's manifold of the pair, and then the planes' own.
        void Gather(btAlignedObjectArray<btPersistentManifold*>& manifolds) const;

        // While one stands on a thread, the points written there are those of one meeting of
        // a body with a mesh, whose own manifold is `shared`.
        class Meeting
        {
        public:
            Meeting(BulletPlanes& planes, btDispatcher& dispatcher, btPersistentManifold* shared);
            ~Meeting();
            Meeting(const Meeting&) = delete;
            Meeting& operator=(const Meeting&) = delete;

        private:
            friend class BulletPlanes;
            Meeting* const outer;
            BulletPlanes& planes;
            // The body stands still through a meeting: its middle in the mesh's space, once
            // worked out, and half its thickness along the last normal asked, in world space,
            // which most triangles it meets share.
            bool placed = false;
            btVector3 middle = btVector3(0, 0, 0);
            btVector3 across = btVector3(0, 0, 0);
            btScalar half = 0;
        };

    private:
        // A plane met, in the mesh's space: its normal as its first triangle winds, how far
        // along that normal it lies, the side the body is held on (1 along the normal, -1
        // against it, 0 none yet), and the manifold of its points.
        struct Plane
        {
            btVector3 normal;
            btScalar place;
            int side;
            btPersistentManifold* manifold;
        };
        // A triangle's plane as a body meets it (see Face in the source).
        struct Face;
        // Where a triangle lies beside a plane held: wholly behind it (a table's side under
        // its top), wholly before it with a corner on it (a wall on its floor), or else.
        enum Lying { Behind, Standing, Apart };
        static Lying Beside(const Plane& plane, const btVector3* corners);

        btDispatcher* dispatcher = nullptr;
        btPersistentManifold* shared = nullptr;
        // The plane the shared manifold's points lie on, while it has any.
        bool sharedset = false;
        Plane sharedplane{btVector3(0, 0, 0), 0, 0, nullptr};
        btAlignedObjectArray<Plane> own;

        // The planes met, the shared manifold's first.
        int Count() const { return own.size() + (sharedset ? 1 : 0); }
        Plane& At(int n) { return sharedset ? (n == 0 ? sharedplane : own[n - 1]) : own[n]; }
        // The plane met that the face lies in, if any.
        Plane* Found(const Face& face, Meeting& meeting);
        // The plane of the face, made where it has none yet.
        Plane& For(const Face& face, Meeting& meeting);
    };
}
