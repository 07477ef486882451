/*
 * Exercises the camera: its defaults and place in the world's list, zoom and field of view,
 * projection and unprojection against the current render target, picking through pixels, the
 * built-in cube surfaces, colour table reference counts, batch instancing, the visibility walk,
 * frustum and view range culling, and the sorted draw pass. The fixture installs an 800 by 600
 * target that draws nothing, so screen coordinates are predictable, and puts the previous target
 * back after each test. Several tests set camera fields such as frustum, aspect and sortedobjects
 * directly to isolate one step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Entities/Brush.h"
#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Fixtures/SceneFixture.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/Buffer.h"
#include "Graphics/Texture.h"
#include "Math/Math.h"
#include "World/OctreeNode.h"

using namespace Veltrane;
using VeltraneTest::ExpectNear;

namespace
{
    // A render target of a fixed size that draws nothing.
    class TargetOfSize : public Buffer
    {
    public:
        // Reported as the target's size; the projection maps onto these pixel dimensions.
        int width;
        int height;
        TargetOfSize(const int width, const int height) : width(width), height(height) {}
        // Every other Buffer operation does nothing, and both texture attachments report failure.
        void GetPixels(char*, const int) override {}
        void Clear(const int) override {}
        int GetWidth() override { return width; }
        int GetHeight() override { return height; }
        bool SetColorTexture(Texture*, const int, const int) override { return false; }
        bool SetDepthTexture(Texture*, const int) override { return false; }
    };

}

class CameraTest : public VeltraneTest::SceneTest
{
protected:
    // Created in SetUp and released in TearDown, once per test.
    TargetOfSize* target = nullptr;
    // Restored in TearDown before the test target is released, so the current buffer is not left
    // on the released target.
    Buffer* previous = nullptr;

    void SetUp() override
    {
        // The scene comes up before the target is installed, and TearDown undoes the two steps in
        // reverse order.
        SceneTest::SetUp();
        previous = Buffer::GetCurrent();
        target = new TargetOfSize(800, 600);
        // With this target current the screen centre is (400, 300), which the projection and pick
        // tests rely on.
        Buffer::SetCurrent(target);
    }

    void TearDown() override
    {
        Buffer::SetCurrent(previous);
        target->Release();
        SceneTest::TearDown();
    }
};

TEST_F(CameraTest, ANewCameraHasItsDefaultsAndGoesFirst)
{
    Camera* const first = Camera::Create();
    Camera* const camera = Camera::Create();
    // The newest camera goes to the front of the world's list, ahead of first.
    EXPECT_EQ(world->cameras.front(), camera);
    EXPECT_EQ(camera->GetClass(), Object::CameraClass);
    EXPECT_EQ(camera->GetClassName(), "Camera");
    EXPECT_EQ(camera->GetProjectionMode(), Camera::Perspective);
    EXPECT_EQ(camera->GetZoom(), 1);
    EXPECT_EQ(camera->GetRange().x, 0.1f);
    EXPECT_EQ(camera->GetRange().y, 1000);
    EXPECT_EQ(camera->clearmode, 3);
    EXPECT_EQ(camera->GetClearColor(), Vec4(0, 0, 0, 0));
    EXPECT_EQ(camera->drawmode, 4);
    EXPECT_EQ(camera->GetRenderMode(), Camera::TexturedAndLighting);
    EXPECT_FALSE(camera->occlusioncullingmode);
    ASSERT_NE(camera->frustum, nullptr);
    EXPECT_EQ(camera->frustum->CountFaces(), 6);
    // A fresh camera does not cull the other camera.
    EXPECT_FALSE(camera->CullsEntity(first));
    first->Release();
    camera->Release();
    // Releasing both cameras empties the world's list.
    EXPECT_TRUE(world->cameras.empty());
}

TEST_F(CameraTest, ZoomAndFieldOfViewAgree)
{
    Camera* const camera = Camera::Create();
    // 90 degrees gives tan(45) = 1 and zoom 1, consistent with zoom as the reciprocal of the
    // half-angle tangent.
    camera->SetFOV(90);
    EXPECT_NEAR(camera->GetZoom(), 1, 1e-6f);
    // Zoom 2 gives tangent 0.5, and 2 * atan(0.5) is about 53.13 degrees.
    camera->SetZoom(2);
    EXPECT_NEAR(camera->GetFOV(), 53.1301f, 1e-3f);
    EXPECT_NEAR(camera->fovtangent, 0.5f, 1e-6f);
    camera->SetProjectionMode(Camera::Orthographic);
    // A three-component clear colour gets alpha 1.
    camera->SetClearColor(0.2f, 0.3f, 0.4f);
    EXPECT_EQ(camera->GetClearColor().w, 1);

    // A copy keeps the field of view with its zoom; the projection mode stays its own.
    for (Entity* const copy : {camera->Copy(false), camera->Instance(false)})
    {
        Camera* const c = static_cast<Camera*>(copy);
        EXPECT_EQ(c->GetZoom(), 2);
        EXPECT_NEAR(c->fovtangent, 0.5f, 1e-6f);
        EXPECT_EQ(c->GetProjectionMode(), Camera::Perspective);
        EXPECT_EQ(c->GetClearColor(), camera->GetClearColor());
        copy->Release();
    }
    camera->Release();
}

TEST_F(CameraTest, ProjectAndUnProjectInvertEachOtherOnAMovedTurnedCamera)
{
    Camera* const camera = Camera::Create();
    camera->SetPosition(3, -2, 5, true);
    camera->SetRotation(20, 35, 0, true);
    camera->SetZoom(1.5f);
    // A point 7 units straight ahead projects to the screen centre with depth 7, whatever the
    // camera's position, turn and zoom.
    const Vec3 ahead = TFormPoint(Vec3(0, 0, 7), camera, nullptr);
    ExpectNear(camera->Project(ahead), Vec3(400, 300, 7));
    ExpectNear(camera->UnProject(Vec3(400, 300, 7)), ahead);
    const Vec3 point = TFormPoint(Vec3(1, 2, 9), camera, nullptr);
    for (const int mode : {Camera::Perspective, Camera::Orthographic})
    {
        camera->SetProjectionMode(mode);
        const Vec3 screen = camera->Project(point);
        ExpectNear(camera->UnProject(screen), point);
    }
    // In orthographic projection one world unit is zoom pixels, y growing downwards.
    const Vec3 screen = camera->Project(point);
    // The point is (1, 2, 9) in camera space: x = 400 + 1 * 1.5 and y = 300 - 2 * 1.5 = 297.
    EXPECT_NEAR(screen.x, 400 + 1.5f, 1e-3f);
    EXPECT_NEAR(screen.y, 300 - 3, 1e-3f);
    // An unknown mode such as 7 returns the point in the camera's own space with no screen
    // mapping.
    camera->SetProjectionMode(7);
    ExpectNear(camera->Project(point), Vec3(1, 2, 9));

    // With no current buffer, both directions return the point unchanged.
    Buffer::SetCurrent(nullptr);
    EXPECT_EQ(camera->Project(point), point);
    EXPECT_EQ(camera->UnProject(point), point);
    camera->Release();
}

TEST_F(CameraTest, PickHitsWhatLiesUnderThePixel)
{
    Camera* const camera = Camera::Create();
    camera->SetPosition(0, 0, -10, true);
    Pivot* const ball = At(0, 0, 0);
    // The sphere pick mode makes the pivot hittable; the ray through the centre pixel meets it 10
    // units ahead, and the ray through pixel (10, 10) passes beside it.
    ball->SetPickMode(Entity::SpherePick);
    PickInfo pick;
    EXPECT_TRUE(camera->Pick(400, 300, pick));
    EXPECT_EQ(pick.entity, ball);
    EXPECT_FALSE(camera->Pick(10, 10, pick));
    ball->Release();
    camera->Release();
}

TEST_F(CameraTest, PickThroughAPixelHitsTheFaceOfABrushThere)
{
    Camera* const camera = Camera::Create();
    camera->SetPosition(0, 0, -10, true);
    Brush* const brush = Brush::Box(2, 2, 2);
    brush->SetPosition(2, 0, 0);
    brush->SetRotation(0, 90, 0);
    // The target pixel comes from projecting a point on the near face at z = -1 of the brush,
    // which sits 2 to the right and is turned a quarter about y.
    const Vec3 pixel = camera->Project(Vec3(2, 0.5f, -1));
    PickInfo pick;
    ASSERT_TRUE(camera->Pick(static_cast<int>(std::lround(pixel.x)), static_cast<int>(std::lround(pixel.y)), pick, 0,
                             true));
    EXPECT_EQ(pick.entity, brush);
    EXPECT_NE(pick.face, nullptr);
    // Rounding to whole pixels moves the hit slightly, hence the 0.02 tolerance; the face normal
    // points back toward the camera at z = -10.
    ExpectNear(pick.position, Vec3(2, 0.5f, -1), 0.02f);
    ExpectNear(pick.normal, Vec3(0, 0, -1));
    brush->Release();
    camera->Release();
}

TEST_F(CameraTest, CubeSurfacesWindOutwards)
{
    Camera* const camera = Camera::Create();
    Surface* const box = camera->boxsurface;
    // Six faces of four corners and two triangles each, so every face has its own vertices and
    // normals.
    ASSERT_EQ(box->CountVertices(), 24);
    ASSERT_EQ(box->CountTriangles(), 12);
    for (int t = 0; t < 12; ++t)
    {
        const Vec3 a = box->GetVertexPosition(box->GetTriangleVertex(t, 0));
        const Vec3 b = box->GetVertexPosition(box->GetTriangleVertex(t, 1));
        const Vec3 c = box->GetVertexPosition(box->GetTriangleVertex(t, 2));
        // The winding's cross product must match the stored normal, and each triangle lies 0.5
        // from the centre, on a unit cube.
        const Vec3 n = (b - a).Cross(c - a).Normalize();
        ExpectNear(n, box->GetVertexNormal(box->GetTriangleVertex(t, 0)));
        EXPECT_NEAR(a.Dot(n), 0.5f, 1e-6f) << "on the face the normal leaves";
    }
    EXPECT_EQ(box->GetVertexTexCoords(2).x, 1);
    Surface* const wire = camera->wireboxsurface;
    // Twelve edges as 24 line indices over 8 shared corners.
    EXPECT_EQ(wire->primitivetype, Surface::Lines);
    EXPECT_EQ(wire->CountVertices(), 8);
    EXPECT_EQ(wire->CountIndices(), 24);
    EXPECT_EQ(wire->GetIndiceVertex(23), 7);
    camera->Release();
}

TEST_F(CameraTest, TheColourTableIsCounted)
{
    Camera* const camera = Camera::Create();
    Texture* const table = Texture::Create(4, 4);
    camera->SetColorTable(table);
    camera->SetColorTable(table);
    // One reference for the test and one for the camera; setting the same table twice took a
    // single reference.
    EXPECT_EQ(table->GetRefCount(), 2);
    camera->SetColorTable(nullptr);
    EXPECT_EQ(table->GetRefCount(), 1);
    camera->SetColorTable(table);
    camera->Release();
    // Releasing the camera drops the reference it took when the table was set again.
    EXPECT_EQ(table->GetRefCount(), 1);
    table->Release();
}

TEST_F(CameraTest, ABatchJoinsTheCameraAtItsFirstInstance)
{
    Camera* const camera = Camera::Create();
    Model* const model = Model::Box();
    model->SetPosition(1, 2, 3, true);
    Batch* const batch = model->GetSurface(0)->batch;
    ASSERT_NE(batch, nullptr);
    // An instance added with no camera never puts the batch into this camera's list; Clear then
    // resets the batch.
    batch->AddInstance(nullptr, model->mat, Vec4(1, 1, 1, 1), model);
    EXPECT_TRUE(camera->batches.Empty());
    batch->Clear();
    // The batch joins the camera's list once for three instances; each instance matrix carries the
    // colour in its w components and the model's translation.
    for (int n = 0; n < 3; ++n) batch->AddInstance(camera, model->mat, Vec4(0.1f, 0.2f, 0.3f, 0.4f), model);
    ASSERT_EQ(camera->batches.Size(), 1u);
    EXPECT_EQ(camera->batches[0], batch);
    EXPECT_EQ(batch->instancecount, 3);
    const Mat4& m = batch->instancematrices[2];
    EXPECT_EQ(Vec4(m.i.w, m.j.w, m.k.w, m.t.w), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.GetTranslation(), Vec3(1, 2, 3));
    EXPECT_EQ(batch->instanceentities[2], model);
    // The matrix storage may hold more than instancecount, and Clear resets only the count.
    EXPECT_GE(batch->instancematrices.size(), 3u);
    batch->Clear();
    EXPECT_EQ(batch->instancecount, 0);

    SortedObject near{model, nullptr, 1}, far{model, nullptr, 5};
    // Compare puts the larger distance first and is false for equal distances.
    EXPECT_TRUE(SortedObject::Compare(far, near));
    EXPECT_FALSE(SortedObject::Compare(near, far));
    EXPECT_FALSE(SortedObject::Compare(near, near));
    model->Release();
    camera->Release();
}

TEST_F(CameraTest, TheVisibilityWalkReportsWhatTheFrustumHoldsWithinRange)
{
    Camera* const camera = Camera::Create();
    camera->frustum->Release();
    // A 600-unit box around the camera at (100, 100, 100) holds both boxes, the one at 300 lying
    // 200 away on each axis.
    camera->frustum = ConvexHull::Box(600, 600, 600);
    camera->SetPosition(100, 100, 100, true);
    Model* const nearby = Model::Box();
    nearby->SetPosition(100, 100, 100, true);
    Model* const far = Model::Box();
    far->SetPosition(300, 300, 300, true);
    // About 346 units away, well past the near range limit of 50.
    far->SetViewRange(Entity::NearViewRange);
    Model* const hidden = Model::Box();
    hidden->Hide();
    Pivot* const pivot = Pivot::Create();
    // Static, so the lambda can record into it without a capture.
    static std::vector<Entity*> seen;
    seen.clear();
    const auto see = [](Camera*, Entity* entity, Object*) { seen.push_back(entity); };
    world->ForEachVisibleEntityDo(nullptr, see, nullptr);
    EXPECT_TRUE(seen.empty()) << "no camera sees nothing";
    world->ForEachVisibleEntityDo(camera, see, nullptr);
    EXPECT_EQ(seen, std::vector<Entity*>{nearby}) << "not the far near-range model, the hidden one or the pivot";
    EXPECT_GT(camera->octreenodesvisited, 0);
    for (Entity* const e : {static_cast<Entity*>(nearby), static_cast<Entity*>(far), static_cast<Entity*>(hidden),
                            static_cast<Entity*>(pivot)})
        e->Release();
    camera->Release();
}

// An entity is culled outside the frustum, then by its view range's distance with
// strict limits: the world's distances for near, medium and far, the far plane plus
// the box's radius for the maximum, nothing for the infinite range. A camera without a
// world culls no near, medium or far entity by distance.
TEST_F(CameraTest, CullingByFrustumThenViewRange)
{
    Camera* const camera = Camera::Create();
    // UpdateFrustum rebuilds the frustum from the 2000 far plane and aspect 1 set here.
    camera->SetRange(0.1f, 2000);
    camera->aspect = 1;
    camera->UpdateFrustum();
    Model* const box = Model::Box();
    struct Case
    {
        Vec3 place;
        int viewrange;
        bool culled;
        const char* what;
    };
    // The limits these cases show: near 50, medium 250, far 1000, with the limit itself kept and
    // half a unit more culled. For the maximum range, (1000, 0, 1700) is about 1972 away and kept,
    // and (1000, 0, 1900) is about 2147 away and culled, against 2000 plus the box's radius.
    const std::vector<Case> cases = {
        {Vec3(0, 0, 5), Entity::MaxViewRange, false, "in front"},
        {Vec3(0, 0, -5), Entity::InfiniteViewRange, true, "behind"},
        {Vec3(20, 0, 5), Entity::InfiniteViewRange, true, "beside"},
        {Vec3(0, 0, 50), 0, false, "near, at the limit"},
        {Vec3(0, 0, 50.5f), 0, true, "near, beyond"},
        {Vec3(0, 0, 250), 1, false, "medium, at the limit"},
        {Vec3(0, 0, 250.5f), 1, true, "medium, beyond"},
        {Vec3(0, 0, 1000), 2, false, "far, at the limit"},
        {Vec3(0, 0, 1000.5f), 2, true, "far, beyond"},
        {Vec3(1000, 0, 1700), Entity::MaxViewRange, false, "maximum, within the far plane and radius"},
        {Vec3(1000, 0, 1900), Entity::MaxViewRange, true, "maximum, beyond the far plane and radius"},
        {Vec3(1000, 0, 1900), Entity::InfiniteViewRange, false, "infinite"},
    };
    int checks = 0;
    for (const Case& c : cases)
    {
        box->SetPosition(c.place, true);
        box->SetViewRange(c.viewrange);
        EXPECT_EQ(camera->CullsEntity(box), c.culled) << c.what;
        // Every CullsEntity call counts one check, whether or not it culls.
        EXPECT_EQ(camera->cullingchecks, ++checks) << c.what;
    }
    camera->Release();

    // Without a current world the new camera has no world, so the near-range box at 60, past the
    // limit of 50, stays unculled.
    World::SetCurrent(nullptr);
    Camera* const lonely = Camera::Create();
    ASSERT_EQ(lonely->world, nullptr);
    lonely->aspect = 1;
    lonely->UpdateFrustum();
    box->SetPosition(0, 0, 60, true);
    box->SetViewRange(0);
    EXPECT_FALSE(lonely->CullsEntity(box));
    lonely->Release();
    box->Release();
}

namespace
{
    // Shared by all Named entities, in the order their Draw calls happen.
    std::vector<std::string> sorteddraws;

    // Records its name when the sorted pass draws it.
    class Named : public VeltraneTest::TestKind
    {
    public:
        explicit Named(const std::string& name) : name(name) {}
        void Draw(Camera*, const bool, const bool sortedpass) override
        {
            // A draw outside the sorted pass carries a suffix, so it shows in the recorded order.
            sorteddraws.push_back(name + (sortedpass ? "" : " outside the sorted pass"));
        }

    private:
        std::string name;
    };
}

// The sorted pass draws farthest first; equal distances keep the order in which they
// were queued, and a distance that is not a number compares false both ways.
TEST_F(CameraTest, SortedObjectsDrawFarthestFirstAndStable)
{
    Camera* const camera = Camera::Create();
    std::vector<Named*> named;
    for (const char* name : {"a", "b", "c", "d", "e"}) named.push_back(new Named(name));
    const float distances[] = {1, 5, 3, 5, 1};
    // Queued at distances 1, 5, 3, 5, 1, so drawing farthest first gives b and d (5, in queue
    // order), then c (3), then a and e (1).
    for (size_t n = 0; n < named.size(); ++n) camera->sortedobjects.push_back({named[n], nullptr, distances[n]});
    sorteddraws.clear();
    // The queue is drained by drawing and is empty afterwards.
    camera->DrawSortedObjects();
    EXPECT_EQ(sorteddraws, (std::vector<std::string>{"b", "d", "c", "a", "e"}));
    EXPECT_TRUE(camera->sortedobjects.empty());
    const SortedObject nan{nullptr, nullptr, std::nanf("")}, one{nullptr, nullptr, 1};
    EXPECT_FALSE(SortedObject::Compare(nan, one));
    EXPECT_FALSE(SortedObject::Compare(one, nan));
    for (Named* const entity : named) entity->Release();
    camera->Release();
}
