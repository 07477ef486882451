/*
 * Checks the static Device and touch queries untouched: orientation starts as Landscape,
 * acceleration reads as zero, touch slots report nothing and indices outside the table read as
 * untouched.
 */
#include <gtest/gtest.h>

#include "App/Device.h"
#include "App/Touch.h"

using namespace Veltrane;

TEST(Device, OrientationIsLandscapeUntilSet)
{
    EXPECT_EQ(Device::Landscape, Device::GetOrientation());
    Device::SetOrientation(Device::Portrait);
    EXPECT_EQ(1, Device::GetOrientation());
    Device::SetOrientation(Device::PortraitUpsideDown);
    EXPECT_EQ(5, Device::GetOrientation());
}

TEST(Device, AccelerationIsAZeroCopy)
{
    Vec3 acceleration = Device::GetAcceleration();
    EXPECT_EQ(0.0f, acceleration.x);
    EXPECT_EQ(0.0f, acceleration.y);
    EXPECT_EQ(0.0f, acceleration.z);
    // Changing the returned vector leaves the device's value at zero, so GetAcceleration hands out
    // a copy.
    acceleration.x = 5;
    EXPECT_EQ(0.0f, Device::GetAcceleration().x);
}

TEST(Touch, NothingIsTouchedAndHitsClear)
{
    EXPECT_FALSE(GetTouchDown(0));
    EXPECT_FALSE(GetTouchHit(19));
    EXPECT_EQ(0.0f, GetTouchX(5));
    EXPECT_EQ(0.0f, GetTouchY(5));
    // A hit is raised by writing the table entry; the first read reports it and also clears it.
    _TouchHitState[7] = true;
    EXPECT_TRUE(GetTouchHit(7));
    EXPECT_FALSE(GetTouchHit(7));
}

TEST(Touch, IndicesOutsideTheTableAreUntouched)
{
    for (const int index : {-1, 20, 1000})
    {
        EXPECT_FALSE(GetTouchDown(index)) << index;
        EXPECT_FALSE(GetTouchHit(index)) << index;
        EXPECT_EQ(0.0f, GetTouchX(index)) << index;
        EXPECT_EQ(0.0f, GetTouchY(index)) << index;
    }
}
