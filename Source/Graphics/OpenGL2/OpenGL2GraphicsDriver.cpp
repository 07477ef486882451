/*
 * Implements the OpenGL 2.1 / GLSL 1.20 graphics back end. Starting up probes the versions through
 * a hidden window, keeps a background context in a second hidden window, reads the extension list
 * and builds the three small surfaces that all 2D drawing shares. Context switching remembers
 * which context to resume after offscreen work in the background context. Each 2D draw picks a
 * shader, either the current one or a built-in one for its slot, and sends it the drawing matrix
 * moved by the primitive's origin plus four corners and texture coordinates. It then draws the
 * quad, line or point surface, whose vertex x numbers the corner to use. Lines and outlines map
 * their ends into window pixels and back through the drawing matrix so that each joint covers a
 * pixel only once.
 */
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "App/Window.h"
#include "Entities/PointLight.h"
#include "Foundation/Debug.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Foundation/ToInteger.h"
#include "Geometry/Surface.h"
#include "Graphics/Blend.h"
#include "Graphics/OpenGL2/OpenGL2Buffer.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Camera.h"
#include "Graphics/OpenGL2/OpenGL2Context.h"
#include "Graphics/OpenGL2/OpenGL2IndiceArray.h"
#include "Graphics/OpenGL2/OpenGL2Material.h"
#include "Graphics/OpenGL2/OpenGL2Model.h"
#include "Graphics/OpenGL2/OpenGL2OcclusionQuery.h"
#include "Graphics/OpenGL2/OpenGL2Shader.h"
#include "Graphics/OpenGL2/OpenGL2Surface.h"
#include "Graphics/OpenGL2/OpenGL2Texture.h"
#include "Graphics/OpenGL2/OpenGL2VertexArray.h"
#include "Graphics/Texture.h"
#include "Math/Vec2.h"

namespace Veltrane
{
    namespace
    {
        std::string GetString(const GLenum name)
        {
            const GLubyte* const text = glGetString(name);
            // glGetString gives null without a current context or for an unknown name, so callers
            // get an empty string instead.
            return text ? reinterpret_cast<const char*>(text) : "";
        }

        // Untitled and hidden, 240 by 160. Used both for the short-lived probe and for the window
        // that carries the background context.
        Window* CreateHiddenWindow() { return Window::Create("", 0, 0, 240, 160, Window::Hidden); }

        bool VersionsSupported(const int version, const int shaderversion)
        {
            // The numbers are in ParseVersion's encoding, so 210 is OpenGL 2.1 and 120 is GLSL
            // 1.20.
            return version >= 210 && shaderversion >= 120;
        }

        // Releasing the window takes its context along; the driver holds both.
        void DestroyWithWindow(Context* context)
        {
            // A context with a window is freed by releasing the window, which deletes it. A
            // context without one drops its own hold.
            if (Window* const window = context->GetWindow()) window->ReleaseHold();
            else context->ReleaseHold();
        }
    }

    OpenGL2GraphicsDriver::~OpenGL2GraphicsDriver()
    {
        // Programs are deleted while the context they live in still exists.
        GraphicsDriver::Reset();
        // Everything the driver made for itself is released before the background context, which
        // goes last.
        ReleaseDefaults();
        for (Surface* const surface : {quadsurface, linesurface, pointsurface, gridlinesurface})
            if (surface) surface->Release();
        if (fallbackmaterial) fallbackmaterial->Release();
        if (whitetexture) glDeleteTextures(1, &whitetexture);
        if (backgroundcontext) DestroyWithWindow(backgroundcontext);
    }

    // Only records the factory; no OpenGL work happens until a driver is created and initialized.
    void OpenGL2GraphicsDriver::Install() { Backend = CreateOpenGL2GraphicsDriver; }

    GraphicsDriver* CreateOpenGL2GraphicsDriver() { return new OpenGL2GraphicsDriver; }

    OpenGL2GraphicsDriver* OpenGL2GraphicsDriver::Create()
    {
        OpenGL2GraphicsDriver* const driver = new OpenGL2GraphicsDriver;
        // On a fresh driver, Supported() is true because unsupported starts false, so Initialize
        // decides. A failed start is deleted, and the destructor releases whatever was made.
        if (driver->Supported() && driver->Initialize()) return driver;
        delete driver;
        return nullptr;
    }

