/*
 * Checks the small entity kinds made by the library's creators: their class ids and names, where a
 * child made under a parent is placed, how listeners are made and copied, how bones fill their
 * file root's bone array and get a point box, and how the sprite's quad is built and turned
 * towards a camera. Each test makes its entities under the world supplied by SceneTest and
 * releases them itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Entities/Bone.h"
#include "Entities/Camera.h"
#include "Entities/Listener.h"
#include "Entities/Sprite.h"
#include "Fixtures/SceneFixture.h"
#include "Geometry/Surface.h"

using namespace Veltrane;
using VeltraneTest::SceneTest;

// Adds nothing to SceneTest, whose world the bone test updates directly.
class SmallKindsTest : public SceneTest
{
};

TEST_F(SmallKindsTest, MakersGiveIdsNamesAndTheirParentingRule)
{
    // The parent sits five units along x, so a child's world x tells which rule its maker used: 5
    // means it took the parent's place, 0 means it stayed at the world origin.
    Pivot* const parent = At(5, 0, 0);
    struct Case
    {
        Entity* entity;
        int id;
        const char* name;
        // True for the kinds expected to stay at the world origin, which here are the listener and
        // the camera.
        bool keepsworld;
    };
    const Case cases[] = {
        {Pivot::Create(parent), Object::PivotClass, "Pivot", false},
        {Listener::Create(parent), Object::ListenerClass, "Listener", true},
        {Bone::Create(parent), Object::BoneClass, "Bone", false},
        {Sprite::Create(parent), 0, "Sprite", false},
        {Camera::Create(parent), Object::CameraClass, "Camera", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.entity->GetClass(), c.id) << c.name;
        EXPECT_EQ(c.entity->GetClassName(), c.name);
        EXPECT_EQ(c.entity->GetParent(), parent);
        EXPECT_EQ(c.entity->GetPosition(true).x, c.keepsworld ? 0 : 5) << c.name;
    }
    // The children are released before the parent they were made under.
    for (const Case& c : cases) c.entity->Release();
    parent->Release();

    // Without a parent: at the origin, and listeners are never copied.
    Listener* const listener = Listener::Create();
    EXPECT_EQ(listener->GetClass(), Object::ListenerClass);
    EXPECT_EQ(listener->GetPosition(true), Vec3(0, 0, 0));
    // Copy and Instance both give nullptr for a listener, deep or not.
    EXPECT_EQ(listener->Copy(true), nullptr);
    EXPECT_EQ(listener->Instance(true), nullptr);
    listener->Release();
}

TEST_F(SmallKindsTest, ListenersComeFromTheRegisteredMaker)
{
    struct Heard : Listener
    {
    };
    // Maker is static, so it is cleared straight after Create and before any expectation can fail,
    // keeping the hook out of later tests.
    Listener::Maker = []() -> Listener* { return new Heard; };
    Listener* const listener = Listener::Create();
    Listener::Maker = nullptr;
    EXPECT_NE(dynamic_cast<Heard*>(listener), nullptr);
    // The class id stays ListenerClass even when the object comes from the registered maker.
    EXPECT_EQ(listener->GetClass(), Object::ListenerClass);
    listener->Release();
}

TEST_F(SmallKindsTest, BonesFillTheirRootsArrayAndAreAPointBox)
{
    Pivot* const root = Pivot::Create();
    // Only the root is marked, so a walk up from either bone stops at it.
    root->isfileroot = true;
    Bone* const bone = Bone::Create(root);
    bone->loadedfromfile = true;
    bone->boneindex = 3;
    Bone* const inner = Bone::Create(bone);
    inner->loadedfromfile = true;
    inner->boneindex = 1;
    root->PopulateFileRootBoneArray(root);
    EXPECT_EQ(root->bones.size(), 0u) << "a file root stops the walk at itself";
    bone->PopulateFileRootBoneArray(root);
    // The array is sized to the highest bone index plus one: bone 3 gives four slots, inner fills
    // slot 1, and slots 0 and 2 stay empty.
    ASSERT_EQ(root->bones.size(), 4u);
    EXPECT_EQ(root->GetBone(0), nullptr);
    EXPECT_EQ(root->GetBone(1), inner);
    EXPECT_EQ(root->GetBone(3), bone);
    // An index outside 0 to size minus 1, on either side, gives nullptr.
    EXPECT_EQ(root->GetBone(-1), nullptr);
    EXPECT_EQ(root->GetBone(4), nullptr);
    EXPECT_EQ(inner->GetFileRoot(), root);
    EXPECT_EQ(bone->fileroot, root);
    // A pivot that was not loaded from a file gets no file root, even when made under one.
    EXPECT_EQ(Pivot::Create(root)->GetFileRoot(), nullptr);

    bone->SetPosition(1, 2, 3, true);
    // A bone's box shrinks to its world position, with zero radius.
    EXPECT_EQ(bone->aabb.min, Vec3(1, 2, 3));
    EXPECT_EQ(bone->aabb.max, Vec3(1, 2, 3));
    EXPECT_EQ(bone->aabb.radius, 0);
    world->UpdateOctree();
    // After an octree update the bone is still in no node.
    EXPECT_EQ(bone->octreenode, nullptr);

    // A deep copy keeps the bone index and takes the inner bone along as a child.
    Bone* const copy = static_cast<Bone*>(bone->Copy(true));
    EXPECT_EQ(copy->boneindex, 3);
    EXPECT_EQ(copy->CountChildren(), 1);
    copy->Release();

    // Releasing a bone empties its slot, but the array keeps its size of four.
    inner->Release();
    EXPECT_EQ(root->bones.size(), 4u);
    EXPECT_EQ(root->GetBone(1), nullptr);
    root->Release();
}

TEST_F(SmallKindsTest, TheSpriteQuadFacesItsCamera)
{
    Sprite* const sprite = Sprite::Create();
    ASSERT_NE(sprite->surface, nullptr);
    EXPECT_EQ(sprite->surface->CountVertices(), 4);
    EXPECT_EQ(sprite->surface->CountTriangles(), 2);
    // The quad is one unit wide and centred on the origin, so corner 2 is at (0.5, 0.5, 0).
    EXPECT_EQ(sprite->surface->GetVertexPosition(2), Vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(sprite->surface->GetVertexTexCoords(0).y, 1);
    // The second triangle is 0, 2, 3, so its last corner is vertex 3.
    EXPECT_EQ(sprite->surface->GetTriangleVertex(1, 2), 3);
    EXPECT_TRUE(sprite->renderable);
    EXPECT_EQ(sprite->renderableentitycount, 1);

    sprite->SetPosition(0, 0, 10, true);
    sprite->SetSize(2, 3);
    EXPECT_EQ(sprite->GetSize().x, 2);
    EXPECT_EQ(sprite->GetSize().y, 3);
    Camera* const camera = Camera::Create();
    camera->SetPosition(10, 0, 10, true);
    // With the camera 10 units along x at the sprite's height, the k axis points towards +x, i and
    // j carry the 2 by 3 size as their lengths, and the translation is the sprite's position.
    Mat4 m = sprite->GetFacingMatrix(camera);
    const Vec3 z = Vec3(m.k.x, m.k.y, m.k.z).Normalize();
    EXPECT_NEAR(z.x, 1, 1e-5f);
    EXPECT_NEAR(Vec3(m.i.x, m.i.y, m.i.z).Length(), 2, 1e-5f);
    EXPECT_NEAR(Vec3(m.j.x, m.j.y, m.j.z).Length(), 3, 1e-5f);
    EXPECT_EQ(m.GetTranslation(), Vec3(0, 0, 10));

    // Orthographic: along the camera's viewing axis, wherever the sprite is.
    camera->SetProjectionMode(Camera::Orthographic);
    m = sprite->GetFacingMatrix(camera);
    // In orthographic mode k comes out as (0, 0, -1), although the camera still sits along +x from
    // the sprite.
    EXPECT_NEAR(m.k.z, -1, 1e-5f);

    sprite->SetAngle(90);
    // A child pivot, so that the deep copy has one child and the shallow copy none.
    Pivot::Create(sprite);
    Sprite* const copy = static_cast<Sprite*>(sprite->Copy(true));
    EXPECT_EQ(copy->GetSize().y, 3);
    EXPECT_EQ(copy->angle, 90);
    EXPECT_EQ(copy->CountChildren(), 1);
    Entity* const alone = sprite->Copy(false);
    EXPECT_EQ(alone->CountChildren(), 0);
    alone->Release();
    copy->Release();
    camera->Release();
    sprite->Release();
}
