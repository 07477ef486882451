#pragma once

#include "Graphics/Material.h"

namespace Veltrane
{
    // The driver's material. Until materials carry render state and shaders, enabling
    // and disabling one changes nothing.
    class OpenGL2Material : public Material
    {
    public:
        void Enable(const int mode, const int shaderslot) override;
        void Disable() override;
        Asset* Copy() override;
    };
}
