#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Lua/LuaInterface.h"
#include "Script/Interpreter.h"

namespace VeltraneBench
{
    // Starts the engine's interpreter once, in a throwaway working folder holding only
    // the error handler script; returns true on the call that started it.
    inline bool StartInterpreter()
    {
        using Veltrane::Interpreter;
        static char folder[] = "/tmp/veltrane-bench-XXXXXX";
        if (Interpreter::L) return false;
        if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
        std::atexit([] { std::system((std::string("rm -rf ") + folder).c_str()); });
        if (std::system("mkdir -p Scripts && echo 'function LuaErrorHandler(m) return tostring(m) end' > Scripts/Error.lua") != 0)
            std::abort();
        Veltrane::LuaInterface::Install();
        Interpreter::GetStackSize();
        return true;
    }
}
