/*
 * Loads shape files that the fixture writes into a temporary folder and checks the log lines, the
 * cache, how records map to collisions, picking, copies and reloading. Each test writes bytes
 * built with the fixture's Header, Hull and Mesh helpers and reads them back with Shape::Load.
 * SetUp asserts that a graphics driver is current and drains the log, and the tests drain it again
 * before the loads they check, so each expected list holds only the lines of that load.
 */
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "Fixtures/ShapeFileFixture.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Physics/Bullet/BulletShape.h"
#include "Physics/Shape.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

using namespace Veltrane;
using Fixture = VeltraneFixtures::ShapeFileFixture;

namespace
{
    const std::vector<Fixture::Point> Box = Fixture::BoxCorners(0.5f);
    const std::vector<Fixture::Point> Floor = Fixture::BoxCorners(2, 0, -2);

    class BulletShapeFileTest : public ::testing::Test
    {
    protected:
        VeltraneTest::TempFolder folder;
        VeltraneTest::LogCapture log;

        void SetUp() override
        {
            ASSERT_NE(GraphicsDriver::GetCurrent(), nullptr);
            // Lines logged before the test are dropped so that later Take calls see only this
            // test's output.
            log.Take();
        }

        std::string Write(const std::string& name, const std::string& bytes)
        {
            // Writing the same name again overwrites the file, which the reload test relies on.
            const std::string path = folder.path + "/" + name;
            VeltraneTest::WriteFile(path, bytes);
            return path;
        }

        static BulletShape* Bullet(Shape* shape) { return static_cast<BulletShape*>(shape); }
    };
}

TEST_F(BulletShapeFileTest, AFileWithoutRecordsLoadsEmptyWithItsTwoEmptySurfaces)
{
    // A header with zero records loads, logs only its loading line, and yields no collisions,
    // NoType and two empty surfaces.
    const std::string path = Write("empty.phy", Fixture::Header(0));
    Shape* const shape = Shape::Load(path);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Loading shape \"" + path + "...\""});
    EXPECT_TRUE(Bullet(shape)->collisions.empty());
    EXPECT_EQ(Bullet(shape)->collision, nullptr);
    EXPECT_EQ(shape->type, Shape::NoType);
    ASSERT_NE(shape->GetSurface(), nullptr);
    EXPECT_EQ(shape->GetSurface()->CountVertices(), 0);
    EXPECT_EQ(shape->outlinesurface->CountVertices(), 0);
    shape->Release();
}

TEST_F(BulletShapeFileTest, RefusedFilesPrintTheReadersLineThenTheLoadersAndGiveNothing)
{
    // Versions 1 and 3 are refused, as is a header whose tag differs, and so is a mesh whose index
    // 8 points past the box's eight corners, 0 to 7; each logs the loading line, the reader's
    // error and the loader's failure.
    const struct
    {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"v1.phy", Fixture::Header(0, 1), "Error: Unsupported shape file version."},
        {"v3.phy", Fixture::Header(0, 3), "Error: Unsupported shape file version."},
        {"phys.phy", Fixture::Header(0, 2, "PHYS"), "Error: Shape file header not found."},
        {"index.phy", Fixture::Header(1) + Fixture::Mesh(Box, {0, 1, 8}), "Error: Shape file is damaged."},
    };
    for (const auto& c : cases)
    {
        const std::string path = Write(c.name, c.bytes);
        log.Take();
        EXPECT_EQ(Shape::Load(path), nullptr) << c.name;
        const std::vector<std::string> expected = {"Loading shape \"" + path + "...\"", c.error,
                                                   "Error: Failed to load shape \"" + path + "\""};
        EXPECT_EQ(log.Take(), expected) << c.name;
    }
    // A missing file puts the read error in second place, after the loading line.
    const std::string missing = folder.path + "/missing.phy";
    EXPECT_EQ(Shape::Load(missing), nullptr);
    EXPECT_EQ(log.Take()[1], "Error: Failed to read file \"" + missing + "\".");
    // CreateNew keeps the empty shape, in the cache too.
    Shape* const made = Shape::Load(missing, Asset::CreateNew);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type, Shape::NoType);
    Shape* const again = Shape::Load(missing);
    EXPECT_EQ(again, made);
    again->Release();
    made->Release();
}

TEST_F(BulletShapeFileTest, TheCacheAnswersAPathInAnyCaseUnlessUnmanaged)
{
    const std::string path = Write("Hull.phy", Fixture::Header(1) + Fixture::Hull(Box));
    Shape* const first = Shape::Load(path);
    ASSERT_NE(first, nullptr);
    // The same path in upper case finds the cached shape and raises its count to 2.
    Shape* const second = Shape::Load(folder.path + "/HULL.PHY");
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refcount, 2u);
    // An unmanaged load builds its own object and leaves the cached shape's count at 2.
    Shape* const own = Shape::Load(path, Asset::Unmanaged);
    EXPECT_NE(own, first);
    EXPECT_EQ(first->refcount, 2u);
    own->Release();
    second->Release();
    first->Release();
}