    bool OpenGL2GraphicsDriver::Initialize()
    {
        SetCurrent(this);
        System::Print("Initializing OpenGL2 graphics driver...");
        // The dummy context is made only once. If it cannot be made (no window, or versions too
        // low), the driver is marked unsupported.
        if (!backgroundcontext && !CreateDummyContext()) unsupported = true;
        drivername = "OpenGL2";
        // drivername is set even on failure, so the name is there for reporting.
        if (unsupported) return false;
        // Checked again through the OpenGL now current. On failure, Refuse tears the background
        // context down and returns false.
        if (!VersionsSupported(glGetVersion(), glGetShaderVersion())) return Refuse();
        glCheckError();
        fallbackmaterial = CreateMaterial();
        glCheckError();
        // Extensions and the occlusion-query check are read with the background context enabled,
        // so they describe that context.
        backgroundcontext->Enable();
        ReadExtensions();
        occlusionqueriessupported = glExtensionSupported("GL_ARB_occlusion_query");
        // Built last: the 2D drawing calls assume these surfaces exist once Initialize has
        // returned true.
        BuildDrawingSurfaces();
        glCheckError();
        return true;
    }

    bool OpenGL2GraphicsDriver::Refuse()
    {
        System::Print("Error: OpenGL2 graphics driver is not supported.");
        // After this, Supported() is false and backgroundcontext is null, so a second Initialize
        // fails at once.
        DestroyWithWindow(backgroundcontext);
        backgroundcontext = nullptr;
        unsupported = true;
        glCheckError();
        return false;
    }

    bool OpenGL2GraphicsDriver::CreateDummyContext()
    {
        Window* const probe = CreateHiddenWindow();
        if (!probe) return false;
        System::Print("Initializing OpenGL...");
        // The probe asks for version 2.0 with no multisampling, only to make some context current
        // whose versions can be read.
        probe->InitGraphics(2, 0);
        glCheckError();
        probe->MakeCurrent();
        glCheckError();
        const int version = glGetVersion();
        const int shaderversion = glGetShaderVersion();
        System::Print("OpenGL version " + String(version));
        System::Print("GLSL version " + String(shaderversion));
        bool made = false;
        if (VersionsSupported(version, shaderversion))
        {
            glCheckError();
            // The background context lives in a second hidden window, because the probe is
            // released at the end whatever happens.
            if (Window* const window = Adopted(CreateHiddenWindow()))
            {
                // Current until a script's context is: a script may reach it and its
                // window, but never give either up. Its window deletes it whatever its count.
                backgroundcontext = static_cast<OpenGL2Context*>(Adopted(CreateContext(window, 0)));
                // Linking the window to its context lets DestroyWithWindow free both through the
                // window.
                window->context = backgroundcontext;
                made = true;
            }
        }
        else
        {
            System::Print("Warning: OpenGL 210 or GLSL 120 are not supported.");
        }
        // The probe goes in both branches, after the versions have been read from it.
        probe->Release();
        return made;
    }

    void OpenGL2GraphicsDriver::ReadExtensions()
    {
        // GL_EXTENSIONS is one space-separated list. Each name becomes a key mapped to itself, so
        // repeated names collapse, and an empty string gives no extensions.
        std::istringstream words(GetString(GL_EXTENSIONS));
        std::string word;
        while (words >> word) extensions[word] = word;
    }

    void OpenGL2GraphicsDriver::BuildDrawingSurfaces()
    {
        quadsurface = Surface::Create();
        // Vertex x is 0, 1, 2, 3, the corner number the shader uses to pick from its four
        // "position" and "texcoords" values.
        for (int corner = 0; corner < 4; ++corner) quadsurface->AddVertex(static_cast<float>(corner), 0, 0);
        quadsurface->AddTriangle(0, 1, 2);
        // Triangles 0-1-2 and 0-2-3 split the quad along its 0-2 diagonal.
        quadsurface->AddTriangle(0, 2, 3);
        linesurface = Surface::Create();
        linesurface->AddVertex(0, 0, 0);
        linesurface->AddVertex(1, 0, 0);
        linesurface->AddIndice(0);
        linesurface->AddIndice(1);
        // Two vertices, corners 0 and 1, joined by one indexed line segment.
        linesurface->primitivetype = Surface::Lines;
        pointsurface = Surface::Create();
        pointsurface->AddVertex(0, 0, 0);
        // One vertex, corner 0, drawn as a point.
        pointsurface->primitivetype = Surface::Points;
    }

