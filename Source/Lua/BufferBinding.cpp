/*
 * Forwards the Lua Clear without a mode, clearing colour and depth.
 */
#include "Lua/BufferBinding.h"

namespace VeltraneLua
{
    void Clear(Veltrane::Buffer* const buffer)
    {
        constexpr int colourAndDepth = 3;
        buffer->Clear(colourAndDepth);
    }
}
