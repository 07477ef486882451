#pragma once

#include <LinearMath/btVector3.h>

class btManifoldPoint;
struct btTriangleInfo;
struct btTriangleInfoMap;
struct btCollisionObjectWrapper;

namespace Veltrane
{
    // Bullet's turn of a contact with a mesh's triangle to the normal that the faces at the
    // triangle's edges allow (btAdjustInternalEdgeContacts). Every contact on a mesh is
    // turned so (see BulletShape::PrepareEdges): each meets the nearest edge it may, and
    // where that edge joins two triangles in one plane takes the triangle's own normal, and
    // where no triangle goes on from it, at the mesh's rim, keeps the way Bullet found. A
    // triangle whose every edge that may be met is such a join gives its normal wherever
    // the contact lies, so the three edges are not measured there; Bullet's own turn
    // decides the rest, but for one that would turn a contact straight off the face off it.
    class BulletEdges
    {
    public:
        static void Adjust(btManifoldPoint& point, const btCollisionObjectWrapper* triangle,
                           const btCollisionObjectWrapper* body, int part, int index, int flags);

        // While one stands on a thread, the contacts turned there are those of one meeting
        // of a body with a triangle, whose edges are looked up at the first contact only.
        class Meeting
        {
        public:
            Meeting();
            ~Meeting();
            Meeting(const Meeting&) = delete;
            Meeting& operator=(const Meeting&) = delete;

        private:
            friend class BulletEdges;
            Meeting* const outer;
            const btCollisionObjectWrapper* triangle = nullptr;
            int part = 0, index = 0, flags = 0;
            bool flat = false;
            btVector3 normal = btVector3(0, 0, 0);
            // The mesh's map of edges, and the triangle's folds where one of its edges is
            // none the mesh goes on from.
            const btTriangleInfoMap* edges = nullptr;
            const btTriangleInfo* rimmed = nullptr;
        };
    };
}