    int OpenGL2GraphicsDriver::ParseVersion(const char* text)
    {
        if (!text) return 0;
        std::string raw = text;
        std::string version = String::Trim(raw);
        if (version.empty()) return 0;
        // Only the first word counts, so vendor text after a space is dropped: "2.1 NVIDIA-1.6.18"
        // becomes "2.1".
        version = version.substr(0, version.find(' '));
        std::string digits;
        for (const char c : version)
            if (c != '.') digits += c;
        while (digits.size() <= 2) digits += "0";
        // Only the first three digits are kept, so "4.60.1" gives "4601" and then 460. An empty or
        // null text gives 0.
        return String::Int(digits.substr(0, 3));
    }

    int OpenGL2GraphicsDriver::glGetVersion()
    {
        return ParseVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }

    int OpenGL2GraphicsDriver::glGetShaderVersion()
    {
        return ParseVersion(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    }

    bool OpenGL2GraphicsDriver::glExtensionSupported(const std::string& name)
    {
        return extensions.find(name) != extensions.end();
    }

    bool OpenGL2GraphicsDriver::Supported() { return !unsupported; }
    bool OpenGL2GraphicsDriver::BuffersSupported() { return true; }
    // Asked of OpenGL on each call, not cached.
    int OpenGL2GraphicsDriver::GetMaxBufferColorTextures() { return glGetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT); }

    int OpenGL2GraphicsDriver::GetMaxTextureUnits()
    {
        // -1 means not yet asked. The first call queries OpenGL and later calls reuse the answer.
        if (maxtextureunits == -1) maxtextureunits = glGetInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
        return maxtextureunits;
    }

    int OpenGL2GraphicsDriver::GetMaxContextSamples() { return maxcontextsamples; }
    int OpenGL2GraphicsDriver::GetMaxTextureSamples() { return maxtexturesamples; }

    int OpenGL2GraphicsDriver::GetVendor()
    {
        // Cached after the first call. 0 means no known name was found.
        if (vendor != -1) return vendor;
        vendor = 0;
        const std::string text = String::Lower(GetString(GL_VENDOR));
        // The tests run in order without stopping, so the last match wins: a text naming both
        // "nvidia" and "intel" gives 3.
        if (text.find("ati technologies") != std::string::npos) vendor = 1;
        if (text.find("nvidia") != std::string::npos) vendor = 2;
        if (text.find("intel") != std::string::npos) vendor = 3;
        return vendor;
    }

    std::string OpenGL2GraphicsDriver::GetDeviceName() { return GetString(GL_RENDERER); }

    // Context switching

    void OpenGL2GraphicsDriver::EnableDummyContext()
    {
        // Only a context other than the background one is remembered. Nested calls keep the first
        // one, and a call made while the background context is already current leaves
        // resumecontext as it was.
        if (currentcontext != backgroundcontext) resumecontext = currentcontext;
        backgroundcontext->Enable();
    }

    void OpenGL2GraphicsDriver::EnableCurrentContext()
    {
        // With no current context there is nothing to return to, and resumecontext is kept.
        if (!currentcontext) return;
        // The context that was current before the offscreen step takes over again; the
        // background context only when it was that one.
        Context* const target = resumecontext ? resumecontext : backgroundcontext;
        // Cleared so that the next EnableDummyContext records afresh.
        resumecontext = nullptr;
        target->Enable();
    }

    void OpenGL2GraphicsDriver::SetContext(Context* context)
    {
        // Null selects the background context, so some context is always enabled.
        if (context) context->Enable();
        else backgroundcontext->Enable();
    }

    void OpenGL2GraphicsDriver::Forget(Buffer* buffer)
    {
        GraphicsDriver::Forget(buffer);
        // Dropping the pointers keeps a later switch from enabling a buffer that has been
        // forgotten.
        if (resumecontext == buffer) resumecontext = nullptr;
        if (backgroundcontext == buffer) backgroundcontext = nullptr;
    }

    void OpenGL2GraphicsDriver::SetBlendMode(const int mode)
    {
        // Solid turns blending off, so the blend function left by an earlier mode does not matter.
        if (mode == Blend::Solid)
        {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        switch (mode)
        {
        case Blend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
        // Shade multiplies the destination by the source colour.
        case Blend::Shade: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
        // Light adds source and destination.
        case Blend::Light: glBlendFunc(GL_ONE, GL_ONE); break;
        // Mod2X computes dst*src + src*dst, which is twice their product.
        case Blend::Mod2X: glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR); break;
        // An unknown mode leaves blending on with whatever function was set last.
        default: break;
        }
    }

