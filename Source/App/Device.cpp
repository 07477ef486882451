/*
 * Defines the device statics: acceleration starts at zero and orientation at Landscape, and the
 * accessors pass them through unchanged.
 */
#include "App/Device.h"

namespace Veltrane
{
    Vec3 Device::acceleration = Vec3(0, 0, 0);
    int Device::orientation = Device::Landscape;

    Vec3 Device::GetAcceleration() { return acceleration; }

    void Device::SetOrientation(const int orientation) { Device::orientation = orientation; }

    int Device::GetOrientation() { return orientation; }
}
