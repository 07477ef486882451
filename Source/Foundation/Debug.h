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

        // Seams the interpreter fills in: whether a protected call is in progress, and
        // the halt in the remote debugger (which returns when the debugger resumes).
        static bool (*ScriptRunning)();
        static void (*DebuggerStop)();
    };
}
