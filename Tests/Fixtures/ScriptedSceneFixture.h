#pragma once

#include <string>

#include "Fixtures/SceneFixture.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

namespace VeltraneTest
{
    // A fresh world in a game folder with the error handler and a fresh interpreter
    // state without the programming interface (objects reach Lua as light userdata);
    // the log is collected.
    class ScriptedSceneTest : public SceneTest
    {
    protected:
        const GameFolder game;
        const WorkingFolder working{game.path};
        LogCapture log;

        void SetUp() override
        {
            SceneTest::SetUp();
            Veltrane::Interpreter::RegisterInterface = nullptr;
            Veltrane::Interpreter::Reset();
        }

        void TearDown() override
        {
            SceneTest::TearDown();
            Veltrane::Interpreter::Reset();
        }

        static void Run(std::string text) { ASSERT_TRUE(Veltrane::Interpreter::ExecuteString(text)) << text; }

        // A global of the state as tostring gives it.
        static std::string Global(const char* name)
        {
            lua_State* const L = Veltrane::Interpreter::L;
            lua_getglobal(L, "tostring");
            lua_getglobal(L, name);
            lua_call(L, 1, 1);
            const std::string value = lua_tostring(L, -1);
            lua_pop(L, 1);
            return value;
        }
    };
}
