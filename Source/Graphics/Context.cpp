#include "Graphics/Context.h"

#include <stdexcept>

#include "App/Window.h"
#include "Foundation/Debug.h"
#include "Graphics/Blend.h"
#include "Graphics/GraphicsDriver.h"

namespace Veltrane
{
    Context::Context() : blendmode(Blend::Solid) { iscontext = true; }

    Context::~Context()
    {
        if (window && window->context == this) window->context = nullptr;
    }

    Context* Context::Create(Window* window, const int samples)
    {
        Debug::Assert(window != nullptr, "Assert failed.");
        if (window->context) Debug::Error("Window already has a context.");
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        if (!driver || !driver->Supported()) return nullptr;
        Context* const context = driver->CreateContext(window, samples);
        if (context) context->Enable();
        window->context = context;
        return context;
    }

    Context* Context::GetCurrent()
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        return driver ? driver->currentcontext : nullptr;
    }

    void Context::SetCurrent(Context* context)
    {
        if (context) context->Enable();
    }

    bool Context::SetColorTexture(Texture*, int, int)
    {
        throw std::runtime_error("Can't call SetColor() for a graphics context");
    }

    bool Context::SetDepthTexture(Texture*, int)
    {
        throw std::runtime_error("Can't call SetDepth() for a graphics context");
    }

    Window* Context::GetWindow() { return window; }

    void Context::SetColor(const float r, const float g, const float b) { SetColor(r, g, b, color.w); }

    void Context::SetColor(const float r, const float g, const float b, const float a) { color = Vec4(r, g, b, a); }

    void Context::SetColor(const Vec4& value) { color = value; }

    Vec4 Context::GetColor() { return color; }

    void Context::SetBlendMode(const int mode)
    {
        blendmode = mode;
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->SetBlendMode(mode);
    }

    int Context::GetBlendMode() { return blendmode; }

    void Context::SetTranslation(const float x, const float y)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->SetTranslation(x, y);
    }

    void Context::SetRotation(const float angle)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->SetRotation(angle);
    }

    void Context::SetScale(const float x, const float y)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->SetScale(x, y);
    }

    std::string Context::Debug() { return "{window=" + GetAddress(window) + "}"; }

    std::string Context::GetClassName() { return "Context"; }
}
