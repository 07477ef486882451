#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "App.h"
#include "App/Window.h"
#include "Foundation/Debug.h"
#include "Foundation/Directory.h"
#include "Foundation/FileSystem.h"
#include "Foundation/ObjectLink.h"
#include "Foundation/Package.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/Context.h"
#include "Graphics/OpenGL2/OpenGL2Context.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Lua/LuaInterface.h"
#include "Navigation/NavMesh.h"
#include "Network/ENet/ENetNetworkDriver.h"
#include "Physics/Bullet/BulletPhysicsDriver.h"
#include "PngFile.h"
#include "Platform/SDL/SDLWindow.h"
#include "Script/Interpreter.h"
#include "Sound/OpenAL/OpenALSoundDriver.h"

namespace Veltrane
{
    namespace
    {
        // The application's say on every fatal error: the bare message, then the end,
        // which runs no destructors, so it is safe from a worker thread while the main
        // thread still uses the engine.
        void DebugErrorHook(char* message)
        {
            System::Print(message);
            Debug::End();
        }

        // The debugger's continue also brings the game's window to the front.
        void ActivateCurrentWindow()
        {
            if (Window* const window = Window::GetCurrent()) window->Activate();
        }

        void MountPackages()
        {
            Directory* const listing = FileSystem::LoadDir(".");
            if (!listing) return;
            for (int i = 0; i < listing->CountFiles(); ++i)
            {
                const std::string name = listing->GetFile(i);
                if (String::Lower(FileSystem::ExtractExt(name)) == "zip") Package::Load(name, "");
            }
            delete listing;
        }

        bool ConnectDebugger(const std::string& host)
        {
            const int port = String::Int(System::GetProperty("debuggerport"));
            if (!Interpreter::Connect(host, port, 5000))
            {
                System::Print("Error: Failed to connect to debugger with hostname \"" + host + "\" and port " +
                              String(port) + ".");
                return false;
            }
            System::Print("Successfully connected to debugger.");
            const std::string file = System::GetProperty("breakpointsfile");
            if (!file.empty() && !Interpreter::LoadBreakpoints(file))
                System::Print("Error: Failed to load breakpoints file \"" + file + "\".");
            return true;
        }

        // A game ships the program beside its content, so the folder that holds the
        // program file, as it was named on the command line (a link in the game folder
        // counts as the program's place), is the working folder. A bare name was found
        // through PATH: the current folder stays.
        void SetWorkingFolder(const std::string& program)
        {
            if (program.find('/') == std::string::npos) return;
            const std::string folder = FileSystem::ExtractDir(program);
            FileSystem::SetDir(folder.empty() ? "/" : folder);
        }

        // With +screenshot FILE the picture the game's main window showed last is saved as
        // a PNG file when its loop ends. The main window is the game's oldest window still
        // open then, by when the window was made, whatever order its contexts were made in
        // and its windows show their frames in; a window whose context was released is open
        // no longer, and one given a new context is open again. With none left open, the
        // last frame of the oldest one closed in the last frame. Each frame a game window's
        // context presents is read just before it is shown, as any window may turn out to
        // be the main one at the end and the front buffer of a window under a virtual X
        // server reads black. A game that never presented a frame gets the picture of its
        // current context, as far as it drew it.
        class Screenshot
        {
        public:
            Screenshot() : path(System::GetProperty("screenshot"))
            {
                if (path.empty()) return;
                watching = this;
                Context::Showing = Show;
            }
            ~Screenshot()
            {
                if (watching != this) return;
                Context::Showing = nullptr;
                watching = nullptr;
            }
            Screenshot(const Screenshot&) = delete;
            Screenshot& operator=(const Screenshot&) = delete;

            void Save()
            {
                if (path.empty()) return;
                if (!frames.empty()) return Write(Main());
                Frame current;
                if (current.Read(Context::GetCurrent())) Write(current);
            }

