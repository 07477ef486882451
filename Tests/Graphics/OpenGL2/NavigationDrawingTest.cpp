#include <gtest/gtest.h>

#include <string>

#include "Entities/Pivot.h"
#include "Fixtures/NavigationSettle.h"
#include "Graphics/OpenGL2/RenderFixture.h"
#include "Navigation/NavMesh.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/Shape.h"

using namespace Veltrane;

namespace
{
    // The world of this program navigates, on the Bullet back end, only here: the other
    // drawing tests count a world's random draws and bodies without them.
    class NavigationDrawing : public VeltraneTest::RenderFixture
    {
    protected:
        // The floor's half width and the agents' radius, by which the walkable polygons
        // stop short of its edge.
        static constexpr float Half = 5;
        static constexpr float Radius = 0.5f;

        Shape* slab = nullptr;

        void SetUp() override
        {
            BulletPhysicsDriver::Install();
            NavMesh::Install();
            // Translucent as the built-in navigation material is, in a colour of the test;
            // the flat shader multiplies the colour the camera hands each instance by it.
            folder.Write("flat.shader", FlatShader);
            folder.Write("Materials/Common/NavMesh.mat",
                         "shader=flat.shader\ndiffuse=1.0,0.5,0.0,0.5\nblendmode=1\ndepthmask=0\n");
            RenderFixture::SetUp();
            ASSERT_NE(world->navmesh, nullptr);
            camera->SetClearColor(0, 0, 1, 1);
            // Straight above the floor's eastern rim, where no perspective shifts it.
            camera->SetPosition(Half - Radius / 2, 3, 0, true);
            camera->SetRotation(90, 0, 0, true);
        }

        void TearDown() override
        {
            if (slab) slab->Release();
            RenderFixture::TearDown();
            NavMesh::Backend = nullptr;
            PhysicsDriver::Backend = nullptr;
        }

        // A 10 x 1 x 10 box whose top face lies at height 0, across the four tiles that
        // meet at the origin, built into the mesh.
        void BuildFloor()
        {
            slab = Shape::Box(0, 0, 0, 0, 0, 0, 2 * Half, 1, 2 * Half);
            Pivot* const floor = Pivot::Create();
            floor->SetShape(slab);
            floor->SetPosition(0, -0.5f, 0, true);
            floor->SetNavigationMode(true);
            VeltraneTest::SettleNavigation(world);
        }

        void ExpectColorAt(const Vec3& point, const Vec4& bytes, const std::string& what)
        {
            const Vec3 p = camera->Project(point);
            ASSERT_TRUE(p.x >= 0 && p.x < Width && p.y >= 0 && p.y < Height) << what << " lies outside the window";
            ExpectPixel(static_cast<int>(p.x), static_cast<int>(p.y), bytes, what);
        }
    };

    // The material's colour squared, (1, 0.25, 0, 0.25), over the clear colour.
    const Vec4 Blended(64, 16, 191, 0);
    const Vec4 Cleared(0, 0, 255, 0);
    // Inside the walkable polygons of each of the four tiles, and on the rim the agents'
    // radius erodes.
    const Vec3 Walkable[] = {Vec3(-0.5f, 0, -1), Vec3(-0.5f, 0, 1), Vec3(2, 0, -1), Vec3(2, 0, 1),
                             Vec3(4.2f, 0, 0)};
    const Vec3 Rim[] = {Vec3(4.75f, 0, -1), Vec3(4.75f, 0, 1)};
}

TEST_F(NavigationDrawing, DebugNavigationShowsTheWalkablePolygonsInTheMaterialsColour)
{
    BuildFloor();
    camera->SetDebugNavigationMode(true);
    world->Render();
    Save("NavigationDrawing");
    for (const Vec3& point : Walkable) ExpectColorAt(point, Blended, "walkable");
    for (const Vec3& point : Rim) ExpectColorAt(point, Cleared, "eroded rim");
    ExpectColorAt(Vec3(Half + 1, 0, 0), Cleared, "beyond the floor");

    camera->SetDebugNavigationMode(false);
    world->Render();
    for (const Vec3& point : Walkable) ExpectColorAt(point, Cleared, "debug navigation off");
}
