#pragma once

#include "Graphics/Context.h"

namespace Veltrane
{
    // A window's context on the one shared OpenGL context: enabling it makes the window
    // the drawable and sets the 2D state.
    class OpenGL2Context : public Context
    {
    public:
        explicit OpenGL2Context(Window* window);

        void GetPixels(char* data, const int component) override;
        void Clear(const int mask) override;
        void Enable() override;
        int GetWidth() override;
        int GetHeight() override;
        // A window has no colour textures.
        Texture* GetColorTexture(const int index = 0) override;
        void Sync(const bool sync = true) override;
        void SetAntialias(const bool mode) override;
    };
}
