#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Physics/Bullet/BulletEdges.h"
#include "Physics/Bullet/BulletTriangles.h"

using namespace Veltrane;

// Boxes and hulls with listed faces meet the triangles of a mesh with the contacts Bullet's
// own pair algorithm gives them, to the last bit, on every kind of ground in every pose; and
// every body's contacts turned at a mesh's edges are turned as Bullet turns them.
namespace
{
    const btScalar Degrees = SIMD_PI / 180;

    // A floor of square cells of two triangles each, or of long thin ones, level at its
    // own y = 0 and centred on its origin, or folded into ridges and furrows across x.
    std::unique_ptr<btTriangleMesh> Grid(const btScalar width, const btScalar depth, const int cells,
                                         const btScalar fold = 0)
    {
        std::unique_ptr<btTriangleMesh> mesh(new btTriangleMesh);
        const auto height = [&](const int i) { return i % 2 ? fold : 0; };
        for (int i = 0; i < cells; ++i)
        {
            for (int j = 0; j < cells; ++j)
            {
                const btScalar x = i * width - cells * width / 2, z = j * depth - cells * depth / 2;
                const btVector3 a(x, height(i), z), b(x + width, height(i + 1), z), c(x, height(i), z + depth),
                    d(x + width, height(i + 1), z + depth);
                mesh->addTriangle(a, c, d);
                mesh->addTriangle(a, d, b);
            }
        }
        return mesh;
    }

    btTransform Pose(const btVector3& at, const btScalar pitch = 0, const btScalar yaw = 0, const btScalar roll = 0)
    {
        btQuaternion turn;
        turn.setEulerZYX(roll * Degrees, yaw * Degrees, pitch * Degrees);
        return btTransform(turn, at);
    }

    // A contact as the body meets it: its normal from the ground towards the body,
    // whichever of the two Bullet's manifold has first.
    struct Point
    {
        btVector3 onbody;
        btVector3 onground;
        btVector3 normal;
        btScalar distance;
    };

    const int EdgeFlags = BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED;

    // Contacts turned at the edges, by Bullet or by us, as the simulation turns them.
    bool BulletsTurn(btManifoldPoint& point, const btCollisionObjectWrapper* body, int, int,
                     const btCollisionObjectWrapper* triangle, const int part, const int index)
    {
        btAdjustInternalEdgeContacts(point, triangle, body, part, index, EdgeFlags);
        return false;
    }

    bool OurTurn(btManifoldPoint& point, const btCollisionObjectWrapper* body, int, int,
                 const btCollisionObjectWrapper* triangle, const int part, const int index)
    {
        BulletEdges::Adjust(point, triangle, body, part, index, EdgeFlags);
        return false;
    }

    // One collision pass of a body over the ground, with Bullet's own algorithms or with
    // ours registered, and with the ground's contacts turned at its edges or not; the
    // points of every manifold, in order.
    std::vector<Point> Meet(btCollisionShape& ground, const btTransform& groundpose, btCollisionShape& body,
                            const btTransform& bodypose, const bool ours, const bool turned)
    {
        const ContactAddedCallback outer = gContactAddedCallback;
        gContactAddedCallback = ours ? OurTurn : BulletsTurn;
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        std::unique_ptr<btCollisionAlgorithmCreateFunc> triangles(BulletTriangles::Function(configuration));
        if (ours)
        {
            BulletTriangles::Register(dispatcher, triangles.get());
            // As the stand-ins of cylinders and hulls meet triangles through it.
            dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE, triangles.get());
        }
        btDbvtBroadphase broadphase;
        std::vector<Point> points;
        {
            btCollisionWorld world(&dispatcher, &broadphase, &configuration);
            world.getDispatchInfo().m_enableSatConvex = true;
            btCollisionObject floor, moving;
            if (turned) floor.setCollisionFlags(floor.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            floor.setCollisionShape(&ground);
            floor.setWorldTransform(groundpose);
            moving.setCollisionShape(&body);
            moving.setWorldTransform(bodypose);
            world.addCollisionObject(&floor);
            world.addCollisionObject(&moving);
            // A second pass meets the points the first left in the manifold.
            for (int pass = 0; pass < 2; ++pass) world.performDiscreteCollisionDetection();
            for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
            {
                const btPersistentManifold* const manifold = dispatcher.getManifoldByIndexInternal(m);
                // Bullet's normal points from the manifold's second body to its first.
                const bool bodyfirst = manifold->getBody0() == &moving;
                for (int n = 0; n < manifold->getNumContacts(); ++n)
                {
                    const btManifoldPoint& p = manifold->getContactPoint(n);
                    points.push_back(bodyfirst ? Point{p.m_positionWorldOnA, p.m_positionWorldOnB, p.m_normalWorldOnB, p.getDistance()}
                                               : Point{p.m_positionWorldOnB, p.m_positionWorldOnA, -p.m_normalWorldOnB, p.getDistance()});
                }
            }
            world.removeCollisionObject(&moving);
            world.removeCollisionObject(&floor);
        }
        gContactAddedCallback = outer;
        return points;
    }

