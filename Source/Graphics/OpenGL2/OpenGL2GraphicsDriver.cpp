#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"

#include <GL/glew.h>

#include <sstream>

#include "App/Window.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/Blend.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Context.h"
#include "Graphics/OpenGL2/OpenGL2IndiceArray.h"
#include "Graphics/OpenGL2/OpenGL2Material.h"
#include "Graphics/OpenGL2/OpenGL2Shader.h"
#include "Graphics/OpenGL2/OpenGL2Surface.h"
#include "Graphics/OpenGL2/OpenGL2Texture.h"
#include "Graphics/OpenGL2/OpenGL2VertexArray.h"

namespace Veltrane
{
    namespace
    {
        std::string GetString(const GLenum name)
        {
            const GLubyte* const text = glGetString(name);
            return text ? reinterpret_cast<const char*>(text) : "";
        }

        Window* CreateHiddenWindow() { return Window::Create("", 0, 0, 240, 160, Window::Hidden); }

        bool VersionsSupported(const int version, const int shaderversion)
        {
            return version >= 210 && shaderversion >= 120;
        }

        // Releasing the window takes its context along.
        void DestroyWithWindow(Context* context)
        {
            if (Window* const window = context->GetWindow()) window->Release();
            else context->Release();
        }
    }

    OpenGL2GraphicsDriver::~OpenGL2GraphicsDriver()
    {
        // Programs are deleted while the context they live in still exists.
        GraphicsDriver::Reset();
        ReleaseDefaults();
        for (Surface* const surface : {quadsurface, linesurface, pointsurface})
            if (surface) surface->Release();
        if (fallbackmaterial) fallbackmaterial->Release();
        if (backgroundcontext) DestroyWithWindow(backgroundcontext);
    }

    void OpenGL2GraphicsDriver::Install() { Backend = CreateOpenGL2GraphicsDriver; }

    GraphicsDriver* CreateOpenGL2GraphicsDriver() { return new OpenGL2GraphicsDriver; }

    OpenGL2GraphicsDriver* OpenGL2GraphicsDriver::Create()
    {
        OpenGL2GraphicsDriver* const driver = new OpenGL2GraphicsDriver;
        if (driver->Supported() && driver->Initialize()) return driver;
        delete driver;
        return nullptr;
    }

    bool OpenGL2GraphicsDriver::Initialize()
    {
        SetCurrent(this);
        System::Print("Initializing OpenGL2 graphics driver...");
        if (!backgroundcontext && !CreateDummyContext()) unsupported = true;
        drivername = "OpenGL2";
        if (unsupported) return false;
        if (!VersionsSupported(glGetVersion(), glGetShaderVersion())) return Refuse();
        glCheckError();
        fallbackmaterial = CreateMaterial();
        glCheckError();
        backgroundcontext->Enable();
        ReadExtensions();
        occlusionqueriessupported = glExtensionSupported("GL_ARB_occlusion_query");
        BuildDrawingSurfaces();
        glCheckError();
        return true;
    }

