#pragma once

#include <map>
#include <string>

#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2PixelRule.h"

namespace Veltrane
{
    class OpenGL2Context;

    // The OpenGL 2.1 / GLSL 1.20 back end. It probes OpenGL through a hidden window,
    // refuses to run below those versions, and keeps a hidden background context for its
    // whole life, in which offscreen work happens.
    class OpenGL2GraphicsDriver : public GraphicsDriver
    {
    public:
        int maxtextureunits = -1;
        std::map<std::string, std::string> extensions;
        OpenGL2Context* backgroundcontext = nullptr;
        bool unsupported = false;
        int vendor = -1;
        int maxcontextsamples = 0;
        int maxtexturesamples = 0;
        // The drawing surfaces of 2D drawing: corner numbers in their x coordinates.
        Surface* quadsurface = nullptr;
        Surface* linesurface = nullptr;
        Surface* pointsurface = nullptr;
        // The one line of the editor grid's border and axes, made by the first grid.
        Surface* gridlinesurface = nullptr;
        // The context that was current when the background context took over.
        Context* resumecontext = nullptr;
        // Whether the glyph run in progress enabled its shader itself.
        bool charssetshader = false;
        // One white texel, made by the first draw that needs it: what a shader reads
        // from a unit that should add nothing of its own.
        unsigned int whitetexture = 0;

        // A working driver lives as long as the process; one that is destroyed (a failed
        // start, a driver made beside the current one) takes along what it made itself.
        ~OpenGL2GraphicsDriver() override;

        // Makes this back end the one GraphicsDriver::GetCurrent() starts.
        static void Install();
        // A started driver, or null when it cannot run.
        static OpenGL2GraphicsDriver* Create();

        bool Initialize() override;
        bool BuffersSupported() override;
        int GetMaxBufferColorTextures() override;
        int GetMaxTextureUnits() override;
        int GetMaxContextSamples() override;
        int GetMaxTextureSamples() override;
        void SetViewport(const int x, const int y, const int width, const int height) override;
        bool Supported() override;
        int GetVendor() override;
        std::string GetDeviceName() override;
        Texture* CreateTexture() override;
        Context* CreateContext(Window* window, const int samples) override;
        Texture* CreateTexture(const int width, const int height, const int format, const int flags,
            const int frames) override;
        Surface* CreateSurface() override;
        Shader* CreateShader() override;
        void SetContext(Context* context) override;
        Material* CreateMaterial() override;
        Buffer* CreateBuffer(const int width, const int height, const int colortextures, const int depth,
            const int samples) override;
        VertexArray* CreateVertexArray(const int type, const int datatype, const int elements) override;
        IndiceArray* CreateIndiceArray(const int a, const int b) override;
        Model* CreateModel() override;
        Camera* CreateCamera(Entity* parent) override;
        PointLight* CreatePointLight() override;
        OcclusionQuery* CreateOcclusionQuery() override;
        void SetBlendMode(const int mode) override;
        void DrawText(const std::string& text, const float x, const float y, Font* font) override;
        void DrawRect(const float x, const float y, const float width, const float height, const int style) override;
        void BeginChars(const float x, const float y, const int lcd) override;
        void EndChars() override;
        void DrawChar(const float x, const float y, const float width, const float height,
            const Vec4& texcoords) override;
        void DrawLine(const float x1, const float y1, const float x2, const float y2, const bool endpoint) override;
        void DrawPixel(const float x, const float y) override;
        void DrawImage(Texture* texture, const float x, const float y, const float width, const float height) override;
        void TileImage(Texture* texture) override;
        void SetShader(Shader* shader) override;
        void Forget(Buffer* buffer) override;

        virtual bool glExtensionSupported(const std::string& name);
        virtual int glGetVersion();
        virtual int glGetShaderVersion();
        virtual void EnableDummyContext();
        virtual void EnableCurrentContext();
        virtual bool CreateDummyContext();
        // Binds the white texel to the texture unit.
        void BindWhiteTexture(const int unit);

        // A version text as a number: "2.1 NVIDIA-1.6.18" gives 210, "1.20" 120, "4" 400.
        static int ParseVersion(const char* text);

    private:
        bool Refuse();
        void ReadExtensions();
        void BuildDrawingSurfaces();
        // The shader a drawing call uses: the current one, or else the built-in one of
        // the slot, which the call then sets and must clear (set is true). Null when
        // there is neither.
        Shader* ChooseShader(const int slot, bool& set);
        // What every 2D draw sets before it draws, whatever a draw, a pass or a material
        // left: the current context's blend mode, and a window's viewport and projection
        // for its size now.
        void Prepare2D();
        void EndShader(const bool set);
        // The drawing matrix moved by the primitive's origin, and the corners.
        void SendOrigin(Shader* shader, const float x, const float y);
        void SendCorners(Shader* shader, const char* name, const float (&corners)[8]);
        // A quad from the origin (x, y) over the corners' span.
        void DrawFilledRect(const float x, const float y, const float left, const float top, const float right,
            const float bottom);
        // Where a corner of a primitive at the origin (x, y) lies in the window, offset
        // included, and the corner that lies at a point of the window: false when the
        // drawing matrix flattens the plane.
        OpenGL2PixelRule::Point WindowPoint(const float x, const float y, const double cornerx,
            const double cornery) const;
        bool CornerOf(const float x, const float y, const OpenGL2PixelRule::Point& point,
            OpenGL2PixelRule::Point& corner) const;
        static void DrawSurface(Surface* surface);
    };

    // A driver that has not been started.
    GraphicsDriver* CreateOpenGL2GraphicsDriver();
}
