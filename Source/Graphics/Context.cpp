/*
 * Ties one graphics context to a game window: creating one attaches it to the window and enables
 * it, and retiring or destroying it clears the window's link only if that link still points to
 * this context. Most drawing and transform calls go to whichever driver is current, not to a
 * driver kept by this context. The colour and blend mode are stored here and passed on as they
 * change. The font belongs to the driver and is loaded on first use. Two static hooks, set from
 * outside, supply world statistics and frame notices.
 */
#include "Graphics/Context.h"

#include <stdexcept>
#include <vector>

#include "App/Window.h"
#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Foundation/Time.h"
#include "Graphics/Blend.h"
#include "Graphics/Font.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Shader.h"
#include "Graphics/Texture.h"

namespace Veltrane
{
    const char* const Context::DefaultFont = "Fonts/Arial.ttf";
    // Null until set from outside; DrawStats then draws nothing after setting the blend mode.
    bool (*Context::ReadWorldStats)(WorldStats&) = nullptr;
    void (*Context::Showing)(Context&) = nullptr;

    // Solid blending is the starting mode, and the inherited iscontext flag marks this buffer as a
    // window's context.
    Context::Context() : blendmode(Blend::Solid) { iscontext = true; }

    Context::~Context()
    {
        // The check keeps a window that has already taken a new context from losing it.
        if (window && window->context == this) window->context = nullptr;
    }

    void Context::Retire()
    {
        // The base retirement runs first, then the window link is cut, so a later Create on the
        // same window passes its one-context check.
        Buffer::Retire();
        if (window && window->context == this) window->context = nullptr;
        window = nullptr;
    }

    Context* Context::Create(Window* window, const int samples)
    {
        Debug::Assert(window != nullptr, "Assert failed.");
        if (window->context) Debug::Error("Window already has a context.");
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        // Without a usable driver the window is left untouched and stays free for a later attempt.
        if (!driver || !driver->Supported()) return nullptr;
        // Making and enabling the context asks the window for its size, and the window's
        // events may reach a script that releases it: the new context then ends with it.
        const Keep keep(window);
        Context* const context = driver->CreateContext(window, samples);
        // The pointer is stored even when enabling was skipped, so a released window still names
        // the context made for it.
        if (context && !window->Released()) context->Enable();
        window->context = context;
        // A window released during creation makes the call return null, even though a context was
        // made and attached.
        return window->Released() ? nullptr : context;
    }

    Context* Context::GetCurrent()
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        // The current context is the driver's, so it is null when there is no driver.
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

    // The alpha is kept: with colour (1,1,1,0.5), SetColor(1,0,0) gives (1,0,0,0.5).
    void Context::SetColor(const float r, const float g, const float b) { SetColor(r, g, b, color.w); }

    void Context::SetColor(const float r, const float g, const float b, const float a) { SetColor(Vec4(r, g, b, a)); }

    // Shaders receive the colour when they are enabled; a game's own shader stays current
    // through its drawing, so it receives each new colour of the current context at once.
    void Context::SetColor(const Vec4& value)
    {
        color = value;
        GraphicsDriver* const current = GraphicsDriver::GetCurrent();
        Shader* const shader = Shader::GetCurrent();
        // A context that is not current only stores the value.
        if (shader && current && current->currentcontext == this) shader->SetVec4("drawcolor", color);
    }

    Vec4 Context::GetColor() { return color; }

    void Context::SetBlendMode(const int mode)
    {
        // The mode is stored even without a driver, so GetBlendMode still reports it.
        blendmode = mode;
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->SetBlendMode(mode);
    }

    int Context::GetBlendMode() { return blendmode; }

    void Context::SetTranslation(const float x, const float y)
    {
        // The translation, rotation and scale are kept only by the driver; this class stores none
        // of them, and with no driver the call does nothing.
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

    void Context::DrawRect(const float x, const float y, const float width, const float height, const int style)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->DrawRect(x, y, width, height, style);
    }

    void Context::DrawLine(const float x1, const float y1, const float x2, const float y2, const bool endpoint)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->DrawLine(x1, y1, x2, y2, endpoint);
    }

    void Context::Plot(const float x, const float y)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->DrawPixel(x, y);
    }

    void Context::DrawImage(Texture* texture, const float x, const float y, const float width, const float height)
    {
        Debug::Assert(texture != nullptr, "Assert failed.");
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent())
            current->DrawImage(texture, x, y, width, height);
    }

    void Context::DrawImage(Texture* texture, const float x, const float y)
    {
        Debug::Assert(texture != nullptr, "Assert failed.");
        // The sizes from GetWidth(0) and GetHeight(0) become the drawn rectangle, so the texture
        // is drawn at its own size.
        DrawImage(texture, x, y, static_cast<float>(texture->GetWidth(0)), static_cast<float>(texture->GetHeight(0)));
    }

    void Context::SetShader(Shader* shader)
    {
        if (GraphicsDriver* const current = GraphicsDriver::GetCurrent()) current->SetShader(shader);
    }

    // The answer comes from Shader::GetCurrent, not from the driver that SetShader informs.
    Shader* Context::GetShader() { return Shader::GetCurrent(); }

    Font* Context::GetFont()
    {
        GraphicsDriver* const current = GraphicsDriver::GetCurrent();
        if (!current) return nullptr;
        // The default font becomes the driver's font and is reused by later calls until SetFont
        // replaces it.
        if (!current->font) current->font = Adopted(Font::Load(DefaultFont, 12, Font::Smooth, Font::English, 0));
        return current->font;
    }

    void Context::SetFont(Font* font)
    {
        Debug::Assert(font != nullptr, "Assert failed.");
        GraphicsDriver* const current = GraphicsDriver::GetCurrent();
        // Setting the driver's present font again returns early, so its hold is not added twice.
        if (!current || current->font == font) return;
        // The old font's hold is dropped before the driver check, so a font from another driver
        // still clears the present one.
        if (current->font) current->font->ReleaseHold();
        current->font = nullptr;
        if (font->driver != current) return;
        // This hold is matched by the ReleaseHold above when the font is later replaced.
        font->AddHold();
        current->font = font;
    }

    void Context::DrawText(const std::string& text, const float x, const float y, const float scale)
    {
        if (Font* const font = GetFont()) font->DrawText(text, x, y, scale);
    }

    void Context::DrawStats(const float x, const float y, const bool extended)
    {
        SetBlendMode(Blend::Alpha);
        Font* const font = GetFont();
        WorldStats stats;
        if (!font || !ReadWorldStats || !ReadWorldStats(stats)) return;
        std::vector<std::string> lines = {"FPS: " + String(static_cast<double>(Time::UPS(60))),
            String(stats.polygons) + " polygons"};
        if (extended)
        {
            lines.push_back(String(stats.batches) + " batches");
            lines.push_back("Render time: " + String(stats.rendertime));
            lines.push_back("Update time: " + String(stats.updatetime));
            lines.push_back("Memory usage: " + String(System::GetMemoryUsage()));
        }
        // The start is truncated to a whole pixel, so each line falls on a pixel row: y=10.7
        // starts at 10, and with a font height of 12 the next line is at 24.
        float line = static_cast<float>(static_cast<int>(y));
        for (const std::string& text : lines)
        {
            DrawText(text, x, line, 1);
            line += static_cast<float>(font->GetHeight() + 2);
        }
    }

    // Reports only the window's address.
    std::string Context::Debug() { return "{window=" + GetAddress(window) + "}"; }

    std::string Context::GetClassName() { return "Context"; }
}
