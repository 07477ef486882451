#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Components/Component.h"
#include "Components/ComponentBase.h"
#include "Foundation/String.h"
#include "Graphics/GraphicsDriver.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Support/LogCapture.h"
#include "Support/ObjectClass.h"
#include "Support/TempFolder.h"

namespace VeltraneTest
{
    // A game folder with the error handler, a fresh interpreter state with the root class
    // (so that the values Lua owns are collected) and the log.
    // Class files are written in mixed case; the engine names them by lower-cased path.
    class ComponentCase : public ::testing::Test
    {
    protected:
        const GameFolder game;
        const WorkingFolder working{game.path};
        LogCapture log;

        void SetUp() override
        {
            ASSERT_NE(Veltrane::GraphicsDriver::GetCurrent(), nullptr);
            Veltrane::Interpreter::RegisterInterface = RegisterObjectClass;
            Veltrane::Interpreter::Reset();
            log.Take();
        }

        void TearDown() override { Veltrane::Interpreter::Reset(); }

        void Write(const std::string& path, const std::string& text) const { game.Write(path, text); }

        // The path the engine keys and prints a class under.
        std::string Key(const std::string& path) const { return Veltrane::String::Lower(game / path); }

        static void Run(std::string text) { ASSERT_TRUE(Veltrane::Interpreter::ExecuteString(text)) << text; }

        // The value of a Lua expression, as text.
        static std::string Eval(const std::string& expression)
        {
            lua_State* const L = Veltrane::Interpreter::L;
            const std::string chunk = "return tostring(" + expression + ")";
            luaL_loadstring(L, chunk.c_str());
            lua_pcall(L, 0, 1, 0);
            const std::string value = lua_tostring(L, -1);
            lua_pop(L, 1);
            return value;
        }

        // Makes the instance table of a component reachable from Lua as a global.
        static void Expose(Veltrane::Component* component, const char* global)
        {
            lua_State* const L = Veltrane::Interpreter::L;
            component->PushInstance();
            lua_setglobal(L, global);
            lua_pop(L, 1);
        }
    };
}
