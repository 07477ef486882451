#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include "Navigation/NavMesh.h"
#include "World/World.h"

namespace VeltraneTest
{
    // Runs the world's navigation until no tile is pending or building; the builds run
    // on threads, so the loop gives them time now and then.
    inline void SettleNavigation(Veltrane::World* world)
    {
        const Veltrane::NavMesh* const mesh = world->navmesh;
        for (int n = 0; n < 100000; ++n)
        {
            world->UpdateNavigation();
            if (world->NavMeshFinished() && mesh->pendingtiles.empty() && mesh->buildingtiles.empty()) return;
            if (n % 16 == 15) usleep(1000);
        }
        FAIL() << "the navigation never settled";
    }
}
