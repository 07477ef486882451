/*
 * Test base that creates a world, takes its navigation mesh and gives helpers to build triangle
 * surfaces, build one tile in full on the calling thread and count what Detour holds for a tile.
 * Every surface made through Triangles is kept in made and released in TearDown before the world.
 * TearDown also clears the current world and puts NavMesh::StartThread back to Thread::Create, so
 * a test may replace either.
 */
#pragma once

#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <vector>

#include "Fixtures/NavigationSettle.h"
#include "Foundation/Thread.h"
#include "Geometry/Surface.h"
#include "Math/Mat4.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavTile.h"
#include "Support/TempFolder.h"
#include "World/World.h"

namespace VeltraneTest
{
    // A world with its navigation mesh, and surfaces made of world-space triangles to feed
    // its tiles.
    class NavigationTest : public ::testing::Test
    {
    protected:
        // The game's built-in files, the navigation material among them.
        WorkingFolder working{VELTRANE_SAMPLE_GAME};
        Veltrane::World* world = nullptr;
        Veltrane::NavMesh* mesh = nullptr;
        // Every surface made by Triangles, in the order made; the fixture owns them.
        std::vector<Veltrane::Surface*> made;

        void SetUp() override
        {
            world = Veltrane::World::Create();
            mesh = world->navmesh;
            // Stops the test at once when the world comes without a navigation mesh, since every
            // helper reads mesh.
            ASSERT_NE(mesh, nullptr);
        }

        void TearDown() override
        {
            for (Veltrane::Surface* const surface : made) surface->Release();
            world->Release();
            // Shared state is reset so that the next test starts without this world or a replaced
            // thread starter.
            Veltrane::World::SetCurrent(nullptr);
            Veltrane::NavMesh::StartThread = Veltrane::Thread::Create;
        }

        // Three corners per triangle.
        Veltrane::Surface* Triangles(const std::vector<Veltrane::Vec3>& corners)
        {
            Veltrane::Surface* const surface = Veltrane::Surface::Create();
            // Corners are taken in threes; one or two left over at the end are ignored, and no
            // vertex is shared between triangles.
            for (size_t n = 0; n + 2 < corners.size(); n += 3)
            {
                const int first = surface->AddVertex(corners[n].x, corners[n].y, corners[n].z);
                surface->AddVertex(corners[n + 1].x, corners[n + 1].y, corners[n + 1].z);
                surface->AddVertex(corners[n + 2].x, corners[n + 2].y, corners[n + 2].z);
                surface->AddTriangle(first, first + 1, first + 2);
            }
            made.push_back(surface);
            return surface;
        }

        // An upward-facing rectangle at height y, as two triangles.
        Veltrane::Surface* Floor(const float x0, const float z0, const float x1, const float z1, const float y = 0)
        {
            using Veltrane::Vec3;
            return Triangles({Vec3(x0, y, z0), Vec3(x0, y, z1), Vec3(x1, y, z0), Vec3(x1, y, z0), Vec3(x0, y, z1),
                              Vec3(x1, y, z1)});
        }

        // One whole build of a tile on this thread, as the mesh runs it across threads.
        bool BuildTile(Veltrane::NavTile* tile, const std::vector<Veltrane::Surface*>& surfaces,
                       const Veltrane::Mat4& matrix = Veltrane::Mat4())
        {
            // The steps run in the order the mesh's threads run them; the result is what Finalize
            // reports.
            tile->Initialize();
            // Pushed to the front, so the tile holds the surfaces in reverse order, all under the
            // one matrix.
            for (Veltrane::Surface* const surface : surfaces) tile->geometry.emplace_front(surface, matrix);
            tile->CopyGeometry();
            tile->Build();
            return tile->Finalize();
        }

        int PolygonsOf(Veltrane::NavTile* tile)
        {
            const dtNavMesh* const detour = mesh->navmesh;
            const dtMeshTile* const built = detour->getTileAt(tile->x, tile->z, 0);
            // 0 when Detour has no tile at the column or the tile has no header.
            return built && built->header ? built->header->polyCount : 0;
        }

        int DetourTilesAt(Veltrane::NavTile* tile)
        {
            const dtMeshTile* found[4];
            // Counts the layers Detour holds at the tile's column, reading at most four.
            return mesh->navmesh->getTilesAt(tile->x, tile->z, found, 4);
        }

        void Settle() { SettleNavigation(world); }
    };
}
