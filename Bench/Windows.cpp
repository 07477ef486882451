// A frame of a game with two windows, a main one of 1024 x 768 and a second of 320 x 240:
// the main window cleared, the second made current, cleared and shown, the main one made
// current again and shown. Against the same frame made with the window library's own
// calls, which bind the context to each bare X window in turn, and against the main
// window's frame alone. Each frame ends with glFinish, so the rasteriser's threads have
// done its work.
#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>

#include "Rounds.h"

#include "App/Window.h"
#include "Graphics/Context.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Platform/SDL/SDLWindow.h"

using namespace Veltrane;

namespace
{
    const int Rounds = 21;

    void Fill(Context* context, const float r, const float g, const float b)
    {
        context->SetColor(r, g, b, 1);
        context->Clear(3);
    }
}

int main()
{
    SDLWindow::Install();
    OpenGL2GraphicsDriver::Install();
    Window* const main = Window::Create("main", 0, 0, 1024, 768, Window::Hidden | Window::ClientSize);
    Window* const second = Window::Create("second", 0, 0, 320, 240, Window::Hidden | Window::ClientSize);
    Context* const maincontext = Context::Create(main, 0);
    Context* const secondcontext = Context::Create(second, 0);
    SDL_Window* const mainnative = static_cast<SDLWindow*>(main)->native;
    SDL_Window* const secondnative = static_cast<SDLWindow*>(second)->native;

    const auto mainframe = [&] {
        Context::SetCurrent(maincontext);
        Fill(maincontext, 0.2f, 0.4f, 0.6f);
    };
    const auto engine = [&] {
        mainframe();
        Context::SetCurrent(secondcontext);
        Fill(secondcontext, 0, 1, 0);
        secondcontext->Sync(false);
        Context::SetCurrent(maincontext);
        maincontext->Sync(false);
        glFinish();
    };
    const auto alone = [&] {
        mainframe();
        maincontext->Sync(false);
        glFinish();
    };
    const auto library = [&] {
        SDL_GL_SetSwapInterval(0);
        SDL_GL_MakeCurrent(mainnative, SDLWindow::sharedcontext);
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_MakeCurrent(secondnative, SDLWindow::sharedcontext);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(secondnative);
        SDL_GL_MakeCurrent(mainnative, SDLWindow::sharedcontext);
        SDL_GL_SwapWindow(mainnative);
        glFinish();
        // The engine binds the context itself again.
        SDL_GL_MakeCurrent(nullptr, nullptr);
        maincontext->Enable();
    };
    engine();
    library();

    const VeltraneBench::Row rows[] = {
        {"two windows' frame", "the library's own calls", engine, library},
        {"two windows' frame", "the main window's alone", engine, alone},
    };
    int round = 0;
    VeltraneBench::PrintRows(rows, Rounds, round);

    secondcontext->Release();
    maincontext->Release();
    second->Release();
    main->Release();
    return 0;
}
