#pragma once

#include "Entities/Camera.h"

namespace Veltrane
{
    class Buffer;
    class Context;
    class OpenGL2GraphicsDriver;
    class Shader;


    // The OpenGL 2 camera: its render pass sets up the projection and the GL state, lets
    // the visible entities gather their instances and draws them.
    class OpenGL2Camera : public Camera
    {
    public:
        // One tile of the grid, fine lines with every tile's first line major, and the
        // same tile with major lines only; built by the first grid drawn.
        Surface* finegridsurface = nullptr;
        Surface* majorgridsurface = nullptr;

        OpenGL2Camera();
        ~OpenGL2Camera() override;

        void Render() override;
        void DrawGrid() override;
        void DrawEditorOverlay() override;
        void DrawAABB(const AABB& box, const bool wire) override;
        void SetGridSize(const float size, const int lines) override;
        void DrawOcclusionQueries() override;
        void SetMotionBlurMode(const bool mode) override;

    private:
        OpenGL2GraphicsDriver& Graphics();
        Surface* BuildGridTile(const Vec4& first, const Vec4& rest);
        void DeleteGridTiles();
        // Tiles of the grid in the view plane through the world origin, clipped to the
        // world's box, then its border and axes. `v` is the camera's place on its own
        // right and up axes.
        void DrawOrthographicGrid(const Vec3& v, const int width, const int height);
        void DrawGridBorder(Shader& shader, const Vec3& v, const int width, const int height, const float s);
        // A line between two points of the view plane, in world space clamped to the
        // world's box.
        void DrawGridLine(Shader& shader, const Vec4& color, const Vec3& a, const Vec3& b, const float s);
        // Tiles on the ground plane around the camera, as far as its height lets it see.
        void DrawPerspectiveGrid();
        void DrawOverlayCrosses(Shader& shader);
        void DrawOverlayPoints(Shader& shader);
        void ClearOverlay();
        // The projection of the pass, for a target of w x h pixels, with the face
        // winding and depth range that go with it.
        Mat4 SetProjection(Buffer& target, const int w, const int h);
        // The driver's and the camera's matrices, and the fixed-function ones; the
        // previous frame's matrix moves on once a pass.
        void SetMatrices(const Mat4& projection);
        void LoadMatrices(const Mat4& projection);
        // After the scripts of the visibility walk: the pass's target, context and
        // state again, or false when the camera, the target or its context is gone (the
        // target, still there, then set back for 2D drawing).
        bool Resume(Buffer& target, Context& context, const int w, const int h);
        // Forgets what the pass gathered, undrawn.
        void DropQueued();
        void ClearTarget();
        // What 2D drawing into the target expects once the pass is over.
        void Restore2D(Buffer& target, const int w, const int h);
    };
}
