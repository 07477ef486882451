#pragma once

// Real input, made by the X server itself through its test extension: the window back
// end reads it exactly as it reads a player's keyboard and mouse, with the focus and
// crossing events and the key-ups the library adds around them. The server is a virtual
// one of the test program's own, so the input made here reaches no other program's
// windows, and theirs never take the focus or the pointer from these.
// The engine's headers come before the X headers, whose macros (None, Bool, Status)
// would clash with their names.
#include "Platform/SDL/SDLWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlibint.h>
#include <X11/extensions/xtestproto.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

extern char** environ;

namespace VeltraneTest
{
    class ServerInput : public ::testing::Environment
    {
    public:
        static ServerInput* instance;

        // The key repeat starts soon and runs fast, so that a key held across a focus
        // change repeats within a test's patience.
        static constexpr unsigned RepeatDelay = 60;
        static constexpr unsigned RepeatInterval = 20;

        // The server ends by itself once the last program on it has gone (-terminate):
        // this program's end, however it comes, ends it.
        void SetUp() override
        {
            instance = this;
            int ready[2];
            ASSERT_EQ(0, pipe(ready));
            const std::string fd = std::to_string(ready[1]);
            const char* const args[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                                        "-nolisten", "tcp", "-terminate", nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addclose(&actions, ready[0]);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t server = 0;
            const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ);
            posix_spawn_file_actions_destroy(&actions);
            close(ready[1]);
            ASSERT_EQ(0, spawned) << "Xvfb could not be started";
            std::string number;
            char c = 0;
            while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
            close(ready[0]);
            ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
            setenv("DISPLAY", (":" + number).c_str(), 1);
            display = XOpenDisplay(nullptr);
            ASSERT_NE(nullptr, display);
            int event = 0;
            int error = 0;
            ASSERT_TRUE(XQueryExtension(display, "XTEST", &opcode, &event, &error));
            XkbSetAutoRepeatRate(display, XkbUseCoreKbd, RepeatDelay, RepeatInterval);
            XSync(display, False);
        }

        void TearDown() override
        {
            if (display) XCloseDisplay(display);
            display = nullptr;
        }

        // A window of another program, to take the focus away from every engine window.
        ::Window MakeOtherProgramWindow()
        {
            XSetWindowAttributes attributes = {};
            attributes.override_redirect = True;
            const ::Window window = XCreateWindow(display, DefaultRootWindow(display), 700, 500, 100, 100, 0,
                                                  CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                                  &attributes);
            XMapWindow(display, window);
            XSync(display, False);
            return window;
        }

        void DestroyOtherProgramWindow(const ::Window window)
        {
            XDestroyWindow(display, window);
            XSync(display, False);
        }

        static ::Window NativeOf(Veltrane::Window* window)
        {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_GetWindowWMInfo(static_cast<Veltrane::SDLWindow*>(window)->native, &info);
            return info.info.x11.window;
        }

        void Focus(const ::Window window)
        {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
        }

        void Key(const char* name, const bool down)
        {
            Fake(down ? KeyPress : KeyRelease, XKeysymToKeycode(display, XStringToKeysym(name)));
        }

        void Button(const int button, const bool down) { Fake(down ? ButtonPress : ButtonRelease, button); }

        // The server's key repeat, for every key.
        void Repeat(const bool on)
        {
            XKeyboardControl control = {};
            control.auto_repeat_mode = on ? AutoRepeatModeOn : AutoRepeatModeOff;
            XChangeKeyboardControl(display, KBAutoRepeatMode, &control);
            XSync(display, False);
        }

        // Makes `input` at the server when the library next sends a request of the kind given,
        // just before the request leaves: the server has made the input when it carries the
        // request out. At the library's question for the pointer and its buttons
        // (X_QueryPointer), what the input sent the library is still unread behind the answer,
        // so a game polling while a button is let go is caught between the two on purpose; as
        // it hides a window the game closes (X_UnmapWindow), the window still has the focus and
        // what the input sends it waits in the library's queue, read only once the library has
        // forgotten the window. Made() tells whether the library has sent such a request since.
        void AtNextRequest(Display* library, const int request, std::function<void()> input)
        {
            if (library != watched)
            {
                XESetBeforeFlush(library, XAddExtension(library)->extension, BeforeFlush);
                watched = library;
            }
            awaited = request;
            atrequest = std::move(input);
        }

        bool Made() const { return !atrequest; }

        void MovePointer(const int x, const int y) { Fake(MotionNotify, 0, x, y); }

        // The library's own connection to the server, which outlives its windows.
        static Display* LibraryDisplay(Veltrane::Window* window)
        {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_GetWindowWMInfo(static_cast<Veltrane::SDLWindow*>(window)->native, &info);
            return info.info.x11.display;
        }

    private:
        Display* display = nullptr;
        int opcode = 0;
        Display* watched = nullptr;
        int awaited = 0;
        std::function<void()> atrequest;

        // Sees every request the library sends, before it goes.
        static void BeforeFlush(Display*, XExtCodes*, const char* data, const long length)
        {
            if (!instance->atrequest) return;
            for (long at = 0; at + static_cast<long>(sizeof(xReq)) <= length;)
            {
                xReq request;
                std::memcpy(&request, data + at, sizeof(request));
                if (request.reqType == instance->awaited)
                {
                    const std::function<void()> input = std::move(instance->atrequest);
                    instance->atrequest = nullptr;
                    input();
                    return;
                }
                // A request too long for its length field says no more of itself here.
                if (request.length == 0) return;
                at += 4L * request.length;
            }
        }

        // One request of the test extension, as the server defines it.
        void Fake(const int type, const int detail, const int x = 0, const int y = 0)
        {
            Display* const dpy = display;
            LockDisplay(dpy);
            xXTestFakeInputReq* req;
            GetReq(XTestFakeInput, req);
            req->reqType = static_cast<CARD8>(opcode);
            req->xtReqType = X_XTestFakeInput;
            req->type = static_cast<BYTE>(type);
            req->detail = static_cast<BYTE>(detail);
            req->pad0 = 0;
            req->time = CurrentTime;
            req->root = None;
            req->pad1 = 0;
            req->pad2 = 0;
            req->rootX = static_cast<INT16>(x);
            req->rootY = static_cast<INT16>(y);
            req->pad3 = 0;
            req->pad4 = 0;
            req->pad5 = 0;
            req->deviceid = 0;
            UnlockDisplay(dpy);
            SyncHandle();
            XSync(dpy, False);
        }
    };

    inline ServerInput* ServerInput::instance = nullptr;
    inline ::testing::Environment* const Server = ::testing::AddGlobalTestEnvironment(new ServerInput);
}
