#pragma once

#include <string>

namespace Veltrane
{
    // The engine's single path for unrecoverable conditions.
    class Debug
    {
    public:
        static void Assert(const bool condition, const std::string& message);
        [[noreturn]] static void Error(const std::string& message);
        static void Stop(const std::string& message);
        // Ends the process at once with status 1. What the open C streams hold (a game's
        // own files as much as the log) is written out first; no destructor or exit
        // handler runs, so it is safe from any thread.
        [[noreturn]] static void End();

        // Seams the interpreter fills in (both null until it exists, which reads as "no
        // script running"):
        // - ScriptRunning: whether a protected call through Interpreter::Invoke is in
        //   progress (Interpreter::running). Error then prints "Lua Error:" messages
        //   unchanged and calls Stop.
        // - DebuggerStop: called by Stop only while a script runs. It does nothing unless
        //   the debugger link is up (Interpreter::IsConnected); otherwise it prints
        //   "Sending stack to debugger...", sends the call stack as message -101 (channel
        //   3, flags 1) and returns only when the debugger lets the script go on.
        static bool (*ScriptRunning)();
        static void (*DebuggerStop)();
    };
}
