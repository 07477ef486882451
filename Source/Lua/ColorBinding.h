#pragma once

#include "Entities/Entity.h"

// The colour slots that scripts name: the engine keeps them as plain constants, and
// the edit slot is left for scripts to pass as a number.
namespace VeltraneLua
{
    class Color
    {
    public:
        static constexpr int Diffuse = Veltrane::COLOR_DIFFUSE;
        static constexpr int Specular = Veltrane::COLOR_SPECULAR;
    };
}
