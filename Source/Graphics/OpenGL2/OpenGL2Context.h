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
        // The viewport and 2D projection of the window's client size now, when that
        // changed since they were set: a window resized by a script or its user draws over
        // all of itself from the next draw on.
        void FitView();

    private:
        // The size the viewport and projection were set for.
        int viewwidth = -1;
        int viewheight = -1;

        void SetView(const int width, const int height);
    };
}
