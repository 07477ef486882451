#include "Graphics/OpenGL2/OpenGL2Material.h"

namespace Veltrane
{
    void OpenGL2Material::Enable(int, int) {}

    void OpenGL2Material::Disable() {}

    Asset* OpenGL2Material::Copy()
    {
        OpenGL2Material* const copy = new OpenGL2Material;
        copy->driver = driver;
        copy->castshadows = castshadows;
        return copy;
    }
}
