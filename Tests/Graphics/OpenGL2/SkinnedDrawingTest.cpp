/*
 * Checks that skinned meshes deform with their bones when drawn. Each test loads a two-bone quad
 * model that SetUp wrote into the game folder, gives it the flat shader material, poses it by
 * moving bones, renders the world, and samples the pixels where the camera projects known points.
 * The flat shader takes each instance's colour from the w components of its entity matrix, so
 * instances sharing one surface still show their own colours. SetUp must run before Quad, because
 * Quad loads the file and uses the material that SetUp made.
 */
#include <gtest/gtest.h>

#include "Entities/Bone.h"
#include "Entities/Model.h"
#include "Fixtures/ModelFileFixture.h"
#include "Graphics/OpenGL2/RenderFixture.h"

using namespace Veltrane;
using VeltraneFixtures::ModelChunk;

namespace
{
    // A unit quad facing the camera, its left edge on bone 0 and its right edge on bone 1,
    // indexed in both windings so that either side shows.
    ModelChunk SkinnedQuad()
    {
        // Vertices 1 and 2 (x 0.5) list bone 1 first and the others bone 0, each with full weight
        // 255 on that first slot. The bones sit at x -0.5 and 0.5, on the edges they carry.
        return ModelChunk::Root({ModelChunk::Model(
            {ModelChunk::Surface({
                 ModelChunk::FloatArray(1, 3, {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0}),
                 ModelChunk::FloatArray(2, 3, {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}),
                 ModelChunk::ByteArray(7, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
                 ModelChunk::ByteArray(8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0}),
                 ModelChunk::Indices(4, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}),
             }),
             ModelChunk::Bone(0, {}, -0.5f, 0, 0), ModelChunk::Bone(1, {}, 0.5f, 0, 0)})});
    }

    // Adds the flat material and the quad file to the render fixture. Both are made in SetUp, and
    // the material is released in TearDown before the fixture's world goes.
    class SkinnedDrawing : public VeltraneTest::RenderFixture
    {
    protected:
        Material* flat = nullptr;

        void SetUp() override
        {
            RenderFixture::SetUp();
            flat = ShaderMaterial("flat.shader", FlatShader);
            // Asserting here stops the test before Quad tries to load a file that was never
            // written.
            ASSERT_TRUE(SkinnedQuad().Write(folder / "quad.mdl"));
        }

        void TearDown() override
        {
            if (flat) flat->Release();
            RenderFixture::TearDown();
        }

        // Each call loads the file afresh; the second test expects loads of one file to share a
        // surface. The colour is multiplied with the material's diffuse colour by the flat shader.
        Model* Quad(const Vec3& place, const Vec4& color)
        {
            Model* const quad = Model::Load(folder / "quad.mdl");
            EXPECT_NE(quad, nullptr);
            quad->SetPosition(place, true);
            quad->SetColor(color);
            quad->SetMaterial(flat);
            return quad;
        }
    };
}

TEST_F(SkinnedDrawing, AQuadFollowsItsMovedBone)
{
    Model* const quad = Quad(Vec3(0, 0, 3), Vec4(1, 0, 0, 1));
    world->Render();
    ExpectPixelAt(Vec3(0, 0, 3), Vec4(255, 0, 0, 0), "the quad at rest");
    ExpectPixelAt(Vec3(1.2f, 0, 3), Vec4(0, 0, 0, 0), "beside it");
    // Moving bone 1 one unit in x carries vertices 1 and 2 from x 0.5 to 1.5. The point at 1.2 is
    // then covered, while -0.7 stays outside the unmoved left edge at -0.5.
    quad->GetBone(1)->Move(1, 0, 0);
    world->Render();
    Save("SkinnedQuad");
    ExpectPixelAt(Vec3(1.2f, 0, 3), Vec4(255, 0, 0, 0), "the right edge pulled out by its bone");
    ExpectPixelAt(Vec3(-0.7f, 0, 3), Vec4(0, 0, 0, 0), "the left edge stays");
    quad->Release();
}

TEST_F(SkinnedDrawing, TwoInstancesOfOneFileDrawInTheirOwnPoses)
{
    Model* const high = Quad(Vec3(-1.5f, 0, 3), Vec4(0, 1, 0, 1));
    Model* const low = Quad(Vec3(1.5f, 0, 3), Vec4(0, 0, 1, 1));
    // Sharing the surface is the point of this test: one batch must still draw two different bone
    // poses.
    ASSERT_EQ(high->GetSurface(0), low->GetSurface(0)) << "one surface, one batch";
    for (const int bone : {0, 1})
    {
        // Moving both bones shifts each whole quad. The raised one then spans y 0.5 to 1.5, so y 1
        // is covered and y -0.3, inside its rest span, is left empty.
        high->GetBone(bone)->Move(0, 1, 0);
        low->GetBone(bone)->Move(0, -1, 0);
    }
    world->Render();
    Save("SkinnedInstances");
    EXPECT_EQ(camera->batchesdrawn, 1);
    ExpectPixelAt(Vec3(-1.5f, 1, 3), Vec4(0, 255, 0, 0), "the first instance raised");
    ExpectPixelAt(Vec3(-1.5f, -0.3f, 3), Vec4(0, 0, 0, 0), "not where it was");
    ExpectPixelAt(Vec3(1.5f, -1, 3), Vec4(0, 0, 255, 0), "the second lowered");
    ExpectPixelAt(Vec3(1.5f, 0.3f, 3), Vec4(0, 0, 0, 0), "not where it was either");
    high->Release();
    low->Release();
}

TEST_F(SkinnedDrawing, ACopyBendsWithItsOwnBones)
{
    Model* const source = Quad(Vec3(-1.5f, 0, 3), Vec4(0, 1, 0, 1));
    Model* const copy = static_cast<Model*>(source->Copy(true));
    // The copy must hold its own surface, so bending it leaves the source's vertices at rest.
    ASSERT_NE(copy->GetSurface(0), source->GetSurface(0)) << "a copy owns its mesh";
    copy->SetPosition(1.5f, 0, 3, true);
    copy->SetColor(0, 0, 1);
    for (const int bone : {0, 1}) copy->GetBone(bone)->Move(0, 1, 0);
    world->Render();
    Save("SkinnedCopy");
    ExpectPixelAt(Vec3(1.5f, 1, 3), Vec4(0, 0, 255, 0), "the copy raised by its bones");
    ExpectPixelAt(Vec3(1.5f, -0.3f, 3), Vec4(0, 0, 0, 0), "not where it was");
    ExpectPixelAt(Vec3(-1.5f, 0, 3), Vec4(0, 255, 0, 0), "the source at rest");
    copy->Release();
    source->Release();
}
