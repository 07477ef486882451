#pragma once

#include <cstdint>

#include "Foundation/Driver.h"
#include "Math/Mat4.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Buffer;
    class Camera;
    class Context;
    class Entity;
    class Font;
    class IndiceArray;
    class Material;
    class OcclusionQuery;
    class Model;
    class PointLight;
    class Shader;
    class Surface;
    class Texture;
    class VertexArray;
    class Window;

    // The graphics back end: the factory of every GPU object and the holder of the state
    // that 2D drawing and shaders share. One driver is current at a time; the first
    // request starts the back end that was installed.
    class GraphicsDriver : public Driver
    {
    public:
        // The installed back end's constructor of a new, unstarted driver. The back end
        // library sets it from its Install(); without one no driver can be started.
        static GraphicsDriver* (*Backend)();

        // The built-in shader slots, each filled from its file on first use.
        static const int SHADER_LIGHT_DIRECTIONAL = 0;
        static const int SHADER_LIGHT_POINT = 1;
        static const int SHADER_LIGHT_SPOT = 2;
        static const int SHADER_EDIT = 3;
        static const int SHADER_DRAW_TEXT = 4;
        static const int SHADER_DRAW_TEXT_LCD = 5;
        static const int SHADER_DRAW_PRIMITIVE = 6;
        static const int SHADER_OCCLUSION_QUERY = 7;
        static const int SHADER_DRAW_IMAGE = 8;
        static const int SHADER_DRAW_IMAGE_CUBEMAP = 9;
        static const int WireframeShader = 10;
        static const int SolidShader = 11;
        static const int TexturedShader = 12;
        static const int GridShader = 13;
        static const int ShaderSlots = 32;

        int activetextures = 0;
        int activemodels = 0;
        std::string drivername;
        Material* defaultmaterial = nullptr;
        Material* fallbackmaterial = nullptr;
        Shader* defaultshader = nullptr;
        Buffer* currentbuffer = nullptr;
        Shader* shaders[ShaderSlots] = {};
        Context* currentcontext = nullptr;
        // In bytes: a few large textures hold more than an int counts.
        int64_t vidmemusage = 0;
        Vec3 translation = Vec3(0, 0, 0);
        Vec3 rotation = Vec3(0, 0, 0);
        Vec3 scale = Vec3(1, 1, 1);
        Mat4 drawmatrix;
        Vec4 clearcolor = Vec4(0, 0, 0, 0);
        bool occlusionqueriessupported = false;
        Mat4 projectionmatrix;
        Mat4 projectioncameramatrix;
        // The font of a context's text drawing, counted.
        Font* font = nullptr;

        // Every new driver becomes the current one before anything else runs, so that
        // objects its start-up makes through the generic creators reach it.
        GraphicsDriver();
        ~GraphicsDriver() override;

        static GraphicsDriver* GetCurrent();
        // No reference is taken and nothing is started.
        static void SetCurrent(GraphicsDriver* driver);

        // Releases the current font and the built-in shaders and empties their slots.
        virtual void Reset();
        virtual bool Initialize() = 0;
        virtual int CountActiveTextures();
        virtual int CountActiveModels();
        virtual bool BuffersSupported() = 0;
        virtual int GetMaxBufferColorTextures() = 0;
        virtual int GetMaxTextureUnits() = 0;
        virtual int GetMaxContextSamples() = 0;
        virtual int GetMaxTextureSamples() = 0;
        // The scissor box in top-left-origin pixels of the current render target; all
        // four 0 switch scissoring off.
        virtual void SetViewport(const int x, const int y, const int width, const int height) = 0;
        virtual void SetClearColor(const float r, const float g, const float b, const float a);
        virtual void SetClearColor(const float r, const float g, const float b);
        virtual Vec4 GetClearColor();
        // At most the largest int.
        virtual int GetVidMemUsage();
        // Made on first request: diffuse (0.5, 0.5, 0.5, 1) with the default shader.
        virtual Material* GetDefaultMaterial();
        // Loaded on first request; a failed load is tried again on the next one.
        virtual Shader* GetDefaultShader();
        virtual bool Supported() = 0;
        virtual int GetVendor() = 0;
        virtual std::string GetDeviceName() = 0;
        // A new texture without storage; this driver counts it until it dies.
        virtual Texture* CreateTexture() = 0;
        virtual Context* CreateContext(Window* window, const int samples) = 0;
        // A texture with storage, or null when the back end refuses the combination.
        virtual Texture* CreateTexture(const int width, const int height, const int format, const int flags,
            const int frames) = 0;
        virtual Surface* CreateSurface() = 0;
        virtual Shader* CreateShader() = 0;
        virtual void SetContext(Context* context) = 0;
        virtual Material* CreateMaterial() = 0;
        // Null when the colour count exceeds what the driver attaches or the buffer
        // cannot be made complete.
        virtual Buffer* CreateBuffer(const int width, const int height, const int colortextures, const int depth,
            const int samples) = 0;
        virtual VertexArray* CreateVertexArray(const int type, const int datatype, const int elements) = 0;
        virtual IndiceArray* CreateIndiceArray(const int a, const int b) = 0;
        // The entity kinds the back end draws; a camera made with a parent keeps its
        // world transform under it.
        virtual Model* CreateModel() = 0;
        virtual Camera* CreateCamera(Entity* parent) = 0;
        virtual PointLight* CreatePointLight() = 0;
        // Null where the back end cannot count samples.
        virtual OcclusionQuery* CreateOcclusionQuery() = 0;
        virtual void SetBlendMode(const int mode) = 0;

        // 2D drawing in pixels of the current render target, origin at its top-left
        // corner. Text goes through a context; the driver's own DrawText draws nothing.
        virtual void DrawText(const std::string& text, const float x, const float y, Font* font) = 0;
        // Style 0 fills, 1 outlines.
        virtual void DrawRect(const float x, const float y, const float width, const float height,
            const int style) = 0;
        // A run of glyphs from the atlas bound to unit 0: one BeginChars, a DrawChar per
        // glyph, one EndChars. The switch is 1 for an LCD font.
        virtual void BeginChars(const float x, const float y, const int lcd) = 0;
        virtual void EndChars() = 0;
        virtual void DrawChar(const float x, const float y, const float width, const float height,
            const Vec4& texcoords) = 0;
        // The endpoint is drawn only when asked for.
        virtual void DrawLine(const float x1, const float y1, const float x2, const float y2,
            const bool endpoint) = 0;
        virtual void DrawPixel(const float x, const float y) = 0;
        // A width or height of 0 stands for the texture's own.
        virtual void DrawImage(Texture* texture, const float x, const float y, const float width,
            const float height) = 0;
        // The texture repeated over the whole render target, one texel per pixel.
        virtual void TileImage(Texture* texture) = 0;
        // The drawing colour belongs to the context.
        virtual void SetColor(const float r, const float g, const float b);
        virtual void SetColor(const float r, const float g, const float b, const float a);
        // Null returns 2D drawing to the built-in shaders.
        virtual void SetShader(Shader* shader) = 0;
        virtual void SetTranslation(const float x, const float y);
        virtual void SetRotation(const float angle);
        virtual void SetScale(const float x, const float y);
        std::string GetName() override;

        // A render target that dies is forgotten here, so that no current pointer
        // outlives its object.
        virtual void Forget(Buffer* buffer);

        // The shader of a built-in slot, loaded from the slot's file while the slot is
        // empty; null when the slot has no file or the file does not load.
        Shader* GetShader(const int slot);

    protected:
        // Gives back the default material and shader; a back end calls it while its
        // context still lives.
        void ReleaseDefaults();

    private:
        void UpdateDrawMatrix();
    };
}
