#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "Entities/Brush.h"
#include "Entities/Camera.h"
#include "Fixtures/SceneFixture.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/Face.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/Material.h"
#include "Graphics/Texture.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;
using VeltraneTest::SceneTest;

namespace
{
    std::vector<Vec3> WorldCorners(Brush* brush)
    {
        std::vector<Vec3> corners;
        for (int i = 0; i < brush->hull->CountVertices(); ++i)
            corners.push_back(TFormPoint(brush->GetVertexPosition(i), brush, nullptr));
        return corners;
    }

    // The face of the hull whose plane normal is the given one.
    Face* FaceAlong(Brush* brush, const Vec3& normal)
    {
        for (Face* const face : brush->hull->faces)
            if ((face->plane.GetNormal() - normal).Length() < 1e-4f) return face;
        return nullptr;
    }

    // The vertex normal at the face's corner that lies at the position.
    Vec3 NormalAt(Face* face, const Vec3& position)
    {
        for (int k = 0; k < face->CountIndices(); ++k)
            if ((face->surface->GetVertexPosition(k) - position).Length() < 1e-4f)
                return face->surface->GetVertexNormal(k);
        ADD_FAILURE() << "no corner there";
        return Vec3(0, 0, 0);
    }
}

class BrushTest : public SceneTest
{
};

TEST_F(BrushTest, BuildersMakeBrushesOrNull)
{
    Pivot* const parent = At(0, 5, 0);
    Brush* const box = Brush::Box(2, 4, 6, parent);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClass(), Object::BrushClass);
    EXPECT_EQ(box->GetClassName(), "Brush");
    EXPECT_EQ(box->group, 1);
    EXPECT_TRUE(box->lit);
    EXPECT_TRUE(box->navigationmode);
    EXPECT_EQ(box->CountFaces(), 6);
    EXPECT_EQ(box->localaabb.max, Vec3(1, 2, 3));
    EXPECT_NEAR(box->GetPosition(true).y, 5, 1e-6f) << "placed under the parent";
    for (Brush* const made : {Brush::Wedge(1, 1, 1), Brush::Cylinder(1, 1, 1, 6), Brush::Cone(1, 1, 1, 5),
                              Brush::Sphere(1, 1, 1, 8)})
    {
        ASSERT_NE(made, nullptr);
        EXPECT_GT(made->CountFaces(), 4);
        made->Release();
    }
    EXPECT_EQ(Brush::Cylinder(1, 1, 1, 2), nullptr);
    EXPECT_EQ(Brush::Cone(1, 1, 1, 2), nullptr);
    EXPECT_EQ(Brush::Sphere(1, 1, 1, 3), nullptr);
    const int before = world->CountEntities();
    EXPECT_EQ(Brush::Cylinder(1, 1, 1, 0), nullptr);
    // Sides whose surfaces could not be numbered with int are refused the same way.
    EXPECT_EQ(Brush::Cylinder(1, 1, 1, INT_MAX), nullptr);
    EXPECT_EQ(Brush::Cone(1, 1, 1, INT_MAX), nullptr);
    EXPECT_EQ(Brush::Sphere(1, 1, 1, 65536), nullptr);
    EXPECT_EQ(world->CountEntities(), before) << "nothing is made";
    box->Release();
    parent->Release();
}

TEST_F(BrushTest, TheGlobalBoxHoldsTheTurnedCorners)
{
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->SetRotation(0, 45, 0, true);
    const float reach = std::sqrt(2.0f);
    EXPECT_NEAR(brush->aabb.max.x, reach, 1e-4f);
    EXPECT_NEAR(brush->aabb.max.y, 1, 1e-4f) << "tighter than the turned local box";
    brush->Release();
}

TEST_F(BrushTest, SmoothingFollowsTheThresholdAndTheNeighbours)
{
    struct Case
    {
        float angle;
        bool smoothed;
    };
    for (const Case c : {Case{45, true}, Case{180, false}})
    {
        Brush* const brush = Brush::Box(2, 2, 2);
        brush->smoothingangle = c.angle;
        for (Face* const face : brush->hull->faces) face->SetSmoothGroups(1);
        brush->BuildNormals();
        const Vec3 n = NormalAt(FaceAlong(brush, Vec3(0, 1, 0)), Vec3(1, 1, 1));
        ExpectNear(n, c.smoothed ? Vec3(1, 1, 1).Normalize() : Vec3(0, 1, 0));
        brush->Release();
    }

    // Without smoothing groups every corner keeps the flat normal.
    Brush* const flat = Brush::Box(2, 2, 2);
    flat->BuildNormals();
    ExpectNear(NormalAt(FaceAlong(flat, Vec3(0, 1, 0)), Vec3(1, 1, 1)), Vec3(0, 1, 0));
    flat->Release();

    // Two boxes side by side in group 1 share the corners where they touch; turning the
    // neighbour a quarter about y turns its normals with it, so nothing changes.
    for (const float yaw : {0.0f, 90.0f})
    {
        Brush* const left = Brush::Box(2, 2, 2);
        Brush* const right = Brush::Box(2, 2, 2);
        right->SetPosition(2, 0, 0, true);
        right->SetRotation(0, yaw, 0, true);
        for (Brush* const b : {left, right})
            for (Face* const face : b->hull->faces) face->SetSmoothGroups(1);
        world->UpdateOctree();
        left->BuildNormals();
        // At the corner (1, 1, 1) of the top face: the left box's top, right and front
        // faces, then the right box's top, left and front faces.
        const Vec3 n = NormalAt(FaceAlong(left, Vec3(0, 1, 0)), Vec3(1, 1, 1));
        ExpectNear(n, Vec3(0, 1, 1).Normalize());
        EXPECT_TRUE(Brush::adjacentbrushes.empty());
        left->Release();
        right->Release();
    }
}

