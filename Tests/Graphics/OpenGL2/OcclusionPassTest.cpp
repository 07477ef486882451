#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Graphics/OcclusionQuery.h"
#include "Graphics/OpenGL2/RenderFixture.h"
#include "World/OctreeNode.h"

using namespace Veltrane;

namespace
{
    const Vec4 Scarlet(1, 0, 0, 1);
    const Vec4 Grey(0.5f, 0.5f, 0.5f, 1);
    const Vec4 RedBytes(255, 0, 0, 0);
    const Vec4 GreyBytes(128, 128, 128, 0);
    // Counts arrive once a frame has gone out, so a box is known hidden a frame or two
    // after it hid.
    const int SettlingFrames = 4;

    class OcclusionPass : public VeltraneTest::RenderFixture
    {
    protected:
        Material* flat = nullptr;
        Model* wall = nullptr;
        Model* target = nullptr;

        void SetUp() override
        {
            RenderFixture::SetUp();
            flat = ShaderMaterial("flat.shader", FlatShader);
            wall = Box(Vec3(0, 0, 5), Grey, flat);
            wall->SetScale(40, 40, 1);
            // Large enough to cover well over the 5 samples that keep a box drawn.
            target = Box(Vec3(0, 0, 20), Scarlet, flat);
            target->SetScale(6, 6, 6);
        }

        void TearDown() override
        {
            if (flat) flat->Release();
            RenderFixture::TearDown();
        }

        // Frames until the entity's culling is as wanted; how many it took, or -1.
        int FramesUntil(Entity* entity, const bool culled)
        {
            for (int frame = 1; frame <= SettlingFrames; ++frame)
            {
                world->Render();
                if (entity->GetCulled() == culled) return frame;
                context->Sync(false);
            }
            return -1;
        }

        void Frames(const int count)
        {
            for (int frame = 0; frame < count; ++frame)
            {
                world->Render();
                context->Sync(false);
            }
        }
    };
}

TEST_F(OcclusionPass, ABoxBehindAWallIsCulledUntilTheWallGoes)
{
    target->SetOcclusionCullingMode(true);
    world->Render();
    EXPECT_FALSE(target->GetCulled()) << "a new query never culls";
    EXPECT_EQ(camera->queriesissued, 1);
    context->Sync(false);
    EXPECT_GT(FramesUntil(target, true), 0);
    Save("OcclusionHidden");
    ExpectPixelAt(Vec3(0, 0, 20), GreyBytes, "the wall");
    EXPECT_EQ(camera->queriesissued, 1) << "a culled box keeps asking";
    wall->Hide();
    context->Sync(false);
    EXPECT_GT(FramesUntil(target, false), 0);
    Save("OcclusionShown");
    ExpectPixelAt(Vec3(0, 0, 20), RedBytes, "the box again");
}

TEST_F(OcclusionPass, WithoutCullingTheHiddenBoxIsStillDrawn)
{
    Frames(SettlingFrames);
    EXPECT_FALSE(target->GetCulled());
    EXPECT_EQ(camera->queriesissued, 0);
    EXPECT_TRUE(camera->queries.empty());
}

TEST_F(OcclusionPass, ACameraInsideTheBoxNeverCullsIt)
{
    target->SetOcclusionCullingMode(true);
    target->SetPosition(0, 0, 0, true);
    target->SetScale(4, 4, 4);
    for (int frame = 0; frame < SettlingFrames; ++frame)
    {
        world->Render();
        EXPECT_FALSE(target->GetCulled()) << frame;
        EXPECT_EQ(camera->queriesissued, 0) << "its query is never issued";
        context->Sync(false);
    }
}

// The node that holds the box lies wholly behind the wall: the walk does not enter it
// once its query has counted nothing, though the box culls nothing by itself.
TEST_F(OcclusionPass, ANodeThatShowedNothingIsSkipped)
{
    target->SetScale(1, 1, 1);
    target->SetPosition(4.5f, 0.5f, 20.5f, true);
    camera->occlusioncullingmode = true;
    world->Render();
    OctreeNode* const leaf = target->octreenode;
    ASSERT_NE(leaf, nullptr);
    ASSERT_FALSE(leaf->aabb.IntersectsPoint(Vec3(0, 0, 0), 0));
    EXPECT_FALSE(target->GetCulled());
    EXPECT_GT(camera->queriesissued, 0);
    context->Sync(false);
    EXPECT_GT(FramesUntil(target, true), 0);
    wall->Hide();
    context->Sync(false);
    EXPECT_GT(FramesUntil(target, false), 0);
}

TEST_F(OcclusionPass, WithoutTheExtensionNothingIsCulled)
{
    GraphicsDriver::GetCurrent()->occlusionqueriessupported = false;
    target->SetOcclusionCullingMode(true);
    camera->occlusioncullingmode = true;
    Frames(SettlingFrames);
    world->Render();
    EXPECT_FALSE(target->GetCulled());
    EXPECT_EQ(camera->queriesissued, 0);
    EXPECT_TRUE(target->occlusionqueries.empty());
    EXPECT_TRUE(camera->queries.empty());
}

TEST_F(OcclusionPass, WithoutItsShaderNoQueryIsIssued)
{
    std::filesystem::remove(folder / "Shaders/OcclusionQuery.shader");
    target->SetOcclusionCullingMode(true);
    Frames(SettlingFrames);
    world->Render();
    EXPECT_FALSE(target->GetCulled());
    EXPECT_EQ(camera->queriesissued, 0);
    EXPECT_TRUE(camera->pendingqueries.empty());
    EXPECT_EQ(target->GetOcclusionQuery(camera)->GetState(), OcclusionQuery::NotIssued);
}

// The boxes have no material: the driver's fallback material draws them with the
// default shader, lit by the world's ambient light alone.
TEST_F(OcclusionPass, DebugBoxesAreWhite)
{
    world->SetAmbientLight(1);
    wall->Hide();
    // Drawn black, so that only the edges of its box show.
    target->SetPosition(0, 0, 2.9f, true);
    target->SetScale(1, 1, 1);
    target->SetColor(Vec4(0, 0, 0, 1));
    const struct
    {
        const char* what;
        bool octree;
        bool entities;
    } cases[] = {{"OctreeDebugBoxes", true, false}, {"EntityDebugBoxes", false, true}};
    for (const auto& c : cases)
    {
        camera->debugoctreemode = c.octree;
        camera->SetDebugEntityBoxesMode(c.entities);
        world->Render();
        Save(c.what);
        const std::vector<unsigned char> pixels = Pixels();
        int white = 0;
        int other = 0;
        for (size_t p = 0; p < pixels.size(); p += 4)
        {
            const int r = pixels[p], g = pixels[p + 1], b = pixels[p + 2];
            if (r == 255 && g == 255 && b == 255) ++white;
            else if (r || g || b) ++other;
        }
        EXPECT_GT(white, 0) << c.what;
        EXPECT_EQ(other, 0) << c.what;
    }
    // The entity's box is the unit box about its place: its near face's top edge is white.
    const Vec3 corner = camera->Project(Vec3(0, 0.5f, 2.4f));
    EXPECT_EQ(Pixel(static_cast<int>(corner.x), static_cast<int>(corner.y)), Vec4(255, 255, 255, 255));
}
