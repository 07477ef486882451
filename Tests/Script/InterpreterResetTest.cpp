#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/ScriptFolder.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    int ResetNow(lua_State*)
    {
        Interpreter::Reset();
        return 0;
    }

    class InterpreterReset : public ScriptFolder
    {
    };

    // Closing the state under the script that asked would free the frames it runs in.
    TEST_F(InterpreterReset, AskedForByAScriptWaitsUntilNoScriptRuns)
    {
        Register("ResetNow", ResetNow);
        lua_State* const before = Interpreter::L;
        std::string script = "ResetNow()\nafter = 1\n";
        EXPECT_TRUE(Interpreter::ExecuteString(script));
        EXPECT_EQ(Interpreter::L, before);
        EXPECT_EQ(GlobalNumber("after"), 1);
        EXPECT_TRUE(Printed().empty());

        // The next call into the interpreter starts the new state.
        EXPECT_EQ(Interpreter::GetStackSize(), 1);
        ASSERT_FALSE(Printed().empty());
        EXPECT_EQ(Printed().front(), "Initializing Lua...");
        EXPECT_EQ(GlobalNumber("after"), 0);
        Printed().clear();
        EXPECT_EQ(Interpreter::GetStackSize(), 1);
        EXPECT_TRUE(Printed().empty());
    }
}
