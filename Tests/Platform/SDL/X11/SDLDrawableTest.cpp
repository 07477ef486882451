// What the player sees of two windows that the one shared context draws into, read from
// the X server's own screen.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>

#include "Platform/SDL/SDLWindow.h"
#include "ServerInput.h"

#include <X11/Xutil.h>

using VeltraneTest::ServerInput;

namespace
{
    // The pixel the server shows at (x, y) of the window's client area, as 0xRRGGBB.
    unsigned long Shown(Veltrane::Window* window, const int x, const int y)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(static_cast<Veltrane::SDLWindow*>(window)->native, &info);
        // The library's own connection, which presented the frame: the server has taken in
        // the picture before it answers.
        XImage* const image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0UL;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    void Clear(const float r, const float g, const float b)
    {
        glClearColor(r, g, b, 1);
        glClearDepth(1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // A flat square of the given colour at the given depth, from (left, bottom) to
    // (right, top) of the window, -1 to 1 across, hidden where something nearer was drawn.
    void Square(const float left, const float bottom, const float right, const float top, const float depth,
                const float r, const float g, const float b)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glUseProgram(0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthRange(0, 1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glColor3f(r, g, b);
        glBegin(GL_QUADS);
        glVertex3f(left, bottom, depth);
        glVertex3f(right, bottom, depth);
        glVertex3f(right, top, depth);
        glVertex3f(left, top, depth);
        glEnd();
    }
}

// A window's picture not yet shown stays whole, colour and depth, while the game makes
// another window current, draws into it, shows its frame, closes it or sets the first
// window's graphics up again for a new context: the game goes on drawing into it, and the
// server shows the whole picture. The other window shows its own.
TEST(SDLDrawable, AWindowsUnshownPictureOutlastsWorkOnAnother)
{
    using Veltrane::Window;
    const auto yellow = [](Window* window) {
        window->MakeCurrent();
        Clear(1, 1, 0);
    };
    const struct
    {
        const char* name;
        int otherwidth;
        std::function<void(Window*& a, Window*& b)> touch;
        bool othershown;
    } cases[] = {
        {"the other made current and back", 200, [](Window*&, Window*& b) { b->MakeCurrent(); }, false},
        {"the other drawn into and shown", 400,
         [&](Window*&, Window*& b) {
             yellow(b);
             b->Flip(false);
         },
         true},
        {"the other shown while the first stays current", 200, [](Window*&, Window*& b) { b->Flip(true); }, true},
        {"the other drawn into and shown three times", 200,
         [&](Window*&, Window*& b) {
             for (int i = 0; i < 3; ++i)
             {
                 yellow(b);
                 b->Flip(false);
             }
         },
         true},
        {"the first set up again for a new context", 400, [](Window*& a, Window*&) { a->InitGraphics(2, 4); }, false},
        {"the other closed while current", 200,
         [](Window*&, Window*& b) {
             b->MakeCurrent();
             b->Release();
             b = nullptr;
         },
         false},
    };
    for (const auto& c : cases)
    {
        Window* a = Window::Create("A", 10, 20, 320, 240, Window::ClientSize);
        Window* b = Window::Create("B", 400, 20, c.otherwidth, c.otherwidth * 3 / 4, Window::ClientSize);
        ASSERT_TRUE(a && b);
        a->InitGraphics(2, 0);
        b->InitGraphics(2, 0);
        yellow(b);
        // The first window: red, with a blue square in its middle nearer than what comes
        // after the other window's turn, a green square over its left three quarters.
        a->MakeCurrent();
        Clear(1, 0, 0);
        Square(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 0, 1);
        c.touch(a, b);
        a->MakeCurrent();
        Square(-1, -1, 0.5f, 1, 0.5f, 0, 1, 0);
        a->Flip(false);
        EXPECT_EQ(0x0000FFUL, Shown(a, 160, 120)) << c.name << ": the nearer square drawn before";
        EXPECT_EQ(0x00FF00UL, Shown(a, 10, 10)) << c.name << ": the farther one drawn after";
        EXPECT_EQ(0xFF0000UL, Shown(a, 310, 230)) << c.name << ": the clear before";
        if (c.othershown)
        {
            EXPECT_EQ(0xFFFF00UL, Shown(b, 5, 5)) << c.name << ": the other's own picture";
        }
        if (b) b->Release();
        a->Release();
    }
}
