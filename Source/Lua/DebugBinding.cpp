/*
 * Supplies fixed texts to the engine's Assert and Stop for Lua.
 */
#include "Lua/DebugBinding.h"

namespace VeltraneLua
{
    void Debug::Assert(const bool condition) { Veltrane::Debug::Assert(condition, "Assert failed."); }

    void Debug::Stop() { Veltrane::Debug::Stop(""); }
}
