#pragma once

#include <string>

namespace Veltrane
{
    // Any pending OpenGL error ends the process ("Error: OpenGL error " and its name).
    void glCheckError();
    std::string glErrorName(const int code);
    int glGetInteger(const unsigned int name);
}
