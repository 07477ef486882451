// The engine's headers come before the X headers, whose macros (None, Bool, Status)
// would clash with their names.
#include "Platform/SDL/SDLDrawable.h"

#include <GL/glew.h>
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <GL/glxew.h>
#endif

namespace Veltrane
{
    void* SDLDrawable::context = nullptr;
    void* SDLDrawable::display = nullptr;

#if defined(SDL_VIDEO_DRIVER_X11)
    namespace
    {
        Display* X(void* display) { return static_cast<Display*>(display); }

        // The configuration the window was made with: every window shares one pixel format.
        bool FindConfig(Display* display, const ::Window window, GLXFBConfig& found)
        {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, window, &attributes)) return false;
            const VisualID visual = XVisualIDFromVisual(attributes.visual);
            int count = 0;
            GLXFBConfig* const configs = glXGetFBConfigs(display, XScreenNumberOfScreen(attributes.screen), &count);
            bool matched = false;
            for (int i = 0; i < count && !matched; ++i)
            {
                int id = 0;
                int types = 0;
                glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
                glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &types);
                matched = static_cast<VisualID>(id) == visual && (types & GLX_WINDOW_BIT) != 0;
                if (matched) found = configs[i];
            }
            if (configs) XFree(configs);
            return matched;
        }
    }
#endif

    void SDLDrawable::Start(void* const shared)
    {
        context = shared;
#if defined(SDL_VIDEO_DRIVER_X11)
        if (!GLXEW_VERSION_1_3 || glXGetCurrentContext() != static_cast<GLXContext>(shared)) return;
        display = glXGetCurrentDisplay();
        // The library would unbind the context from whatever it is bound to when the window
        // it last bound goes; from now on only the drawables bind it.
        SDL_GL_MakeCurrent(nullptr, nullptr);
#endif
    }

    SDLDrawable::SDLDrawable(SDL_Window* const native) : native(native)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (!display) return;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) return;
        xwindow = info.info.x11.window;
        GLXFBConfig config = nullptr;
        if (FindConfig(X(display), xwindow, config)) glxwindow = glXCreateWindow(X(display), config, xwindow, nullptr);
#endif
    }

    SDLDrawable::~SDLDrawable()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (!display || !xwindow) return;
        if (glXGetCurrentDrawable() == Drawable()) glXMakeCurrent(X(display), 0, nullptr);
        if (glxwindow) glXDestroyWindow(X(display), glxwindow);
#endif
    }

    void SDLDrawable::MakeCurrent()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (display)
        {
            if (xwindow) glXMakeCurrent(X(display), Drawable(), static_cast<GLXContext>(context));
            return;
        }
#endif
        SDL_GL_MakeCurrent(native, context);
    }

    void SDLDrawable::Swap(const bool vsync)
    {
        const int wanted = vsync ? 1 : 0;
#if defined(SDL_VIDEO_DRIVER_X11)
        if (display)
        {
            if (!xwindow) return;
            // Presenting takes a bound context, whichever drawable it is bound to.
            if (!glXGetCurrentContext()) MakeCurrent();
            if (wanted != interval && GLXEW_EXT_swap_control) glXSwapIntervalEXT(X(display), Drawable(), wanted);
            interval = wanted;
            glXSwapBuffers(X(display), Drawable());
            return;
        }
#endif
        // The library presents only the window its context is bound to.
        SDL_Window* const current = SDL_GL_GetCurrentWindow();
        if (current != native) SDL_GL_MakeCurrent(native, context);
        // Not every driver lets the interval change; presenting matters more.
        SDL_GL_SetSwapInterval(wanted);
        SDL_GL_SwapWindow(native);
        if (current && current != native) SDL_GL_MakeCurrent(current, context);
    }
}
