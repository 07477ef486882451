#include "Graphics/OpenGL2/OpenGL2Camera.h"

#include <GL/glew.h>

#include <memory>

#include "Graphics/ActiveCamera.h"
#include "Graphics/Buffer.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL.h"

namespace Veltrane
{
    namespace
    {
        // The fixed-function matrices take the rows one after the other.
        void LoadMatrix(const GLenum mode, const Mat4& m)
        {
            const float values[16] = {m.i.x, m.i.y, m.i.z, m.i.w, m.j.x, m.j.y, m.j.z, m.j.w,
                                      m.k.x, m.k.y, m.k.z, m.k.w, m.t.x, m.t.y, m.t.z, m.t.w};
            glMatrixMode(mode);
            glLoadMatrixf(values);
        }
    }

    OpenGL2Camera::OpenGL2Camera()
    {
        range = Vec2(0.1f, 1000);
        clearmode = 3;
        clearcolor = Vec4(0, 0, 0, 0);
    }

    void OpenGL2Camera::Render()
    {
        const std::weak_ptr<const bool> alive = Life();
        CallFunction("Render", nullptr);
        if (alive.expired()) return;
        ResetStats();
        Buffer* const target = Buffer::GetCurrent();
        if (!target) return;
        const int w = target->GetWidth();
        const int h = target->GetHeight();
        aspect = static_cast<float>(w) / static_cast<float>(h);
        octreenodesvisited = polygonsdrawn = queriesissued = 0;
        glCheckError();
        if (!graphicsdriver || !graphicsdriver->currentcontext)
        {
            glCheckError();
            return;
        }
        ActiveCamera = this;
        SetMatrices(SetProjection(*target, w, h));
        UpdateFrustum();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glViewport(0, 0, w, h);
        ClearTarget();
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        DrawGrid();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glCheckError();
        DetermineVisibleEntities();
        CallHooks(CullHook);
        glDrawMode(drawmode);
        DrawBatches();
        if (debugnavigationmode)
        {
            DrawNavMeshes();
            DrawBatches();
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        DrawOcclusionQueries();
        DrawSortedObjects();
        CallHooks(RenderHook);
        ActiveCamera = nullptr;
        Restore2D(*target, w, h);
        glCheckError();
        if (editoroverlaymode && projectionmode == Orthographic) DrawEditorOverlay();
        glCheckError();
    }

    Mat4 OpenGL2Camera::SetProjection(Buffer& target, const int w, const int h)
    {
        const float n = range.x;
        const float f = range.y;
        const float q = fovtangent;
        Mat4 projection;
        if (projectionmode == Perspective)
            projection.Perspective(-n * q * aspect, n * q * aspect, -n * q, n * q, n, f);
        else if (projectionmode == Orthographic)
        {
            const double halfwidth = w / 2.0 / zoom;
            const double halfheight = h / 2.0 / zoom;
            projection.Ortho(static_cast<float>(-halfwidth), static_cast<float>(halfwidth),
                             static_cast<float>(-halfheight), static_cast<float>(halfheight), -n, -f);
        }
        // An offscreen buffer keeps its picture the other way up from a window's, and its
        // front faces turn with it.
        Mat4 flip(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
        if (projectionmode == Perspective || projectionmode == Orthographic)
        {
            if (target.iscontext)
                glFrontFace(GL_CW);
            else
            {
                flip.j.y = 1;
                glFrontFace(GL_CCW);
            }
        }
        // Nearer surfaces get the smaller window depth in either projection. Taking the
        // camera's own distances here would clamp them to [1, 1] for a near distance of
        // 1 or more, where the later of two overlapping surfaces would win.
        if (projectionmode == Perspective)
            glDepthRange(1, 0);
        else if (projectionmode == Orthographic)
            glDepthRange(0, 1);
        return projection * flip;
    }

    void OpenGL2Camera::SetMatrices(const Mat4& projection)
    {
        const Mat4 view = mat.Inverse();
        const Mat4 projectioncamera = projection * view;
        graphicsdriver->projectionmatrix = projection;
        graphicsdriver->projectioncameramatrix = projectioncamera;
        prevprojectioncameramatrix = projectioncameramatrix;
        projectioncameramatrix = projectioncamera;
        LoadMatrix(GL_PROJECTION, glprojectionmatrix);
        LoadMatrix(GL_MODELVIEW, view);
    }

    void OpenGL2Camera::ClearTarget()
    {
        GLbitfield mask = 0;
        if (clearmode & 1) mask |= GL_COLOR_BUFFER_BIT;
        if (clearmode & 2) mask |= GL_DEPTH_BUFFER_BIT;
        if (!mask) return;
        glClearColor(clearcolor.x, clearcolor.y, clearcolor.z, clearcolor.w);
        glClear(mask);
    }

    // The projection and winding are the ones the target itself sets when enabled, so 2D
    // drawing into an offscreen buffer keeps its orientation after a pass.
    void OpenGL2Camera::Restore2D(Buffer& target, const int w, const int h)
    {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glFrontFace(target.iscontext ? GL_CW : GL_CCW);
        glDepthRange(-1.0, 1.0);
        const float width = static_cast<float>(w);
        const float height = static_cast<float>(h);
        if (target.iscontext)
            graphicsdriver->projectionmatrix.Ortho(0, width, 0, height, -1, 1);
        else
            graphicsdriver->projectionmatrix.Ortho(0, width, height, 0, -1, 1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        graphicsdriver->SetShader(nullptr);
    }

    void OpenGL2Camera::DrawGrid() {}
    void OpenGL2Camera::DrawEditorOverlay() {}
    void OpenGL2Camera::DrawAABB(const AABB&, const bool) {}
    void OpenGL2Camera::SetGridSize(const float, const int) {}
    void OpenGL2Camera::DrawOcclusionQueries() {}
    void OpenGL2Camera::SetMotionBlurMode(const bool mode) { Camera::SetMotionBlurMode(mode); }
}