        private:
            // The last frame one window showed, through whichever of its contexts. The
            // window is watched, not kept, so that a closed window ends as the game lets
            // it go.
            struct Frame
            {
                unsigned int number = 0;
                ObjectLink window;
                std::vector<unsigned char> pixels;
                int width = 0;
                int height = 0;

                bool Open() const
                {
                    const auto* const shown = static_cast<const Window*>(static_cast<Object*>(window));
                    return shown && !shown->Released() && shown->context;
                }

                bool Read(Context* source)
                {
                    if (!Game(source)) return false;
                    width = source->GetWidth();
                    height = source->GetHeight();
                    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                    source->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
                    return true;
                }
            };

            static Screenshot* watching;

            const std::string path;
            // Oldest window first. A window closed before this frame is dropped as the
            // next frame is shown.
            std::vector<Frame> frames;

            const Frame& Main() const
            {
                for (const Frame& frame : frames)
                {
                    if (frame.Open()) return frame;
                }
                return frames.front();
            }

            void Write(const Frame& frame) const
            {
                if (WritePng(path, frame.pixels.data(), frame.width, frame.height))
                    System::Print("Saved screenshot \"" + path + "\".");
                else
                    System::Print("Error: Failed to save screenshot \"" + path + "\".");
            }

            static void Show(Context& context)
            {
                Window* const window = context.GetWindow();
                if (!Game(&context) || !window) return;
                std::vector<Frame>& frames = watching->frames;
                frames.erase(std::remove_if(frames.begin(), frames.end(), [](const Frame& f) { return !f.Open(); }),
                             frames.end());
                auto at = std::find_if(frames.begin(), frames.end(),
                                       [&](const Frame& f) { return f.number >= window->number; });
                if (at == frames.end() || at->number != window->number)
                {
                    at = frames.insert(at, Frame());
                    at->number = window->number;
                    at->window = window;
                }
                at->Read(&context);
            }

            // The driver's own hidden context shows nothing of the game's.
            static bool Game(Context* context)
            {
                const auto* const driver = static_cast<OpenGL2GraphicsDriver*>(GraphicsDriver::GetCurrent());
                return context && context != static_cast<Context*>(driver->backgroundcontext);
            }
        };
        Screenshot* Screenshot::watching = nullptr;
    }

    // The engine's main routine. Its status is the program's: 1 when the game cannot
    // start or the debugger cannot be reached, 0 after a normal end. A game that ends
    // either way closes its sound devices; a fatal error ends the process at once.
    int main_(int, const char**)
    {
        System::AddHook(System::DebugErrorHook, DebugErrorHook);
        // Every relative path, the game's scripts first, is read against the working
        // folder: without it they would come from the disk's root.
        if (FileSystem::GetDir().empty()) Debug::Error("Failed to get current directory.");
        MountPackages();

        const std::string host = System::GetProperty("debuggerhostname");
        if (!host.empty() && !ConnectDebugger(host)) return 1;

        Screenshot screenshot;
        App app;
        const bool started = app.Start();
        if (started)
        {
            while (app.Loop())
            {
            }
            screenshot.Save();
        }
        Interpreter::Disconnect(5000);
        OpenALSoundDriver::CloseAll();
        return started ? 0 : 1;
    }
}

int main(int argc, char** argv)
{
    using namespace Veltrane;
    // A game's output often goes to a pipe or a file, where the C library would hold a
    // script's printed lines until the program ends: each line goes out as it is printed,
    // in order with the engine's own, and survives a game that dies.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    SetWorkingFolder(argc > 0 ? argv[0] : "");
    System::ParseCommandLine(argc, const_cast<const char**>(argv));
    LuaInterface::Install();
    OpenGL2GraphicsDriver::Install();
    ENetNetworkDriver::Install();
    SDLWindow::Install();
    OpenALSoundDriver::Install();
    BulletPhysicsDriver::Install();
    NavMesh::Install();
    Interpreter::ActivateWindow = ActivateCurrentWindow;
    return main_(0, nullptr);
}
