#pragma once

#include "Graphics/Buffer.h"

// The Lua table Buffer has a Clear without a mode, an overload of its own that the
// engine class lacks: it clears colour and depth.
namespace VeltraneLua
{
    void Clear(Veltrane::Buffer* buffer);
}
