#pragma once

#include <string>

#include "Graphics/Buffer.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Font;
    class Shader;
    class Window;

    // What a context's statistics show of the current world's last frame.
    struct WorldStats
    {
        int polygons = 0;
        int batches = 0;
        int rendertime = 0;
        int updatetime = 0;
    };

    // The render target of one game window and the front end through which scripts draw
    // in 2D: it keeps a drawing colour and a blend mode and forwards the drawing state to
    // the driver. A window has at most one context.
    class Context : public Buffer
    {
    public:
        // Loaded at size 12 when text is drawn and no font was set.
        static const char* const DefaultFont;
        // Worlds live above the graphics subsystem; theirs fills this when it makes a
        // world. False while there is no current world.
        static bool (*ReadWorldStats)(WorldStats& stats);
        // Told of each frame a context is about to present, while its picture is still
        // there to read; the program fills it when it saves the last frame shown.
        static void (*Showing)(Context& context);

        Window* window = nullptr;
        int blendmode;
        Vec4 color = Vec4(1, 1, 1, 1);

        Context();
        // Detaches the context from its window.
        ~Context() override;

    protected:
        // A released context is current no more and leaves its window, which may get
        // another.
        void Retire() override;

    public:

        // Null without a working graphics driver. A null window and a window that already
        // has a context are fatal errors.
        static Context* Create(Window* window, const int samples = 0);
        static Context* GetCurrent();
        // Enables the context; null is ignored.
        static void SetCurrent(Context* context);

        // A window's context draws into the window alone: both throw.
        bool SetColorTexture(Texture* texture, const int index = 0, const int face = 0) override;
        bool SetDepthTexture(Texture* texture, const int face = 0) override;

        virtual Window* GetWindow();
        virtual void Sync(const bool sync = true) = 0;
        virtual void SetAntialias(const bool mode) = 0;

        virtual void SetColor(const float r, const float g, const float b);
        virtual void SetColor(const float r, const float g, const float b, const float a);
        virtual void SetColor(const Vec4& color);
        virtual Vec4 GetColor();
        virtual void SetBlendMode(const int mode);
        virtual int GetBlendMode();
        virtual void SetTranslation(const float x, const float y);
        virtual void SetRotation(const float angle);
        virtual void SetScale(const float x, const float y);

        // 2D drawing through the current driver, in pixels from the top-left corner.
        virtual void DrawRect(const float x, const float y, const float width, const float height, const int style = 0);
        virtual void DrawLine(const float x1, const float y1, const float x2, const float y2,
            const bool endpoint = false);
        virtual void Plot(const float x, const float y);
        // A null texture is a fatal error; the short form draws at the texture's own size.
        virtual void DrawImage(Texture* texture, const float x, const float y, const float width, const float height);
        virtual void DrawImage(Texture* texture, const float x, const float y);
        // Null returns 2D drawing to the built-in shaders.
        virtual void SetShader(Shader* shader);
        virtual Shader* GetShader();
        // The driver's font; the default one is loaded while there is none, so a missing
        // file is tried again on the next call.
        virtual Font* GetFont();
        // A null font is a fatal error. A font of another driver leaves this one without a
        // font, and the next text loads the default one.
        virtual void SetFont(Font* font);
        // Draws nothing without a font; the scale multiplies the advances.
        virtual void DrawText(const std::string& text, const float x, const float y, const float scale = 1);
        // The frame rate and the current world's polygons, one line under another; the
        // extended form adds batches, render and update times and memory use. Leaves
        // alpha blending on, with or without a world to report.
        virtual void DrawStats(const float x, const float y, const bool extended = false);

        std::string Debug() override;
        std::string GetClassName() override;
    };
}
