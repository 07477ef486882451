#include "Foundation/Debug.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "Foundation/System.h"

namespace Veltrane
{
    bool (*Debug::ScriptRunning)() = nullptr;
    void (*Debug::DebuggerStop)() = nullptr;

    namespace
    {
        std::vector<char> Buffer(const std::string& text)
        {
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back('\0');
            return buffer;
        }

        bool ScriptIsRunning() { return Debug::ScriptRunning && Debug::ScriptRunning(); }

        // How long the streams may take to write out before the process ends without them.
        const unsigned FlushSeconds = 2;

        void EndWithoutFlush(int) { _exit(1); }
    }

    void Debug::Assert(const bool condition, const std::string& message)
    {
        if (!condition) Error(message);
    }

    void Debug::Error(const std::string& message)
    {
        // 1. The numbered callback 2, with its own copy of the message.
        if (System::callback_debugerror)
        {
            std::vector<char> buffer = Buffer(message);
            System::callback_debugerror(buffer.data());
        }

        // 2. Every global hook under id 100, in table order, with one shared copy. A hook
        // may end the process itself (the application shell's does).
        System::CallHooks(System::DebugErrorHook, message);

        // 3 and 4. The line through the log; under a running script a message the
        // interpreter already marked as a Lua error goes out unchanged, and the remote
        // debugger gets its say.
        if (ScriptIsRunning())
        {
            if (message.compare(0, 10, "Lua Error:") == 0) System::Print(message);
            else System::Print("Error: " + message);
            Stop(message);
        }
        else
        {
            System::Print("Error: " + message);
        }

        // 5. End the process. No static destructors or exit handlers run: the error may
        // come from a worker thread, where tearing down the process's statics is unsafe.
        End();
    }

    void Debug::End()
    {
        // Flushing takes every stream's lock, and a thread blocked in a read (a game
        // waiting on a pipe) keeps its stream's lock while it waits: an alarm ends the
        // process if the flush is held up, on whichever thread takes the signal.
        struct sigaction action = {};
        action.sa_handler = EndWithoutFlush;
        sigaction(SIGALRM, &action, nullptr);
        sigset_t alarmonly;
        sigemptyset(&alarmonly);
        sigaddset(&alarmonly, SIGALRM);
        pthread_sigmask(SIG_UNBLOCK, &alarmonly, nullptr);
        alarm(FlushSeconds);
        std::fflush(nullptr);
        _exit(1);
    }

    void Debug::Stop(const std::string&)
    {
        // The interpreter's seam does the rest when a script runs: it returns at once
        // unless the debugger link is up; otherwise it prints "Sending stack to
        // debugger...", sends the call stack (-101, channel 3, reliable) and waits in the
        // debugger's update loop until the debugger lets the script go on.
        if (ScriptIsRunning() && DebuggerStop) DebuggerStop();
    }
}
