/*
 * Gives the uniform class its class name.
 */
#include "Graphics/Uniform.h"

namespace Veltrane
{
    std::string Uniform::GetClassName() { return "Uniform"; }
}
