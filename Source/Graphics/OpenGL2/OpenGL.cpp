/*
 * Small OpenGL helpers: reading and naming errors, querying integers, and turning the engine's
 * clear masks and draw modes into GL calls.
 */
#include "Graphics/OpenGL2/OpenGL.h"

#include <GL/glew.h>

#include "Foundation/Debug.h"

namespace Veltrane
{
    void glCheckError()
    {
        const GLenum code = glGetError();
        // Only the code glGetError returns is read and reported; any other pending codes stay for
        // later checks.
        if (code != GL_NO_ERROR) Debug::Error("Error: OpenGL error " + glErrorName(static_cast<int>(code)));
    }

    std::string glErrorName(const int code)
    {
        switch (code)
        {
        // No error gives an empty name.
        case 0: return "";
        case 0x500: return "GL_INVALID_ENUM";
        case 0x501: return "GL_INVALID_VALUE";
        case 0x502: return "GL_INVALID_OPERATION";
        case 0x503: return "GL_STACK_OVERFLOW";
        case 0x504: return "GL_STACK_UNDERFLOW";
        case 0x505: return "GL_OUT_OF_MEMORY";
        case 0x506: return "GL_INVALID_FRAMEBUFFER_OPERATION_EXT";
        // Codes not listed come back with their decimal value, e.g. 42 gives "Unknown OpenGL
        // Error: 42".
        default: return "Unknown OpenGL Error: " + std::to_string(code);
        }
    }

    int glGetInteger(const unsigned int name)
    {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    int glTextureUnits()
    {
        // The function-local static queries only on the first call, which needs a current GL
        // context then; later calls return that count unchanged.
        static const int units = glGetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
        return units;
    }

    unsigned int glClearBits(const int mask)
    {
        GLbitfield bits = 0;
        // Mask 3 sets both bits; mask 0 gives no bits, so glClear clears nothing.
        if (mask & 1) bits |= GL_DEPTH_BUFFER_BIT;
        if (mask & 2) bits |= GL_COLOR_BUFFER_BIT;
        return bits;
    }

    void glDrawMode(const int mode)
    {
        switch (mode)
        {
        case 1: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case 2: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        case 4: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
        default: break;
        }
    }
}
