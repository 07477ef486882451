#pragma once

class btCollisionDispatcher;
struct btCollisionAlgorithmCreateFunc;

namespace Veltrane
{
    // How cylinders and hulls meet flat faces: the triangles of meshes, and a cylinder the
    // faces of boxes. Bullet's general search for the way apart (GJK and EPA) is run as
    // before, on the collision's stand-in (see BulletShape) where it has one and, for a
    // cylinder, only while an end faces the face. Its contacts wobble on a round side, so
    // that a barrel lying still turns and a rolling one hops and veers, and it may find
    // no contact, or one pushing a thin body through a triangle, where a thin body lies
    // across the face. The face's own contacts are exact: a cylinder's lowest line along
    // its side, clipped to the face, or the stand-in's face clipped against the face, both
    // pushed out along the face's normal towards the body's side. They are taken wherever
    // they are no deeper than Bullet's, or Bullet finds none; elsewhere (a body meeting a
    // face's edge) Bullet's stand.
    class BulletFaces
    {
    public:
        // How far a body beside a face may reach below its plane and still lie on a
        // neighbour in that plane rather than hang over the face's edge.
        static constexpr float Sag = 0.005f;

        // Makes the pair function over the convex pairs' function (see BulletTriangles),
        // which the caller registers for the pairs Register names and deletes after the
        // dispatcher.
        static btCollisionAlgorithmCreateFunc* Function(btCollisionAlgorithmCreateFunc* convex);
        // Registers the function for cylinders and hulls against triangles and cylinders
        // against boxes, in either order.
        static void Register(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc* function);
        // Whether collisions of the kind meet faces here: cylinders and hulls, whose
        // contacts at the edges between a mesh's triangles are settled here too.
        static bool Settles(int kind);
    };
}
