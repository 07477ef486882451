#pragma once

#include "Entities/Camera.h"

namespace Veltrane
{
    class Buffer;

    // The OpenGL 2 camera: its render pass sets up the projection and the GL state, lets
    // the visible entities gather their instances and draws them.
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

    private:
        // The projection of the pass, for a target of w x h pixels, with the face
        // winding and depth range that go with it.
        Mat4 SetProjection(Buffer& target, const int w, const int h);
        // The driver's and the camera's matrices, and the fixed-function ones.
        void SetMatrices(const Mat4& projection);
        void ClearTarget();
        // What 2D drawing into the target expects once the pass is over.
        void Restore2D(Buffer& target, const int w, const int h);
    };
}
