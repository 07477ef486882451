#pragma once

#include <string>

namespace Veltrane
{
    // Any pending OpenGL error ends the process ("Error: OpenGL error " and its name).
    void glCheckError();
    std::string glErrorName(const int code);
    int glGetInteger(const unsigned int name);
    // The glClear bits of a render target's clear mask: 1 depth, 2 colour.
    unsigned int glClearBits(const int mask);
}
