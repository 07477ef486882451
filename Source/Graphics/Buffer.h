#pragma once

#include <string>

#include "Foundation/Keepable.h"

namespace Veltrane
{
    class GraphicsDriver;
    class Texture;

    // A render target: whatever is drawn goes to the driver's current one, a window's
    // context or an offscreen buffer. A render pass keeps its target while it draws.
    class Buffer : public Keepable
    {
    public:
        static constexpr int MaxColorTextures = 8;

        // Makes a buffer the target for a piece of work, and the target before it current
        // again afterwards. Enabling asks a window for its size, and the window's event
        // pump may reach scripts that end either buffer: one that ended is not enabled.
        class Visit
        {
        public:
            explicit Visit(Buffer& buffer);
            ~Visit();
            Visit(const Visit&) = delete;
            Visit& operator=(const Visit&) = delete;

            // The visited buffer lived through its enabling.
            bool Entered() const { return !buffer.Released(); }

        private:
            Buffer& buffer;
            Buffer* const previous;
            const Keep bufferkeep;
            const Keep previouskeep;
        };

        GraphicsDriver* driver;
        // Counted attachments; a window's context has none.
        Texture* colortextures[MaxColorTextures] = {};
        Texture* depthtexture = nullptr;
        bool iscontext = false;

        Buffer();
        ~Buffer() override;

        // The component selects what is read; the caller provides width x height x 4 bytes.
        virtual void GetPixels(char* data, const int component) = 0;
        // The colour textures from slot 0 up to the first empty slot.
        virtual int CountColorTextures();
        // Bit value 1 clears depth, bit value 2 colour.
        virtual void Clear(const int mask) = 0;
        virtual void Enable();
        virtual void Disable();
        virtual int GetWidth() = 0;
        virtual int GetHeight() = 0;
        // Both sizes at once. A window's context asks its window, whose event pump may
        // reach scripts that end the window and the context with it: false then, and the
        // caller lets go of the buffer, which may be gone.
        bool ReadSize(int& width, int& height);
        // The face selects the face of a cube map.
        virtual bool SetColorTexture(Texture* texture, const int index = 0, const int face = 0) = 0;
        virtual bool SetDepthTexture(Texture* texture, const int face = 0) = 0;
        // The caller keeps the index between 0 and 7.
        virtual Texture* GetColorTexture(const int index = 0);
        virtual Texture* GetDepthTexture();
        std::string GetClassName() override;

        // An offscreen buffer of the current driver; null without one, when the colour
        // count exceeds what the driver attaches, or when the buffer cannot be completed.
        static Buffer* Create(const int width, const int height, const int colortextures = 1, const int depth = 1,
            const int samples = 0);
        static Buffer* GetCurrent();
        // Stores the target without touching the graphics state.
        static void SetCurrent(Buffer* buffer);

    protected:
        // A released target is current no more.
        void Retire() override;
    };
}
