#pragma once

#include "Lua/LuaInterface.h"
#include "Network/ENet/ENetNetworkDriver.h"
#include "Script/Interpreter.h"
#include "Support/TempFolder.h"

namespace VeltraneBench
{
    // Starts the engine's interpreter once, in a throwaway game folder that is the working
    // folder for the rest of the run; returns true on the call that started it.
    inline bool StartInterpreter()
    {
        using Veltrane::Interpreter;
        if (Interpreter::L) return false;
        static const VeltraneTest::GameFolder game;
        static const VeltraneTest::WorkingFolder working(game.path);
        Veltrane::LuaInterface::Install();
        // The interpreter's debugger link is a network client.
        Veltrane::ENetNetworkDriver::Install();
        Interpreter::GetStackSize();
        return true;
    }
}
