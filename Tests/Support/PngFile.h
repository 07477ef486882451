#pragma once

// Tests save their pictures the way the program saves its screenshot.
#include "../../Program/PngFile.h"

namespace VeltraneTest
{
    using Veltrane::WritePng;
}
