/*
 * Checks that a camera drawing navigation meshes puts each tile debugger's surfaces into its batch
 * list. Each surface gets one instance at the origin with no entity, tinted with its material's
 * colour, or white when it has no material.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Entities/Camera.h"
#include "Fixtures/NavigationFixture.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/Material.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavMeshDebugger.h"
#include "Navigation/NavTile.h"

using namespace Veltrane;

class NavigationViewTest : public VeltraneTest::NavigationTest
{
};

// The camera walks the tiles x first, then z; a surface without a material is white even
// after one in a colour.
TEST_F(NavigationViewTest, DebugSurfacesJoinTheBatchesInTheirMaterialsColours)
{
    Camera* const camera = Camera::Create();
    std::vector<Surface*> surfaces;
    for (int n = 0; n < 3; ++n) surfaces.push_back(Surface::Create());
    Material* const red = Material::Create();
    red->SetColor(Vec4(1, 0, 0, 1));
    surfaces[1]->SetMaterial(red);
    red->Release();
    // The drawers own what they list.
    mesh->GetTile(0, 1)->debugger->surfaces = {surfaces[1], surfaces[2]};
    // Tile (0,0) is filled after tile (0,1), yet its surface is expected first. The batch order
    // therefore comes from the camera's walk over the tiles, not from the order of assignment.
    mesh->GetTile(0, 0)->debugger->surfaces = {surfaces[0]};
    camera->DrawNavMeshes();
    std::vector<Batch*> listed;
    for (size_t i = 0; i < camera->batches.Size(); ++i) listed.push_back(camera->batches[i]);
    ASSERT_EQ(listed, (std::vector<Batch*>{surfaces[0]->batch, surfaces[1]->batch, surfaces[2]->batch}));
    const Vec4 expected[] = {Vec4(1, 1, 1, 1), Vec4(1, 0, 0, 1), Vec4(1, 1, 1, 1)};
    for (int n = 0; n < 3; ++n)
    {
        Batch& batch = *surfaces[n]->batch;
        ASSERT_EQ(batch.instancecount, 1) << n;
        const Mat4& m = batch.instancematrices[0];
        // The colour is carried in the w components of the three axes and of the translation. For
        // the red surface, i.w, j.w, k.w and t.w read 1, 0, 0, 1.
        EXPECT_EQ(Vec4(m.i.w, m.j.w, m.k.w, m.t.w), expected[n]) << n;
        EXPECT_EQ(m.GetTranslation(), Vec3(0, 0, 0));
        EXPECT_EQ(batch.instanceentities[0], nullptr);
    }
    camera->batches.Drop();
    camera->Release();
}
