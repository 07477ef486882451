#pragma once

#include <gtest/gtest.h>

#include "Navigation/NavMesh.h"
#include "Support/Await.h"
#include "World/World.h"

namespace VeltraneTest
{
    // Runs the world's navigation until no tile is pending or building; the builds run
    // on threads, and the mesh takes in one built tile a turn.
    inline void SettleNavigation(Veltrane::World* world)
    {
        const Veltrane::NavMesh* const mesh = world->navmesh;
        const bool settled = Await([&] {
            world->UpdateNavigation();
            return world->NavMeshFinished() && mesh->pendingtiles.empty() && mesh->buildingtiles.empty();
        });
        if (!settled) FAIL() << "the navigation never settled";
    }
}
