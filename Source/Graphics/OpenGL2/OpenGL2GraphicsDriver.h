#pragma once

#include <map>
#include <string>

#include "Graphics/GraphicsDriver.h"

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
        // The context that was current when the background context took over.
        Context* resumecontext = nullptr;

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
        VertexArray* CreateVertexArray(const int type, const int datatype, const int elements) override;
        IndiceArray* CreateIndiceArray(const int a, const int b) override;
        void SetBlendMode(const int mode) override;
        void Forget(Buffer* buffer) override;

        virtual bool glExtensionSupported(const std::string& name);
        virtual int glGetVersion();
        virtual int glGetShaderVersion();
        virtual void EnableDummyContext();
        virtual void EnableCurrentContext();
        virtual bool CreateDummyContext();

        // A version text as a number: "2.1 NVIDIA-1.6.18" gives 210, "1.20" 120, "4" 400.
        static int ParseVersion(const char* text);

    private:
        bool Refuse();
        void ReadExtensions();
        void BuildDrawingSurfaces();
    };

    // A driver that has not been started.
    GraphicsDriver* CreateOpenGL2GraphicsDriver();
}