TEST_F(BrushTest, CenterAndFixKeepEveryCornerInPlace)
{
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->hull->Translate(5, 1, 1);
    brush->Build();
    brush->SetPosition(0, 3, 0, true);
    const std::vector<Vec3> before = WorldCorners(brush);
    brush->Center();
    ExpectNear(brush->GetPosition(true), Vec3(5, 4, 1));
    std::vector<Vec3> after = WorldCorners(brush);
    for (size_t i = 0; i < before.size(); ++i) ExpectNear(after[i], before[i]);

    brush->SetRotation(10, 20, 30, true);
    const std::vector<Vec3> turned = WorldCorners(brush);
    brush->Fix();
    EXPECT_EQ(brush->GetMatrix(true).GetTranslation(), Vec3(0, 0, 0));
    after = WorldCorners(brush);
    for (size_t i = 0; i < turned.size(); ++i) ExpectNear(after[i], turned[i]);
    brush->Release();
}

TEST_F(BrushTest, PicksHitFacesWithTheirWorldNormal)
{
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->SetPosition(0, 0, 5, true);
    brush->SetRotation(0, 90, 0, true);
    PickInfo pick;
    ASSERT_TRUE(brush->Pick(Vec3(0, 0, 0), Vec3(0, 0, 10), pick));
    EXPECT_EQ(pick.entity, brush);
    ExpectNear(pick.position, Vec3(0, 0, 4));
    ExpectNear(pick.normal, Vec3(0, 0, -1));

    // Mode -1 tests the faces only of group 1; the children are still tried.
    brush->group = 0;
    PickInfo none;
    EXPECT_FALSE(brush->Pick(Vec3(0, 0, 0), Vec3(0, 0, 10), none, 0, false, true, -1));
    brush->Release();
}

TEST_F(BrushTest, CopiesOwnTheirHullAndSurfacesMove)
{
    Brush* const brush = Brush::Box(2, 2, 2);
    Pivot::Create(brush);
    for (Entity* const made : {brush->Copy(true), brush->Instance(false)})
    {
        Brush* const copy = static_cast<Brush*>(made);
        EXPECT_NE(copy->hull, brush->hull);
        EXPECT_EQ(copy->CountFaces(), 6);
        made->Release();
    }
    Entity* const deep = brush->Copy(true);
    EXPECT_EQ(deep->CountChildren(), 1);
    deep->Release();

    brush->TranslateSurfaces(1, 0, 0);
    EXPECT_EQ(brush->localaabb.max.x, 2);
    EXPECT_NEAR(brush->aabb.max.x, 2, 1e-5f);
    brush->ScaleSurfaces(2, 1, 1);
    EXPECT_NEAR(brush->aabb.max.x, 4, 1e-5f);
    const AABB before = brush->aabb;
    brush->RotateSurfaces(0, 90, 0);
    EXPECT_EQ(brush->aabb.max, before.max);
    brush->Release();

    const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([] { Brush::Box(1, 1, 1)->GetFace(6); });
    EXPECT_EQ(outcome.status, 1);
}

namespace
{
    // The one batch the camera has listed, with its one instance's colour.
    struct Listed
    {
        Batch* batch;
        Vec4 color;
    };

    Listed OnlyBatch(Camera* camera)
    {
        EXPECT_EQ(camera->batches.Size(), 1u);
        if (camera->batches.Empty()) return {nullptr, Vec4(0, 0, 0, 0)};
        Batch* const batch = camera->batches[0];
        EXPECT_EQ(batch->instancecount, 1);
        const Mat4& m = batch->instancematrices[0];
        return {batch, Vec4(m.i.w, m.j.w, m.k.w, m.t.w)};
    }

    void Forget(Camera* camera)
    {
        camera->batches.Drop();
        camera->sortedobjects.clear();
    }
}