    bool OpenGL2GraphicsDriver::Refuse()
    {
        System::Print("Error: OpenGL2 graphics driver is not supported.");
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
            if (Window* const window = CreateHiddenWindow())
            {
                backgroundcontext = static_cast<OpenGL2Context*>(CreateContext(window, 0));
                window->context = backgroundcontext;
                made = true;
            }
        }
        else
        {
            System::Print("Warning: OpenGL 210 or GLSL 120 are not supported.");
        }
        probe->Release();
        return made;
    }

    void OpenGL2GraphicsDriver::ReadExtensions()
    {
        std::istringstream words(GetString(GL_EXTENSIONS));
        std::string word;
        while (words >> word) extensions[word] = word;
    }

    void OpenGL2GraphicsDriver::BuildDrawingSurfaces()
    {
        quadsurface = Surface::Create();
        for (int corner = 0; corner < 4; ++corner) quadsurface->AddVertex(static_cast<float>(corner), 0, 0);
        quadsurface->AddTriangle(0, 1, 2);
        quadsurface->AddTriangle(0, 2, 3);
        linesurface = Surface::Create();
        linesurface->AddVertex(0, 0, 0);
        linesurface->AddVertex(1, 0, 0);
        linesurface->AddIndice(0);
        linesurface->AddIndice(1);
        linesurface->primitivetype = Surface::Lines;
        pointsurface = Surface::Create();
        pointsurface->AddVertex(0, 0, 0);
        pointsurface->primitivetype = Surface::Points;
    }

    int OpenGL2GraphicsDriver::ParseVersion(const char* text)
    {
        if (!text) return 0;
        std::string raw = text;
        std::string version = String::Trim(raw);
        if (version.empty()) return 0;
        version = version.substr(0, version.find(' '));
        std::string digits;
        for (const char c : version)
            if (c != '.') digits += c;
        while (digits.size() <= 2) digits += "0";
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
    int OpenGL2GraphicsDriver::GetMaxBufferColorTextures() { return glGetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT); }

    int OpenGL2GraphicsDriver::GetMaxTextureUnits()
    {
        if (maxtextureunits == -1) maxtextureunits = glGetInteger(GL_MAX_TEXTURE_IMAGE_UNITS);
        return maxtextureunits;
    }

    int OpenGL2GraphicsDriver::GetMaxContextSamples() { return maxcontextsamples; }
    int OpenGL2GraphicsDriver::GetMaxTextureSamples() { return maxtexturesamples; }

    int OpenGL2GraphicsDriver::GetVendor()
    {
        if (vendor != -1) return vendor;
        vendor = 0;
        const std::string text = String::Lower(GetString(GL_VENDOR));
        if (text.find("ati technologies") != std::string::npos) vendor = 1;
        if (text.find("nvidia") != std::string::npos) vendor = 2;
        if (text.find("intel") != std::string::npos) vendor = 3;
        return vendor;
    }

    std::string OpenGL2GraphicsDriver::GetDeviceName() { return GetString(GL_RENDERER); }

    // Context switching

    void OpenGL2GraphicsDriver::EnableDummyContext()
    {
        if (currentcontext != backgroundcontext) resumecontext = currentcontext;
        backgroundcontext->Enable();
    }

    void OpenGL2GraphicsDriver::EnableCurrentContext()
    {
        if (!currentcontext) return;
        // The context that was current before the offscreen step takes over again; the
        // background context only when it was that one.
        Context* const target = resumecontext ? resumecontext : backgroundcontext;
        resumecontext = nullptr;
        target->Enable();
    }

    void OpenGL2GraphicsDriver::SetContext(Context* context)
    {
        if (context) context->Enable();
        else backgroundcontext->Enable();
    }

    void OpenGL2GraphicsDriver::Forget(Buffer* buffer)
    {
        GraphicsDriver::Forget(buffer);
        if (resumecontext == buffer) resumecontext = nullptr;
        if (backgroundcontext == buffer) backgroundcontext = nullptr;
    }

    void OpenGL2GraphicsDriver::SetBlendMode(const int mode)
    {
        if (mode == Blend::Solid)
        {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        switch (mode)
        {
        case Blend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
        case Blend::Shade: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
        case Blend::Light: glBlendFunc(GL_ONE, GL_ONE); break;
        case Blend::Mod2X: glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR); break;
        default: break;
        }
    }

    // Factories

    Context* OpenGL2GraphicsDriver::CreateContext(Window* window, const int samples)
    {
        int count = samples < maxcontextsamples ? samples : maxcontextsamples;
        if (count != 2 && count != 4 && count != 8 && count != 16 && count != 32) count = 0;
        window->InitGraphics(2, count);
        return new OpenGL2Context(window);
    }

    Surface* OpenGL2GraphicsDriver::CreateSurface()
    {
        Surface* const surface = new OpenGL2Surface;
        surface->driver = this;
        return surface;
    }

    Texture* OpenGL2GraphicsDriver::CreateTexture()
    {
        Texture* const texture = new OpenGL2Texture;
        texture->driver = this;
        ++activetextures;
        return texture;
    }

    Texture* OpenGL2GraphicsDriver::CreateTexture(const int width, const int height, const int format,
        const int flags, const int frames)
    {
        Texture* const texture = CreateTexture();
        if (texture->Initialize(width, height, format, flags, frames, 0)) return texture;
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
}