    void ExpectSame(const std::vector<Point>& ours, const std::vector<Point>& bullets, const std::string& what)
    {
        ASSERT_EQ(ours.size(), bullets.size()) << what;
        for (size_t n = 0; n < ours.size(); ++n)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_EQ(ours[n].onbody[axis], bullets[n].onbody[axis]) << what << ", point " << n;
                EXPECT_EQ(ours[n].onground[axis], bullets[n].onground[axis]) << what << ", point " << n;
                EXPECT_EQ(ours[n].normal[axis], bullets[n].normal[axis]) << what << ", point " << n;
            }
            EXPECT_EQ(ours[n].distance, bullets[n].distance) << what << ", point " << n;
        }
    }

    // Where Bullet passes over a way across a face of the body by the box it takes to lie
    // inside a long triangle, which reaches past the triangle's edges, and pushes the body
    // along another: a hull sunk into long thin triangles is pushed down and sideways, into
    // the floor. Ours push it out of the floor.
    bool PassedOver(const std::string& what) { return what == "a hull sunk deep of long thin triangles"; }

    void ExpectOut(const std::vector<Point>& ours, const btVector3& up, const std::string& what)
    {
        ASSERT_GT(ours.size(), 0u) << what;
        for (size_t n = 0; n < ours.size(); ++n)
            EXPECT_GT(ours[n].normal.dot(up), 0.99f) << what << ", point " << n;
    }

    // The body's contacts with the ground, ours and Bullet's, with and without the turn at
    // the edges; the number of ours.
    size_t Compare(btCollisionShape& ground, const btTransform& groundpose, btCollisionShape& body,
                   const btTransform& bodypose, const std::string& what)
    {
        size_t count = 0;
        for (const bool turned : {false, true})
        {
            const std::string how = what + (turned ? ", turned at the edges" : "");
            const std::vector<Point> ours = Meet(ground, groundpose, body, bodypose, true, turned);
            const std::vector<Point> bullets = Meet(ground, groundpose, body, bodypose, false, turned);
            if (PassedOver(what))
                ExpectOut(ours, groundpose.getBasis().getColumn(1), how);
            else
                ExpectSame(ours, bullets, how);
            count = ours.size();
        }
        return count;
    }

    // A mesh's triangles, prepared as the simulation prepares every mesh.
    struct Triangles
    {
        std::unique_ptr<btTriangleMesh> mesh;
        btBvhTriangleMeshShape shape;
        btTriangleInfoMap edges;

        explicit Triangles(std::unique_ptr<btTriangleMesh> made) : mesh(std::move(made)), shape(mesh.get(), true)
        {
            edges.m_edgeDistanceThreshold = BT_LARGE_FLOAT;
            btGenerateInternalEdgeInfo(&shape, &edges);
        }
    };
}

