#include "Graphics/OpenGL2/OpenGL2Context.h"

#include <GL/glew.h>

#include <cstring>

#include "App/Window.h"
#include "Foundation/Bank.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL.h"

namespace Veltrane
{
    namespace
    {
        // OpenGL's rows run bottom to top; the destination wants the top row first.
        void CopyRowsFlipped(const Bank& source, char* destination, const int width, const int height)
        {
            const int row = 4 * width;
            for (int y = 0; y < height; ++y)
                std::memcpy(destination + y * row, source.buf + (height - 1 - y) * row, static_cast<size_t>(row));
        }
    }

    OpenGL2Context::OpenGL2Context(Window* window)
    {
        this->window = window;
        Enable();
        glEnable(GL_CULL_FACE);
        glDepthFunc(GL_LEQUAL);
        glCheckError();
    }

    void OpenGL2Context::Enable()
    {
        glCheckError();
        int width = 0;
        int height = 0;
        // A context whose window ended while it was asked for its size is current no more.
        if (!ReadSize(width, height)) return;
        glCheckError();
        window->MakeCurrent();
        glCheckError();
        if (glBindFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glCheckError();
        glReadBuffer(GL_BACK);
        if (driver)
        {
            driver->currentcontext = this;
            driver->currentbuffer = this;
        }
        glCheckError();
        glDepthRange(-1, 1);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glFrontFace(GL_CW);
        glCheckError();
        SetView(width, height);
    }

    void OpenGL2Context::SetView(const int width, const int height)
    {
        viewwidth = width;
        viewheight = height;
        glViewport(0, 0, width, height);
        if (driver) driver->projectionmatrix.Ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
    }

    void OpenGL2Context::FitView()
    {
        int width = 0;
        int height = 0;
        if (ReadSize(width, height) && (width != viewwidth || height != viewheight)) SetView(width, height);
    }

    // A context that ended has no window left to measure.
    int OpenGL2Context::GetWidth() { return window ? window->GetClientWidth() : 0; }
    int OpenGL2Context::GetHeight() { return window ? window->GetClientHeight() : 0; }

    Texture* OpenGL2Context::GetColorTexture(int) { return nullptr; }

    void OpenGL2Context::Sync(const bool sync)
    {
        if (Showing) Showing(*this);
        window->Flip(sync);
    }

    void OpenGL2Context::SetAntialias(const bool mode)
    {
        Enable();
        if (mode) glEnable(GL_MULTISAMPLE);
        else glDisable(GL_MULTISAMPLE);
    }

    void OpenGL2Context::Clear(const int mask)
    {
        const unsigned int bits = glClearBits(mask);
        if (bits == 0) return;
        const Visit visit(*this);
        if (!visit.Entered()) return;
        glClearColor(color.x, color.y, color.z, color.w);
        glClear(bits);
    }

    void OpenGL2Context::GetPixels(char* data, const int component)
    {
        // Colour as 8-bit RGBA; depth as one float per pixel, the same four bytes.
        if (component != 1 && component != 2) return;
        // The window's own picture, whatever buffer is current: its drawable is read and
        // the current one put back, an offscreen buffer's frame buffer with it.
        Context* const current = driver ? driver->currentcontext : nullptr;
        const bool elsewhere = !driver || driver->currentbuffer != this;
        GLint framebuffer = 0;
        if (elsewhere)
        {
            if (glBindFramebuffer)
            {
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
            }
            window->MakeCurrent();
        }
        const int width = GetWidth();
        const int height = GetHeight();
        Bank* const pixels = Bank::Create(width * height * 4);
        // A texture read-back may have left a row length behind that is wider than
        // this window, which would write past the bank.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (component == 2) glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->buf);
        else glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, pixels->buf);
        CopyRowsFlipped(*pixels, data, width, height);
        delete pixels;
        if (!elsewhere) return;
        Window* const drawable = current && current != this ? current->GetWindow() : nullptr;
        if (drawable) drawable->MakeCurrent();
        if (glBindFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    }
}
