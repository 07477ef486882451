#pragma once

#include "Entities/Camera.h"

namespace Veltrane
{
    // The OpenGL 2 camera. Its render pass, grid, overlay and box drawing come with the
    // render pass; until then they draw nothing.
    class OpenGL2Camera : public Camera
    {
    public:
        OpenGL2Camera();

        void Render() override;
        void DrawGrid() override;
        void DrawEditorOverlay() override;
        void DrawAABB(const AABB& box, const bool wire) override;
        void SetGridSize(const float size, const int lines) override;
        void DrawOcclusionQueries() override;
        void SetMotionBlurMode(const bool mode) override;
    };
}
