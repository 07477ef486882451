#pragma once

#include <set>
#include <string>

#include "Graphics/Material.h"

namespace Veltrane
{
    class OpenGL2GraphicsDriver;

    // The driver's material: enabling picks the program (the material's own, the
    // replacement that follows the rendering camera's render mode, or the driver's
    // default), sends it the colours and user values, binds the textures and sets
    // blending, depth, culling and alpha testing; disabling puts back what the camera
    // pass expects.
    class OpenGL2Material : public Material
    {
    public:
        void Enable(const int mode, const int shaderslot) override;
        void Disable() override;
        Asset* Copy() override;

    private:
        OpenGL2GraphicsDriver& Graphics();
        // The program of the rendering camera's render mode; null when the material's
        // own shader serves. Clears bindtextures for the modes that draw untextured.
        Shader* ReplacementShader(bool& bindtextures);
        // The slots' textures; the default shader, which draws the texture of slot 0,
        // reads white there when the slot is empty.
        void BindTextures(const Shader* shader);
        void SetRenderState();
        // Sends a user value to the program's uniform of its name when that has its type.
        void SendValue(Shader& shader, const MaterialValue& value);

        // The user values whose uniform has another type, each reported once.
        std::set<std::string> refusedvalues;
    };
}