TEST_F(BulletShapeFileTest, EachRecordIsOneCollisionAndTheLastRecordGivesTheType)
{
    // Hull then mesh gives two collisions and the mesh's type; the reversed file gives the hull's
    // type, so the last record decides.
    Shape* const both = Shape::Load(Write("a.phy", Fixture::Header(2) + Fixture::Hull(Box) +
                                                       Fixture::Mesh(Floor, Fixture::BoxTriangles())));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(Bullet(both)->collisions.size(), 2u);
    EXPECT_EQ(both->type, Shape::PolyMeshType);
    Shape* const reversed = Shape::Load(Write("b.phy", Fixture::Header(2) + Fixture::Mesh(Floor, Fixture::BoxTriangles()) +
                                                           Fixture::Hull(Box)));
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->type, Shape::ConvexHullType);
    // Bounds and surfaces cover both records: the hull's twelve triangles in six faces
    // and the mesh's own twelve.
    EXPECT_NEAR(both->aabb.min.y, -4, 1e-5f);
    EXPECT_NEAR(both->aabb.max.y, 0.5f, 1e-5f);
    EXPECT_EQ(both->GetSurface()->CountTriangles(), 24);
    // A pick meets the first record alone: the hull, not the floor below it. Bullet's
    // hulls carry their margin outside.
    PickInfo pick;
    // Straight down at x 0 the ray meets the hull's top: half size 0.5 plus the margin puts the
    // hit at 0.51.
    EXPECT_TRUE(both->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(), true));
    EXPECT_NEAR(pick.position.y, 0.51f, 1e-4f);
    // At x 1 the ray passes beside the hull, whose half size is 0.5, and misses, since only the
    // first record is picked; in the reversed file the floor comes first and is hit at y 0.
    EXPECT_FALSE(both->Pick(Vec3(1, 10, 0), Vec3(1, -10, 0), pick, Vec3(), true));
    EXPECT_TRUE(reversed->Pick(Vec3(1, 10, 0), Vec3(1, -10, 0), pick, Vec3(), true));
    EXPECT_NEAR(pick.position.y, 0, 1e-4f);
    // A copy is an empty shape of the same type, with no driver.
    Shape* const copy = static_cast<Shape*>(both->Copy());
    EXPECT_EQ(copy->type, Shape::PolyMeshType);
    EXPECT_TRUE(Bullet(copy)->collisions.empty());
    EXPECT_EQ(copy->driver, nullptr);
    EXPECT_EQ(copy->GetSurface(), nullptr);
    // With no collisions the copy has nothing to pick.
    EXPECT_FALSE(copy->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(), true));
    copy->Release();
    both->Release();
    reversed->Release();
}

TEST_F(BulletShapeFileTest, EmptyMeshesAndFlatHullsKeepTheirPlaceAsEmptyCollisions)
{
    // The records are a mesh with no indices, a hull of four points in one plane, and the box
    // hull.
    Shape* const shape = Shape::Load(Write("c.phy", Fixture::Header(3) + Fixture::Mesh(Box, {}) +
                                                        Fixture::Hull({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}) +
                                                        Fixture::Hull(Box)));
    ASSERT_NE(shape, nullptr);
    // The first two records stay as empty non-convex collisions, so the box hull keeps index 2.
    ASSERT_EQ(Bullet(shape)->collisions.size(), 3u);
    EXPECT_FALSE(Bullet(shape)->collisions[0]->isConvex());
    EXPECT_FALSE(Bullet(shape)->collisions[1]->isConvex());
    EXPECT_TRUE(Bullet(shape)->collisions[2]->isConvex());
    // Only the box counts for the bounds: it spans -0.5 to 0.5 in x, while adding the flat hull's
    // 0 to 1 would make the size 1.5.
    EXPECT_NEAR(shape->aabb.size.x, 1, 1e-5f);
    PickInfo pick;
    // The first record is the empty mesh, so neither a ray pick nor a sphere pick at x 0 finds
    // anything.
    EXPECT_FALSE(shape->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(), false));
    EXPECT_FALSE(shape->Pick(Vec3(0, 10, 0), Vec3(0, -10, 0), pick, Vec3(1, 1, 1), false));
    shape->Release();
}

TEST_F(BulletShapeFileTest, ReloadReadsTheFileAgainAndAnEmptyPathReadsNothing)
{
    const std::string path = Write("d.phy", Fixture::Header(1) + Fixture::Hull(Box));
    Shape* const shape = Shape::Load(path);
    ASSERT_NE(shape, nullptr);
    // The second hull's bounds reach x 6, so a reload that read the new file grows the bounds to
    // that.
    Write("d.phy", Fixture::Header(2) + Fixture::Hull(Box) + Fixture::Hull(Fixture::BoxCorners(1, 5)));
    EXPECT_TRUE(shape->Reload(0));
    EXPECT_EQ(Bullet(shape)->collisions.size(), 2u);
    EXPECT_NEAR(shape->aabb.max.x, 6, 1e-5f);
    // A file of version 7 fails to reload and leaves the shape with no collisions.
    Write("d.phy", Fixture::Header(0, 7));
    EXPECT_FALSE(shape->Reload(0));
    EXPECT_TRUE(Bullet(shape)->collisions.empty());
    Shape* const copy = static_cast<Shape*>(shape->Copy());
    log.Take();
    // The copy has no file to read, so its reload fails without logging anything.
    EXPECT_FALSE(copy->Reload(0));
    EXPECT_TRUE(log.Take().empty());
    copy->Release();
    shape->Release();
}