// Outside the sorted pass a brush hands one instance per surface to the batches: the
// faces that turn to the camera, or the hull's whole surfaces in lines and untextured
// views, with the selection marks in the alpha.
TEST_F(BrushTest, DrawingGathersTheSurfacesTheCameraSees)
{
    Camera* const camera = Camera::Create();
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->SetPosition(0, 0, 5, true);
    brush->SetColor(0.5f, 0.25f, 1, 1);
    brush->SetIntensity(2);
    brush->Draw(camera, false, false);
    Listed listed = OnlyBatch(camera);
    EXPECT_EQ(listed.batch, FaceAlong(brush, Vec3(0, 0, -1))->surface->batch);
    EXPECT_EQ(listed.color, Vec4(1, 0.5f, 2, 1));
    EXPECT_EQ(listed.batch->instanceentities[0], brush);
    Forget(camera);

    // Seen from behind, the far face turns to the camera instead.
    camera->SetPosition(0, 0, 10, true);
    brush->Draw(camera, false, false);
    EXPECT_EQ(OnlyBatch(camera).batch, FaceAlong(brush, Vec3(0, 0, 1))->surface->batch);
    Forget(camera);
    camera->SetPosition(0, 0, 0, true);

    brush->SetSelected(true);
    FaceAlong(brush, Vec3(0, 0, -1))->selected = true;
    brush->Draw(camera, false, false);
    EXPECT_EQ(OnlyBatch(camera).color.w, -19);
    Forget(camera);

    struct Mode
    {
        int drawmode;
        int texturemode;
        int colormode;
        Surface* surface;
        Vec4 color;
    };
    for (const Mode& mode : {Mode{2, 1, 1, brush->hull->wireframesurface, Vec4(1, 0.5f, 2, -9)},
                             Mode{4, 0, 1, brush->hull->solidsurface, Vec4(1, 0.5f, 2, -9)},
                             Mode{4, 0, 3, brush->hull->solidsurface, Vec4(1, 0, 0, -9)}})
    {
        camera->SetDrawMode(mode.drawmode);
        camera->SetTextureMode(mode.texturemode);
        camera->SetColorMode(mode.colormode);
        brush->Draw(camera, false, false);
        listed = OnlyBatch(camera);
        EXPECT_EQ(listed.batch, mode.surface->batch) << mode.drawmode << " " << mode.texturemode;
        EXPECT_EQ(listed.color, mode.color) << mode.drawmode << " " << mode.texturemode << " " << mode.colormode;
        Forget(camera);
    }
    camera->Release();
}

// In orthographic views the faces against the viewing axis are drawn, and the editor
// overlay collects the corners, a selected brush's in the second list along with its
// entry for the sorted pass.
TEST_F(BrushTest, OrthographicViewsFaceTheAxisAndMarkTheCorners)
{
    Camera* const camera = Camera::Create();
    camera->SetProjectionMode(Camera::Orthographic);
    camera->editoroverlaymode = true;
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->SetPosition(30, 0, 5, true);
    brush->Draw(camera, false, false);
    EXPECT_EQ(OnlyBatch(camera).batch, FaceAlong(brush, Vec3(0, 0, -1))->surface->batch);
    EXPECT_EQ(camera->overlayvertices[0].size(), 8u);
    EXPECT_TRUE(camera->sortedobjects.empty());
    Forget(camera);

    // A turned brush shows the faces that now look at the camera, whatever their
    // normals in its own space.
    brush->SetRotation(0, 45, 0, true);
    brush->SetSelected(true);
    brush->Draw(camera, false, false);
    std::vector<Batch*> expected;
    for (Face* const face : brush->hull->faces)
        if (TFormVector(face->plane.GetNormal(), brush, nullptr).z < -0.5f) expected.push_back(face->surface->batch);
    std::vector<Batch*> listed;
    for (size_t i = 0; i < camera->batches.Size(); ++i) listed.push_back(camera->batches[i]);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(expected.size(), 2u);
    EXPECT_EQ(camera->overlayvertices[1].size(), 8u);
    ASSERT_EQ(camera->sortedobjects.size(), 1u);
    EXPECT_EQ(camera->sortedobjects.front().entity, brush);
    Forget(camera);
    camera->Release();
}

// A face's lightmap reaches the batch on the face's own surface, whether or not the
// surface has a material; the material's own lightmap slot is left alone, as the batch
// draws after the brush's call.
TEST_F(BrushTest, FaceLightmapsTravelOnTheFaceSurface)
{
    Camera* const camera = Camera::Create();
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->SetPosition(0, 0, 5, true);
    Face* const face = FaceAlong(brush, Vec3(0, 0, -1));
    Texture* const lightmap = Texture::Create(4, 4);
    face->SetLightmap(lightmap);
    const int held = lightmap->GetRefCount();
    face->surface->SetMaterial(nullptr);
    brush->Draw(camera, false, false);
    EXPECT_EQ(OnlyBatch(camera).batch, face->surface->batch);
    EXPECT_EQ(face->surface->lightmap, lightmap);
    Forget(camera);

    Material* const material = Material::Create();
    Texture* const own = Texture::Create(4, 4);
    material->SetTexture(own, Texture::Lightmap);
    face->surface->SetMaterial(material);
    brush->Draw(camera, false, false);
    EXPECT_EQ(OnlyBatch(camera).batch, face->surface->batch);
    EXPECT_EQ(material->GetTexture(Texture::Lightmap), own);
    EXPECT_EQ(lightmap->GetRefCount(), held);
    EXPECT_EQ(own->GetRefCount(), 2);
    Forget(camera);
    face->surface->SetMaterial(nullptr);
    material->Release();
    own->Release();
    lightmap->Release();
    camera->Release();
}
