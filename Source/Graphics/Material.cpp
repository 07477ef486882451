#include "Graphics/Material.h"

namespace Veltrane
{
    void Material::Enable(int, int) {}

    bool Material::GetShadowMode() { return castshadows; }

    // The material file has no reader yet: a material is only ever made empty.
    bool Material::Reload(int) { return false; }

    void Material::Reset() {}

    std::string Material::GetClassName() { return "Material"; }
}
