#pragma once

#include <string>

namespace Veltrane
{
    // Any pending OpenGL error ends the process ("Error: OpenGL error " and its name).
    void glCheckError();
    std::string glErrorName(const int code);
    int glGetInteger(const unsigned int name);
    // The texture units the GPU offers to shaders as a whole, asked once: the units
    // glActiveTexture takes and a sampler may read from.
    int glTextureUnits();
    // The glClear bits of a render target's clear mask: 1 depth, 2 colour.
    unsigned int glClearBits(const int mask);
    // The polygon mode of a camera's or material's draw mode: 1 points, 2 lines, 4
    // filled; any other mode keeps the one set before.
    void glDrawMode(const int mode);
}
