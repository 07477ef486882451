#include "Graphics/OpenGL2/OpenGL2Camera.h"

namespace Veltrane
{
    OpenGL2Camera::OpenGL2Camera()
    {
        range = Vec2(0.1f, 1000);
        clearmode = 3;
        clearcolor = Vec4(0, 0, 0, 0);
    }

    void OpenGL2Camera::Render() {}
    void OpenGL2Camera::DrawGrid() {}
    void OpenGL2Camera::DrawEditorOverlay() {}
    void OpenGL2Camera::DrawAABB(const AABB&, const bool) {}
    void OpenGL2Camera::SetGridSize(const float, const int) {}
    void OpenGL2Camera::DrawOcclusionQueries() {}
    void OpenGL2Camera::SetMotionBlurMode(const bool mode) { Camera::SetMotionBlurMode(mode); }
}
