#pragma once

#include "Graphics/Buffer.h"

namespace Veltrane
{
    class OpenGL2GraphicsDriver;

    // An offscreen render target: a framebuffer object with up to eight RGBA colour
    // textures and one depth texture. It lives in the driver's background context, which
    // takes over whenever the framebuffer is changed or drawn into.
    class OpenGL2Buffer : public Buffer
    {
    public:
        unsigned int framebuffer = 0;

        ~OpenGL2Buffer() override;

        // Attachment 1 is the depth texture, 2 to 9 the colour textures 0 to 7.
        void GetPixels(char* data, const int attachment) override;
        void Clear(const int mask) override;
        void Enable() override;
        // The buffer stays the render target until another is enabled.
        void Disable() override;
        // The size of the depth texture when there is one, else of colour texture 0.
        int GetWidth() override;
        int GetHeight() override;
        // A change that would leave the framebuffer incomplete, or without any
        // attachment, is undone and refused.
        bool SetColorTexture(Texture* texture, const int index = 0, const int face = 0) override;
        bool SetDepthTexture(Texture* texture, const int face = 0) override;
        Texture* GetColorTexture(const int index = 0) override;
        virtual bool Init(const int width, const int height, const int colorcount, const int depth,
            const int samples);

    private:
        OpenGL2GraphicsDriver* GetDriver();
        Texture* SizeTexture();
        // Swaps the texture of one slot in and keeps it when the framebuffer stays
        // complete; otherwise puts the slot's old texture back.
        bool Replace(Texture*& slot, const unsigned int attachment, Texture* texture, const int face,
            const bool pixelfilter);
        bool Attach(const unsigned int attachment, Texture* texture, const int face);
        bool Complete();
        bool Fail();
    };
}
