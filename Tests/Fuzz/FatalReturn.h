#pragma once

#include "Foundation/System.h"

namespace VeltraneFuzz
{
    // The engine's fatal errors end the process, which the fuzzer would count as a
    // crash; a fatal-error hook turns them into an exception that ends the input.
    struct FatalError
    {
    };

    inline void ThrowFatal(char*) { throw FatalError(); }

    inline void InstallFatalReturn()
    {
        static const bool installed = [] {
            Veltrane::System::AddHook(Veltrane::System::DebugErrorHook, ThrowFatal);
            Veltrane::SetLogMode(false);
            return true;
        }();
        (void)installed;
    }
}
