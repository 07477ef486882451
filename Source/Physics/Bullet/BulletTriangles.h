#pragma once

class btCollisionConfiguration;
class btCollisionDispatcher;
struct btCollisionAlgorithmCreateFunc;

namespace Veltrane
{
    // How boxes, and the stand-ins of cylinders and hulls (see BulletFaces), meet the
    // triangles of meshes: as Bullet meets them, searching every face and edge of both
    // for the way apart and clipping the triangle against the body's face. Before that
    // search Bullet lists the triangle's faces and edges and measures a box inside them,
    // by a thousand trials at every meeting, which cost far more than the search itself:
    // every crate on a floor of triangles paid it at every step. Here the listing is made
    // as Bullet makes it, to the last bit, and the box found without the trials; and the
    // search and the clipping are Bullet's, step for step, with the body's corners, faces
    // and edges placed in the world once for each triangle, where Bullet places them again
    // for every way it tries.
    class BulletTriangles
    {
    public:
        // Makes the pair function over Bullet's own convex pairs, which the caller
        // registers for boxes (Register) and gives BulletFaces for the stand-ins, and
        // deletes after the dispatcher. It lists into a polyhedron of its own, so it serves
        // one world, stepped by one thread at a time.
        static btCollisionAlgorithmCreateFunc* Function(btCollisionConfiguration& configuration);
        // Registers the function for boxes against triangles, and around Bullet's own the
        // functions for boxes, cylinders and hulls against meshes, within whose meetings a
        // body is placed once for all the triangles it meets.
        static void Register(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc* function);
    };
}
