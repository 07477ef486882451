/*
 * Renders one camera pass into whatever buffer is current. Render sets the projection and
 * fixed-function matrices, clears the target and draws the editor grid with depth writes off. It
 * then gathers the visible entities and draws batches, navigation meshes, occlusion-query boxes,
 * sorted objects and hooks before handing the target back for 2D drawing. Scripts run during the
 * pass may end the camera, target or context, so Render keeps all three, and Resume rebuilds the
 * GL state whenever the visibility walk changed the interpreter's call count. The grid repeats two
 * cached line tiles per camera under a per-tile matrix, plus one two-vertex line surface held by
 * the driver for the orthographic border and axes.
 */
#include "Graphics/OpenGL2/OpenGL2Camera.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Geometry/Surface.h"
#include "Graphics/ActiveCamera.h"
#include "Graphics/Batch.h"
#include "Graphics/Buffer.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/OcclusionQuery.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/Shader.h"
#include "Math/Math.h"
#include "Script/Interpreter.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // The three grid colours are copied into gridcolors at each DrawGrid: index 0 for the
        // axes, 1 for major lines and the world border, 2 for fine lines; White is the neutral
        // tint for shaders and box instances.
        const Vec4 White(1, 1, 1, 1);
        const Vec4 AxisColor(1, 1, 1, 1);
        const Vec4 MajorColor(0.4f, 0.4f, 0.4f, 0.4f);
        const Vec4 FineColor(0.3f, 0.3f, 0.3f, 0.3f);
        // Cells smaller than this many pixels are not drawn.
        const float SmallestCell = 8;

        // Switches the first count user clip planes together; the orthographic grid turns six on
        // and off, the perspective grid only turns off planes 0 to 3.
        void SetClipPlanes(const int count, const bool enable)
        {
            for (int plane = 0; plane < count; ++plane)
            {
                if (enable) glEnable(GL_CLIP_PLANE0 + plane);
                else glDisable(GL_CLIP_PLANE0 + plane);
            }
        }

        // The six faces of the world's cube of half size s, in world space: the current
        // model-view matrix carries them to where the grid shader clips.
        void EnableWorldClipPlanes(const double s)
        {
            // A GL clip plane keeps points where a*x + b*y + c*z + d >= 0, so {-1,0,0,s} keeps x
            // <= s and {1,0,0,s} keeps x >= -s; with s = 50 the grid stays within -50..50 on every
            // axis.
            const double planes[6][4] = {{-1, 0, 0, s}, {1, 0, 0, s}, {0, -1, 0, s},
                                         {0, 1, 0, s},  {0, 0, -1, s}, {0, 0, 1, s}};
            for (int plane = 0; plane < 6; ++plane) glClipPlane(GL_CLIP_PLANE0 + plane, planes[plane]);
            SetClipPlanes(6, true);
        }

        // Grid lines show from either side and are not blended; each caller sets the depth test
        // and depth mask itself.
        void DrawGridState()
        {
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
        }

        void SetRowsW(Mat4& m, const float w) { m.i.w = m.j.w = m.k.w = m.t.w = w; }

        // Every tile (a, b) of the range: its corner N tiles along the matrix's rows i
        // and j, which carry the cell size.
        void DrawGridTiles(Shader& shader, Surface& surface, Mat4 m, const int lines, const int a0, const double a1,
                           const int b0, const double b1)
        {
            // The upper bounds are doubles compared exclusively, so a1 = 3.0 visits a0 to 2.
            for (int a = a0; a < a1; ++a)
            {
                for (int b = b0; b < b1; ++b)
                {
                    const float x = static_cast<float>(a * lines);
                    const float y = static_cast<float>(b * lines);
                    m.t = Vec4(m.i.x * x + m.j.x * y, m.i.y * x + m.j.y * y, m.i.z * x + m.j.z * y, 1);
                    SetRowsW(m, 1);
                    shader.SetMat4("entitymatrix", m);
                    surface.Draw();
                }
            }
        }

        // The unit cube scaled to the box and moved to its centre.
        Mat4 BoxMatrix(const AABB& box)
        {
            // The box is axis-aligned, so its size sits on the diagonal and no rotation is
            // written.
            Mat4 m;
            m.i.x = box.size.x;
            m.j.y = box.size.y;
            m.k.z = box.size.z;
            m.t = Vec4(box.center.x, box.center.y, box.center.z, 1);
            return m;
        }

        // Leaves the shader enabled; callers then enable the tile surface and set entitymatrix for
        // each tile.
        void StartGridShader(Shader& shader)
        {
            shader.Enable();
            shader.SetVec4("Color", White);
            shader.SetVec4("materialcolordiffuse", White);
        }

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
        // Near 0.1 and far 1000 become n and f in SetProjection; clearmode 3 sets both bits
        // ClearTarget tests, so colour and depth are cleared to transparent black by default.
        range = Vec2(0.1f, 1000);
        clearmode = 3;
        clearcolor = Vec4(0, 0, 0, 0);
    }

    // Only the two grid tiles belong to the camera; the driver's shared line surface is left in
    // place.
    OpenGL2Camera::~OpenGL2Camera() { DeleteGridTiles(); }

    // Callers rely on graphicsdriver being set and being the OpenGL 2 driver; the cast checks
    // neither.
    OpenGL2GraphicsDriver& OpenGL2Camera::Graphics() { return *static_cast<OpenGL2GraphicsDriver*>(graphicsdriver); }

    // The pass keeps the camera, its target and its context, and every entity it drew,
    // while the scripts it calls run: a script may release any of them, or make, enable
    // and release contexts of its own. The pass then goes on drawing into its own target,
    // or stops drawing when the target, its context or the camera is gone. A window's
    // size comes with the window's pending events, whose scripts run there too.
    void OpenGL2Camera::Render()
    {
        // The keep is taken before the script callback, so a script that releases the camera
        // cannot end it mid-pass; Released then decides whether to go on.
        const Keep keep(this);
        CallFunction("Render", nullptr);
        if (Released()) return;
        ResetStats();
        // The pass draws into whatever buffer is current at its start; with none, nothing is
        // drawn.
        Buffer* const target = Buffer::GetCurrent();
        if (!target) return;
        const Keep targetkeep(target);
        int w = 0;
        int h = 0;
        // ReadSize may run window events, so the camera and the current buffer are checked again;
        // a script that switched to another target ends the pass.
        if (!target->ReadSize(w, h) || Released() || Buffer::GetCurrent() != target) return;
        aspect = static_cast<float>(w) / static_cast<float>(h);
        octreenodesvisited = polygonsdrawn = queriesissued = 0;
        glCheckError();
        if (!graphicsdriver || !graphicsdriver->currentcontext)
        {
            glCheckError();
            return;
        }
        // Kept so that Resume can still compare against and re-enable this context after scripts
        // have run.
        Context* const context = graphicsdriver->currentcontext;
        const Keep contextkeep(context);
        // Whatever way the pass ends, no batch stays queued with it, and its keeps end
        // after that.
        const struct PassEnd
        {
            OpenGL2Camera& camera;
            // Declared after the keeps, so as a local it is destroyed first on every return below,
            // including the failed Resume.
            ~PassEnd()
            {
                camera.batches.Drop();
                camera.drawn.Clear();
            }
        } passend{*this};
        // ActiveCamera names this camera only while entities are gathered and drawn; both the
        // failed Resume and the normal end reset it to null.
        ActiveCamera = this;
        // SetMatrices moves the previous frame's matrix aside; Resume uses LoadMatrices instead,
        // so it moves once per pass.
        SetMatrices(SetProjection(*target, w, h));
        UpdateFrustum();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glViewport(0, 0, w, h);
        ClearTarget();
        // With depth test and writes off, the grid never hides entities drawn after it; DrawGrid
        // turns them back on only when a grid is drawn, hence the explicit enable below.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        DrawGrid();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glCheckError();
        // Only when a script call during the visibility walk changes Interpreter::calls is the GL
        // state taken as disturbed and rebuilt by Resume.
        const unsigned int calls = Interpreter::calls;
        DetermineVisibleEntities();
        if (Interpreter::calls != calls && !Resume(*target, *context, w, h))
        {
            // Batches, sorted objects, queries and overlay points are forgotten undrawn, so none
            // carry over into a later pass.
            DropQueued();
            ActiveCamera = nullptr;
            return;
        }
        CallHooks(CullHook);
        glDrawMode(drawmode);
        DrawBatches();
        // The second DrawBatches draws what DrawNavMeshes queued.
        if (debugnavigationmode)
        {
            DrawNavMeshes();
            DrawBatches();
        }
        // Undoes any wireframe mode glDrawMode set, so queries and sorted objects are drawn
        // filled.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        DrawOcclusionQueries();
        DrawSortedObjects();
        CallHooks(RenderHook);
        ActiveCamera = nullptr;
        Restore2D(*target, w, h);
        glCheckError();
        // The overlay is drawn after Restore2D, with depth off and the target's 2D projection in
        // place.
        if (editoroverlaymode && projectionmode == Orthographic) DrawEditorOverlay();
        glCheckError();
    }

    bool OpenGL2Camera::Resume(Buffer& target, Context& context, const int w, const int h)
    {
        // Checked again after enabling, since either enable may run window events.
        const auto gone = [&]() { return target.Released() || context.Released(); };
        if (gone()) return false;
        // Enabling a context also makes it the current buffer, so an offscreen target is then
        // re-enabled by the next check.
        if (graphicsdriver->currentcontext != &context) context.Enable();
        if (graphicsdriver->currentbuffer != &target) target.Enable();
        // Enabling asks a window for its size, and its events may end either.
        if (gone()) return false;
        // Without its camera the pass draws nothing more, but leaves its target as 2D
        // drawing expects it.
        if (Released())
        {
            Restore2D(target, w, h);
            return false;
        }
        ActiveCamera = this;
        // Any shader left current by a script is forgotten before the batches draw.
        graphicsdriver->SetShader(nullptr);
        // LoadMatrices rather than SetMatrices keeps the previous-frame matrix that was moved at
        // the start of the pass.
        LoadMatrices(SetProjection(target, w, h));
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glViewport(0, 0, w, h);
        return true;
    }

    void OpenGL2Camera::DropQueued()
    {
        batches.Drop();
        sortedobjects.clear();
        pendingqueries.clear();
        ClearOverlay();
    }

    Mat4 OpenGL2Camera::SetProjection(Buffer& target, const int w, const int h)
    {
        // With range (0.1, 1000), fovtangent 1 and aspect 1.5, the near rectangle spans x
        // -0.15..0.15 and y -0.1..0.1.
        const float n = range.x;
        const float f = range.y;
        const float q = fovtangent;
        Mat4 projection;
        if (projectionmode == Perspective)
            projection.Perspective(-n * q * aspect, n * q * aspect, -n * q, n * q, n, f);
        else if (projectionmode == Orthographic)
        {
            // The extent is pixels over zoom: 800 pixels at zoom 2 gives x from -200 to 200.
            const double halfwidth = w / 2.0 / zoom;
            const double halfheight = h / 2.0 / zoom;
            projection.Ortho(static_cast<float>(-halfwidth), static_cast<float>(halfwidth),
                             static_cast<float>(-halfheight), static_cast<float>(halfheight), -n, -f);
        }
        // An offscreen buffer keeps its picture the other way up from a window's, and its
        // front faces turn with it.
        Mat4 flip(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
        // In any other mode the projection stays a default Mat4 and the winding and depth range
        // are left as they were.
        if (projectionmode == Perspective || projectionmode == Orthographic)
        {
            // Negating y mirrors the picture, which reverses the apparent winding, so a window
            // gets GL_CW with y negated and an offscreen buffer GL_CCW with y kept.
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
        prevprojectioncameramatrix = projectioncameramatrix;
        LoadMatrices(projection);
    }

    void OpenGL2Camera::LoadMatrices(const Mat4& projection)
    {
        // The view is the inverse of the camera's world matrix; projectioncamera takes world space
        // to clip space and is stored on both the driver and the camera.
        const Mat4 view = mat.Inverse();
        const Mat4 projectioncamera = projection * view;
        graphicsdriver->projectionmatrix = projection;
        graphicsdriver->projectioncameramatrix = projectioncamera;
        projectioncameramatrix = projectioncamera;
        LoadMatrix(GL_PROJECTION, glprojectionmatrix);
        LoadMatrix(GL_MODELVIEW, view);
    }

    void OpenGL2Camera::ClearTarget()
    {
        GLbitfield mask = 0;
        // Bit 1 clears colour and bit 2 depth: clearmode 3 clears both, 0 skips glClear entirely.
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
        // The same depth range the context sets on Enable.
        glDepthRange(-1.0, 1.0);
        const float width = static_cast<float>(w);
        const float height = static_cast<float>(h);
        // A window gets y rising from the bottom row and an offscreen buffer y falling from the
        // top row, matching the way each stores its picture.
        if (target.iscontext)
            graphicsdriver->projectionmatrix.Ortho(0, width, 0, height, -1, 1);
        else
            graphicsdriver->projectionmatrix.Ortho(0, width, height, 0, -1, 1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        graphicsdriver->SetShader(nullptr);
    }

    void OpenGL2Camera::SetMotionBlurMode(const bool mode) { Camera::SetMotionBlurMode(mode); }

    // Not listed with the camera: a box per call would queue an empty batch for the pass.
    void OpenGL2Camera::DrawAABB(const AABB& box, const bool wire)
    {
        // A camera without the box surface, or one whose surface has no batch, draws nothing; the
        // box is queued as a white instance.
        Surface* const surface = wire ? wireboxsurface : boxsurface;
        if (surface && surface->batch) surface->batch->DrawInstance(this, BoxMatrix(box), White, this);
    }

    // Without its shader no query is issued this frame; each keeps its last count.
    void OpenGL2Camera::DrawOcclusionQueries()
    {
        Shader* const shader = graphicsdriver->GetShader(GraphicsDriver::SHADER_OCCLUSION_QUERY);
        if (!shader || !boxsurface)
        {
            queriesissued = 0;
            pendingqueries.clear();
            return;
        }
        // Colour and depth writes are off, so the boxes only count samples and leave the picture
        // unchanged; the polygon offset shifts their depth slightly so that faces lying on visible
        // geometry are not lost at equal depth.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -1.0f);
        boxsurface->Enable(0);
        shader->Enable();
        for (OcclusionQuery* const query : pendingqueries)
        {
            shader->SetMat4("entitymatrix", BoxMatrix(query->box));
            query->Begin();
            boxsurface->Draw();
            query->End();
        }
        // queriesissued counts the boxes drawn this frame; the list is emptied so that each
        // gathered query is issued once.
        queriesissued = static_cast<int>(pendingqueries.size());
        pendingqueries.clear();
        shader->Disable();
        boxsurface->Disable();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
    }

    void OpenGL2Camera::SetGridSize(const float size, const int lines)
    {
        // Only a new line count rebuilds the tiles, since it is baked into their vertices; a new
        // cell size only changes the tile matrix.
        gridsize = size;
        if (lines == gridlines) return;
        gridlines = lines;
        DeleteGridTiles();
    }

    void OpenGL2Camera::DeleteGridTiles()
    {
        delete finegridsurface;
        delete majorgridsurface;
        finegridsurface = majorgridsurface = nullptr;
    }

    Surface* OpenGL2Camera::BuildGridTile(const Vec4& first, const Vec4& rest)
    {
        Surface* const surface = graphicsdriver->CreateSurface();
        surface->primitivetype = Surface::Lines;
        const float n = static_cast<float>(gridlines);
        for (const bool across : {false, true})
        {
            for (int line = 0; line < gridlines; ++line)
            {
                const Vec4& color = line == 0 ? first : rest;
                const float i = static_cast<float>(line);
                const int start = across ? surface->AddVertex(0, i, 0) : surface->AddVertex(i, 0, 0);
                const int end = across ? surface->AddVertex(n, i, 0) : surface->AddVertex(i, n, 0);
                surface->SetVertexColor(start, color);
                surface->SetVertexColor(end, color);
                surface->AddIndice(end);
                surface->AddIndice(start);
            }
        }
        surface->Lock();
        return surface;
    }

    void OpenGL2Camera::DrawGrid()
    {
        Buffer* const target = Buffer::GetCurrent();
        if (!target) return;
        gridcolors[0] = AxisColor;
        gridcolors[1] = MajorColor;
        gridcolors[2] = FineColor;
        // Lighting is off while the grid draws and restored afterwards, whether or not a grid is
        // drawn.
        const int savedlightingmode = lightingmode;
        lightingmode = 0;
        const Vec3 v = -TFormPoint(Vec3(0, 0, 0), nullptr, this);
        if (gridmode)
        {
            // Both tiles are built together on first use and given the same material.
            if (!finegridsurface)
            {
                finegridsurface = BuildGridTile(gridcolors[1], gridcolors[2]);
                majorgridsurface = BuildGridTile(gridcolors[1], gridcolors[1]);
                Material* const material = Material::Create();
                finegridsurface->SetMaterial(material);
                majorgridsurface->SetMaterial(material);
                if (material) material->Release();
            }
            if (projectionmode == Orthographic) DrawOrthographicGrid(v, target->GetWidth(), target->GetHeight());
            else DrawPerspectiveGrid();
            glEnable(GL_CULL_FACE);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
        }
        lightingmode = savedlightingmode;
    }

    void OpenGL2Camera::DrawOrthographicGrid(const Vec3& v, const int width, const int height)
    {
        // The world's x extent sets the clip cube on all three axes; with no world, s is 0.
        const float s = world ? world->aabb.size.x * 0.5f : 0;
        EnableWorldClipPlanes(s);
        Shader* const shader = graphicsdriver->GetShader(GraphicsDriver::GridShader);
        const float n = static_cast<float>(gridlines);
        // Nothing is tiled when a whole tile of n cells would be smaller than SmallestCell:
        // gridsize 1, 10 lines and zoom 0.5 make a 5-pixel tile, which is skipped.
        if (shader && gridsize * zoom * n >= SmallestCell)
        {
            // When single cells fall under 8 pixels but tiles do not, the major-only tile is drawn
            // with its cell scaled by n: gridsize 1, 10 lines and zoom 2 give 2-pixel cells, so g
            // is 10 and its lines fall on the fine tile's major lines.
            const bool majoronly = gridsize * zoom < SmallestCell;
            glDisable(GL_DEPTH_TEST);
            glDepthMask(GL_FALSE);
            DrawGridState();
            const double g = majoronly ? gridsize * n : gridsize;
            const float cell = static_cast<float>(g);
            // The tile's axes are the camera's own, each scaled by the cell size, so the grid
            // faces the view.
            Mat4 m = mat;
            SetRowsW(m, 1);
            m.i = m.i * cell;
            m.j = m.j * cell;
            m.k = m.k * cell;
            StartGridShader(*shader);
            Surface* const surface = majoronly ? majorgridsurface : finegridsurface;
            surface->Enable(0);
            const double halfwidth = width / static_cast<double>(zoom) / 2;
            const double halfheight = height / static_cast<double>(zoom) / 2;
            // The visible span becomes tile indices, one tile per n*g units: with v.x 0, halfwidth
            // 200, n 10 and g 1, x0 is -20 and x1 is 20, so tiles -20 to 19 are drawn.
            const int x0 = static_cast<int>(std::floor(((v.x - halfwidth) / n) / g) * g);
            const int x1 = static_cast<int>(std::ceil(((v.x + halfwidth) / n) / g) * g);
            const int y0 = static_cast<int>(std::floor(((v.y - halfheight) / n) / g) * g);
            const int y1 = static_cast<int>(std::ceil(((v.y + halfheight) / n) / g) * g);
            DrawGridTiles(*shader, *surface, m, gridlines, static_cast<int>(x0 / g), x1 / g, static_cast<int>(y0 / g),
                          y1 / g);
            surface->Disable();
        }
        // The clip planes go off before the border, whose ends DrawGridLine clamps to the box
        // instead.
        SetClipPlanes(6, false);
        OpenGL2GraphicsDriver& graphics = Graphics();
        // Made once for the driver and shared by every camera; each line only moves its two
        // vertices.
        if (!graphics.gridlinesurface)
        {
            Surface* const line = graphicsdriver->CreateSurface();
            line->primitivetype = Surface::Lines;
            line->AddVertex(0, 0, 0);
            line->AddVertex(1, 0, 0);
            line->AddIndice(0);
            line->AddIndice(1);
            graphics.gridlinesurface = line;
        }
        if (shader) DrawGridBorder(*shader, v, width, height, s);
    }

    // The lines lie in the tiles' plane, through the world origin: at the camera's own
    // depth the near plane would cut them away.
    void OpenGL2Camera::DrawGridBorder(Shader& shader, const Vec3& v, const int width, const int height, const float s)
    {
        shader.Enable();
        // The view size in world units: 800 pixels at zoom 2 is 400 wide, so the border lines run
        // from -200 to 200.
        const float w = width / zoom;
        const float h = height / zoom;
        const float z = -v.z;
        const Vec4& border = gridcolors[1];
        // The border sits at ±s in world terms, shifted by -v because the points are given on the
        // camera's axes; the clamp trims each line to the box.
        DrawGridLine(shader, border, Vec3(s - v.x, -h / 2, z), Vec3(s - v.x, h / 2, z), s);
        DrawGridLine(shader, border, Vec3(-s - v.x, -h / 2, z), Vec3(-s - v.x, h / 2, z), s);
        DrawGridLine(shader, border, Vec3(-w / 2, s - v.y, z), Vec3(w / 2, s - v.y, z), s);
        DrawGridLine(shader, border, Vec3(-w / 2, -s - v.y, z), Vec3(w / 2, -s - v.y, z), s);
        const Vec4& axis = gridcolors[0];
        // The axes span twice the view, so they reach every edge before they are clamped.
        DrawGridLine(shader, axis, Vec3(-w, -v.y, z), Vec3(w, -v.y, z), s);
        DrawGridLine(shader, axis, Vec3(-v.x, -h, z), Vec3(-v.x, h, z), s);
    }

    void OpenGL2Camera::DrawGridLine(Shader& shader, const Vec4& color, const Vec3& a, const Vec3& b, const float s)
    {
        Surface* const line = Graphics().gridlinesurface;
        const auto clamped = [&](const Vec3& p) {
            // From this camera's space to world space, then clamped per axis: with s = 50, a point
            // at x 80 lands on the border at 50.
            const Vec3 world = TFormPoint(p, this, nullptr);
            return Vec3(Math::Clamp(world.x, -s, s), Math::Clamp(world.y, -s, s), Math::Clamp(world.z, -s, s));
        };
        line->SetVertexPosition(0, clamped(a));
        line->SetVertexPosition(1, clamped(b));
        shader.SetVec4("Color", White);
        shader.SetVec4("materialcolordiffuse", color);
        Mat4 m;
        // The line's positions are already in world space, so entitymatrix adds no offset.
        m.i.w = m.j.w = m.k.w = 1;
        shader.SetMat4("entitymatrix", m);
        line->Enable(0);
        line->Draw();
        line->Disable();
    }

    void OpenGL2Camera::DrawPerspectiveGrid()
    {
        const float n = static_cast<float>(gridlines);
        // e is the reach around the camera, twice its height and at least 10: at height 30 the
        // grid covers 60 units each way.
        const float e = Math::Max(2 * mat.t.y, 10.0f);
        // Fine cells are dropped under 1% of e: at e = 60, a gridsize of 0.5 uses the major tile
        // with a cell of 0.5 times n.
        const bool majoronly = e * 0.01f > gridsize;
        Shader* const shader = graphicsdriver->GetShader(GraphicsDriver::GridShader);
        // Below 2% of e over the line count nothing is drawn: gridsize 0.1 with 10 lines at e = 60
        // is under 0.12.
        if (gridsize > e * 0.02f / n && shader)
        {
            const double g = majoronly ? gridsize * n : gridsize;
            const Vec3 c = GetPosition(true);
            // Tile indices around the camera's world x and z: c.x 0, e 60, n 10 and g 1 give x0 -6
            // and x1 6, so tiles -6 to 5.
            const int x0 = static_cast<int>(std::floor(((c.x - e) / n) / g));
            const int x1 = static_cast<int>(std::ceil(((c.x + e) / n) / g));
            const int z0 = static_cast<int>(std::floor(((c.z - e) / n) / g));
            const int z1 = static_cast<int>(std::ceil(((c.z + e) / n) / g));
            Surface* const surface = majoronly ? majorgridsurface : finegridsurface;
            surface->Enable(0);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            DrawGridState();
            // The tile's own y runs along world z: the grid lies on the ground.
            const float cell = static_cast<float>(g);
            Mat4 m(Vec4(cell, 0, 0, 1), Vec4(0, 0, cell, 1), Vec4(0, -cell, 0, 1), Vec4(0, 0, 0, 1));
            StartGridShader(*shader);
            DrawGridTiles(*shader, *surface, m, gridlines, x0, x1, z0, z1);
            surface->Disable();
        }
        SetClipPlanes(4, false);
    }

    void OpenGL2Camera::DrawEditorOverlay()
    {
        Shader* const shader = graphicsdriver->GetShader(GraphicsDriver::SHADER_DRAW_PRIMITIVE);
        if (shader)
        {
            shader->Enable();
            shader->SetVec2("offset", Vec2(0, 0));
            shader->SetVec2("offset", Vec2(0.5f, 0.5f));
            shader->SetMat4("drawmatrix", Mat4());
            DrawOverlayCrosses(*shader);
            DrawOverlayPoints(*shader);
            // Forgotten as well as switched off: 2D drawing after the pass picks its own
            // shader only while none is current.
            graphicsdriver->SetShader(nullptr);
            glPointSize(1.0f);
        }
        // The overlay lists are emptied even without the shader, so points never pile up across
        // passes.
        ClearOverlay();
    }

    void OpenGL2Camera::ClearOverlay()
    {
        // Entry 0 of each pair is drawn white and entry 1 red.
        for (int k = 0; k < 2; ++k)
        {
            overlaycenters[k].clear();
            overlayvertices[k].clear();
        }
    }

    void OpenGL2Camera::DrawOverlayCrosses(Shader& shader)
    {
        Surface* const line = Graphics().linesurface;
        line->Enable(0);
        for (int k = 0; k < 2; ++k)
        {
            shader.SetVec4("drawcolor", k == 0 ? Vec4(1, 1, 1, 1) : Vec4(1, 0, 0, 1));
            for (const Vec2& p : overlaycenters[k])
            {
                // A centre at (10.6, 4.2) rounds to (11, 4), giving the strokes (9,2)-(14,7) and
                // (9,6)-(14,1).
                const float x = static_cast<float>(static_cast<int>(Math::Round(p.x)));
                const float y = static_cast<float>(static_cast<int>(Math::Round(p.y)));
                // The drawing shader's corner array has four entries; a line uses two.
                const float strokes[2][8] = {{x - 2, y - 2, x + 3, y + 3}, {x - 2, y + 2, x + 3, y - 3}};
                for (const auto& stroke : strokes)
                {
                    shader.SetVec2("position", stroke, 4);
                    line->Draw();
                }
            }
        }
        line->Disable();
    }

    void OpenGL2Camera::DrawOverlayPoints(Shader& shader)
    {
        glPointSize(3.0f);
        // All corners are zero, so each point's place comes only from the drawmatrix translation.
        const float origin[8] = {};
        shader.SetVec2("position", origin, 4);
        Surface* const point = Graphics().pointsurface;
        point->Enable(0);
        Mat4 m;
        for (int k = 0; k < 2; ++k)
        {
            shader.SetVec4("drawcolor", k == 0 ? Vec4(1, 1, 1, 1) : Vec4(1, 0, 0, 1));
            for (const Vec3& p : overlayvertices[k])
            {
                // Only x and y are used; each is rounded and then shifted by the same 0.375, so
                // every 3-pixel point keeps the same offset from its whole-pixel position.
                m.t.x = Math::Round(p.x) - 0.375f;
                m.t.y = Math::Round(p.y) + 0.375f;
                shader.SetMat4("drawmatrix", m);
                point->Draw();
            }
        }
        point->Disable();
    }
}
