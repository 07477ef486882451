#pragma once

struct SDL_Window;

namespace Veltrane
{
    // What the one shared OpenGL context draws into for one window. On X11 the library
    // binds the context to the bare X window, and GLX lets go of such a drawable, back
    // buffer and all, as soon as another one is bound: a window's picture not yet shown
    // would be gone once another window is drawn into or presented, and every switch
    // would build the drawable anew. There each window gets a GLX window of its own,
    // kept as long as the window, which the context is bound to and presented through.
    // Where the library's context is no GLX one (EGL, Wayland), its surfaces already last
    // as long as their windows, and its own calls serve.
    class SDLDrawable
    {
    public:
        // With the shared context just made, current, and its entry points loaded.
        static void Start(void* context);

        explicit SDLDrawable(SDL_Window* native);
        // The context is bound to nothing when its drawable goes.
        ~SDLDrawable();
        SDLDrawable(const SDLDrawable&) = delete;
        SDLDrawable& operator=(const SDLDrawable&) = delete;

        void MakeCurrent();
        // Presents the window's picture, whichever window is current.
        void Swap(bool vsync);

    private:
        SDL_Window* const native;
        // The X window and the GLX window made for it, or 0 for none.
        unsigned long xwindow = 0;
        unsigned long glxwindow = 0;
        // The swap interval last set for this drawable, -1 before the first.
        int interval = -1;

        static void* context;
        // The X display of a GLX context; null where the library's own calls serve.
        static void* display;

        unsigned long Drawable() const { return glxwindow ? glxwindow : xwindow; }
    };
}
