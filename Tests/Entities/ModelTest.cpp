/*
 * Tests for models: their defaults, surface list, instance and copy ownership, collapsing a
 * hierarchy into one model, and the layouts of the generated primitives. The Corners helper
 * flattens every triangle corner into world space. Tests compare that list before and after an
 * operation, so its order matters as much as its values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Entities/Model.h"
#include "Fixtures/SceneFixture.h"
#include "Geometry/Surface.h"
#include "Graphics/Material.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;
using VeltraneTest::SceneTest;

namespace
{
    // Every triangle's world-space corners of every surface, in order.
    std::vector<Vec3> Corners(Model* model)
    {
        // Corners are listed surface by surface, then triangle by triangle, then corner 0 to 2,
        // each passed through TFormPoint from the model's space to world space.
        std::vector<Vec3> corners;
        for (Surface* const surface : model->surfaces)
            for (int t = 0; t < surface->CountTriangles(); ++t)
                for (int c = 0; c < 3; ++c)
                    corners.push_back(
                        TFormPoint(surface->GetVertexPosition(surface->GetTriangleVertex(t, c)), model, nullptr));
        return corners;
    }
}

class ModelTest : public SceneTest
{
};

TEST_F(ModelTest, ModelsHaveTheirDefaultsListAndSurfaces)
{
    Pivot* const parent = At(3, 0, 0);
    Model* const model = Model::Create(parent);
    EXPECT_EQ(model->GetClass(), Object::ModelClass);
    EXPECT_EQ(model->GetClassName(), "Model");
    EXPECT_EQ(model->pickmode, Entity::PolygonPick);
    EXPECT_TRUE(model->lit);
    EXPECT_EQ(model->group, 1);
    // The model sits at its parent's local origin, so its global x equals the parent's x of 3.
    EXPECT_EQ(model->GetPosition(true).x, 3) << "a model keeps its local transform under its parent";
    EXPECT_EQ(world->models.front(), model);
    Surface* const first = model->AddSurface();
    Surface* const second = model->AddSurface();
    Material* const material = Material::Create();
    second->SetMaterial(material);
    EXPECT_EQ(model->CountSurfaces(), 2);
    EXPECT_EQ(model->GetSurface(1), second);
    EXPECT_EQ(model->FindSurface(material), second);
    // The first surface never had a material set, so looking up a null material finds it.
    EXPECT_EQ(model->FindSurface(nullptr), first);
    material->Release();
    model->Release();
    // Releasing the model also removes it from the world's model list.
    EXPECT_TRUE(world->models.empty());
    parent->Release();

    // An empty model has no surface 0, so both -1 and 0 are out of range. The failure ends the
    // process, which is why each index runs in a child process and is checked by exit status 1 and
    // the error text.
    for (const int index : {-1, 0})
    {
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([index] {
            Model* const empty = Model::Create();
            empty->GetSurface(index);
        });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.output.find("Error: Surface index out of range.\n"), std::string::npos) << outcome.output;
    }
}

TEST_F(ModelTest, InstancesShareSurfacesAndCopiesOwnThem)
{
    Model* const model = Model::Box();
    // Gives the box a child box. The recursive Instance keeps that child, giving a count of 1,
    // while Copy(false) leaves it out, giving 0.
    Model::Box(model);
    Model* const instance = static_cast<Model*>(model->Instance(true));
    Model* const copy = static_cast<Model*>(model->Copy(false));
    EXPECT_EQ(instance->GetSurface(0), model->GetSurface(0));
    // Two references means the model and its instance hold one shared surface.
    EXPECT_EQ(model->GetSurface(0)->GetRefCount(), 2);
    EXPECT_EQ(instance->CountChildren(), 1);
    EXPECT_NE(copy->GetSurface(0), model->GetSurface(0));
    EXPECT_EQ(copy->GetSurface(0)->CountVertices(), 24);
    EXPECT_EQ(copy->CountChildren(), 0);
    instance->Release();
    copy->Release();
    // Releasing the instance drops its reference, leaving the model as sole owner.
    EXPECT_EQ(model->GetSurface(0)->GetRefCount(), 1);
    model->Release();
}

TEST_F(ModelTest, CollapseKeepsEveryWorldPosition)
{
    Model* const root = Model::Box();
    root->SetPosition(10, 0, 0, true);
    Model* const child = Model::Box(2, 1, 1, root);
    child->SetPosition(1, 2, 3);
    child->SetRotation(30, 45, 10);
    child->SetScale(2, 1, 0.5f);
    Model* const grandchild = Model::Cone(3, child);
    grandchild->SetPosition(0, 1, 0);
    // Before is built as root, then child, then grandchild, so the element-wise check requires
    // Collapse to keep their triangles in that order.
    std::vector<Vec3> before = Corners(root);
    for (Model* const m : {child, grandchild})
        for (const Vec3& p : Corners(m)) before.push_back(p);

    root->Collapse(nullptr);
    EXPECT_EQ(root->CountChildren(), 0);
    // All three primitives carry the same material, so the merge leaves a single surface.
    ASSERT_EQ(root->CountSurfaces(), 1) << "one surface per material";
    const std::vector<Vec3> after = Corners(root);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) ExpectNear(after[i], before[i]);
    root->Release();
}

TEST_F(ModelTest, PrimitivesHaveTheirLayouts)
{
    struct Case
    {
        Model* model;
        int vertices;
        int triangles;
        Vec3 max;
    };
    // For Cone(3), max z is 0.5 * sin(120°) ≈ 0.433, the largest ring point's z. For Cylinder(5),
    // it is 0.5 * sin(72°) ≈ 0.476.
    const Case cases[] = {
        {Model::Box(2, 4, 6), 24, 12, Vec3(1, 2, 3)},
        {Model::Box(), 24, 12, Vec3(0.5f, 0.5f, 0.5f)},
        {Model::Box(3), 24, 12, Vec3(1.5f, 1.5f, 1.5f)},
        {Model::Cone(3), 12, 6, Vec3(0.5f, 0.5f, 0.5f * std::sin(2 * 3.14159265f / 3))},
        // A cylinder's side has a pair of points more where the two edges of its texture meet.
        {Model::Cylinder(5), 22, 18, Vec3(0.5f, 0.5f, 0.5f * std::sin(2 * 3.14159265f / 5))},
        {Model::Sphere(2), 16, 8, Vec3(0.5f, 0.5f, 0.5f)},
        {Model::Sphere(4), 12 * 4 + 8 * 4 * 2, 16 + 16 * 2, Vec3(0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(c.model->CountSurfaces(), 1);
        Surface* const s = c.model->GetSurface(0);
        EXPECT_EQ(s->CountVertices(), c.vertices);
        EXPECT_EQ(s->CountTriangles(), c.triangles);
        ExpectNear(c.model->localaabb.max, c.max);
        ExpectNear(c.model->aabb.max, c.max);
        for (int v = 0; v < s->CountVertices(); ++v) EXPECT_EQ(s->GetVertexColor(v), Vec4(1, 1, 1, 1));
        c.model->Release();
    }
    // Below three segments for cones and cylinders, or two for spheres, creation returns null.
    EXPECT_EQ(Model::Cone(2), nullptr);
    EXPECT_EQ(Model::Cylinder(2), nullptr);
    EXPECT_EQ(Model::Sphere(1), nullptr);

    // Every box triangle winds along its face's outward normal.
    Model* const box = Model::Box(2, 4, 6);
    Surface* const s = box->GetSurface(0);
    for (int t = 0; t < s->CountTriangles(); ++t)
    {
        const Vec3 a = s->GetVertexPosition(s->GetTriangleVertex(t, 0));
        const Vec3 b = s->GetVertexPosition(s->GetTriangleVertex(t, 1));
        const Vec3 c = s->GetVertexPosition(s->GetTriangleVertex(t, 2));
        const Vec3 n = s->GetVertexNormal(s->GetTriangleVertex(t, 0));
        // A positive dot of the edge cross product with the corner's normal means the triangle
        // winds toward that normal.
        EXPECT_GT((b - a).Cross(c - a).Dot(n), 0) << t;
    }
    // Sphere normals point outwards from the centre.
    Model* const sphere = Model::Sphere(3);
    // The sphere is centred at the origin, so a vertex's normal equals its normalized position.
    // Vertex 5 serves as a sample.
    ExpectNear(sphere->GetSurface(0)->GetVertexNormal(5), sphere->GetSurface(0)->GetVertexPosition(5).Normalize());
    sphere->Release();
    box->Release();
}
