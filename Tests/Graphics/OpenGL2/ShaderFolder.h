#pragma once

#include <filesystem>
#include <string>

#include "Support/TempFolder.h"

namespace VeltraneTest
{
    // A game folder holding the built-in shader files as a game carries them, made the
    // working folder while it lives, since the engine finds those files relative to it.
    class ShaderFolder : public TempFolder
    {
    public:
        explicit ShaderFolder(const bool withbuiltins = true) : TempFolder("veltrane-shaders"), working(path)
        {
            if (withbuiltins)
                std::filesystem::copy(VELTRANE_SAMPLE_SHADERS, *this / "Shaders", std::filesystem::copy_options::recursive);
        }

    private:
        WorkingFolder working;
    };
}
