/*
 * Tests the convex hull type: its builders, its point, segment, pick, box and hull queries, its
 * checked access to corners and faces, its transforms, and the wireframe, solid and visible
 * surfaces it builds for drawing. Each test makes hulls with the static builders or Create and
 * keeps them in Held, so Release runs however the test ends. The fixture starts the graphics
 * driver before every test body. Surface tests set the hull's driver, call BuildSurfaces, and only
 * then call BuildVisibleSurfaces, whose offsets the checks compare against the face loops.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Geometry/ConvexHull.h"
#include "Geometry/Edge.h"
#include "Geometry/Face.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsSupport.h"
#include "Graphics/Material.h"

using namespace Veltrane;

namespace
{
    // Returns a copy of the face's index loop, so a whole loop can be compared with EXPECT_EQ.
    std::vector<int> Loop(Face* face) { return face->indices; }

    // Owns the hull it holds; null hulls are allowed.
    struct Held
    {
        ConvexHull* hull;
        explicit Held(ConvexHull* hull) : hull(hull) {}
        // Runs when the holder leaves scope, even after a failed ASSERT ends the test early; the
        // null check lets a builder's null result be held too.
        ~Held()
        {
            if (hull) hull->Release();
        }
        // Lets a holder stand where the hull pointer would. Calls that need the hull itself use
        // the raw pointer in .hull.
        ConvexHull* operator->() const { return hull; }
    };
}

class ConvexHullTest : public ::testing::Test
{
protected:
    // With no driver, the ASSERT stops the test before its body runs.
    void SetUp() override { ASSERT_NE(VeltraneTest::StartDriver(), nullptr); }
};

TEST_F(ConvexHullTest, BuildersMakeTheirCornersFacesAndEdges)
{
    struct Case
    {
        const char* name;
        ConvexHull* hull;
        int corners, faces, edges;
    };
    // Every row obeys Euler's formula for a closed solid, corners − edges + faces = 2. For
    // example, sphere 8 gives 26 − 56 + 32 = 2. Cylinder 8 is two 8-sided caps plus 8 side quads:
    // 16 corners, 10 faces and 24 edges.
    const Case cases[] = {
        {"box", ConvexHull::Box(2, 2, 2), 8, 6, 12},
        {"wedge", ConvexHull::Wedge(2, 2, 2), 6, 5, 9},
        {"cylinder 3", ConvexHull::Cylinder(1, 1, 1, 3), 6, 5, 9},
        {"cylinder 8", ConvexHull::Cylinder(1, 1, 1, 8), 16, 10, 24},
        {"cone 5", ConvexHull::Cone(1, 1, 1, 5), 6, 6, 10},
        {"sphere 4", ConvexHull::Sphere(1, 1, 1, 4), 6, 8, 12},
        {"sphere 5", ConvexHull::Sphere(1, 1, 1, 5), 7, 10, 15},
        {"sphere 8", ConvexHull::Sphere(1, 1, 1, 8), 26, 32, 56},
    };
    for (const Case& c : cases)
    {
        Held held(c.hull);
        EXPECT_EQ(c.hull->CountVertices(), c.corners) << c.name;
        EXPECT_EQ(c.hull->CountFaces(), c.faces) << c.name;
        EXPECT_EQ(static_cast<int>(c.hull->edges.size()), c.edges) << c.name;
        // A second face on every edge means each edge borders two faces, so the hull has no open
        // border.
        for (Edge* const edge : c.hull->edges) EXPECT_NE(edge->face1, nullptr) << c.name;
        // Every face plane faces out: no corner lies in front of any.
        for (Face* const face : c.hull->faces)
            for (const Vec3& corner : c.hull->vertices) EXPECT_LE(face->plane.DistanceToPoint(corner), 0.001f) << c.name;
        // Each builder's shape encloses the origin.
        EXPECT_TRUE(c.hull->IntersectsPoint(Vec3(0, 0, 0)));
    }
    // Too few sides, or so many that the surfaces could not number their vertices or
    // indices, or size their arrays, with int (each first large count is the least that
    // passes), give null at once.
    for (ConvexHull* const none :
         {ConvexHull::Cylinder(1, 1, 1, 2), ConvexHull::Cone(1, 1, 1, 2), ConvexHull::Sphere(1, 1, 1, 3),
          ConvexHull::Cylinder(1, 1, 1, 29826162), ConvexHull::Cone(1, 1, 1, 44739243),
          ConvexHull::Sphere(1, 1, 1, 9460), ConvexHull::Sphere(1, 1, 1, 65536),
          ConvexHull::Cylinder(1, 1, 1, INT_MAX), ConvexHull::Cone(1, 1, 1, INT_MAX),
          ConvexHull::Sphere(1, 1, 1, INT_MAX)})
        EXPECT_EQ(none, nullptr);
}

TEST_F(ConvexHullTest, FixErrorsReversesInwardLoops)
{
    Held box(ConvexHull::Box(2, 2, 2));
    // Box(2, 2, 2) spans −1 to 1 on each axis. Every face plane lies 1 unit out, so the origin's
    // signed distance to each is −1.
    EXPECT_EQ(box->GetVertexPosition(6), Vec3(1, 1, 1));
    for (Face* const face : box->faces) EXPECT_FLOAT_EQ(face->plane.DistanceToPoint(Vec3(0, 0, 0)), -1);
    // These loops are the orders the 2-unit box ends up with. ContainsVertex gives a corner's
    // position within the loop, 0 for corner 0 in face 0.
    EXPECT_EQ(Loop(box->GetFace(0)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Loop(box->GetFace(2)), (std::vector<int>{0, 3, 7, 4}));
    EXPECT_EQ(Loop(box->GetFace(5)), (std::vector<int>{6, 7, 3, 2}));
    EXPECT_EQ(box->GetFace(0)->ContainsVertex(0), 0);

    // At this tiny size, face 0's loop comes out in the reverse of the 2-unit box's order {0, 1,
    // 2, 3}.
    Held tiny(ConvexHull::Box(0.0005f, 0.0005f, 0.0005f));
    EXPECT_EQ(Loop(tiny->GetFace(0)), (std::vector<int>{3, 2, 1, 0}));

    Held wedge(ConvexHull::Wedge(2, 2, 2));
    EXPECT_EQ(Loop(wedge->GetFace(1)), (std::vector<int>{0, 3, 5, 4}));
    EXPECT_EQ(Loop(wedge->GetFace(3)), (std::vector<int>{4, 1, 0}));

    Held cylinder(ConvexHull::Cylinder(1, 1, 1, 3));
    EXPECT_EQ(Loop(cylinder->GetFace(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Loop(cylinder->GetFace(1)), (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(cylinder->GetFace(2)->GetSmoothGroups(), 1);
}

TEST_F(ConvexHullTest, PointAndSegmentQueries)
{
    Held box(ConvexHull::Box(2, 2, 2));
    // A point on a face counts as inside. A point 0.5 beyond it is outside unless the optional
    // radius of 0.5 reaches it.
    EXPECT_TRUE(box->IntersectsPoint(Vec3(1, 0, 0)));
    EXPECT_FALSE(box->IntersectsPoint(Vec3(1.5f, 0, 0)));
    EXPECT_TRUE(box->IntersectsPoint(Vec3(1.5f, 0, 0), 0.5f));
    // An empty hull from Create reports even a far point as inside.
    EXPECT_TRUE(Held(ConvexHull::Create())->IntersectsPoint(Vec3(9, 9, 9)));

    // IntersectsRay takes the two ends of a segment, so a segment that stops short of the box
    // misses it.
    EXPECT_FALSE(box->IntersectsRay(Vec3(5, 5, 5), Vec3(6, 6, 6)));
    EXPECT_TRUE(box->IntersectsRay(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0)));
    EXPECT_TRUE(box->IntersectsRay(Vec3(-5, 0, 0), Vec3(5, 0.5f, 0)));
    // This segment climbs from y = 1.5 at x = −5 to y = 5 at x = 1.5. At x = −1 it is already near
    // y = 3.65, above the box's top at y = 1.
    EXPECT_FALSE(box->IntersectsRay(Vec3(-5, 1.5f, 0), Vec3(1.5f, 5, 0)));

    PickInfo pick;
    // Coming down from y = 5, the segment first meets the top face 1 at y = 1. The triangle stays
    // −1 because a hull hit names a face, not a triangle.
    EXPECT_TRUE(box->Pick(Vec3(0, 5, 0.5f), Vec3(0, -5, 0.5f), pick));
    EXPECT_EQ(pick.face, box->GetFace(1));
    EXPECT_EQ(pick.position, Vec3(0, 1, 0.5f));
    EXPECT_EQ(pick.triangle, -1);
    EXPECT_TRUE(box->Pick(Vec3(5, 0, 0), Vec3(0, 0, 0), pick));
    EXPECT_EQ(pick.face, box->GetFace(3));
    PickInfo untouched;
    // A segment that starts at the centre and runs out through the top reports no hit, and the
    // record keeps its null face.
    EXPECT_FALSE(box->Pick(Vec3(0, 0, 0), Vec3(0, 5, 0), untouched));
    EXPECT_EQ(untouched.face, nullptr);

    // A face whose material casts no shadow is passed over when asked.
    Material* const material = GraphicsDriver::GetCurrent()->CreateMaterial();
    material->castshadows = false;
    box->GetFace(1)->SetMaterial(material);
    // With the trailing arguments 0, false, true, the top face is skipped for its
    // non-shadow-casting material, and nothing else lies on the segment. With the default
    // arguments, the same segment hits that face.
    EXPECT_FALSE(box->Pick(Vec3(0, 5, 0.5f), Vec3(0, 0, 0.5f), pick, 0, false, true));
    EXPECT_TRUE(box->Pick(Vec3(0, 5, 0.5f), Vec3(0, 0, 0.5f), pick));
    material->Release();
}

TEST_F(ConvexHullTest, BoxAndHullQueries)
{
    Held box(ConvexHull::Box(2, 2, 2));
    EXPECT_TRUE(box->IntersectsAABB(AABB(-5, -5, -5, 5, 5, 5)));
    EXPECT_FALSE(box->IntersectsAABB(AABB(3, 3, 3, 4, 4, 4)));
    EXPECT_TRUE(box->IntersectsAABB(AABB(0.5f, 0.5f, 0.5f, 3, 3, 3)));
    // A thin slab through a thin box: no corner of either inside the other, no box edge
    // touching it; only the slab's edges meet the box.
    Held slab(ConvexHull::Box(10, 0.2f, 0.2f));
    // The slab is 10 long in x and 0.2 thick in y and z. The query box is 2 by 2 in x and y and
    // 0.1 thick in z.
    EXPECT_TRUE(slab->IntersectsAABB(AABB(-1, -1, -0.05f, 1, 1, 0.05f)));

    EXPECT_TRUE(box->ContainsAABB(AABB(-1, -1, -1, 1, 1, 1)));
    // Each of the 8 cases pushes one corner of a 1-unit box out to ±1.5, the side chosen per axis
    // by a bit of `corner`: bit 1 picks x, bit 2 z, bit 4 y. For example, corner 5 sets max.x =
    // 1.5, min.z = −1.5 and max.y = 1.5. Each such box pokes out of the hull at one corner.
    for (int corner = 0; corner < 8; ++corner)
    {
        AABB shifted(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        (corner & 1 ? shifted.max.x : shifted.min.x) = corner & 1 ? 1.5f : -1.5f;
        (corner & 2 ? shifted.max.z : shifted.min.z) = corner & 2 ? 1.5f : -1.5f;
        (corner & 4 ? shifted.max.y : shifted.min.y) = corner & 4 ? 1.5f : -1.5f;
        // Refreshes the box after its min and max were edited directly.
        shifted.Update();
        EXPECT_FALSE(box->ContainsAABB(shifted)) << corner;
    }

    // Two wedges facing away: their bounds overlap, the solids do not.
    Held wedge(ConvexHull::Wedge(2, 2, 2));
    Held other(ConvexHull::Wedge(2, 2, 2));
    for (int i = 0; i < other->CountVertices(); ++i)
    {
        const Vec3 p = other->GetVertexPosition(i);
        // Mirrors each corner: x becomes −x + 0.5, y becomes −y, and z is kept.
        other->SetVertex(i, -p.x + 0.5f, -p.y, p.z);
    }
    // The faces are built again from the moved corners, and FixErrors runs before the hull is
    // queried.
    other->Build();
    other->FixErrors();
    EXPECT_FALSE(wedge->IntersectsConvexHull(*other.hull));
    Held inner(ConvexHull::Box(0.5f, 0.5f, 0.5f));
    // A box wholly inside the hull counts as intersecting, though no faces cross.
    EXPECT_TRUE(box->IntersectsConvexHull(*inner.hull));
}

TEST_F(ConvexHullTest, EditingCornersFromOutsideIsChecked)
{
    Held box(ConvexHull::Box(2, 2, 2));
    // Out-of-range corner reads give a zero vector, and writes to such corners change nothing, so
    // the box still has eight corners.
    EXPECT_EQ(box->GetVertexPosition(8), Vec3(0, 0, 0));
    EXPECT_EQ(box->GetVertexPosition(-1), Vec3(0, 0, 0));
    box->SetVertex(8, 1, 1, 1);
    box->SetVertexPosition(-3, 1, 1, 1, true);
    EXPECT_EQ(box->CountVertices(), 8);
    Face* const face = box->GetFace(0);
    // AddIndice refuses a corner the hull lacks and returns the unchanged count of 4.
    EXPECT_EQ(face->AddIndice(8), 4);
    EXPECT_EQ(face->AddIndice(-1), 4);
    EXPECT_EQ(face->ContainsVertex(99), -1);
    // Mapping plane index 2 is refused, and reads at 2 or −1 give a zero plane.
    face->SetTextureMappingPlane(Plane(1, 2, 3, 4), 2);
    EXPECT_EQ(face->GetTextureMappingPlane(2).a, 0);
    EXPECT_EQ(face->GetTextureMappingPlane(-1).d, 0);
    // Out-of-range face access is fatal, unlike corner access. The call runs in a child process,
    // which prints the error and exits with status 1 while the test goes on.
    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] { box->GetFace(6); });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, "Error: Face index out of range.\n");
}

TEST_F(ConvexHullTest, TranslateMovesCornersAndBoundsScaleAboutTheCentreRotateNothing)
{
    Held box(ConvexHull::Box(2, 2, 2));
    const AABB before = box->aabb;
    // Translate moves the corners and the bounds' centre together; the bounds' size and radius
    // stay the same.
    box->Translate(1, 0, 0);
    EXPECT_EQ(box->GetVertexPosition(6), Vec3(2, 1, 1));
    EXPECT_EQ(box->aabb.center, Vec3(1, 0, 0));
    EXPECT_EQ(box->aabb.size, before.size);
    EXPECT_EQ(box->aabb.radius, before.radius);
    box->Rotate(0, 90, 0);
    EXPECT_EQ(box->GetVertexPosition(6), Vec3(2, 1, 1));
    // Scale works about the bounds' centre (1, 0, 0). Corner 6 at x = 2 moves to 1 + 2·(2 − 1) =
    // 3, and corner 0 at x = 0 moves to 1 + 2·(0 − 1) = −1.
    box->Scale(2, 1, 1);
    EXPECT_EQ(box->GetVertexPosition(6), Vec3(3, 1, 1));
    EXPECT_EQ(box->GetVertexPosition(0), Vec3(-1, -1, -1));
}

TEST_F(ConvexHullTest, SurfacesFollowFacesAndCorners)
{
    Held box(ConvexHull::Box(2, 2, 2));
    box->driver = GraphicsDriver::GetCurrent();
    box->BuildSurfaces(IDENTITY);
    // The wireframe shares the 8 corners and draws the 12 edges as 24 line indices. The solid
    // surface gives each of the 6 faces its own 4 vertices, 24 in all, in 12 triangles.
    EXPECT_EQ(box->wireframesurface->CountVertices(), 8);
    EXPECT_EQ(box->wireframesurface->CountIndices(), 24);
    EXPECT_EQ(box->wireframesurface->CountFaces(), 12);
    EXPECT_EQ(box->solidsurface->CountVertices(), 24);
    EXPECT_EQ(box->solidsurface->CountTriangles(), 12);
    // A face's offset counts the vertices of the faces before it: faces 0 and 1 hold 4 each, so
    // face 2 starts at 8.
    EXPECT_EQ(box->GetFace(2)->solidsurfaceoffset, 8);

    box->BuildVisibleSurfaces();
    ASSERT_EQ(box->visiblesurfaces.size(), 1u);
    // With no face materials there is one visible surface, and face 5 starts at 5 × 4 = 20 in it.
    EXPECT_EQ(box->GetFace(5)->visiblesurfaceoffset, 20);
    // With the last argument true, the move reaches every built surface. The wireframe is found by
    // corner number; the face, solid and visible surfaces by the corner's position in the face
    // loop plus the face's offset.
    box->SetVertexPosition(6, 2, 2, 2, true);
    EXPECT_EQ(box->wireframesurface->GetVertexPosition(6), Vec3(2, 2, 2));
    Face* const top = box->GetFace(1);
    const int position = top->ContainsVertex(6);
    EXPECT_EQ(top->surface->GetVertexPosition(position), Vec3(2, 2, 2));
    EXPECT_EQ(box->solidsurface->GetVertexPosition(position + top->solidsurfaceoffset), Vec3(2, 2, 2));
    EXPECT_EQ(box->visiblesurfaces[0]->GetVertexPosition(position + top->visiblesurfaceoffset), Vec3(2, 2, 2));

    // A face material splits the visible surfaces; the same material again keeps them.
    Material* const material = GraphicsDriver::GetCurrent()->CreateMaterial();
    top->SetMaterial(material);
    // Setting a material drops the visible surfaces, so they must be built again before use.
    EXPECT_TRUE(box->visiblesurfaces.empty());
    box->BuildVisibleSurfaces();
    EXPECT_EQ(box->visiblesurfaces.size(), 2u);
    EXPECT_EQ(box->FindVisibleSurfaceIndex(material), top->visiblesurfaceindex);
    // Setting the material the face already has leaves the built surfaces in place.
    top->SetMaterial(material);
    EXPECT_EQ(box->visiblesurfaces.size(), 2u);

    // The copy's faces and edges are its own; copying a face hands it the material.
    Held copy(box->Copy());
    // Copy also leaves the source hull without visible surfaces.
    EXPECT_TRUE(box->visiblesurfaces.empty());
    EXPECT_EQ(copy->GetFace(1)->GetMaterial(), material);
    EXPECT_EQ(copy->GetFace(1)->hull, copy.hull);
    for (Edge* const edge : copy->edges)
    {
        EXPECT_EQ(edge->face0->hull, copy.hull);
        EXPECT_EQ(edge->face1->hull, copy.hull);
    }
    EXPECT_NE(copy->solidsurface, box->solidsurface);
    EXPECT_EQ(copy->solidsurface->CountVertices(), 24);
    material->Release();

    // Hidden faces give no solid vertices and no wireframe lines, though the wireframe keeps its 8
    // corners.
    for (Face* const face : box->faces) face->Hide();
    box->BuildSurfaces(IDENTITY);
    EXPECT_EQ(box->wireframesurface->CountVertices(), 8);
    EXPECT_EQ(box->wireframesurface->CountIndices(), 0);
    EXPECT_EQ(box->solidsurface->CountVertices(), 0);
}
