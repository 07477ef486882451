/*
 * Checks MethodCall::Invoke, which looks up a named function on the value on top of the stack and
 * calls it with that value as self. The Result it returns separates four cases: the value is not a
 * table, it has no such function, the call failed, or the call returned. Invoke leaves the object
 * and its results on the stack, and a StackGuard removes them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Script/Interpreter.h"
#include "Script/MethodCall.h"
#include "Script/ScriptFolder.h"
#include "Script/StackGuard.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    typedef MethodCall::Result Result;

    // Run asserts, so a script that fails to load stops the test before any calls are made.
    class MethodCallTest : public ScriptFolder
    {
    protected:
        static void Run(std::string source) { ASSERT_TRUE(Interpreter::ExecuteString(source)) << source; }
    };

    TEST_F(MethodCallTest, TellsWhatBecameOfTheCallAndLeavesTheStackToTheGuard)
    {
        const struct
        {
            const char* source;
            Result result;
        } cases[] = {
            {"obj = nil", Result::NoTable},
            {"obj = 5", Result::NoTable},
            {"obj = 'Hit'", Result::NoTable},
            {"obj = {}", Result::NoFunction},
            {"obj = {Hit = 5}", Result::NoFunction},
            {"obj = {Hit = function() error('bad') end}", Result::Failed},
            {"obj = {Hit = function() end}", Result::Returned},
            // A script class lends its functions to its objects through the metatable.
            {"obj = setmetatable({}, {__index = {Hit = function() end}})", Result::Returned},
        };
        for (const auto& c : cases)
        {
            Run(c.source);
            const int before = Interpreter::GetStackSize();
            {
                const StackGuard guard;
                Interpreter::GetGlobal("obj");
                EXPECT_EQ(MethodCall::Invoke("Hit", 1), c.result) << c.source;
            }
            // The height comes back only through the guard, whatever Invoke left behind.
            EXPECT_EQ(Interpreter::GetStackSize(), before) << c.source;
        }
        // Only the failing case prints, and its message is the last line in the log.
        EXPECT_EQ(Printed().back(), "Lua Error: [string \"\"]:1: bad");
    }

    TEST_F(MethodCallTest, PassesTheObjectAsSelfThenTheArgumentsAndKeepsTheResults)
    {
        Run("obj = {}\n"
            "function obj:Hit(...)\n"
            "    local seen = {tostring(self == obj)}\n"
            "    for i = 1, select('#', ...) do seen[#seen + 1] = tostring((select(i, ...))) end\n"
            "    return table.concat(seen, ' '), select('#', ...)\n"
            "end\n");
        const StackGuard guard;
        Interpreter::GetGlobal("obj");
        // A null Object arrives as nil; the six values after the result count become the arguments
        // after self.
        ASSERT_EQ(MethodCall::Invoke("Hit", 2, static_cast<Object*>(nullptr), true, 7, 2.5f, "text", std::string("more")),
                  Result::Returned);
        // The object stays below the two results, which makes three values above the guard's
        // height.
        EXPECT_EQ(Interpreter::GetStackSize(), guard.height + 3);
        EXPECT_EQ(Interpreter::ToString(-2), "true nil true 7 2.5 text more");
        EXPECT_EQ(Interpreter::ToString(-1), "6");
    }
}
