/*
 * Gives each test a fresh world in step mode with the clock held at 1000, plus helpers for
 * stepping and placing boxes. SetUp sets the three time globals and then creates the world.
 * TearDown releases the world, clears the current world and puts the globals back to 0, 0 and
 * false, so a later test does not inherit step mode. Box makes a pivot, gives it a box shape and a
 * mass, and Floor builds on Box.
 */
#pragma once

#include <gtest/gtest.h>

#include "Entities/Pivot.h"
#include "Foundation/Time.h"
#include "Physics/Shape.h"
#include "Physics/Simulation.h"
#include "World/World.h"

namespace VeltraneTest
{
    // A world on the installed physics back end in step mode with the clock still: each
    // update finishes one step and begins the next.
    class SteppedWorld : public ::testing::Test
    {
    protected:
        Veltrane::World* world = nullptr;

        void SetUp() override
        {
            Veltrane::timeinitialized = true;
            Veltrane::stepmode__ = 1;
            Veltrane::time__ = 1000;
            world = Veltrane::World::Create();
        }

        void TearDown() override
        {
            world->Release();
            Veltrane::World::SetCurrent(nullptr);
            Veltrane::stepmode__ = 0;
            Veltrane::time__ = 0;
            Veltrane::timeinitialized = false;
        }

        void Steps(const int count)
        {
            // Each pass is one Update of the world's simulation; a count of 0 or less does
            // nothing.
            for (int n = 0; n < count; ++n) world->simulation->Update();
        }

        Veltrane::Pivot* Box(const float x, const float y, const float z, const float mass,
                             const Veltrane::Vec3& size, const Veltrane::Vec3& offset = Veltrane::Vec3())
        {
            Veltrane::Pivot* const pivot = Veltrane::Pivot::Create();
            pivot->SetPosition(x, y, z, true);
            Veltrane::Shape* const shape =
                Veltrane::Shape::Box(offset.x, offset.y, offset.z, 0, 0, 0, size.x, size.y, size.z);
            pivot->SetShape(shape);
            // The fixture drops its own reference once the pivot has been given the shape.
            shape->Release();
            pivot->SetMass(mass);
            return pivot;
        }

        Veltrane::Pivot* Floor() { return Box(0, -0.5f, 0, 0, Veltrane::Vec3(20, 1, 20)); }
    };
}