TEST(BulletTrianglesTest, BodiesMeetTrianglesWithBulletsOwnContacts)
{
    // Ground: its triangles and where they lie.
    struct Ground
    {
        const char* name;
        btScalar width, depth;
        int cells;
        btTransform pose;
        btScalar fold;
    };
    const Ground grounds[] = {
        {"two big triangles", 40, 40, 1, Pose(btVector3(0, 0, 0)), 0},
        {"a fine grid", 2, 2, 16, Pose(btVector3(0, 0, 0)), 0},
        {"a grid raised", 2, 2, 16, Pose(btVector3(0.3f, 3.7f, -0.2f)), 0},
        {"long thin triangles", 40, 0.5f, 8, Pose(btVector3(0, 0, 0)), 0},
        {"a grid sloped 5", 2, 2, 16, Pose(btVector3(0, 0, 0), 5), 0},
        {"a grid sloped 45", 2, 2, 16, Pose(btVector3(0, 0, 0), 45, 0, 10), 0},
        {"a grid turned 45", 2, 2, 16, Pose(btVector3(0, 0, 0), 0, 45), 0},
        {"a wall", 2, 2, 16, Pose(btVector3(0, 0, 0), 0, 0, 90), 0},
        {"a ceiling", 2, 2, 16, Pose(btVector3(0, 2, 0), 180), 0},
        {"ridges and furrows", 2, 2, 16, Pose(btVector3(0, 0, 0)), 0.3f},
        {"ridges and furrows turned", 2, 2, 16, Pose(btVector3(0.2f, 0, 0), 10, 30), 0.3f},
    };
    // Bodies, and where each lies over the ground, in its space: resting on a face,
    // across the seam between two triangles, tipped onto an edge or a corner, sunk deep,
    // and beside a triangle's edge without touching it.
    btBoxShape crate(btVector3(0.5f, 0.5f, 0.5f));
    crate.initializePolyhedralFeatures();
    btBoxShape plate(btVector3(1, 0.05f, 1));
    plate.initializePolyhedralFeatures();
    const btVector3 corners[] = {btVector3(-0.4f, -0.3f, -0.5f), btVector3(0.6f, -0.3f, -0.4f), btVector3(0.5f, -0.3f, 0.6f),
                                 btVector3(-0.5f, -0.3f, 0.4f), btVector3(0, 0.5f, 0), btVector3(0.1f, -0.2f, 0.1f)};
    btConvexHullShape hull;
    for (const btVector3& corner : corners) hull.addPoint(corner, false);
    hull.setMargin(0);
    hull.recalcLocalAabb();
    hull.initializePolyhedralFeatures();
    struct Body
    {
        const char* name;
        btConvexShape* shape;
    };
    // A ball and a capsule meet triangles by Bullet's own algorithms: only their contacts'
    // turn at the edges is ours.
    btSphereShape ball(0.5f);
    btCapsuleShape capsule(0.3f, 1);
    const Body bodies[] = {{"a crate", &crate}, {"a plate", &plate},  {"a hull", &hull},
                           {"a ball", &ball},   {"a capsule", &capsule}};
    // How far each sinks below the ground's plane: beside, it hangs 1 mm above it.
    struct Place
    {
        const char* name;
        btScalar x, z, pitch, yaw, roll, sink;
    };
    const Place places[] = {
        {"on a face", 0.3f, 0.7f, 0, 0, 0, 0.001f},      {"across a seam", 1, 1, 0, 20, 0, 0.002f},
        {"on an edge", 0.3f, 0.3f, 40, 0, 0, 0.005f},     {"on a corner", -0.7f, 0.4f, 35, 45, 30, 0.005f},
        {"sunk deep", 0.2f, 0.1f, 3, 0, 2, 0.04f},        {"beside", 0.3f, 0.7f, 0, 0, 0, -0.001f},
    };
    for (const Ground& ground : grounds)
    {
        Triangles triangles(Grid(ground.width, ground.depth, ground.cells, ground.fold));
        for (const Body& body : bodies)
        {
            for (const Place& place : places)
            {
                const std::string what = std::string(body.name) + " " + place.name + " of " + ground.name;
                btTransform placed = Pose(btVector3(place.x, 0, place.z), place.pitch, place.yaw, place.roll);
                const btVector3 lowest = placed * body.shape->localGetSupportingVertex(btVector3(0, -1, 0) * placed.getBasis());
                placed.getOrigin() -= btVector3(0, lowest.y() + place.sink, 0);
                const btTransform bodypose = ground.pose * placed;
                const size_t count = Compare(triangles.shape, ground.pose, *body.shape, bodypose, what);
                if (place.sink > 0)
                {
                    EXPECT_GT(count, 0u) << what << " touches";
                }
            }
        }
    }
}

// Crates in poses drawn at random over a grid and over ridges: among them every way of
// meeting a triangle, its two faces passed over or searched, apart, and edge against edge.
TEST(BulletTrianglesTest, CratesInAnyPoseMeetTrianglesWithBulletsOwnContacts)
{
    btBoxShape crate(btVector3(0.5f, 0.5f, 0.5f));
    crate.initializePolyhedralFeatures();
    uint32_t seed = 59;
    const auto draw = [&seed](const btScalar low, const btScalar high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * btScalar(seed >> 8) / btScalar(1 << 24);
    };
    for (const btScalar fold : {btScalar(0), btScalar(0.3f)})
    {
        Triangles triangles(Grid(2, 2, 8, fold));
        for (int n = 0; n < 200; ++n)
        {
            const btTransform pose = Pose(btVector3(draw(-3, 3), draw(0.2f, 0.9f), draw(-3, 3)), draw(-180, 180),
                                          draw(-180, 180), draw(-180, 180));
            Compare(triangles.shape, Pose(btVector3(0, 0, 0)), crate, pose, "pose " + std::to_string(n));
        }
    }
}
