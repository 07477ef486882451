#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Support/TempFolder.h"

namespace VeltraneTest
{
    // A fresh working folder with an error handler script and a fresh Lua state with the
    // standard libraries only; the log is collected in `printed`. Breakpoints outlive
    // states, so they are cleared around every test.
    class ScriptFolder : public ::testing::Test
    {
    protected:
        const GameFolder game;
        const std::string folder = game.path;
        const WorkingFolder working{folder};

        static std::vector<std::string>& Printed()
        {
            static std::vector<std::string> lines;
            return lines;
        }

        void SetUp() override
        {
            ForgetBreakpoints();
            Veltrane::Interpreter::RegisterInterface = nullptr;
            Veltrane::Interpreter::Reset();
            Veltrane::System::AddHook(Veltrane::CALLBACK_PRINT, Record);
            Printed().clear();
        }

        void TearDown() override
        {
            Veltrane::System::RemoveHook(Veltrane::CALLBACK_PRINT, Record);
            // Drops any link the test left up.
            Veltrane::Interpreter::Reset();
            ForgetBreakpoints();
        }

        void Write(const std::string& path, const std::string& text) const { game.Write(path, text); }

        // The name a breakpoint needs to stop in the script at the path below the folder.
        std::string BreakpointName(const std::string& path) const
        {
            return Veltrane::String::Replace(Veltrane::String::Lower(folder + "/" + path), "/", "\\");
        }

        static void Register(const char* name, lua_CFunction function) { lua_register(Veltrane::Interpreter::L, name, function); }

        // A global of the current state, read without going through GetStackSize.
        static double GlobalNumber(const char* name)
        {
            lua_getglobal(Veltrane::Interpreter::L, name);
            const double value = lua_tonumber(Veltrane::Interpreter::L, -1);
            lua_pop(Veltrane::Interpreter::L, 1);
            return value;
        }

    private:
        static void Record(char* text) { Printed().emplace_back(text); }

        static void ForgetBreakpoints()
        {
            Veltrane::Interpreter::breakpoints.clear();
            Veltrane::Interpreter::steppingmode = 0;
        }
    };
}
