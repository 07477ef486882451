#pragma once

#include <string>

#include "Graphics/Buffer.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Window;

    // The render target of one game window and the front end through which scripts draw
    // in 2D: it keeps a drawing colour and a blend mode and forwards the drawing state to
    // the driver. A window has at most one context.
    class Context : public Buffer
    {
    public:
        Window* window = nullptr;
        int blendmode;
        Vec4 color = Vec4(1, 1, 1, 1);

        Context();
        // Detaches the context from its window.
        ~Context() override;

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

        std::string Debug() override;
        std::string GetClassName() override;
    };
}
