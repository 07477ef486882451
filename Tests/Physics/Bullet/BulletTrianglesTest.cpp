#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "Physics/Bullet/BulletTriangles.h"

using namespace Veltrane;

// Boxes and hulls with listed faces meet the triangles of a mesh with the contacts Bullet's
// own pair algorithm gives them, to the last bit, on every kind of ground in every pose.
namespace
{
    const btScalar Degrees = SIMD_PI / 180;

    // A floor of square cells of two triangles each, or of long thin ones, level at its
    // own y = 0 and centred on its origin.
    std::unique_ptr<btTriangleMesh> Grid(const btScalar width, const btScalar depth, const int cells)
    {
        std::unique_ptr<btTriangleMesh> mesh(new btTriangleMesh);
        for (int i = 0; i < cells; ++i)
        {
            for (int j = 0; j < cells; ++j)
            {
                const btVector3 a(i * width - cells * width / 2, 0, j * depth - cells * depth / 2);
                const btVector3 b = a + btVector3(width, 0, 0), c = a + btVector3(0, 0, depth),
                                d = a + btVector3(width, 0, depth);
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

    struct Point
    {
        btVector3 onbody;
        btVector3 onground;
        btVector3 normal;
        btScalar distance;
    };

    // One collision pass of a body over the ground, with Bullet's own algorithms or with
    // ours registered; the points of every manifold, in order.
    std::vector<Point> Meet(btCollisionShape& ground, const btTransform& groundpose, btCollisionShape& body,
                            const btTransform& bodypose, const bool ours)
    {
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
                for (int n = 0; n < manifold->getNumContacts(); ++n)
                {
                    const btManifoldPoint& p = manifold->getContactPoint(n);
                    points.push_back(Point{p.m_positionWorldOnA, p.m_positionWorldOnB, p.m_normalWorldOnB, p.getDistance()});
                }
            }
            world.removeCollisionObject(&moving);
            world.removeCollisionObject(&floor);
        }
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
}

TEST(BulletTrianglesTest, BoxesAndHullsMeetTrianglesWithBulletsOwnContacts)
{
    // Ground: its triangles and where they lie.
    struct Ground
    {
        const char* name;
        btScalar width, depth;
        int cells;
        btTransform pose;
    };
    const Ground grounds[] = {
        {"two big triangles", 40, 40, 1, Pose(btVector3(0, 0, 0))},
        {"a fine grid", 2, 2, 16, Pose(btVector3(0, 0, 0))},
        {"a grid raised", 2, 2, 16, Pose(btVector3(0.3f, 3.7f, -0.2f))},
        {"long thin triangles", 40, 0.5f, 8, Pose(btVector3(0, 0, 0))},
        {"a grid sloped 5", 2, 2, 16, Pose(btVector3(0, 0, 0), 5)},
        {"a grid sloped 45", 2, 2, 16, Pose(btVector3(0, 0, 0), 45, 0, 10)},
        {"a grid turned 45", 2, 2, 16, Pose(btVector3(0, 0, 0), 0, 45)},
        {"a wall", 2, 2, 16, Pose(btVector3(0, 0, 0), 0, 0, 90)},
        {"a ceiling", 2, 2, 16, Pose(btVector3(0, 2, 0), 180)},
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
    const Body bodies[] = {{"a crate", &crate}, {"a plate", &plate}, {"a hull", &hull}};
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
        std::unique_ptr<btTriangleMesh> mesh = Grid(ground.width, ground.depth, ground.cells);
        btBvhTriangleMeshShape triangles(mesh.get(), true);
        for (const Body& body : bodies)
        {
            for (const Place& place : places)
            {
                const std::string what = std::string(body.name) + " " + place.name + " of " + ground.name;
                btTransform placed = Pose(btVector3(place.x, 0, place.z), place.pitch, place.yaw, place.roll);
                const btVector3 lowest = placed * body.shape->localGetSupportingVertex(btVector3(0, -1, 0) * placed.getBasis());
                placed.getOrigin() -= btVector3(0, lowest.y() + place.sink, 0);
                const btTransform bodypose = ground.pose * placed;
                const std::vector<Point> ours = Meet(triangles, ground.pose, *body.shape, bodypose, true);
                const std::vector<Point> bullets = Meet(triangles, ground.pose, *body.shape, bodypose, false);
                ExpectSame(ours, bullets, what);
                if (place.sink > 0)
                {
                    EXPECT_GT(ours.size(), 0u) << what << " touches";
                }
            }
        }
    }
}