    void OpenGL2GraphicsDriver::SetViewport(const int x, const int y, const int width, const int height)
    {
        // Four zeros clear the clip, so the whole target is drawn again.
        if (x == 0 && y == 0 && width == 0 && height == 0)
        {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        const int targetheight = currentbuffer ? currentbuffer->GetHeight() : 0;
        glEnable(GL_SCISSOR_TEST);
        // The scissor counts y from the bottom. Example: target height 600, y 10, height 100 gives
        // a scissor y of 490. With no current buffer the height used is 0.
        glScissor(x, targetheight - y - height, width, height);
    }

    // 2D drawing

    void OpenGL2GraphicsDriver::SetShader(Shader* shader)
    {
        if (shader)
        {
            shader->Enable();
            return;
        }
        // Clearing Shader::Current as well lets the next ChooseShader or BeginChars pick a
        // built-in shader.
        glUseProgram(0);
        Shader::Current = nullptr;
    }

    void OpenGL2GraphicsDriver::Prepare2D()
    {
        if (!currentcontext) return;
        // Only drawing to the window itself fits the view. Buffers keep the viewport they have.
        if (currentbuffer == currentcontext) static_cast<OpenGL2Context*>(currentcontext)->FitView();
        // Fitting asks the window for its size, and the window's events may end it.
        if (currentcontext) SetBlendMode(currentcontext->GetBlendMode());
    }

    Shader* OpenGL2GraphicsDriver::ChooseShader(const int slot, bool& set)
    {
        Prepare2D();
        set = false;
        // A shader someone else made current wins and is left set; set stays false so EndShader
        // keeps it.
        if (Shader* const current = Shader::GetCurrent()) return current;
        Shader* const builtin = GetShader(slot);
        if (!builtin) return nullptr;
        SetShader(builtin);
        set = true;
        // The result is what became current after Enable, not the built-in that was asked for.
        return Shader::GetCurrent();
    }

    void OpenGL2GraphicsDriver::EndShader(const bool set)
    {
        if (set) SetShader(nullptr);
    }

    void OpenGL2GraphicsDriver::SendOrigin(Shader* shader, const float x, const float y)
    {
        Mat4 matrix = drawmatrix;
        // Only the translation moves, so the origin is in window pixels and is not turned or
        // scaled by the matrix, just as WindowPoint adds x and y after the matrix.
        matrix.t.x += x;
        matrix.t.y += y;
        shader->SetMat4("drawmatrix", matrix);
    }

    void OpenGL2GraphicsDriver::SendCorners(Shader* shader, const char* name, const float (&corners)[8])
    {
        // Eight floats sent as four vec2, in corner order 0 to 3.
        shader->SetVec2(name, corners, 4);
    }

    void OpenGL2GraphicsDriver::DrawSurface(Surface* surface)
    {
        surface->Enable(0);
        // Enable, draw and disable as one step for a single primitive. Glyph runs split these
        // three calls across BeginChars, DrawChar and EndChars.
        surface->Draw();
        surface->Disable();
    }

    // Draws nothing.
    void OpenGL2GraphicsDriver::DrawText(const std::string&, float, float, Font*) {}

    void OpenGL2GraphicsDriver::DrawPixel(const float x, const float y)
    {
        bool set = false;
        if (Shader* const shader = ChooseShader(SHADER_DRAW_PRIMITIVE, set))
        {
            // With an unturned matrix the point lands on the pixel centre: pixel (3, 4) is drawn
            // at (3.5, 4.5).
            SendOrigin(shader, x + 0.5f, y + 0.5f);
            shader->SetVec2("offset", Vec2(0, 0));
            // All corners are zero: the point surface only uses corner 0, and the whole position
            // comes from the origin.
            SendCorners(shader, "position", {0, 0, 0, 0, 0, 0, 0, 0});
        }
        DrawSurface(pointsurface);
        EndShader(set);
    }

    void OpenGL2GraphicsDriver::DrawLine(const float x1, const float y1, const float x2, const float y2,
        const bool endpoint)
    {
        // A zero-length line would draw nothing, so it becomes its single pixel.
        if (x1 == x2 && y1 == y2)
        {
            DrawPixel(x1, y1);
            return;
        }
        bool set = false;
        Shader* const shader = ChooseShader(SHADER_DRAW_PRIMITIVE, set);
        // Without its shader a line would vanish without a word.
        Debug::Assert(shader != nullptr, "Assert failed.");
        SendOrigin(shader, x1, y1);
        // The offset puts both ends on pixel centres; corner (0, 0) is the centre of pixel (x1,
        // y1).
        shader->SetVec2("offset", Vec2(0.5f, 0.5f));
        // The line runs from pixel centre to pixel centre, and OpenGL's rule gives it its
        // start pixel and leaves its end pixel to the next line or the end flag; its ends
        // are moved off the rule's ties first, by no more than the rasteriser's own step,
        // so that a joint anywhere between pixels goes to one line, and settled on their
        // corner where a joint there would cover a pixel twice.
        const double dx = static_cast<double>(x2) - x1;
        // Worked in double so that mapping out to the window and back does not lose precision in
        // float.
        const double dy = static_cast<double>(y2) - y1;
        OpenGL2PixelRule::Point start = WindowPoint(x1, y1, 0, 0);
        // With the unturned matrix, a line from (2, 3) to (7, 3) gives start (2.5, 3.5) and end
        // (7.5, 3.5).
        OpenGL2PixelRule::Point end = WindowPoint(x1, y1, dx, dy);
        OpenGL2PixelRule::Point from{0, 0};
        OpenGL2PixelRule::Point to{dx, dy};
        const OpenGL2PixelRule::Point way{end.x - start.x, end.y - start.y};
        // The && stops at the first failure: later steps are skipped and moved stays false.
        bool moved = OpenGL2PixelRule::OffTies(start) && OpenGL2PixelRule::OffTies(end);
        if (moved) OpenGL2PixelRule::Settle(start, end, way);
        // The settled window points are turned back into corner space for the shader, and this
        // fails when the matrix cannot be inverted or a corner is too large.
        moved = moved && CornerOf(x1, y1, start, from) && CornerOf(x1, y1, end, to);
        if (!moved)
        {
            // If any step failed, the plain corners from the caller's coordinates are drawn.
            from = {0, 0};
            to = {dx, dy};
        }
        SendCorners(shader, "position", {static_cast<float>(from.x), static_cast<float>(from.y),
            static_cast<float>(to.x), static_cast<float>(to.y), 0, 0, 0, 0});
        DrawSurface(linesurface);
        if (endpoint)
        {
            // The pixel whose diamond holds the end, where the line, turned and scaled as
            // drawn, ends. An end between the diamonds, near a pixel's corner, has no pixel
            // of its own: the line covers the last one it passed, and a point there would
            // stand beside it. An end no 256th can move is drawn where it falls.
            const OpenGL2PixelRule::Point pixel = OpenGL2PixelRule::PixelOf(end);
            if (!moved || OpenGL2PixelRule::Holds(pixel, end))
            {
                // The translation is taken off because DrawPixel's SendOrigin adds it back, along
                // with the half pixel.
                DrawPixel(static_cast<float>(pixel.x - drawmatrix.t.x), static_cast<float>(pixel.y - drawmatrix.t.y));
            }
        }
        EndShader(set);
        glCheckError();
    }

    OpenGL2PixelRule::Point OpenGL2GraphicsDriver::WindowPoint(const float x, const float y, const double cornerx,
        const double cornery) const
    {
        const double across = cornerx + 0.5;
        const double down = cornery + 0.5;
        // The corner plus the 0.5 offset goes through the matrix's i and j columns, and then the
        // translation and origin are added. With the unturned matrix, x 2, y 3 and corner (5, 0)
        // give (7.5, 3.5).
        return {across * drawmatrix.i.x + down * drawmatrix.j.x + drawmatrix.t.x + x,
            across * drawmatrix.i.y + down * drawmatrix.j.y + drawmatrix.t.y + y};
    }

    bool OpenGL2GraphicsDriver::CornerOf(const float x, const float y, const OpenGL2PixelRule::Point& point,
        OpenGL2PixelRule::Point& corner) const
    {
        const double determinant = static_cast<double>(drawmatrix.i.x) * drawmatrix.j.y -
            static_cast<double>(drawmatrix.j.x) * drawmatrix.i.y;
        // A zero or non-finite determinant means there is no inverse; corner is left unchanged and
        // false is returned.
        if (determinant == 0 || !std::isfinite(determinant)) return false;
        const double right = point.x - drawmatrix.t.x - x;
        const double below = point.y - drawmatrix.t.y - y;
        // The 2x2 system of WindowPoint is solved by Cramer's rule, then the 0.5 offset is
        // removed. From (7.5, 3.5) at x 2, y 3 this gives back corner (5, 0).
        corner = {(right * drawmatrix.j.y - below * drawmatrix.j.x) / determinant - 0.5,
            (below * drawmatrix.i.x - right * drawmatrix.i.y) / determinant - 0.5};
        // A corner the shader's floats cannot hold is no corner.
        const double largest = std::numeric_limits<float>::max() / 2;
        return std::fabs(corner.x) < largest && std::fabs(corner.y) < largest;
    }

    void OpenGL2GraphicsDriver::DrawRect(const float x, const float y, const float width, const float height,
        const int style)
    {
        // A rectangle with no width or no height draws nothing in either style.
        if (width == 0 || height == 0) return;
        // A mirrored rectangle is always drawn filled.
        if (width < 0) return DrawRect(x + width, y, -width, height, 0);
        if (height < 0) return DrawRect(x, y + height, width, -height, 0);
        // A single pixel takes DrawPixel's centre point rather than a quad.
        if (width == 1 && height == 1) return DrawPixel(x, y);
        // Turned or scaled, a rectangle one pixel wide or high is a line that covers its
        // last pixel too; unturned it covers the pixels whose centres it holds, as a wider
        // one does, where a line from one end's centre to the other's would leave out a
        // pixel at each end that lies near a pixel's corner.
        const bool plain = drawmatrix.i.x == 1 && drawmatrix.i.y == 0 && drawmatrix.j.x == 0 && drawmatrix.j.y == 1;
        if (!plain && width == 1) return DrawLine(x, y, x, y + height - 1, true);
        if (!plain && height == 1) return DrawLine(x, y, x + width - 1, y, true);
        // Every style other than 1 fills.
        if (style != 1) return DrawFilledRect(x, y, 0, 0, width, height);
        if (plain)
        {
            // The border of the pixels the filled rectangle covers, wherever it lies: its
            // first and last rows and columns, drawn as strips on the filled rectangle's
            // own edges, each strip's inner edge the next one's outer edge, so that the
            // rasteriser gives each pixel of the border to one strip.
            const float left = std::min(1.0f, width);
            const float right = std::max(1.0f, width - 1);
            const float top = std::min(1.0f, height);
            DrawFilledRect(x, y, 0, 0, width, top);
            // Example: width 5, height 4. The top strip covers rows 0 to 1 and the bottom strip
            // rows 3 to 4, both across the full width.
            if (height > 1) DrawFilledRect(x, y, 0, std::max(1.0f, height - 1), width, height);
            // A height of 1 or 2 is already covered by the top and bottom strips, leaving no
            // middle rows.
            if (height <= 2) return;
            DrawFilledRect(x, y, 0, 1, left, height - 1);
            // Continuing the example, the left strip covers columns 0 to 1 and the right strip
            // columns 4 to 5, both between rows 1 and 3. A width of 1 has no right strip.
            if (width > 1) DrawFilledRect(x, y, right, 1, width, height - 1);
            return;
        }
        // Turned or scaled, the sides are lines; each leaves the corner it comes to to the
        // next, so that every pixel of the border is drawn once, half-transparent ones too.
        const float right = x + width - 1;
        const float bottom = y + height - 1;
        DrawLine(x, y, right, y, false);
        DrawLine(right, y, right, bottom, false);
        DrawLine(right, bottom, x, bottom, false);
        // endpoint is false on every side, and each line's start covers the corner the line before
        // it left.
        DrawLine(x, bottom, x, y, false);
    }

    void OpenGL2GraphicsDriver::DrawFilledRect(const float x, const float y, const float left, const float top,
        const float right, const float bottom)
    {
        bool set = false;
        Shader* const shader = ChooseShader(SHADER_DRAW_PRIMITIVE, set);
        // Without any shader nothing is drawn, not even the quad.
        if (!shader) return;
        SendOrigin(shader, x, y);
        // Edges on pixel borders: every pixel centre lies clearly inside or outside, and
        // an image drawn at its own size samples its texel centres.
        shader->SetVec2("offset", Vec2(0, 0));
        SendCorners(shader, "position", {left, top, right, top, right, bottom, left, bottom});
        // The whole texture, 0 to 1, is spread over the quad, which is what DrawImage relies on.
        SendCorners(shader, "texcoords", {0, 0, 1, 0, 1, 1, 0, 1});
        if (quadsurface) DrawSurface(quadsurface);
        else System::Print("NULL Draw surface");
        EndShader(set);
        glCheckError();
    }

    void OpenGL2GraphicsDriver::DrawImage(Texture* texture, const float x, const float y, const float width,
        const float height)
    {
        int w = ToInteger<int>(width);
        int h = ToInteger<int>(height);
        // A width or height of 0 takes the texture's size at level 0.
        if (w == 0) w = texture->GetWidth(0);
        if (h == 0) h = texture->GetHeight(0);
        bool set = false;
        if (!Shader::GetCurrent())
        {
            // Cubemaps need their own built-in shader. A shader that is already current is kept
            // whatever the texture.
            const int slot = texture->GetTarget() == Texture::Cubemap ? SHADER_DRAW_IMAGE_CUBEMAP : SHADER_DRAW_IMAGE;
            if (Shader* const shader = GetShader(slot))
            {
                SetShader(shader);
                // Because this shader is current, the ChooseShader inside DrawRect keeps it, and
                // only this call clears it.
                set = true;
            }
        }
        // Bound to unit 0 before drawing, the unit the image shaders read.
        texture->Bind(0);
        // Style 0 fills, so the quad's texture coordinates cover the whole image. A negative size
        // is flipped by DrawRect.
        DrawRect(x, y, static_cast<float>(w), static_cast<float>(h), 0);
        EndShader(set);
    }

    void OpenGL2GraphicsDriver::TileImage(Texture* texture)
    {
        // Tiling covers the current target, so nothing is drawn without one.
        if (!currentbuffer) return;
        const float w = static_cast<float>(currentbuffer->GetWidth());
        const float h = static_cast<float>(currentbuffer->GetHeight());
        bool set = false;
        Shader* const shader = ChooseShader(SHADER_DRAW_IMAGE, set);
        texture->Bind(0);
        if (shader)
        {
            const float u = w / static_cast<float>(texture->GetWidth(0));
            // Texture coordinates run past 1 by the ratio of target to texture size: an 800-pixel
            // target and a 256-pixel texture give u = 3.125.
            const float v = h / static_cast<float>(texture->GetHeight(0));
            // The 2D transform does not apply to tiling. The corners lie on the target's
            // own corners: shifted by half a pixel they would leave its top row bare.
            shader->SetMat4("drawmatrix", Mat4());
            shader->SetVec2("offset", Vec2(0, 0));
            SendCorners(shader, "position", {0, 0, w, 0, w, h, 0, h});
            SendCorners(shader, "texcoords", {0, 0, u, 0, u, v, 0, v});
        }
        DrawSurface(quadsurface);
        EndShader(set);
    }

    void OpenGL2GraphicsDriver::BeginChars(const float x, const float y, const int lcd)
    {
        // Reset on every run, so EndChars clears only a shader this run enabled.
        charssetshader = false;
        Prepare2D();
        // The quad stays enabled for the whole run; DrawChar only draws, and EndChars must follow
        // to disable it.
        quadsurface->Enable(0);
        Shader* shader = Shader::GetCurrent();
        if (!shader)
        {
            // lcd 1 selects the LCD text shader, 0 the plain one, and any other value no built-in
            // shader.
            const int slot = lcd == 1 ? SHADER_DRAW_TEXT_LCD : lcd == 0 ? SHADER_DRAW_TEXT : -1;
            shader = slot >= 0 ? GetShader(slot) : nullptr;
            if (shader)
            {
                shader->Enable();
                charssetshader = true;
            }
        }
        // The origin is sent once per run; each glyph's corners are relative to it.
        if (shader) SendOrigin(shader, x, y);
    }

    void OpenGL2GraphicsDriver::DrawChar(const float x, const float y, const float width, const float height,
        const Vec4& rect)
    {
        if (Shader* const shader = Shader::GetCurrent())
        {
            SendCorners(shader, "position", {x, y, x + width, y, x + width, y + height, x, y + height});
            // rect holds the glyph's texture bounds as left, top, right, bottom, in the same
            // corner order as position.
            SendCorners(shader, "texcoords", {rect.x, rect.y, rect.z, rect.y, rect.z, rect.w, rect.x, rect.w});
        }
        // The glyph is drawn even without a shader, with whatever program is bound.
        quadsurface->Draw();
    }

    void OpenGL2GraphicsDriver::EndChars()
    {
        quadsurface->Disable();
        if (charssetshader) SetShader(nullptr);
        glCheckError();
    }

    // The unit no longer holds the texture it had: that one binds again when next used.
    void OpenGL2GraphicsDriver::BindWhiteTexture(const int unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        // The texel is made once, on first use, and kept until the driver is destroyed.
        if (!whitetexture)
        {
            const unsigned char white[4] = {255, 255, 255, 255};
            glGenTextures(1, &whitetexture);
            glBindTexture(GL_TEXTURE_2D, whitetexture);
            // Nearest filtering on a single texel gives white at every coordinate.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        glBindTexture(GL_TEXTURE_2D, whitetexture);
        // The driver's record for the unit is cleared and the texture loses its unit, so the next
        // Bind of that texture really binds it.
        if (Texture*& bound = BoundTexture__[unit])
        {
            bound->boundunit = -1;
            bound = nullptr;
        }
        // Unit 0 is left active on return, whichever unit was given.
        glActiveTexture(GL_TEXTURE0);
        glCheckError();
    }

    // Factories

    Context* OpenGL2GraphicsDriver::CreateContext(Window* window, const int samples)
    {
        // The request is capped at the driver's maximum. Example: 8 asked with a maximum of 4
        // gives 4.
        int count = samples < maxcontextsamples ? samples : maxcontextsamples;
        // Only these counts are accepted; any other, such as 6 or 1, means no multisampling.
        if (count != 2 && count != 4 && count != 8 && count != 16 && count != 32) count = 0;
        window->InitGraphics(2, count);
        return new OpenGL2Context(window);
    }

    Buffer* OpenGL2GraphicsDriver::CreateBuffer(const int width, const int height, const int colortextures,
        const int depth, const int samples)
    {
        // A buffer has eight colour slots whatever the driver reports.
        const int limit = std::min(GetMaxBufferColorTextures(), Buffer::MaxColorTextures);
        // A request over the limit fails before any OpenGL object is made. Example: the driver
        // reports 4 and 6 are asked.
        if (colortextures > limit) return nullptr;
        glCheckError();
        OpenGL2Buffer* const buffer = new OpenGL2Buffer;
        const bool made = buffer->Init(width, height, colortextures, depth, samples);
        glCheckError();
        if (made) return buffer;
        // A buffer whose Init failed is released here and never reaches the caller.
        buffer->Release();
        return nullptr;
    }

    Surface* OpenGL2GraphicsDriver::CreateSurface()
    {
        Surface* const surface = new OpenGL2Surface;
        // Objects made here get the driver as a back-pointer.
        surface->driver = this;
        return surface;
    }

    Texture* OpenGL2GraphicsDriver::CreateTexture()
    {
        Texture* const texture = new OpenGL2Texture;
        texture->driver = this;
        // Counts each texture made, including those whose Initialize later fails.
        ++activetextures;
        return texture;
    }

    Texture* OpenGL2GraphicsDriver::CreateTexture(const int width, const int height, const int format,
        const int flags, const int frames)
    {
        Texture* const texture = CreateTexture();
        if (texture->Initialize(width, height, format, flags, frames, 0)) return texture;
        // A texture that could not be initialized is released, and the caller gets null.
        texture->Release();
        return nullptr;
    }

    Shader* OpenGL2GraphicsDriver::CreateShader()
    {
        Shader* const shader = new OpenGL2Shader;
        shader->driver = this;
        return shader;
    }

    Material* OpenGL2GraphicsDriver::CreateMaterial()
    {
        Material* const material = new OpenGL2Material;
        material->driver = this;
        return material;
    }

    VertexArray* OpenGL2GraphicsDriver::CreateVertexArray(const int type, const int datatype, const int elements)
    {
        return new OpenGL2VertexArray(type, datatype, elements);
    }

    IndiceArray* OpenGL2GraphicsDriver::CreateIndiceArray(const int a, const int b)
    {
        return new OpenGL2IndiceArray(a, b);
    }

    Model* OpenGL2GraphicsDriver::CreateModel() { return new OpenGL2Model; }

    Camera* OpenGL2GraphicsDriver::CreateCamera(Entity* parent)
    {
        OpenGL2Camera* const camera = new OpenGL2Camera;
        // A null parent leaves the camera without one.
        if (parent) camera->SetParent(parent, true);
        return camera;
    }

    PointLight* OpenGL2GraphicsDriver::CreatePointLight() { return new PointLight; }

    OcclusionQuery* OpenGL2GraphicsDriver::CreateOcclusionQuery()
    {
        // Null when the extension was missing at startup, so every caller must check the result.
        return occlusionqueriessupported ? new OpenGL2OcclusionQuery(this) : nullptr;
    }
}
