#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/OpenGL2/RenderFixture.h"

using namespace Veltrane;

namespace
{
    class CameraPass : public VeltraneTest::RenderFixture
    {
    };
}

// Copies of one box share its surfaces: one batch draws them all, each in its own
// colour at its own place, and the world counts what its camera drew.
TEST_F(CameraPass, InstancedCopiesDrawInOneBatch)
{
    Material* const flat = ShaderMaterial("flat.shader", FlatShader);
    Model* const first = Box(Vec3(-2, 0, 3), Vec4(1, 0, 0, 1), flat);
    struct Copy
    {
        Vec3 place;
        Vec4 color;
        Vec4 bytes;
    };
    const std::vector<Copy> copies = {{Vec3(-2, 0, 3), Vec4(1, 0, 0, 1), Vec4(255, 0, 0, 0)},
                                      {Vec3(0, 0, 3), Vec4(0, 1, 0, 1), Vec4(0, 255, 0, 0)},
                                      {Vec3(2, 0, 3), Vec4(0, 0, 0.5f, 1), Vec4(0, 0, 128, 0)}};
    for (size_t n = 1; n < copies.size(); ++n)
    {
        Entity* const copy = first->Instance();
        copy->SetPosition(copies[n].place, true);
        copy->SetColor(copies[n].color);
    }
    world->Render();
    Save("InstancedCopies");
    for (const Copy& copy : copies) ExpectPixelAt(copy.place, copy.bytes, "copy");
    ExpectPixel(1, 1, Vec4(0, 0, 0, 0), "cleared background");
    EXPECT_EQ(camera->batchesdrawn, 1);
    EXPECT_EQ(camera->instancesdrawn, 3);
    EXPECT_EQ(camera->polygonsdrawn, 36);
    EXPECT_EQ(world->batchcount, 1);
    EXPECT_EQ(world->polygoncount, 36);
    EXPECT_TRUE(camera->batches.empty());
    EXPECT_EQ(first->GetSurface(0)->batch->instancecount, 0);
    flat->Release();
}
